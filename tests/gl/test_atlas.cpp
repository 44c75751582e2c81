// The texture atlas, without GL: where every entry lands, what its texels hold, and the shelf
// rules of LoadTexture at their edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gl.h"

namespace {

// The atlas is built once per program, as in the game.
void PackOnce() {
    if (!gltex_hat) PackTextures();  // the last entry made
}

struct Place {
    std::string name;
    GlTexture **entry;
    const Sprite *sprite;
    uint32_t color;
    int col, row;  // top-left texel
};

// Every entry in loading order, with the place that the shelf rules give for the sprite sizes
// of the set: shelves at rows 0, 48, 70, 86, 95, 104.
std::vector<Place> AllPlaces() {
    std::vector<Place> p = {
        {"cage_open", &gltex_cage_open, &SPRITE_CAGE_OPEN, sdl_yellow, 0, 0},
        {"cage_closed", &gltex_cage_closed, &SPRITE_CAGE_CLOSED, sdl_yellow, 24, 0},
        {"big_duck_l1", &gltex_big_duck_l1, &SPRITE_BIGDUCK_L1, sdl_yellow, 48, 0},
        {"big_duck_l2", &gltex_big_duck_l2, &SPRITE_BIGDUCK_L2, sdl_yellow, 64, 0},
        {"big_duck_r1", &gltex_big_duck_r1, &SPRITE_BIGDUCK_R1, sdl_yellow, 80, 0},
        {"big_duck_r2", &gltex_big_duck_r2, &SPRITE_BIGDUCK_R2, sdl_yellow, 96, 0},
    };
    // Ducks 0 and 1 end the first shelf exactly on column 128; the rest open the second.
    const int duck_col[10] = {112, 120, 0, 8, 16, 24, 32, 48, 64, 80};
    for (int i = 0; i < 10; i++)
        p.push_back({"duck" + std::to_string(i), &gltex_duck[i], sprite_duck[i], sdl_blue,
                     duck_col[i], i < 2 ? 0 : 48});
    // r0 l0 up0 r1 fill the second shelf to column 128; the other eight start the third.
    const int player_col[12] = {96, 104, 112, 120, 0, 8, 16, 24, 32, 40, 48, 56};
    for (int i = 0; i < 4; i++) {
        GlTexture **tables[3] = {&gltex_player_r[i], &gltex_player_l[i], &gltex_player_up[i]};
        const Sprite *sprites[3] = {sprite_player_r[i], sprite_player_l[i], sprite_player_up[i]};
        const char *names[3] = {"player_r", "player_l", "player_up"};
        for (int t = 0; t < 3; t++) {
            const int k = 3 * i + t;
            p.push_back({names[t] + std::to_string(i), tables[t], sprites[t], sdl_yellow,
                         player_col[k], k < 4 ? 48 : 70});
        }
    }
    std::vector<Place> rest = {
        {"wall", &gltex_wall, &SPRITE_WALL, sdl_green, 64, 70},
        {"ladder", &gltex_ladder, &SPRITE_LADDER, sdl_purple, 72, 70},
        {"egg", &gltex_egg, &SPRITE_EGG, sdl_yellow, 80, 70},
        {"grain", &gltex_grain, &SPRITE_GRAIN, sdl_purple, 88, 70},
        {"score", &gltex_score, &SPRITE_SCORE, sdl_purple, 96, 70},
        {"blank", &gltex_blank, &SPRITE_BLANK, sdl_purple, 0, 86},
        {"player", &gltex_player, &SPRITE_PLAYER, sdl_purple, 32, 86},
        {"level", &gltex_level, &SPRITE_LEVEL, sdl_purple, 64, 86},
        {"bonus", &gltex_bonus, &SPRITE_BONUS, sdl_purple, 0, 95},
        {"time", &gltex_time, &SPRITE_TIME, sdl_purple, 48, 95},
    };
    p.insert(p.end(), rest.begin(), rest.end());
    const int digit_col[10] = {88, 96, 104, 112, 120, 0, 8, 16, 24, 32};
    for (int i = 0; i < 10; i++)
        p.push_back({"digit" + std::to_string(i), &gltex_digit[i], &sprite_digit[i], sdl_black,
                     digit_col[i], i < 5 ? 95 : 104});
    p.push_back({"lift", &gltex_lift, &SPRITE_LIFT, sdl_yellow, 40, 104});
    p.push_back({"hat", &gltex_hat, &SPRITE_HAT, sdl_yellow, 56, 104});
    for (int i = 0; i < 10; i++)
        p.push_back({"line digit" + std::to_string(i), &gltex_line_digit[i], &sprite_digit[i],
                     sdl_purple, i < 8 ? 64 + 8 * i : 8 * (i - 8), i < 8 ? 104 : 111});
    return p;
}

const uint8_t *Texel(int col, int row) {
    return &tex_buffer[(row * ATLAS_SIZE + col) * 4];
}

bool Bit(const Sprite *s, int r, int c) {
    return (s->bits[r * (s->width / 8) + c / 8] >> (7 - c % 8)) & 1;
}

// Checks the sprite's rectangle at (col, row): colour everywhere, alpha from the bits.
void ExpectTexels(const std::string &name, const Sprite *s, uint32_t color, int col, int row) {
    int wrong = 0;
    for (int r = 0; r < s->height; r++)
        for (int c = 0; c < s->width; c++) {
            const uint8_t *t = Texel(col + c, row + r);
            const uint8_t want[4] = {uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16),
                                     uint8_t(Bit(s, r, c) ? 255 : 0)};
            if (std::memcmp(t, want, 4) != 0 && wrong++ < 3)
                ADD_FAILURE() << name << " texel (" << c << "," << r << ") is " << int(t[0]) << ","
                              << int(t[1]) << "," << int(t[2]) << "," << int(t[3]) << ", want "
                              << int(want[0]) << "," << int(want[1]) << "," << int(want[2]) << ","
                              << int(want[3]);
        }
    EXPECT_EQ(wrong, 0) << name;
}

TEST(Atlas, EveryEntryLandsOnItsShelfPlace) {
    PackOnce();
    for (const Place &p : AllPlaces()) {
        SCOPED_TRACE(p.name);
        const GlTexture *e = *p.entry;
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->width, p.sprite->width);
        EXPECT_EQ(e->height, p.sprite->height);
        EXPECT_FLOAT_EQ(e->left, p.col / 128.0f);
        EXPECT_FLOAT_EQ(e->right, (p.col + p.sprite->width) / 128.0f);
        EXPECT_FLOAT_EQ(e->top, p.row / 128.0f);
        EXPECT_FLOAT_EQ(e->bottom, (p.row + p.sprite->height) / 128.0f);
        EXPECT_LT(e->top, e->bottom);
        EXPECT_LE(e->right, 1.0f);
        EXPECT_EQ(e->color, p.color);
    }
}

TEST(Atlas, NamedPlaces) {
    PackOnce();
    // The cage: columns 0 to 23, rows 0 to 47.
    EXPECT_FLOAT_EQ(gltex_cage_open->left, 0.0f);
    EXPECT_FLOAT_EQ(gltex_cage_open->right, 0.1875f);
    EXPECT_FLOAT_EQ(gltex_cage_open->top, 0.0f);
    EXPECT_FLOAT_EQ(gltex_cage_open->bottom, 0.375f);
    // Duck 1 ends exactly on the right edge and stays on the first shelf.
    EXPECT_FLOAT_EQ(gltex_duck[1]->left, 120 / 128.0f);
    EXPECT_FLOAT_EQ(gltex_duck[1]->right, 1.0f);
    EXPECT_FLOAT_EQ(gltex_duck[1]->top, 0.0f);
    // Duck 2 opens the second shelf.
    EXPECT_FLOAT_EQ(gltex_duck[2]->left, 0.0f);
    EXPECT_FLOAT_EQ(gltex_duck[2]->top, 48 / 128.0f);
    EXPECT_FLOAT_EQ(gltex_hat->left, 56 / 128.0f);
    EXPECT_FLOAT_EQ(gltex_hat->top, 104 / 128.0f);
    // The last entry, on a seventh shelf.
    EXPECT_FLOAT_EQ(gltex_line_digit[9]->left, 8 / 128.0f);
    EXPECT_FLOAT_EQ(gltex_line_digit[9]->top, 111 / 128.0f);
    // The same bitmap loaded twice is two entries at two places.
    EXPECT_EQ(sprite_player_r[0], sprite_player_r[2]);
    EXPECT_NE(gltex_player_r[0], gltex_player_r[2]);
    EXPECT_NE(gltex_player_r[0]->left, gltex_player_r[2]->left);
    // The cursor ends after the last purple digit on the seventh shelf.
    EXPECT_EQ(tex_x, 16);
    EXPECT_EQ(tex_y, 111);
    EXPECT_EQ(tex_h, 7);
}

TEST(Atlas, SevenShelves) {
    PackOnce();
    std::map<int, int> shelf_height;  // top row -> tallest entry
    for (const Place &p : AllPlaces()) {
        const GlTexture *e = *p.entry;
        int &h = shelf_height[int(e->top * 128 + 0.5f)];
        h = std::max(h, int(e->height));
    }
    const std::map<int, int> want = {{0, 48}, {48, 22}, {70, 16}, {86, 9},
                                     {95, 9}, {104, 7}, {111, 7}};
    EXPECT_EQ(shelf_height, want);
}

TEST(Atlas, TexelsFollowTheBitsInTheEntrysColour) {
    PackOnce();
    bool covered[ATLAS_SIZE][ATLAS_SIZE] = {};
    for (const Place &p : AllPlaces()) {
        ExpectTexels(p.name, p.sprite, p.color, p.col, p.row);
        for (int r = 0; r < p.sprite->height; r++)
            for (int c = 0; c < p.sprite->width; c++) {
                EXPECT_FALSE(covered[p.row + r][p.col + c]) << p.name << " overlaps";
                covered[p.row + r][p.col + c] = true;
            }
    }
    // Texels that no sprite covers stay fully zero, rows 118 to 127 included.
    int dirty = 0;
    for (int r = 0; r < ATLAS_SIZE; r++)
        for (int c = 0; c < ATLAS_SIZE; c++) {
            if (r >= 118) {
                EXPECT_FALSE(covered[r][c]);
            }
            if (covered[r][c]) continue;
            const uint8_t *t = Texel(c, r);
            if ((t[0] | t[1] | t[2] | t[3]) != 0) dirty++;
        }
    EXPECT_EQ(dirty, 0);
}

TEST(Atlas, TopIsTheFirstStoredRow) {
    PackOnce();
    // The ladder: rails in columns 1 and 6, one rung across 1 to 6 in its fifth row.
    const uint8_t ladder[8] = {0x42, 0x42, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42};
    // Digit 1, in black ink.
    const uint8_t one[7] = {0x20, 0x60, 0x20, 0x20, 0x20, 0x20, 0x70};
    struct {
        const GlTexture *e;
        const uint8_t *rows;
        int height;
    } cases[] = {{gltex_ladder, ladder, 8}, {gltex_digit[1], one, 7}};
    for (const auto &k : cases) {
        const int col = int(k.e->left * 128 + 0.5f), row = int(k.e->top * 128 + 0.5f);
        for (int r = 0; r < k.height; r++)
            for (int c = 0; c < 8; c++)
                EXPECT_EQ(Texel(col + c, row + r)[3], ((k.rows[r] >> (7 - c)) & 1) ? 255 : 0)
                    << "row " << r << " column " << c;
    }
}

// Runs LoadTexture on a cursor of its own, then puts the game's atlas back.
class LoadTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        PackOnce();
        std::memcpy(saved_, tex_buffer, sizeof saved_);
        saved_x_ = tex_x, saved_y_ = tex_y, saved_h_ = tex_h;
    }
    void TearDown() override {
        std::memcpy(tex_buffer, saved_, sizeof saved_);
        tex_x = saved_x_, tex_y = saved_y_, tex_h = saved_h_;
    }
    static void Cursor(int x, int y, int h) { tex_x = x, tex_y = y, tex_h = h; }

private:
    uint8_t saved_[sizeof tex_buffer];
    int saved_x_, saved_y_, saved_h_;
};

const Sprite kSmall = {8, 3, {0xA5, 0x5A, 0xFF}};
const Sprite kTall = {16, 16, {0x80}};

TEST_F(LoadTextureTest, ShelfRules) {
    struct Case {
        const char *what;
        int x, y, h;  // cursor before
        const Sprite *sprite;
        int col, row;  // where it lands
        int after_x, after_y, after_h;
    } cases[] = {
        {"ends on the edge: same shelf", 120, 10, 5, &kSmall, 120, 10, 128, 10, 5},
        {"one past the edge: new shelf", 121, 10, 5, &kSmall, 0, 15, 8, 15, 3},
        {"taller raises the shelf", 0, 0, 5, &kTall, 0, 0, 16, 0, 16},
        {"shorter keeps it", 40, 0, 9, &kSmall, 40, 0, 48, 0, 9},
        {"fills to the last row", 0, 112, 0, &kTall, 0, 112, 16, 112, 16},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Cursor(k.x, k.y, k.h);
        const GlTexture *e = LoadTexture(k.sprite, sdl_green);
        EXPECT_FLOAT_EQ(e->left, k.col / 128.0f);
        EXPECT_FLOAT_EQ(e->top, k.row / 128.0f);
        EXPECT_EQ(tex_x, k.after_x);
        EXPECT_EQ(tex_y, k.after_y);
        EXPECT_EQ(tex_h, k.after_h);
        delete e;
    }
}

TEST_F(LoadTextureTest, ClearBitsAreTransparentInTheEntrysColour) {
    Cursor(0, 120, 0);
    const uint32_t color = 0x7F123456;  // the top byte is ignored
    const GlTexture *e = LoadTexture(&kSmall, color);
    EXPECT_EQ(e->color, color);
    ExpectTexels("small", &kSmall, color, 0, 120);
    // 0xA5: set, clear, set, clear, clear, set, clear, set.
    const uint8_t *clear = Texel(1, 120);
    EXPECT_EQ(clear[0], 0x56);
    EXPECT_EQ(clear[1], 0x34);
    EXPECT_EQ(clear[2], 0x12);
    EXPECT_EQ(clear[3], 0);
    EXPECT_EQ(Texel(0, 120)[3], 255);
    // The texel right of the sprite is untouched.
    EXPECT_EQ(Texel(8, 120)[3], 0);
    EXPECT_EQ(Texel(8, 120)[0], 0);
    delete e;
}

TEST_F(LoadTextureTest, EveryCallIsANewEntry) {
    Cursor(0, 112, 0);
    GlTexture *a = LoadTexture(&kSmall, sdl_yellow);
    GlTexture *b = LoadTexture(&kSmall, sdl_yellow);
    EXPECT_NE(a, b);
    EXPECT_FLOAT_EQ(a->left, 0.0f);
    EXPECT_FLOAT_EQ(b->left, 8 / 128.0f);
    delete a;
    delete b;
}

using LoadTextureDeathTest = LoadTextureTest;

TEST_F(LoadTextureDeathTest, AFullAtlasAbortsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One row too many below the shelf, and a shelf that has to open past the bottom.
    EXPECT_EXIT(
        {
            Cursor(0, 113, 0);
            LoadTexture(&kTall, sdl_yellow);
        },
        ::testing::KilledBySignal(SIGABRT), "^$");
    EXPECT_EXIT(
        {
            Cursor(124, 104, 24);
            LoadTexture(&kSmall, sdl_yellow);
        },
        ::testing::KilledBySignal(SIGABRT), "^$");
}

}  // namespace
