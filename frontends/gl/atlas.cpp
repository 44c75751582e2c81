// The texture atlas: every sprite the front-end uses, expanded into texels of one colour and
// packed into a 128 x 128 staging image in shelves. The upload to GL is in gl.cpp.
#include <cstdlib>
#include <new>

#include "gl.h"
#include "sdl_layer.h"

uint8_t tex_buffer[ATLAS_SIZE * ATLAS_SIZE * 4];
int tex_x, tex_y, tex_h;

GlTexture *gltex_cage_open, *gltex_cage_closed;
GlTexture *gltex_big_duck_l1, *gltex_big_duck_l2, *gltex_big_duck_r1, *gltex_big_duck_r2;
GlTexture *gltex_duck[10];
GlTexture *gltex_player_r[4], *gltex_player_l[4], *gltex_player_up[4];
GlTexture *gltex_wall, *gltex_ladder, *gltex_egg, *gltex_grain;
GlTexture *gltex_score, *gltex_blank, *gltex_player, *gltex_level, *gltex_bonus, *gltex_time;
GlTexture *gltex_digit[10], *gltex_line_digit[10];
GlTexture *gltex_lift, *gltex_hat;

// Writes every texel of the sprite's rectangle: the colour everywhere, so that blending at the
// edge of a set bit never pulls in black, and alpha only under set bits.
static void ExpandSprite(const Sprite *sprite, uint32_t color) {
    const int row_bytes = sprite->width / 8;
    for (int r = 0; r < sprite->height; r++) {
        uint8_t *texel = &tex_buffer[((tex_y + r) * ATLAS_SIZE + tex_x) * 4];
        for (int c = 0; c < sprite->width; c++, texel += 4) {
            const bool ink = (sprite->bits[r * row_bytes + c / 8] >> (7 - c % 8)) & 1;
            texel[0] = color & 0xFF;
            texel[1] = (color >> 8) & 0xFF;
            texel[2] = (color >> 16) & 0xFF;
            texel[3] = ink ? 255 : 0;
        }
    }
}

GlTexture *LoadTexture(const Sprite *sprite, uint32_t color) {
    // Shelves: left to right in call order, no sorting and no search for gaps. A sprite that
    // ends exactly on the right edge still fits.
    if (tex_x + sprite->width > ATLAS_SIZE) {
        tex_y += tex_h;
        tex_h = 0;
        tex_x = 0;
    }
    if (sprite->height > tex_h) tex_h = sprite->height;
    // The sprite set is fixed, so running out of rows is a broken build, not a user error.
    if (tex_y + tex_h > ATLAS_SIZE) std::abort();

    ExpandSprite(sprite, color);

    GlTexture *e = new (std::nothrow) GlTexture;
    if (!e) die("Out of memory for a texture atlas entry\n");
    e->width = sprite->width;
    e->height = sprite->height;
    e->left = tex_x / float(ATLAS_SIZE);
    e->right = e->left + sprite->width / float(ATLAS_SIZE);
    e->top = tex_y / float(ATLAS_SIZE);
    e->bottom = e->top + sprite->height / float(ATLAS_SIZE);
    e->color = color;

    tex_x += sprite->width;
    return e;
}

void PackTextures() {
    // This order fixes where every sprite lands; the tests know the resulting places.
    gltex_cage_open = LoadTexture(&SPRITE_CAGE_OPEN, sdl_yellow);
    gltex_cage_closed = LoadTexture(&SPRITE_CAGE_CLOSED, sdl_yellow);

    gltex_big_duck_l1 = LoadTexture(&SPRITE_BIGDUCK_L1, sdl_yellow);
    gltex_big_duck_l2 = LoadTexture(&SPRITE_BIGDUCK_L2, sdl_yellow);
    gltex_big_duck_r1 = LoadTexture(&SPRITE_BIGDUCK_R1, sdl_yellow);
    gltex_big_duck_r2 = LoadTexture(&SPRITE_BIGDUCK_R2, sdl_yellow);

    for (int i = 0; i < 10; i++) gltex_duck[i] = LoadTexture(sprite_duck[i], sdl_blue);

    for (int i = 0; i < 4; i++) {
        gltex_player_r[i] = LoadTexture(sprite_player_r[i], sdl_yellow);
        gltex_player_l[i] = LoadTexture(sprite_player_l[i], sdl_yellow);
        gltex_player_up[i] = LoadTexture(sprite_player_up[i], sdl_yellow);
    }

    gltex_wall = LoadTexture(&SPRITE_WALL, sdl_green);
    gltex_ladder = LoadTexture(&SPRITE_LADDER, sdl_purple);
    gltex_egg = LoadTexture(&SPRITE_EGG, sdl_yellow);
    gltex_grain = LoadTexture(&SPRITE_GRAIN, sdl_purple);

    gltex_score = LoadTexture(&SPRITE_SCORE, sdl_purple);
    gltex_blank = LoadTexture(&SPRITE_BLANK, sdl_purple);
    gltex_player = LoadTexture(&SPRITE_PLAYER, sdl_purple);
    gltex_level = LoadTexture(&SPRITE_LEVEL, sdl_purple);
    gltex_bonus = LoadTexture(&SPRITE_BONUS, sdl_purple);
    gltex_time = LoadTexture(&SPRITE_TIME, sdl_purple);

    // Black ink: the digits show on the inked boxes of the labels and the score box.
    for (int i = 0; i < 10; i++) gltex_digit[i] = LoadTexture(&sprite_digit[i], sdl_black);

    gltex_lift = LoadTexture(&SPRITE_LIFT, sdl_yellow);
    gltex_hat = LoadTexture(&SPRITE_HAT, sdl_yellow);

    // The scores of the players not in play, which have no inked box under them.
    for (int i = 0; i < 10; i++) gltex_line_digit[i] = LoadTexture(&sprite_digit[i], sdl_purple);
}
