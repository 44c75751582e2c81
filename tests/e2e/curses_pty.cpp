// Plays coopwell-curses on a pseudo-terminal that this program plays the terminal of: it keeps a
// small screen model of what the game draws, answers the kitty keyboard protocol's query as a
// terminal that speaks it (or as one that does not), and types key presses and releases in the
// protocol's form. Run by curses_kitty_test.sh with the program's path; prints PASS or FAIL lines.
//
// With the protocol the farmer walks while "." is held and stops when it is released; without
// it "." latches. Whichever way the game ends, the enhancement it pushed is popped again before
// it leaves the alternate screen.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int ROWS = 25, COLS = 40;

// The terminal as the game sees it: cursor motion, erasing, scrolling, the alternate screen and
// the kitty protocol's flag stack. Attributes and colours are ignored.
struct Terminal {
    char cell[ROWS][COLS];
    int row = 0, col = 0, top = 0, bottom = ROWS - 1, saved_row = 0, saved_col = 0;
    char last = ' ';
    bool alternate = false;
    std::vector<int> flags;  // the protocol's enhancement stack (of the alternate screen)
    int queries = 0;         // kitty queries not answered yet
    std::vector<std::string> faults;
    std::string pending;  // an escape sequence not complete yet

    Terminal() { clear(0, 0, ROWS - 1, COLS - 1); }

    void clear(int r0, int c0, int r1, int c1) {
        for (int r = r0; r <= r1; r++)
            for (int c = (r == r0 ? c0 : 0); c <= (r == r1 ? c1 : COLS - 1); c++) cell[r][c] = ' ';
    }
    void scroll_up(int from, int n) {
        for (int k = 0; k < n; k++) {
            for (int r = from; r < bottom; r++) std::memcpy(cell[r], cell[r + 1], COLS);
            std::memset(cell[bottom], ' ', COLS);
        }
    }
    void scroll_down(int from, int n) {
        for (int k = 0; k < n; k++) {
            for (int r = bottom; r > from; r--) std::memcpy(cell[r], cell[r - 1], COLS);
            std::memset(cell[from], ' ', COLS);
        }
    }
    void line_feed() {
        if (row == bottom) {
            scroll_up(top, 1);
        } else if (row < ROWS - 1) {
            row++;
        }
    }
    void put(char ch) {
        if (col >= COLS) {
            col = 0;
            line_feed();
        }
        cell[row][col++] = ch;
        last = ch;
    }
    static int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

    void csi(const std::string &seq) {
        char final = seq.back();
        std::string body = seq.substr(0, seq.size() - 1);
        char prefix = !body.empty() && std::strchr("?<>=", body[0]) ? body[0] : 0;
        if (prefix) body.erase(0, 1);
        std::vector<int> p;
        for (size_t i = 0; i <= body.size();) {
            size_t j = body.find_first_of(";:", i);
            if (j == std::string::npos) j = body.size();
            p.push_back(j > i ? std::atoi(body.c_str() + i) : 0);
            i = j + 1;
        }
        auto arg = [&](size_t i, int otherwise) {
            return i < p.size() && p[i] != 0 ? p[i] : otherwise;
        };
        if (final == 'u') {
            if (prefix == '?') queries++;
            if (prefix == '>') {
                if (!alternate) faults.push_back("enhancement pushed on the main screen");
                flags.push_back(arg(0, 0));
            }
            if (prefix == '<') {
                for (int n = arg(0, 1); n > 0 && !flags.empty(); n--) flags.pop_back();
            }
            return;
        }
        if (prefix == '?' && (final == 'h' || final == 'l')) {
            for (int mode : p) {
                if (mode != 1049 && mode != 47 && mode != 1047) continue;
                bool on = final == 'h';
                if (!on && !flags.empty())
                    faults.push_back("left the alternate screen with the enhancement pushed");
                if (on) clear(0, 0, ROWS - 1, COLS - 1);
                alternate = on;
            }
            return;
        }
        if (prefix) return;
        int n = arg(0, 1);
        switch (final) {
            case 'H':
            case 'f':
                row = clamp(arg(0, 1) - 1, 0, ROWS - 1);
                col = clamp(arg(1, 1) - 1, 0, COLS - 1);
                break;
            case 'A':
                row = clamp(row - n, 0, ROWS - 1);
                break;
            case 'B':
                row = clamp(row + n, 0, ROWS - 1);
                break;
            case 'C':
                col = clamp(col + n, 0, COLS - 1);
                break;
            case 'D':
                col = clamp(col - n, 0, COLS - 1);
                break;
            case 'G':
                col = clamp(n - 1, 0, COLS - 1);
                break;
            case 'd':
                row = clamp(n - 1, 0, ROWS - 1);
                break;
            case 'J':
                if (arg(0, 0) == 0) clear(row, clamp(col, 0, COLS - 1), ROWS - 1, COLS - 1);
                if (arg(0, 0) == 1) clear(0, 0, row, clamp(col, 0, COLS - 1));
                if (arg(0, 0) == 2) clear(0, 0, ROWS - 1, COLS - 1);
                break;
            case 'K':
                if (arg(0, 0) == 0) clear(row, clamp(col, 0, COLS - 1), row, COLS - 1);
                if (arg(0, 0) == 1) clear(row, 0, row, clamp(col, 0, COLS - 1));
                if (arg(0, 0) == 2) clear(row, 0, row, COLS - 1);
                break;
            case 'X':
                for (int c = col; c < col + n && c < COLS; c++) cell[row][c] = ' ';
                break;
            case 'b':
                for (int k = 0; k < n; k++) put(last);
                break;
            case '@':
                for (int c = COLS - 1; c >= col; c--)
                    cell[row][c] = c - n >= col ? cell[row][c - n] : ' ';
                break;
            case 'P':
                for (int c = col; c < COLS; c++)
                    cell[row][c] = c + n < COLS ? cell[row][c + n] : ' ';
                break;
            case 'L':
                if (row >= top && row <= bottom) scroll_down(row, n);
                break;
            case 'M':
                if (row >= top && row <= bottom) scroll_up(row, n);
                break;
            case 'S':
                scroll_up(top, n);
                break;
            case 'T':
                scroll_down(top, n);
                break;
            case 'r':
                top = clamp(arg(0, 1) - 1, 0, ROWS - 1);
                bottom = clamp(arg(1, ROWS) - 1, top, ROWS - 1);
                row = col = 0;
                break;
            default:  // colours, modes, window operations: nothing to model
                break;
        }
    }

    void feed(const char *data, size_t n) {
        for (size_t i = 0; i < n; i++) {
            char ch = data[i];
            if (!pending.empty()) {
                pending += ch;
                if (pending.size() == 2) {
                    if (ch == '[' || ch == '(' || ch == ')') continue;
                    escape(ch);
                    pending.clear();
                } else if (pending[1] != '[') {
                    pending.clear();  // a character set designation: nothing to model
                } else if (ch >= 0x40 && ch <= 0x7e) {
                    csi(pending.substr(2));
                    pending.clear();
                }
                continue;
            }
            if (ch == 27) {
                pending = ch;
            } else if (ch == '\r') {
                col = 0;
            } else if (ch == '\n') {
                line_feed();
            } else if (ch == '\b') {
                if (col > 0) col--;
            } else if (ch == '\t') {
                col = clamp((col / 8 + 1) * 8, 0, COLS - 1);
            } else if (static_cast<unsigned char>(ch) >= 0x20 &&
                       (static_cast<unsigned char>(ch) & 0xc0) != 0x80) {
                put(static_cast<unsigned char>(ch) < 0x80 ? ch : '?');
            }
        }
    }

    void escape(char ch) {
        switch (ch) {
            case '7':
                saved_row = row, saved_col = col;
                break;
            case '8':
                row = saved_row, col = saved_col;
                break;
            case 'M':
                if (row == top) {
                    scroll_down(top, 1);
                } else if (row > 0) {
                    row--;
                }
                break;
            case 'D':
                line_feed();
                break;
            case 'E':
                col = 0;
                line_feed();
                break;
            default:
                break;
        }
    }

    std::string line(int r) const { return std::string(cell[r], COLS); }
    int farmer_column() const {
        size_t at = line(21).find("AA");
        return at == std::string::npos ? -1 : int(at);
    }
};

// How the played terminal answers the protocol's query.
enum Answer {
    SPEAKS,       // a terminal with the protocol: it answers with the flags in force
    SILENT,       // like tmux: no answer at all
    NO_RELEASES,  // answers, but keeps its flags at 0 whatever is pushed
};

struct Game {
    pid_t pid = -1;
    int fd = -1;
    Terminal term;
    Answer answer;
    bool ended = false;
    int status = 0;

    Game(const char *program, Answer a) : answer(a) {
        struct winsize size {};
        size.ws_row = ROWS;
        size.ws_col = COLS;
        pid = forkpty(&fd, nullptr, nullptr, &size);
        if (pid < 0) {
            std::perror("forkpty");
            std::exit(1);
        }
        if (pid == 0) {
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            unsetenv("LC_ALL");
            struct rlimit no_core = {0, 0};  // the signal cases leave no core file behind
            setrlimit(RLIMIT_CORE, &no_core);
            execl(program, program, static_cast<char *>(nullptr));
            _exit(127);
        }
    }
    ~Game() {
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(fd);
    }

    void send(const std::string &bytes) {
        if (write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::perror("write");
    }

    // Plays the terminal for `ms` milliseconds, or until the game has ended.
    void run(int ms) {
        struct timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (;;) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            long spent =
                (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
            if (spent >= ms || ended) return;
            struct pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, int(ms - spent)) <= 0) continue;
            char buffer[4096];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                // The game has gone and the terminal with it.
                waitpid(pid, &status, 0);
                ended = true;
                return;
            }
            term.feed(buffer, size_t(n));
            for (; term.queries > 0; term.queries--) {
                if (answer == SILENT) continue;
                int flags = answer == SPEAKS && !term.flags.empty() ? term.flags.back() : 0;
                send("\033[?" + std::to_string(flags) + "u");
            }
        }
    }

    // Waits (up to 5 s) for the first frame: every layout's bottom wall is on line 23.
    bool first_frame() {
        for (int i = 0; i < 100 && !ended; i++) {
            run(50);
            if (term.line(23).find("==") != std::string::npos) {
                run(200);
                return true;
            }
        }
        return false;
    }
};

int failures = 0;
const Terminal *shown;  // the screen printed with a failure

void check(bool ok, const char *what, const std::string &detail = "") {
    if (ok) return;
    std::printf("FAIL: %s: %s\n", what, detail.c_str());
    if (shown)
        for (int r = 0; r < ROWS; r++) std::printf("|%s|\n", shown->line(r).c_str());
    failures++;
}

std::string describe(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
    return "?";
}

// The farmer's column now, after `ms` more of play.
int column_after(Game &game, int ms) {
    game.run(ms);
    return game.term.farmer_column();
}

void play(const char *program, Answer answer, const char *name) {
    std::printf("-- %s\n", name);
    Game game(program, answer);
    shown = &game.term;
    if (!game.first_frame()) {
        check(false, name, "no first frame");
        return;
    }
    bool kitty = answer == SPEAKS;
    check(game.term.flags.empty() == (answer == SILENT), name,
          "enhancement stack depth " + std::to_string(game.term.flags.size()));

    int start = game.term.farmer_column();
    check(start > 0, name, "no farmer on line 21");
    game.send(kitty ? "\033[46u" : ".");  // "." pressed
    int walked = column_after(game, 600);
    check(walked >= start + 2, name,
          "held: the farmer went from column " + std::to_string(start) + " to " +
              std::to_string(walked));
    if (kitty) game.send("\033[46;1:3u");  // "." released
    int stopped = column_after(game, 150);
    int later = column_after(game, 600);
    if (kitty) {
        check(later == stopped, name,
              "released: the farmer went on from column " + std::to_string(stopped) + " to " +
                  std::to_string(later));
    } else {
        check(later >= stopped + 2, name,
              "latched: the farmer stopped at column " + std::to_string(later));
    }
    // A repeat, or a release of a key never pressed, changes nothing.
    if (kitty) {
        game.send("\033[44;1:2u\033[97;1:3u");
        int still = column_after(game, 300);
        check(still == later, name, "a repeat or a stray release moved the farmer");

        // Paused with "." held: nothing moves. "." released during the pause stays released
        // when p goes on.
        game.send("\033[46u");
        int held = column_after(game, 300);
        game.send("\033[112u\033[112;1:3u");
        int paused = column_after(game, 100);
        int frozen = column_after(game, 600);
        check(held > still && frozen == paused, name,
              "pause with '.' held: columns " + std::to_string(still) + ", " +
                  std::to_string(held) + ", " + std::to_string(paused) + ", " +
                  std::to_string(frozen));
        game.send("\033[46;1:3u");
        game.run(200);
        game.send("\033[112u\033[112;1:3u");
        int resumed = column_after(game, 150);
        int after = column_after(game, 500);
        check(after == resumed, name,
              "'.' released while paused: the farmer walked on from column " +
                  std::to_string(resumed) + " to " + std::to_string(after));
    }
    game.send("q");
    game.run(1000);
    check(game.ended, name, "q did not end the game");
    check(game.ended && WIFEXITED(game.status) && WEXITSTATUS(game.status) == 0, name,
          describe(game.status));
    check(game.term.flags.empty(), name, "the enhancement was not popped");
}

// One way out of a game with the protocol on: the enhancement is popped before the game leaves
// the alternate screen, and the game ends as it should.
struct WayOut {
    const char *name;
    const char *keys;  // typed, or null
    int signal;        // sent, or 0
    int exit_signal;   // the signal the game must die of, or 0 for exit status 0
};

void leave(const char *program, const WayOut &way) {
    std::printf("-- way out: %s\n", way.name);
    Game game(program, SPEAKS);
    shown = &game.term;
    if (!game.first_frame()) {
        check(false, way.name, "no first frame");
        return;
    }
    check(game.term.flags.size() == 1, way.name, "enhancement not pushed");
    if (way.keys) game.send(way.keys);
    if (way.signal) kill(game.pid, way.signal);
    game.run(1500);
    check(game.ended, way.name, "the game did not end");
    if (!game.ended) return;
    bool right = way.exit_signal
                     ? WIFSIGNALED(game.status) && WTERMSIG(game.status) == way.exit_signal
                     : WIFEXITED(game.status) && WEXITSTATUS(game.status) == 0;
    check(right, way.name, describe(game.status));
    check(game.term.flags.empty(), way.name, "the enhancement was not popped");
    check(!game.term.alternate, way.name, "still on the alternate screen");
    for (const std::string &fault : game.term.faults) check(false, way.name, fault);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH-TO-coopwell-curses\n", argv[0]);
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    play(argv[1], SPEAKS, "kitty protocol: held keys");
    play(argv[1], SILENT, "no answer: latching keys");
    play(argv[1], NO_RELEASES, "no release events: latching keys");

    static const WayOut ways[] = {
        {"q", "\033[113u", 0, 0},
        {"shift+q", "\033[113;2u", 0, 0},
        {"Esc", "\033[27u", 0, 0},
        {"ctrl+c", "\033[99;5u", 0, SIGINT},
        {"SIGTERM", nullptr, SIGTERM, SIGTERM},
        {"SIGSEGV", nullptr, SIGSEGV, SIGSEGV},
        {"SIGHUP", nullptr, SIGHUP, SIGHUP},
    };
    for (const WayOut &way : ways) leave(argv[1], way);

    std::printf(failures ? "FAIL: %d checks\n" : "PASS\n", failures);
    return failures ? 1 : 0;
}
