// The recording file's encoding and its strict reader: every size in a file is checked against
// the bytes actually there before anything is trusted, and nothing is allocated from a size the
// file states.
#include "replay_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#ifndef __EMSCRIPTEN__
#include <zlib.h>
#endif

namespace replay {

uint32_t crc32(uint32_t crc, const void *data, size_t size) {
#ifdef __EMSCRIPTEN__
    // The browser build has no zlib (Emscripten's is a port it would download while building):
    // the same CRC bit by bit, for the few kilobytes a recording holds.
    const uint8_t *p = static_cast<const uint8_t *>(data);
    crc = ~crc;
    for (size_t i = 0; i < size; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
#else
    // zlib's tables are constant data, so the signal handlers that write a recording may call
    // this too.
    // zlib takes a null buffer as a request for the initial value and returns 0: an empty piece
    // (a recording with no closed run yet has no runs buffer) must leave the sum as it is.
    if (size == 0) return crc;
    return uint32_t(crc32_z(crc, static_cast<const Bytef *>(data), size));
#endif
}

static void put16(uint8_t *p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
static void put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
static void put64(uint8_t *p, uint64_t v) {
    for (int i = 0; i < 8; i++) p[i] = uint8_t(v >> (8 * i));
}
static uint16_t get16(const uint8_t *p) {
    return uint16_t(p[0] | p[1] << 8);
}
static uint32_t get32(const uint8_t *p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = v << 8 | p[i];
    return v;
}
static uint64_t get64(const uint8_t *p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = v << 8 | p[i];
    return v;
}

size_t encode_run(Input input, uint32_t count, uint8_t *out) {
    size_t n = 0;
    out[n++] = input.buttons;
    out[n++] = input.skip;
    do {
        uint8_t byte = count & 0x7F;
        count >>= 7;
        out[n++] = count ? byte | 0x80 : byte;
    } while (count);
    return n;
}

void encode_header(const Header &h, uint8_t out[HEADER_SIZE]) {
    std::memcpy(out, MAGIC, sizeof MAGIC);
    put16(out + 8, h.version);
    // Version 1 has two bytes of flags here; a one-player game writes them as 0 either way.
    out[10] = h.version >= 2 ? h.players : 0;
    out[11] = 0;
    put32(out + 12, h.frames);
    put64(out + 16, h.fingerprint);
    put32(out + 24, h.input_length);
}

void encode_trailer(uint64_t digest, uint32_t crc_before, uint8_t out[TRAILER_SIZE]) {
    put64(out, digest);
    put32(out + 8, crc32(crc_before, out, 8));
}

void Encoder::add(Input input) {
    if (count_ > 0 && input == current_) {
        count_++;
    } else {
        if (count_ > 0) {
            uint8_t run[MAX_RUN_SIZE];
            runs_.insert(runs_.end(), run, run + encode_run(current_, count_, run));
        }
        current_ = input;
        count_ = 1;
    }
    frames_++;
}

void Encoder::cut_back(uint32_t frames) {
    if (frames >= frames_) return;
    // Find the closed run that holds the last frame kept; it becomes the open run, shortened.
    // Its input differs from the run before it, so the runs stay as add would have made them.
    const uint8_t *p = runs_.data(), *end = p + runs_.size();
    uint32_t before = 0;
    while (p < end) {
        const uint8_t *start = p;
        Input in{p[0], p[1]};
        p += 2;
        uint32_t count = 0;
        for (int shift = 0;; shift += 7) {
            count |= uint32_t(*p & 0x7F) << shift;
            if (!(*p++ & 0x80)) break;
        }
        if (frames <= before + count) {
            runs_.resize(size_t(start - runs_.data()));
            current_ = in;
            count_ = frames - before;
            frames_ = frames;
            if (count_ == 0) runs_.clear();
            return;
        }
        before += count;
    }
    // Within the open run.
    count_ = frames - before;
    frames_ = frames;
}

size_t Encoder::open_run(uint8_t out[MAX_RUN_SIZE]) const {
    return count_ ? encode_run(current_, count_, out) : 0;
}

std::vector<uint8_t> Encoder::file(uint64_t fingerprint, uint64_t digest, uint8_t players,
                                   uint16_t version) const {
    uint8_t open[MAX_RUN_SIZE];
    size_t open_size = open_run(open);
    Header h;
    h.version = version;
    h.players = players;
    h.frames = frames_;
    h.fingerprint = fingerprint;
    h.input_length = uint32_t(runs_.size() + open_size);
    // Sized once: header, closed runs, open run, trailer.
    std::vector<uint8_t> out(HEADER_SIZE + h.input_length + TRAILER_SIZE);
    uint8_t *p = out.data();
    encode_header(h, p);
    if (!runs_.empty()) std::memcpy(p + HEADER_SIZE, runs_.data(), runs_.size());
    if (open_size) std::memcpy(p + HEADER_SIZE + runs_.size(), open, open_size);
    size_t body = HEADER_SIZE + h.input_length;
    encode_trailer(digest, crc32(0, p, body), p + body);
    return out;
}

// Reads one LEB128 length of at most five bytes that fits 32 bits, in its shortest form.
static bool read_length(const uint8_t *&p, const uint8_t *end, uint32_t *value) {
    uint64_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (p == end) return false;
        uint8_t byte = *p++;
        v |= uint64_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) {
            if (byte == 0 && shift > 0) return false;  // a longer form than needed
            if (v > UINT32_MAX) return false;
            *value = uint32_t(v);
            return true;
        }
    }
    return false;
}

// The reason, when one is asked for (`valid` asks for none, and allocates nothing).
static bool fail(std::string *error, const char *format, ...) __attribute__((format(printf, 2, 3)));
static bool fail(std::string *error, const char *format, ...) {
    if (error == nullptr) return false;
    char line[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *error = line;
    return false;
}

// Every check of parse, filling *header; no reason is formatted when error is null.
static bool check(const uint8_t *data, size_t size, Header *header, std::string *error) {
    if (size == 0) return fail(error, "empty file, not a recording");
    if (size < sizeof MAGIC || std::memcmp(data, MAGIC, sizeof MAGIC) != 0)
        return fail(error, "not a coopwell recording (wrong magic)");
    if (size < HEADER_SIZE + TRAILER_SIZE)
        return fail(error, "truncated: %zu bytes, shorter than any recording", size);
    Header h;
    h.version = get16(data + 8);
    if (h.version < OLDEST_VERSION || h.version > VERSION)
        return fail(error, "recording format version %u; this program reads versions %u to %u",
                    unsigned(h.version), unsigned(OLDEST_VERSION), unsigned(VERSION));
    if (h.version == 1) {
        if (get16(data + 10) != 0)
            return fail(error, "unknown flags %#x in the header", get16(data + 10));
        h.players = 1;
    } else {
        if (data[11] != 0) return fail(error, "unknown flags %#x in the header", data[11]);
        h.players = data[10];
        if (h.players < 1 || h.players > MAX_PLAYERS)
            return fail(error, "%u players in the header (a game has 1 to %u)", unsigned(h.players),
                        MAX_PLAYERS);
    }
    h.frames = get32(data + 12);
    h.fingerprint = get64(data + 16);
    h.input_length = get32(data + 24);
    if (h.frames > MAX_FRAMES)
        return fail(error, "absurd frame count %" PRIu32 " (at most %" PRIu32 ")", h.frames,
                    MAX_FRAMES);
    // Every run holds at least one frame and takes at least three bytes.
    if (h.input_length > uint64_t(h.frames) * MAX_RUN_SIZE || (h.frames > 0 && h.input_length < 3))
        return fail(error, "absurd input length %" PRIu32 " for %" PRIu32 " frames", h.input_length,
                    h.frames);
    size_t want = HEADER_SIZE + size_t(h.input_length) + TRAILER_SIZE;
    if (size < want) return fail(error, "truncated: %zu bytes of %zu", size, want);
    if (size > want)
        return fail(error, "%zu bytes of trailing garbage after the recording", size - want);
    uint32_t stored = get32(data + size - 4);
    uint32_t actual = crc32(0, data, size - 4);
    if (stored != actual)
        return fail(error, "damaged: checksum %08" PRIx32 ", the contents give %08" PRIx32, stored,
                    actual);
    h.digest = get64(data + size - TRAILER_SIZE);

    // The runs: each a known button byte, a skip of 0 or 1, a length that stays inside the frame
    // count, and a different input from the run before it.
    const uint8_t *p = data + HEADER_SIZE;
    const uint8_t *end = p + h.input_length;
    uint64_t frames = 0;
    Input last;
    for (int n = 0; p != end; n++) {
        if (end - p < 3) return fail(error, "corrupt inputs: run %d cut short", n);
        Input in{p[0], p[1]};
        p += 2;
        if (in.skip > 1)
            return fail(error, "corrupt inputs: run %d has skip byte %u", n, unsigned(in.skip));
        uint32_t count;
        if (!read_length(p, end, &count) || count == 0)
            return fail(error, "corrupt inputs: run %d has a bad length", n);
        if (n > 0 && in == last)
            return fail(error, "corrupt inputs: run %d repeats the run before it", n);
        frames += count;
        if (frames > h.frames)
            return fail(error, "corrupt inputs: the runs hold more than %" PRIu32 " frames",
                        h.frames);
        last = in;
    }
    if (frames != h.frames)
        return fail(error,
                    "corrupt inputs: the runs hold %" PRIu64 " frames, the header says %" PRIu32,
                    frames, h.frames);
    *header = h;
    return true;
}

bool parse(const uint8_t *data, size_t size, Recording *out, std::string *error) {
    Header h;
    if (!check(data, size, &h, error)) return false;
    out->header = h;
    out->inputs.assign(data + HEADER_SIZE, data + HEADER_SIZE + h.input_length);
    return true;
}

bool valid(const uint8_t *data, size_t size) {
    Header h;
    return check(data, size, &h, nullptr);
}

bool load(const char *path, Recording *out, std::string *error) {
    std::string reason;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        *error = std::string(path) + ": is a directory, not a recording";
        return false;
    }
    // Grown as bytes actually arrive, never from a size the file claims.
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            close(fd);
            *error = std::string(path) + ": " + std::strerror(e);
            return false;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (bytes.size() > MAX_FILE_SIZE) {
            close(fd);
            *error = std::string(path) + ": too large for a recording (over " +
                     std::to_string(MAX_FILE_SIZE >> 20) + " MiB)";
            return false;
        }
    }
    close(fd);
    if (!parse(bytes.data(), bytes.size(), out, &reason)) {
        *error = std::string(path) + ": " + reason;
        return false;
    }
    return true;
}

Input Decoder::next() {
    if (left_ == 0 && p_ != end_) {
        input_ = Input{p_[0], p_[1]};
        p_ += 2;
        if (!read_length(p_, end_, &left_)) p_ = end_;
    }
    if (left_ > 0) left_--;
    return input_;
}

}  // namespace replay
