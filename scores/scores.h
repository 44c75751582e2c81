// The table of the ten best games, each entry with the recording of its game beside it.
//
// The table is a small text file (its lines are described in HACKING.md under "The score
// table"), kept with the recordings of its entries in one folder, by default
// $XDG_DATA_HOME/coopwell. Every write goes through files/ (temporary file, fsync, read-back,
// rename), a recording always before the table that names it; a recording whose entries fell off
// the table is removed. Programs that end games at the same moment take turns through an flock
// on a lock file in the folder, each reading the table afresh and merging its entries in, so no
// entry is lost. A damaged table is set aside under another name (never deleted) and a new one
// begun. No SDL, no terminal: the programs draw the table themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scores {

// The number of entries a table keeps.
constexpr size_t TABLE_SIZE = 10;
// The table's file and its lock, in the folder.
constexpr char TABLE_FILE[] = "scores.txt";
constexpr char LOCK_FILE[] = "scores.lock";
// The first line of a table.
constexpr char FIRST_LINE[] = "coopwell scores 1";
// A table file larger than this is damaged (ten entries take well under 1 KiB).
constexpr size_t MAX_TABLE_BYTES = 4096;
// Limits of the fields.
constexpr long MAX_SCORE = 99999999;  // the score line's eight digits
constexpr int MAX_LEVEL = 256;
constexpr int MAX_PLAYERS = 4;
constexpr size_t MAX_PROGRAM = 32;
constexpr size_t MAX_RECORDING = 64;

// One player's result in one game.
struct Entry {
    long score = 0;         // 1..MAX_SCORE
    int level = 1;          // the level reached, 1..MAX_LEVEL
    int player = 1;         // which player of the game, 1..players
    int players = 1;        // how many played it, 1..MAX_PLAYERS
    int64_t date = 0;       // the game's end, seconds since 1970 (UTC)
    std::string program;    // the program it was played in ("coopwell-sdl"): [a-z0-9-]
    bool assisted = false;  // a level skipped, a rewind or a saved game loaded on the way
    std::string recording;  // the game's recording, a file name in the table's folder
    bool operator==(const Entry &) const = default;
};

// The entries, best first: a higher score; for the same score the earlier game (an entry keeps
// its place against a later equal one); then by recording name and player, so the order is
// total and two programs merging the same entries agree.
struct Table {
    std::vector<Entry> entries;
};
bool better(const Entry &a, const Entry &b);

// The file's text for a table (entries in order, at most TABLE_SIZE).
std::string format(const Table &table);
// Reads a table file strictly: the first line, then one line per entry in order, every field in
// its form and range, each line ending in a newline, nothing else. On a fault returns false with
// a one-line reason in *error ("line 3: the score is not a number from 1 to 99999999").
bool parse(const uint8_t *data, size_t size, Table *out, std::string *error);
// parse without the reason, for the read-back check of a written table.
bool valid(const uint8_t *data, size_t size);

// "2026-12-16T21:13:36Z"; and back (false for anything else, 30 February included).
std::string format_date(int64_t date);
bool parse_date(const std::string &text, int64_t *date);
// A name the table can give: [A-Za-z0-9_-] then ".cwr", at most MAX_RECORDING characters.
bool recording_name_ok(const std::string &name);
bool program_name_ok(const std::string &name);

// Where the table lives: $XDG_DATA_HOME/coopwell, or ~/.local/share/coopwell when that is unset
// or not an absolute path; "" when there is no home either.
std::string default_folder();

// What a reading or an offer has to say: set aside a damaged table, a file that could not be
// written. One line each, naming the file.
using Messages = std::vector<std::string>;

// Reads the table in `folder` (made if missing), under the lock. An absent table is empty; a
// damaged one is set aside (renamed, not deleted) and reported, and the table is empty. False
// (and a message) when the table cannot be read at all (a folder where the file should be, no
// permission): it is then left as it is.
bool load(const std::string &folder, Table *table, Messages *messages);

// The result of a game offered to the table.
struct Offer {
    Table table;                 // the table as it now stands (read afresh under the lock)
    std::vector<size_t> marked;  // the places of this game's entries in it, best first
};

// Offers a finished game to the table in `folder`: its players' entries (`recording` left empty;
// those with a score of 0 never enter) and its recording file's bytes. Under the lock: the table
// is read afresh, and only if one of the entries is among the ten best is the recording written
// (under a new name, beside the table) and then the table; recordings of entries that fell off
// are removed. A game that enters nothing leaves nothing behind. False (with messages) when
// something could not be read or written; out->table is then what was read, or empty.
bool offer(const std::string &folder, const std::vector<Entry> &entries,
           const std::vector<uint8_t> &recording, int64_t now, Offer *out, Messages *messages);

}  // namespace scores
