// The score table: its text, its strict reader, and the locked read-merge-write of a finished
// game.
#include "scores.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>

#include "files.h"
#include "replay_format.h"

namespace scores {

// Keeps the best entries as lines of text in one file, beside the recordings they name. A finished
// game goes through offer: take the folder's lock, read and check the table, merge and sort, save
// the recording, save the table, then delete the recordings that dropped out. The text written by
// format must be accepted by parse, so a change to one needs the same change in the other. The
// order defined by better is shared too: offer sorts by it and parse refuses a file that breaks
// it. Loading takes the same lock, because reading can move a damaged table away.
bool better(const Entry &a, const Entry &b) {
    if (a.score != b.score) return a.score > b.score;
    // At equal scores the earlier game stays ahead.
    if (a.date != b.date) return a.date < b.date;
    if (a.recording != b.recording) return a.recording < b.recording;
    return a.player < b.player;
}

// ---------------------------------------------------------------------------------------------
// Dates.

std::string format_date(int64_t date) {
    const time_t t = time_t(date);
    struct tm tm {};
    // gmtime_r fails when the year does not fit its int field; the epoch stands in, so the result
    // is still a well-formed date.
    if (!gmtime_r(&t, &tm)) return "1970-01-01T00:00:00Z";
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

namespace {

// Exactly `n` decimal digits at `s`.
bool digits(const char *s, int n, int *value) {
    int v = 0;
    for (int i = 0; i < n; i++) {
        // A terminating NUL is not a digit either, so a short string stops the loop before it
        // reads past the end.
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *value = v;
    return true;
}

}  // namespace

bool parse_date(const std::string &text, int64_t *date) {
    // YYYY-MM-DDTHH:MM:SSZ, nothing more.
    if (text.size() != 20) return false;
    // The length of 20 checked above keeps every fixed index below inside the text.
    const char *s = text.c_str();
    if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != 'Z')
        return false;
    int year, month, day, hour, minute, second;
    if (!digits(s, 4, &year) || !digits(s + 5, 2, &month) || !digits(s + 8, 2, &day) ||
        !digits(s + 11, 2, &hour) || !digits(s + 14, 2, &minute) || !digits(s + 17, 2, &second))
        return false;
    // Only a coarse check: 31 is let through for every month, and the comparison with format_date
    // below settles the real month lengths. A leap second written as 60 is refused.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 59)
        return false;
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC, matching gmtime_r in format_date; mktime would apply the
    // local time zone and the round trip would fail.
    const time_t t = timegm(&tm);
    // -1 is also the second before 1970, but the year check has already ruled that out, so here it
    // can only mean failure.
    if (t == time_t(-1)) return false;
    // timegm moves 30 February on to March: such a date is not one.
    if (format_date(int64_t(t)) != text) return false;
    *date = int64_t(t);
    return true;
}

// Names accepted here are later joined to the folder and passed to unlink by offer. With no slash,
// and no dot outside the ending, a name from the table file cannot point outside the folder. The
// least size of 5 is one character plus ".cwr".
bool recording_name_ok(const std::string &name) {
    if (name.size() < 5 || name.size() > MAX_RECORDING) return false;
    if (name.compare(name.size() - 4, 4, ".cwr") != 0) return false;
    // Stops before the four characters of the ending; for "a.cwr" only index 0 is looked at.
    for (size_t i = 0; i + 4 < name.size(); i++) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_'))
            return false;
    }
    return true;
}

// A space must stay refused: the fields of a table line are split at spaces, and a name holding
// one would shift the fields after it.
bool program_name_ok(const std::string &name) {
    if (name.empty() || name.size() > MAX_PROGRAM) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The text.

std::string format(const Table &table) {
    std::string out = FIRST_LINE;
    out += '\n';
    for (const Entry &e : table.entries) {
        char line[256];
        // The field order is the one entry_line reads back, for example: 3000 2 1/1
        // 2026-12-16T21:13:05Z coopwell-sdl played 20261216-211305.cwr
        std::snprintf(line, sizeof line, "%ld %d %d/%d %s %s %s %s\n", e.score, e.level, e.player,
                      e.players, format_date(e.date).c_str(), e.program.c_str(),
                      e.assisted ? "assisted" : "played", e.recording.c_str());
        out += line;
    }
    return out;
}

namespace {

// A decimal number from `low` to `high`, written plainly (no sign, no leading zero).
bool number(const std::string &text, long low, long high, long *value) {
    // Nine digits at most, 999999999, fit even a 32-bit long, so the sum below cannot overflow. A
    // lone "0" passes this line and is left to the range check.
    if (text.empty() || text.size() > 9 || (text[0] == '0' && text.size() > 1)) return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    *value = v;
    return true;
}

// The fields of a line, split at single spaces: an empty field (two spaces, a space at either
// end) is a fault the caller sees as a wrong count or an empty field.
std::vector<std::string> fields(const std::string &line) {
    // "3000  2" with two spaces gives "3000", "" and "2", so the stray space shows up as an extra
    // field.
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t space = line.find(' ', start);
        out.push_back(line.substr(start, space == std::string::npos ? space : space - start));
        if (space == std::string::npos) return out;
        start = space + 1;
        // Stops at 17 fields, so a line of nothing but spaces does not build a long list; the
        // count is wrong for the caller either way.
        if (out.size() > 16) return out;
    }
}

// Fills *e field by field, so after a failure it is partly filled; parse then drops it. The checks
// run from left to right and *why names the first one that fails.
bool entry_line(const std::string &line, Entry *e, std::string *why) {
    const std::vector<std::string> f = fields(line);
    if (f.size() != 7) {
        *why = "not the seven fields of an entry";
        return false;
    }
    long v;
    if (!number(f[0], 1, MAX_SCORE, &v)) {
        *why = "the score is not a number from 1 to " + std::to_string(MAX_SCORE);
        return false;
    }
    e->score = v;
    if (!number(f[1], 1, MAX_LEVEL, &v)) {
        *why = "the level is not a number from 1 to " + std::to_string(MAX_LEVEL);
        return false;
    }
    e->level = int(v);
    // Split at the first slash: "1/2/3" leaves "2/3" as the number of players, which number
    // refuses.
    const size_t slash = f[2].find('/');
    long player, players;
    if (slash == std::string::npos || !number(f[2].substr(0, slash), 1, MAX_PLAYERS, &player) ||
        !number(f[2].substr(slash + 1), 1, MAX_PLAYERS, &players) || player > players) {
        *why = "the player is not P/N with 1 <= P <= N <= " + std::to_string(MAX_PLAYERS);
        return false;
    }
    e->player = int(player);
    e->players = int(players);
    if (!parse_date(f[3], &e->date)) {
        *why = "the date is not YYYY-MM-DDTHH:MM:SSZ";
        return false;
    }
    if (!program_name_ok(f[4])) {
        *why = "the program is not a name of letters, digits and dashes";
        return false;
    }
    e->program = f[4];
    if (f[5] != "played" && f[5] != "assisted") {
        *why = "neither \"played\" nor \"assisted\"";
        return false;
    }
    e->assisted = f[5] == "assisted";
    if (!recording_name_ok(f[6])) {
        *why = "the recording is not a file name ending in .cwr";
        return false;
    }
    e->recording = f[6];
    return true;
}

}  // namespace

// Accepts a table whole or not at all: entries gather in a local table that is moved to *out after
// the last line has passed, so *out is untouched on failure. The first fault found ends the
// reading, with its reason in *error.
bool parse(const uint8_t *data, size_t size, Table *out, std::string *error) {
    Table table;
    if (size == 0) {
        *error = "empty file";
        return false;
    }
    if (size > MAX_TABLE_BYTES) {
        *error = "larger than a table can be (" + std::to_string(MAX_TABLE_BYTES) + " bytes)";
        return false;
    }
    // Catches a file cut off in the middle of a line, and guarantees that the search for a newline
    // in the loop below always finds one.
    if (data[size - 1] != '\n') {
        *error = "the last line does not end";
        return false;
    }
    const std::string text(reinterpret_cast<const char *>(data), size);
    size_t at = 0;
    int number_of_line = 0;
    // Recording and player together identify an entry: several players of one game may share a
    // recording, each appearing once.
    std::set<std::pair<std::string, int>> seen;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        number_of_line++;
        const std::string where = "line " + std::to_string(number_of_line) + ": ";
        for (char c : line) {
            // Tabs, carriage returns and NUL bytes are refused too, so a table saved with CRLF
            // line ends counts as damaged.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) {
                *error = where + "a control or non-ASCII character";
                return false;
            }
        }
        if (number_of_line == 1) {
            if (line != FIRST_LINE) {
                *error =
                    std::string("not a score table (the first line is not \"") + FIRST_LINE + "\")";
                return false;
            }
            continue;
        }
        // Checked before the line is parsed, so a full table followed by anything more, even an
        // empty line, is refused.
        if (table.entries.size() == TABLE_SIZE) {
            *error = where + "more than " + std::to_string(TABLE_SIZE) + " entries";
            return false;
        }
        Entry e;
        std::string why;
        if (!entry_line(line, &e, &why)) {
            *error = where + why;
            return false;
        }
        // An entry is not better than its equal, so this also refuses an exact tie on score, date,
        // recording and player.
        if (!table.entries.empty() && !better(table.entries.back(), e)) {
            *error = where + "out of order (a better entry, or the same one, is above it)";
            return false;
        }
        // The order check compares neighbours only and cannot see a repeat with a different score
        // or date; the set can.
        if (!seen.insert({e.recording, e.player}).second) {
            *error = where + "the same player of the same recording twice";
            return false;
        }
        table.entries.push_back(std::move(e));
    }
    if (number_of_line == 0) {
        *error = "empty file";
        return false;
    }
    *out = std::move(table);
    return true;
}

// The checks of parse as a plain yes or no, in the form offer hands to files::write_file.
bool valid(const uint8_t *data, size_t size) {
    Table t;
    std::string error;
    return parse(data, size, &t, &error);
}

// ---------------------------------------------------------------------------------------------
// The folder.

std::string default_folder() {
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask, and HOME is tried
    // instead. An empty result means there is nowhere to keep a table, and callers must test for
    // it.
    const char *data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/coopwell";
    const char *home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/coopwell";
    return "";
}

namespace {

// Makes `folder` and the folders above it that are missing (private, as a player's data is).
bool make_folder(const std::string &folder, std::string *error) {
    // The search starts at 1 to skip the root slash. For /home/u/.local it tries /home, then
    // /home/u, then the whole path, where substr with npos takes everything.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = "cannot make the folder " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) break;
    }
    // EEXIST above is also what mkdir gives for a plain file of that name, so the last part is
    // checked to be a folder.
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = folder + " is not a folder";
        return false;
    }
    return true;
}

// Holds the folder's lock while it lives: one program at a time reads, merges and writes.
class Lock {
public:
    explicit Lock(const std::string &folder) {
        path_ = folder + "/" + LOCK_FILE;
        // A file of its own is locked, not the table, because set_aside renames the table away and
        // a lock on it would go along. O_CLOEXEC keeps a program started by this one from
        // inheriting the descriptor, and with it the lock.
        fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) {
            error_ = "cannot open the lock file " + path_ + ": " + std::strerror(errno);
            return;
        }
        // Waits without a time limit until the other holder lets go; a signal only restarts the
        // wait.
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = "cannot lock " + path_ + ": " + std::strerror(errno);
            close(fd_);
            fd_ = -1;
            return;
        }
    }
    ~Lock() {
        if (fd_ >= 0) close(fd_);  // the lock goes with the descriptor
    }
    // A copy would close the same descriptor a second time, and the lock would end with whichever
    // copy went first.
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    bool held() const { return fd_ >= 0; }
    const std::string &error() const { return error_; }

private:
    std::string path_, error_;
    int fd_ = -1;
};

// ABSENT and READ both leave a usable table. DAMAGED means the bytes were read but parse refused
// them, so the file may be set aside; UNREADABLE says nothing about the contents, so the file
// stays where it is.
enum class Read { ABSENT, READ, DAMAGED, UNREADABLE };

// Reads the table file, never more than MAX_TABLE_BYTES + 1 bytes whatever its size says.
Read read_table(const std::string &path, Table *table, std::string *why) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; this way the open returns
    // and the file type check below refuses it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return Read::ABSENT;
        *why = std::strerror(errno);
        return Read::UNREADABLE;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
        close(fd);
        return Read::UNREADABLE;
    }
    // The one byte beyond the limit lets parse tell a file that is too large from one that just
    // fits.
    std::vector<uint8_t> bytes(MAX_TABLE_BYTES + 1);
    size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = std::strerror(errno);
            close(fd);
            return Read::UNREADABLE;
        }
        if (n == 0) break;
        have += size_t(n);
    }
    close(fd);
    if (!parse(bytes.data(), have, table, why)) return Read::DAMAGED;
    return Read::READ;
}

// Moves a damaged table out of the way under a name of its own (scores.txt.damaged, then -2,
// -3...), never over another file.
bool set_aside(const std::string &path, std::string *aside) {
    for (int n = 1; n < 1000; n++) {
        *aside = path + ".damaged" + (n > 1 ? "-" + std::to_string(n) : "");
        // link fails when the new name exists, where rename would silently replace that file.
        if (link(path.c_str(), aside->c_str()) == 0) {
            unlink(path.c_str());
            return true;
        }
        if (errno == EEXIST) continue;
        // A file system without hard links: the lock keeps other programs of ours away.
        struct stat st;
        // lstat, not stat, so a symbolic link pointing nowhere also counts as a name already
        // taken.
        if (lstat(aside->c_str(), &st) == 0) continue;
        return rename(path.c_str(), aside->c_str()) == 0;
    }
    return false;
}

// The table in the folder, under the lock held by the caller; a damaged one set aside.
bool read_locked(const std::string &folder, Table *table, Messages *messages) {
    const std::string path = folder + "/" + TABLE_FILE;
    std::string why;
    table->entries.clear();
    switch (read_table(path, table, &why)) {
        case Read::ABSENT:
        case Read::READ:
            return true;
        case Read::UNREADABLE:
            messages->push_back("cannot read the score table " + path + ": " + why);
            return false;
        case Read::DAMAGED: {
            table->entries.clear();
            std::string aside;
            if (!set_aside(path, &aside)) {
                messages->push_back("the score table " + path + " is damaged (" + why +
                                    ") and cannot be set aside: " + std::strerror(errno));
                // False stops offer here; going on would write a new table over the damaged one
                // that could not be moved.
                return false;
            }
            messages->push_back("the score table " + path + " is damaged (" + why +
                                "); set aside as " + aside + ", a new table begun");
            // The damaged table now has another name, so the caller goes on with an empty one as
            // if none had existed.
            return true;
        }
    }
    return false;
}

// A new name for a recording: the game's date and time, then -2, -3... when that is taken.
bool write_recording(const std::string &folder, const std::vector<uint8_t> &bytes, int64_t now,
                     std::string *name, std::string *error) {
    const time_t t = time_t(now);
    struct tm tm {};
    gmtime_r(&t, &tm);
    char stamp[32];
    // In UTC, like the dates in the table. A game at 21:13:05 on 2026-12-16 gets
    // 20261216-211305.cwr, and a second one in that same second gets 20261216-211305-2.cwr. Both
    // forms pass recording_name_ok.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    for (int n = 1; n < 1000; n++) {
        *name = std::string(stamp) + (n > 1 ? "-" + std::to_string(n) : "") + ".cwr";
        if (files::write_new_file((folder + "/" + *name).c_str(), bytes.data(), bytes.size(),
                                  replay::valid, error))
            return true;
        // Only an error containing this text moves on to the next name, so the loop depends on how
        // files::write_new_file words its error.
        if (error->find("File exists") == std::string::npos) return false;
    }
    *error = "no free name";
    return false;
}

// The folder made and the table's lock taken, held while `lock` lives; false, said in
// `messages`, when either cannot be had.
bool lock_folder(const std::string &folder, std::optional<Lock> *lock, Messages *messages) {
    std::string error;
    // The folder comes first because the lock file is created inside it.
    if (!make_folder(folder, &error)) {
        messages->push_back("cannot keep the score table: " + error);
        return false;
    }
    // Built in place, since a Lock cannot be copied. The caller owns the optional, so the lock
    // outlasts this function.
    lock->emplace(folder);
    if (!(*lock)->held()) {
        messages->push_back((*lock)->error());
        return false;
    }
    return true;
}

}  // namespace

// Creates the folder when it is missing, even though it only reads. On failure the table is left
// empty and the reason is added to messages.
bool load(const std::string &folder, Table *table, Messages *messages) {
    table->entries.clear();
    std::optional<Lock> lock;
    if (!lock_folder(folder, &lock, messages)) return false;
    return read_locked(folder, table, messages);
}

// True means the table on disk is in order, whether or not an entry got in; out->marked tells
// which. False means the game was not entered.
bool offer(const std::string &folder, const std::vector<Entry> &entries,
           const std::vector<uint8_t> &recording, int64_t now, Offer *out, Messages *messages) {
    out->table.entries.clear();
    out->marked.clear();
    std::optional<Lock> lock;
    if (!lock_folder(folder, &lock, messages)) return false;
    Table old;
    if (!read_locked(folder, &old, messages)) return false;
    // Filled before anything is written, so a caller still gets the table as read when a later
    // step fails.
    out->table = old;

    // The new entries, under a name the recording does not have yet: one that sorts after every
    // other name, so that it loses every tie to an entry already there.
    const std::string pending = "~";
    Table merged = old;
    for (Entry e : entries) {
        // The reader refuses scores below 1, so a player without points gets no entry; a score
        // above MAX_SCORE is lowered to it for the same reason.
        if (e.score <= 0) continue;
        e.score = std::min(e.score, MAX_SCORE);
        // All entries of one game share the date and the pending name, so at equal scores the
        // lower player number comes first.
        e.date = now;
        e.recording = pending;
        merged.entries.push_back(e);
    }
    std::stable_sort(merged.entries.begin(), merged.entries.end(), better);
    // A new entry equal to the last score of a full table sorts below it, being later, and is cut
    // off here.
    if (merged.entries.size() > TABLE_SIZE) merged.entries.resize(TABLE_SIZE);
    const bool enters = std::any_of(merged.entries.begin(), merged.entries.end(),
                                    [&](const Entry &e) { return e.recording == pending; });
    if (!enters) return true;  // nothing written, nothing left behind

    // The recording first, so the table never names one that is not there.
    std::string name, error;
    if (!write_recording(folder, recording, now, &name, &error)) {
        messages->push_back("cannot save the game's recording in " + folder + ": " + error);
        return false;
    }
    for (Entry &e : merged.entries)
        if (e.recording == pending) e.recording = name;
    // The real name can sort differently from the pending one. With equal scores in the same
    // second, 20261216-211305-2.cwr comes before 20261216-211305.cwr, because a dash sorts before
    // a dot. Without this second sort, parse would refuse the saved table as out of order.
    std::stable_sort(merged.entries.begin(), merged.entries.end(), better);
    const std::string text = format(merged);
    const std::string path = folder + "/" + TABLE_FILE;
    if (!files::write_file(path.c_str(), text.data(), text.size(), valid, &error)) {
        messages->push_back("cannot save the score table " + path + ": " + error);
        // The table was not saved, so no entry would name the new recording; it is taken back.
        unlink((folder + "/" + name).c_str());
        return false;
    }
    // Recordings no entry names any more: only those the old table named (never another file).
    std::set<std::string> kept;
    // Collected as a set because players can share a recording: it must stay while even one of its
    // entries remains.
    for (const Entry &e : merged.entries) kept.insert(e.recording);
    // Done after the table is saved: stopping before this point leaves a spare file, not an entry
    // whose recording is gone.
    for (const Entry &e : old.entries)
        if (!kept.count(e.recording)) unlink((folder + "/" + e.recording).c_str());
    out->table = merged;
    // Places count from 0 and are found by name, so they are taken after the final sort.
    for (size_t i = 0; i < merged.entries.size(); i++)
        if (merged.entries[i].recording == name) out->marked.push_back(i);
    return true;
}

}  // namespace scores
