// The game loop driven through the real session by the test front-end: level starts, the order
// of the after-frame checks, lives, game over, level ends and what each level number brings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testfront.h"

namespace {

// Runs the game loop for a set number of frames and checks the globals and the recorded drawing
// calls it leaves. Tests steer it through two hooks: on_poll acts before a frame's moves, on_frame
// after them but before the loop decides on restart, lost life or level done. Setting is_dead or
// cheat in on_frame therefore takes effect in that same frame, and the next level or life is
// already set up when run_frames() returns. Frames count from 0, and SetUp() clears core, calls
// and hooks so that tests do not affect each other.
class LoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        testfront::reset_core();
        testfront::calls.clear();
        testfront::clear_hooks();
    }
    // Some hooks capture a test's locals by reference, so they must not outlive the test.
    void TearDown() override { testfront::clear_hooks(); }
    // Reads three decimal digits, hundreds first. The bonus is kept in tens of points, so a result
    // of 140 means 1400 points.
    static int Three(const uint8_t *d) { return d[0] * 100 + d[1] * 10 + d[2]; }
    static int ScoreValue() {
        int v = 0;
        for (uint8_t d : all_player_data[0].score) v = v * 10 + d;
        return v;
    }
};

// A level start rebuilds the picture in a fixed order: clear, tiles, background, lifts, big
// duck, ducks, farmer, the last life mark.
TEST_F(LoopTest, LevelStartRebuildsThePictureInOrder) {
    // Zero frames still performs the level start, so the recorded calls are those of the rebuild
    // alone.
    testfront::run_frames(0, {}, 0, &testfront::recording_ops);
    const auto &c = testfront::calls;
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.front(), "ClearScreen()");
    auto bg = std::find(c.begin(), c.end(), "RenderBackground()");
    ASSERT_NE(bg, c.end());
    EXPECT_TRUE(std::all_of(c.begin() + 1, bg,
                            [](const std::string &s) { return s.rfind("DrawTile(", 0) == 0; }));
    EXPECT_EQ(std::vector<std::string>(bg + 1, c.end()),
              (std::vector<std::string>{"DrawBigDuck()", "DrawDuck(0)", "DrawDuck(1)",
                                        "DrawPlayer()", "DrawLife(5)"}));
}

TEST_F(LoopTest, LevelWithLiftDrawsBothPlatformsAfterTheBackground) {
    // Skip to the third layout, which has a lift, and look at its rebuild.
    testfront::on_frame = [](long frame) {
        if (frame < 2) cheat = 1;
        // The hook runs before the loop acts on cheat, so this drops the first two levels' drawing
        // and the search below finds the third layout's background.
        if (frame == 1) testfront::calls.clear();
    };
    testfront::run_frames(2, {}, 0, &testfront::recording_ops);
    const auto &c = testfront::calls;
    auto bg = std::find(c.begin(), c.end(), "RenderBackground()");
    ASSERT_NE(bg, c.end());
    EXPECT_EQ(std::vector<std::string>(bg + 1, bg + 4),
              (std::vector<std::string>{"DrawLift(40,8)", "DrawLift(40,90)", "DrawBigDuck()"}));
    EXPECT_EQ(current_level, 2);
    EXPECT_EQ(lift_y[0], 8);
}

TEST_F(LoopTest, StartPlacesEverythingThatMoves) {
    testfront::run_frames(0);
    // The foot point is (x + 3, y - 16) = (63, 16), which is 7 * 8 + 7 across and 2 * 8 up: tile
    // (7, 2) with partials 7 and 0.
    EXPECT_EQ(player_x, 60);
    EXPECT_EQ(player_y, 32);
    EXPECT_EQ(player_tilex, 7);
    EXPECT_EQ(player_tiley, 2);
    EXPECT_EQ(player_partial_x, 7);
    EXPECT_EQ(player_partial_y, 0);
    EXPECT_EQ(player_mode, MODE_WALK);
    EXPECT_EQ(player_face, 1);
    EXPECT_EQ(button_ack, 0x1F);
    EXPECT_EQ(big_duck_x, 4);
    EXPECT_EQ(big_duck_y, 204);
    EXPECT_EQ(num_ducks, 2);
    EXPECT_EQ(duck[1].x, 64);
    EXPECT_EQ(duck[1].y, 196);
    EXPECT_EQ(duck[1].dir, 2);
    EXPECT_EQ(Three(bonus), 100);
    EXPECT_EQ(Three(timer_ticks), 900);
    EXPECT_EQ(all_player_data[0].lives, 5);
    EXPECT_EQ(rand_high, 0x767676u);
    EXPECT_EQ(rand_low, 0x76);
}

// Restart, lost life, level done: the first that holds decides.
TEST_F(LoopTest, LostLifeBeatsLevelDone) {
    testfront::on_frame = [](long frame) {
        if (frame == 0) {
            // Both endings hold in this frame: no eggs left would finish the level, is_dead costs
            // a life.
            eggs_left = 0;
            is_dead = 1;
        }
    };
    testfront::run_frames(1);
    EXPECT_EQ(current_level, 0);
    EXPECT_EQ(all_player_data[0].lives, 4);
}

TEST_F(LoopTest, RestartBeatsLostLife) {
    testfront::on_frame = [](long frame) {
        if (frame == 0) is_dead = 1;
    };
    testfront::run_frames(1, {BTN_RESTART});
    EXPECT_EQ(all_player_data[0].lives, 5);
    EXPECT_EQ(current_level, 0);
}

TEST_F(LoopTest, FallingOffTheBottomCostsALife) {
    testfront::on_frame = [](long frame) {
        // At 16 the foot point is at height 0; this alone must cost the life, as is_dead is not
        // set here.
        if (frame == 0) player_y = 16;
    };
    testfront::run_frames(1);
    EXPECT_EQ(all_player_data[0].lives, 4);
}

TEST_F(LoopTest, CheatSetInAFatalFrameStaysAndEndsTheReplay) {
    testfront::on_frame = [](long frame) {
        if (frame == 0) {
            cheat = 1;
            is_dead = 1;
        }
    };
    testfront::run_frames(1);
    EXPECT_EQ(all_player_data[0].lives, 4);
    EXPECT_EQ(current_level, 0);
    EXPECT_EQ(cheat, 1);
    // The next life: cheat still set ends level 1 after its first frame.
    testfront::on_frame = nullptr;
    // step() plays one more frame of the running game without starting it again, so the cheat left
    // over from the fatal frame is still there to be used up.
    EXPECT_EQ(testfront::step(0), FRAME_LEVEL_DONE);
    EXPECT_EQ(current_level, 1);
    EXPECT_EQ(cheat, 0);
}

TEST_F(LoopTest, ANewGameForgetsASkipLeftFromTheGameBefore) {
    // The last life lost in a frame that also asked for the next level: the request does not
    // skip the first level of the next game.
    testfront::on_frame = [](long frame) {
        // Runs in both frames: in frame 0 it makes the death the last one, and in frame 1 it
        // overwrites the new game's lives, which is why 1 is expected at the end.
        all_player_data[0].lives = 1;
        if (frame == 0) {
            cheat = 1;
            is_dead = 1;
        }
    };
    testfront::run_frames(2);
    EXPECT_EQ(current_level, 0);
    EXPECT_EQ(all_player_data[0].lives, 1);
}

TEST_F(LoopTest, ExtraLifeInTheFatalFrameIsGrantedFirst) {
    testfront::on_frame = [](long frame) {
        if (frame == 0) is_dead = 1;
    };
    testfront::on_poll = [](long frame) {
        if (frame == 0) extra_life = 1;  // as AddScore would leave it during the frame
    };
    testfront::run_frames(1);
    // 5 + 1 - 1 = 5; a grant dropped by the death would leave 4.
    EXPECT_EQ(all_player_data[0].lives, 5);
}

TEST_F(LoopTest, LostLifeKeepsBonusAndTakenItemsButRestartsTheTimer) {
    testfront::on_frame = [](long frame) {
        if (frame == 0) {
            bonus[1] = 4;  // 1400 points
            // Lowers the timer from 900 to 300 so that its refill shows.
            timer_ticks[0] = 3;
            // The flag, the tile and the count change together, as when the farmer takes egg 0;
            // LoadLevel() goes by the flag when it lays the map.
            all_player_data[0].egg_taken[0] = 255;
            Do_InitTile(4, 2, 0);
            eggs_left--;
            is_dead = 1;
        }
    };
    testfront::run_frames(1);
    EXPECT_EQ(Three(bonus), 140);
    EXPECT_EQ(Three(timer_ticks), 900);
    EXPECT_EQ(eggs_left, 11);
    EXPECT_EQ(Do_ReadMap(4, 2), 0);
    EXPECT_EQ(player_x, 60);
}

TEST_F(LoopTest, FiveLostLivesStartANewGame) {
    testfront::on_frame = [](long frame) {
        if (frame == 0) {
            cheat = 1;  // finish level 1 first, banking its bonus
        } else {
            is_dead = 1;
        }
    };
    int lives_seen[6] = {};
    int level = -1, bonus_then = -1, timer_then = -1;
    long score = -1;
    testfront::on_poll = [&](long frame) {
        // Seen before the frame's own death: frame 1 has 5 lives, frame 5 has 1 and frame 6 is
        // back at 5.
        if (frame >= 1 && frame <= 6) lives_seen[frame - 1] = all_player_data[0].lives;
        // The values are saved here because on_frame kills the farmer in frame 6 too, so the state
        // after run_frames() belongs to a later life.
        if (frame == 6) {
            level = current_level;
            score = ScoreValue();
            bonus_then = Three(bonus);
            timer_then = Three(timer_ticks);
        }
    };
    testfront::run_frames(7);
    EXPECT_EQ(lives_seen[0], 5);
    EXPECT_EQ(lives_seen[4], 1);
    // The sixth frame is the first of a new game: level 1, score 0, five lives, fresh bonus.
    EXPECT_EQ(lives_seen[5], 5);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(bonus_then, 100);
    EXPECT_EQ(timer_then, 900);
}

TEST_F(LoopTest, LevelDonePaysTheBonusIntoTheScore) {
    testfront::on_frame = [](long frame) {
        if (frame == 0) cheat = 1;
    };
    testfront::run_frames(1);
    // The bonus of 100 tens is paid as 1000 points before the next level sets its own bonus of
    // 200.
    EXPECT_EQ(ScoreValue(), 1000);
    EXPECT_EQ(current_level, 1);
    EXPECT_EQ(Three(bonus), 200);
    EXPECT_EQ(zero_bonus, 0);
    EXPECT_EQ(cheat, 0);
    EXPECT_EQ(num_ducks, 3);
}

TEST_F(LoopTest, PayOutGrantsExtraLivesOnTheWay) {
    testfront::on_frame = [](long frame) {
        if (frame == 0) {
            all_player_data[0].score[4] = 9;  // 9000 points: the 1000 of bonus passes 10000
            cheat = 1;
        }
    };
    testfront::run_frames(1);
    EXPECT_EQ(ScoreValue(), 10000);
    EXPECT_EQ(all_player_data[0].lives, 6);
}

TEST_F(LoopTest, CheatWithNoBonusLeftPaysNothing) {
    testfront::on_frame = [](long frame) {
        if (frame == 0) {
            // Digits and zero_bonus are set together because both describe a used-up bonus; with
            // the starting bonus the score would be 1000.
            bonus[0] = bonus[1] = bonus[2] = 0;
            zero_bonus = 1;
            cheat = 1;
        }
    };
    testfront::run_frames(1);
    EXPECT_EQ(ScoreValue(), 0);
    EXPECT_EQ(current_level, 1);
}

TEST_F(LoopTest, WhatEachLevelNumberBrings) {
    struct Case {
        int level;
        int ducks, big_duck, speed, bonus, timer;
    };
    // The bonus is 100 * (level + 1), held at 900 from level 8 on. Levels 0 to 7 have the layout's
    // ducks, 8 to 15 the big duck alone, 16 to 23 both, and from 24 on five ducks with the big
    // duck; duck_speed drops to 5 at level 32.
    const Case cases[] = {
        {0, 2, 0, 8, 100, 900},  {3, 4, 0, 8, 400, 900},  {7, 3, 0, 8, 800, 900},
        {8, 0, 1, 8, 900, 900},  {15, 0, 1, 8, 900, 900}, {16, 2, 1, 8, 900, 800},
        {23, 3, 1, 8, 900, 800}, {24, 5, 1, 8, 900, 800}, {31, 5, 1, 8, 900, 800},
        {32, 5, 1, 5, 900, 700}, {48, 5, 1, 5, 900, 600}, {128, 5, 1, 5, 900, 100},
    };
    for (const Case &c : cases) {
        testfront::reset_core();
        const int target = c.level;
        testfront::on_frame = [target](long) {
            if (current_level < target) cheat = 1;
        };
        // Each frame below the target skips one level, so target frames reach it and one more is
        // played there without cheat. For level 3 that makes four frames.
        testfront::run_frames(target + 1);
        ASSERT_EQ(current_level, c.level);
        EXPECT_EQ(num_ducks, c.ducks) << "level " << c.level;
        EXPECT_EQ(have_big_duck, c.big_duck) << "level " << c.level;
        EXPECT_EQ(duck_speed, c.speed) << "level " << c.level;
        EXPECT_EQ(Three(timer_ticks), c.timer) << "level " << c.level;
        EXPECT_EQ(Three(bonus), c.bonus) << "level " << c.level;
    }
}

TEST_F(LoopTest, LevelNumberWrapsAfter255) {
    testfront::on_frame = [](long) { cheat = 1; };
    // One level is skipped per frame, so the 256th frame leaves level 255 and must arrive at level
    // 0 with no big duck.
    testfront::run_frames(256);
    EXPECT_EQ(current_level, 0);
    EXPECT_EQ(level[0], 0);
    EXPECT_EQ(have_big_duck, 0);
}

TEST_F(LoopTest, ExtraLifeTogglesTheNextMarkBeforeTheCountGrows) {
    testfront::on_frame = [](long frame) {
        if (frame == 0) {
            // The level start has already recorded a DrawLife(5), which would satisfy the search
            // below without any extra life.
            testfront::calls.clear();
            // A count above 1 still grants a single life and is cleared to 0. The mark drawn is
            // numbered by the old count, 5.
            extra_life = 3;
            MaybeAddExtraLife();
        }
    };
    testfront::run_frames(1, {}, 0, &testfront::recording_ops);
    EXPECT_EQ(all_player_data[0].lives, 6);
    EXPECT_EQ(extra_life, 0);
    EXPECT_NE(std::find(testfront::calls.begin(), testfront::calls.end(), "DrawLife(5)"),
              testfront::calls.end());
}

TEST_F(LoopTest, WithoutDrawingTableTheGameIsTheSame) {
    std::vector<uint8_t> script(300);
    // Holds right for 40 frames, then left for 40, and so on.
    for (size_t i = 0; i < script.size(); i++) script[i] = (i / 40) % 2 ? BTN_LEFT : BTN_RIGHT;
    auto snapshot = [] {
        std::vector<int> s(levelmap, levelmap + 500);
        for (int v : std::initializer_list<int>{player_x, player_y, player_mode, duck[0].x,
                                                duck[0].y, duck[1].x, duck[1].y, big_duck_x,
                                                big_duck_y, is_dead, eggs_left})
            s.push_back(v);
        for (uint8_t d : all_player_data[0].score) s.push_back(d);
        return s;
    };
    testfront::run_frames(300, script);
    auto plain = snapshot();
    // Both runs must begin from the same state, or the snapshots could differ for reasons other
    // than the drawing table.
    testfront::reset_core();
    testfront::run_frames(300, script, 0, &testfront::recording_ops);
    EXPECT_EQ(snapshot(), plain);
}

}  // namespace
