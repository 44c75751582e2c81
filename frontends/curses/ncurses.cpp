// coopwell-curses: the game in a terminal, drawn with coloured characters. Two columns and one
// line per tile; no score line and no sound output.
//
// Curses only draws. The keys are read straight from the terminal, so that quit keys are seen
// at once whatever is queued behind them, a split escape sequence is not taken for Esc, and
// terminals that speak the kitty keyboard protocol can report key releases.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "coopwell.h"
#include "files.h"
#include "replay.h"
#include "session.h"

const RasterOps *raster = nullptr;

static const char *const duck_left[2] = {"<\\", "DD"};
static const char *const duck_right[2] = {"/>", "DD"};
static const char *const duck_up[2] = {"/\\", "DD"};
static const char *const duck_down[2] = {"\\/", "DD"};
static const char *const player_top = "AA";
static const char *const player_bottom = "##";
// By big_duck_dir, then big_duck_frame, then line from the top.
static const char *const big_duck[2][2][3] = {
    {{"_/===>", "|---| ", "\\---/ "}, {"_/===>", "|~~~| ", "\\---/ "}},
    {{"<===\\_", " |---|", " \\---/"}, {"<===\\_", " |~~~|", " \\---/"}},
};

enum { PAIR_YELLOW = 1, PAIR_MAGENTA = 2, PAIR_GREEN = 3, PAIR_CYAN = 4 };

constexpr int NEED_COLUMNS = 40;
constexpr int NEED_LINES = 25;

static const char usage_text[] =
    "Usage: coopwell-curses [-h] [--record FILE | --replay FILE]\n"
    "Keys: . and , walk right and left, a and z climb up and down, Space jumps,\n"
    "      p pauses and goes on, l skips to the next level, q, Q or Esc quits.\n"
    "      m (mute) is accepted, but a terminal plays no sound.\n"
    "Options:\n"
    "  -h, --help       this text\n";

// ---------------------------------------------------------------------------------------------
// The terminal: how it was, how to put it back from anywhere (a signal handler included), and
// the kitty keyboard protocol.

// The kitty protocol's progressive enhancement: disambiguate escape codes (1), report event
// types (2: repeats and releases) and report all keys as escape codes (8), so every key, its
// press and its release come as one unambiguous CSI u sequence.
static const char kitty_query[] = "\033[?u";
static const char kitty_push[] = "\033[>11u";
static const char kitty_pop[] = "\033[<u";
constexpr int KITTY_EVENT_TYPES = 2;

// What the terminal said of the protocol: nothing yet (latching keys); enhancement pushed and
// waiting for the terminal to confirm it; keys report releases.
enum { KITTY_NONE, KITTY_PUSHED, KITTY_ON };
static volatile sig_atomic_t kitty_state = KITTY_NONE;

static struct termios shell_modes;  // as the program found the terminal
static struct termios game_modes;   // as curses set it up
// Escape sequences written by the signal handlers, taken from terminfo at start.
static char leave_sequence[256];
static size_t leave_length;
static char enter_sequence[256];
static size_t enter_length;

static volatile sig_atomic_t resized;    // SIGWINCH: the size must be read again
static volatile sig_atomic_t continued;  // back from Ctrl-Z: the picture must be redrawn

static void write_all(const char *s, size_t n) {
    while (n > 0) {
        ssize_t w = write(STDOUT_FILENO, s, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        s += w;
        n -= size_t(w);
    }
}

// Async-signal-safe: only write and tcsetattr. CAN first ends any escape sequence that curses
// was half-way through writing.
static void restore_terminal() {
    if (kitty_state != KITTY_NONE) write_all(kitty_pop, sizeof kitty_pop - 1);
    write_all(leave_sequence, leave_length);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &shell_modes);
}

static void append_cap(char *buffer, size_t *length, size_t size, const char *cap) {
    const char *s = tigetstr(cap);
    if (s == nullptr || s == reinterpret_cast<const char *>(-1)) return;
    size_t n = std::strlen(s);
    if (*length + n >= size) return;
    std::memcpy(buffer + *length, s, n);
    *length += n;
}

static void prepare_sequences() {
    leave_sequence[leave_length++] = '\030';
    for (const char *cap : {"sgr0", "op", "cnorm", "rmcup"})
        append_cap(leave_sequence, &leave_length, sizeof leave_sequence, cap);
    for (const char *cap : {"smcup", "civis"})
        append_cap(enter_sequence, &enter_length, sizeof enter_sequence, cap);
}

// A fatal signal: put the terminal back, then die of the same signal, so the parent sees what
// happened (SA_RESETHAND has made the disposition the default again).
static void on_fatal_signal(int sig) {
    restore_terminal();
    raise(sig);
}

static void install(int sig, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
}

// Ctrl-Z: the shell gets its terminal back while the game is stopped, and the game takes it
// again when it goes on.
static void on_stop(int) {
    int saved_errno = errno;
    restore_terminal();
    install(SIGTSTP, SIG_DFL, 0);
    raise(SIGTSTP);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stopped here until SIGCONT
    install(SIGTSTP, on_stop, SA_RESTART);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &game_modes);
    write_all(enter_sequence, enter_length);
    if (kitty_state != KITTY_NONE) write_all(kitty_push, sizeof kitty_push - 1);
    continued = 1;
    resized = 1;
    errno = saved_errno;
}

static void on_resize(int) {
    resized = 1;
}

static void install_signal_handlers() {
    // Room to run the handler after a stack overflow.
    static char alternate_stack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof alternate_stack;
    sigaltstack(&stack, nullptr);

    // Every signal whose default is to end the process and that can be caught. One that the
    // program was started with ignored (nohup) stays ignored.
    static const int fatal[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,   SIGTRAP,   SIGABRT,
                                SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,  SIGUSR2,   SIGPIPE,
                                SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,  SIGVTALRM, SIGPROF,
                                SIGIO,   SIGPWR,  SIGSYS,  SIGSTKFLT};
    auto catch_fatal = [](int sig) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) return;
        install(sig, on_fatal_signal, SA_RESETHAND | SA_ONSTACK);
    };
    for (int sig : fatal) catch_fatal(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) catch_fatal(sig);
    install(SIGTSTP, on_stop, SA_RESTART);
    install(SIGWINCH, on_resize, SA_RESTART);
}

// The normal way out, after the session: the terminal as the program found it.
static void put_terminal_back() {
    if (kitty_state != KITTY_NONE) write_all(kitty_pop, sizeof kitty_pop - 1);
    endwin();
}

static int64_t now_ns() {
    return monotonic_ns();
}

// Waits until the terminal has input, a signal arrives or `ns` pass (forever if negative).
static void wait_input(int64_t ns) {
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    struct timespec limit = {time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    ppoll(&in, 1, ns < 0 ? nullptr : &limit, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Keys. Without the kitty protocol a terminal reports presses only, so keys latch: game keys wait
// in a short queue, one is taken per frame, and beyond a few the oldest are dropped, so the game
// never lags far behind the player. With the protocol, keys are held while down, as in the
// window programs. Quit keys act at once either way.

constexpr int KEY_BACKLOG = 4;
static int key_queue[KEY_BACKLOG];
static int queued_keys;

static uint8_t held;    // protocol: buttons whose keys are down
static uint8_t tapped;  // protocol: buttons pressed since the last frame, so a tap counts
static int skip_tapped;

static bool too_small;
// Where the keys being read report quit, pause and game keys (the session's), and what else ends
// the game: a hung-up terminal.
static Controls *controls;
static bool hung_up;

constexpr int KEY_ESC = 27;
enum { PRESS = 1, REPEAT = 2, RELEASE = 3 };
// Kitty modifier bits (the protocol sends them plus one).
constexpr int MOD_SHIFT = 1, MOD_ALT = 2, MOD_CTRL = 4, MOD_SUPER = 8;

static uint8_t button_of(int key) {
    switch (key) {
        case '.':
            return BTN_RIGHT;
        case ',':
            return BTN_LEFT;
        case 'z':
            return BTN_DOWN;
        case 'a':
            return BTN_UP;
        case ' ':
            return BTN_JUMP;
        default:
            return 0;
    }
}

static void queue_key(int key) {
    if (queued_keys == KEY_BACKLOG) {
        std::memmove(key_queue, key_queue + 1, sizeof key_queue[0] * (KEY_BACKLOG - 1));
        queued_keys--;
    }
    key_queue[queued_keys++] = key;
}

// One key event; `mods` are the kitty modifier bits (0 for plain terminal input).
static void key_event(int key, int mods, int type) {
    if (type == REPEAT) return;
    uint8_t bit = button_of(key);
    if (type == RELEASE) {
        held &= uint8_t(~bit);
        return;
    }
    // With the protocol the terminal no longer turns these into signals; do as it would have.
    if (mods & MOD_CTRL) {
        if (key == 'c') raise(SIGINT);
        if (key == '\\') raise(SIGQUIT);
        if (key == 'z') raise(SIGTSTP);
        return;
    }
    if (mods & (MOD_ALT | MOD_SUPER)) return;
    if ((mods & MOD_SHIFT) && key >= 'a' && key <= 'z') {
        key += 'A' - 'a';
        bit = 0;
    }
    switch (key) {
        case KEY_ESC:
        case 'q':
        case 'Q':
            controls->quit();
            return;
        case 'p':
            controls->toggle_pause();
            return;
        case 'm':
            // Mute: the terminal plays no sound, so there is nothing to silence.
            return;
        default:
            break;
    }
    if (bit == 0 && key != 'l') return;
    // Any game key goes on from a pause, and counts.
    controls->go_on();
    if (kitty_state == KITTY_ON) {
        held |= bit;
        tapped |= bit;
        if (key == 'l') skip_tapped = 1;
    } else {
        queue_key(key);
    }
}

// The terminal's answer to the protocol query: first, that it speaks the protocol (push the
// enhancement and ask again); then the flags in force, which say whether releases will come.
static void kitty_answer(int flags) {
    if (kitty_state == KITTY_NONE) {
        kitty_state = KITTY_PUSHED;
        write_all(kitty_push, sizeof kitty_push - 1);
        write_all(kitty_query, sizeof kitty_query - 1);
    } else if (kitty_state == KITTY_PUSHED && (flags & KITTY_EVENT_TYPES)) {
        kitty_state = KITTY_ON;
        held = tapped = 0;
        queued_keys = 0;
    }
}

// Reads "a:b:c;d:e..." parameter fields: field f, sub-field s, or `otherwise`.
static int csi_number(const char *params, size_t length, int field, int sub, int otherwise) {
    int f = 0, s = 0;
    size_t i = 0;
    while (i < length && (f != field || s != sub)) {
        if (params[i] == ';') {
            f++;
            s = 0;
        } else if (params[i] == ':') {
            s++;
        }
        i++;
    }
    if (f != field || s != sub || i >= length || params[i] < '0' || params[i] > '9')
        return otherwise;
    int value = 0;
    while (i < length && params[i] >= '0' && params[i] <= '9' && value < 1'000'000)
        value = value * 10 + (params[i++] - '0');
    return value;
}

static void csi_sequence(const char *params, size_t length, char final) {
    if (final != 'u') return;  // cursor and function keys, answers to other queries: not ours
    if (length > 0 && params[0] == '?') {
        kitty_answer(csi_number(params + 1, length - 1, 0, 0, 0));
        return;
    }
    int key = csi_number(params, length, 0, 0, -1);
    int mods = csi_number(params, length, 1, 0, 1) - 1;
    int type = csi_number(params, length, 1, 1, PRESS);
    if (key >= 0) key_event(key, mods, type);
}

// Bytes from the terminal not yet understood: the tail of an escape sequence that has not
// arrived in full, or a lone Esc that might still turn out to begin one.
static char input[512];
static size_t input_length;
static int64_t input_pending_since;
// A sequence too long for `input` (a paste into its parameters) is dropped to its final byte.
static bool dropping_sequence;
// A lone Esc is a quit once this long has passed without '[' or 'O' after it; a sequence that
// stays incomplete this long (a stray '[' key after Esc) is dropped.
constexpr int64_t ESC_WAIT_NS = 300'000'000;
constexpr int64_t SEQUENCE_WAIT_NS = 1'000'000'000;

static void parse_input() {
    size_t i = 0;
    if (dropping_sequence) {
        while (i < input_length && input[i] >= 0x20 && input[i] <= 0x3f) i++;
        if (i < input_length) {
            dropping_sequence = false;
            if (input[i] >= 0x40 && input[i] <= 0x7e) i++;
        }
    }
    while (i < input_length) {
        unsigned char c = static_cast<unsigned char>(input[i]);
        if (c != KEY_ESC) {
            if (c < 0x80) key_event(c, 0, PRESS);
            i++;
            continue;
        }
        if (i + 1 == input_length) break;  // what follows decides
        char next = input[i + 1];
        if (next == 'O') {
            // SS3: a cursor or function key in application mode; none is a game key.
            if (i + 2 == input_length) break;
            i += 3;
            continue;
        }
        // Esc and then another key, not a sequence: the Esc was pressed on its own.
        if (next != '[') {
            controls->quit();
            i++;
            continue;
        }
        size_t j = i + 2;
        while (j < input_length && input[j] >= 0x20 && input[j] <= 0x3f) j++;
        if (j == input_length) break;  // not all here yet
        if (input[j] >= 0x40 && input[j] <= 0x7e) {
            csi_sequence(input + i + 2, j - i - 2, input[j]);
            i = j + 1;
        } else {
            i = j;  // broken off by a control character: drop what came
        }
    }
    std::memmove(input, input + i, input_length - i);
    input_length -= i;
    // What is left began arriving now, or is still waiting from before.
    if (i > 0) input_pending_since = now_ns();
}

// What is left in `input` when it has waited long enough: a lone Esc quits, the start of a
// sequence that never ended is dropped. Returns how long it may still wait (negative: nothing
// waits).
static bool lone_esc;  // a lone Esc has waited long enough: a quit for the next read

static int64_t settle_input(int64_t now) {
    if (input_length == 0) return -1;
    int64_t waited = now - input_pending_since;
    if (input_length == 1) {
        if (waited >= ESC_WAIT_NS) {
            input_length = 0;
            lone_esc = true;
            return -1;
        }
        return ESC_WAIT_NS - waited;
    }
    if (waited >= SEQUENCE_WAIT_NS || input_length == sizeof input) {
        input_length = 0;
        return -1;
    }
    return SEQUENCE_WAIT_NS - waited;
}

// Takes everything the terminal has sent. A hung-up terminal ends the game.
static void read_input() {
    for (int round = 0; round < 64; round++) {
        struct pollfd in = {STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 0) <= 0) break;
        if (input_length == 0) input_pending_since = now_ns();
        ssize_t n = read(STDIN_FILENO, input + input_length, sizeof input - input_length);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            hung_up = true;
            controls->quit();
            return;
        }
        input_length += size_t(n);
        parse_input();
        if (input_length == sizeof input) {
            input_length = 0;
            dropping_sequence = true;
        }
    }
    settle_input(now_ns());
    if (lone_esc) {
        lone_esc = false;
        controls->quit();
    }
}

// ---------------------------------------------------------------------------------------------
// Screen size and the held game: paused, or the terminal too small to show it.

static void read_size() {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    too_small = LINES < NEED_LINES || COLS < NEED_COLUMNS;
    clear();
}

static bool utf8;

// The size message, broken into lines at spaces to fit however narrow the terminal is.
static void draw_size_message() {
    char text[128];
    const char *times = utf8 ? "\u00d7" : "x";
    std::snprintf(text, sizeof text,
                  "coopwell needs a terminal of at least %d%s%d (this one is %d%s%d)", NEED_COLUMNS,
                  times, NEED_LINES, COLS, times, LINES);
    erase();
    attrset(A_NORMAL);
    const char *s = text;
    for (int line = 0; *s != '\0' && line < LINES; line++) {
        int width = 0, cut = 0, columns = 0;
        for (int i = 0; s[i] != '\0'; i++) {
            if ((static_cast<unsigned char>(s[i]) & 0xc0) == 0x80) continue;  // UTF-8 tail
            if (columns == COLS) break;
            columns++;
            width = i + 1;
            if (s[i] == ' ') cut = i;
        }
        while ((static_cast<unsigned char>(s[width]) & 0xc0) == 0x80) width++;
        if (s[width] != '\0' && cut > 0) width = cut;
        mvaddnstr(line, 0, s, width);
        s += width;
        while (*s == ' ') s++;
    }
    refresh();
}

static const char pause_banner[] = " Paused: p or a game key goes on ";

// The held game: the size message, or the picture under the pause banner.
static void draw_held() {
    if (too_small) {
        draw_size_message();
        return;
    }
    RenderFrame();
    attrset(A_REVERSE | A_BOLD);
    mvaddstr(NEED_LINES / 2, (NEED_COLUMNS - int(sizeof pause_banner - 1)) / 2, pause_banner);
    refresh();
}

static void after_stop() {
    if (!continued) return;
    continued = 0;
    clearok(curscr, TRUE);
}

// The session's host in a terminal: keys straight from the terminal, waits that end when a key
// comes, and the held screens (a pause, or a terminal too small to show the game, which holds the
// game like a pause).
namespace {

class TerminalHost : public SessionHost {
public:
    void read_input(Controls &c) override {
        attend(screen_);
        controls = &c;
        ::read_input();
        controls = nullptr;
    }

    void wait(int64_t deadline) override {
        int64_t now = now_ns();
        // A short wait at most, so a resize is never missed between the check and the wait.
        int64_t wait = deadline == NO_DEADLINE ? 250'000'000 : deadline - now;
        if (wait > 250'000'000) wait = 250'000'000;
        if (wait <= 0) return;
        int64_t esc = settle_input(now);
        wait_input(esc >= 0 && esc < wait ? esc : wait);
    }

    void show(Showing screen) override {
        screen_ = screen;
        if (screen == Showing::PLAYING) {
            if (!too_small) RenderFrame();
        } else {
            draw_held();
        }
    }

    void attend(Showing screen) override {
        after_stop();
        if (!resized) return;
        resized = 0;
        read_size();
        if (screen != Showing::PLAYING || too_small) {
            draw_held();
        } else {
            RenderFrame();
        }
    }

    bool must_hold() const override { return too_small; }

private:
    Showing screen_ = Showing::PLAYING;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

[[noreturn]] static void fail(const char *message, const char *detail) {
    std::fprintf(stderr, "coopwell-curses: %s%s\n", message, detail);
    std::exit(1);
}

// The exit status when the program is to end at once (its help, a bad option); -1 to play.
static int parse_options(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        int used = replay_option(argc, argv, i, false, "coopwell-curses");
        if (used) {
            i += used - 1;
            continue;
        }
        const char *arg = argv[i];
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            std::fputs(usage_text, stdout);
            std::fputs(REPLAY_USAGE, stdout);
            return 0;
        }
        std::fprintf(stderr, "coopwell-curses: unknown option '%s'\n%s%s", arg, usage_text,
                     REPLAY_USAGE);
        return 1;
    }
    return -1;
}

int main(int argc, char **argv) {
    // Before the recording opens anything.
    files::keep_standard_descriptors_open();
    if (int status = parse_options(argc, argv); status >= 0) return status;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("coopwell-curses must run in a terminal\n", stderr);
        return 1;
    }
    std::setlocale(LC_ALL, "");
    utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    tcgetattr(STDIN_FILENO, &shell_modes);

    const char *term = std::getenv("TERM");
    if (newterm(nullptr, stdout, stdin) == nullptr)
        fail("unknown terminal type ", term ? term : "(TERM is not set)");
    const char *cup = tigetstr("cup");
    if (cup == nullptr || cup == reinterpret_cast<const char *>(-1)) {
        endwin();
        fail("the terminal cannot position the cursor, which the game needs: TERM=",
             term ? term : "");
    }
    cbreak();
    noecho();
    curs_set(0);
    nodelay(stdscr, TRUE);
    // Curses never reads the keys here; it must not stop drawing to look for them either.
    typeahead(-1);
    tcgetattr(STDIN_FILENO, &game_modes);

    if (has_colors()) {
        start_color();
        init_pair(PAIR_YELLOW, COLOR_YELLOW, COLOR_BLACK);
        init_pair(PAIR_MAGENTA, COLOR_MAGENTA, COLOR_BLACK);
        init_pair(PAIR_GREEN, COLOR_GREEN, COLOR_BLACK);
        init_pair(PAIR_CYAN, COLOR_CYAN, COLOR_BLACK);
    }

    prepare_sequences();
    install_signal_handlers();
    refresh();  // curses is now on the alternate screen, where the protocol's flags must go
    write_all(kitty_query, sizeof kitty_query - 1);

    too_small = LINES < NEED_LINES || COLS < NEED_COLUMNS;
    TerminalHost host;
    Session(host).run();
    put_terminal_back();
    // A playback's verdict goes to the shell's screen, after the game's is gone.
    const int status = replay_finish();
    return hung_up ? 1 : status;
}

// The frame's keys (the session has read the terminal while it waited for the frame), then the
// recording's turn: it keeps them or puts the recorded ones instead.
static void take_keys();
void PollKeys() {
    take_keys();
    replay_input();
}

static void take_keys() {
    static int last_mode = 0;
    if (kitty_state == KITTY_ON) {
        // Keys are down or up, as in the window programs; nothing latches.
        buttons = held | tapped;
        tapped = 0;
        if (skip_tapped) cheat = 1;
        skip_tapped = 0;
        button_ack = 0;
        last_mode = player_mode;
        return;
    }

    // A terminal reports presses but no releases, so keys latch; a change of mode releases the
    // directions that no longer make sense.
    if (player_mode != last_mode) {
        switch (player_mode) {
            case MODE_WALK:
                button_ack |= BTN_UP | BTN_DOWN;
                break;
            case MODE_LADDER:
                button_ack |= BTN_LEFT | BTN_RIGHT;
                break;
            case MODE_LIFT:
                button_ack |= BTN_RIGHT | BTN_LEFT | BTN_DOWN | BTN_UP;
                break;
        }
        last_mode = player_mode;
    }
    buttons &= ~button_ack;
    button_ack = 0;

    if (queued_keys == 0) return;
    int key = key_queue[0];
    queued_keys--;
    std::memmove(key_queue, key_queue + 1, sizeof key_queue[0] * size_t(queued_keys));
    switch (key) {
        case ' ':
            buttons |= BTN_JUMP;
            break;
        case ',':
            buttons = (buttons | BTN_LEFT) & ~BTN_RIGHT;
            break;
        case '.':
            buttons = (buttons | BTN_RIGHT) & ~BTN_LEFT;
            break;
        case 'a':
            buttons = (buttons | BTN_UP) & ~BTN_DOWN;
            break;
        case 'z':
            buttons = (buttons | BTN_DOWN) & ~BTN_UP;
            break;
        case 'l':
            cheat = 1;
            break;
        default:
            break;
    }
}

// A moving thing's picture corner (x, y) to its top line and first column.
static int line_of(int y) {
    return 25 - (y >> 3);
}
static int column_of(int x) {
    return x >> 2;
}

void RenderFrame() {
    for (int r = 0; r < MAP_HEIGHT; r++) {
        move(24 - r, 0);
        for (int c = 0; c < MAP_WIDTH; c++) {
            int t = levelmap[c + MAP_WIDTH * r];
            if (t & TILE_LADDER) {
                attrset(COLOR_PAIR(PAIR_MAGENTA));
                addstr("II");
            } else if (t & TILE_WALL) {
                attrset(COLOR_PAIR(PAIR_GREEN));
                addstr("==");
            } else if (t & TILE_EGG) {
                attrset(COLOR_PAIR(PAIR_YELLOW) | A_BOLD);
                addstr("{}");
            } else if (t & TILE_GRAIN) {
                attrset(COLOR_PAIR(PAIR_MAGENTA));
                addstr("..");
            } else {
                addstr("  ");
            }
        }
    }

    attrset(COLOR_PAIR(PAIR_CYAN) | A_BOLD);
    for (int i = 0; i < num_ducks; i++) {
        const DuckState &d = duck[i];
        const char *const *glyph = d.dir == DIR_RIGHT  ? duck_right
                                   : d.dir == DIR_LEFT ? duck_left
                                   : d.dir == DIR_UP   ? duck_up
                                                       : duck_down;
        int line = line_of(d.y), col = column_of(d.x);
        mvaddstr(line, col, glyph[0]);
        mvaddstr(line + 1, col, glyph[1]);
    }

    attrset(COLOR_PAIR(PAIR_YELLOW) | A_BOLD);
    int line = line_of(player_y);
    mvaddstr(line, column_of(player_x), player_top);
    if (line <= 23) mvaddstr(line + 1, column_of(player_x), player_bottom);

    if (have_lift) {
        attrset(COLOR_PAIR(PAIR_YELLOW) | A_BOLD);
        for (int i = 0; i < 2; i++) mvaddstr(line_of(lift_y[i]), column_of(lift_x), "----");
    }

    const char *const *bd = big_duck[big_duck_dir == BIG_DUCK_LEFT][big_duck_frame & 1];
    for (int i = 0; i < 3; i++) mvaddstr(line_of(big_duck_y) + i, column_of(big_duck_x), bd[i]);

    refresh();
}

void RenderBackground() {}
