#include "render.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "coopwell.h"
#include "files.h"
#include "gl2.h"
#include "raster.h"
#include "render_gl.h"
#include "render_out.h"
#include "replay.h"
#include "replay_format.h"

const char RENDER_USAGE[] =
    "       coopwell-replay render FILE OUT [--scale N] [--from FRAME] [--to FRAME]\n"
    "                      [--speed X] [--view 2d|3d] [--camera flat|turned|spin]\n"
    "                                     OUT.gif, OUT.png (animated), OUT.wav (the sound),\n"
    "                                     OUT.mp4 or OUT.webm (with its sound, by ffmpeg);\n"
    "                                     3d: coopwell-gl2's picture, seen by the camera\n";

namespace {

// The audio device takes the synthesiser's samples two to a frame at 44100 frames a second:
// 2646 samples make one 30 ms frame of the game.
constexpr int SAMPLES_PER_FRAME = 44100 * 2 * 30 / 1000;

enum Kind { GIF, APNG, WAV, MP4, WEBM };

struct Job {
    bool active = false;
    replay::Decoder *decoder = nullptr;
    uint32_t frame = 0;  // the frame being played, from 1
    uint32_t from = 1, to = 0;
    double speed = 1.0;
    int scale = 1;
    int width = 0, height = 0;
    std::vector<uint8_t> canvas;
    // coopwell-gl2's picture (RGB, drawn offscreen) instead of coopwell-sdl's, and its camera.
    bool view3d = false;
    Camera camera;
    render::Output *out = nullptr;
    bool failed = false;
};
Job job;

// The temporary file, removed if the render is stopped by a signal.
char temp_path[4096];

[[noreturn]] void unusable(const std::string &message) {
    std::fprintf(stderr, "coopwell-replay: %s\n", message.c_str());
    std::exit(REPLAY_UNUSABLE);
}

[[noreturn]] void give_up(const std::string &message) {
    if (temp_path[0]) unlink(temp_path);
    unusable(message);
}

void on_signal(int sig) {
    // ffmpeg first: stopped gently it would finish the file, by its name, after the unlink.
    if (render::video_child > 0) {
        kill(render::video_child, SIGKILL);
        waitpid(render::video_child, nullptr, 0);
    }
    if (temp_path[0]) unlink(temp_path);
    signal(sig, SIG_DFL);
    raise(sig);
}

bool ends_with(const std::string &s, const char *tail) {
    const size_t n = std::strlen(tail);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

// A whole number in [lo, hi] or the end of the program.
long number(const char *option, const char *text, long lo, long hi) {
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (errno || end == text || *end || v < lo || v > hi)
        unusable(std::string(option) + " takes a whole number from " + std::to_string(lo) + " to " +
                 std::to_string(hi) + ", not '" + text + "'");
    return v;
}

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// A bar on stderr once the render has taken a second, on a terminal only.
struct Progress {
    double start = now(), last = 0;
    bool shown = false, tty = isatty(STDERR_FILENO) != 0;
    void update(uint32_t done, uint32_t total) {
        if (!tty || (done & 63) != 0) return;
        const double t = now();
        if (t - start < 1.0 || t - last < 0.1) return;
        last = t;
        shown = true;
        const int width = 30, filled = int(double(done) / total * width);
        std::fprintf(stderr, "\rrendering [%s%s] %3d%% frame %" PRIu32 " of %" PRIu32,
                     std::string(size_t(filled), '#').c_str(),
                     std::string(size_t(width - filled), '.').c_str(), int(100.0 * done / total),
                     done, total);
    }
    void clear() {
        if (shown) std::fprintf(stderr, "\r\033[K");
    }
};

// The synthesiser's output as the audio device would take it: whole 512-sample buffers, cut at
// the frames' ends. A sound started during a frame begins with the next buffer mixed, as in the
// desktop program.
struct Mixer {
    int used = MIX_SAMPLES;  // of next_buffer
    void frame(render::Output *out, bool keep, bool *ok) {
        int left = SAMPLES_PER_FRAME;
        while (left > 0) {
            if (used == MIX_SAMPLES) {
                mix_buffer();
                used = 0;
            }
            const int n = std::min(left, MIX_SAMPLES - used);
            if (keep && *ok) *ok = out->sound(next_buffer + used, size_t(n));
            used += n;
            left -= n;
        }
    }
};

}  // namespace

bool render_poll() {
    if (!job.active) return false;
    const replay::Input in = job.decoder->next();
    buttons = in.buttons;
    cheat = in.skip;
    button_ack = 0;  // as every program's playback does
    return true;
}

bool render_background() {
    if (!job.active) return false;
    // The 3D scene is drawn whole at every frame.
    if (job.view3d) return true;
    // coopwell-sdl's RenderBackground.
    DrawHUD();
    DrawCage();
    return true;
}

bool render_frame() {
    if (!job.active) return false;
    // As in coopwell-gl2, the camera moves on at every frame, drawn or not.
    if (job.view3d) job.camera = NextCamera(job.camera);
    if (job.frame < job.from || job.frame > job.to || job.failed) return true;
    if (!job.out->wants_pictures()) return true;
    if (job.view3d) {
        DrawScene(job.camera);
        render::read_offscreen_picture(job.canvas.data());
        const double ms = (job.frame - job.from) * 30.0 / job.speed;
        if (!job.out->picture(job.canvas.data(), ms)) job.failed = true;
        return true;
    }
    // The window's picture, as coopwell-sdl copies it: 240 of the 256 rows, pixels twice as wide.
    copy_picture(job.canvas.data(), job.width, job.scale, 1);
    const double ms = (job.frame - job.from) * 30.0 / job.speed;
    if (!job.out->picture(job.canvas.data(), ms)) job.failed = true;
    return true;
}

int render_command(int argc, char **argv) {
    const char *in = nullptr, *out_path = nullptr;
    long from = 1, to = -1, times = 1;
    double speed = 1.0;
    bool view3d = false;
    const char *camera_name = nullptr;
    for (int i = 0; i < argc; i++) {
        const std::string a = argv[i];
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            if (i + 1 >= argc) unusable(a + " needs a value");
            const char *v = argv[++i];
            if (a == "--scale") {
                times = number("--scale", v, 1, 9);
            } else if (a == "--from") {
                from = number("--from", v, 1, replay::MAX_FRAMES);
            } else if (a == "--to") {
                to = number("--to", v, 1, replay::MAX_FRAMES);
            } else if (a == "--speed") {
                char *end = nullptr;
                speed = std::strtod(v, &end);
                if (end == v || *end || !(speed >= 0.5 && speed <= 16))
                    unusable(std::string("--speed takes a number from 0.5 to 16, not '") + v + "'");
            } else if (a == "--view") {
                if (std::strcmp(v, "3d") != 0 && std::strcmp(v, "2d") != 0)
                    unusable(std::string("--view takes 2d or 3d, not '") + v + "'");
                view3d = std::strcmp(v, "3d") == 0;
            } else if (a == "--camera") {
                if (std::strcmp(v, "flat") == 0) {
                    job.camera.view = VIEW_FLAT;
                } else if (std::strcmp(v, "turned") == 0) {
                    job.camera.view = VIEW_TURNED;
                } else if (std::strcmp(v, "spin") == 0) {
                    job.camera.view = VIEW_SPIN;
                } else {
                    unusable(std::string("--camera takes flat, turned or spin, not '") + v + "'");
                }
                camera_name = v;
            } else {
                unusable("unknown option '" + a + "'\nUsage:\n" + RENDER_USAGE);
            }
        } else if (!in) {
            in = argv[i];
        } else if (!out_path) {
            out_path = argv[i];
        } else {
            unusable("one recording and one output at a time\nUsage:\n" +
                     std::string(RENDER_USAGE));
        }
    }
    if (!in || !out_path || !*in || !*out_path)
        unusable("render needs a recording and an output file\nUsage:\n" +
                 std::string(RENDER_USAGE));
    const std::string out_name = out_path;
    Kind kind;
    if (ends_with(out_name, ".gif")) {
        kind = GIF;
    } else if (ends_with(out_name, ".png") || ends_with(out_name, ".apng")) {
        kind = APNG;
    } else if (ends_with(out_name, ".wav")) {
        kind = WAV;
    } else if (ends_with(out_name, ".mp4")) {
        kind = MP4;
    } else if (ends_with(out_name, ".webm")) {
        kind = WEBM;
    } else {
        unusable(out_name + ": the name must end in .gif, .png, .wav, .mp4 or .webm");
    }
    if (camera_name && !view3d)
        unusable(std::string("--camera ") + camera_name +
                 " needs --view 3d: the flat picture has no camera");
    if (kind == WAV && view3d) unusable("--view 3d does not apply to a .wav, which is sound only");
    if (kind == WAV && speed != 1.0)
        unusable("--speed does not apply to a .wav: the sound is kept as the game played it");
    if ((kind == MP4 || kind == WEBM) && render::find_ffmpeg().empty())
        unusable("making a video needs the ffmpeg program (Debian package ffmpeg)");

    // The recording, checked as `verify` checks it.
    replay::Recording recording;
    std::string error;
    if (!replay::load(in, &recording, &error)) unusable(error);
    if (recording.header.fingerprint != rules_fingerprint()) {
        char line[160];
        std::snprintf(line, sizeof line,
                      ": recorded with other game rules (fingerprint %016" PRIx64
                      ", these rules %016" PRIx64 ")",
                      recording.header.fingerprint, rules_fingerprint());
        unusable(in + std::string(line));
    }
    const uint32_t frames = recording.header.frames;
    if (frames == 0) unusable(std::string(in) + ": no frames to render");
    if (to < 0) to = frames;
    if (uint32_t(to) > frames)
        unusable("--to " + std::to_string(to) + " is past the recording's last frame (" +
                 std::to_string(frames) + ")");
    if (from > to)
        unusable("--from " + std::to_string(from) + " is after the last frame rendered (" +
                 std::to_string(to) + ")");

    // What can be known before the work: OUT can be replaced (a regular file or nothing, its
    // folder writable).
    files::Target target;
    if (!target.prepare(out_path, &error)) unusable("cannot write " + out_name + ": " + error);
    job.scale = int(times);
    job.width = 320 * job.scale;
    job.height = 240 * job.scale;
    job.view3d = view3d;
    // coopwell-gl2's scene at its base size (320 x 240) times the scale, drawn without a
    // window; where that cannot be had, nothing is written.
    if (view3d) {
        ::scale = job.scale;
        if (!render::open_offscreen_gl(job.width, job.height, &error))
            unusable("--view 3d needs an offscreen OpenGL context: " + error);
    }
    // A temporary file beside OUT: OUT is only ever replaced by a whole render.
    std::snprintf(temp_path, sizeof temp_path, "%s.XXXXXX", out_path);
    int fd = mkstemp(temp_path);
    if (fd < 0) {
        temp_path[0] = 0;
        unusable("cannot write " + out_name + ": " + std::strerror(errno));
    }
    fchmod(fd, 0644);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, on_signal);

    job.canvas.assign(size_t(job.width) * size_t(job.height) * (view3d ? 3 : 1), 0);
    job.from = uint32_t(from);
    job.to = uint32_t(to);
    job.speed = speed;
    const render::Picture picture{job.width, job.height, raster_palette, view3d};
    std::unique_ptr<render::Output> output;
    switch (kind) {
        case GIF:
            output = render::make_gif(fd, picture);
            break;
        case APNG:
            output = render::make_apng(fd, picture);
            break;
        case WAV:
            output = render::make_wav(fd);
            break;
        case MP4:
        case WEBM: {
            char fps[48];
            std::snprintf(fps, sizeof fps, "%lld/3000", std::llround(speed * 100000));
            output = render::make_video(temp_path, kind == MP4 ? "mp4" : "webm", picture, fps,
                                        speed, &error);
            if (!output) give_up(error);
            break;
        }
    }
    if (!output->error().empty()) give_up("cannot write " + out_name + ": " + output->error());
    job.out = output.get();

    // The game, played from its start to the recording's end (the frames after --to unseen,
    // for the verdict), drawn by coopwell-sdl's drawing code.
    replay::Decoder decoder(recording.inputs);
    job.decoder = &decoder;
    job.active = true;
    // coopwell-sdl draws through its raster callbacks; coopwell-gl2 has none.
    raster = view3d ? nullptr : &raster_4bit;
    Progress progress;
    Mixer mixer;
    bool sound_ok = true;
    NewGame(recording.header.players);
    for (uint32_t f = 1; f <= frames; f++) {
        job.frame = f;
        // As the session does: the next game starts after a game over.
        if (GameFrame() == FRAME_GAME_OVER) NewGame(recording.header.players);
        if (job.out->wants_sound() && f <= job.to) mixer.frame(job.out, f >= job.from, &sound_ok);
        if (job.failed || !sound_ok) {
            progress.clear();
            give_up("cannot write " + out_name + ": " + job.out->error());
        }
        progress.update(f, frames);
    }
    progress.clear();
    job.active = false;

    if (StateDigest() != recording.header.digest) {
        // What verify says, and nothing written.
        std::printf("replay diverged at frame %" PRIu32 ": %" PRIu32
                    " frames, score %ld, level %d\n",
                    frames, frames, PlayerScore(current_player), current_level + 1);
        std::fflush(stdout);
        output.reset();
        unlink(temp_path);
        std::fprintf(stderr,
                     "coopwell-replay: %s not written: the recording does not play as "
                     "it was recorded\n",
                     out_path);
        return REPLAY_DIVERGED;
    }
    const double end_ms = (job.to - job.from + 1) * 30.0 / speed;
    if (!job.out->finish(end_ms)) give_up("cannot write " + out_name + ": " + job.out->error());
    output.reset();
    if (fsync(fd) != 0 || close(fd) != 0)
        give_up("cannot write " + out_name + ": " + std::strerror(errno));
    if (rename(temp_path, out_path) != 0)
        give_up("cannot write " + out_name + ": " + std::strerror(errno));
    temp_path[0] = 0;
    struct stat st {};
    stat(out_path, &st);
    const uint32_t shown = job.to - job.from + 1;
    std::printf("%s: frames %" PRIu32 " to %" PRIu32 " (%.1f seconds", out_path, job.from, job.to,
                shown * 0.03 / speed);
    if (kind != WAV) std::printf(", %d x %d", job.width, job.height);
    std::printf("), %lld KB\n", (long long)(st.st_size + 1023) / 1024);
    return REPLAY_VERIFIED;
}
