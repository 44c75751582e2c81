// The terminal coopwell-curses plays on: its modes as the program found them and as curses set
// them, the signal handlers that put it back from anywhere (a fatal signal, Ctrl-Z, a resize),
// and the kitty keyboard protocol's state.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>

// The kitty protocol's progressive enhancement: disambiguate escape codes (1), report event
// types (2: repeats and releases) and report all keys as escape codes (8), so every key, its
// press and its release come as one unambiguous CSI u sequence.
inline constexpr char kitty_query[] = "\033[?u";
inline constexpr char kitty_push[] = "\033[>11u";
inline constexpr char kitty_pop[] = "\033[<u";
constexpr int KITTY_EVENT_TYPES = 2;

// What the terminal said of the protocol: nothing yet (latching keys); enhancement pushed and
// waiting for the terminal to confirm it; keys report releases.
enum { KITTY_NONE, KITTY_PUSHED, KITTY_ON };
extern volatile sig_atomic_t kitty_state;

extern volatile sig_atomic_t resized;    // SIGWINCH: the size must be read again
extern volatile sig_atomic_t continued;  // back from Ctrl-Z: the picture must be redrawn

// Writes all of `s` to the terminal (async-signal-safe).
void write_all(const char *s, size_t n);
template <size_t N>
void write_all(const char (&s)[N]) {
    write_all(s, N - 1);
}

// The modes as the program found the terminal (before curses starts).
void save_shell_modes();
// The modes as curses set them up, and the escape sequences the handlers write; then the
// handlers.
void save_game_modes();
void install_signal_handlers();

// The normal way out, after the session: the terminal as the program found it.
void put_terminal_back();

// Waits until the terminal has input, a signal arrives or `ns` pass (forever if negative).
void wait_input(int64_t ns);
