// The quicksave slot: one saved moment of a game, as bytes. Pure data handling: no game state
// and no files here (session/ saves and loads, slot_file.h keeps the bytes on disk).
//
// A slot holds the whole game state (SaveGameState's bytes) and the recording of the session up
// to that frame, so that a game loaded from it goes on as one timeline: its recording replays
// from a new game to exactly the saved state. The format is described field by field in
// HACKING.md under "Quicksave slots"; the constants below are its sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "replay_format.h"

namespace slot {

constexpr char MAGIC[8] = {'C', 'O', 'O', 'P', 'S', 'L', 'O', 'T'};
constexpr uint16_t VERSION = 1;
constexpr size_t HEADER_SIZE = 28;
constexpr size_t TRAILER_SIZE = 4;
// The game state is under a kilobyte; a slot stating more than this is damaged.
constexpr uint32_t MAX_STATE_SIZE = 1u << 16;
// The largest slot: the largest state and the largest recording, with the header and trailer.
constexpr size_t MAX_FILE_SIZE =
    HEADER_SIZE + MAX_STATE_SIZE + replay::MAX_FILE_SIZE + TRAILER_SIZE;

struct Slot {
    uint8_t players = 1;             // 1 to replay::MAX_PLAYERS
    uint64_t fingerprint = 0;        // the rules it was saved under
    std::vector<uint8_t> state;      // SaveGameState's bytes
    std::vector<uint8_t> recording;  // a whole recording file (replay::parse reads it)
    replay::Recording parsed;        // the same, read
};

// The bytes of a slot of `players` players, saved under rules `fingerprint`, holding `state`
// and the recording file `recording` (whose fingerprint and number of players are the same).
std::vector<uint8_t> encode(uint8_t players, uint64_t fingerprint, const uint8_t *state,
                            size_t state_size, const std::vector<uint8_t> &recording);

// Checks a whole slot and fills *out. On any fault returns false with a one-line reason in
// *error (no file name, no newline): every stated size is checked against the bytes there, the
// checksum over all of it, and the recording inside as strictly as a recording file. The rules
// fingerprint and the state's size against this program's are the caller's to compare.
bool parse(const uint8_t *data, size_t size, Slot *out, std::string *error);

// The same checks without the reason and without allocating: for reading back a slot just
// written.
bool valid(const uint8_t *data, size_t size);

}  // namespace slot
