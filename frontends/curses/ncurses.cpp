// coopwell-curses: the game in a terminal, drawn with coloured characters. Two columns and one
// line per tile; no score line and no sound output.
#include <curses.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "coopwell.h"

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

// Ctrl-C, a closed terminal or a kill: put the terminal back before going, as a quit key does.
static void restore_and_exit(int sig) {
    endwin();
    signal(sig, SIG_DFL);
    raise(sig);
}

// An internal error aborts: the terminal is restored first all the same.
static void restore_and_abort(int) {
    endwin();
    signal(SIGABRT, SIG_DFL);
    abort();
}

int main() {
    initscr();
    cbreak();
    noecho();
    curs_set(0);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    // Esc quits: don't sit for a second waiting to see whether an escape sequence follows.
    set_escdelay(25);

    start_color();
    init_pair(PAIR_YELLOW, COLOR_YELLOW, COLOR_BLACK);
    init_pair(PAIR_MAGENTA, COLOR_MAGENTA, COLOR_BLACK);
    init_pair(PAIR_GREEN, COLOR_GREEN, COLOR_BLACK);
    init_pair(PAIR_CYAN, COLOR_CYAN, COLOR_BLACK);

    signal(SIGINT, restore_and_exit);
    signal(SIGTERM, restore_and_exit);
    signal(SIGHUP, restore_and_exit);
    signal(SIGABRT, restore_and_abort);

    run_game();
}

void PollKeys() {
    // A terminal reports presses but no releases, so keys latch; a change of mode releases the
    // directions that no longer make sense.
    static int last_mode = 0;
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

    switch (wgetch(stdscr)) {
        case 27:
        case 'q':
        case 'Q':
            endwin();
            exit(0);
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

    struct timespec pause = {0, 30 * 1000 * 1000};
    nanosleep(&pause, nullptr);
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
        const char *const *glyph = d.dir == 2   ? duck_right
                                   : d.dir == 1 ? duck_left
                                   : d.dir == 4 ? duck_up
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

    const char *const *bd = big_duck[big_duck_dir & 1][big_duck_frame & 1];
    for (int i = 0; i < 3; i++) mvaddstr(line_of(big_duck_y) + i, column_of(big_duck_x), bd[i]);

    refresh();
}

void RenderBackground() {}
