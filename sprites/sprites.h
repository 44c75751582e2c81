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
// The label of the banner the SDL programs show while the game is paused.
extern const Sprite SPRITE_PAUSED;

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

// Which banner a held picture shows: set by the program when the game is held.
enum { HELD_PAUSED = 1, HELD_TURN = 2 };
extern int held_banner;
// The banner of held_banner: PausedBanner, or TurnBanner for the player in play.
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
