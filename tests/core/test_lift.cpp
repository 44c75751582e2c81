// The lift platforms and the farmer on them: boarding heights, riding, walking off, the top of
// the shaft, and the lifts' own endless climb. Frames run MovePlayer then MoveLift, as the game
// loop does, on layout 3 (lift shaft in columns 5 and 6, lift_x 40).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "farmer.h"
#include "testfront.h"

namespace {

using farmertest::FormsAgree;

// Keeps what the drawing calls have toggled in: the farmer's picture and the lift pictures.
struct LiftPicture {
    bool farmer = false;
    int fx = 0, fy = 0;
    std::vector<std::pair<int, int>> lifts;
};
LiftPicture picture;

void Toggle(std::vector<std::pair<int, int>> &v, std::pair<int, int> p) {
    auto it = std::find(v.begin(), v.end(), p);
    if (it == v.end())
        v.push_back(p);
    else
        v.erase(it);
}

const RasterOps picture_ops = [] {
    RasterOps ops = farmertest::kQuietOps;
    ops.ErasePlayer = [] {
        EXPECT_TRUE(picture.farmer);
        EXPECT_EQ(player_x, picture.fx);
        EXPECT_EQ(player_y, picture.fy);
        picture.farmer = false;
    };
    ops.DrawPlayer = [] {
        EXPECT_FALSE(picture.farmer);
        picture.farmer = true;
        picture.fx = player_x;
        picture.fy = player_y;
    };
    ops.DrawLift = [](int x, int y) { Toggle(picture.lifts, {x, y}); };
    return ops;
}();

// The lifts drawn are exactly the two platforms where they now are.
::testing::AssertionResult LiftsShown() {
    std::vector<std::pair<int, int>> want = {{lift_x, lift_y[0]}, {lift_x, lift_y[1]}};
    std::vector<std::pair<int, int>> got = picture.lifts;
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    if (want == got) return ::testing::AssertionSuccess();
    auto r = ::testing::AssertionFailure() << "lift pictures:";
    for (auto &p : got) r << " (" << p.first << "," << p.second << ")";
    return r << " for lift_y " << lift_y[0] << ", " << lift_y[1];
}

class Lift : public ::testing::Test {
protected:
    void SetUp() override {
        testfront::reset_core();
        picture = LiftPicture{};
        raster = &picture_ops;
        farmertest::start_level(2);  // layout 3
        EXPECT_EQ(have_lift, 1);
        EXPECT_EQ(lift_x, 40);
    }
    void TearDown() override { raster = nullptr; }

    // Sets both lifts (redrawing them, so the picture stays true) and which one moves next.
    static void SetLifts(int y0, int y1, int current) {
        for (int i = 0; i < 2; i++) raster->DrawLift(lift_x, lift_y[i]);
        lift_y[0] = y0;
        lift_y[1] = y1;
        for (int i = 0; i < 2; i++) raster->DrawLift(lift_x, lift_y[i]);
        current_lift = current;
    }

    static void Place(int x, int y, int mode, int fall = 0, int slide = 0) {
        raster->ErasePlayer();
        player_x = x;
        player_y = y;
        player_tilex = (x + 3) >> 3;
        player_partial_x = (x + 3) & 7;
        player_tiley = (y - 16) >> 3;
        player_partial_y = (y - 16) & 7;
        raster->DrawPlayer();
        player_mode = mode;
        player_fall = fall;
        player_slide = slide;
    }

    static void Frame(uint8_t b) {
        buttons = b;
        MovePlayer();
        MoveLift();
        EXPECT_TRUE(FormsAgree());
        EXPECT_TRUE(LiftsShown());
        EXPECT_TRUE(picture.farmer);
    }
};

int CycleIndex(int y) {
    return (y - 6) / 2;
}

TEST_F(Lift, TheLiftsTakeTurnsAndComeRoundAfter218Frames) {
    EXPECT_EQ(lift_y[0], 8);
    EXPECT_EQ(lift_y[1], 90);
    EXPECT_EQ(current_lift, 0);
    EXPECT_TRUE(LiftsShown());
    std::vector<int> seen(109, 0);
    for (int i = 0; i < 218; i++) {
        int before[2] = {lift_y[0], lift_y[1]};
        int moving = i % 2;  // lift 0 moves in the first frame
        EXPECT_EQ(current_lift, moving);
        MoveLift();
        EXPECT_TRUE(LiftsShown());
        int want = before[moving] == 222 ? 6 : before[moving] + 2;
        EXPECT_EQ(lift_y[moving], want);
        EXPECT_EQ(lift_y[1 - moving], before[1 - moving]);
        EXPECT_EQ(lift_y[moving] % 2, 0);
        EXPECT_GE(lift_y[moving], 6);
        EXPECT_LE(lift_y[moving], 222);
        if (moving == 0) seen[CycleIndex(lift_y[0])]++;
        int gap = (CycleIndex(lift_y[1]) - CycleIndex(lift_y[0]) + 109) % 109;
        EXPECT_TRUE(gap == 40 || gap == 41) << "gap " << gap;
    }
    EXPECT_EQ(lift_y[0], 8);
    EXPECT_EQ(lift_y[1], 90);
    EXPECT_EQ(current_lift, 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 109);
}

TEST_F(Lift, OneMoveDrawsAPairAndWrapsAtTheTop) {
    struct Case {
        int current, from, to;
    } cases[] = {
        {0, 8, 10}, {0, 220, 222}, {0, 222, 6}, {1, 6, 8}, {1, 222, 6}, {1, 218, 220},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "lift " << c.current << " at " << c.from);
        lift_y[c.current] = c.from;
        lift_y[1 - c.current] = 100;
        current_lift = c.current;
        raster = &testfront::recording_ops;
        testfront::calls.clear();
        MoveLift();
        EXPECT_EQ(lift_y[c.current], c.to);
        EXPECT_EQ(lift_y[1 - c.current], 100);
        EXPECT_EQ(current_lift, 1 - c.current);
        EXPECT_EQ(testfront::calls,
                  (std::vector<std::string>{"DrawLift(40," + std::to_string(c.from) + ")",
                                            "DrawLift(40," + std::to_string(c.to) + ")"}));
    }
}

TEST_F(Lift, WithoutAShaftMoveLiftDoesNothing) {
    have_lift = 0;
    SetLifts(8, 90, 0);
    for (const RasterOps *ops : {&testfront::recording_ops, (const RasterOps *)nullptr}) {
        raster = ops;
        testfront::calls.clear();
        for (int i = 0; i < 3; i++) MoveLift();
        EXPECT_EQ(lift_y[0], 8);
        EXPECT_EQ(lift_y[1], 90);
        EXPECT_EQ(current_lift, 0);
        EXPECT_TRUE(testfront::calls.empty());
    }
}

// Descending at 2 a frame onto one of the lifts (lift 0 at 60, lift 1 at 140). Which lift moves
// at the end of the boarding frame decides the pair of heights he rides at.
TEST_F(Lift, BoardingHeightsAndTheRidingPairs) {
    struct Case {
        const char *what;
        int current;
        int y;
        int lift;
        std::vector<int> gaps;  // player_y - lift_y of that lift after each frame
    } cases[] = {
        {"lift 0, which moves next", 0, 80, 0, {16, 17, 16, 17, 16, 17, 16, 17}},
        {"lift 1, the other one", 0, 160, 1, {19, 18, 19, 18, 19, 18, 19, 18}},
        {"lift 0, the other one", 1, 80, 0, {19, 18, 19, 18, 19, 18, 19, 18}},
        {"lift 1, which moves next", 1, 160, 1, {16, 17, 16, 17, 16, 17, 16, 17}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetLifts(60, 140, c.current);
        Place(45, c.y, MODE_JUMP, 16);
        for (size_t i = 0; i < c.gaps.size(); i++) {
            // Up and down do nothing on a lift; he rises 1 a frame.
            Frame(i % 3 == 1 ? BTN_UP : i % 3 == 2 ? BTN_DOWN : 0);
            EXPECT_EQ(player_mode, MODE_LIFT);
            EXPECT_EQ(player_fall, 0);
            EXPECT_EQ(player_x, 45);
            EXPECT_EQ(player_y - lift_y[c.lift], c.gaps[i]) << "frame " << i;
            if (i > 0) {
                EXPECT_EQ(move_y, 1);
            }
        }
    }
}

TEST_F(Lift, BoardingWidth) {
    struct Case {
        int x;
        bool boards;
    } cases[] = {{38, false}, {39, false}, {40, true}, {45, true},
                 {49, true},  {50, true},  {51, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        SetLifts(60, 140, 0);
        Place(c.x, 80, MODE_JUMP, 16);
        Frame(0);
        EXPECT_EQ(player_mode, c.boards ? MODE_LIFT : MODE_JUMP);
        // Boarding stops him 18 above the lift, which is where this frame's step of the jump
        // takes him anyway.
        EXPECT_EQ(player_y, 78);
        EXPECT_EQ(player_x, c.x);
    }
}

TEST_F(Lift, BoardingKeepsTheSlideAndIsNotBounced) {
    // Sliding right at the far edge of the lift, with the wall of row 6 beside him.
    SetLifts(48, 140, 0);
    Place(50, 68, MODE_JUMP, 16, 1);
    Frame(0);
    EXPECT_EQ(player_mode, MODE_LIFT);
    EXPECT_EQ(player_slide, 1);
    EXPECT_EQ(player_x, 51);
    EXPECT_EQ(player_y, 66);
}

TEST_F(Lift, BoardingAtTheFarEdgeFallsOffInTheNextFrame) {
    for (int b : {0, int(BTN_LEFT), int(BTN_RIGHT), int(BTN_UP), int(BTN_DOWN)}) {
        SCOPED_TRACE(b);
        SetLifts(60, 140, 0);
        Place(50, 80, MODE_JUMP, 16);
        Frame(0);
        ASSERT_EQ(player_mode, MODE_LIFT);
        Frame(static_cast<uint8_t>(b));
        EXPECT_EQ(player_mode, MODE_FALL);
        EXPECT_EQ(player_fall, 0);
        EXPECT_EQ(player_slide, 0);
        EXPECT_EQ(player_y, 79);  // still carried up in that frame
    }
}

TEST_F(Lift, WalkingOffTheLift) {
    struct Case {
        int x;
        uint8_t dir;
        int x1;  // after the frame that takes him off
    } cases[] = {
        {49, BTN_RIGHT, 50},
        {40, BTN_LEFT, 39},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        SetLifts(90, 170, 1);
        Place(c.x, 106, MODE_LIFT);
        Frame(c.dir);  // past the edge, but still riding
        EXPECT_EQ(player_mode, MODE_LIFT);
        EXPECT_EQ(player_x, c.x1);
        EXPECT_EQ(player_y, 107);
        Frame(c.dir);  // walks off: still rises 1 in this frame
        EXPECT_EQ(player_mode, MODE_FALL);
        EXPECT_EQ(player_y, 108);
        EXPECT_EQ(player_fall, 0);
        EXPECT_EQ(player_slide, 0);
        int x2 = player_x;
        Frame(c.dir);  // the fall proper drops straight
        EXPECT_EQ(player_mode, MODE_FALL);
        EXPECT_EQ(move_x, 0);
        EXPECT_EQ(move_y, -1);
        EXPECT_EQ(player_x, x2);
        EXPECT_EQ(player_y, 107);
        EXPECT_EQ(player_fall, 1);
    }
}

TEST_F(Lift, ARiderTurnsEvenWhenAWallStopsHim) {
    // The wall of row 6 starts in column 7, next to the shaft.
    ASSERT_EQ(Do_ReadMap(7, 6), TILE_WALL);
    SetLifts(48, 140, 1);
    Place(50, 66, MODE_LIFT);
    player_face = -1;
    Frame(BTN_RIGHT);
    EXPECT_EQ(player_face, 1);
    EXPECT_EQ(move_x, 0);
    EXPECT_EQ(player_x, 50);
    EXPECT_EQ(player_y, 67);
}

TEST_F(Lift, TheTopOfTheShaft) {
    struct Case {
        const char *what;
        int y;
        uint8_t buttons;
        int lift0, current;
        int is_dead, mode, y_after;
    } cases[] = {
        {"carried to 220", 220, 0, 204, 1, 1, MODE_LIFT, 221},
        {"219 survives", 219, 0, 202, 1, 0, MODE_LIFT, 220},
        {"jump at 220 boards the same lift again", 220, BTN_JUMP, 202, 0, 0, MODE_LIFT, 220},
        {"jump at 220 turns down", 220, BTN_JUMP, 204, 1, 0, MODE_JUMP, 219},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        is_dead = 0;
        button_ack = 0;
        SetLifts(c.lift0, 100, c.current);
        Place(45, c.y, MODE_LIFT);
        Frame(c.buttons);
        EXPECT_EQ(is_dead, c.is_dead);
        EXPECT_EQ(player_mode, c.mode);
        EXPECT_EQ(player_y, c.y_after);
        EXPECT_EQ(button_ack, c.buttons & BTN_JUMP);
    }
    // The survivor of 219 is at 220 now, and the next frame is his last.
    is_dead = 0;
    SetLifts(202, 100, 1);
    Place(45, 219, MODE_LIFT);
    Frame(0);
    EXPECT_EQ(is_dead, 0);
    Frame(0);
    EXPECT_EQ(is_dead, 1);
}

TEST_F(Lift, JumpingOffALift) {
    SetLifts(60, 140, 1);
    Place(45, 76, MODE_LIFT);  // 16 above lift 0
    button_ack = 0;
    Frame(BTN_JUMP | BTN_LEFT);
    EXPECT_EQ(player_mode, MODE_JUMP);
    EXPECT_EQ(button_ack, BTN_JUMP);
    EXPECT_EQ(player_slide, -1);
    EXPECT_EQ(player_face, -1);
    EXPECT_EQ(player_y, 78);
    EXPECT_EQ(player_x, 44);
}

TEST_F(Lift, AJumpThatMisses220RisesAboveTheMap) {
    SetLifts(100, 20, 0);
    Place(45, 213, MODE_LIFT);
    const int ys[] = {215, 217, 219, 221, 222, 223, 224, 225, 225,
                      225, 225, 225, 224, 223, 222, 221, 219, 217};
    for (size_t i = 0; i < std::size(ys); i++) {
        Frame(i == 0 ? BTN_JUMP : 0);
        EXPECT_EQ(player_y, ys[i]) << "frame " << i;
        EXPECT_EQ(player_mode, MODE_JUMP);
    }
}

TEST_F(Lift, AFallingFarmerPassesThroughALift) {
    SetLifts(60, 140, 0);
    Place(45, 84, MODE_FALL, 12);
    for (int i = 1; i <= 10; i++) {
        Frame(0);
        EXPECT_EQ(player_mode, MODE_FALL);
        EXPECT_EQ(player_y, 84 - 4 * i);
    }
    EXPECT_LT(player_y, lift_y[0]);
}

}  // namespace
