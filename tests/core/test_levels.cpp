// The eight layouts as the loader lays them, against their pictures; the loader's bookkeeping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layouts.h"
#include "testfront.h"

namespace {

using layouts::kPictures;
using layouts::MapOf;
using layouts::Picture;

// Checks the level loader by setting current_level, calling LoadLevel() and comparing the globals
// it leaves with the layout pictures and hand-written tables. Load() resets the core first; tests
// that need taken items, a drawing table or an earlier level's leftovers call LoadLevel()
// themselves, so that this state is in place when it runs. Level numbers count from 0, while the
// failure messages print layouts from 1. The last tests cover the tile access functions that the
// other checks read the map through.
void Load(int level_number) {
    testfront::reset_core();
    current_level = level_number;
    LoadLevel();
}

class LayoutTest : public ::testing::TestWithParam<int> {};

TEST_P(LayoutTest, MapEqualsItsPicture) {
    const int layout = GetParam();
    Load(layout);
    EXPECT_EQ(testfront::map_picture(), MapOf(kPictures[layout]));
    EXPECT_EQ(eggs_left, 12);
}

TEST_P(LayoutTest, DuckStartTilesAndShaftAsPictured) {
    const int layout = GetParam();
    Load(layout);
    const Picture &pic = kPictures[layout];
    for (int j = 0; j < 5; j++) {
        // Every duck stands on a wall; where its tile is empty the picture shows its digit.
        EXPECT_TRUE(Do_ReadMap(duck[j].tilex, duck[j].tiley - 1) & TILE_WALL) << "duck " << j;
        // Picture lines run from the top down but tiley counts up from the bottom, so a duck in
        // row 2 is looked up in pic[22].
        std::string row = pic[24 - duck[j].tiley];
        if (Do_ReadMap(duck[j].tilex, duck[j].tiley) == 0) {
            ASSERT_GT(row.size(), duck[j].tilex);
            EXPECT_EQ(row[duck[j].tilex], '0' + j) << "duck " << j;
        }
    }
    // Stays -1 when no line holds a '|', which must then go with have_lift being 0.
    int shaft = -1;
    for (const char *line : pic) {
        std::string row = line;
        if (auto at = row.find('|'); at != std::string::npos) shaft = static_cast<int>(at);
    }
    EXPECT_EQ(have_lift != 0, shaft >= 0);
    if (have_lift) {
        EXPECT_EQ(lift_x, 8 * shaft);
    }
}

INSTANTIATE_TEST_SUITE_P(AllEight, LayoutTest, ::testing::Range(0, 8));

TEST(LoadLevel, HeaderCountsPerLayout) {
    struct Case {
        int lift;
        int ducks;
    };
    const Case cases[8] = {{0, 2}, {0, 3}, {1, 3}, {1, 4}, {1, 4}, {1, 4}, {1, 3}, {0, 3}};
    for (int l = 0; l < 8; l++) {
        Load(l);
        EXPECT_EQ(have_lift, cases[l].lift) << "layout " << l + 1;
        EXPECT_EQ(num_ducks, cases[l].ducks) << "layout " << l + 1;
    }
}

TEST(LoadLevel, TakenEggsAndGrainAreLeftOut) {
    testfront::reset_core();
    PlayerData &p = all_player_data[0];
    p.egg_taken[0] = 255;
    p.egg_taken[5] = 255;
    p.grain_taken[3] = 255;
    current_level = 0;
    LoadLevel();
    EXPECT_EQ(eggs_left, 10);
    EXPECT_EQ(Do_ReadMap(4, 2), 0);    // egg 0
    EXPECT_EQ(Do_ReadMap(10, 13), 0);  // egg 5
    EXPECT_EQ(Do_ReadMap(14, 7), 0);   // grain 3
    EXPECT_EQ(Do_ReadMap(1, 7), 1 * 16 + TILE_EGG);
    EXPECT_EQ(Do_ReadMap(5, 7), 2 * 16 + TILE_GRAIN);

    // The second load runs without a reset, so eggs_left has to be counted afresh from the flags
    // instead of carried on from 10.
    for (auto &f : p.egg_taken) f = 255;
    LoadLevel();
    EXPECT_EQ(eggs_left, 0);
}

TEST(LoadLevel, LevelNumberPicksLayoutAndTimer) {
    struct Case {
        int level;
        int layout;
        int timer;
    };
    // The layout is the level modulo 8. The timer loses 100 for every 16 levels and stops at 100:
    // 127 / 16 = 7 gives 200, while 200 / 16 = 12 is held at 100.
    const Case cases[] = {{0, 0, 900},  {8, 0, 900},   {15, 7, 900},  {16, 0, 800},  {31, 7, 800},
                          {32, 0, 700}, {127, 7, 200}, {128, 0, 100}, {200, 0, 100}, {255, 7, 100}};
    for (const Case &c : cases) {
        Load(c.level);
        EXPECT_EQ(timer_ticks[0] * 100 + timer_ticks[1] * 10 + timer_ticks[2], c.timer)
            << "level " << c.level;
        EXPECT_EQ(testfront::map_picture(), MapOf(kPictures[c.layout])) << "level " << c.level;
    }
}

TEST(LoadLevel, LadderThroughWallHoldsThreeAndIsDrawnAsWallThenLadder) {
    testfront::reset_core();
    testfront::calls.clear();
    raster = &testfront::recording_ops;
    LoadLevel();
    raster = nullptr;
    EXPECT_EQ(Do_ReadMap(7, 6), TILE_WALL | TILE_LADDER);
    const auto &c = testfront::calls;
    auto wall = std::find(c.begin(), c.end(), "DrawTile(7,6,1)");
    // The same text is recorded twice, once to draw the wall and once to toggle it away, so the
    // second search must start after the first hit.
    ASSERT_NE(wall, c.end());
    // Later the ladder replaces the wall: the wall toggled away, the combined tile toggled in.
    auto ladder = std::find(wall + 1, c.end(), "DrawTile(7,6,1)");
    ASSERT_NE(ladder, c.end());
    ASSERT_LT(ladder + 1, c.end());
    EXPECT_EQ(*(ladder + 1), "DrawTile(7,6,3)");
    EXPECT_EQ(c.back(), "RenderBackground()");

    std::vector<uint8_t> with_callbacks(levelmap, levelmap + 500);
    // With no drawing table now, the load must still give the same 500 tiles.
    LoadLevel();
    EXPECT_EQ(std::vector<uint8_t>(levelmap, levelmap + 500), with_callbacks);
}

TEST(LoadLevel, LiftColumnKeptOnLevelsWithoutLift) {
    Load(2);
    EXPECT_EQ(lift_x, 40);
    current_level = 0;
    // Load() would reset the core first; calling LoadLevel() directly shows that a layout without
    // a shaft leaves lift_x alone.
    LoadLevel();
    EXPECT_EQ(lift_x, 40);
}

TEST(MapAccess, ReadsOffTheMapAreEmpty) {
    Load(0);
    EXPECT_EQ(Do_ReadMap(-1, 3), 0);
    EXPECT_EQ(Do_ReadMap(20, 0), 0);
    EXPECT_EQ(Do_ReadMap(0, 25), 0);
    EXPECT_EQ(Do_ReadMap(0, -1), 0);
    levelmap[19 + 20 * 24] = TILE_WALL;
    EXPECT_EQ(Do_ReadMap(19, 24), TILE_WALL);
    // 19 + 256 = 275 is cut to 19 and 24 - 256 = -232 to 24. In the same way -1 becomes 255, which
    // is off the map.
    EXPECT_EQ(Do_ReadMap(19 + 256, 24 - 256), TILE_WALL);  // cut to 8 bits
}

TEST(MapAccess, InitTileCallsBackOnlyForNonEmptyValues) {
    testfront::reset_core();
    testfront::calls.clear();
    raster = &testfront::recording_ops;
    Do_InitTile(3, 4, 0);
    EXPECT_TRUE(testfront::calls.empty());
    Do_InitTile(3, 4, 2 * 16 + TILE_EGG);
    Do_InitTile(3, 4, 0);
    raster = nullptr;
    // The first call draws the egg (2 * 16 + 4 = 36); the second passes the old value again to
    // toggle it away.
    EXPECT_EQ(testfront::calls, (std::vector<std::string>{"DrawTile(3,4,36)", "DrawTile(3,4,36)"}));
    EXPECT_EQ(Do_ReadMap(3, 4), 0);
}

TEST(MapAccess, RemoveGrainClearsTheTile) {
    Load(0);
    EXPECT_EQ(Do_ReadMap(2, 2), TILE_GRAIN);
    RemoveGrain(2, 2);
    EXPECT_EQ(Do_ReadMap(2, 2), 0);
}

}  // namespace
