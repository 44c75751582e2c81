// coopwell-curses: the game in a terminal, drawn with coloured characters. Two columns and one
// line per tile; no score line and no sound output.
//
// Curses only draws (draw.cpp). The keys are read straight from the terminal and parsed here
// (keyparse.cpp), so that quit keys are seen at once whatever is queued behind them, a split
// escape sequence is not taken for Esc, and terminals that speak the kitty keyboard protocol can
// report key releases. terminal.cpp sets the terminal up and puts it back, signals included.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board.h"
#include "coopwell.h"
#include "draw.h"
#include "files.h"
#include "keyparse.h"
#include "pictures.h"
#include "replay.h"
#include "session.h"
#include "settings.h"
#include "slot_store.h"
#include "terminal.h"

using keyparse::KeyEvent;

const RasterOps *raster = nullptr;

static const char usage_text[] =
    "Usage: coopwell-curses [-h] [--players N] [--record FILE | --replay FILE]\n"
    "Keys: . and , walk right and left, a and z climb up and down, Space jumps,\n"
    "      p pauses and goes on, l skips to the next level, q, Q or Esc quits.\n"
    "      m (mute) is accepted, but a terminal plays no sound.\n"
    "      F12 saves the screen, as text with its colours, in ~/Pictures/coopwell.\n"
    "      Backspace steps 5 seconds back. F5 or s quicksaves, F9 or r quickloads.\n"
    "      The [curses] section of ~/.config/coopwell/coopwell.ini binds other keys.\n"
    "Options:\n"
    "  -h, --help       this text\n"
    "  --config         the settings in force and where each comes from\n";

static int64_t now_ns() {
    return monotonic_ns();
}

// ---------------------------------------------------------------------------------------------
// Keys. Without the kitty protocol a terminal reports presses only, so keys latch: game keys wait
// in a short queue, one is taken per frame, and beyond a few the oldest are dropped, so the game
// never lags far behind the player. With the protocol, keys are held while down, as in the
// window programs. Quit keys act at once either way.

constexpr int KEY_BACKLOG = 4;
static int key_queue[KEY_BACKLOG];
static int queued_keys;

static uint8_t held;    // protocol: buttons whose keys are down
static uint8_t tapped;  // protocol: buttons pressed since the last frame, so a tap counts
static int skip_tapped;

// Where the keys being read report quit, pause and game keys (the session's), and what else ends
// the game: a hung-up terminal.
static Controls *controls;
static bool hung_up;

// The player's keys: each character the terminal sends, as the key it stands for in the default
// layout ('.' for right, ' ' for jump, 'q' for quit...), or 0 for a key bound to nothing. Made
// from the settings' [curses] section; the rest of the program speaks the default layout.
static int key_meaning[128];
// What the bound function keys do (F12 is always the screenshot).
static int f5_meaning, f9_meaning;
// Meanings that are no key of the default layout, past every character.
constexpr int DO_REWIND = 0x120001, DO_QUICKSAVE = 0x120002, DO_QUICKLOAD = 0x120003;

static void bind_terminal_keys(const prefs::Settings &settings) {
    static const int defaults[prefs::ACTION_COUNT] = {
        ',', '.', 'a', 'z', ' ', 'p', 'm', 0, 0, 'l', 'q', DO_REWIND, DO_QUICKSAVE, DO_QUICKLOAD};
    static_assert(prefs::ACTION_COUNT == 14, "a new action needs its meaning here");
    for (int c = 0; c < 128; c++) key_meaning[c] = 0;
    f5_meaning = f9_meaning = 0;
    for (int a = 0; a < prefs::ACTION_COUNT; a++) {
        if (!defaults[a]) continue;
        for (const std::string &token : settings.keys(prefs::KEYS_TERMINAL, a)) {
            if (token == "f5") f5_meaning = defaults[a];
            if (token == "f9") f9_meaning = defaults[a];
            int c = token == "space"       ? ' '
                    : token == "escape"    ? keyparse::KEY_ESC
                    : token == "backspace" ? 127
                    : token.size() == 1    ? token[0]
                                           : -1;
            if (c > 0 && c < 128) key_meaning[c] = defaults[a];
            // Terminals send Backspace as DEL or as ^H.
            if (c == 127) key_meaning[8] = defaults[a];
        }
    }
}

static int meaning_of(int key) {
    if (key == keyparse::KEY_F5) return f5_meaning;
    if (key == keyparse::KEY_F9) return f9_meaning;
    if (key < 0 || key >= 128) return key;  // F12 and the protocol's other keys
    // A capital is its letter with Shift: Q quits when q does; other capitals do nothing.
    if (key >= 'A' && key <= 'Z') return key_meaning[key - 'A' + 'a'] == 'q' ? 'q' : 0;
    return key_meaning[key];
}

static uint8_t button_of(int key) {
    switch (key) {
        case '.':
            return BTN_RIGHT;
        case ',':
            return BTN_LEFT;
        case 'z':
            return BTN_DOWN;
        case 'a':
            return BTN_UP;
        case ' ':
            return BTN_JUMP;
        default:
            return 0;
    }
}

static void queue_key(int key) {
    if (queued_keys == KEY_BACKLOG) {
        std::memmove(key_queue, key_queue + 1, sizeof key_queue[0] * (KEY_BACKLOG - 1));
        queued_keys--;
    }
    key_queue[queued_keys++] = key;
}

// F12 presses not yet acted on (the host saves the screen once for each).
static int screenshots_wanted;
// What the screenshots and the quicksave said, told on stderr once the screen is the shell's
// again.
static std::string screenshot_notes;

// F12: the screen as text with its colours (ANSI escape sequences), saved beside the window
// programs' screenshots; the terminal flashes.
static void save_screen() {
    std::string text;
    for (int y = 0; y < LINES; y++) {
        std::string line;
        int shown = -1;  // the SGR state written so far: colour pair and bold
        size_t kept = 0;
        for (int x = 0; x < COLS; x++) {
            const chtype ch = mvwinch(stdscr, y, x);
            const int pair = PAIR_NUMBER(ch & A_COLOR), state = pair * 2 + ((ch & A_BOLD) != 0);
            const char c = char(ch & A_CHARTEXT);
            if (state != shown && c != ' ') {
                short fg = COLOR_WHITE, bg = COLOR_BLACK;
                if (pair) pair_content(short(pair), &fg, &bg);
                line += "\033[0";
                if (ch & A_BOLD) line += ";1";
                if (pair) line += ";3" + std::to_string(fg);
                line += "m";
                shown = state;
            }
            line += c;
            if (c != ' ') kept = line.size();
        }
        line.resize(kept);
        text += line + (shown >= 0 ? "\033[0m\n" : "\n");
    }
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0) text.pop_back();
    std::string path, error;
    if (pictures::save("ans", text.data(), text.size(), &path, &error)) {
        screenshot_notes += "screenshot: " + path + "\n";
    } else {
        screenshot_notes += "screenshot not saved: " + error + "\n";
    }
    flash();
}

// One key event; `mods` are the kitty modifier bits (0 for plain terminal input).
static void key_event(int key, int mods, int type) {
    using namespace keyparse;
    if (type == REPEAT) return;
    if (type == PRESS && key == KEY_F12) {
        screenshots_wanted++;
        return;
    }
    // With the protocol the terminal no longer turns these into signals; do as it would have.
    if (type == PRESS && (mods & MOD_CTRL)) {
        if (key == 'c') raise(SIGINT);
        if (key == '\\') raise(SIGQUIT);
        if (key == 'z') raise(SIGTSTP);
        return;
    }
    key = meaning_of(key);
    // The rewind key (Backspace): the terminal's keys latch, so each press steps back 5 seconds.
    if (key == DO_REWIND || key == DO_QUICKSAVE || key == DO_QUICKLOAD) {
        if (type == RELEASE || (mods & (MOD_ALT | MOD_SUPER | MOD_CTRL))) return;
        if (key == DO_REWIND) controls->step_back(REWIND_STEP_FRAMES);
        if (key == DO_QUICKSAVE) controls->quicksave();
        if (key == DO_QUICKLOAD) controls->quickload();
        return;
    }
    uint8_t bit = button_of(key);
    if (type == RELEASE) {
        held &= uint8_t(~bit);
        return;
    }
    if (mods & (MOD_ALT | MOD_SUPER)) return;
    if ((mods & MOD_SHIFT) && key >= 'a' && key <= 'z') {
        key += 'A' - 'a';
        bit = 0;
    }
    switch (key) {
        case KEY_ESC:
        case 'q':
        case 'Q':
            controls->quit();
            return;
        case 'p':
            controls->toggle_pause();
            return;
        case 'm':
            // Mute: the terminal plays no sound, so there is nothing to silence.
            return;
        default:
            break;
    }
    if (bit == 0 && key != 'l') return;
    // Any game key goes on from a pause, and counts.
    controls->go_on();
    if (kitty_state == KITTY_ON) {
        held |= bit;
        tapped |= bit;
        if (key == 'l') skip_tapped = 1;
    } else {
        queue_key(key);
    }
}

// The terminal's answer to the protocol query: first, that it speaks the protocol (push the
// enhancement and ask again); then the flags in force, which say whether releases will come.
static void kitty_answer(int flags) {
    if (kitty_state == KITTY_NONE) {
        kitty_state = KITTY_PUSHED;
        write_all(kitty_push);
        write_all(kitty_query);
    } else if (kitty_state == KITTY_PUSHED && (flags & KITTY_EVENT_TYPES)) {
        kitty_state = KITTY_ON;
        held = tapped = 0;
        queued_keys = 0;
    }
}

static void act_on(const std::vector<KeyEvent> &events) {
    for (const KeyEvent &e : events) {
        if (e.kind == KeyEvent::KITTY_FLAGS)
            kitty_answer(e.key);
        else
            key_event(e.key, e.mods, e.type);
    }
}

static keyparse::KeyParser parser;
// A lone Esc that has waited long enough while the session waited: a quit for the next read.
static std::vector<KeyEvent> settled;

// Takes everything the terminal has sent. A hung-up terminal ends the game.
static void read_input() {
    std::vector<KeyEvent> events;
    char bytes[keyparse::KeyParser::CAPACITY];
    for (int round = 0; round < 64; round++) {
        struct pollfd in = {STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 0) <= 0) break;
        ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes - parser.pending());
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            hung_up = true;
            controls->quit();
            return;
        }
        events.clear();
        parser.feed(bytes, size_t(n), now_ns(), events);
        act_on(events);
    }
    parser.settle(now_ns(), settled);
    if (!settled.empty()) {
        // One quit, however many waits saw the Esc settle.
        settled.resize(1);
        act_on(settled);
        settled.clear();
    }
}

// ---------------------------------------------------------------------------------------------

static void after_stop() {
    if (!continued) return;
    continued = 0;
    clearok(curscr, TRUE);
}

// The session's host in a terminal: keys straight from the terminal, waits that end when a key
// comes, and the held screens (a pause, or a terminal too small to show the game, which holds the
// game like a pause).
namespace {

// The score table's messages, said once the terminal is the shell's again.
std::string score_notes;

void take_notes(ScoreBoard &board) {
    for (const std::string &m : board.take_messages())
        score_notes += "coopwell-curses: " + m + "\n";
}

// The table as the held screens show it; the last game's entries marked at its end only.
void set_table_lines(const ScoreBoard &board, bool marks) {
    table_lines.clear();
    const auto &entries = board.table().entries;
    for (size_t i = 0; i < entries.size(); i++) {
        const scores::Entry &e = entries[i];
        char text[80];
        std::snprintf(text, sizeof text, "%2zu %08ld L%02d %d/%d %s %s", i + 1, e.score, e.level,
                      e.player, e.players, scores::format_date(e.date).substr(0, 10).c_str(),
                      e.assisted ? "A" : " ");
        table_lines.push_back({text, marks && board.is_marked(i)});
    }
}

class TerminalHost : public SessionHost {
public:
    explicit TerminalHost(ScoreBoard &board) : board_(board) {}

    void read_input(Controls &c) override {
        attend(screen_);
        controls = &c;
        ::read_input();
        controls = nullptr;
    }

    void wait(int64_t deadline) override {
        int64_t now = now_ns();
        // A short wait at most, so a resize is never missed between the check and the wait.
        int64_t wait = deadline == NO_DEADLINE ? 250'000'000 : deadline - now;
        if (wait > 250'000'000) wait = 250'000'000;
        if (wait <= 0) return;
        int64_t esc = parser.settle(now, settled);
        wait_input(esc >= 0 && esc < wait ? esc : wait);
    }

    void show(Showing screen) override {
        screen_ = screen;
        set_table_lines(board_, screen == Showing::GAME_OVER);
        if (screen == Showing::PLAYING) {
            if (!too_small) RenderFrame();
        } else {
            draw_held(turn(), screen == Showing::GAME_OVER);
        }
    }

    // The finished game goes into the table, shown over its last picture until a game key.
    bool game_over(const FinishedGame &game) override {
        board_.offer(game);
        take_notes(board_);
        return true;
    }

    void attend(Showing screen) override {
        after_stop();
        for (; screenshots_wanted > 0; screenshots_wanted--) save_screen();
        if (!resized) return;
        resized = 0;
        read_size();
        if (screen != Showing::PLAYING || too_small) {
            draw_held(turn(), screen == Showing::GAME_OVER);
        } else {
            RenderFrame();
        }
    }

    bool must_hold() const override { return too_small; }

    SlotStore *slots() override { return &slot_store_; }

    // Said on stderr once the screen is the shell's again, with the screenshots' notes; the
    // terminal flashes for a save and beeps for a refusal (a load shows itself).
    void tell(SlotNews news, const std::string &line) override {
        screenshot_notes += line + "\n";
        if (news == SlotNews::SAVED) flash();
        if (news == SlotNews::REFUSED) beep();
    }

private:
    // The player the keyboard goes to while the turn passes, else 0.
    int turn() const { return screen_ == Showing::HAND_OVER ? current_player + 1 : 0; }
    Showing screen_ = Showing::PLAYING;
    ScoreBoard &board_;
    slot::FileStore slot_store_{slot::default_path()};
};

}  // namespace

// ---------------------------------------------------------------------------------------------

[[noreturn]] static void fail(const char *message, const char *detail) {
    std::fprintf(stderr, "coopwell-curses: %s%s\n", message, detail);
    std::exit(1);
}

// The exit status when the program is to end at once (its help, a bad option); -1 to play.
static int parse_options(int argc, char **argv) {
    if (!take_players_option(argc, argv, "coopwell-curses")) return 1;
    bool show_config = false;
    for (int i = 1; i < argc; i++) {
        int used = replay_option(argc, argv, i, false, "coopwell-curses");
        if (used) {
            i += used - 1;
            continue;
        }
        const char *arg = argv[i];
        if (std::strcmp(arg, "--config") == 0) {
            show_config = true;
            continue;
        }
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            std::fputs(usage_text, stdout);
            std::fputs(PLAYERS_USAGE, stdout);
            std::fputs(REPLAY_USAGE, stdout);
            return 0;
        }
        std::fprintf(stderr, "coopwell-curses: unknown option '%s'\n%s%s", arg, usage_text,
                     REPLAY_USAGE);
        return 1;
    }
    // The terminal knows no SDL key names: [keys] is checked by the window programs.
    prefs::Settings settings(nullptr, prefs::terminal_key);
    const std::string path = prefs::default_path();
    if (!path.empty()) settings.load(path);
    for (const std::string &w : settings.warnings())
        std::fprintf(stderr, "coopwell-curses: %s\n", w.c_str());
    bind_terminal_keys(settings);
    if (show_config) {
        std::printf("Settings file: %s\n%s",
                    path.empty() ? "(none: HOME is not set)" : path.c_str(),
                    settings.report().c_str());
        return 0;
    }
    return -1;
}

int main(int argc, char **argv) {
    // Before the recording opens anything.
    files::keep_standard_descriptors_open();
    if (int status = parse_options(argc, argv); status >= 0) return status;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("coopwell-curses must run in a terminal\n", stderr);
        return 1;
    }
    // The table of the best games, read before the terminal is taken (what it has to say is
    // said on the shell's screen); a playback leaves it alone.
    ScoreBoard board("coopwell-curses");
    if (!replay_playing()) {
        board.load();
        for (const std::string &m : board.take_messages())
            std::fprintf(stderr, "coopwell-curses: %s\n", m.c_str());
    }
    std::setlocale(LC_ALL, "");
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    save_shell_modes();

    const char *term = std::getenv("TERM");
    if (newterm(nullptr, stdout, stdin) == nullptr)
        fail("unknown terminal type ", term ? term : "(TERM is not set)");
    const char *cup = tigetstr("cup");
    if (cup == nullptr || cup == reinterpret_cast<const char *>(-1)) {
        endwin();
        fail("the terminal cannot position the cursor, which the game needs: TERM=",
             term ? term : "");
    }
    cbreak();
    noecho();
    curs_set(0);
    nodelay(stdscr, TRUE);
    // Curses never reads the keys here; it must not stop drawing to look for them either.
    typeahead(-1);
    save_game_modes();
    init_colours();

    install_signal_handlers();
    refresh();  // curses is now on the alternate screen, where the protocol's flags must go
    write_all(kitty_query);

    too_small = LINES < NEED_LINES || COLS < NEED_COLUMNS;
    TerminalHost host(board);
    Session(host).run();
    put_terminal_back();
    std::fputs(screenshot_notes.c_str(), stderr);
    std::fputs(score_notes.c_str(), stderr);
    // A playback's verdict goes to the shell's screen, after the game's is gone.
    const int status = replay_finish();
    return hung_up ? 1 : status;
}

// The frame's keys (the session has read the terminal while it waited for the frame), then the
// recording's turn: it keeps them or puts the recorded ones instead.
static void take_keys();
void PollKeys() {
    take_keys();
    replay_input();
}

static void take_keys() {
    static int last_mode = 0;
    if (kitty_state == KITTY_ON) {
        // Keys are down or up, as in the window programs; nothing latches.
        buttons = held | tapped;
        tapped = 0;
        if (skip_tapped) cheat = 1;
        skip_tapped = 0;
        button_ack = 0;
        last_mode = player_mode;
        return;
    }

    // A terminal reports presses but no releases, so keys latch; a change of mode releases the
    // directions that no longer make sense.
    if (player_mode != last_mode) {
        switch (player_mode) {
            case MODE_WALK:
                button_ack |= BTN_UP | BTN_DOWN;
                break;
            case MODE_LADDER:
                button_ack |= BTN_LEFT | BTN_RIGHT;
                break;
            case MODE_LIFT:
                button_ack |= BTN_RIGHT | BTN_LEFT | BTN_DOWN | BTN_UP;
                break;
        }
        last_mode = player_mode;
    }
    buttons &= ~button_ack;
    button_ack = 0;

    if (queued_keys == 0) return;
    int key = key_queue[0];
    queued_keys--;
    std::memmove(key_queue, key_queue + 1, sizeof key_queue[0] * size_t(queued_keys));
    switch (key) {
        case ' ':
            buttons |= BTN_JUMP;
            break;
        case ',':
            buttons = (buttons | BTN_LEFT) & ~BTN_RIGHT;
            break;
        case '.':
            buttons = (buttons | BTN_RIGHT) & ~BTN_LEFT;
            break;
        case 'a':
            buttons = (buttons | BTN_UP) & ~BTN_DOWN;
            break;
        case 'z':
            buttons = (buttons | BTN_DOWN) & ~BTN_UP;
            break;
        case 'l':
            cheat = 1;
            break;
        default:
            break;
    }
}
