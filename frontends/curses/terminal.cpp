#include "terminal.h"

#include <curses.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

volatile sig_atomic_t kitty_state = KITTY_NONE;
volatile sig_atomic_t resized;
volatile sig_atomic_t continued;

static struct termios shell_modes;  // as the program found the terminal
static struct termios game_modes;   // as curses set it up
// Escape sequences written by the signal handlers, taken from terminfo at start.
static char leave_sequence[256];
static size_t leave_length;
static char enter_sequence[256];
static size_t enter_length;

void write_all(const char *s, size_t n) {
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
    if (kitty_state != KITTY_NONE) write_all(kitty_pop);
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

void save_shell_modes() {
    tcgetattr(STDIN_FILENO, &shell_modes);
}

void save_game_modes() {
    tcgetattr(STDIN_FILENO, &game_modes);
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
    if (kitty_state != KITTY_NONE) write_all(kitty_push);
    continued = 1;
    resized = 1;
    errno = saved_errno;
}

static void on_resize(int) {
    resized = 1;
}

void install_signal_handlers() {
    prepare_sequences();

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

void put_terminal_back() {
    if (kitty_state != KITTY_NONE) write_all(kitty_pop);
    endwin();
}

void wait_input(int64_t ns) {
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    struct timespec limit = {time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    ppoll(&in, 1, ns < 0 ? nullptr : &limit, nullptr);
}
