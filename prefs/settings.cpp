/*
 * Parses, holds and writes back a small INI file by way of one table of settings. An index into
 * `entries()` stands for a setting in `values_`, in `find`'s result and in the `entry` of each
 * kept line. Text goes from `load` to `parse`, which splits it into `lines_`, checks the values
 * and then settles key clashes in `check_bindings`. After that, `set_option` and `change` alter
 * `values_` directly, with flags that tell the two apart. `save` has `text` rebuild the file from
 * `lines_` and the changed values, and refuses once a blocking warning has set `bad_`.
 */
#include "settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files.h"

namespace prefs {

namespace {

// The position here is the section number kept in Entry::section and Line::section. make_entries
// writes 0 and 1 for video and sound outright, so a new order must change those literals and the
// constants below with it.
const char *const SECTIONS[] = {"video", "sound", "keys", "curses"};
constexpr int SECTION_COUNT = 4;
constexpr int KEYS_SECTION = 2, CURSES_SECTION = 3;

enum Kind { INT, BOOL, KEYS };

struct Entry {
    int section;
    const char *name;
    Kind kind;
    // Both ends are allowed values. valid reads them for INT alone; the other kinds carry them as
    // filler.
    int min, max;
    const char *fallback;  // the default, as the file would write it
};

// Indexed by Action, as are the two default tables below, so all three must keep the enum's order:
// ACT_JUMP is 4, which picks "jump" here and "space" for the terminal.
const char *const ACTION_NAMES[ACTION_COUNT] = {
    "left",       "right",      "up",   "down", "jump",   "pause",     "mute",
    "fullscreen", "screenshot", "skip", "quit", "rewind", "quicksave", "quickload"};

// Today's keys.
const char *const WINDOW_DEFAULTS[ACTION_COUNT] = {"comma Left",
                                                   "period Right",
                                                   "a Up",
                                                   "z Down",
                                                   "space Home End PageUp PageDown",
                                                   "p",
                                                   "m",
                                                   "F11",
                                                   "F12",
                                                   "l",
                                                   "q Escape",
                                                   "BackSpace",
                                                   "F5",
                                                   "F9"};
// A terminal sends F5 and F9 where it has them; the letters are for the others.
const char *const TERMINAL_DEFAULTS[ACTION_COUNT] = {
    "comma", "period", "a", "z",        "space",     "p",    "m",
    "",      "",       "l", "q Escape", "BackSpace", "F5 s", "F9 r"};

// The order of the pushes fixes each setting's index: 0 to 3 for video and sound, 4 to 17 for
// [keys], then [curses] from 18. Two actions are left out of [curses], so an index there can't be
// worked out from the action: skip is action 9 but sits at 25, not 27. That is why lookups go by
// name through find.
std::vector<Entry> make_entries() {
    std::vector<Entry> e = {
        {0, "scale", INT, 1, 9, "2"},
        {0, "fullscreen", BOOL, 0, 1, "no"},
        {1, "mute", BOOL, 0, 1, "no"},
        {1, "volume", INT, 0, 100, "100"},
    };
    for (int a = 0; a < ACTION_COUNT; a++)
        e.push_back({KEYS_SECTION, ACTION_NAMES[a], KEYS, 0, 0, WINDOW_DEFAULTS[a]});
    for (int a = 0; a < ACTION_COUNT; a++) {
        // The terminal has no full screen or screenshot of its own.
        if (!*TERMINAL_DEFAULTS[a]) continue;
        e.push_back({CURSES_SECTION, ACTION_NAMES[a], KEYS, 0, 0, TERMINAL_DEFAULTS[a]});
    }
    return e;
}

// Built on the first call and constant afterwards, so indexes and references into it stay good for
// the whole run.
const std::vector<Entry> &entries() {
    static const std::vector<Entry> e = make_entries();
    return e;
}

// A carriage return is dropped at the end only, which lets files with CRLF line ends read like
// others. The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string> split_words(std::string_view s) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
        size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') i++;
        // Trailing blanks lead to one more pass that finds no word; without this test "p " would
        // give "p" and an empty word.
        if (i > start) words.emplace_back(s.substr(start, i - start));
    }
    return words;
}

// Digits only, so a sign or a blank is refused. The limit of three characters keeps v at 999 or
// less, so the sum can't overflow; "007" reads as 7 and "0100" is refused. *out is written on
// success only.
bool parse_int(const std::string &s, int min, int max, int *out) {
    if (s.empty() || s.size() > 3) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < min || v > max) return false;
    *out = v;
    return true;
}

// The names of a section's settings, for a warning.
std::string names_of(int section) {
    std::string out;
    for (const Entry &e : entries()) {
        if (e.section != section) continue;
        if (!out.empty()) out += ", ";
        out += e.name;
    }
    return out;
}

// The bytes are taken as unsigned so that those from 0x80 up, as in UTF-8 text, pass; as negative
// chars they would count as below 0x20.
bool printable_line(std::string_view s) {
    for (unsigned char c : s)
        if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7f) return false;
    return true;
}

}  // namespace

const char *action_name(int action) {
    return action >= 0 && action < ACTION_COUNT ? ACTION_NAMES[action] : "?";
}

std::string key_token(std::string_view name) {
    std::string t;
    for (char c : name) {
        if (c == ' ' || c == '_') continue;
        t += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    static const struct {
        const char *word, *key;
    } words[] = {{"period", "."}, {"comma", ","},     {"esc", "escape"},  {"slash", "/"},
                 {"minus", "-"},  {"equals", "="},    {"semicolon", ";"}, {"hash", "#"},
                 {"quote", "'"},  {"backslash", "\\"}};
    // Compared after the folding above, so "Period", "PERIOD" and "period" all give ".". A name
    // that is not in the table is returned folded: "Page_Up" becomes "pageup".
    for (const auto &w : words)
        if (t == w.word) return w.key;
    return t;
}

bool terminal_key(const std::string &token) {
    if (token.size() == 1) {
        // Space fails this range because its token is the word "space", matched below; key_token
        // strips the blank character itself.
        unsigned char c = static_cast<unsigned char>(token[0]);
        // SDL names letters in lower case: a capital is the same key with Shift.
        return c > 0x20 && c < 0x7f && !(c >= 'A' && c <= 'Z');
    }
    return token == "space" || token == "escape" || token == "backspace" || token == "f5" ||
           token == "f9";
}

Settings::Settings(KeyCheck window_keys, KeyCheck terminal_keys)
    : checks_{window_keys, terminal_keys} {
    // One value per entry in the same order, so values_[i] belongs to entries()[i]. Nothing may
    // add to or remove from values_ later.
    for (const Entry &e : entries()) values_.push_back(Value{e.fallback});
}

// The section has to match too, since names repeat between sections: "mute" is in [sound], [keys]
// and [curses]. Case counts, and -1 means there is no such setting.
int Settings::find(const char *section, const char *name) const {
    const auto &all = entries();
    for (size_t i = 0; i < all.size(); i++)
        if (std::strcmp(SECTIONS[all[i].section], section) == 0 &&
            std::strcmp(all[i].name, name) == 0)
            return int(i);
    return -1;
}

// Fills *expected even when the value is good, so callers go by the result. `entry` must be a real
// index, so find's -1 has to be dealt with first.
bool Settings::valid(int entry, const std::string &value, std::string *expected) const {
    const Entry &e = entries()[size_t(entry)];
    int v;
    switch (e.kind) {
        case INT:
            *expected =
                "a whole number from " + std::to_string(e.min) + " to " + std::to_string(e.max);
            return parse_int(value, e.min, e.max, &v);
        case BOOL:
            *expected = "yes or no";
            return value == "yes" || value == "no";
        case KEYS: {
            const std::vector<std::string> words = split_words(value);
            KeyCheck check = checks_[e.section == KEYS_SECTION ? 0 : 1];
            const bool window = e.section == KEYS_SECTION;
            const char *where = window ? "key names as SDL names them" : "keys a terminal can send";
            const char *examples =
                window ? " (Left, period, d, space, F11...)" : " (d, period, space, Esc...)";
            *expected = std::string("one or more ") + where + examples;
            if (words.empty()) return false;
            for (const std::string &w : words) {
                // With a null check any word passes, but an empty list has already been refused
                // above. The leading '!' tells parse to print this text as the whole warning
                // instead of wrapping it in "bad value".
                if (check && !check(key_token(w))) {
                    *expected = "!unknown key \"" + w + "\" for " + e.name + " (expected " + where +
                                examples + ")";
                    return false;
                }
            }
            return true;
        }
    }
    return false;
}

// `line` counts from 0 and is printed from 1; -1 means the file as a whole, prints no number and
// sorts to the front.
void Settings::warn(int line, const std::string &what, bool blocks) {
    if (blocks) bad_ = true;
    std::string w = name_;
    if (line >= 0) w += ":" + std::to_string(line + 1);
    // In the file's order: the bindings are checked after the last line.
    size_t at = warning_lines_.size();
    while (at > 0 && warning_lines_[at - 1] > line) at--;
    warning_lines_.insert(warning_lines_.begin() + long(at), line);
    warnings_.insert(warnings_.begin() + long(at), w + ": " + what);
}

void Settings::load(const std::string &path) {
    path_ = path;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        name_ = path;
        // A missing file is the normal first run, so there is no warning and a later save may
        // create it. Another failure sets bad_, which keeps save from replacing a file that could
        // not be read.
        if (errno != ENOENT) warn(-1, std::string("cannot read it: ") + std::strerror(errno));
        return;
    }
    // A settings file is a few hundred bytes; a huge one is not ours.
    constexpr size_t LIMIT = 64 * 1024;
    std::string text;
    char buf[4096];
    size_t n;
    bool failed = false;
    // Cleared so that a value left by an earlier call can't be reported as the reason for a failed
    // read.
    errno = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        text.append(buf, n);
        if (text.size() > LIMIT) break;
    }
    // Taken before fclose, which may change errno.
    const int error = errno;
    if (std::ferror(f)) failed = true;
    std::fclose(f);
    name_ = path;
    if (failed) {
        warn(-1, error ? std::string("cannot read it: ") + std::strerror(error)
                       : std::string("cannot read it"));
        return;
    }
    if (text.size() > LIMIT) {
        warn(-1, "larger than 64 KiB: not a settings file; the defaults apply");
        return;
    }
    parse(text, path);
}

void Settings::parse(std::string_view text, const std::string &name) {
    name_ = name;
    int section = -1;
    bool unknown_section = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        // All lines are stored before the loop below takes references and views into them, as
        // growing the vector would leave those dangling. A final newline adds no empty line, so
        // text() gives back "a\n" as "a\n".
        lines_.push_back(Line{std::string(text.substr(pos, end - pos))});
        pos = end + 1;
    }
    for (size_t i = 0; i < lines_.size(); i++) {
        const int at = int(i);
        Line &line = lines_[i];
        std::string_view s = trim(line.text);
        // Tests the raw line before comments are skipped, so a control character inside a comment
        // is a blocking problem as well.
        if (!printable_line(line.text)) {
            warn(at, "a control character or NUL byte (expected text)");
            continue;
        }
        if (s.empty() || s.front() == '#') {
            line.section = section;
            continue;
        }
        if (s.front() == '[') {
            std::string_view inner = s.substr(1);
            // Reset before the header is judged, so a broken or unknown header still ends the
            // section before it. The settings below it are then skipped without a warning each,
            // and not applied to the earlier section.
            section = -1;
            unknown_section = true;
            if (inner.empty() || inner.back() != ']') {
                warn(at,
                     "a section line without its ] (expected [video], [sound], [keys] or "
                     "[curses])");
                continue;
            }
            inner = trim(inner.substr(0, inner.size() - 1));
            for (int k = 0; k < SECTION_COUNT; k++)
                if (inner == SECTIONS[k]) section = k;
            if (section < 0) {
                warn(at,
                     "unknown section [" + std::string(inner) +
                         "] (expected [video], [sound], [keys] or [curses])",
                     false);
                continue;
            }
            unknown_section = false;
            line.section = section;
            continue;
        }
        // Set before the line is understood, so that text() counts even an unknown setting as part
        // of its section when it looks for the section's end.
        line.section = section;
        size_t eq = s.find('=');
        if (eq == std::string_view::npos) {
            warn(at, "not a setting (expected name = value, or a # comment)");
            continue;
        }
        std::string key(trim(s.substr(0, eq)));
        std::string value(trim(s.substr(eq + 1)));
        if (section < 0) {
            // The warning was given at the unknown section's line.
            if (!unknown_section)
                warn(at, "\"" + key +
                             "\" before any section (expected [video], [sound], [keys] "
                             "or [curses] first)");
            continue;
        }
        int entry = find(SECTIONS[section], key.c_str());
        if (entry < 0) {
            warn(at,
                 "unknown setting \"" + key + "\" in [" + SECTIONS[section] + "] (expected " +
                     names_of(section) + ")",
                 false);
            continue;
        }
        Value &v = values_[size_t(entry)];
        // The first good line wins. A refused value never sets v.line, so after "scale = 99" a
        // later "scale = 3" is accepted and is not called a repeat.
        if (v.line >= 0) {
            warn(at, "\"" + key + "\" set again (it is set at line " + std::to_string(v.line + 1) +
                         "; only one line each)");
            continue;
        }
        std::string expected;
        if (!valid(entry, value, &expected)) {
            // A message of its own starts with '!'.
            warn(at, expected[0] == '!' ? expected.substr(1)
                                        : "bad value \"" + value + "\" for " + key + " (expected " +
                                              expected + ")");
            continue;
        }
        v.text = value;
        v.line = at;
        line.entry = entry;
    }
    // Has to wait until every line is read, since a binding can clash with one further down or
    // with the default of an action the file doesn't name.
    check_bindings();
}

// A key bound to two actions of one section: the file's later line gives way (a line's binding
// against a default gives way too), with a warning, and the action keeps its default. Repeated
// until no key is bound twice: each round takes back one line.
void Settings::check_bindings() {
    const auto &all = entries();
    for (int section : {KEYS_SECTION, CURSES_SECTION}) {
        // Each binding's words and their key tokens, split once a round rather than once for
        // every pair of actions compared (the file is read at every start, and fuzzed).
        std::vector<size_t> bound;
        for (size_t i = 0; i < all.size(); i++)
            if (all[i].section == section && all[i].kind == KEYS) bound.push_back(i);
        std::vector<std::vector<std::string>> words(bound.size()), tokens(bound.size());
        for (;;) {
            for (size_t n = 0; n < bound.size(); n++) {
                words[n] = split_words(values_[bound[n]].text);
                tokens[n].clear();
                for (const std::string &w : words[n]) tokens[n].push_back(key_token(w));
            }
            int drop = -1;
            std::string key, other;
            for (size_t n = 0; n < bound.size() && drop < 0; n++) {
                for (size_t m = n + 1; m < bound.size() && drop < 0; m++) {
                    for (size_t a = 0; a < tokens[n].size() && drop < 0; a++)
                        for (size_t b = 0; b < tokens[m].size() && drop < 0; b++)
                            if (tokens[n][a] == tokens[m][b]) {
                                // The later file line gives way; a default never does.
                                const size_t i = bound[n], j = bound[m];
                                int li = values_[i].line, lj = values_[j].line;
                                bool take_j = lj >= 0 && (li < 0 || lj > li);
                                drop = int(take_j ? j : i);
                                other = take_j ? all[i].name : all[j].name;
                                key = take_j ? words[m][b] : words[n][a];
                            }
                }
            }
            // The defaults of a section share no key, so a clash between file values and defaults
            // has a file line to take back. Each round uses one up, which ends the loop.
            if (drop < 0) break;
            Value &v = values_[size_t(drop)];
            warn(v.line, "the key \"" + key + "\" is bound to " + other + " already (expected " +
                             "each key bound to one action; " + all[size_t(drop)].name + " keeps " +
                             all[size_t(drop)].fallback + ")");
            lines_[size_t(v.line)].entry = -1;
            // Comes last because warn and the line above still need v.line, which this sets back
            // to -1.
            v = Value{all[size_t(drop)].fallback};
        }
    }
}

// Call it after load, as parse overwrites a setting's text without looking at `option`. The value
// is not checked here, and an unknown name is ignored.
void Settings::set_option(const char *section, const char *name, const std::string &value) {
    int entry = find(section, name);
    if (entry < 0) return;
    Value &v = values_[size_t(entry)];
    v.text = value;
    v.option = true;
    v.changed = false;
}

bool Settings::change(const char *section, const char *name, const std::string &value) {
    int entry = find(section, name);
    std::string expected;
    if (entry < 0 || !valid(entry, value, &expected)) return false;
    Value &v = values_[size_t(entry)];
    // Choosing the value already in force is no change, unless an option put it there: then the
    // player's choice has to be recorded, or it would be lost with the option at exit.
    if (v.text == value && !v.option) return true;
    v.text = value;
    v.option = false;
    v.changed = true;
    return true;
}

int Settings::int_value(const char *section, const char *name) const {
    int entry = find(section, name), v = 0;
    const Entry &e = entries()[size_t(entry)];
    // Text from set_option may be out of range: "12" for scale fails here and the default 2 is
    // used.
    if (!parse_int(values_[size_t(entry)].text, e.min, e.max, &v))
        parse_int(e.fallback, e.min, e.max, &v);
    return v;
}

bool Settings::bool_value(const char *section, const char *name) const {
    return values_[size_t(find(section, name))].text == "yes";
}

// An action without an entry gives an empty list, as for full screen in [curses] or a number
// outside the enum, whose name is "?".
std::vector<std::string> Settings::keys(KeySection section, int action) const {
    std::vector<std::string> out;
    int entry = find(section == KEYS_WINDOW ? "keys" : "curses", action_name(action));
    if (entry < 0) return out;
    for (const std::string &w : split_words(values_[size_t(entry)].text))
        out.push_back(key_token(w));
    return out;
}

bool Settings::from_option(const char *section, const char *name) const {
    int entry = find(section, name);
    return entry >= 0 && values_[size_t(entry)].option;
}

std::string Settings::value(const char *section, const char *name) const {
    const int entry = find(section, name);
    return entry >= 0 ? values_[size_t(entry)].text : std::string();
}

bool Settings::given(const char *section, const char *name) const {
    const int entry = find(section, name);
    if (entry < 0) return false;
    const Value &v = values_[size_t(entry)];
    return v.line >= 0 || v.option || v.changed;
}

std::string Settings::report() const {
    std::string out;
    const auto &all = entries();
    for (size_t i = 0; i < all.size(); i++) {
        const Value &v = values_[i];
        std::string line =
            std::string("[") + SECTIONS[all[i].section] + "] " + all[i].name + " = " + v.text;
        if (line.size() < 40) line.resize(40, ' ');
        line += "  (";
        // An option is tested before the line, since a setting keeps its line number when an
        // option overrides it.
        if (v.option) {
            line += "option";
        } else if (v.changed) {
            line += "changed while playing";
        } else if (v.line >= 0) {
            line += name_ + ":" + std::to_string(v.line + 1);
        } else {
            line += "default";
        }
        out += line + ")\n";
    }
    return out;
}

bool Settings::changed() const {
    for (const Value &v : values_)
        if (v.changed) return true;
    return false;
}

std::string Settings::text() const {
    std::vector<std::string> out;
    // Counts of output lines, which serve as insert positions. Blank lines don't move them, so a
    // new setting goes above the gap before the next section.
    std::vector<int> section_end(SECTION_COUNT, -1);  // after the section's last setting line
    for (const Line &line : lines_) {
        std::string t = line.text;
        if (line.entry >= 0 && values_[size_t(line.entry)].changed) {
            // Only the value is replaced: the name as written and its spacing stay.
            size_t eq = t.find('=');
            t = t.substr(0, eq + 1) + " " + values_[size_t(line.entry)].text;
        }
        out.push_back(t);
        if (line.section >= 0 && !std::string(trim(t)).empty())
            section_end[size_t(line.section)] = int(out.size());
    }
    const auto &all = entries();
    for (int s = 0; s < SECTION_COUNT; s++) {
        std::vector<std::string> added;
        for (size_t i = 0; i < all.size(); i++)
            if (all[i].section == s && values_[i].changed && values_[i].line < 0)
                added.push_back(std::string(all[i].name) + " = " + values_[i].text);
        if (added.empty()) continue;
        if (section_end[size_t(s)] < 0) {
            if (!out.empty() && !out.back().empty()) out.push_back("");
            out.push_back(std::string("[") + SECTIONS[s] + "]");
            out.insert(out.end(), added.begin(), added.end());
        } else {
            // Later sections' ends move down with the lines put in.
            int at = section_end[size_t(s)];
            out.insert(out.begin() + at, added.begin(), added.end());
            // If [video] ends at 2 and [sound] at 5, one line added to [video] goes in at 2 and
            // the ends become 3 and 6. Without the shift, [sound]'s additions would land a line
            // too early.
            for (int &e : section_end)
                if (e >= at) e += int(added.size());
        }
    }
    std::string text;
    for (const std::string &l : out) text += l + "\n";
    return text;
}

bool Settings::save(std::string *message) {
    message->clear();
    if (!changed()) return true;
    // Only load sets path_, so settings taken from text through parse alone have nowhere to go,
    // and that counts as success.
    if (path_.empty()) return true;
    std::string what;
    const auto &all = entries();
    for (size_t i = 0; i < all.size(); i++)
        if (values_[i].changed)
            what += std::string(what.empty() ? "" : ", ") + all[i].name + " = " + values_[i].text;
    // Tested after changed(), so a file with problems brings no message at exit when there was
    // nothing to save.
    if (bad_) {
        *message =
            path_ + " is left as it was (it has problems, said at start); not saved: " + what;
        return false;
    }
    // The folder, and the one above it, may not exist yet.
    size_t slash = path_.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        std::string folder = path_.substr(0, slash);
        size_t up = folder.rfind('/');
        // Results are ignored: the folders usually exist, and if one can't be made the write below
        // fails and gives the reason. Just two levels are made, enough for ~/.config and its
        // coopwell folder.
        if (up != std::string::npos && up > 0) mkdir(folder.substr(0, up).c_str(), 0700);
        mkdir(folder.c_str(), 0700);
    }
    const std::string out = text();
    std::string error;
    if (!files::write_file(path_.c_str(), out.data(), out.size(), valid_file, &error)) {
        *message = "cannot save " + what + " to " + path_ + ": " + error;
        return false;
    }
    return true;
}

std::string default_path() {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/coopwell/coopwell.ini";
    const char *home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/coopwell/coopwell.ini";
    return "";
}

// Null checks accept any key name, but a key bound twice in one section still fails. It uses
// parse, not load, so no file is touched.
bool valid_file(const unsigned char *data, size_t size) {
    Settings s(nullptr, nullptr);
    s.parse(std::string_view(reinterpret_cast<const char *>(data), size), "");
    return !s.bad_;
}

}  // namespace prefs
