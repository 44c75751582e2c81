// The slot's encoding and its strict reader. Nothing is allocated from a size the slot states:
// the sizes are checked against the bytes actually there first.
#include "slot_format.h"

#include <cstring>

namespace slot {

namespace {

void put16(uint8_t *p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
void put64(uint8_t *p, uint64_t v) {
    for (int i = 0; i < 8; i++) p[i] = uint8_t(v >> (8 * i));
}
uint16_t get16(const uint8_t *p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t get32(const uint8_t *p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = v << 8 | p[i];
    return v;
}
uint64_t get64(const uint8_t *p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = v << 8 | p[i];
    return v;
}

// What the slot's own fields look like once checked.
struct Layout {
    uint8_t players;
    uint64_t fingerprint;
    uint32_t state_size;
    uint32_t recording_size;
};

// Everything but the recording inside: the reason for the first fault, or null. Allocates
// nothing.
const char *check(const uint8_t *data, size_t size, Layout *l) {
    if (size < HEADER_SIZE + TRAILER_SIZE) return "too short to be a quicksave";
    if (std::memcmp(data, MAGIC, sizeof MAGIC) != 0) return "not a quicksave (wrong magic)";
    if (get16(data + 8) != VERSION) return "a quicksave of another format version";
    l->players = data[10];
    if (l->players < 1 || l->players > replay::MAX_PLAYERS)
        return "damaged: the number of players is not 1 to 4";
    if (data[11] != 0) return "damaged: unknown flags";
    l->fingerprint = get64(data + 12);
    l->state_size = get32(data + 20);
    l->recording_size = get32(data + 24);
    if (l->state_size == 0 || l->state_size > MAX_STATE_SIZE)
        return "damaged: the game state's size is out of range";
    if (l->recording_size < replay::HEADER_SIZE + replay::TRAILER_SIZE ||
        l->recording_size > replay::MAX_FILE_SIZE)
        return "damaged: the recording's size is out of range";
    // In 64 bits: the stated sizes cannot wrap around.
    const uint64_t stated =
        uint64_t(HEADER_SIZE) + l->state_size + l->recording_size + TRAILER_SIZE;
    if (stated > size) return "truncated (shorter than its header says)";
    if (stated < size) return "damaged: bytes after its end";
    const uint32_t crc = replay::crc32(0, data, size - TRAILER_SIZE);
    if (crc != get32(data + size - TRAILER_SIZE)) return "damaged (checksum mismatch)";
    return nullptr;
}

// The recording inside must be of the same game: its rules and its number of players.
const char *matches(const Layout &l, uint64_t fingerprint, uint8_t players) {
    if (fingerprint != l.fingerprint || players != l.players)
        return "damaged: its recording is of another game";
    return nullptr;
}

}  // namespace

std::vector<uint8_t> encode(uint8_t players, uint64_t fingerprint, const uint8_t *state,
                            size_t state_size, const std::vector<uint8_t> &recording) {
    std::vector<uint8_t> out(HEADER_SIZE + state_size + recording.size() + TRAILER_SIZE);
    uint8_t *p = out.data();
    std::memcpy(p, MAGIC, sizeof MAGIC);
    put16(p + 8, VERSION);
    p[10] = players;
    p[11] = 0;
    put64(p + 12, fingerprint);
    put32(p + 20, uint32_t(state_size));
    put32(p + 24, uint32_t(recording.size()));
    if (state_size) std::memcpy(p + HEADER_SIZE, state, state_size);
    if (!recording.empty())
        std::memcpy(p + HEADER_SIZE + state_size, recording.data(), recording.size());
    const size_t body = out.size() - TRAILER_SIZE;
    put32(p + body, replay::crc32(0, p, body));
    return out;
}

bool parse(const uint8_t *data, size_t size, Slot *out, std::string *error) {
    Layout l{};
    if (const char *why = check(data, size, &l)) {
        *error = why;
        return false;
    }
    const uint8_t *state = data + HEADER_SIZE;
    const uint8_t *recording = state + l.state_size;
    Slot s;
    std::string reason;
    if (!replay::parse(recording, l.recording_size, &s.parsed, &reason)) {
        *error = "damaged: its recording: " + reason;
        return false;
    }
    if (const char *why = matches(l, s.parsed.header.fingerprint, s.parsed.header.players)) {
        *error = why;
        return false;
    }
    s.players = l.players;
    s.fingerprint = l.fingerprint;
    s.state.assign(state, state + l.state_size);
    s.recording.assign(recording, recording + l.recording_size);
    *out = std::move(s);
    return true;
}

bool valid(const uint8_t *data, size_t size) {
    Layout l{};
    if (check(data, size, &l)) return false;
    const uint8_t *recording = data + HEADER_SIZE + l.state_size;
    if (!replay::valid(recording, l.recording_size)) return false;
    // The recording's header was checked by valid: its players at offset 10 (1 in version 1).
    const uint16_t version = get16(recording + 8);
    const uint8_t players = version == 1 ? 1 : recording[10];
    return matches(l, get64(recording + 16), players) == nullptr;
}

}  // namespace slot
