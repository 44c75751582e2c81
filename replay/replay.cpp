// Recording and playback sessions: the options, the per-frame hooks, the crash-safe file and
// the verdict.
//
// A recording is kept in memory and written whole through files::Target: a temporary file beside
// the target, made only for the moment of writing, read back and checked as a recording, then
// renamed over it, so the target only ever holds a complete recording. It is written on every
// way out: at exit (quit keys, window close, fatal errors), from the handler of every signal
// whose default action ends the process, and as a checkpoint after every finished level and
// every game over. The writing uses only async-signal-safe calls on data that the game changes
// with those signals blocked, and a handler on another thread waits for the change to end, so a
// handler always sees whole frames.
#include "replay.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "files.h"
#include "replay_format.h"

const char REPLAY_USAGE[] =
    "  --record FILE    record the game into FILE\n"
    "  --replay FILE    play the recording in FILE back and check that it ends as recorded\n";
const char REPLAY_USAGE_TIMEDEMO[] =
    "  --timedemo FILE  play FILE back as fast as it can be drawn and report the speed\n";

namespace {

// VERIFY is a playback without a screen: as fast as it goes, and the clock never read.
enum Mode { OFF, RECORD, PLAY, TIMEDEMO, VERIFY };
Mode mode = OFF;
const char *program_name = "coopwell";
const char *file_name;

// The number of players the program was asked for (--players).
int players_asked = 1;

// ---- recording ------------------------------------------------------------------------------
replay::Encoder encoder;
uint8_t recorded_players = 1;  // the number of players of the recorded games
replay::Input pending;
bool have_pending;
uint64_t recorded_digest;            // the state after the last recorded frame
volatile sig_atomic_t recording_on;  // until a write fails (or the frame limit is reached)
bool in_memory;                      // recorded for replay_recording(), no file written
volatile sig_atomic_t writing;       // a write is under way: a crash in it writes no more
bool game_started;                   // frames have begun; before that nothing replaces the target
files::Target target;
std::vector<uint8_t> check_buffer;  // room to read a written recording back into
struct sigaction previous_actions[NSIG];
// Blocking the signals keeps the main thread's handler out of its own update of the recording,
// but another thread (SDL's and the driver's block only some signals) may take one meanwhile.
// So the two also take turns: the main thread updates only while no handler saves, a handler
// saves only once the main thread's update is over (which it cannot be interrupted in by a
// blocked signal). Both set their flag, then look at the other's.
std::atomic<int> updating{0};
std::atomic<int> saving{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from signal handlers");
// What the messages say after a failed write: whether the game goes on.
const char GOES_ON[] = "; the game goes on unrecorded\n";
const char AT_END[] = "; the file is left as it was\n";

// ---- playback -------------------------------------------------------------------------------
replay::Recording recording;
replay::Decoder decoder{recording.inputs};
uint32_t frames_played;
bool playback_ended;  // the last frame has been played and the verdict set
bool verdict_shown;
char verdict[256];

// ---- time demo ------------------------------------------------------------------------------
int64_t demo_start, demo_last, demo_slowest;

int64_t clock_ns() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Writes to stderr from anywhere, a signal handler included.
void say(std::initializer_list<const char *> parts) {
    for (const char *s : parts) {
        size_t n = std::strlen(s);
        while (n > 0) {
            ssize_t w = write(STDERR_FILENO, s, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return;
            s += w;
            n -= size_t(w);
        }
    }
}

[[noreturn]] void unusable(const std::string &message) {
    std::fprintf(stderr, "%s: %s\n", program_name, message.c_str());
    std::exit(REPLAY_UNUSABLE);
}

// Every signal whose default action ends the process and that can be caught.
sigset_t fatal_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                    SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                    SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS})
        sigaddset(&set, sig);
#ifdef SIGPWR
    sigaddset(&set, SIGPWR);
#endif
#ifdef SIGSTKFLT
    sigaddset(&set, SIGSTKFLT);
#endif
#ifdef SIGRTMIN
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) sigaddset(&set, sig);
#endif
    return set;
}

// Stops recording after a failure, keeping whatever complete recording the target holds.
void give_up(const files::Failure &failure, const char *tail) {
    recording_on = 0;
    say({program_name, ": cannot record to ", target.path(), ": ", failure.stage,
         failure.error ? ": " : "", failure.error ? files::error_text(failure.error) : "", tail});
}

// Room to read back the whole recording as it would be written now, and a byte more. Grown on
// the main thread with the signals blocked, so a handler never needs to allocate.
void make_check_room() {
    if (in_memory) return;
    size_t need = replay::HEADER_SIZE + encoder.runs().size() + replay::MAX_RUN_SIZE +
                  replay::TRAILER_SIZE + 1;
    if (check_buffer.size() < need) check_buffer.resize(std::max(need, 2 * check_buffer.size()));
}

// Writes the recording so far over the target, if it reads back as a recording. Async-signal-
// safe. Returns false (and stops recording, saying why with `tail`) on failure.
bool write_recording(const char *tail) {
    if (!recording_on || writing) return false;
    if (in_memory) return true;
    writing = 1;
    replay::Header h;
    h.frames = encoder.frames();
    h.players = recorded_players;
    h.fingerprint = rules_fingerprint();
    uint8_t open_run[replay::MAX_RUN_SIZE];
    size_t open_size = encoder.open_run(open_run);
    h.input_length = uint32_t(encoder.runs().size() + open_size);
    uint8_t header[replay::HEADER_SIZE];
    replay::encode_header(h, header);
    uint32_t crc = replay::crc32(0, header, sizeof header);
    crc = replay::crc32(crc, encoder.runs().data(), encoder.runs().size());
    crc = replay::crc32(crc, open_run, open_size);
    uint8_t trailer[replay::TRAILER_SIZE];
    replay::encode_trailer(recorded_digest, crc, trailer);
    const files::Piece pieces[] = {{header, sizeof header},
                                   {encoder.runs().data(), encoder.runs().size()},
                                   {open_run, open_size},
                                   {trailer, sizeof trailer}};
    // A file size limit is this write's failure (EFBIG), not the end of the game.
    struct sigaction ignore {
    }, old_xfsz;
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &old_xfsz);
    files::Failure failure;
    bool ok = target.replace(pieces, 4, check_buffer.data(), check_buffer.size(), replay::valid,
                             &failure);
    sigaction(SIGXFSZ, &old_xfsz, nullptr);
    if (!ok) give_up(failure, tail);
    writing = 0;
    return ok;
}

// The main thread's turn at the recording: signals blocked, no handler saving.
void enter_update(sigset_t *old) {
    sigset_t set = fatal_signals();
    sigprocmask(SIG_BLOCK, &set, old);
    for (;;) {
        updating.store(1);
        if (saving.load() == 0) return;
        updating.store(0);
        while (saving.load() != 0) sched_yield();
    }
}

void leave_update(const sigset_t *old) {
    updating.store(0);
    sigprocmask(SIG_SETMASK, old, nullptr);
}

// The end of the program: a last recording, or none at all when no frame ever ran.
void at_exit() {
    sigset_t old;
    enter_update(&old);
    if (game_started) write_recording(AT_END);
    // A playback cut short by a fatal error still says how far it got.
    replay_finish();
    leave_update(&old);
}

// A signal that ends the process: the recording is saved, then the signal does what it did
// before (the program's own handler, or the default: the end).
void on_signal(int sig) {
    int saved_errno = errno;
    if (game_started) {
        saving.fetch_add(1);
        while (updating.load() != 0) sched_yield();
        write_recording(AT_END);
        saving.fetch_sub(1);
    }
    sigaction(sig, &previous_actions[sig], nullptr);
    // Blocked until this handler returns, then handled as before.
    raise(sig);
    errno = saved_errno;
}

// Installed at the first frame, after the program and its libraries have set their own
// handlers, so those still run after the recording is saved. A signal the program was started
// with ignored (nohup) stays ignored.
void catch_signals() {
    sigset_t set = fatal_signals();
    for (int sig = 1; sig < NSIG; sig++) {
        if (!sigismember(&set, sig)) continue;
        if (sigaction(sig, nullptr, &previous_actions[sig]) != 0) continue;
        if (previous_actions[sig].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = on_signal;
        action.sa_mask = set;
        action.sa_flags = SA_RESTART | SA_ONSTACK;
        sigaction(sig, &action, nullptr);
    }
}

// Checks at once that the target can be replaced; the game is played anyway, and the player
// learns at the start that it is not being recorded.
void start_recording(const char *path) {
    if (std::strlen(path) >= PATH_MAX) unusable(std::string(path) + ": name too long");
    rules_fingerprint();  // worked out here, where it may be; the signal handlers only read it
    std::string reason;
    if (!target.prepare(path, &reason)) {
        std::fprintf(stderr, "%s: cannot record to %s: %s; the game goes on unrecorded\n",
                     program_name, path, reason.c_str());
        return;
    }
    mode = RECORD;
    recording_on = 1;
    make_check_room();
}

// The reason a recording made under other rules is refused, or "" when it is not.
std::string other_rules(const replay::Recording &r) {
    if (r.header.fingerprint == rules_fingerprint()) return "";
    char line[160];
    std::snprintf(line, sizeof line,
                  "recorded with other game rules (fingerprint %016" PRIx64
                  ", these rules %016" PRIx64 ")",
                  r.header.fingerprint, rules_fingerprint());
    return line;
}

void start_playback(const char *path, Mode m) {
    replay::Recording r;
    std::string error;
    if (!replay::load(path, &r, &error)) unusable(error);
    error = other_rules(r);
    if (!error.empty()) unusable(path + (": " + error));
    replay_play(std::move(r), m == TIMEDEMO ? REPLAY_TIMED : REPLAY_WATCHED);
}

void set_verdict() {
    bool same = StateDigest() == recording.header.digest;
    char head[64];
    if (same) {
        std::snprintf(head, sizeof head, "replay verified");
    } else {
        std::snprintf(head, sizeof head, "replay diverged at frame %" PRIu32, frames_played);
    }
    std::snprintf(verdict, sizeof verdict, "%s: %" PRIu32 " frames, score %ld, level %d\n", head,
                  frames_played, PlayerScore(current_player), current_level + 1);
    if (mode == TIMEDEMO) {
        double seconds = double(demo_last - demo_start) / 1e9;
        size_t n = std::strlen(verdict);
        std::snprintf(verdict + n, sizeof verdict - n,
                      "timedemo: %" PRIu32
                      " frames, %.3f seconds, %.1f frames per second, "
                      "slowest frame %.2f ms\n",
                      frames_played, seconds, seconds > 0 ? frames_played / seconds : 0.0,
                      double(demo_slowest) / 1e6);
    }
}

int playback_status;

void end_playback() {
    set_verdict();
    playback_status = StateDigest() == recording.header.digest ? REPLAY_VERIFIED : REPLAY_DIVERGED;
    playback_ended = true;
}

bool playing() {
    return mode == PLAY || mode == TIMEDEMO || mode == VERIFY;
}

}  // namespace

int replay_option(int argc, char **argv, int i, bool timedemo, const char *program) {
    program_name = program;
    static const struct {
        const char *name;
        Mode mode;
    } options[] = {{"--record", RECORD}, {"--replay", PLAY}, {"--timedemo", TIMEDEMO}};
    const char *arg = argv[i];
    for (const auto &o : options) {
        if (o.mode == TIMEDEMO && !timedemo) continue;
        size_t n = std::strlen(o.name);
        if (std::strncmp(arg, o.name, n) != 0) continue;
        const char *path;
        int used;
        if (arg[n] == '=') {
            path = arg + n + 1;
            used = 1;
        } else if (arg[n] == 0) {
            if (i + 1 >= argc) unusable(std::string(o.name) + " needs a file name");
            path = argv[i + 1];
            used = 2;
        } else {
            continue;
        }
        if (*path == 0) unusable(std::string(o.name) + " needs a file name");
        if (file_name) unusable("only one of --record, --replay and --timedemo at a time");
        file_name = path;
        if (o.mode == RECORD) {
            start_recording(path);
        } else {
            start_playback(path, o.mode);
        }
        std::atexit(at_exit);
        return used;
    }
    return 0;
}

void replay_input() {
    switch (mode) {
        case OFF:
        case RECORD:
            // A skip request counts once, whatever value the input layer used for it. Kept as a
            // timeline without a file too, so a game not recorded to a file ends in the same
            // state as one that is, and as its playback (a table of scores keeps such games).
            cheat = cheat ? 1 : 0;
            pending = replay::Input{buttons, uint8_t(cheat)};
            have_pending = true;
            break;
        case PLAY:
        case TIMEDEMO:
        case VERIFY: {
            replay::Input in = decoder.next();
            buttons = in.buttons;
            cheat = in.skip;
            break;
        }
    }
    // What a latching input layer has released is its own business, not the game's: cleared
    // here so that every program leaves the same state behind.
    button_ack = 0;
}

bool replay_unpaced() {
    return mode == TIMEDEMO || mode == VERIFY;
}

bool replay_frame_done(FrameEnd end) {
    switch (mode) {
        case OFF:
            // Without a file the game is still kept as a timeline, for a quicksave.
            if (!have_pending || encoder.frames() == replay::MAX_FRAMES) return false;
            encoder.add(pending);
            recorded_digest = StateDigest();
            have_pending = false;
            return false;
        case RECORD: {
            if (!have_pending || encoder.frames() == replay::MAX_FRAMES) return false;
            sigset_t old;
            enter_update(&old);
            encoder.add(pending);
            recorded_digest = StateDigest();
            have_pending = false;
            make_check_room();
            if (!recording_on) {
                // A failed write stopped the file; the timeline goes on in memory.
            } else if (encoder.frames() == replay::MAX_FRAMES) {
                // As long as a recording may be: saved, and nothing more is recorded.
                if (write_recording(GOES_ON)) recording_on = 0;
            } else if (end == FRAME_GAME_OVER || end == FRAME_LEVEL_DONE) {
                // A checkpoint: the file holds the game up to here, whatever happens next.
                write_recording(GOES_ON);
            }
            leave_update(&old);
            return false;
        }
        case PLAY:
        case TIMEDEMO:
        case VERIFY: {
            if (playback_ended) return true;
            frames_played++;
            if (mode == TIMEDEMO) {
                // Only a time demo is timed: nothing else needs the clock.
                int64_t now = clock_ns();
                if (now - demo_last > demo_slowest) demo_slowest = now - demo_last;
                demo_last = now;
            }
            if (frames_played >= recording.header.frames) end_playback();
            return playback_ended;
        }
    }
    return false;
}

void replay_cut_back(uint32_t frames, uint64_t digest) {
    if (playing()) return;
    sigset_t old;
    enter_update(&old);
    encoder.cut_back(frames);
    recorded_digest = digest;
    have_pending = false;
    leave_update(&old);
}

bool replay_timeline(std::vector<uint8_t> *file) {
    if (playing() || !game_started || encoder.frames() == replay::MAX_FRAMES) return false;
    *file = encoder.file(rules_fingerprint(), recorded_digest, recorded_players);
    return true;
}

void replay_take_timeline(const replay::Recording &r, uint64_t digest) {
    if (playing()) return;
    replay::Encoder taken;
    replay::Decoder d(r.inputs);
    for (uint32_t f = 0; f < r.header.frames; f++) taken.add(d.next());
    sigset_t old;
    enter_update(&old);
    encoder = std::move(taken);
    recorded_players = r.header.players;
    players_asked = r.header.players;
    recorded_digest = digest;
    have_pending = false;
    if (mode == RECORD) {
        make_check_room();
        // The file holds the loaded game from now on, whatever happens next.
        write_recording(GOES_ON);
    }
    leave_update(&old);
}

bool replay_begin() {
    game_started = true;
    if (mode == RECORD || mode == OFF) {
        // The timeline starts here.
        encoder = replay::Encoder();
        have_pending = false;
        recorded_players = uint8_t(players_asked);
        recorded_digest = StateDigest();
    }
    if (mode == RECORD && !in_memory) catch_signals();
    if (mode == TIMEDEMO) demo_start = demo_last = clock_ns();
    if (playing() && recording.header.frames == 0) end_playback();
    return playback_ended;
}

void replay_record_in_memory() {
    if (mode != OFF) return;
    mode = RECORD;
    in_memory = true;
    recording_on = 1;
    rules_fingerprint();
}

std::vector<uint8_t> replay_recording() {
    if (playing()) {
        // The file played, as it was read: its header, inputs and trailer made again.
        uint8_t header[replay::HEADER_SIZE];
        replay::encode_header(recording.header, header);
        std::vector<uint8_t> out(header, header + sizeof header);
        out.insert(out.end(), recording.inputs.begin(), recording.inputs.end());
        uint8_t trailer[replay::TRAILER_SIZE];
        replay::encode_trailer(recording.header.digest, replay::crc32(0, out.data(), out.size()),
                               trailer);
        out.insert(out.end(), trailer, trailer + sizeof trailer);
        return out;
    }
    if (mode != RECORD || !game_started) return {};
    return encoder.file(rules_fingerprint(), recorded_digest, recorded_players);
}

void replay_record_afresh() {
    if (playing()) return;
    sigset_t old;
    enter_update(&old);
    encoder.cut_back(0);
    recorded_players = uint8_t(players_asked);
    recorded_digest = StateDigest();
    have_pending = false;
    leave_update(&old);
}

void replay_play(replay::Recording r, ReplayPlayback how) {
    recording = std::move(r);
    decoder = replay::Decoder(recording.inputs);
    frames_played = 0;
    playback_ended = verdict_shown = false;
    verdict[0] = 0;
    mode = how == REPLAY_TIMED ? TIMEDEMO : how == REPLAY_HEADLESS ? VERIFY : PLAY;
}

std::string replay_check_rules(const replay::Recording &r) {
    return other_rules(r);
}

int replay_finish() {
    if (!playing() || !game_started) return REPLAY_VERIFIED;
    if (!playback_ended && verdict[0] == 0)
        std::snprintf(verdict, sizeof verdict,
                      "replay stopped at frame %" PRIu32 " of %" PRIu32 "\n", frames_played,
                      recording.header.frames);
    if (!verdict_shown) {
        verdict_shown = true;
        std::fputs(verdict, stdout);
        std::fflush(stdout);
    }
    return playback_ended ? playback_status : REPLAY_VERIFIED;
}

int replay_players() {
    return playing() ? recording.header.players : players_asked;
}

void replay_set_players(int players) {
    players_asked = players;
}

bool replay_playing() {
    return playing();
}

uint64_t rules_fingerprint() {
    // Worked out once; a signal handler may ask for it, so it is first asked in the main thread.
    static const uint64_t cached = RulesFingerprint();
    return cached;
}
