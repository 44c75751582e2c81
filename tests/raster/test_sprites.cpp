// The sprite set: sizes, the frame tables, the two bitmaps fixed by the game's look, and the
// properties the front-ends rely on when they place sprites on top of each other.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sprites.h"

namespace {

// Checks the sprite data itself: sizes, padding, table order, mirrored pairs, and the ink where
// one sprite is laid over another. Pixels are read with the top bit of a byte as the leftmost, and
// the general checks walk one list of sprites with their expected sizes. The later tests run the
// banner code with a paint function that fills a grid of playfield units, where y grows upwards,
// and then inspect the grid. That paint function captures nothing, so it reaches its grid and flag
// through static variables, which must be set again before each run. The held scores are globals
// too and have to be filled in before the table is painted.
bool Ink(const Sprite &s, int x, int y) {
    return (s.bits[y * (s.width / 8) + x / 8] >> (7 - x % 8)) & 1;
}

bool RowHasInk(const Sprite &s, int y) {
    for (int x = 0; x < s.width; ++x)
        if (Ink(s, x, y)) return true;
    return false;
}

struct Named {
    const char *name;
    const Sprite *sprite;
    int width, height;
};

// The general tests on size, padding and ink cover what is listed here, so a new sprite needs an
// entry. The sizes are written by hand so that they can disagree with the sprite's own fields.
const std::vector<Named> &AllSprites() {
    // The lambda runs once, on the first call; later calls return the same vector.
    static const std::vector<Named> all = [] {
        std::vector<Named> v = {
            {"SPRITE_WALL", &SPRITE_WALL, 8, 8},
            {"SPRITE_LADDER", &SPRITE_LADDER, 8, 8},
            {"SPRITE_EGG", &SPRITE_EGG, 8, 8},
            {"SPRITE_GRAIN", &SPRITE_GRAIN, 8, 8},
            {"SPRITE_LIFT", &SPRITE_LIFT, 16, 4},
            {"SPRITE_PLAYER_R", &SPRITE_PLAYER_R, 8, 16},
            {"SPRITE_PLAYER_R2", &SPRITE_PLAYER_R2, 8, 16},
            {"SPRITE_PLAYER_R3", &SPRITE_PLAYER_R3, 8, 16},
            {"SPRITE_PLAYER_L", &SPRITE_PLAYER_L, 8, 16},
            {"SPRITE_PLAYER_L2", &SPRITE_PLAYER_L2, 8, 16},
            {"SPRITE_PLAYER_L3", &SPRITE_PLAYER_L3, 8, 16},
            {"SPRITE_PLAYER_UP", &SPRITE_PLAYER_UP, 8, 16},
            {"SPRITE_PLAYER_UP2", &SPRITE_PLAYER_UP2, 8, 16},
            {"SPRITE_PLAYER_UP3", &SPRITE_PLAYER_UP3, 8, 16},
            {"SPRITE_BIGDUCK_R1", &SPRITE_BIGDUCK_R1, 16, 24},
            {"SPRITE_BIGDUCK_R2", &SPRITE_BIGDUCK_R2, 16, 24},
            {"SPRITE_BIGDUCK_L1", &SPRITE_BIGDUCK_L1, 16, 24},
            {"SPRITE_BIGDUCK_L2", &SPRITE_BIGDUCK_L2, 16, 24},
            {"SPRITE_CAGE_CLOSED", &SPRITE_CAGE_CLOSED, 24, 48},
            {"SPRITE_CAGE_OPEN", &SPRITE_CAGE_OPEN, 24, 48},
            {"SPRITE_DUCK_R", &SPRITE_DUCK_R, 8, 20},
            {"SPRITE_DUCK_R2", &SPRITE_DUCK_R2, 8, 20},
            {"SPRITE_DUCK_L", &SPRITE_DUCK_L, 8, 20},
            {"SPRITE_DUCK_L2", &SPRITE_DUCK_L2, 8, 20},
            {"SPRITE_DUCK_UP", &SPRITE_DUCK_UP, 8, 20},
            {"SPRITE_DUCK_UP2", &SPRITE_DUCK_UP2, 8, 22},
            {"SPRITE_DUCK_EAT_R", &SPRITE_DUCK_EAT_R, 16, 20},
            {"SPRITE_DUCK_EAT_R2", &SPRITE_DUCK_EAT_R2, 16, 20},
            {"SPRITE_DUCK_EAT_L", &SPRITE_DUCK_EAT_L, 16, 20},
            {"SPRITE_DUCK_EAT_L2", &SPRITE_DUCK_EAT_L2, 16, 20},
            {"SPRITE_SCORE", &SPRITE_SCORE, 24, 9},
            {"SPRITE_BLANK", &SPRITE_BLANK, 32, 9},
            {"SPRITE_PLAYER", &SPRITE_PLAYER, 32, 9},
            {"SPRITE_LEVEL", &SPRITE_LEVEL, 40, 9},
            {"SPRITE_BONUS", &SPRITE_BONUS, 48, 9},
            {"SPRITE_TIME", &SPRITE_TIME, 40, 9},
            {"SPRITE_HAT", &SPRITE_HAT, 8, 3},
            {"SPRITE_PAUSED", &SPRITE_PAUSED, 32, 9},
        };
        // Named keeps bare pointers into these strings, so they have to be static: local strings
        // would be gone when the lambda returns, leaving the names dangling.
        static const std::string digit_names[10] = {
            "sprite_digit[0]", "sprite_digit[1]", "sprite_digit[2]", "sprite_digit[3]",
            "sprite_digit[4]", "sprite_digit[5]", "sprite_digit[6]", "sprite_digit[7]",
            "sprite_digit[8]", "sprite_digit[9]"};
        for (int d = 0; d < 10; ++d) v.push_back({digit_names[d].c_str(), &sprite_digit[d], 8, 7});
        return v;
    }();
    return all;
}

TEST(SpriteSet, EverySpriteHasItsSizeAndWholeByteRows) {
    for (const Named &n : AllSprites()) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(n.sprite->width, n.width);
        EXPECT_EQ(n.sprite->height, n.height);
        // Rows are found at y * (width / 8), so a width that is not a multiple of 8 would lose its
        // last columns.
        EXPECT_EQ(n.sprite->width % 8, 0);
        EXPECT_LE(n.sprite->height * n.sprite->width / 8, int(sizeof n.sprite->bits));
    }
}

TEST(SpriteSet, BytesPastTheUsedAreaAreZero) {
    for (const Named &n : AllSprites()) {
        SCOPED_TRACE(n.name);
        const int used = n.sprite->height * n.sprite->width / 8;
        // The 8 x 3 hat uses 3 bytes, for example, and the check starts at byte 3. A value further
        // on would suggest a bitmap with more rows than its height says.
        for (int i = used; i < int(sizeof n.sprite->bits); ++i)
            EXPECT_EQ(n.sprite->bits[i], 0) << i;
    }
}

TEST(SpriteSet, EverySpriteHasInk) {
    for (const Named &n : AllSprites()) {
        bool any = false;
        for (int y = 0; y < n.sprite->height; ++y) any = any || RowHasInk(*n.sprite, y);
        EXPECT_TRUE(any) << n.name;
    }
}

TEST(SpriteSet, LadderIsTwoRailsWithOneRung) {
    // The exact bytes are pinned here, so redrawing the ladder means changing this table as well.
    const uint8_t rows[8] = {0x42, 0x42, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42};
    for (int y = 0; y < 8; ++y) EXPECT_EQ(SPRITE_LADDER.bits[y], rows[y]) << "row " << y;
}

TEST(SpriteSet, DigitOneIsTheFixedGlyph) {
    const uint8_t rows[7] = {0x20, 0x60, 0x20, 0x20, 0x20, 0x20, 0x70};
    for (int y = 0; y < 7; ++y) EXPECT_EQ(sprite_digit[1].bits[y], rows[y]) << "row " << y;
}

TEST(SpriteSet, DigitsAreDistinctGlyphsInTheLeftFourColumns) {
    for (int d = 0; d < 10; ++d) {
        SCOPED_TRACE(d);
        // Digits are placed 5 units apart although the sprite is 8 wide. Ink in the right half
        // would run into the next digit and, drawn by exclusive-or, cancel part of it.
        for (int y = 0; y < 7; ++y) EXPECT_EQ(sprite_digit[d].bits[y] & 0x0F, 0) << "row " << y;
        // Going up to d compares each pair once and never a digit with itself.
        for (int e = 0; e < d; ++e) {
            bool same = true;
            for (int y = 0; y < 7; ++y)
                same = same && sprite_digit[d].bits[y] == sprite_digit[e].bits[y];
            EXPECT_FALSE(same) << "digit " << d << " looks like digit " << e;
        }
    }
}

TEST(SpriteSet, DuckTableOrder) {
    // Drawing code picks a duck by its index in this table, so the order matters as much as the
    // contents. The comparison is by address, which also tells apart two sprites that look alike.
    const Sprite *const expected[10] = {&SPRITE_DUCK_R,     &SPRITE_DUCK_R2,     &SPRITE_DUCK_L,
                                        &SPRITE_DUCK_L2,    &SPRITE_DUCK_UP,     &SPRITE_DUCK_UP2,
                                        &SPRITE_DUCK_EAT_R, &SPRITE_DUCK_EAT_R2, &SPRITE_DUCK_EAT_L,
                                        &SPRITE_DUCK_EAT_L2};
    for (int f = 0; f < 10; ++f) EXPECT_EQ(sprite_duck[f], expected[f]) << "frame " << f;
}

TEST(SpriteSet, FarmerTablesStandStepStandOtherStep) {
    struct Case {
        const char *name;
        const Sprite *const *table;
        const Sprite *stand, *step, *other;
    };
    const Case cases[] = {
        {"right", sprite_player_r, &SPRITE_PLAYER_R, &SPRITE_PLAYER_R2, &SPRITE_PLAYER_R3},
        {"left", sprite_player_l, &SPRITE_PLAYER_L, &SPRITE_PLAYER_L2, &SPRITE_PLAYER_L3},
        {"up", sprite_player_up, &SPRITE_PLAYER_UP, &SPRITE_PLAYER_UP2, &SPRITE_PLAYER_UP3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.table[0], c.stand);
        EXPECT_EQ(c.table[1], c.step);
        // Entry 2 must be the very same sprite as entry 0, so that stepping through the four
        // entries passes the standing picture between the two steps.
        EXPECT_EQ(c.table[2], c.table[0]);
        EXPECT_EQ(c.table[3], c.other);
    }
}

bool IsMirror(const Sprite &a, const Sprite &b) {
    // Equal sizes have to be settled first, because the loop reads both sprites with the bounds of
    // a.
    if (a.width != b.width || a.height != b.height) return false;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (Ink(a, x, y) != Ink(b, a.width - 1 - x, y)) return false;
    return true;
}

TEST(SpriteSet, LeftFacingFramesMirrorTheRightFacingOnes) {
    const std::pair<const Sprite *, const Sprite *> pairs[] = {
        {&SPRITE_PLAYER_R, &SPRITE_PLAYER_L},       {&SPRITE_PLAYER_R2, &SPRITE_PLAYER_L2},
        {&SPRITE_PLAYER_R3, &SPRITE_PLAYER_L3},     {&SPRITE_DUCK_R, &SPRITE_DUCK_L},
        {&SPRITE_DUCK_R2, &SPRITE_DUCK_L2},         {&SPRITE_DUCK_EAT_R, &SPRITE_DUCK_EAT_L},
        {&SPRITE_DUCK_EAT_R2, &SPRITE_DUCK_EAT_L2}, {&SPRITE_BIGDUCK_R1, &SPRITE_BIGDUCK_L1},
        {&SPRITE_BIGDUCK_R2, &SPRITE_BIGDUCK_L2},
    };
    for (const auto &[right, left] : pairs) EXPECT_TRUE(IsMirror(*right, *left));
    // A symmetrical farmer would pass as his own mirror image, and the pairs above would then hold
    // even if both sides had the same picture.
    EXPECT_FALSE(IsMirror(SPRITE_PLAYER_R, SPRITE_PLAYER_R)) << "the farmer must face a way";
}

TEST(SpriteSet, EatingDuckKeepsItsBodyOnTheSideOfItsFeet) {
    // The eating frames are drawn so that the body stays where the walking duck was: facing
    // right at the duck's x (body in the left half), facing left 8 units further left.
    for (const Sprite *s : {&SPRITE_DUCK_EAT_R, &SPRITE_DUCK_EAT_R2}) {
        // Columns 0 to 7 are the place of the walking duck. The left-facing frames need no loop of
        // their own: the mirror test ties them to these, which puts their body in columns 8 to 15.
        bool feet = false;
        for (int x = 0; x < 8; ++x) feet = feet || Ink(*s, x, s->height - 1);
        EXPECT_TRUE(feet) << "feet under the body";
        bool head = false;
        for (int y = 0; y < s->height; ++y)
            for (int x = 8; x < 16; ++x) head = head || Ink(*s, x, y);
        EXPECT_TRUE(head) << "the head reaches into the right half";
    }
}

TEST(SpriteSet, StandingFiguresHaveTheirFeetInTheBottomRow) {
    // The left-facing frames are missing here because their mirrored partners are in the list.
    // Heights differ, 16, 20 and 22, so the bottom row is taken from each sprite.
    for (const Sprite *s :
         {&SPRITE_PLAYER_R, &SPRITE_PLAYER_R2, &SPRITE_PLAYER_R3, &SPRITE_PLAYER_UP,
          &SPRITE_PLAYER_UP2, &SPRITE_PLAYER_UP3, &SPRITE_DUCK_R, &SPRITE_DUCK_R2, &SPRITE_DUCK_UP,
          &SPRITE_DUCK_UP2, &SPRITE_DUCK_EAT_R, &SPRITE_DUCK_EAT_R2})
        EXPECT_TRUE(RowHasInk(*s, s->height - 1)) << s->width << "x" << s->height;
}

TEST(SpriteSet, ClosedCageLeavesTheCagedBigDuckWhole) {
    // The caged big duck sits at (4, 204) over the cage at (0, 220): cage column x - 4 and
    // row y - 16 of the cage meet column x, row y of the duck. It flaps while caged, facing right.
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 24; ++x) {
            const bool closed = Ink(SPRITE_CAGE_CLOSED, x, y);
            // The closed cage may lack ink that the open one has, but not the other way round.
            EXPECT_FALSE(closed && !Ink(SPRITE_CAGE_OPEN, x, y))
                << "closed cage has ink the open one lacks at " << x << "," << y;
            // The offset is the difference of the two places: 4 - 0 columns across and 220 - 204 =
            // 16 rows down.
            const int dx = x - 4, dy = y - 16;
            if (dx < 0 || dx >= 16 || dy < 0 || dy >= 24) continue;
            // Cage and big duck are drawn with the same ink by exclusive-or, so a bar crossing the
            // duck would clear those pixels instead of lying behind it. Both wing positions are
            // checked since either can be on show.
            for (const Sprite *duck : {&SPRITE_BIGDUCK_R1, &SPRITE_BIGDUCK_R2})
                EXPECT_FALSE(closed && Ink(*duck, dx, dy))
                    << "bar under the duck at " << x << "," << y;
        }
    }
    bool bars_behind_duck = false;  // the open cage keeps all its bars
    // Rows 16 to 39 and columns 4 to 19 are the 24 x 16 area the duck covers. Two identical cages
    // would satisfy the earlier checks; this demands that the open one really has more ink there.
    for (int y = 16; y < 40; ++y)
        for (int x = 4; x < 20; ++x)
            bars_behind_duck =
                bars_behind_duck || (Ink(SPRITE_CAGE_OPEN, x, y) && !Ink(SPRITE_CAGE_CLOSED, x, y));
    EXPECT_TRUE(bars_behind_duck);
}

TEST(ScoreLine, LabelsAreInverseVideoBoxes) {
    for (const Sprite *s : {&SPRITE_SCORE, &SPRITE_PLAYER, &SPRITE_LEVEL, &SPRITE_BONUS,
                            &SPRITE_TIME, &SPRITE_PAUSED}) {
        SCOPED_TRACE(s->width);
        for (int y = 0; y < 9; ++y) {
            EXPECT_TRUE(RowHasInk(*s, y)) << "row " << y;
            EXPECT_TRUE(Ink(*s, 0, y)) << "the box starts at column 0, row " << y;
        }
        bool letters = false;  // clear pixels inside the box, left of its inked right end
        // Looks at columns 1 to 7 and rows 1 to 7, inside the border and within the first letters,
        // so a solid box without text fails.
        for (int y = 1; y < 8; ++y)
            for (int x = 1; x < 8; ++x) letters = letters || !Ink(*s, x, y);
        EXPECT_TRUE(letters);
    }
}

TEST(ScoreLine, BlankIsAnInkedBoxThirtyOneColumnsWide) {
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 31; ++x) EXPECT_TRUE(Ink(SPRITE_BLANK, x, y)) << x << "," << y;
        // The boxes of neighbouring players start 34 units apart, so 31 inked columns leave a gap
        // of three between them.
        EXPECT_FALSE(Ink(SPRITE_BLANK, 31, y)) << "row " << y;
    }
}

TEST(ScoreLine, DigitCellsLieOnInk) {
    // Digits are drawn one row below the top of a box (black over purple, or as holes with the
    // same ink), so the four columns and seven rows under every digit place must be inked.
    struct Case {
        const char *name;
        const Sprite *box;
        std::vector<int> columns;  // digit x relative to the box
    };
    // Each column is the digit's x minus the x of its box. The first level digit is at 59 and the
    // label at 36, which gives 23.
    const Case cases[] = {
        {"score box", &SPRITE_BLANK, {1, 6, 11, 16, 21, 26}},  // 28 + 5i at box 27
        {"player", &SPRITE_PLAYER, {27}},
        {"level", &SPRITE_LEVEL, {23, 28, 33}},      // 59, 64, 69 at label 36
        {"bonus", &SPRITE_BONUS, {24, 29, 34, 39}},  // 102 .. 117 at label 78
        {"time", &SPRITE_TIME, {19, 24, 29}},        // 145, 150, 155 at label 126
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A digit occupies four columns and rows 1 to 7 of the box. Over ink it shows as a clear
        // shape; where ink were missing, that part of the digit would come out inverted.
        for (int cx : c.columns)
            for (int y = 1; y <= 7; ++y)
                for (int x = cx; x < cx + 4; ++x) EXPECT_TRUE(Ink(*c.box, x, y)) << x << "," << y;
    }
}

TEST(ScoreLine, HatsFitFourUnitsApart) {
    // Hats follow each other every 4 units, so ink has to stay in columns 0 to 2. Column 3 remains
    // clear as the gap between two hats.
    for (int y = 0; y < 3; ++y)
        for (int x = 3; x < 8; ++x) EXPECT_FALSE(Ink(SPRITE_HAT, x, y)) << x << "," << y;
    EXPECT_TRUE(RowHasInk(SPRITE_HAT, 0));
}

}  // namespace

TEST(PauseBanner, TheLabelTwiceItsSizeOnABlackBoxInTheMap) {
    // Painted into a grid of playfield units, as a front-end would.
    static int grid[256][160];
    // The value -1 stands for a unit that was never painted. The final check accepts 0 or 1, so a
    // hole in the box is reported as well.
    for (auto &row : grid)
        for (int &cell : row) cell = -1;
    // A static is initialised once, so the flag is cleared separately on the next line and holds
    // even if the test is repeated in one process.
    static bool outside;
    outside = false;
    PausedBanner([](int x, int y, int w, int h, int ink) {
        // A rectangle is given by its top left unit and extends downwards: y = 10 with h = 3 fills
        // 10, 9 and 8.
        for (int yy = y; yy > y - h; --yy)
            for (int xx = x; xx < x + w; ++xx) {
                if (xx < BANNER_X || xx >= BANNER_X + BANNER_WIDTH || yy > BANNER_Y ||
                    yy <= BANNER_Y - BANNER_HEIGHT)
                    outside = true;
                else
                    grid[yy][xx] = ink;
            }
    });
    EXPECT_FALSE(outside) << "a rectangle reaches out of the box";
    // Inside the map and centred across it.
    EXPECT_EQ(2 * BANNER_X + BANNER_WIDTH, 160);
    EXPECT_LE(BANNER_Y, 199);
    EXPECT_GE(BANNER_Y - BANNER_HEIGHT + 1, 0);
    for (int y = BANNER_Y; y > BANNER_Y - BANNER_HEIGHT; --y)
        for (int x = BANNER_X; x < BANNER_X + BANNER_WIDTH; ++x) {
            // Label pixel (c, r) covers units (BANNER_X + 2 + 2c .. +1, BANNER_Y - 2 - 2r .. -1).
            int c = (x - BANNER_X - 2) / 2, r = (BANNER_Y - 2 - y) / 2;
            // The lower bounds are tested on x and y because integer division rounds towards zero:
            // at x = BANNER_X + 1 the formula gives c = -1 / 2 = 0, which would pass for the
            // label's first column.
            bool in_label = x >= BANNER_X + 2 && y <= BANNER_Y - 2 && c < 32 && r < 9;
            // Ink is evaluated after in_label has been found true, so it never gets a column or
            // row outside the sprite. Units of the border are expected to be 0.
            int want = in_label && Ink(SPRITE_PAUSED, c, r) ? 1 : 0;
            ASSERT_EQ(grid[y][x], want) << "unit (" << x << "," << y << ")";
        }
}

namespace {

// The held picture's table painted into a grid of playfield units, as a front-end would: -1 where
// nothing was painted. False when a rectangle reaches out of the table's box.
bool PaintTable(int (&grid)[256][160], int banner, bool pause_banner_itself = false) {
    // The caller chooses the grid, but the paint function cannot capture it, so the address is
    // passed on through this static pointer.
    static int(*target)[256][160];
    static bool outside;
    static int bx, by, bw, bh;
    target = &grid;
    outside = false;
    for (auto &row : grid)
        for (int &cell : row) cell = -1;
    ScoresBox(&bx, &by, &bw, &bh);
    // Has to be set before HeldBanner is called, since that call gets nothing but the paint
    // function.
    held_banner = banner;
    const BannerFill paint = [](int x, int y, int w, int h, int ink) {
        for (int yy = y; yy > y - h; --yy)
            for (int xx = x; xx < x + w; ++xx) {
                if (xx < bx || xx >= bx + bw || yy > by || yy <= by - bh) outside = true;
                // A rectangle outside the table's box is still painted as long as it lies in the
                // grid, which lets two grids be compared afterwards. The bounds keep a wrong
                // rectangle from writing beyond the array.
                if (xx >= 0 && xx < 160 && yy >= 0 && yy < 256) (*target)[yy][xx] = ink;
            }
    };
    if (pause_banner_itself) {
        PausedBanner(paint);
    } else {
        HeldBanner(paint);
    }
    // Puts the global back to the paused value so that the choice made for this picture does not
    // carry over into later tests.
    held_banner = HELD_PAUSED;
    return !outside;
}

}  // namespace

TEST(ScoreTable, RowsInTheBoxTheNewEntryInkedAcrossAndTheMarksWhereTheyBelong) {
    static int grid[256][160];
    held_score_count = 3;
    // The three rows differ in their last two fields: the fifth is true for row 0, the sixth for
    // row 1, and row 2 has neither. Row 1 is also the game of two. Each mark thus has a row that
    // must show it and one that must not.
    held_scores[0] = HeldScore{6000, 4, 1, 1, true, false};
    held_scores[1] = HeldScore{3000, 3, 2, 2, false, true};
    held_scores[2] = HeldScore{1100, 2, 1, 1, false, false};
    ASSERT_TRUE(PaintTable(grid, HELD_OVER)) << "a rectangle reaches out of the table's box";
    int x, top, width, height;
    ScoresBox(&x, &top, &width, &height);
    // In the map, across its middle.
    EXPECT_EQ(2 * x + width, 160);
    EXPECT_GE(top - height + 1, 0);
    EXPECT_LE(top, 199);
    // A row's units, counted by ink; rows start below the heading (2 + 18 + 3 units).
    auto row_ink = [&](int row, int from, int to) {
        int inked = 0;
        // Rows are 9 units apart and 8 of them are counted. Row 0 starts at top - 23 and row 1 at
        // top - 32.
        const int y0 = top - 23 - 9 * row;
        for (int y = y0; y > y0 - 8; --y)
            for (int xx = from; xx < to; ++xx)
                if (grid[y][xx] == 1) inked++;
        return std::pair<int, int>(inked, 8 * (to - from));
    };
    // The marked row is inked to the box's edges, the others are black there.
    EXPECT_EQ(row_ink(1, x + 1, x + 3).first, 16) << "the new entry's row is not inked across";
    // Two columns of 8 units make 16, so the count asks for every unit near the right edge to be
    // inked; the box's last column is left out.
    EXPECT_EQ(row_ink(1, width + x - 3, x + width - 1).first, 16);
    for (int row : {0, 2}) EXPECT_EQ(row_ink(row, x, x + 3).first, 0) << row;
    // PLAYER only in the game of two; the A only where the game was helped.
    EXPECT_EQ(row_ink(0, x + 96, x + 128).first, 0) << "a PLAYER label for one player";
    EXPECT_EQ(row_ink(2, x + 96, x + 128).first, 0) << "a PLAYER label for one player";
    // On the inked row the label is black with its letters and number in ink.
    const auto [label_ink, label_units] = row_ink(1, x + 96, x + 128);
    // The label area is 32 * 8 = 256 units. Without a label the inked row would count all 256, so
    // fewer than half shows that a black box has been laid there.
    EXPECT_LT(label_ink * 2, label_units) << "no PLAYER label drawn for a game of two";
    EXPECT_GT(row_ink(0, x + 131, x + width).first, 0) << "no mark of the assisted game";
    EXPECT_EQ(row_ink(2, x + 131, x + width).first, 0) << "a mark on a game played through";
    // Paused, the same table; with no entry, the pause banner as ever.
    ASSERT_TRUE(PaintTable(grid, HELD_PAUSED));
    // With no entries, HeldBanner has to fall back to the plain pause banner. Both are painted
    // through the same helper, so the grids can be compared unit by unit, including units that
    // were never painted.
    held_score_count = 0;
    static int paused[256][160];
    PaintTable(grid, HELD_PAUSED);
    PaintTable(paused, HELD_PAUSED, true);
    EXPECT_EQ(std::memcmp(grid, paused, sizeof grid), 0) << "paused with no table: not the banner";
}
