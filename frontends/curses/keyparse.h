// The terminal's bytes to key events: plain keys, CSI and SS3 escape sequences, and the kitty
// keyboard protocol's reports. Pure: it reads no terminal and no clock; the caller says when the
// bytes came and when time has passed, so a split sequence is not taken for Esc and a lone Esc is
// known for one only after a wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace keyparse {

constexpr int KEY_ESC = 27;
// The function keys the game uses (CSI 15 ~, 20 ~ and 24 ~, the same with the protocol): key
// numbers past every character. F5 quicksaves, F9 quickloads, F12 saves the screen.
constexpr int KEY_F5 = 0x110000 + 5;
constexpr int KEY_F9 = 0x110000 + 9;
constexpr int KEY_F12 = 0x110000 + 12;
// The kitty protocol's event types (plain terminal input is all presses).
enum { PRESS = 1, REPEAT = 2, RELEASE = 3 };
// Kitty modifier bits (the protocol sends them plus one).
constexpr int MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4, MOD_SUPER = 8;

// A lone Esc is a key once this long has passed without '[' or 'O' after it; a sequence that
// stays incomplete this long (a stray '[' key after Esc) is dropped.
constexpr int64_t ESC_WAIT_NS = 300'000'000;
constexpr int64_t SEQUENCE_WAIT_NS = 1'000'000'000;

struct KeyEvent {
    enum Kind {
        KEY,          // `key` (a character, or the protocol's key number), `mods`, `type`
        KITTY_FLAGS,  // the terminal's answer to the protocol query: the flags in `key`
    };
    Kind kind = KEY;
    int key = 0;
    int mods = 0;
    int type = PRESS;
    bool operator==(const KeyEvent &) const = default;
};

class KeyParser {
public:
    // Bytes not yet understood are kept in a buffer this big; a sequence that outgrows it (a
    // paste into its parameters) is dropped up to its final byte.
    static constexpr size_t CAPACITY = 512;

    // Bytes from the terminal, read at `now_ns`: appends the events they complete to `out`.
    void feed(const char *bytes, size_t length, int64_t now_ns, std::vector<KeyEvent> &out);

    // Time has passed: an Esc left alone long enough is an Esc key (appended to `out`), the
    // start of a sequence that never ended is dropped. Returns how long what is left may still
    // wait (negative: nothing waits).
    int64_t settle(int64_t now_ns, std::vector<KeyEvent> &out);

    // Bytes wait for what follows them.
    size_t pending() const { return length_; }

private:
    void parse(int64_t now_ns, std::vector<KeyEvent> &out);

    char input_[CAPACITY];
    size_t length_ = 0;
    int64_t pending_since_ = 0;
    bool dropping_sequence_ = false;
};

}  // namespace keyparse
