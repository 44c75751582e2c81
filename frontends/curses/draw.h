// What coopwell-curses draws: the game (two columns and one line per tile), the pause banner,
// and the message for a terminal too small to show the game.
#pragma once

#include <string>
#include <vector>

constexpr int NEED_COLUMNS = 40;
constexpr int NEED_LINES = 25;

extern bool too_small;  // the terminal cannot show the game, which is held until it can
extern bool utf8;       // the terminal's characters are UTF-8

// The colour pairs the drawing uses, once curses has started.
void init_colours();
// The terminal's size read again after a resize.
void read_size();
// The held game: the size message, or the picture under the pause banner (or, with `turn`
// nonzero, under the banner that gives the keyboard to player `turn`). With `over` (a game just
// ended) or a table that is not empty, the table of the best games goes under the banner.
void draw_held(int turn = 0, bool over = false);

// The table of the best games as the held screens show it: one line per entry, and whether it is
// one of the game just ended.
struct TableLine {
    std::string text;
    bool marked;
};
extern std::vector<TableLine> table_lines;

// The status line (score, lives, level, bonus, time; with several players every player's score
// and lives) goes below the map from this many lines on, else right of it from this many
// columns on; with neither there is none, and the map is drawn as ever.
constexpr int STATUS_BELOW_LINES = 26;
constexpr int STATUS_RIGHT_COLUMNS = 60;
