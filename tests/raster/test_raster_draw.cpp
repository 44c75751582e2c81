// The 4-bit picture: the blitter, its clipping, the eleven callbacks and the score line.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "raster.h"
#include "testfront.h"

namespace {

using Picture = std::vector<uint8_t>;

// Draws with the 4-bit raster into the global pixels array and compares the result with a picture
// worked out separately in the test. The usual path is to load a background, run the blitter or a
// callback, copy the array with snap, and have diff compare it with what reference_blit or
// picture_of composed. Both models use exclusive-or, so a second identical draw has to give the
// background back. The game variables, pixels and player_sprite are shared globals; the fixture
// resets them before each test, and loops over several cases call SetUp again themselves.
Picture snap() {
    return Picture(&pixels[0][0], &pixels[0][0] + sizeof pixels);
}

void load(const Picture &p) {
    // Copies the full size of the array in bytes, so p must hold a whole picture; a shorter vector
    // would be read past its end.
    std::memcpy(pixels, p.data(), sizeof pixels);
}

// "" when equal, else where and how the first few pixels differ (row, column).
std::string diff(const Picture &got, const Picture &want) {
    std::string out;
    int shown = 0, total = 0;
    // The loop runs over got and indexes want with the same i, so want must be at least as long.
    for (size_t i = 0; i < got.size(); i++) {
        if (got[i] == want[i]) continue;
        total++;
        // The count is raised on each mismatch, so the first eight are described in detail while
        // total goes on counting the rest.
        if (shown++ < 8)
            out += "[" + std::to_string(i / PICTURE_WIDTH) + "," +
                   std::to_string(i % PICTURE_WIDTH) + "] got " + std::to_string(got[i]) +
                   " want " + std::to_string(want[i]) + "; ";
    }
    if (total) out += std::to_string(total) + " pixels differ";
    return out;
}

// Every pixel a different-looking low-four-bit value, so a toggle that touches the wrong pixel
// or writes instead of exclusive-oring shows.
Picture busy_picture() {
    Picture p(PICTURE_WIDTH * PICTURE_HEIGHT);
    // Along a row the value steps by 7 modulo 16, so neighbours differ and 16 pixels in a row take
    // all 16 values. Since 160 * 7 is a multiple of 16, rows would repeat without the row number i
    // / 160; with it, pixel (0,0) is 0 and pixel (1,0) is 1, so a draw that lands one row off
    // shows too.
    for (size_t i = 0; i < p.size(); i++) p[i] = static_cast<uint8_t>((i * 7 + i / 160) & 15);
    return p;
}

bool has_ink(const Sprite &s) {
    // Looks at the used bytes alone: a 16 x 24 sprite has 24 * 16 / 8 = 48 of them.
    for (int i = 0; i < s.height * s.width / 8; i++)
        if (s.bits[i]) return true;
    return false;
}

// The callbacks draw the game's sprites; with a blank one a comparison would prove nothing.
#define REQUIRE_ART(sprite) ASSERT_TRUE(has_ink(sprite)) << #sprite " is blank"

// A sprite whose every bit differs from its neighbours, for the blitter's own tests.
Sprite pattern_sprite(int width, int height) {
    Sprite s{};
    s.width = static_cast<uint8_t>(width);
    s.height = static_cast<uint8_t>(height);
    // The multiplier 37 is odd, so the low byte differs for each i below 256 and no two bytes of
    // such a sprite are equal. Byte 0 is 0x5A and byte 1 is 0x5A ^ 0x25 = 0x7F. A blitter that
    // swaps bytes or reads the wrong row therefore gives a different picture.
    for (int i = 0; i < height * width / 8; i++) s.bits[i] = static_cast<uint8_t>(0x5A ^ (i * 37));
    return s;
}

bool bit(const Sprite &s, int r, int c) {
    // Rows are packed at width / 8 bytes, with the leftmost pixel in the top bit. In a 16-wide
    // sprite, row 2, column 9 is byte 2 * 2 + 1 = 5 under mask 0x40.
    return s.bits[r * (s.width / 8) + c / 8] & (0x80 >> (c % 8));
}

// The blitter's rule, spelled out pixel by pixel with the picture's bounds.
Picture reference_blit(Picture p, int x, int y, const Sprite &s, int ink) {
    // The picture comes in by value, so the caller's copy stays as it was and can serve as the
    // background of another comparison.
    for (int r = 0; r < s.height; r++)
        for (int c = 0; c < s.width; c++) {
            // Playfield y counts upwards from the bottom while rows count downwards: y = 200 puts
            // the sprite's first row in row 55, and y = 262 puts it in row -7, above the picture.
            int row = 255 - y + r, col = x + c;
            // The column has to be tested on its own. Column 160 of one row has the same index as
            // column 0 of the next, so a test of the final index would let a sprite wrap round the
            // edge.
            if (row < 0 || row > 255 || col < 0 || col > 159 || !bit(s, r, c)) continue;
            p[row * PICTURE_WIDTH + col] ^= static_cast<uint8_t>(ink);
        }
    return p;
}

// Gives each test a freshly reset core and a blank picture. SetUp is also called by hand inside
// loops, so it has to work any number of times within one test.
class Raster : public ::testing::Test {
protected:
    void SetUp() override {
        testfront::reset_core();
        // DrawPlayer records the sprite it drew here and ErasePlayer draws that one again. With
        // the pointer left over from an earlier case, ErasePlayer would toggle a farmer who is not
        // in the cleared picture.
        player_sprite = nullptr;
        ClearScreen();
    }
};

// ---------------------------------------------------------------------------------------------
// The blitter.

TEST_F(Raster, BlitPutsTheTopLeftCornerAtRow255MinusYAndXorsTheInk) {
    Sprite s = pattern_sprite(16, 5);
    Picture before = busy_picture();
    load(before);
    Do_RenderSprite(40, 200, &s, 5);
    Picture after = snap();
    for (int r = 0; r < 5; r++)
        for (int c = 0; c < 16; c++) {
            // Row 55 is 255 - 200, written out here instead of taken from reference_blit, so that
            // the expected place does not depend on the model.
            int i = (55 + r) * PICTURE_WIDTH + 40 + c;
            EXPECT_EQ(after[i], before[i] ^ (bit(s, r, c) ? 5 : 0))
                << "sprite row " << r << " col " << c;
        }
    // Compares the whole picture, which also covers the pixels around the sprite's rectangle, and
    // ties reference_blit to the result just checked by hand.
    EXPECT_EQ(diff(after, reference_blit(before, 40, 200, s, 5)), "");
}

TEST_F(Raster, BlitReadsTheMostSignificantBitAsTheLeftmostPixel) {
    Sprite s{};
    s.width = 8;
    s.height = 1;
    s.bits[0] = 0x80;
    // With y = 255 the sprite's single row falls on row 0 of the picture.
    Do_RenderSprite(10, 255, &s, 3);
    EXPECT_EQ(pixels[0][10], 3);
    EXPECT_EQ(pixels[0][11], 0);
    // Column 17 is 10 + 7, where the pixel would land if the lowest bit were taken as the
    // leftmost.
    EXPECT_EQ(pixels[0][17], 0);
}

TEST_F(Raster, ASpriteAtY5KeepsItsTopSixRowsInTheBottomRows) {
    Sprite s{};
    s.width = 8;
    s.height = 16;
    for (int r = 0; r < 16; r++) s.bits[r] = static_cast<uint8_t>(r + 1);  // each row its own
    // The top row goes to 255 - 5 = 250, so rows 250 to 255 take six of the sixteen sprite rows
    // and the other ten fall below the picture.
    Do_RenderSprite(8, 5, &s, 1);
    for (int r = 0; r < 6; r++)
        for (int c = 0; c < 8; c++)
            EXPECT_EQ(pixels[250 + r][8 + c], ((r + 1) & (0x80 >> c)) ? 1 : 0) << r << "," << c;
    Picture want = reference_blit(Picture(sizeof pixels), 8, 5, s, 1);
    // The whole comparison catches the ten lost rows turning up elsewhere, for instance wrapped to
    // the top.
    EXPECT_EQ(diff(snap(), want), "");
}

struct ClipCase {
    const char *edge;
    int x, y;
    int inside;  // set bits of a solid 16 x 24 sprite that land in the picture
};
// Test names and messages show the case's name, not its bytes.
void PrintTo(const ClipCase &c, std::ostream *os) {
    *os << c.edge;
}

// Takes the parameter through WithParamInterface because Raster already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class RasterClip : public Raster, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(RasterClip, DrawsOnlyTheBitsInsideThePictureAndTwiceRestoresIt) {
    const ClipCase &k = GetParam();
    Sprite solid{};
    solid.width = 16;
    solid.height = 24;
    // 48 bytes are the 24 rows of 16 / 8 = 2 bytes, which makes every pixel of the sprite solid.
    std::memset(solid.bits, 0xFF, 48);
    Sprite pattern = pattern_sprite(16, 24);

    Picture empty(sizeof pixels);
    Do_RenderSprite(k.x, k.y, &solid, 8);
    Picture once = snap();
    int drawn = 0;
    // The picture was blank, so a pixel holds 8 when it was toggled once. One toggled twice would
    // be back at 0 and missing from the count.
    for (uint8_t v : once) drawn += v == 8;
    EXPECT_EQ(drawn, k.inside) << k.edge;
    EXPECT_EQ(diff(once, reference_blit(empty, k.x, k.y, solid, 8)), "") << k.edge;
    // The same clipped call again has to toggle exactly the same pixels, or something stays behind
    // at the edge.
    Do_RenderSprite(k.x, k.y, &solid, 8);
    EXPECT_EQ(diff(snap(), empty), "") << k.edge;

    // Repeats the check over a background that is not blank and with a patterned sprite. Ink 6 may
    // flip two of the four bits, so a plain write or a change to the other bits shows, as does a
    // clipped row that starts at the wrong sprite byte.
    Picture before = busy_picture();
    load(before);
    Do_RenderSprite(k.x, k.y, &pattern, 6);
    EXPECT_EQ(diff(snap(), reference_blit(before, k.x, k.y, pattern, 6)), "") << k.edge;
}

// The inside counts are visible columns times visible rows. At x = -5, 16 - 5 = 11 columns remain;
// at x = 150, 160 - 150 = 10. At y = 262 the first row is -7, so 24 - 7 = 17 rows remain, and at y
// = 10 rows 245 to 255 give 11. The corners combine both: (-12, 270) leaves 4 columns and 9 rows.
// The zero cases sit just past an edge: at y = 279 the last sprite row is row -1, at x = -16 the
// last column is -1.
INSTANTIATE_TEST_SUITE_P(
    AllEdges, RasterClip,
    ::testing::Values(ClipCase{"inside", 72, 120, 16 * 24}, ClipCase{"left", -5, 120, 11 * 24},
                      ClipCase{"right", 150, 120, 10 * 24}, ClipCase{"top", 72, 262, 16 * 17},
                      ClipCase{"bottom", 72, 10, 16 * 11}, ClipCase{"top left", -12, 270, 4 * 9},
                      ClipCase{"bottom right", 156, 3, 4 * 4}, ClipCase{"far left", -16, 120, 0},
                      ClipCase{"far right", 160, 120, 0}, ClipCase{"far above", 72, 279, 0},
                      ClipCase{"below", 72, -1, 0}, ClipCase{"wide", -300, 100, 0}),
    [](const auto &p) {
        // The edge text becomes part of the test's name, where GoogleTest accepts letters, digits
        // and underscores and wants no duplicates. Hence the spaces are replaced, and a new case
        // needs its own edge text.
        std::string n = p.param.edge;
        for (char &c : n)
            if (c == ' ') c = '_';
        return n;
    });

// ---------------------------------------------------------------------------------------------
// Every callback toggles.

struct ToggleCase {
    const char *name;
    // Runs before the background is loaded and sets up game state; the calls that must cancel each
    // other belong in draw.
    std::function<void()> setup;
    std::function<void()> draw;
};

TEST_F(Raster, TwoIdenticalCallsOfEveryCallbackLeaveThePictureUnchanged) {
    const std::vector<ToggleCase> cases = {
        {"DrawPlayer then ErasePlayer",
         [] { player_x = 60, player_y = 32, player_face = 1, move_x = 1; },
         [] {
             DrawPlayer();
             // What he looks like may change before he is erased; the drawn picture goes.
             player_face = -1, player_mode = MODE_LADDER, move_x = 0, move_y = 1;
             ErasePlayer();
         }},
        {"DrawTimer", [] { timer_ticks[0] = 7, timer_ticks[1] = 3, timer_ticks[2] = 9; },
         [] {
             for (int d = 0; d < 3; d++) DrawTimer(d), DrawTimer(d);
         }},
        {"DrawBonus", [] { bonus[0] = 4, bonus[1] = 8, bonus[2] = 1; },
         [] {
             for (int d = 0; d < 3; d++) DrawBonus(d), DrawBonus(d);
         }},
        {"DrawScore", [] { current_player = 2; },
         [] {
             // A call toggles both the old digit d and the new digit 9 - d at place d, so the
             // repeat has the same arguments, not swapped ones.
             for (int d = 0; d < 8; d++) DrawScore(d, d, 9 - d), DrawScore(d, d, 9 - d);
         }},
        {"DrawTile", [] {},
         [] {
             for (int v : {1, 2, 3, 4, 8, 12, 6})
                 for (int t = 0; t < 2; t++) DrawTile(v, v + 3, v), DrawTile(v, v + 3, v);
             // Tile column 19 starts at 19 * 8 = 152, the last eight columns of the picture, and
             // tile (0, 0) starts at x = 0, so the pairs are also tried at both sides.
             DrawTile(19, 24, 1), DrawTile(19, 24, 1), DrawTile(0, 0, 8), DrawTile(0, 0, 8);
         }},
        {"DrawBigDuck", [] { big_duck_x = 4, big_duck_y = 204; },
         [] {
             for (int dir : {0, 1})
                 for (int frame : {0, 1}) {
                     big_duck_dir = dir, big_duck_frame = frame;
                     DrawBigDuck(), DrawBigDuck();
                 }
         }},
        {"DrawDuck",
         [] {
             num_ducks = 5;
             // The ducks stand at x = 16, 40, 64, 88 and 112, with modes 0 and 1 in turn. The cast
             // is needed because a computed int in braces would be a narrowing conversion.
             for (int i = 0; i < 5; i++)
                 duck[i] =
                     DuckState{static_cast<uint8_t>(16 + 24 * i), 60, 0, 0, i % 2, i < 2 ? 2 : 4};
         },
         [] {
             for (int i = 0; i < 5; i++) DrawDuck(i), DrawDuck(i);
         }},
        {"DrawLife", [] { current_player = 3; },
         [] {
             // The ninth life is past the eight hats of a row and draws nothing, so its pair
             // cancels too.
             for (int n = 1; n <= 9; n++) DrawLife(n), DrawLife(n);
         }},
        {"DrawLift", [] {},
         [] { DrawLift(40, 8), DrawLift(40, 8), DrawLift(40, 195), DrawLift(40, 195); }},
        {"DrawHUD", [] { num_players = 4, current_player = 1, current_level = 42; },
         [] { DrawHUD(), DrawHUD(); }},
        {"DrawCage", [] {},
         [] {
             DrawCage(), DrawCage();
             // The cage picture depends on have_big_duck. It changes between the pairs, not inside
             // one, since a closed and an open cage would not cancel.
             have_big_duck = 1;
             DrawCage(), DrawCage();
         }},
    };
    for (const ToggleCase &k : cases) {
        // Each case starts from reset state, so what an earlier one set, such as num_ducks or
        // current_player, does not reach the next.
        SetUp();
        k.setup();
        Picture before = busy_picture();
        load(before);
        k.draw();
        EXPECT_EQ(diff(snap(), before), "") << k.name;
    }
}

TEST_F(Raster, ClearScreenSetsEveryPixelToTheBackground) {
    // SetUp has already cleared the picture, so without this fill the test would pass even if
    // ClearScreen did nothing.
    load(busy_picture());
    ClearScreen();
    EXPECT_EQ(diff(snap(), Picture(sizeof pixels)), "");
}

// DrawTimer, DrawBonus, DrawDuck and DrawLife are all called with a single int, so two of them
// exchanged in the table could compile unnoticed; comparing addresses shows it.
TEST_F(Raster, TheTableHoldsTheCallbacksInSlotOrder) {
    EXPECT_EQ(raster_4bit.ErasePlayer, &ErasePlayer);
    EXPECT_EQ(raster_4bit.DrawPlayer, &DrawPlayer);
    EXPECT_EQ(raster_4bit.DrawTimer, &DrawTimer);
    EXPECT_EQ(raster_4bit.DrawBonus, &DrawBonus);
    EXPECT_EQ(raster_4bit.DrawScore, &DrawScore);
    EXPECT_EQ(raster_4bit.DrawTile, &DrawTile);
    EXPECT_EQ(raster_4bit.DrawBigDuck, &DrawBigDuck);
    EXPECT_EQ(raster_4bit.DrawDuck, &DrawDuck);
    EXPECT_EQ(raster_4bit.DrawLife, &DrawLife);
    EXPECT_EQ(raster_4bit.DrawLift, &DrawLift);
    EXPECT_EQ(raster_4bit.ClearScreen, &ClearScreen);
}

// ---------------------------------------------------------------------------------------------
// What each callback draws, and where.

struct Blit {
    int x, y;
    const Sprite *sprite;
    int ink;
};

// Blits combine by exclusive-or, so their order does not matter and a blit listed twice cancels
// out. The default background is blank.
Picture picture_of(const std::vector<Blit> &blits, Picture p = Picture(sizeof pixels)) {
    for (const Blit &b : blits) p = reference_blit(p, b.x, b.y, *b.sprite, b.ink);
    return p;
}

TEST_F(Raster, EachCallbackDrawsItsSpriteWithItsInkAtItsPlace) {
    REQUIRE_ART(SPRITE_WALL);
    struct Case {
        const char *name;
        std::function<void()> call;
        std::vector<Blit> want;
    };
    // The places are written as plain numbers. Tile (3, 6) becomes x = 3 * 8 = 24 and y = 6 * 8 +
    // 7 = 55, because y names a sprite's top row. When a tile has several bits, ladder goes before
    // wall, wall before egg and egg before grain, and the extra bits 0x30 do not change the grain
    // drawn.
    const std::vector<Case> cases = {
        {"wall", [] { DrawTile(3, 6, TILE_WALL); }, {{24, 55, &SPRITE_WALL, 3}}},
        {"ladder", [] { DrawTile(7, 0, TILE_LADDER); }, {{56, 7, &SPRITE_LADDER, 2}}},
        {"ladder through a wall",
         [] { DrawTile(19, 24, TILE_LADDER | TILE_WALL); },
         {{152, 199, &SPRITE_LADDER, 2}}},
        {"egg", [] { DrawTile(0, 12, TILE_EGG); }, {{0, 103, &SPRITE_EGG, 1}}},
        {"grain", [] { DrawTile(10, 2, TILE_GRAIN); }, {{80, 23, &SPRITE_GRAIN, 2}}},
        {"grain with its index",
         [] { DrawTile(10, 2, TILE_GRAIN | 0x30); },
         {{80, 23, &SPRITE_GRAIN, 2}}},
        {"egg before grain",
         [] { DrawTile(1, 1, TILE_EGG | TILE_GRAIN); },
         {{8, 15, &SPRITE_EGG, 1}}},
        {"wall before egg",
         [] { DrawTile(1, 1, TILE_WALL | TILE_EGG); },
         {{8, 15, &SPRITE_WALL, 3}}},
        {"lift", [] { DrawLift(88, 90); }, {{88, 90, &SPRITE_LIFT, 1}}},
        {"timer digit 1",
         [] {
             // Timer digits start at x = 145 and are 5 apart, so digit 1 is at 150.
             timer_ticks[1] = 6;
             DrawTimer(1);
         },
         {{150, 231, &sprite_digit[6], 2}}},
        {"bonus digit 2",
         [] {
             // Bonus digits start at x = 102, so digit 2 is at 102 + 2 * 5 = 112.
             bonus[2] = 9;
             DrawBonus(2);
         },
         {{112, 231, &sprite_digit[9], 2}}},
        {"life 3 of player 2",
         [] {
             // Players are counted from 0 and lives from 1: 27 + 34 * 2 + 4 * (3 - 1) = 103.
             current_player = 2;
             DrawLife(3);
         },
         {{103, 238, &SPRITE_HAT, 4}}},
        {"big duck right, wings 0",
         [] {
             big_duck_x = 4, big_duck_y = 204, big_duck_dir = 0, big_duck_frame = 0, DrawBigDuck();
         },
         {{4, 204, &SPRITE_BIGDUCK_R1, 4}}},
        {"big duck right, wings 1",
         [] {
             big_duck_x = 30, big_duck_y = 100, big_duck_dir = 0, big_duck_frame = 1, DrawBigDuck();
         },
         {{30, 100, &SPRITE_BIGDUCK_R2, 4}}},
        {"big duck left, wings 0",
         [] {
             big_duck_x = 30, big_duck_y = 100, big_duck_dir = 1, big_duck_frame = 0, DrawBigDuck();
         },
         {{30, 100, &SPRITE_BIGDUCK_L1, 4}}},
        {"big duck left, wings 1",
         [] {
             big_duck_x = 30, big_duck_y = 100, big_duck_dir = 1, big_duck_frame = 1, DrawBigDuck();
         },
         {{30, 100, &SPRITE_BIGDUCK_L2, 4}}},
        {"closed cage", [] { DrawCage(); }, {{0, 220, &SPRITE_CAGE_CLOSED, 4}}},
        {"open cage", [] { have_big_duck = 1, DrawCage(); }, {{0, 220, &SPRITE_CAGE_OPEN, 4}}},
        {"farmer facing right",
         [] { player_x = 60, player_y = 32, player_face = 1, DrawPlayer(); },
         {{60, 32, &SPRITE_PLAYER_R, 4}}},
        {"farmer facing left",
         [] { player_x = 61, player_y = 80, player_face = -1, DrawPlayer(); },
         {{61, 80, &SPRITE_PLAYER_L, 4}}},
        {"farmer on a ladder",
         [] { player_x = 53, player_y = 90, player_face = 0, DrawPlayer(); },
         {{53, 90, &SPRITE_PLAYER_UP, 4}}},
    };
    for (const Case &k : cases) {
        // The cage cases show why the reset matters: the closed cage needs have_big_duck at 0, and
        // the open one leaves it at 1.
        SetUp();
        Picture before = busy_picture();
        load(before);
        k.call();
        EXPECT_EQ(diff(snap(), picture_of(k.want, before)), "") << k.name;
    }
}

TEST_F(Raster, ErasePlayerRemovesThePictureDrawnEvenAfterHeTurned) {
    REQUIRE_ART(SPRITE_PLAYER_R);
    player_x = 60, player_y = 32, player_face = 1;
    DrawPlayer();
    EXPECT_EQ(player_sprite, &SPRITE_PLAYER_R);
    // If ErasePlayer chose its sprite by the current face, it would toggle the left-facing farmer
    // here and leave a mixture of both.
    player_face = -1;
    ErasePlayer();
    EXPECT_EQ(diff(snap(), Picture(sizeof pixels)), "");
}

TEST_F(Raster, ErasePlayerBeforeAnyDrawPlayerDrawsNothing) {
    load(busy_picture());
    // SetUp left player_sprite null, which is the state before the farmer is first drawn.
    ErasePlayer();
    EXPECT_EQ(diff(snap(), busy_picture()), "");
}

TEST_F(Raster, DrawTileWithNothingToDrawIsAnInternalError) {
    EXPECT_DEATH(DrawTile(3, 3, 0), "internal error");
    // Bits 0xF0 alone name nothing to draw, so they have to end the same way as an empty tile.
    // EXPECT_DEATH runs the call in a child process, which leaves this test's picture untouched.
    EXPECT_DEATH(DrawTile(3, 3, 0xF0), "internal error");
}

TEST_F(Raster, ALadderLaidThroughADrawnWallLeavesOnlyTheLadder) {
    REQUIRE_ART(SPRITE_WALL);
    REQUIRE_ART(SPRITE_LADDER);
    DrawTile(5, 11, TILE_WALL);
    // What Do_InitTile does when a ladder is laid into the wall's tile.
    DrawTile(5, 11, TILE_WALL);
    // The second wall call has already removed the wall, so this one must draw the ladder alone
    // although the wall bit is still set. Tile (5, 11) is at x = 40, y = 95.
    DrawTile(5, 11, TILE_WALL | TILE_LADDER);
    EXPECT_EQ(diff(snap(), picture_of({{40, 95, &SPRITE_LADDER, 2}})), "");
}

TEST_F(Raster, ScoreDigitsBelowTheThirdAreNeverShown) {
    REQUIRE_ART(sprite_digit[3]);
    load(busy_picture());
    // Old and new digit differ on purpose: with equal ones the two toggles would cancel and prove
    // nothing about places 0 and 1.
    DrawScore(0, 3, 4);
    DrawScore(1, 3, 4);
    EXPECT_EQ(diff(snap(), busy_picture()), "");
}

TEST_F(Raster, DrawScoreTurnsTheOldDigitIntoTheNewAtThatPlayersColumn) {
    REQUIRE_ART(sprite_digit[3]);
    for (int p = 0; p < 4; p++) {
        SetUp();
        current_player = p;
        int units_x = 18 + 34 * p + 35;  // digit 7, the units
        EXPECT_EQ(units_x, 28 + 34 * p + 25) << "the units sit under DrawLives' sixth digit";
        // DrawScore removes the old digit by toggling it, so a 3 has to be in the picture before
        // the change from 3 to 4.
        Do_RenderDigit(units_x, 247, 3);
        DrawScore(7, 3, 4);
        EXPECT_EQ(diff(snap(), picture_of({{units_x, 247, &sprite_digit[4], 2}})), "") << p;
        // No digit was drawn at this place, so toggling the old 0 adds it instead of removing it.
        // That is why the expected picture holds both the 0 and the 5 there.
        DrawScore(2, 0, 5);  // the leftmost shown digit
        EXPECT_EQ(diff(snap(), picture_of({{units_x, 247, &sprite_digit[4], 2},
                                           {28 + 34 * p, 247, &sprite_digit[0], 2},
                                           {28 + 34 * p, 247, &sprite_digit[5], 2}})),
                  "")
            << p;
    }
}

TEST_F(Raster, ADuckEatingLeftIsDrawnEightUnitsLeftOfItsPosition) {
    REQUIRE_ART(SPRITE_DUCK_EAT_L);
    num_ducks = 1;
    duck[0] = DuckState{8, 40, 1, 2, 3, 1};  // eating, facing left
    // Frame 8 of sprite_duck is the first eating frame facing left, the kind that is drawn 8 units
    // left: x = 8 becomes 0.
    ASSERT_EQ(DuckSprite(0), 8);
    DrawDuck(0);
    EXPECT_EQ(diff(snap(), picture_of({{0, 40, &SPRITE_DUCK_EAT_L, 8}})), "");
    // Comparing with the sprite alone would also pass if its left column were blank, so this looks
    // for real ink at the picture's edge.
    bool column0 = false;
    for (int r = 0; r < 256; r++) column0 |= pixels[r][0] != 0;
    EXPECT_TRUE(column0) << "the head reaches column 0";

    // Without clearing, the next frame would be mixed with the previous one by exclusive-or.
    ClearScreen();
    duck[0].mode = 4;  // second eating frame
    DrawDuck(0);
    EXPECT_EQ(diff(snap(), picture_of({{0, 40, &SPRITE_DUCK_EAT_L2, 8}})), "");

    ClearScreen();
    duck[0].dir = 2;  // facing right: at its own x
    duck[0].mode = 3;
    DrawDuck(0);
    EXPECT_EQ(diff(snap(), picture_of({{8, 40, &SPRITE_DUCK_EAT_R, 8}})), "");
}

TEST_F(Raster, WalkingAndClimbingDucksAreDrawnAtTheirPosition) {
    REQUIRE_ART(SPRITE_DUCK_R);
    num_ducks = 2;
    duck[1] = DuckState{64, 60, 8, 5, 0, 2};
    DrawDuck(1);
    // The expected frame is taken from DuckSprite itself, so this checks the place and the ink,
    // not the choice of frame.
    EXPECT_EQ(diff(snap(), picture_of({{64, 60, sprite_duck[DuckSprite(1)], 8}})), "");
}

// ---------------------------------------------------------------------------------------------
// The score line.

// The score line of one player in play, item by item at the places a player sees them.
std::vector<Blit> score_line(int level_digits_x0, std::vector<int> level_digits) {
    // Holds the labels, the box and the number of the first player. Score, bonus and timer digits
    // and the hats are left to the caller, because they differ between tests.
    std::vector<Blit> b = {
        {0, 248, &SPRITE_SCORE, 2},     {27, 248, &SPRITE_BLANK, 2}, {0, 232, &SPRITE_PLAYER, 2},
        {27, 231, &sprite_digit[1], 2}, {36, 232, &SPRITE_LEVEL, 2}, {78, 232, &SPRITE_BONUS, 2},
        {126, 232, &SPRITE_TIME, 2},
    };
    for (size_t i = 0; i < level_digits.size(); i++)
        b.push_back(
            {level_digits_x0 + 5 * static_cast<int>(i), 231, &sprite_digit[level_digits[i]], 2});
    return b;
}

TEST_F(Raster, TheScoreLineShowsEveryItemAtItsPlace) {
    REQUIRE_ART(SPRITE_SCORE);
    num_players = 1;
    current_player = 0;
    current_level = 4;
    // The two leading nines stand at the places that are never shown; if they were drawn, the
    // comparison would fail. The shown digits are 0 to 5, so each place has its own glyph.
    const uint8_t score[8] = {9, 9, 0, 1, 2, 3, 4, 5};
    std::memcpy(all_player_data[0].score, score, 8);
    all_player_data[0].lives = 5;
    bonus[0] = 5, bonus[1] = 0, bonus[2] = 7;
    timer_ticks[0] = 8;
    DrawHUD();

    std::vector<Blit> want = score_line(64, {0, 5});
    for (int i = 0; i < 6; i++) want.push_back({28 + 5 * i, 247, &sprite_digit[i], 2});
    for (int j = 0; j < 5; j++) want.push_back({27 + 4 * j, 238, &SPRITE_HAT, 4});
    // Three bonus digits are stored, yet four places are filled: 5, 0 and 7, then a 0 at x = 117.
    // The last two timer digits are 0 from the reset.
    for (Blit b : {Blit{102, 231, &sprite_digit[5], 2}, Blit{107, 231, &sprite_digit[0], 2},
                   Blit{112, 231, &sprite_digit[7], 2}, Blit{117, 231, &sprite_digit[0], 2},
                   Blit{145, 231, &sprite_digit[8], 2}, Blit{150, 231, &sprite_digit[0], 2},
                   Blit{155, 231, &sprite_digit[0], 2}})
        want.push_back(b);
    EXPECT_EQ(diff(snap(), picture_of(want)), "");

    // The hats fill the row left to right: the first at column 27, three rows high.
    for (int c = 0; c < 160; c++)
        for (int r = 0; r < 256; r++)
            if (pixels[r][c] & 4) {
                // Bit 4 marks hats here, as every other item of the expected line uses ink 2.
                EXPECT_GE(c, 27) << "hat ink left of the first hat";
                EXPECT_GE(r, 255 - 238) << c;
                EXPECT_LE(r, 255 - 238 + 2) << c;
            }
}

TEST_F(Raster, LevelNumbersShowTwoDigitsOrThreeFromOneHundred) {
    REQUIRE_ART(sprite_digit[0]);
    struct Case {
        int current_level;
        int x0;
        std::vector<int> digits;
    };
    // The number shown is current_level + 1: 4 gives 05, 9 gives 10 and 255 gives 256. Two digits
    // start at 64 and three at 59, so the units stay at 69 in both forms.
    for (const Case &k : {Case{4, 64, {0, 5}}, Case{99, 59, {1, 0, 0}}, Case{255, 59, {2, 5, 6}},
                          Case{0, 64, {0, 1}}, Case{9, 64, {1, 0}}}) {
        SetUp();
        num_players = 1;
        current_level = k.current_level;
        DrawHUD();
        std::vector<Blit> want = score_line(k.x0, k.digits);
        for (int i = 0; i < 6; i++) want.push_back({28 + 5 * i, 247, &sprite_digit[0], 2});
        for (int x : {102, 107, 112, 117, 145, 150, 155})
            want.push_back({x, 231, &sprite_digit[0], 2});
        EXPECT_EQ(diff(snap(), picture_of(want)), "") << "level number " << k.current_level + 1;
    }
}

TEST_F(Raster, AtMostEightHatsAndDrawLifeBeyondEightChangesNothing) {
    REQUIRE_ART(SPRITE_HAT);
    for (int p = 0; p < 4; p++) {
        SetUp();
        current_player = p;
        all_player_data[p].lives = 10;
        DrawLives(p);
        std::vector<Blit> want;
        for (int i = 0; i < 6; i++) want.push_back({28 + 34 * p + 5 * i, 247, &sprite_digit[0], 2});
        // The eighth hat of player 3 is at 27 + 102 + 28 = 157, and its three inked columns end at
        // 159, the picture's last. For the other players a ninth hat would touch the next player's
        // first.
        for (int j = 0; j < 8; j++) want.push_back({27 + 34 * p + 4 * j, 238, &SPRITE_HAT, 4});
        EXPECT_EQ(diff(snap(), picture_of(want)), "") << p;

        Picture eight = snap();
        DrawLife(10);
        DrawLife(9);
        EXPECT_EQ(diff(snap(), eight), "") << p;
        // The n-th life mark is the n-th hat of the row: DrawLife(8) takes the last away.
        DrawLife(8);
        // Removes the eighth hat from the expected list; it has to be the last element, so the
        // hats must be added after the digits.
        want.pop_back();
        EXPECT_EQ(diff(snap(), picture_of(want)), "") << p;
    }
}

TEST_F(Raster, EveryPlayersColumnIsDrawnAndOnlyTheCurrentOneIsBoxed) {
    REQUIRE_ART(SPRITE_BLANK);
    num_players = 4;
    current_player = 2;
    for (int p = 0; p < 4; p++) all_player_data[p].lives = p + 1;
    DrawHUD();
    // Player 2 is the current one, so the box is at 27 + 2 * 34 = 95 and the number shown is 3.
    std::vector<Blit> want = {
        {0, 248, &SPRITE_SCORE, 2},     {27 + 68, 248, &SPRITE_BLANK, 2},
        {0, 232, &SPRITE_PLAYER, 2},    {27, 231, &sprite_digit[3], 2},
        {36, 232, &SPRITE_LEVEL, 2},    {64, 231, &sprite_digit[0], 2},
        {69, 231, &sprite_digit[1], 2}, {78, 232, &SPRITE_BONUS, 2},
        {126, 232, &SPRITE_TIME, 2},
    };
    for (int x : {102, 107, 112, 117, 145, 150, 155}) want.push_back({x, 231, &sprite_digit[0], 2});
    for (int p = 0; p < 4; p++) {
        for (int i = 0; i < 6; i++) want.push_back({28 + 34 * p + 5 * i, 247, &sprite_digit[0], 2});
        // Player p was given p + 1 lives, so each column has a different number of hats and
        // exchanged columns would show.
        for (int j = 0; j <= p; j++) want.push_back({27 + 34 * p + 4 * j, 238, &SPRITE_HAT, 4});
    }
    EXPECT_EQ(diff(snap(), picture_of(want)), "");
}

// ---------------------------------------------------------------------------------------------
// A free big duck may fly above the top of the picture.

TEST_F(Raster, ABigDuckAboveTheTopIsCutAndNeverWritesOutsideThePicture) {
    // The duck is 24 rows high. At 255 it is whole, at 262 it loses 7 rows, at 278 its last row
    // alone is on row 0, and from 279 on nothing is left.
    for (int y : {255, 262, 278, 279, 300}) {
        SetUp();
        big_duck_x = 140, big_duck_y = y, big_duck_dir = 1, big_duck_frame = 1;
        Picture before = busy_picture();
        load(before);
        DrawBigDuck();
        EXPECT_EQ(diff(snap(), reference_blit(before, 140, y, SPRITE_BIGDUCK_L2, 4)), "") << y;
        DrawBigDuck();
        EXPECT_EQ(diff(snap(), before), "") << y;
    }
}

}  // namespace
