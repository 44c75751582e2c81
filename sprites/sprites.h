// The 1-bit bitmaps of the two 2D front-ends. A set bit is ink, a clear bit is transparent; each
// row starts on a fresh byte, most significant bit leftmost. Colour is chosen by each use.
#pragma once

#include <cstdint>

struct Sprite {
    uint8_t width;  // a multiple of 8
    uint8_t height;
    uint8_t bits[144];  // rows top first; bytes past height * width / 8 are zero
};

extern const Sprite SPRITE_WALL, SPRITE_LADDER, SPRITE_EGG, SPRITE_GRAIN, SPRITE_LIFT;
extern const Sprite SPRITE_PLAYER_R, SPRITE_PLAYER_R2, SPRITE_PLAYER_R3;
extern const Sprite SPRITE_PLAYER_L, SPRITE_PLAYER_L2, SPRITE_PLAYER_L3;
extern const Sprite SPRITE_PLAYER_UP, SPRITE_PLAYER_UP2, SPRITE_PLAYER_UP3;
extern const Sprite SPRITE_BIGDUCK_R1, SPRITE_BIGDUCK_R2, SPRITE_BIGDUCK_L1, SPRITE_BIGDUCK_L2;
extern const Sprite SPRITE_CAGE_CLOSED, SPRITE_CAGE_OPEN;
extern const Sprite SPRITE_DUCK_R, SPRITE_DUCK_R2, SPRITE_DUCK_L, SPRITE_DUCK_L2;
extern const Sprite SPRITE_DUCK_UP, SPRITE_DUCK_UP2;
extern const Sprite SPRITE_DUCK_EAT_R, SPRITE_DUCK_EAT_R2, SPRITE_DUCK_EAT_L, SPRITE_DUCK_EAT_L2;
extern const Sprite SPRITE_SCORE, SPRITE_BLANK, SPRITE_PLAYER, SPRITE_LEVEL, SPRITE_BONUS,
    SPRITE_TIME, SPRITE_HAT;
// The label of the banner the SDL programs show while the game is paused, the heading of the
// table of the best games at a game over, and its mark of a game helped along ("A").
extern const Sprite SPRITE_PAUSED, SPRITE_BEST, SPRITE_ASSISTED;

extern const Sprite sprite_digit[10];

// Indexed by DuckSprite(i).
extern const Sprite *const sprite_duck[10];
// Indexed by the walking/climbing step: stand, step, stand, other step.
extern const Sprite *const sprite_player_r[4];
extern const Sprite *const sprite_player_l[4];
extern const Sprite *const sprite_player_up[4];

// The farmer's picture for the current state of the core: the table by player_face, indexed by
// PlayerStep() (shared by both 2D front-ends; defined in frames.cpp, not in the data).
const Sprite *PlayerSprite();

// The banner over the picture while the game is paused: SPRITE_PAUSED at twice its size on a
// black box with a margin of two units, in the middle of the map. Playfield units, y upward;
// (BANNER_X, BANNER_Y) is the box's top-left corner.
constexpr int BANNER_X = 53;
constexpr int BANNER_Y = 111;
constexpr int BANNER_WIDTH = 54;
constexpr int BANNER_HEIGHT = 22;
// Receives one rectangle of the banner: top-left corner, size, and ink (0 black, 1 the label).
using BannerFill = void (*)(int x, int y, int width, int height, int ink);
// Hands over the banner as rectangles in drawing order: the box, then each inked pixel of the
// label as a 2 x 2 square. Later rectangles cover earlier ones.
void PausedBanner(BannerFill fill);

// Between two players' turns the held picture says whose turn it is: "PLAYER" and the number in
// the score line's lettering, twice its size, on a box as high as the pause banner and wider.
constexpr int TURN_BANNER_X = 46;
constexpr int TURN_BANNER_WIDTH = 68;
void TurnBanner(BannerFill fill, int player);

// The table of the best games as a held picture shows it, set by the program: one row per entry,
// best first; `marked` for the entries of the game just ended.
struct HeldScore {
    long score;
    int level;
    int player;
    int players;
    bool assisted;
    bool marked;
};
constexpr int HELD_SCORES_MAX = 10;
extern HeldScore held_scores[HELD_SCORES_MAX];
extern int held_score_count;

// The table over the picture: a black box across the map with a heading (the sprite, twice its
// size, as the pause banner's label) and a row per entry in the score line's lettering: the
// place, the score, LEVEL and its number, PLAYER and the number in a game of several, and a
// letter A for a game that was helped along. A marked row is inked whole, its letters cut out.
constexpr int SCORES_X = 11;
constexpr int SCORES_WIDTH = 138;
constexpr int SCORES_ROW = 9;
void ScoresBanner(BannerFill fill, const Sprite &heading);
// The box ScoresBanner fills, for a program that must put back what was under it.
void ScoresBox(int *x, int *y, int *width, int *height);

// Which banner a held picture shows: set by the program when the game is held.
enum { HELD_PAUSED = 1, HELD_TURN = 2, HELD_OVER = 3 };
extern int held_banner;
// The banner of held_banner: TurnBanner for the player in play; at a game over the table under
// the heading BEST; while paused the table under PAUSED, or PausedBanner alone while the table is
// empty.
void HeldBanner(BannerFill fill);

// The score line as the sprite scene draws it (coopwell-gl's status lines): each piece a sprite,
// its top-left corner in playfield units (hud.h's places and rows, y upward) and its ink. Handed
// over in drawing order; a later piece's ink covers what is under it, its clear bits leave it.
// The labels and the box of the player in play are inked in the line's purple with the letters
// left clear; digits on a box are cut out of it in black; the waiting players' digits are purple
// on the black picture; the hats yellow.
enum ScoreInk { INK_PURPLE, INK_BLACK, INK_YELLOW };
using ScorePiece = void (*)(const Sprite &sprite, int x, int y, ScoreInk ink, void *context);
void ScoreLine(ScorePiece piece, void *context);
