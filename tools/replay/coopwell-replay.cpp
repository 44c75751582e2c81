// coopwell-replay: recordings without a screen, for scripts and CI.
//
//   coopwell-replay verify [--max-frames N] FILE
//                                 plays FILE headless and prints the verdict (exit 0 verified,
//                                 1 diverged, 2 unusable, also for more than N frames)
//   coopwell-replay info FILE     prints the header
//   coopwell-replay dump FILE     prints the recording as text (header lines and runs)
//   coopwell-replay make FILE     writes a recording from such text on standard input, playing
//                                 it to find the final digest unless the text gives one; the
//                                 file is replaced whole or not at all
//   coopwell-replay render FILE OUT [options]
//                                 turns FILE into a picture, a sound or a video (render.cpp)
//   coopwell-replay scores [--check]
//                                 prints the table of the best games, each entry with its
//                                 recording's path; --check plays every recording and says
//                                 which do not end as their entry says (exit 1 if any)
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board.h"
#include "coopwell.h"
#include "files.h"
#include "render.h"
#include "replay.h"
#include "replay_format.h"
#include "session.h"

// Lists, checks, describes and converts recorded games from the command line; main picks one
// command per run and its result becomes the exit status. Commands that need a game's outcome load
// a recording, hand it to play_headless, then read the global game state that play leaves behind,
// so the state has to be read before another game is played. The front-end hooks below feed
// recorded input and draw nothing, except while render_command has taken them over. The raster
// pointer stays null for headless play; only a 2D render points it at drawing callbacks.
const RasterOps *raster = nullptr;

// The playback feeds the input.
void PollKeys() {
    // True means the render's own decoder has already set this frame's buttons; going on to
    // replay_input would then supply input a second time for the same frame.
    if (render_poll()) return;
    replay_input();
}
void RenderFrame() {
    // The result can be ignored: outside a render the call does nothing, which is what makes the
    // other commands' play headless.
    render_frame();
}
void RenderBackground() {
    render_background();
}

static const char usage[] =
    "Usage: coopwell-replay verify [--max-frames N] FILE\n"
    "                                     play FILE without drawing and check its end; refuse\n"
    "                                     a recording of more than N frames\n"
    "       coopwell-replay info FILE     show the recording's header\n"
    "       coopwell-replay dump FILE     print the recording as text\n"
    "       coopwell-replay make FILE     write a recording from that text on standard input\n"
    "       coopwell-replay scores [--check]\n"
    "                                     print the table of the best games with each entry's\n"
    "                                     recording; --check plays them and says which do not\n"
    "                                     end as their entry says\n";

// The stream is the caller's choice: stdout when help was asked for, stderr after a mistake, so
// that piped output holds no usage text.
static void print_usage(FILE *to) {
    std::fputs(usage, to);
    std::fputs(RENDER_USAGE, to);
}

// Ends the whole process with the unusable status, so callers need no error path after it. Code
// that must carry on after one bad recording, as mismatch does, returns its message instead.
[[noreturn]] static void fail(const std::string &message) {
    std::fprintf(stderr, "coopwell-replay: %s\n", message.c_str());
    std::exit(REPLAY_UNUSABLE);
}

// Returns only when the file was loaded; a failure ends the program here. The callers therefore
// use the header and inputs without checking again.
static replay::Recording load(const char *path) {
    replay::Recording r;
    std::string error;
    if (!replay::load(path, &r, &error)) fail(error);
    return r;
}

// Counts runs without decoding their lengths. A run is a buttons byte, a skip byte, then a frame
// count of 7 bits a byte in which the high bit says another byte follows. The bytes 01 00 AC 02
// are thus one run: two bytes are stepped over, AC continues, 02 ends it.
static int runs_in(const replay::Recording &r) {
    int n = 0;
    const uint8_t *p = r.inputs.data(), *end = p + r.inputs.size();
    while (p < end) {
        p += 2;
        while (p < end && (*p & 0x80)) p++;
        p++;
        n++;
    }
    return n;
}

static int info(const char *path) {
    replay::Recording r = load(path);
    const replay::Header &h = r.header;
    std::printf("%s: coopwell recording, format version %u\n", path, unsigned(h.version));
    // Other rules are reported but not refused, since nothing is played here; verify is the
    // command that turns such a recording away.
    if (h.fingerprint == rules_fingerprint()) {
        std::printf("rules fingerprint %016" PRIx64 " (these rules)\n", h.fingerprint);
    } else {
        std::printf("rules fingerprint %016" PRIx64 " (other rules; these are %016" PRIx64 ")\n",
                    h.fingerprint, rules_fingerprint());
    }
    std::printf("players %u\n", unsigned(h.players));
    // A frame lasts 30 ms, so 1000 frames print as 30.0 seconds.
    std::printf("frames %" PRIu32 " (%.1f seconds of play)\n", h.frames, h.frames * 0.03);
    std::printf("inputs %" PRIu32 " bytes in %d runs\n", h.input_length, runs_in(r));
    std::printf("final state digest %016" PRIx64 "\n", h.digest);
    return 0;
}

// The path on one line whatever it holds: control characters and backslashes as C escapes.
static void print_path(const char *path) {
    for (const char *p = path; *p; p++) {
        // Unsigned, because where char is signed the bytes of a UTF-8 name would be negative and
        // pass the control character test below.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\\') {
            // Doubled so that a backslash in the name can't be mistaken for the start of one of
            // the escapes below.
            std::fputs("\\\\", stdout);
        } else if (c == '\n') {
            std::fputs("\\n", stdout);
        } else if (c == '\t') {
            std::fputs("\\t", stdout);
        } else if (c < 0x20 || c == 0x7f) {
            std::printf("\\x%02x", c);
        } else {
            std::putchar(c);
        }
    }
}

// Prints text that make reads back: the header words are the ones it looks for, and the lines
// starting with # are skipped there. This is why the path goes through print_path: a raw newline
// in it would end the comment and leave the rest to be read as a header or run line.
static int dump(const char *path) {
    replay::Recording r = load(path);
    std::fputs("# coopwell recording ", stdout);
    print_path(path);
    std::printf("\nversion %u\nplayers %u\nrules %016" PRIx64 "\nframes %" PRIu32
                "\ndigest %016" PRIx64 "\n# buttons skip frames\n",
                unsigned(r.header.version), unsigned(r.header.players), r.header.fingerprint,
                r.header.frames, r.header.digest);
    const uint8_t *p = r.inputs.data(), *end = p + r.inputs.size();
    while (p < end) {
        unsigned b = p[0], s = p[1];
        p += 2;
        uint32_t count = 0;
        // The count comes lowest 7 bits first. For AC 02 the first byte gives 0x2C = 44 and
        // continues, the second adds 2 << 7 = 256 and stops, so count is 300.
        for (int shift = 0; p < end; shift += 7) {
            uint8_t byte = *p++;
            count |= uint32_t(byte & 0x7F) << shift;
            if (!(byte & 0x80)) break;
        }
        std::printf("0x%02x %u %" PRIu32 "\n", b, s, count);
    }
    return 0;
}

// Reads the whole text before judging it: header lines may come in any order and between runs, so
// the checks that compare one with another wait until after the loop. Nothing is written until
// they have passed.
static int make(const char *path) {
    replay::Encoder encoder;
    // Without a rules line the recording is marked with this program's own rules.
    uint64_t fingerprint = rules_fingerprint(), digest = 0;
    bool have_digest = false;
    // -1 stands for no frames line, which leaves the number of frames unchecked; 0 can't serve, as
    // a text may rightly say 0.
    long frames_line = -1;
    unsigned version = replay::VERSION, players = 1;
    // Lines of any length: a comment is skipped whole, however long.
    char *buffer = nullptr;
    size_t capacity = 0;
    ssize_t length;
    // getline enlarges the buffer as needed and may move it, so line is taken from it afresh on
    // each turn. n counts from 1 for the messages.
    for (int n = 1; (length = getline(&buffer, &capacity, stdin)) >= 0; n++) {
        const char *line = buffer;
        // The string functions below stop at a NUL and would silently ignore whatever follows it
        // on the line.
        if (std::memchr(line, 0, size_t(length)))
            fail("line " + std::to_string(n) + ": a NUL byte, not text");
        char word[16];
        unsigned long long value;
        unsigned b, s;
        unsigned long count;
        // The span of blanks reaching the line's full length means the line is empty or only white
        // space.
        if (line[0] == '#' || std::strspn(line, " \t\r\n") == std::strlen(line)) continue;
        // A run such as "0x11 0 3" can also satisfy this scan, with "0x11" as the word; the name
        // comparison is what sends it on to the later branches.
        if (std::sscanf(line, "%15s %llx", word, &value) == 2 && std::strcmp(word, "rules") == 0) {
            fingerprint = value;
        } else if (std::sscanf(line, "%15s %llx", word, &value) == 2 &&
                   std::strcmp(word, "digest") == 0) {
            digest = value;
            have_digest = true;
        } else if (std::sscanf(line, "%15s %llu", word, &value) == 2 &&
                   std::strcmp(word, "frames") == 0) {
            frames_line = long(value);
        } else if (std::sscanf(line, "%15s %llu", word, &value) == 2 &&
                   std::strcmp(word, "version") == 0) {
            if (value < replay::OLDEST_VERSION || value > replay::VERSION)
                fail("line " + std::to_string(n) + ": unknown version");
            version = unsigned(value);
        } else if (std::sscanf(line, "%15s %llu", word, &value) == 2 &&
                   std::strcmp(word, "players") == 0) {
            if (value < 1 || value > replay::MAX_PLAYERS)
                fail("line " + std::to_string(n) + ": players takes 1 to " +
                     std::to_string(replay::MAX_PLAYERS));
            players = unsigned(value);
        } else if (std::sscanf(line, "%i %u %lu", &b, &s, &count) == 3 && b < 256 && s < 2 &&
                   count > 0 && count <= replay::MAX_FRAMES &&
                   encoder.frames() + count <= replay::MAX_FRAMES) {
            // The condition reads buttons with %i, so dump's 0x form and plain decimal both work.
            // It bounds count by itself before adding it to the frames so far, and a count of 0 is
            // refused. "0x11 0 3" adds three equal frames.
            for (unsigned long i = 0; i < count; i++)
                encoder.add(replay::Input{uint8_t(b), uint8_t(s)});
        } else {
            fail("line " + std::to_string(n) + ": not a run (buttons skip frames) or header line");
        }
    }
    std::free(buffer);
    // getline returns -1 both at the end and on a read error; without this test a text cut short
    // by an error would be written as a complete recording.
    if (std::ferror(stdin)) fail(std::string("standard input: ") + std::strerror(errno));
    // The frames line only confirms the total; the number of frames comes from the runs
    // themselves.
    if (frames_line >= 0 && frames_line != long(encoder.frames()))
        fail("the runs hold " + std::to_string(encoder.frames()) + " frames, the text says " +
             std::to_string(frames_line));
    if (version == 1 && players != 1)
        fail("a version 1 recording holds a one-player game; " + std::to_string(players) +
             " players need version 2");
    // The digest is known only after playing, so the runs are encoded first with digest 0, parsed
    // back into a Recording and played. StateDigest then reads the state that play left, and the
    // file is encoded again below with the result.
    if (!have_digest) {
        // Play the runs once, headless, from a new game.
        std::vector<uint8_t> bytes =
            encoder.file(fingerprint, 0, uint8_t(players), uint16_t(version));
        replay::Recording r;
        std::string error;
        if (!replay::parse(bytes.data(), bytes.size(), &r, &error)) fail(error);
        play_headless(std::move(r));
        digest = StateDigest();
    }
    std::vector<uint8_t> bytes =
        encoder.file(fingerprint, digest, uint8_t(players), uint16_t(version));
    std::string error;
    if (!files::write_file(path, bytes.data(), bytes.size(), replay::valid, &error))
        fail("cannot write " + std::string(path) + ": " + error);
    return 0;
}

// verify [--max-frames N] FILE: the recording, refused before it is played when it holds more
// frames than a caller serving other people's recordings wants to spend time on.
static int verify(int argc, char **argv) {
    const char *path = nullptr;
    // The default is the highest value the option accepts.
    uint32_t max_frames = replay::MAX_FRAMES;
    for (int i = 2; i < argc; i++) {
        const char *arg = argv[i], *value = nullptr;
        if (std::strcmp(arg, "--max-frames") == 0) {
            if (i + 1 >= argc) fail("--max-frames needs a number of frames");
            value = argv[++i];
        } else if (std::strncmp(arg, "--max-frames=", 13) == 0) {
            value = arg + 13;
        } else if (path == nullptr && arg[0] != '-') {
            // A path carries no number, so value is still null here and the parsing below must be
            // skipped.
            path = arg;
            continue;
        } else {
            std::fputs(usage, stderr);
            std::exit(REPLAY_UNUSABLE);
        }
        char *end;
        // strtoull sets errno on overflow but never clears it, so an older error would otherwise
        // make a good number look bad.
        errno = 0;
        unsigned long long n = std::strtoull(value, &end, 10);
        // strtoull itself accepts leading spaces and a sign, and would turn "-1" into a huge
        // value; requiring a digit first rules these out along with an empty string. The test of
        // *end refuses "12x".
        if (*value < '0' || *value > '9' || *end != 0 || errno != 0 || n > replay::MAX_FRAMES)
            fail(std::string("--max-frames: '") + value + "' is not a number of frames from 0 to " +
                 std::to_string(replay::MAX_FRAMES));
        max_frames = uint32_t(n);
    }
    if (path == nullptr) {
        std::fputs(usage, stderr);
        std::exit(REPLAY_UNUSABLE);
    }
    replay::Recording r = load(path);
    // The limit and the rules are both checked before play_headless, the step whose cost grows
    // with the number of frames.
    if (r.header.frames > max_frames)
        fail(std::string(path) + ": " + std::to_string(r.header.frames) +
             " frames, more than the " + std::to_string(max_frames) + " allowed (--max-frames)");
    std::string error = replay_check_rules(r);
    if (!error.empty()) fail(std::string(path) + ": " + error);
    play_headless(std::move(r));
    return replay_finish();
}

// Why an entry's recording does not end as the entry says, or "" when it does.
static std::string mismatch(const std::string &path, const scores::Entry &e) {
    replay::Recording r;
    std::string error;
    // Errors are returned, not passed to fail, so one missing or damaged recording counts as a
    // mismatch and the rest of the table is still checked.
    if (!replay::load(path.c_str(), &r, &error)) return error;
    error = replay_check_rules(r);
    if (!error.empty()) return error;
    if (r.header.players != e.players)
        return "a game of " + std::to_string(r.header.players) + " players, the entry says " +
               std::to_string(e.players);
    // Copied out because the recording is moved away on the next line.
    const uint64_t digest = r.header.digest;
    play_headless(std::move(r));
    // Tested first: after a divergence the score and level belong to some other game and would
    // only mislead.
    if (StateDigest() != digest) return "the game does not end as recorded (diverged)";
    if (active_players != 0) return "the recording ends before the game is over";
    // Entries count players and levels from 1, the game's arrays from 0. Player 2 is index 1, and
    // a stored level of 4 is compared as 5.
    const int p = e.player - 1;
    std::string what;
    if (PlayerScore(p) != e.score) what = "score " + std::to_string(PlayerScore(p));
    if (level[p] + 1 != e.level)
        what += (what.empty() ? "" : ", ") + std::string("level ") + std::to_string(level[p] + 1);
    // Only the values that differ are named, for example "its game ends with score 1200, level 5"
    // when both do.
    return what.empty() ? "" : "its game ends with " + what;
}

// scores [--check]: the table, one line per entry with its recording's path.
static int show_scores(int argc, char **argv) {
    bool check = false;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
        } else {
            std::fprintf(stderr, "coopwell-replay: scores: unknown option '%s'\n", argv[i]);
            print_usage(stderr);
            return REPLAY_UNUSABLE;
        }
    }
    const std::string folder = scores::default_folder();
    if (folder.empty()) fail("no folder for the score table (neither XDG_DATA_HOME nor HOME set)");
    scores::Table table;
    scores::Messages messages;
    const bool read = scores::load(folder, &table, &messages);
    // Messages are shown even when the table could be read, and on stderr so that they stay out of
    // the listing.
    for (const std::string &m : messages) std::fprintf(stderr, "coopwell-replay: %s\n", m.c_str());
    if (!read) return REPLAY_UNUSABLE;
    // An empty table is not an error: the loop below has nothing to do and the status is 0.
    if (table.entries.empty())
        std::printf("no game in the table %s/%s yet\n", folder.c_str(), scores::TABLE_FILE);
    int wrong = 0;
    for (size_t i = 0; i < table.entries.size(); i++) {
        const scores::Entry &e = table.entries[i];
        const std::string path = folder + "/" + e.recording;
        std::printf("%s  %s\n", score_line(i + 1, e).c_str(), path.c_str());
        if (!check) continue;
        const std::string why = mismatch(path, e);
        if (why.empty()) {
            std::printf("     matches\n");
        } else {
            std::printf("     does not match: %s\n", why.c_str());
            wrong++;
        }
    }
    // Sends the buffered listing out before the summary goes to stderr, so the summary comes last
    // when both streams share a terminal or log.
    std::fflush(stdout);
    if (check && wrong)
        std::fprintf(stderr, "coopwell-replay: %d of %zu entries do not match their recordings\n",
                     wrong, table.entries.size());
    // Without --check wrong stays 0, so a plain listing succeeds whatever the recordings hold.
    return wrong ? REPLAY_DIVERGED : 0;
}

int main(int argc, char **argv) {
    // Before anything is opened: a recording must never become standard output.
    files::keep_standard_descriptors_open();
    if (argc >= 3 && std::strcmp(argv[1], "verify") == 0) return verify(argc, argv);
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        print_usage(stdout);
        return 0;
    }
    // render_command gets only the arguments after the command's name, while verify and
    // show_scores take the full list and start at index 2.
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0) return render_command(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "scores") == 0) return show_scores(argc, argv);
    // The commands left take exactly one file. A bare "verify" also ends up here, as its own
    // branch asks for at least three arguments.
    if (argc != 3) {
        print_usage(stderr);
        return REPLAY_UNUSABLE;
    }
    const char *command = argv[1], *path = argv[2];
    if (std::strcmp(command, "info") == 0) return info(path);
    if (std::strcmp(command, "dump") == 0) return dump(path);
    if (std::strcmp(command, "make") == 0) return make(path);
    std::fprintf(stderr, "coopwell-replay: unknown command '%s'\n", command);
    print_usage(stderr);
    return REPLAY_UNUSABLE;
}
