// The player's settings: one INI file read at start, overridden by the command line for a run,
// and written back at exit with what the player changed while playing (full screen, mute, the
// scale that fitted). Knows nothing of SDL or terminals: the program says which key names it
// knows.
//
// The file is `name = value` lines under `[section]` lines; a line whose first non-blank
// character is `#` is a comment. Values are strict (no trailing words, no inline comments).
// Every line is kept as it was read, so a write-back changes only the values that changed and
// leaves comments, order, blank lines and lines it does not know (an unknown section or name,
// warned about, perhaps a later version's) alone. A file with a malformed line or a bad value is
// never written back: what the player meant is not known.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace prefs {

// What the keys do. The order is the file's and --config's.
enum Action {
    ACT_LEFT,
    ACT_RIGHT,
    ACT_UP,
    ACT_DOWN,
    ACT_JUMP,
    ACT_PAUSE,
    ACT_MUTE,
    ACT_FULLSCREEN,
    ACT_SCREENSHOT,
    ACT_SKIP,
    ACT_QUIT,
    ACT_REWIND,
    ACT_QUICKSAVE,
    ACT_QUICKLOAD,
    ACTION_COUNT
};
const char *action_name(int action);

// A key name as the file may write it, in the form the key tables compare: lower case, no
// spaces or underscores ("Page Up", "page_up" and "PageUp" are one key), with a few words for
// characters ("period" is ".", "comma" ",", "esc" "escape").
std::string key_token(std::string_view name);

// True when a program knows the key of this token (key_token's form).
using KeyCheck = bool (*)(const std::string &token);
// The keys a terminal can send, by SDL's names: printable characters, space, escape and
// backspace, and F5 and F9 (which terminals send as escape sequences).
bool terminal_key(const std::string &token);

// The settings' sections whose keys are bindings.
enum KeySection { KEYS_WINDOW, KEYS_TERMINAL };

class Settings {
public:
    // `window_keys` checks names in [keys], `terminal_keys` in [curses]; null: every name is
    // taken (a program that does not use the section still checks its form).
    Settings(KeyCheck window_keys, KeyCheck terminal_keys);

    // Reads the file at `path`: absent, the defaults stand; unreadable, one warning. Every bad
    // line is one warning ("PATH:LINE: what is wrong (what is expected)") and is left out; the
    // rest applies.
    void load(const std::string &path);
    // The same from text already read (tests, the browser's storage): `name` stands for the
    // path in warnings.
    void parse(std::string_view text, const std::string &name);
    const std::vector<std::string> &warnings() const { return warnings_; }

    // A command-line option: in force for this run, never written back.
    void set_option(const char *section, const char *name, const std::string &value);
    // A change made while playing: in force and written back at exit. False for a value outside
    // the setting's range.
    bool change(const char *section, const char *name, const std::string &value);

    int scale() const { return int_value("video", "scale"); }
    bool fullscreen() const { return bool_value("video", "fullscreen"); }
    bool mute() const { return bool_value("sound", "mute"); }
    int volume() const { return int_value("sound", "volume"); }
    // The key tokens bound to `action`.
    std::vector<std::string> keys(KeySection section, int action) const;
    // True when the setting was given on the command line.
    bool from_option(const char *section, const char *name) const;
    // The value in force as written ("" for a setting there is none of), and whether it was
    // given at all (by a line, an option or a change) rather than left to its default.
    std::string value(const char *section, const char *name) const;
    bool given(const char *section, const char *name) const;

    // The settings in force, one line each: "[video] scale = 2    (default)", "... (PATH:3)",
    // "... (option)", "... (changed while playing)".
    std::string report() const;

    // The file's text with this run's changes: what save writes.
    std::string text() const;
    // True when this run changed a setting from what the file (or the default) had.
    bool changed() const;
    // Writes the changes back to the file load read, through files::write_file (temporary file,
    // fsync, rename), making its folder when needed. Nothing to write: true, *message empty. A
    // file with bad lines (or one that could not be read) is left as it was: false, and
    // *message says so; a failed write: false with the reason.
    bool save(std::string *message);

    const std::string &path() const { return path_; }

private:
    struct Line {
        std::string text;
        int section = -1;  // index into the sections, -1 before any or in an unknown one
        int entry = -1;    // the setting this line sets (and is in force), or -1
    };
    struct Value {
        std::string text;  // the value in force, as written
        int line = -1;     // index of the file line it came from, or -1
        bool option = false;
        bool changed = false;  // changed while playing
    };
    int find(const char *section, const char *name) const;
    bool valid(int entry, const std::string &value, std::string *expected) const;
    int int_value(const char *section, const char *name) const;
    bool bool_value(const char *section, const char *name) const;
    // A warning; `blocks`: the file is not to be written back (a line of another version, an
    // unknown section or name, is kept as it is and does not block).
    void warn(int line, const std::string &what, bool blocks = true);
    friend bool valid_file(const unsigned char *data, size_t size);
    void check_bindings();

    KeyCheck checks_[2];
    std::string path_, name_;
    bool bad_ = false;  // a bad line, or the file could not be read: never written back
    std::vector<Line> lines_;
    std::vector<Value> values_;
    std::vector<std::string> warnings_;
    std::vector<int> warning_lines_;
};

// $XDG_CONFIG_HOME/coopwell/coopwell.ini, or ~/.config/coopwell/coopwell.ini when it is unset or
// not an absolute path; empty when neither it nor HOME is set.
std::string default_path();

// The file checker for files::write_file: text the parser takes with no malformed line or bad
// value (key names checked by form only).
bool valid_file(const unsigned char *data, size_t size);

}  // namespace prefs
