// The 4-bit picture and the drawing callbacks of coopwell-sdl. The picture is never redrawn as a
// whole during play: every change the core reports toggles exactly the pixels of the thing that
// changed, so drawing the same sprite twice in the same place puts back what was under it.
#include <algorithm>
#include <cstring>

#include "hud.h"
#include "raster.h"

uint8_t pixels[PICTURE_HEIGHT][PICTURE_WIDTH];

// The rows of the status lines in the picture (the places across are in hud.h): the first
// line's labels and digits and its hats, the second line's labels and digits.
constexpr int SCORE_LABEL_Y = 248, SCORE_DIGIT_Y = 247, HAT_Y = 238;
constexpr int LINE2_LABEL_Y = 232, LINE2_DIGIT_Y = 231;
const Sprite *player_sprite = nullptr;

// ---------------------------------------------------------------------------------------------
// What changed since the window was last brought up to date.

static constexpr PictureRect WHOLE_PICTURE = {0, 0, PICTURE_WIDTH, PICTURE_HEIGHT};
// Starts as everything: the window has shown nothing yet.
static PictureRect changed[MAX_CHANGED_RECTS] = {WHOLE_PICTURE};
static int changed_count = 1;
static bool changed_all = true;

// Rectangles this close are taken as one: a sprite erased and drawn a step away, or the digits
// of one counter, are then copied and presented in one piece.
static constexpr int MERGE_GAP = 4;

static bool near(const PictureRect &a, const PictureRect &b) {
    return a.x0 <= b.x1 + MERGE_GAP && b.x0 <= a.x1 + MERGE_GAP && a.y0 <= b.y1 + MERGE_GAP &&
           b.y0 <= a.y1 + MERGE_GAP;
}

static void note_change(PictureRect r) {
    if (changed_all) return;
    // Fold in every rectangle near the new one; the union may then reach others, so look again.
    for (int i = 0; i < changed_count;) {
        if (!near(changed[i], r)) {
            i++;
            continue;
        }
        r.x0 = std::min(r.x0, changed[i].x0);
        r.y0 = std::min(r.y0, changed[i].y0);
        r.x1 = std::max(r.x1, changed[i].x1);
        r.y1 = std::max(r.y1, changed[i].y1);
        changed[i] = changed[--changed_count];
        i = 0;
    }
    if (changed_count == MAX_CHANGED_RECTS) {
        // More separate changes than any frame of play makes: copy everything.
        changed_all = true;
        changed[0] = WHOLE_PICTURE;
        changed_count = 1;
        return;
    }
    changed[changed_count++] = r;
}

bool picture_changed() {
    return changed_count > 0;
}

int take_changed_rects(PictureRect *out) {
    int n = changed_count;
    for (int i = 0; i < n; i++) out[i] = changed[i];
    changed_count = 0;
    changed_all = false;
    return n;
}

// ---------------------------------------------------------------------------------------------
// The blitter.

void Do_RenderSprite(int x, int y, const Sprite *sprite, int ink) {
    const int width = sprite->width;
    const int bytes_per_row = width / 8;
    const int top = PICTURE_HEIGHT - 1 - y;
    // Only the columns that land in the picture. The game keeps every set bit inside it, but a
    // free big duck can fly above the top, and nothing must ever be written outside `pixels`.
    const int first_col = x < 0 ? -x : 0;
    const int end_col = x + width > PICTURE_WIDTH ? PICTURE_WIDTH - x : width;
    if (first_col >= end_col) return;
    const int first_row = top < 0 ? 0 : top;
    const int end_row =
        top + sprite->height > PICTURE_HEIGHT ? PICTURE_HEIGHT : top + sprite->height;
    if (first_row >= end_row) return;
    note_change({x + first_col, first_row, x + end_col, end_row});
    const uint8_t *bits = sprite->bits;
    for (int r = 0; r < sprite->height; r++, bits += bytes_per_row) {
        const int row = top + r;
        if (row < 0) continue;
        if (row >= PICTURE_HEIGHT) break;
        uint8_t *out = pixels[row];
        for (int c = first_col; c < end_col; c++) {
            if (bits[c >> 3] & (0x80 >> (c & 7))) out[x + c] ^= static_cast<uint8_t>(ink);
        }
    }
}

void Do_RenderDigit(int x, int y, int digit) {
    Do_RenderSprite(x, y, &sprite_digit[digit], INK_LINE);
}

// ---------------------------------------------------------------------------------------------
// The callbacks.

void ErasePlayer() {
    // The farmer's face, mode or movement may have changed since he was drawn: remove the
    // picture that was drawn, not the one his state would choose now.
    if (player_sprite) Do_RenderSprite(player_x, player_y, player_sprite, INK_FARMER);
}

void DrawPlayer() {
    player_sprite = PlayerSprite();
    Do_RenderSprite(player_x, player_y, player_sprite, INK_FARMER);
}

void DrawTimer(int digit) {
    Do_RenderDigit(hud::timer_digit_x(digit), LINE2_DIGIT_Y, timer_ticks[digit]);
}

void DrawBonus(int digit) {
    Do_RenderDigit(hud::bonus_digit_x(digit), LINE2_DIGIT_Y, bonus[digit]);
}

void DrawScore(int digit, int old_value, int new_value) {
    // The two highest digits are kept but never shown.
    if (digit < 2) return;
    int x = hud::score_digit_x(current_player, digit - 2);
    Do_RenderDigit(x, SCORE_DIGIT_Y, old_value);
    Do_RenderDigit(x, SCORE_DIGIT_Y, new_value);
}

void DrawTile(int x, int y, int value) {
    const Sprite *sprite;
    int ink;
    if (value & TILE_LADDER) {
        sprite = &SPRITE_LADDER;
        ink = INK_LINE;
    } else if (value & TILE_WALL) {
        sprite = &SPRITE_WALL;
        ink = INK_WALL;
    } else if (value & TILE_EGG) {
        sprite = &SPRITE_EGG;
        ink = INK_EGG;
    } else if (value & TILE_GRAIN) {
        sprite = &SPRITE_GRAIN;
        ink = INK_LINE;
    } else {
        internal_error("DrawTile: a tile value with nothing to draw");
    }
    Do_RenderSprite(8 * x, 8 * y + 7, sprite, ink);
}

void DrawBigDuck() {
    static const Sprite *const frames[4] = {&SPRITE_BIGDUCK_R1, &SPRITE_BIGDUCK_R2,
                                            &SPRITE_BIGDUCK_L1, &SPRITE_BIGDUCK_L2};
    Do_RenderSprite(big_duck_x, big_duck_y, frames[BigDuckFrame()], INK_FARMER);
}

void DrawDuck(int i) {
    int f = DuckSprite(i);
    if (f < 0 || f > 9) internal_error("DrawDuck: duck frame out of range");
    Do_RenderSprite(DuckPictureX(i, f), duck[i].y, sprite_duck[f], INK_DUCK);
}

void DrawLife(int n) {
    // Life n is the n-th hat.
    if (n > hud::MAX_HATS) return;
    Do_RenderSprite(hud::hat_x(current_player, n - 1), HAT_Y, &SPRITE_HAT, INK_FARMER);
}

void DrawLift(int x, int y) {
    Do_RenderSprite(x, y, &SPRITE_LIFT, INK_EGG);
}

void ClearScreen() {
    std::memset(pixels, 0, sizeof pixels);
    changed_all = true;
    changed[0] = WHOLE_PICTURE;
    changed_count = 1;
}

const RasterOps raster_4bit = {
    ErasePlayer, DrawPlayer, DrawTimer, DrawBonus, DrawScore,   DrawTile,
    DrawBigDuck, DrawDuck,   DrawLife,  DrawLift,  ClearScreen,
};

// ---------------------------------------------------------------------------------------------
// The score line and the cage.

void DrawLives(int p) {
    const PlayerData &data = all_player_data[p];
    for (int i = 0; i < hud::SCORE_DIGITS; i++)
        Do_RenderDigit(hud::score_digit_x(p, i), SCORE_DIGIT_Y, data.score[i + 2]);
    int hats = data.lives > hud::MAX_HATS ? hud::MAX_HATS : data.lives;
    for (int j = 0; j < hats; j++)
        Do_RenderSprite(hud::hat_x(p, j), HAT_Y, &SPRITE_HAT, INK_FARMER);
}

void DrawHUD() {
    Do_RenderSprite(hud::SCORE_LABEL_X, SCORE_LABEL_Y, &SPRITE_SCORE, INK_LINE);
    // The current player's digits are drawn over this box in the same ink: they show as holes.
    Do_RenderSprite(hud::player_box_x(current_player), SCORE_LABEL_Y, &SPRITE_BLANK, INK_LINE);
    for (int p = 0; p < num_players; p++) DrawLives(p);

    Do_RenderSprite(hud::PLAYER_LABEL_X, LINE2_LABEL_Y, &SPRITE_PLAYER, INK_LINE);
    Do_RenderDigit(hud::PLAYER_DIGIT_X, LINE2_DIGIT_Y, current_player + 1);

    Do_RenderSprite(hud::LEVEL_LABEL_X, LINE2_LABEL_Y, &SPRITE_LEVEL, INK_LINE);
    int n = current_level + 1;
    if (n >= 100) Do_RenderDigit(hud::level_digit_x(2), LINE2_DIGIT_Y, n / 100);
    Do_RenderDigit(hud::level_digit_x(1), LINE2_DIGIT_Y, (n / 10) % 10);
    Do_RenderDigit(hud::level_digit_x(0), LINE2_DIGIT_Y, n % 10);

    Do_RenderSprite(hud::BONUS_LABEL_X, LINE2_LABEL_Y, &SPRITE_BONUS, INK_LINE);
    for (int i = 0; i < 3; i++) Do_RenderDigit(hud::bonus_digit_x(i), LINE2_DIGIT_Y, bonus[i]);
    Do_RenderDigit(hud::bonus_digit_x(3), LINE2_DIGIT_Y, 0);  // the bonus counts in tens

    Do_RenderSprite(hud::TIME_LABEL_X, LINE2_LABEL_Y, &SPRITE_TIME, INK_LINE);
    // The level has just started, so the timer's two lower digits are 0.
    Do_RenderDigit(hud::timer_digit_x(0), LINE2_DIGIT_Y, timer_ticks[0]);
    Do_RenderDigit(hud::timer_digit_x(1), LINE2_DIGIT_Y, 0);
    Do_RenderDigit(hud::timer_digit_x(2), LINE2_DIGIT_Y, 0);
}

void DrawCage() {
    Do_RenderSprite(hud::CAGE_X, hud::CAGE_Y,
                    have_big_duck ? &SPRITE_CAGE_OPEN : &SPRITE_CAGE_CLOSED, INK_FARMER);
}

// The map, the score line with the timer as it now stands, the cage, the lift, the big duck, the
// ducks, the farmer as his state now chooses him, and the current player's last life taken off
// the row of hats. The cage is drawn as the level started: it stays shut on the picture while
// the big duck is out, as the drawing calls leave it.
void DrawWholePicture() {
    ClearScreen();
    for (int y = 0; y < MAP_HEIGHT; y++)
        for (int x = 0; x < MAP_WIDTH; x++)
            if (int v = levelmap[x + MAP_WIDTH * y]) DrawTile(x, y, v);
    DrawHUD();
    for (int i = 1; i < 3; i++) {  // the score line shows the timer's lower digits as at the start
        Do_RenderDigit(145 + 5 * i, 231, 0);
        DrawTimer(i);
    }
    DrawCage();
    if (have_lift) {
        DrawLift(lift_x, lift_y[0]);
        DrawLift(lift_x, lift_y[1]);
    }
    DrawBigDuck();
    for (int i = 0; i < num_ducks; i++) DrawDuck(i);
    DrawPlayer();
    DrawLife(all_player_data[current_player].lives);
}

// ---------------------------------------------------------------------------------------------
// The palette and the enlarged copy.

const uint8_t raster_palette[16][3] = {
    {0, 0, 0},     {255, 255, 0}, {255, 0, 255}, {0, 255, 0},    // background and scenery
    {255, 255, 0}, {255, 255, 0}, {255, 255, 0}, {255, 255, 0},  // the farmer over anything
    {0, 255, 255}, {0, 255, 255}, {0, 255, 255}, {0, 255, 255},  // ducks over the scenery
    {255, 255, 0}, {255, 255, 0}, {255, 255, 0}, {255, 255, 0},  // a duck over the farmer
};

bool row_left_out(int row) {
    return row <= 6 || row == 19 || row == 20 || row == 21 || row == 32 || row == 33 || row >= 252;
}

int window_row(int row, int aspect_hack) {
    if (!aspect_hack) return row;
    int shown = 0;
    for (int r = 0; r < row; r++) shown += row_left_out(r) ? 0 : 1;
    return shown;
}

// Part of a picture row widened to `Block` bytes per pixel; a constant block size lets the
// compiler turn each pixel's run into a few plain stores.
template <int Block>
static void widen_row(uint8_t *out, const uint8_t *in, int count) {
    for (int c = 0; c < count; c++, out += Block) std::memset(out, in[c], Block);
}

using WidenFn = void (*)(uint8_t *, const uint8_t *, int);
static constexpr WidenFn widen_for_scale[10] = {
    nullptr,       widen_row<2>,  widen_row<4>,  widen_row<6>,  widen_row<8>,
    widen_row<10>, widen_row<12>, widen_row<14>, widen_row<16>, widen_row<18>,
};

void copy_picture_rect(uint8_t *dst, int pitch, int scale, int aspect_hack, const PictureRect &r) {
    const WidenFn widen = widen_for_scale[scale];
    const int count = r.x1 - r.x0;
    const int bytes = count * 2 * scale;
    dst += window_row(r.y0, aspect_hack) * scale * pitch + r.x0 * 2 * scale;
    for (int row = r.y0; row < r.y1; row++) {
        if (aspect_hack && row_left_out(row)) continue;
        // Widen the row once, then repeat the widened row for the block's other rows.
        uint8_t *first = dst;
        widen(first, &pixels[row][r.x0], count);
        dst += pitch;
        for (int k = 1; k < scale; k++, dst += pitch) std::memcpy(dst, first, bytes);
    }
}

void copy_picture(uint8_t *dst, int pitch, int scale, int aspect_hack) {
    copy_picture_rect(dst, pitch, scale, aspect_hack, WHOLE_PICTURE);
}
