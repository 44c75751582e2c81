// Where the two 2D programs (coopwell-sdl's raster and coopwell-gl's sprites) put the status
// lines, and which picture each moving thing shows: one set of positions and choices for both.
//
// Across (x), in playfield units, the pieces sit at the same places in both programs. The rows
// differ: the raster counts a picture's rows with the lines the window leaves out, the sprite
// scene places each piece by its own top edge, so each program keeps the two rows of its lines.
#pragma once

#include "coopwell.h"

namespace hud {

// The first line: "SCORE", then a box per player with six digits over it and the hats below.
constexpr int SCORE_LABEL_X = 0;
constexpr int player_box_x(int player) {
    return 27 + 34 * player;
}
// The shown digits of a score are its last six (score[2 + i]); the two highest never show.
constexpr int SCORE_DIGITS = 6;
constexpr int score_digit_x(int player, int i) {
    return player_box_x(player) + 1 + 5 * i;
}
// The line has room for 8 hats per player.
constexpr int MAX_HATS = 8;
constexpr int hat_x(int player, int k) {
    return player_box_x(player) + 4 * k;
}

// The second line: PLAYER n, LEVEL nn (three digits from level 100), BONUS nnn0, TIME nnn.
constexpr int PLAYER_LABEL_X = 0;
constexpr int PLAYER_DIGIT_X = 27;
constexpr int LEVEL_LABEL_X = 36;
// Digit k of the level number counted from the units (0 units, 1 tens, 2 hundreds).
constexpr int level_digit_x(int k) {
    return 69 - 5 * k;
}
constexpr int BONUS_LABEL_X = 78;
// Digit i of the bonus (bonus[i]); the bonus counts in tens, so a fixed 0 follows at i = 3.
constexpr int bonus_digit_x(int i) {
    return 102 + 5 * i;
}
constexpr int TIME_LABEL_X = 126;
constexpr int timer_digit_x(int i) {
    return 145 + 5 * i;
}

// The rows of the sprite scene (coopwell-gl, and coopwell-gl2's score line), in playfield units
// upward, each piece placed by its top edge: the first line's labels and digits and its hats, the
// second line's labels and digits. The whole line takes the top SCORE_LINE_HEIGHT units, down to
// the bottom of the second line's labels (nine units high).
constexpr int SCORE_LABEL_Y = 240, SCORE_DIGIT_Y = 239, HAT_Y = 231;
constexpr int LINE2_LABEL_Y = 228, LINE2_DIGIT_Y = 227;
constexpr int SCORE_LINE_HEIGHT = 240 - (LINE2_LABEL_Y - 9);

// The cage, top-left corner (the same in both programs' units).
constexpr int CAGE_X = 0;
constexpr int CAGE_Y = 220;

}  // namespace hud

// Where duck i's picture starts across: eating to the left, the head reaches into the 8 units in
// front of the body, which stays at duck[i].x.
inline int DuckPictureX(int i, int frame) {
    return duck[i].x - (frame >= 8 ? 8 : 0);
}

// The big duck's picture: 0 and 1 facing right, 2 and 3 facing left, the odd ones with the wings
// in their other place.
inline int BigDuckFrame() {
    return (big_duck_dir == BIG_DUCK_LEFT ? 2 : 0) + (big_duck_frame ? 1 : 0);
}

// The farmer's picture table by the way he faces: 0 right, 1 left, 2 up; indexed by PlayerStep().
inline int FarmerTable() {
    return player_face == FACE_UP ? 2 : player_face == FACE_LEFT ? 1 : 0;
}
