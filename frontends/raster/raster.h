// The software raster front-end's picture: a 160 x 256 buffer of 4-bit colour indices that the
// core changes through the drawing callbacks, and the enlarged copy that puts it in a window.
// Nothing here needs SDL, so tests can draw and copy without a display.
#pragma once

#include <cstdint>

#include "coopwell.h"
#include "sprites.h"

constexpr int PICTURE_WIDTH = 160;
constexpr int PICTURE_HEIGHT = 256;

// Row 0 is the top. Playfield point (x, y) is pixels[255 - y][x]. Only the low four bits are
// ever set: each is one ink, and overlapping things combine by exclusive-or.
extern uint8_t pixels[PICTURE_HEIGHT][PICTURE_WIDTH];

// The farmer picture that DrawPlayer drew last (null before the first), for ErasePlayer.
extern const Sprite *player_sprite;

// The drawing table the core calls; coopwell-sdl points `raster` at it.
extern const RasterOps raster_4bit;

// The inks, one bit each so that any overlap can still be told apart by the palette.
enum : int {
    INK_EGG = 1,   // eggs and lift platforms
    INK_LINE = 2,  // ladders, grain, digits and the score line
    INK_WALL = 3,
    INK_FARMER = 4,  // the farmer, the big duck, the cage and the life hats
    INK_DUCK = 8,
};

// Toggles `sprite` with its top-left corner at playfield (x, y): every set bit exclusive-ors
// `ink` into the pixel under it. Bits that would fall outside the picture are skipped.
void Do_RenderSprite(int x, int y, const Sprite *sprite, int ink);
// Toggles digit 0..9 at (x, y) in the score line's ink.
void Do_RenderDigit(int x, int y, int digit);

// The callbacks of raster_4bit (see RasterOps for when the core calls them).
void ErasePlayer();
void DrawPlayer();
void DrawTimer(int digit);
void DrawBonus(int digit);
void DrawScore(int digit, int old_value, int new_value);
void DrawTile(int x, int y, int value);
void DrawBigDuck();
void DrawDuck(int i);
void DrawLife(int n);
void DrawLift(int x, int y);
void ClearScreen();

// The whole picture drawn afresh from the game state: everything on screen as the state now says
// it should be. For a game state put back whole (a rewind), where no drawing call led up to it.
void DrawWholePicture();

// What does not move during play, drawn by RenderBackground: the score line and the cage.
void DrawHUD();
void DrawCage();
// Player p's six shown score digits and up to 8 life hats.
void DrawLives(int p);

// The 16-colour palette (red, green, blue) that turns combined inks into colours: eggs and
// lifts yellow, ladders, grain and the score line purple, walls green, the farmer yellow over
// anything, ducks cyan over the scenery.
extern const uint8_t raster_palette[16][3];

// Rows of the picture left out when the 256 rows are squeezed into 240: above, between and
// below the lines of the score line, and the map's always-empty bottom row.
bool row_left_out(int row);

// A part of the picture: columns x0 to x1 - 1, rows y0 to y1 - 1 (row 0 at the top).
struct PictureRect {
    int x0, y0, x1, y1;
};
constexpr int MAX_CHANGED_RECTS = 32;
// The parts of the picture that the drawing callbacks changed since the last call (at most
// MAX_CHANGED_RECTS, written to `out`, nearby changes joined into one); forgets them. After
// ClearScreen, and before the first call, the whole picture.
int take_changed_rects(PictureRect *out);
// Whether the drawing callbacks changed anything since the last take_changed_rects.
bool picture_changed();

// Where picture row `row` lands in the window, in picture rows: the rows above it that are
// shown.
int window_row(int row, int aspect_hack);

// Copies the part `r` of the picture to its place on an 8-bit surface, as copy_picture does.
void copy_picture_rect(uint8_t *dst, int pitch, int scale, int aspect_hack, const PictureRect &r);

// Copies the picture to an 8-bit surface at `dst` (rows `pitch` bytes apart), each picture
// pixel 2*scale bytes wide and scale rows high, leaving out row_left_out() rows when
// aspect_hack is nonzero. scale is 1 to 9; the surface must hold 320*scale x (240 or 256)*scale
// bytes.
void copy_picture(uint8_t *dst, int pitch, int scale, int aspect_hack);
