/*
 * Draws the game as coloured text on a curses screen, reading the game's shared state and changing
 * none of it. RenderFrame paints the map, then the moving things over it, then the status text,
 * and refreshes. draw_held is the picture for a stopped game: it calls RenderFrame, then lays a
 * banner, and possibly the table of best games, on top. read_size must run at the start and after
 * a resize, since it sets too_small, which makes draw_held show the size message instead;
 * RenderFrame does not test it.
 */
#include "draw.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "coopwell.h"

// Two lines of two columns each, the width of one map tile. The upper line shows the direction.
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

// Numbered from 1 because curses keeps pair 0 for the terminal's default colours.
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

// If the ioctl fails or reports zero, curses keeps the size it had. The clear matters because
// RenderFrame never erases: without it, remains of the old layout would stay outside the cells it
// rewrites.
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
        // width and cut are byte offsets, columns counts characters; they differ because the UTF-8
        // multiplication sign is two bytes but one column.
        int width = 0, cut = 0, columns = 0;
        for (int i = 0; s[i] != '\0'; i++) {
            if ((static_cast<unsigned char>(s[i]) & 0xc0) == 0x80) continue;  // UTF-8 tail
            if (columns == COLS) break;
            columns++;
            width = i + 1;
            if (s[i] == ' ') cut = i;
        }
        while ((static_cast<unsigned char>(s[width]) & 0xc0) == 0x80) width++;
        // Text remains, so break at the last space that fitted. With 20 columns the first 20
        // characters end inside "terminal", cut is 16, and the line becomes "coopwell needs a". A
        // word wider than the terminal has no space to break at and is split at the edge.
        if (s[width] != '\0' && cut > 0) width = cut;
        mvaddnstr(line, 0, s, width);
        s += width;
        while (*s == ' ') s++;
    }
    refresh();
}

// The longest of the three banners: draw_held sizes its buffer by this one, so a longer text
// elsewhere would be cut short.
static const char pause_banner[] = " Paused: p or a game key goes on ";

std::vector<TableLine> table_lines;

// turn is a player number counted from 1, or 0 for none, and takes precedence over the flag. An
// empty table gets a box only when over is set; a plain pause then shows just the banner.
void draw_held(int turn, bool over) {
    if (too_small) {
        draw_size_message();
        return;
    }
    RenderFrame();
    attrset(A_REVERSE | A_BOLD);
    char banner[sizeof pause_banner];
    if (turn) {
        std::snprintf(banner, sizeof banner, " PLAYER %d: a game key goes on ", turn);
    } else if (over) {
        std::snprintf(banner, sizeof banner, " BEST GAMES: a game key goes on ");
    } else {
        std::snprintf(banner, sizeof banner, "%s", pause_banner);
    }
    if (turn || (!over && table_lines.empty())) {
        mvaddstr(NEED_LINES / 2, (NEED_COLUMNS - int(std::strlen(banner))) / 2, banner);
        refresh();
        return;
    }
    // The banner above the table, both in a box across the map.
    const int rows = int(table_lines.size()) + (table_lines.empty() ? 3 : 2);
    // Ten entries make 12 rows: banner, a blank row, then the entries from row 2. An empty table
    // makes 3: banner, its message, a blank row.
    const int top = (NEED_LINES - rows) / 2;
    mvaddstr(top, (NEED_COLUMNS - int(std::strlen(banner))) / 2, banner);
    char line[NEED_COLUMNS + 1];
    for (int i = 1; i < rows; i++) {
        std::string text;
        bool marked = false;
        if (table_lines.empty() && i == 1) text = "no game in the table yet";
        if (i >= 2 && size_t(i - 2) < table_lines.size()) {
            text = table_lines[size_t(i - 2)].text;
            marked = table_lines[size_t(i - 2)].marked;
        }
        // Padded and cut to the full map width, so each row covers the map drawn beneath it.
        std::snprintf(line, sizeof line, "  %-*.*s", NEED_COLUMNS - 2, NEED_COLUMNS - 2,
                      text.c_str());
        attrset(marked ? A_REVERSE | A_BOLD : A_NORMAL);
        mvaddstr(top + i, 0, line);
    }
    refresh();
}

// ---------------------------------------------------------------------------------------------
// The status line, where the terminal has room beside the map's 40 x 25.

// Player p's six shown score digits.
static void score_text(int p, char out[7]) {
    // The two leading digits are skipped, so a score shows modulo one million. A hundred points,
    // held at digit 5, gives "000100".
    for (int i = 0; i < 6; i++) out[i] = char('0' + all_player_data[p].score[2 + i]);
    out[6] = 0;
}

static void draw_status() {
    const bool right = COLS >= STATUS_RIGHT_COLUMNS;
    if (!right && LINES < STATUS_BELOW_LINES) return;
    char score[7];
    score_text(current_player, score);
    const int level_number = current_level + 1;
    // The bonus counts in tens; the timer's digits as they are.
    const char bonus_text[5] = {char('0' + bonus[0]), char('0' + bonus[1]), char('0' + bonus[2]),
                                '0', 0};
    const char time_text[4] = {char('0' + timer_ticks[0]), char('0' + timer_ticks[1]),
                               char('0' + timer_ticks[2]), 0};
    const int lives = all_player_data[current_player].lives;
    char line[64];
    attrset(COLOR_PAIR(PAIR_MAGENTA) | A_BOLD);
    if (right) {
        // A column of its own right of the map, one thing a line.
        const int x = NEED_COLUMNS + 1;
        char text[6][24];
        std::snprintf(text[0], sizeof text[0], "PLAYER %d", current_player + 1);
        std::snprintf(text[1], sizeof text[1], "SCORE %s", score);
        std::snprintf(text[2], sizeof text[2], "LIVES %d", lives);
        std::snprintf(text[3], sizeof text[3], "LEVEL %02d", level_number);
        std::snprintf(text[4], sizeof text[4], "BONUS %s", bonus_text);
        std::snprintf(text[5], sizeof text[5], "TIME  %s", time_text);
        for (int i = 0; i < 6 && i < LINES; i++) {
            // Cleared first, as a text that got shorter, such as lives going from 10 to 9, would
            // leave its last character behind.
            move(i, x);
            clrtoeol();
            mvaddnstr(i, x, text[i], COLS - x);
        }
        // Every player's score and lives, the one in play marked.
        for (int p = 0; p < num_players && 7 + p < LINES; p++) {
            char other[7];
            score_text(p, other);
            std::snprintf(line, sizeof line, "%c%d %s x%d", p == current_player ? '>' : ' ', p + 1,
                          other, all_player_data[p].lives);
            move(7 + p, x);
            clrtoeol();
            mvaddnstr(7 + p, x, line, COLS - x);
        }
        return;
    }
    // Below the map: the player in play on line 25, the others on line 26 when there is one.
    std::snprintf(line, sizeof line, "P%d %s x%d LV%02d BONUS %s TIME %s", current_player + 1,
                  score, lives, level_number, bonus_text, time_text);
    move(NEED_LINES, 0);
    clrtoeol();
    mvaddnstr(NEED_LINES, 0, line, COLS);
    if (num_players < 2 || LINES <= NEED_LINES + 1) return;
    int at = 0;
    move(NEED_LINES + 1, 0);
    clrtoeol();
    for (int p = 0; p < num_players; p++) {
        if (p == current_player) continue;
        char other[7];
        score_text(p, other);
        std::snprintf(line, sizeof line, "P%d %s x%d", p + 1, other, all_player_data[p].lives);
        // Stops at the first player who does not fit whole. Entries of 12 characters start at
        // columns 0, 14 and 28, so three exactly fill 40 columns.
        if (at + int(std::strlen(line)) > COLS) break;
        mvaddstr(NEED_LINES + 1, at, line);
        at += int(std::strlen(line)) + 2;
    }
}

// A moving thing's picture corner (x, y) to its top line and first column.
static int line_of(int y) {
    return 25 - (y >> 3);
}
// Four units to a column, so a tile of eight units is two columns: x 152 gives column 38.
static int column_of(int x) {
    return x >> 2;
}

void RenderFrame() {
    for (int r = 0; r < MAP_HEIGHT; r++) {
        move(24 - r, 0);
        for (int c = 0; c < MAP_WIDTH; c++) {
            int t = levelmap[c + MAP_WIDTH * r];
            // Tested before the wall, because a floor tile with a ladder through it carries both
            // bits and must show the ladder.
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
                // Blanks have to be written too: they wipe whatever moving thing stood here in the
                // last frame.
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

    draw_status();
    refresh();
}

// Nothing to prepare, since RenderFrame repaints the whole map each time.
void RenderBackground() {}
