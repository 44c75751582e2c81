#include "draw.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "coopwell.h"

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

bool too_small;
bool utf8;

void init_colours() {
    if (!has_colors()) return;
    start_color();
    init_pair(PAIR_YELLOW, COLOR_YELLOW, COLOR_BLACK);
    init_pair(PAIR_MAGENTA, COLOR_MAGENTA, COLOR_BLACK);
    init_pair(PAIR_GREEN, COLOR_GREEN, COLOR_BLACK);
    init_pair(PAIR_CYAN, COLOR_CYAN, COLOR_BLACK);
}

void read_size() {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    too_small = LINES < NEED_LINES || COLS < NEED_COLUMNS;
    clear();
}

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

void draw_held() {
    if (too_small) {
        draw_size_message();
        return;
    }
    RenderFrame();
    attrset(A_REVERSE | A_BOLD);
    mvaddstr(NEED_LINES / 2, (NEED_COLUMNS - int(sizeof pause_banner - 1)) / 2, pause_banner);
    refresh();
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
