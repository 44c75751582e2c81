// coopwell in a web page: the program that Emscripten builds for the browser. The core draws into
// coopwell-sdl's 4-bit picture, which is shown through an 8-bit paletted SDL surface on the
// page's canvas exactly as the desktop program shows it; coopwell-gl2's scene draws the same game
// in 3D on a second canvas through WebGL when the page switches to it.
//
// The browser owns the loop: main lays out the first level and returns, and every animation
// frame runs as many 30 ms game frames as are due. Nothing here waits.
#include <GL/gl.h>
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coopwell.h"
#include "gl2.h"
#include "raster.h"
#include "replay.h"
#include "replay_format.h"
#include "scores.h"
#include "sdl_layer.h"
#include "session.h"
#include "settings.h"
#include "slot_format.h"
#include "slot_store.h"

const RasterOps *raster = &raster_4bit;
// The 3D view's canvas is 320 x 240 times this; the page scales both views to fit.
int scale = 2;
// WebGL has no fixed-function pipeline.
int shaders = 1;

// What the page calls (exported by name, see CMakeLists.txt).
extern "C" {
void web_press(int bits, int down);
int web_set_view(int three_d);
void web_set_muted(int on);
void web_start_audio();
unsigned web_audio_callbacks();
unsigned web_frames();
int web_replay_status();
unsigned web_digest(int high);
int web_set_paused(int on);
void web_key(int sym, int down);
void web_set_3d_size(int width, int height);
const char *web_recording_problem(const char *path);
int web_set_players(int players);
void web_go_on();
const uint8_t *web_recording();
unsigned web_recording_size();
const char *web_settings(const char *text);
const char *web_setting_value(const char *section, const char *name);
int web_setting_given(const char *section, const char *name);
int web_key_known(const char *name);
void web_hold_rewind(int held);
const char *web_scores_load(const char *text);
}

static SDL_Surface *screen;
static int view_3d;      // 1 while the 3D view is shown
static int have_gl;      // the 3D view's WebGL context was made and the scene set up
static int sound_muted;  // the synthesiser runs on; only its output is silenced
static int audio_open;   // browsers allow sound only after a key or a touch
static unsigned audio_callbacks;
static unsigned frames;
static int replay_status = -1;  // a playback's verdict once it has ended (replay.h's statuses)
static int page_paused;         // the page's pause: no game frame runs, the sound is held

// ---------------------------------------------------------------------------------------------
// Sound.

static void feed_audio(void *userdata, Uint8 *stream, int len) {
    audio_callbacks++;
    fill_audio(userdata, stream, len);
    if (sound_muted) std::memset(stream, 0, len);
}

void web_start_audio() {
    if (audio_open) return;
    audio_open = 1;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return;
    // The desktop programs' format, which SDL turns into Web Audio's, in longer buffers than
    // theirs: the browser's timers that fill them are too coarse for 12 ms ones.
    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 2048;
    wanted.callback = feed_audio;
    if (SDL_OpenAudio(&wanted, nullptr) < 0) {
        std::fprintf(stderr, "coopwell: no sound: %s\n", SDL_GetError());
        return;
    }
    SDL_PauseAudio(page_paused);  // opened during a pause (by the mute button), held with it
}

void web_set_muted(int on) {
    sound_muted = on ? 1 : 0;
}

unsigned web_audio_callbacks() {
    return audio_callbacks;
}

// ---------------------------------------------------------------------------------------------
// Input.

// A game key from the page's own controls (a touch button, a click on the hand-over banner): it
// ends the hand-over as a key does.
static int page_go_on;

void web_go_on() {
    page_go_on = 1;
}

// The page's rewind button held down (1) or let go (0); -1 once the session was told.
static int page_rewind = -1;

void web_hold_rewind(int held) {
    page_rewind = held ? 1 : 0;
}

void web_press(int bits, int down) {
    web_start_audio();
    if (down) page_go_on = 1;
    // The touch buttons stand for the direction and jump keys only.
    bits &= BTN_RIGHT | BTN_LEFT | BTN_DOWN | BTN_UP | BTN_JUMP;
    if (down) {
        buttons |= uint8_t(bits);
    } else {
        buttons &= uint8_t(~bits);
    }
}

// The picture as it is now, on the page's canvas.
static void show_picture();
static void enter_scores(const FinishedGame &game);

namespace {

// The quicksave slot in the browser's storage, as base64 text under one name: the same bytes as
// the desktop programs' slot file, so one can be carried between them.
EM_JS(int, page_slot_write, (const uint8_t *data, int size), {
    try {
        var bytes = HEAPU8.subarray(data, data + size);
        var text = "";
        for (var i = 0; i < bytes.length; i += 0x8000)
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        localStorage.setItem('coopwell-quicksave', btoa(text));
        return 1;
    } catch (e) {
        return 0;  // full, or storage not allowed here
    }
});
// The slot's size once decoded (it is kept for page_slot_copy), -1 when there is none, -2 when
// the stored text is not base64, -3 when storage cannot be read.
EM_JS(int, page_slot_read, (int largest), {
    var text;
    try {
        text = localStorage.getItem('coopwell-quicksave');
    } catch (e) {
        return -3;
    }
    if (text == null) return -1;
    // Never more than a slot may hold: base64 is 4 characters for 3 bytes.
    if (text.length > (largest + 2) / 3 * 4 + 4) return -4;
    var bytes;
    try {
        bytes = atob(text);
    } catch (e) {
        return -2;
    }
    Module.quicksaveRead = Uint8Array.from(
        bytes, function(c) { return c.charCodeAt(0); });
    return Module.quicksaveRead.length;
});
EM_JS(void, page_slot_copy, (uint8_t * out), {
    HEAPU8.set(Module.quicksaveRead, out);
    Module.quicksaveRead = null;
});

class PageStore : public SlotStore {
public:
    std::string where() const override { return "the browser's storage"; }
    bool write(const std::vector<uint8_t> &bytes, std::string *error) override {
        if (!page_slot_write(bytes.data(), int(bytes.size()))) {
            *error = "the browser would not keep it (its storage is full or not allowed here)";
            return false;
        }
        // Read back and compared, as the desktop's writer reads its file back.
        std::vector<uint8_t> back;
        bool missing = false;
        if (!read(&back, &missing, error) || back != bytes) {
            *error = "the browser's storage did not give it back as written";
            return false;
        }
        return true;
    }
    bool read(std::vector<uint8_t> *bytes, bool *missing, std::string *error) override {
        *missing = false;
        const int size = page_slot_read(int(slot::MAX_FILE_SIZE));
        if (size == -1) {
            *missing = true;
            return false;
        }
        if (size < 0) {
            *error = size == -2   ? "damaged: the stored text is not base64"
                     : size == -4 ? "too large for a quicksave"
                                  : "the browser's storage cannot be read here";
            return false;
        }
        bytes->assign(size_t(size), 0);
        if (size > 0) page_slot_copy(bytes->data());
        return true;
    }
};

// The session's host in a page: the SDL layer's event handling, less what makes no sense in a
// page: q and Esc quit the desktop programs, but a page is closed by its browser, so here they do
// nothing; the desktop's pause (p, a lost focus) and mute (m) are left to the page's own controls.
// The browser owns the loop and the waiting: the session is ticked, never waits.
class PageHost : public SessionHost {
public:
    void read_input(Controls &controls) override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT || event.type == SDL_ACTIVEEVENT) continue;
            if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
                // The page passes on only the keys of the game (index.html's GAME_KEYS); these
                // stay out whatever comes: the page has its own pause, mute and full screen.
                switch (sdl_key_action(event.key.keysym.sym)) {
                    case prefs::ACT_QUIT:
                    case prefs::ACT_PAUSE:
                    case prefs::ACT_MUTE:
                    case prefs::ACT_FULLSCREEN:
                    case prefs::ACT_SCREENSHOT:
                        continue;
                    default:
                        break;
                }
                if (event.type == SDL_KEYDOWN) web_start_audio();
            }
            handle_event(&event, controls);
        }
        if (page_rewind >= 0) controls.hold_rewind(page_rewind != 0);
        page_rewind = -1;
        // A pause (a lost focus, a hidden tab) lets go of the rewind: the key's release may
        // never reach the page.
        if (page_paused) controls.hold_rewind(false);
        // The page's own pause (its p key, a lost focus, a hidden tab) holds the session.
        if (page_paused && !controls.paused()) controls.pause();
        if (!page_paused && controls.paused()) controls.toggle_pause();
        if (page_go_on && !page_paused) controls.go_on();
        page_go_on = 0;
    }
    void wait(int64_t) override {}
    // The page shows the hand-over's banner ("PLAYER N") over both views; the pause is its own.
    void show(Showing screen) override {
        EM_ASM(
            {
                if (Module.onHandOver) Module.onHandOver($0);
            },
            screen == Showing::HAND_OVER ? current_player + 1 : 0);
    }
    // A rewind or a quickload put the game state back: the flat picture, which the game's frames
    // draw by changes, is drawn whole from it; the 3D scene draws everything anyway, when shown.
    void redraw() override {
        DrawWholePicture();
        show_picture();
        RenderFrame();
    }
    // The page shows its table beside the picture: the next game starts at once.
    bool game_over(const FinishedGame &game) override {
        enter_scores(game);
        return false;
    }
    SlotStore *slots() override { return &slot_store_; }
    // In the console, and in the page's message line.
    void tell(SlotNews news, const std::string &line) override {
        std::fprintf(stderr, "%s\n", line.c_str());
        EM_ASM(
            {
                if (Module.onSlotNews) Module.onSlotNews($0, UTF8ToString($1));
            },
            int(news), line.c_str());
    }

private:
    PageStore slot_store_;
};

PageHost host;
Session session(host);

}  // namespace

// The session has read the input before the frame.
void PollKeys() {
    frames++;
    replay_input();
}

// The players choice: the next game is of `players` players, and it starts now (as the restart
// key starts one). Not during a playback, which has its own. Returns the number in force.
int web_set_players(int players) {
    session.restart(players);
    return replay_players();
}

// The recording of the games played in the page so far (or of the game played back), as the
// bytes of a .cwr file: web_recording() makes it and returns where it is, valid until the next
// call; web_recording_size() is its size.
static std::vector<uint8_t> exported;

const uint8_t *web_recording() {
    exported = replay_recording();
    return exported.data();
}

unsigned web_recording_size() {
    return unsigned(exported.size());
}

// A key as the SDL layer takes it, for the page's buttons that stand for keys (the level skip,
// the 3D camera): `sym` is the SDL key symbol (a letter's code for a letter key).
void web_key(int sym, int down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = SDLKey(sym);
    // Only buttons and camera keys come this way: nothing here quits or pauses the session.
    Controls unused;
    handle_event(&event, unused);
}

// The page pauses for `p`, a lost focus or a hidden tab, and goes on for `p` or a game key:
// while paused no game frame runs and the sound is held where it stopped. Returns the state.
int web_set_paused(int on) {
    page_paused = on ? 1 : 0;
    if (audio_open) SDL_PauseAudio(page_paused);
    return page_paused;
}

// Why a recording the page was given cannot be played ("" when it can): the reader's reason, or
// other game rules. Asked before the program is started with it, which would end on a bad one.
const char *web_recording_problem(const char *path) {
    static std::string problem;
    replay::Recording recording;
    problem.clear();
    if (!replay::load(path, &recording, &problem)) return problem.c_str();
    if (recording.header.fingerprint != rules_fingerprint()) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "recorded with other game rules (fingerprint %016" PRIx64
                      ", these rules %016" PRIx64 ")",
                      recording.header.fingerprint, rules_fingerprint());
        problem = line;
    }
    return problem.c_str();
}

// ---------------------------------------------------------------------------------------------
// Settings: the page keeps the text of a coopwell.ini in the browser's storage and hands it over
// here, where the desktop programs' reader checks it and the keys are bound as they bind them.

static prefs::Settings settings_in_force(sdl_key_known, prefs::terminal_key);

// Takes the settings' text; returns the warnings, one a line ("" for none). Every bad line is
// left out and the rest applies, as in a file.
const char *web_settings(const char *text) {
    static std::string warnings;
    settings_in_force = prefs::Settings(sdl_key_known, prefs::terminal_key);
    settings_in_force.parse(text, "the browser's settings");
    bind_keys(settings_in_force);
    output_volume = settings_in_force.volume();
    warnings.clear();
    for (const std::string &w : settings_in_force.warnings()) warnings += w + "\n";
    return warnings.c_str();
}

// A setting's value in force, as written.
const char *web_setting_value(const char *section, const char *name) {
    static std::string value;
    value = settings_in_force.value(section, name);
    return value.c_str();
}

// 1 when the text gave the setting, 0 when it stands at its default.
int web_setting_given(const char *section, const char *name) {
    return settings_in_force.given(section, name) ? 1 : 0;
}

// 1 for a key name the bindings take.
int web_key_known(const char *name) {
    return sdl_key_known(prefs::key_token(name)) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// The best games: the page keeps the desktop's table (scores.txt's text, see scores.h) in the
// browser's storage, each entry's recording beside it under the name the table gives; here the
// table is read strictly and every finished game merged in, in the desktop's order.

static scores::Table page_scores;

// Takes the stored table's text ("" for none); returns "" or why it is damaged (the page then
// sets it aside and begins a new one).
const char *web_scores_load(const char *text) {
    static std::string problem;
    problem.clear();
    page_scores = scores::Table{};
    scores::Table read;
    if (!*text) return "";
    if (!scores::parse(reinterpret_cast<const uint8_t *>(text), std::strlen(text), &read, &problem))
        return problem.c_str();
    page_scores = read;
    return "";
}

// A finished game's players who scored, merged into the table; if one of them is among the ten
// the page is handed the new table, the game's recording under a new name, and the places of the
// game's entries, to keep and show.
static void enter_scores(const FinishedGame &game) {
    // The table as stored now: another tab of the page may have entered a game meanwhile.
    const char *stored = emscripten_run_script_string("Module.storedScores()");
    scores::Table read;
    std::string unused;
    if (scores::parse(reinterpret_cast<const uint8_t *>(stored), std::strlen(stored), &read,
                      &unused))
        page_scores = read;
    const int64_t now = int64_t(emscripten_date_now() / 1000);
    // Named by the game's end, as the desktop names them, -2, -3... when taken.
    const std::string stamp = scores::format_date(now);  // 2026-12-16T21:13:36Z
    std::string base;
    for (char c : stamp)
        if (c >= '0' && c <= '9') base += c;
    base.insert(8, "-");
    std::string name = base + ".cwr";
    for (int n = 2;; n++) {
        bool taken = false;
        for (const scores::Entry &e : page_scores.entries) taken |= e.recording == name;
        if (!taken) break;
        name = base + "-" + std::to_string(n) + ".cwr";
    }
    scores::Table table = page_scores;
    std::vector<scores::Entry> added;
    for (int p = 0; p < game.players; p++) {
        if (game.score[p] <= 0) continue;
        scores::Entry e;
        e.score = std::min(game.score[p], scores::MAX_SCORE);
        e.level = std::min(std::max(game.level[p], 1), scores::MAX_LEVEL);
        e.player = p + 1;
        e.players = game.players;
        e.date = now;
        e.program = "coopwell-web";
        e.assisted = game.assisted;
        e.recording = name;
        table.entries.push_back(e);
        added.push_back(e);
    }
    std::stable_sort(table.entries.begin(), table.entries.end(), scores::better);
    if (table.entries.size() > scores::TABLE_SIZE) table.entries.resize(scores::TABLE_SIZE);
    std::string marked;
    for (size_t i = 0; i < table.entries.size(); i++)
        for (const scores::Entry &e : added)
            if (table.entries[i] == e) marked += std::to_string(i) + " ";
    if (marked.empty()) return;  // a game that enters nothing leaves nothing behind
    page_scores = table;
    const std::string text = scores::format(table);
    EM_ASM(
        {
            if (Module.onScores)
                Module.onScores(UTF8ToString($0), UTF8ToString($1), HEAPU8.slice($2, $2 + $3),
                                UTF8ToString($4));
        },
        text.c_str(), name.c_str(), game.recording.data(), game.recording.size(), marked.c_str());
}

// ---------------------------------------------------------------------------------------------
// Pictures.

void RenderBackground() {
    DrawHUD();
    DrawCage();
}

// The 3D view's part of a frame: its camera moves on at every frame, and the scene is drawn only
// while the view is shown. The browser shows the canvas after the tick: nothing to present.
void RenderFrame() {
    Camera camera;
    camera.view = projection_mode;
    camera.turn = rotate_x;
    camera.tilt = rotate_y;
    camera = NextCamera(camera);
    rotate_x = camera.turn;
    rotate_y = camera.tilt;
    if (!view_3d) return;
    DrawScene(camera);
    if (glGetError() != GL_NO_ERROR) die("Error rendering frame\n");
}

// coopwell-sdl's window at scale 1, with the rows the 4:3 window leaves out left out.
static void show_picture() {
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) < 0) return;
    copy_picture(static_cast<uint8_t *>(screen->pixels), screen->pitch, 1, 1);
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
    SDL_UpdateRect(screen, 0, 0, 0, 0);
}

static void set_palette() {
    SDL_Color colours[16];
    for (int i = 0; i < 16; i++) {
        colours[i].r = raster_palette[i][0];
        colours[i].g = raster_palette[i][1];
        colours[i].b = raster_palette[i][2];
        colours[i].unused = 0;
    }
    SDL_SetPalette(screen, SDL_LOGPAL | SDL_PHYSPAL, colours, 0, 16);
}

// The 3D view's WebGL 1 context on its own canvas (the picture's canvas has a 2D context). A
// browser without WebGL keeps the flat view only.
static void start_3d() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 1;
    attributes.depth = 1;
    attributes.antialias = 0;
    // Kept after each frame, so that the page (and its tests) can read what is shown.
    attributes.preserveDrawingBuffer = 1;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context =
        emscripten_webgl_create_context("#view3d", &attributes);
    if (context <= 0) {
        std::fprintf(stderr, "coopwell: no WebGL: the 3D view is off\n");
        return;
    }
    emscripten_webgl_make_context_current(context);
    emscripten_set_canvas_element_size("#view3d", 320 * scale, 240 * scale);
    InitGL();
    have_gl = 1;
}

int web_set_view(int three_d) {
    view_3d = three_d && have_gl;
    return view_3d;
}

// The 3D view drawn at the size its canvas takes on the screen, in device pixels.
void web_set_3d_size(int width, int height) {
    if (!have_gl || width < 1 || height < 1) return;
    emscripten_set_canvas_element_size("#view3d", width, height);
    glViewport(0, 0, width, height);
}

unsigned web_frames() {
    return frames;
}

int web_replay_status() {
    return replay_status;
}

// The game state's digest, in two halves for JavaScript.
unsigned web_digest(int high) {
    uint64_t digest = StateDigest();
    return unsigned(high ? digest >> 32 : digest);
}

// A playback ended: its verdict is kept for the page, and the game stands on its last frame.
static void end_replay() {
    if (replay_status >= 0) return;
    replay_status = replay_finish();
    std::printf("coopwell: replay %s after %u frames\n",
                replay_status == REPLAY_VERIFIED ? "verified" : "diverged", frames);
    show_picture();
    emscripten_cancel_main_loop();
}

// ---------------------------------------------------------------------------------------------
// The loop.

// Called by the browser before every repaint: the game frames that are due, on the session's
// pacer (after a long stall, a hidden tab or a debugger, the game goes on from now instead of
// racing), then the picture. A time demo plays its recording as fast as it goes, a few hundred
// frames a repaint.
static void tick() {
    const unsigned before = frames;
    const bool going = session.tick(int64_t(emscripten_get_now() * 1e6), 500);
    if (frames != before) show_picture();
    if (!going && session.ended() == SessionEnd::PLAYBACK_DONE) end_replay();
}

// The page passes --replay FILE or --timedemo FILE (a recording it put in the file system) as
// arguments; nothing else is taken.
int main(int argc, char **argv) {
    if (!take_players_option(argc, argv, "coopwell")) return 2;
    for (int i = 1; i < argc; i++) {
        const int taken = replay_option(argc, argv, i, true, "coopwell");
        if (taken == 0) {
            std::fprintf(stderr, "coopwell: unknown argument %s\n", argv[i]);
            return 2;
        }
        i += taken - 1;
    }
    // Every game played in the page is recorded, for the page to save or share.
    if (!replay_playing()) replay_record_in_memory();
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "coopwell: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    // Every frame writes the whole picture: locking the surface need not read the canvas back
    // (which SDL cannot do for a paletted surface anyway), and the palette's colours are opaque.
    EM_ASM(SDL.defaults.copyOnLock = false; SDL.defaults.discardOnLock = true;
           SDL.defaults.opaqueFrontBuffer = false;);
    screen = SDL_SetVideoMode(320, 240, 8, SDL_HWPALETTE);
    if (!screen) {
        std::fprintf(stderr, "coopwell: SDL_SetVideoMode: %s\n", SDL_GetError());
        return 1;
    }
    set_palette();
    start_3d();

    session.begin();
    // The first frame is drawn at once, so the page never shows an empty canvas.
    tick();
    emscripten_set_main_loop(tick, 0, 0);
    return 0;
}
