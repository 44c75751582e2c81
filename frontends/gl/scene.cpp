// What the sprite front-end draws, decided without GL: the static batch of a level, the item
// list, and the immediate quads of a frame, handed to a sink (gl.cpp's RenderSprite, or a test).
#include <cstdlib>

#include "coopwell.h"
#include "gl.h"
#include "hud.h"
#include "sdl_layer.h"

SceneVert *scene_array = nullptr;
int allocated_scene_verts = 0;
int scene_verts = 0;

int item_pos[MAX_ITEMS];
int item_count = 0;

void AddSceneVert(float x, float y, float u, float v) {
    if (scene_verts == allocated_scene_verts) {
        // Small steps: a level needs a few hundred vertices, and the memory is reused by every
        // later level since the batch never shrinks.
        const int capacity = allocated_scene_verts + 16;
        void *grown = std::realloc(scene_array, capacity * sizeof(SceneVert));
        if (!grown) die("Out of memory for the scene batch (%d vertices)\n", capacity);
        scene_array = static_cast<SceneVert *>(grown);
        allocated_scene_verts = capacity;
    }
    scene_array[scene_verts++] = SceneVert{x, y, u, v};
}

void AddSceneSprite(const GlTexture *e, float x, float y) {
    AddSceneVert(x, y, e->left, e->top);
    AddSceneVert(x, y - e->height, e->left, e->bottom);
    AddSceneVert(x + e->width, y - e->height, e->right, e->bottom);
    AddSceneVert(x + e->width, y, e->right, e->top);
}

// Tile (c, r) has its top-left corner here: row 0 at the bottom of the screen.
static float TileX(int c) {
    return 8.0f * c;
}
static float TileY(int r) {
    return 8.0f * r + 7;
}

// The top edges of the status lines' pieces (hud.h has them with the places across).
using hud::HAT_Y;
using hud::LINE2_DIGIT_Y;
using hud::LINE2_LABEL_Y;
using hud::SCORE_DIGIT_Y;
using hud::SCORE_LABEL_Y;

// The entry of one decimal digit of the core's counters.
static const GlTexture *Digit(int d) {
    if (d < 0 || d > 9) internal_error("a counter digit outside 0..9");
    return gltex_digit[d];
}

void BuildBackground() {
    scene_verts = 0;

    // The status lines' fixed parts, in their table order.
    AddSceneSprite(gltex_score, hud::SCORE_LABEL_X, SCORE_LABEL_Y);
    // Only the player in play has his score on an inked box, as in coopwell-sdl: the others'
    // show in the score line's ink on black.
    AddSceneSprite(gltex_blank, hud::player_box_x(current_player), SCORE_LABEL_Y);
    AddSceneSprite(gltex_player, hud::PLAYER_LABEL_X, LINE2_LABEL_Y);
    AddSceneSprite(Digit(current_player + 1), hud::PLAYER_DIGIT_X, LINE2_DIGIT_Y);
    AddSceneSprite(gltex_level, hud::LEVEL_LABEL_X, LINE2_LABEL_Y);
    const int n = current_level + 1;
    AddSceneSprite(Digit(n % 10), hud::level_digit_x(0), LINE2_DIGIT_Y);
    // Always: level 5 reads 05.
    AddSceneSprite(Digit((n / 10) % 10), hud::level_digit_x(1), LINE2_DIGIT_Y);
    if (n >= 100) AddSceneSprite(Digit((n / 100) % 10), hud::level_digit_x(2), LINE2_DIGIT_Y);
    AddSceneSprite(gltex_bonus, hud::BONUS_LABEL_X, LINE2_LABEL_Y);
    // The bonus counts in tens.
    AddSceneSprite(Digit(0), hud::bonus_digit_x(3), LINE2_DIGIT_Y);
    AddSceneSprite(gltex_time, hud::TIME_LABEL_X, LINE2_LABEL_Y);

    // The map, column by column. Eggs and grain can vanish during play, so they are only
    // listed here and drawn per frame while their tile still holds them.
    item_count = 0;
    for (int c = 0; c < MAP_WIDTH; c++) {
        for (int r = 0; r < MAP_HEIGHT; r++) {
            const int t = levelmap[c + MAP_WIDTH * r];
            if (t & TILE_LADDER) {
                AddSceneSprite(gltex_ladder, TileX(c), TileY(r));
            } else if (t & TILE_WALL) {
                AddSceneSprite(gltex_wall, TileX(c), TileY(r));
            } else if (t & (TILE_EGG | TILE_GRAIN)) {
                // No layout carries more than 28 items; anything past the list is not shown.
                if (item_count < MAX_ITEMS) item_pos[item_count++] = c + MAP_WIDTH * r;
            }
        }
    }

    AddSceneSprite(have_big_duck ? gltex_cage_open : gltex_cage_closed, hud::CAGE_X, hud::CAGE_Y);
}

void EmitPlayerHUD(int n, SpriteSink sink) {
    const PlayerData &p = all_player_data[n];
    // score[0] and score[1] never show.
    for (int i = 0; i < hud::SCORE_DIGITS; i++) {
        const int d = p.score[2 + i];
        const GlTexture *digit = Digit(d);  // checked to be a digit
        if (n != current_player) digit = gltex_line_digit[d];
        sink(digit, hud::score_digit_x(n, i), SCORE_DIGIT_Y);
    }
    const int hats = p.lives < hud::MAX_HATS ? p.lives : hud::MAX_HATS;
    for (int k = 0; k < hats; k++) sink(gltex_hat, hud::hat_x(n, k), HAT_Y);
}

void EmitFrameSprites(SpriteSink sink) {
    for (int n = 0; n < num_players; n++) EmitPlayerHUD(n, sink);

    for (int i = 0; i < 3; i++) sink(Digit(bonus[i]), hud::bonus_digit_x(i), LINE2_DIGIT_Y);
    for (int i = 0; i < 3; i++) sink(Digit(timer_ticks[i]), hud::timer_digit_x(i), LINE2_DIGIT_Y);

    for (int i = 0; i < item_count; i++) {
        const int p = item_pos[i];
        const int t = levelmap[p];
        const GlTexture *e = (t & TILE_EGG) ? gltex_egg : (t & TILE_GRAIN) ? gltex_grain : nullptr;
        if (e) sink(e, TileX(p % MAP_WIDTH), TileY(p / MAP_WIDTH));  // else: taken
    }

    for (int i = 0; i < num_ducks; i++) {
        const int f = DuckSprite(i);
        sink(gltex_duck[f], DuckPictureX(i, f), duck[i].y);
    }

    GlTexture *const *const farmer[3] = {gltex_player_r, gltex_player_l, gltex_player_up};
    sink(farmer[FarmerTable()][PlayerStep()], player_x, player_y);

    if (have_lift) {
        sink(gltex_lift, lift_x, lift_y[0]);
        sink(gltex_lift, lift_x, lift_y[1]);
    }

    // Drawn caged or free, on every frame, over the cage.
    const GlTexture *const big[4] = {gltex_big_duck_r1, gltex_big_duck_r2, gltex_big_duck_l1,
                                     gltex_big_duck_l2};
    sink(big[BigDuckFrame()], big_duck_x, big_duck_y);
}
