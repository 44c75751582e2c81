// The recording file: what a recorded game is on disk, how it is written and how it is read.
// Pure data handling: no game state, no files here (replay.h plays and records).
//
// The format (a header, the inputs as runs of frames, the digest and a CRC) is described once,
// field by field, in HACKING.md under "Recordings"; the constants below are its sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace replay {

constexpr char MAGIC[8] = {'C', 'W', 'R', 'E', 'P', 'L', 'A', 'Y'};
// The version written. Version 1 is the same layout without the number of players (its two
// bytes at offset 10 are 0): such a recording is a one-player game.
constexpr uint16_t VERSION = 2;
constexpr uint16_t OLDEST_VERSION = 1;
constexpr unsigned MAX_PLAYERS = 4;
constexpr size_t HEADER_SIZE = 28;
constexpr size_t TRAILER_SIZE = 12;
// About 93 days of play: more frames than this is a damaged file, not a game.
constexpr uint32_t MAX_FRAMES = 1u << 28;
// A file larger than this is refused before it is read further.
constexpr size_t MAX_FILE_SIZE = 64u << 20;
// The longest run encoding: two bytes and a five-byte length.
constexpr size_t MAX_RUN_SIZE = 7;

// What the core reads from the input layer in one frame.
struct Input {
    uint8_t buttons = 0;
    uint8_t skip = 0;  // the level-skip request, 0 or 1
    bool operator==(const Input &) const = default;
};

struct Header {
    uint16_t version = VERSION;
    uint8_t players = 1;  // 1 to MAX_PLAYERS; always 1 in a version 1 file
    uint32_t frames = 0;
    uint64_t fingerprint = 0;
    uint32_t input_length = 0;
    uint64_t digest = 0;
};

// zlib's CRC-32 (polynomial 0xEDB88320), continued from `crc` (0 to start).
uint32_t crc32(uint32_t crc, const void *data, size_t size);

// Encodes one run into `out` (at least MAX_RUN_SIZE bytes); returns its size. count >= 1.
size_t encode_run(Input input, uint32_t count, uint8_t *out);

// The fixed parts around the inputs.
void encode_header(const Header &h, uint8_t out[HEADER_SIZE]);
void encode_trailer(uint64_t digest, uint32_t crc_before, uint8_t out[TRAILER_SIZE]);

// Builds runs frame by frame.
class Encoder {
public:
    void add(Input input);
    uint32_t frames() const { return frames_; }
    // Keeps only the first `frames` frames (a rewound game goes on from there); nothing when
    // there are no more than that. Allocates nothing.
    void cut_back(uint32_t frames);
    // The inputs so far: the closed runs (runs()) followed by the open one (open_run()).
    const std::vector<uint8_t> &runs() const { return runs_; }
    size_t open_run(uint8_t out[MAX_RUN_SIZE]) const;
    // A whole file with these inputs, of a game of `players` players, in format `version`
    // (a version 1 file can only hold a one-player game).
    std::vector<uint8_t> file(uint64_t fingerprint, uint64_t digest, uint8_t players = 1,
                              uint16_t version = VERSION) const;

private:
    std::vector<uint8_t> runs_;
    Input current_;
    uint32_t count_ = 0;
    uint32_t frames_ = 0;
};

// A file read and checked: its header and where its inputs are.
struct Recording {
    Header header;
    std::vector<uint8_t> inputs;  // input_length bytes of runs
};

// Checks a whole file and fills *out. On any fault returns false with a one-line reason in
// *error (no file name, no newline). Checks everything but the rules fingerprint, which the
// caller compares with its own rules.
bool parse(const uint8_t *data, size_t size, Recording *out, std::string *error);

// The same checks as parse, without the reason and without allocating: async-signal-safe, for
// reading back a recording just written from a signal handler.
bool valid(const uint8_t *data, size_t size);

// Reads and parses `path`; the reason starts with the file name. Never reads more than
// MAX_FILE_SIZE + 1 bytes.
bool load(const char *path, Recording *out, std::string *error);

// Plays the runs back one frame at a time. The runs must have passed parse.
class Decoder {
public:
    explicit Decoder(const std::vector<uint8_t> &inputs)
        : p_(inputs.data()), end_(p_ + inputs.size()) {}
    // The next frame's input; the last input again once the runs are spent.
    Input next();

private:
    const uint8_t *p_;
    const uint8_t *end_;
    Input input_;
    uint32_t left_ = 0;
};

}  // namespace replay
