// The OpenGL sprite front-end: one RGBA atlas packed from the 1-bit sprites, a static batch of
// quads rebuilt per level, and immediate quads for everything that moves.
//
// The packing (atlas.cpp) and the choice of quads (scene.cpp) need no GL context, so tests can
// check every atlas place, texel and quad without a window. gl.cpp holds the GL side: the
// upload, the draw calls, the frame and the program entry.
#pragma once

#include <cstdint>

#include "sprites.h"

// ---- the atlas (atlas.cpp) ------------------------------------------------------------------

constexpr int ATLAS_SIZE = 128;

// The staging image: 128 rows of 128 texels, red, green, blue, alpha; row 0 first.
extern uint8_t tex_buffer[ATLAS_SIZE * ATLAS_SIZE * 4];

// The shelf cursor: next column on the current shelf, the shelf's top row, its tallest sprite.
extern int tex_x, tex_y, tex_h;

// Colour words: lowest byte red, then green, then blue; the top byte is ignored.
constexpr uint32_t sdl_yellow = 0x0000FFFF;
constexpr uint32_t sdl_purple = 0x00FF00FF;
constexpr uint32_t sdl_green = 0x0000FF00;
constexpr uint32_t sdl_blue = 0x00FFFF00;  // cyan: green and blue both full
constexpr uint32_t sdl_black = 0;

// One atlas entry: size in playfield units and the texture rectangle that covers it. `top` is
// the edge above the sprite's first stored row, so top < bottom.
struct GlTexture {
    float width;
    float height;
    float left;
    float right;
    float top;
    float bottom;
    uint32_t color;  // the colour the sprite was expanded in; drawing does not read it
};

extern GlTexture *gltex_cage_open, *gltex_cage_closed;
extern GlTexture *gltex_big_duck_l1, *gltex_big_duck_l2, *gltex_big_duck_r1, *gltex_big_duck_r2;
extern GlTexture *gltex_duck[10];
extern GlTexture *gltex_player_r[4], *gltex_player_l[4], *gltex_player_up[4];
extern GlTexture *gltex_wall, *gltex_ladder, *gltex_egg, *gltex_grain;
extern GlTexture *gltex_score, *gltex_blank, *gltex_player, *gltex_level, *gltex_bonus, *gltex_time;
extern GlTexture *gltex_digit[10];       // black: on an inked box
extern GlTexture *gltex_line_digit[10];  // purple: on the black picture
extern GlTexture *gltex_lift, *gltex_hat;

// Expands `sprite` in `color` into the staging image at the cursor and returns its new entry.
// Every call makes a new entry, even for a bitmap loaded before. Aborts when the atlas is full.
GlTexture *LoadTexture(const Sprite *sprite, uint32_t color);

// Makes every named entry, in the order that fixes the atlas layout. No GL needed; call once.
void PackTextures();

// ---- the scene (scene.cpp): what to draw, without GL ----------------------------------------

// One vertex of the static batch: screen position and texture coordinate, 16 bytes.
struct SceneVert {
    float x;
    float y;
    float u;
    float v;
};

extern SceneVert *scene_array;
extern int allocated_scene_verts;
extern int scene_verts;

// Appends one vertex, growing the batch by 16 vertices when it is full.
void AddSceneVert(float x, float y, float u, float v);
// Appends the four corners of entry `e` with its top-left corner at (x, y).
void AddSceneSprite(const GlTexture *e, float x, float y);

// Tile indices (c + 20 r) of the eggs and grain of the level laid out last.
constexpr int MAX_ITEMS = 32;
extern int item_pos[MAX_ITEMS];
extern int item_count;

// Rebuilds the batch (status-line labels and fixed digits, walls, ladders, cage) and the item
// list from the current level. RenderBackground is this; it draws nothing itself.
void BuildBackground();

// Receives one sprite of a frame: the entry and its top-left corner.
using SpriteSink = void (*)(const GlTexture *e, float x, float y);

// The six shown score digits and up to eight hats of player n.
void EmitPlayerHUD(int n, SpriteSink sink);
// Every immediate quad of one frame, in drawing order: the players' digits and hats, bonus and
// timer, eggs and grain still on the map, ducks, farmer, lifts, big duck.
void EmitFrameSprites(SpriteSink sink);

// ---- GL (gl.cpp) ----------------------------------------------------------------------------

extern unsigned int tex_handle;

void FinishTextures();
void LoadTextures();
void RenderSprite(const GlTexture *e, float x, float y);
void RenderScene();
