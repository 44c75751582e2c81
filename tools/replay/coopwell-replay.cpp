// coopwell-replay: recordings without a screen, for scripts and CI.
//
//   coopwell-replay verify FILE   plays FILE headless and prints the verdict (exit 0 verified,
//                                 1 diverged, 2 unusable)
//   coopwell-replay info FILE     prints the header
//   coopwell-replay dump FILE     prints the recording as text (header lines and runs)
//   coopwell-replay make FILE     writes a recording from such text on standard input, playing
//                                 it to find the final digest unless the text gives one
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coopwell.h"
#include "replay.h"
#include "replay_format.h"

const RasterOps *raster = nullptr;

// While `make` plays its own runs; otherwise the playback session feeds the input.
static replay::Decoder *make_input;

void PollKeys() {
    if (make_input) {
        replay::Input in = make_input->next();
        buttons = in.buttons;
        cheat = in.skip;
        button_ack = 0;  // as replay_input does
        return;
    }
    replay_input();
}
void RenderFrame() {}
void RenderBackground() {}

static const char usage[] =
    "Usage: coopwell-replay verify FILE   play FILE without drawing and check its end\n"
    "       coopwell-replay info FILE     show the recording's header\n"
    "       coopwell-replay dump FILE     print the recording as text\n"
    "       coopwell-replay make FILE     write a recording from that text on standard input\n";

[[noreturn]] static void fail(const std::string &message) {
    std::fprintf(stderr, "coopwell-replay: %s\n", message.c_str());
    std::exit(REPLAY_UNUSABLE);
}

static replay::Recording load(const char *path) {
    replay::Recording r;
    std::string error;
    if (!replay::load(path, &r, &error)) fail(error);
    return r;
}

[[noreturn]] static void leave(int status) {
    std::exit(status);
}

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
    if (h.fingerprint == rules_fingerprint()) {
        std::printf("rules fingerprint %016" PRIx64 " (these rules)\n", h.fingerprint);
    } else {
        std::printf("rules fingerprint %016" PRIx64 " (other rules; these are %016" PRIx64 ")\n",
                    h.fingerprint, rules_fingerprint());
    }
    std::printf("frames %" PRIu32 " (%.1f seconds of play)\n", h.frames, h.frames * 0.03);
    std::printf("inputs %" PRIu32 " bytes in %d runs\n", h.input_length, runs_in(r));
    std::printf("final state digest %016" PRIx64 "\n", h.digest);
    return 0;
}

static int dump(const char *path) {
    replay::Recording r = load(path);
    std::printf("# coopwell recording %s\nversion %u\nrules %016" PRIx64 "\nframes %" PRIu32
                "\ndigest %016" PRIx64 "\n# buttons skip frames\n",
                path, unsigned(r.header.version), r.header.fingerprint, r.header.frames,
                r.header.digest);
    const uint8_t *p = r.inputs.data(), *end = p + r.inputs.size();
    while (p < end) {
        unsigned b = p[0], s = p[1];
        p += 2;
        uint32_t count = 0;
        for (int shift = 0; p < end; shift += 7) {
            uint8_t byte = *p++;
            count |= uint32_t(byte & 0x7F) << shift;
            if (!(byte & 0x80)) break;
        }
        std::printf("0x%02x %u %" PRIu32 "\n", b, s, count);
    }
    return 0;
}

static int make(const char *path) {
    replay::Encoder encoder;
    uint64_t fingerprint = rules_fingerprint(), digest = 0;
    bool have_digest = false;
    long frames_line = -1;
    char line[256];
    for (int n = 1; std::fgets(line, sizeof line, stdin); n++) {
        char word[16];
        unsigned long long value;
        unsigned b, s;
        unsigned long count;
        if (line[0] == '#' || std::strspn(line, " \t\r\n") == std::strlen(line)) continue;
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
            if (value != replay::VERSION) fail("line " + std::to_string(n) + ": unknown version");
        } else if (std::sscanf(line, "%i %u %lu", &b, &s, &count) == 3 && b < 256 && s < 2 &&
                   count > 0 && count <= replay::MAX_FRAMES &&
                   encoder.frames() + count <= replay::MAX_FRAMES) {
            for (unsigned long i = 0; i < count; i++)
                encoder.add(replay::Input{uint8_t(b), uint8_t(s)});
        } else {
            fail("line " + std::to_string(n) + ": not a run (buttons skip frames) or header line");
        }
    }
    if (frames_line >= 0 && frames_line != long(encoder.frames()))
        fail("the runs hold " + std::to_string(encoder.frames()) + " frames, the text says " +
             std::to_string(frames_line));
    if (!have_digest) {
        // Play the runs once, headless, from a new game.
        std::vector<uint8_t> bytes = encoder.file(fingerprint, 0);
        replay::Recording r;
        std::string error;
        if (!replay::parse(bytes.data(), bytes.size(), &r, &error)) fail(error);
        replay::Decoder d(r.inputs);
        make_input = &d;
        NewGame();
        for (uint32_t i = 0; i < encoder.frames(); i++) GameFrame();
        digest = StateDigest();
        make_input = nullptr;
    }
    std::vector<uint8_t> bytes = encoder.file(fingerprint, digest);
    FILE *f = std::fopen(path, "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        fail(std::string(path) + ": " + std::strerror(errno));
    return 0;
}

int main(int argc, char **argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(usage, stderr);
        return REPLAY_UNUSABLE;
    }
    const char *command = argv[1], *path = argv[2];
    if (std::strcmp(command, "verify") == 0) {
        char option[] = "--replay";
        char *args[] = {option, argv[2]};
        replay_option(2, args, 0, false, "coopwell-replay");
        replay_run_game(leave);
    }
    if (std::strcmp(command, "info") == 0) return info(path);
    if (std::strcmp(command, "dump") == 0) return dump(path);
    if (std::strcmp(command, "make") == 0) return make(path);
    std::fprintf(stderr, "coopwell-replay: unknown command '%s'\n%s", command, usage);
    return REPLAY_UNUSABLE;
}
