// The farmer: button decoding, walking, ladders, jumps, falls and the pick-up of eggs and grain.
// Every frame goes through MovePlayer; after every frame both position forms must agree and the
// picture must have been toggled away and back exactly once, at the old and the new position.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "farmer.h"
#include "testfront.h"

namespace {

using farmertest::FormsAgree;

// A drawing table that checks the toggle protocol: the farmer is erased where he was last drawn,
// exactly once per frame, and drawn once at his new place.
struct Tracker {
    bool drawn = false;
    int x = 0, y = 0;
    int erases = 0, draws = 0;
};
Tracker tracker;

void TrackErase() {
    EXPECT_TRUE(tracker.drawn) << "farmer erased while not drawn";
    EXPECT_EQ(player_x, tracker.x) << "erased away from where he was drawn";
    EXPECT_EQ(player_y, tracker.y) << "erased away from where he was drawn";
    tracker.drawn = false;
    tracker.erases++;
}
void TrackDraw() {
    EXPECT_FALSE(tracker.drawn) << "farmer drawn twice";
    tracker.drawn = true;
    tracker.x = player_x;
    tracker.y = player_y;
    tracker.draws++;
}

const RasterOps tracking_ops = [] {
    RasterOps ops = farmertest::kQuietOps;
    ops.ErasePlayer = TrackErase;
    ops.DrawPlayer = TrackDraw;
    return ops;
}();

class Farmer : public ::testing::Test {
protected:
    void SetUp() override {
        testfront::reset_core();
        tracker = Tracker{};
        raster = &tracking_ops;
    }
    void TearDown() override { raster = nullptr; }

    // A real layout, laid and started as the game loop does at a level start.
    void LoadLayout(int level) {
        farmertest::start_level(level);
        if (raster == &tracking_ops) {
            EXPECT_TRUE(tracker.drawn);
        }
    }

    // A hand-made map: a floor over the whole of row 1 and nothing else yet.
    void FloorOnly() {
        for (int c = 0; c < MAP_WIDTH; c++) Tile(c, 1, TILE_WALL);
    }
    static void Tile(int c, int r, int v) { levelmap[c + MAP_WIDTH * r] = static_cast<uint8_t>(v); }
    static void Wall(int r, int c0, int c1) {
        for (int c = c0; c <= c1; c++) Tile(c, r, levelmap[c + MAP_WIDTH * r] | TILE_WALL);
    }
    static void Ladder(int c, int r0, int r1) {
        for (int r = r0; r <= r1; r++) Tile(c, r, levelmap[c + MAP_WIDTH * r] | TILE_LADDER);
    }

    // Puts the farmer's picture corner at (x, y), with the foot point derived from it, as though
    // the level start had drawn him there.
    static void Place(int x, int y, int mode = MODE_WALK, int face = 1) {
        player_x = x;
        player_y = y;
        int fx = x + 3, fy = y - 16;
        player_tilex = fx >> 3;
        player_partial_x = fx & 7;
        player_tiley = fy >> 3;
        player_partial_y = fy & 7;
        player_mode = mode;
        player_face = face;
        tracker.drawn = true;
        tracker.x = x;
        tracker.y = y;
    }

    // One frame of the farmer, as the loop runs it, with the checks that hold after every frame.
    static void Frame(uint8_t b) {
        buttons = b;
        int erases = tracker.erases, draws = tracker.draws;
        MovePlayer();
        EXPECT_TRUE(FormsAgree());
        if (raster == &tracking_ops) {
            EXPECT_EQ(tracker.erases, erases + 1);
            EXPECT_EQ(tracker.draws, draws + 1);
        }
    }
    static void Frames(int n, uint8_t b) {
        for (int i = 0; i < n; i++) Frame(b);
    }
};

// ---------------------------------------------------------------------------------------------
// Decoding the buttons.

TEST_F(Farmer, SidewaysButtonsDecodeToOneUnitAndCancel) {
    struct Case {
        uint8_t buttons;
        int move_x;
    } cases[] = {
        {0, 0},
        {BTN_RIGHT, 1},
        {BTN_LEFT, -1},
        {BTN_RIGHT | BTN_LEFT, 0},
        {BTN_RIGHT | BTN_LEFT | BTN_UP | BTN_DOWN, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.buttons);
        std::fill(std::begin(levelmap), std::end(levelmap), 0);
        FloorOnly();
        Place(60, 32);
        Frame(c.buttons);
        EXPECT_EQ(move_x, c.move_x);
        EXPECT_EQ(player_x, 60 + c.move_x);
        EXPECT_EQ(player_y, 32);
        EXPECT_EQ(player_mode, MODE_WALK);
    }
}

TEST_F(Farmer, VerticalButtonsDecodeToTwoUnitsAndCancel) {
    struct Case {
        uint8_t buttons;
        int move_y;
    } cases[] = {
        {0, 0},
        {BTN_UP, 2},
        {BTN_DOWN, -2},
        {BTN_UP | BTN_DOWN, 0},
        {BTN_UP | BTN_DOWN | BTN_LEFT, 0},
    };
    FloorOnly();
    Ladder(7, 2, 10);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.buttons);
        // On a ladder between two rows, where nothing limits the climb.
        Place(56, 36, MODE_LADDER, 0);
        Frame(c.buttons);
        EXPECT_EQ(move_y, c.move_y);
        EXPECT_EQ(player_y, 36 + c.move_y);
        EXPECT_EQ(player_mode, MODE_LADDER);
    }
}

// ---------------------------------------------------------------------------------------------
// Walking.

TEST_F(Farmer, WalkingLeftFromTheStartReachesTheLadderColumnAfterFourFrames) {
    LoadLayout(0);
    EXPECT_EQ(player_x, 60);
    EXPECT_EQ(player_partial_x, 7);
    const int xs[] = {59, 58, 57, 56};
    const int partials[] = {6, 5, 4, 3};
    for (int i = 0; i < 4; i++) {
        Frame(BTN_LEFT);
        EXPECT_EQ(player_x, xs[i]);
        EXPECT_EQ(player_partial_x, partials[i]);
        EXPECT_EQ(player_tilex, 7);
        EXPECT_EQ(player_face, -1);
        EXPECT_EQ(player_mode, MODE_WALK);
        EXPECT_EQ(player_y, 32);
    }
}

TEST_F(Farmer, GettingOntoALadderFromTheFloor) {
    struct Case {
        const char *what;
        int x, y;
        uint8_t buttons;
        int mode, x_after, y_after, move_x, move_y;
    } cases[] = {
        // Layout 1: ladder in column 7 from row 2 up, ladder in column 11 from row 2 to 8
        // through the floor of row 6.
        {"aligned, up, ladder above the head", 56, 32, BTN_UP, MODE_LADDER, 56, 34, 0, 2},
        {"aligned, up and right: no sideways step", 56, 32, BTN_UP | BTN_RIGHT, MODE_LADDER, 56, 34,
         0, 2},
        {"not aligned: up ignored", 60, 32, BTN_UP, MODE_WALK, 60, 32, 0, 0},
        {"not aligned: up ignored, walks on", 60, 32, BTN_UP | BTN_RIGHT, MODE_WALK, 61, 32, 1, 0},
        {"aligned, down, no ladder below the floor", 56, 32, BTN_DOWN, MODE_WALK, 56, 32, 0, 0},
        {"top of a ladder, down", 88, 72, BTN_DOWN, MODE_LADDER, 88, 70, 0, -2},
        {"top of a ladder, up: it ends here", 88, 72, BTN_UP, MODE_WALK, 88, 72, 0, 0},
    };
    LoadLayout(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Place(c.x, c.y, MODE_WALK, -1);
        Frame(c.buttons);
        EXPECT_EQ(player_mode, c.mode);
        EXPECT_EQ(player_x, c.x_after);
        EXPECT_EQ(player_y, c.y_after);
        EXPECT_EQ(move_x, c.move_x);
        EXPECT_EQ(move_y, c.move_y);
        // Getting onto a ladder leaves the facing to the ladder step of the next frame.
        EXPECT_EQ(player_face, c.move_x != 0 ? c.move_x : -1);
    }
}

TEST_F(Farmer, WallsStopAtPartialFiveAndOneButLadderFloorsDoNot) {
    struct Case {
        int wall_value;
        int start_x;
        uint8_t buttons;
        int end_x, end_partial;
    } cases[] = {
        {TILE_WALL, 66, BTN_RIGHT, 74, 5},                // 8 * 9 + 5 - 3
        {TILE_WALL, 100, BTN_LEFT, 86, 1},                // 8 * 11 - 2
        {TILE_WALL | TILE_LADDER, 66, BTN_RIGHT, 86, 1},  // walks on through
        {TILE_WALL | TILE_LADDER, 100, BTN_LEFT, 80, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.wall_value << " from " << c.start_x);
        std::fill(std::begin(levelmap), std::end(levelmap), 0);
        FloorOnly();
        Tile(10, 2, c.wall_value);
        Place(c.start_x, 32);
        Frames(20, c.buttons);
        EXPECT_EQ(player_x, c.end_x);
        EXPECT_EQ(player_partial_x, c.end_partial);
        EXPECT_EQ(player_mode, MODE_WALK);
        EXPECT_EQ(player_y, 32);
    }
}

TEST_F(Farmer, PushingIntoAWallKeepsTheFacing) {
    FloorOnly();
    Tile(10, 2, TILE_WALL);
    Place(74, 32, MODE_WALK, -1);  // pressed against the wall on his right
    Frame(BTN_RIGHT);
    EXPECT_EQ(player_x, 74);
    EXPECT_EQ(move_x, 0);
    EXPECT_EQ(player_face, -1);
    Frame(BTN_LEFT);
    EXPECT_EQ(player_x, 73);
    EXPECT_EQ(player_face, -1);
}

TEST_F(Farmer, StopsAtThePlayfieldEdges) {
    struct Case {
        int start_x;
        uint8_t buttons;
        std::array<int, 4> xs;
    } cases[] = {
        {2, BTN_LEFT, {1, 0, 0, 0}},
        {150, BTN_RIGHT, {151, 152, 152, 152}},
    };
    FloorOnly();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start_x);
        Place(c.start_x, 32);
        for (int x : c.xs) {
            Frame(c.buttons);
            EXPECT_EQ(player_x, x);
            EXPECT_EQ(player_mode, MODE_WALK);
        }
    }
}

// With no floor under the column he stands in, the side of the tile his foot point is on decides
// which way the fall drifts.
TEST_F(Farmer, NoFloorUnderfootFallsTowardsTheNearerSide) {
    for (int partial = 0; partial < 8; partial++) {
        SCOPED_TRACE(partial);
        Place(8 * 10 + partial - 3, 104);
        Frame(0);
        EXPECT_EQ(player_mode, MODE_FALL);
        EXPECT_EQ(player_slide, partial <= 3 ? 1 : -1);
        EXPECT_EQ(player_fall, partial <= 3 ? 1 : 0);
        EXPECT_EQ(player_x, 8 * 10 + partial - 3);
    }
}

// Walking off a platform in row 10 (columns 5 to 14) down to the floor of row 1: the walking
// frame itself is still a step, then the fall drifts on and speeds up until the feet meet the
// floor exactly.
TEST_F(Farmer, WalkingOffAnEdgeFallsWithTheStepSequence) {
    struct Case {
        const char *what;
        int start_x;
        uint8_t buttons;
        int walk_frames;  // frames of walking, the last of which steps off
        int slide, fall;  // set in the frame that steps off
        std::vector<int> move_x;
        std::vector<int> move_y;
        int end_x;
    } cases[] = {
        {"right", 114, BTN_RIGHT, 3, 1, 1, std::vector<int>{1, 1, 0},
         // 2 + 8 + 12 + 48 = 70 of the 72 units; the last step stops on the floor.
         std::vector<int>{-1, -1, -2, -2, -2, -2, -3, -3, -3, -3, -4, -4,
                          -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -2},
         119},
        {"left", 39, BTN_LEFT, 3, -1, 0, std::vector<int>{-1, -1, -1, 0},
         std::vector<int>{-1, -1, -1, -2, -2, -2, -2, -3, -3, -3, -3, -4,
                          -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -1},
         33},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(std::begin(levelmap), std::end(levelmap), 0);
        FloorOnly();
        Wall(10, 5, 14);
        Place(c.start_x, 104);
        for (int i = 0; i < c.walk_frames; i++) {
            EXPECT_EQ(player_mode, MODE_WALK);
            Frame(c.buttons);
        }
        EXPECT_EQ(player_mode, MODE_FALL);
        EXPECT_EQ(player_slide, c.slide);
        EXPECT_EQ(player_fall, c.fall);
        EXPECT_EQ(player_x, c.start_x + c.slide * c.walk_frames);
        EXPECT_EQ(player_y, 104);
        EXPECT_EQ(player_partial_x, c.slide > 0 ? 0 : 7);
        for (size_t i = 0; i < c.move_y.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(player_mode, MODE_FALL);
            // The buttons are ignored while falling.
            Frame(BTN_LEFT | BTN_UP | (i ? 0 : BTN_JUMP));
            EXPECT_EQ(move_x, i < c.move_x.size() ? c.move_x[i] : 0);
            EXPECT_EQ(move_y, c.move_y[i]);
        }
        EXPECT_EQ(player_mode, MODE_WALK);
        EXPECT_EQ(player_y, 32);
        EXPECT_EQ(player_partial_y, 0);
        EXPECT_EQ(player_x, c.end_x);
    }
}

// ---------------------------------------------------------------------------------------------
// Ladders.

TEST_F(Farmer, ClimbsFiveRowsInTwentyFramesThenStops) {
    LoadLayout(0);
    Place(88, 32);  // column 11, aligned, at the foot of the ladder
    for (int i = 1; i <= 20; i++) {
        Frame(BTN_UP);
        EXPECT_EQ(player_mode, MODE_LADDER);
        EXPECT_EQ(player_y, 32 + 2 * i);
        // The frame that gets onto the ladder keeps the facing; the ladder step turns him.
        EXPECT_EQ(player_face, i == 1 ? 1 : 0);
        EXPECT_EQ(player_partial_x, 3);
        EXPECT_EQ(player_partial_y % 2, 0);
        // The climbing picture cycles stand, step, stand, other step every 8 units.
        if (i > 1) {
            EXPECT_EQ(PlayerStep(), (i + 16) % 4);
        }
    }
    EXPECT_EQ(player_y, 72);
    EXPECT_EQ(player_tiley, 7);
    EXPECT_EQ(player_partial_y, 0);
    for (int i = 0; i < 3; i++) {
        Frame(BTN_UP);
        EXPECT_EQ(player_y, 72);
        EXPECT_EQ(move_y, 0);
        EXPECT_EQ(player_mode, MODE_LADDER);
        EXPECT_EQ(PlayerStep(), 0);
    }
    // And down again to the floor, where the ladder does not go on.
    Frames(20, BTN_DOWN);
    EXPECT_EQ(player_y, 32);
    Frame(BTN_DOWN);
    EXPECT_EQ(player_y, 32);
    EXPECT_EQ(move_y, 0);
    EXPECT_EQ(player_mode, MODE_LADDER);
}

TEST_F(Farmer, BetweenRowsTheClimberMayTurnBack) {
    LoadLayout(0);
    Place(88, 32);
    Frame(BTN_UP);
    Frame(BTN_UP);
    EXPECT_EQ(player_y, 36);
    Frame(BTN_DOWN);
    EXPECT_EQ(player_y, 34);
    Frame(BTN_UP);
    EXPECT_EQ(player_y, 36);
}

TEST_F(Farmer, SidewaysOnALadder) {
    struct Case {
        const char *what;
        int y;
        uint8_t buttons;
        int mode, x_after, face_after;
    } cases[] = {
        // Layout 1, ladder in column 11: floor under row 2 and under row 7.
        {"between rows", 34, BTN_RIGHT, MODE_LADDER, 88, 0},
        {"on a row without floor", 48, BTN_RIGHT, MODE_LADDER, 88, 0},
        {"at the bottom, right", 32, BTN_RIGHT, MODE_WALK, 89, 0},
        {"at the bottom, left", 32, BTN_LEFT, MODE_WALK, 87, 0},
        {"at the top, left", 72, BTN_LEFT, MODE_WALK, 87, 0},
        {"at the top, right and up", 72, BTN_RIGHT | BTN_UP, MODE_WALK, 89, 0},
    };
    LoadLayout(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Place(88, c.y, MODE_LADDER, 0);
        Frame(c.buttons);
        EXPECT_EQ(player_mode, c.mode);
        EXPECT_EQ(player_x, c.x_after);
        EXPECT_EQ(player_y, c.y);
        EXPECT_EQ(player_face, c.face_after);
        if (c.mode == MODE_WALK) {
            // Facing the way he walks from the next frame on.
            Frame(c.buttons & (BTN_LEFT | BTN_RIGHT));
            EXPECT_EQ(player_face, (c.buttons & BTN_RIGHT) ? 1 : -1);
            EXPECT_EQ(player_y, c.y);
        }
    }
}

TEST_F(Farmer, JumpFromALadderKeepsTheSidewaysDirection) {
    LoadLayout(0);
    button_ack = 0;
    Place(88, 40, MODE_LADDER, 0);
    Frame(BTN_JUMP | BTN_RIGHT);
    EXPECT_EQ(player_mode, MODE_JUMP);
    EXPECT_EQ(player_slide, 1);
    EXPECT_EQ(player_face, 1);
    EXPECT_EQ(player_x, 89);
    EXPECT_EQ(player_y, 42);
    EXPECT_EQ(button_ack, BTN_JUMP);
}

// ---------------------------------------------------------------------------------------------
// Jumping.

TEST_F(Farmer, StandingJumpFollowsTheArc) {
    LoadLayout(0);
    button_ack = 0;
    const int ys[] = {34, 36, 38, 40, 41, 42, 43, 44, 44, 44,
                      44, 44, 43, 42, 41, 40, 38, 36, 34, 32};
    for (int i = 0; i < 20; i++) {
        SCOPED_TRACE(i);
        Frame(i == 0 ? BTN_JUMP : 0);
        EXPECT_EQ(player_y, ys[i]);
        EXPECT_EQ(player_x, 60);
        EXPECT_EQ(player_fall, i + 1);
        EXPECT_EQ(player_mode, i < 19 ? MODE_JUMP : MODE_WALK);
        EXPECT_EQ(player_face, 1);
    }
    EXPECT_EQ(button_ack, BTN_JUMP);
    EXPECT_EQ(player_partial_y, 0);
    EXPECT_EQ(player_tiley, 2);
}

TEST_F(Farmer, JumpWithASlideMovesOneUnitPerFrameWhateverIsHeldLater) {
    const uint8_t later[] = {BTN_RIGHT, 0, BTN_LEFT, BTN_LEFT | BTN_RIGHT};
    for (uint8_t held : later) {
        SCOPED_TRACE(held);
        testfront::reset_core();
        raster = &tracking_ops;
        tracker = Tracker{};
        LoadLayout(0);
        for (int i = 0; i < 20; i++) {
            Frame(i == 0 ? BTN_JUMP | BTN_RIGHT : held);
            EXPECT_EQ(player_x, 61 + i);
            EXPECT_EQ(player_face, 1);
        }
        EXPECT_EQ(player_mode, MODE_WALK);
        EXPECT_EQ(player_y, 32);
        EXPECT_EQ(player_x, 80);
    }
}

TEST_F(Farmer, JumpBouncesOffWallsAndTheEdge) {
    struct Case {
        const char *what;
        int start_x;
        std::vector<int> xs;  // the first frames
        int end_x;
    } cases[] = {
        // Wall column 12, rows 2 to 6.
        {"meets the wall in the 6th frame", 85, {86, 87, 88, 89, 90, 89, 88}, 75},
        {"passes into it while rising 2, bounces in the 5th", 88, {89, 90, 91, 92, 91, 90}, 76},
        {"the right edge of the playfield", 150, {151, 152, 151, 150}, 134},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(std::begin(levelmap), std::end(levelmap), 0);
        FloorOnly();
        for (int r = 2; r <= 6; r++) Tile(12, r, TILE_WALL);
        Place(c.start_x, 32);
        for (int i = 0; i < 20; i++) {
            Frame(i == 0 ? BTN_JUMP | BTN_RIGHT : BTN_RIGHT);
            if (i < static_cast<int>(c.xs.size())) {
                EXPECT_EQ(player_x, c.xs[i]) << "frame " << i;
            }
        }
        EXPECT_EQ(player_slide, -1);
        EXPECT_EQ(player_face, 1);  // a bounce does not turn him
        EXPECT_EQ(player_mode, MODE_WALK);
        EXPECT_EQ(player_y, 32);
        EXPECT_EQ(player_x, c.end_x);
    }
}

TEST_F(Farmer, JumpLandsOnAOneTileStepWhileStillRising) {
    struct Case {
        const char *what;
        int start_x;
        uint8_t dir;
        int end_x;
    } cases[] = {
        {"pressed against its left side", 90, BTN_RIGHT, 94},
        {"pressed against its right side", 102, BTN_LEFT, 98},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(std::begin(levelmap), std::end(levelmap), 0);
        FloorOnly();
        Tile(12, 2, TILE_WALL);
        Place(c.start_x, 32);
        EXPECT_EQ(player_partial_x, c.dir == BTN_RIGHT ? 5 : 1);
        const int ys[] = {34, 36, 38, 40};
        for (int i = 0; i < 4; i++) {
            Frame(i == 0 ? BTN_JUMP | c.dir : 0);
            EXPECT_EQ(player_y, ys[i]);
            EXPECT_EQ(player_mode, i < 3 ? MODE_JUMP : MODE_WALK);
        }
        EXPECT_EQ(player_x, c.end_x);
        EXPECT_EQ(player_tilex, 12);
        EXPECT_EQ(player_tiley, 3);
        EXPECT_EQ(player_partial_y, 0);
        // He stands on the step.
        Frame(0);
        EXPECT_EQ(player_mode, MODE_WALK);
        EXPECT_EQ(player_y, 40);
    }
}

TEST_F(Farmer, JumpCatchesALadderOnlyOverItsColumn) {
    struct Case {
        int start_x;
        uint8_t dir;
        uint8_t vertical;
        int ladder_bottom;  // the ladder in column 10 runs from here to row 8
        int catch_frame;    // 0: never caught, the jump lands after 20 frames
        int y_after;
    } cases[] = {
        {72, BTN_RIGHT, BTN_UP, 2, 8, 44},
        {73, BTN_RIGHT, BTN_UP, 2, 7, 44},  // 42 + 1 is odd: one more up
        {69, BTN_RIGHT, BTN_UP, 2, 11, 44},
        {67, BTN_RIGHT, BTN_UP, 2, 13, 44},  // 44 - 1 is odd: the step down becomes 0
        {66, BTN_RIGHT, BTN_UP, 2, 14, 42},
        {64, BTN_RIGHT, BTN_UP, 2, 16, 40},
        {62, BTN_RIGHT, BTN_UP, 2, 18, 36},
        {61, BTN_RIGHT, BTN_UP, 2, 19, 34},
        {60, BTN_RIGHT, BTN_UP, 2, 20, 32},  // caught in the landing frame
        {59, BTN_RIGHT, BTN_UP, 2, 0, 32},   // lands before it gets there
        {89, BTN_LEFT, BTN_UP, 2, 9, 44},
        {73, BTN_RIGHT, BTN_DOWN, 2, 7, 42},  // 42 + 1 is odd: one less
        {72, BTN_RIGHT, BTN_DOWN, 4, 0, 32},  // down needs the ladder in the foot row too
        {72, BTN_RIGHT, BTN_UP, 4, 8, 44},
        {72, BTN_RIGHT, BTN_UP, 5, 0, 32},   // foot not past the middle: only one row up counts
        {69, BTN_RIGHT, BTN_UP, 5, 11, 44},  // past the middle: two rows up count
        {72, BTN_RIGHT, 0, 2, 0, 32},        // no vertical input, no catch
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "from " << c.start_x << " dir " << int(c.dir) << " vertical "
                     << int(c.vertical) << " ladder from " << c.ladder_bottom);
        std::fill(std::begin(levelmap), std::end(levelmap), 0);
        FloorOnly();
        Ladder(10, c.ladder_bottom, 8);
        Place(c.start_x, 32);
        int frames = c.catch_frame ? c.catch_frame : 20;
        for (int i = 1; i <= frames; i++) {
            EXPECT_EQ(player_mode, i == 1 ? MODE_WALK : MODE_JUMP) << "before frame " << i;
            Frame((i == 1 ? BTN_JUMP | c.dir : 0) | c.vertical);
        }
        EXPECT_EQ(player_y, c.y_after);
        EXPECT_EQ(player_x, c.start_x + (c.dir == BTN_RIGHT ? frames : -frames));
        if (c.catch_frame) {
            EXPECT_EQ(player_mode, MODE_LADDER);
            EXPECT_EQ(player_tilex, 10);
            EXPECT_EQ(player_partial_x, 3);
            EXPECT_EQ(player_partial_y % 2, 0);
        } else {
            EXPECT_EQ(player_mode, MODE_WALK);
        }
    }
}

TEST_F(Farmer, JumpAtTheTopOfThePlayfieldTurnsDownAtOnce) {
    Place(50, 220, MODE_JUMP);
    player_fall = 0;
    player_slide = 0;
    Frame(BTN_UP);
    EXPECT_EQ(move_y, -1);
    EXPECT_EQ(player_fall, 12);
    EXPECT_EQ(player_y, 219);
    EXPECT_EQ(player_mode, MODE_JUMP);
    const int ys[] = {218, 217, 216, 215, 213};
    for (int y : ys) {
        Frame(BTN_UP);
        EXPECT_EQ(player_y, y);
    }
}

TEST_F(Farmer, JumpOffALedgeDescendsFasterUntilItLands) {
    FloorOnly();
    Wall(10, 5, 14);
    Place(114, 104);  // foot in column 14, two units from the ledge's end
    for (int i = 0; i < 20; i++) Frame(i == 0 ? BTN_JUMP | BTN_RIGHT : 0);
    EXPECT_EQ(player_mode, MODE_JUMP);
    EXPECT_EQ(player_y, 104);  // back at the take-off height, over empty space
    const int steps[] = {-3, -3, -3, -3, -4, -4};
    for (int s : steps) {
        Frame(0);
        EXPECT_EQ(move_y, s);
        EXPECT_EQ(player_mode, MODE_JUMP);
    }
    for (int i = 0; i < 40 && player_mode == MODE_JUMP; i++) Frame(0);
    EXPECT_EQ(player_mode, MODE_WALK);
    EXPECT_EQ(player_y, 32);
    EXPECT_EQ(player_partial_y, 0);
}

// ---------------------------------------------------------------------------------------------
// Collecting.

TEST_F(Farmer, WalkingTakesTheFirstEggOfLayoutOne) {
    LoadLayout(0);
    ASSERT_EQ(eggs_left, 12);
    ASSERT_EQ(Do_ReadMap(4, 2), 0 * 16 + TILE_EGG);
    Frames(23, BTN_LEFT);
    EXPECT_EQ(player_tilex, 5);
    EXPECT_EQ(eggs_left, 12);
    Frame(BTN_LEFT);  // the foot point enters column 4
    EXPECT_EQ(player_tilex, 4);
    EXPECT_EQ(eggs_left, 11);
    EXPECT_EQ(all_player_data[0].egg_taken[0], 255);
    EXPECT_EQ(Do_ReadMap(4, 2), 0);
    const uint8_t want[8] = {0, 0, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(0, std::memcmp(all_player_data[0].score, want, 8));
}

TEST_F(Farmer, EggPointsByLevel) {
    struct Case {
        int level;
        std::array<int, 8> score;
    } cases[] = {
        {0, {0, 0, 0, 0, 0, 1, 0, 0}},  {3, {0, 0, 0, 0, 0, 1, 0, 0}},
        {4, {0, 0, 0, 0, 0, 2, 0, 0}},  {7, {0, 0, 0, 0, 0, 2, 0, 0}},
        {8, {0, 0, 0, 0, 0, 3, 0, 0}},  {35, {0, 0, 0, 0, 0, 9, 0, 0}},
        {36, {0, 0, 0, 0, 1, 0, 0, 0}}, {200, {0, 0, 0, 0, 1, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        testfront::reset_core();
        raster = &testfront::recording_ops;
        testfront::calls.clear();
        current_level = c.level;
        eggs_left = 3;
        FloorOnly();
        Tile(8, 2, 5 * 16 + TILE_EGG);
        Place(60, 32);  // foot at the right edge of column 7
        Frame(BTN_RIGHT);
        EXPECT_EQ(eggs_left, 2);
        EXPECT_EQ(all_player_data[0].egg_taken[5], 255);
        EXPECT_EQ(Do_ReadMap(8, 2), 0);
        EXPECT_EQ(bonus_hold, 0);
        std::array<int, 8> score;
        for (int i = 0; i < 8; i++) score[i] = all_player_data[0].score[i];
        EXPECT_EQ(score, c.score);
        std::vector<std::string> want = {"ErasePlayer()", "DrawPlayer()", "DrawTile(8,2,84)"};
        if (c.level >= 36) {
            want.push_back("DrawScore(5,0,0)");
            want.push_back("DrawScore(4,0,1)");
        } else {
            want.push_back("DrawScore(5,0," + std::to_string(c.score[5]) + ")");
        }
        EXPECT_EQ(testfront::calls, want);
    }
}

TEST_F(Farmer, GrainScoresFiftyAndHoldsTheTimerOnEveryLevel) {
    for (int level : {0, 9, 40}) {
        SCOPED_TRACE(level);
        testfront::reset_core();
        raster = &testfront::recording_ops;
        testfront::calls.clear();
        current_level = level;
        eggs_left = 3;
        FloorOnly();
        Tile(8, 2, 3 * 16 + TILE_GRAIN);
        Place(60, 32);
        Frame(BTN_RIGHT);
        EXPECT_EQ(eggs_left, 3);
        EXPECT_EQ(all_player_data[0].grain_taken[3], 255);
        EXPECT_EQ(all_player_data[0].egg_taken[3], 0);
        EXPECT_EQ(Do_ReadMap(8, 2), 0);
        EXPECT_EQ(bonus_hold, 14);
        EXPECT_EQ(all_player_data[0].score[6], 5);
        EXPECT_EQ(all_player_data[0].score[5], 0);
        EXPECT_EQ(testfront::calls,
                  (std::vector<std::string>{"ErasePlayer()", "DrawPlayer()", "DrawTile(8,2,56)",
                                            "DrawScore(6,0,5)"}));
    }
}

TEST_F(Farmer, JumpingUpTakesAnItemOnceTheFootIsPastTheMiddleOfTheRowBelow) {
    struct Case {
        int row;
        int frame;  // 0: out of reach
    } cases[] = {
        {3, 2},  // foot 4 units into row 2
        {4, 8},  // foot 4 units into row 3
        {5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        std::fill(std::begin(levelmap), std::end(levelmap), 0);
        FloorOnly();
        Tile(7, c.row, 2 * 16 + TILE_EGG);
        eggs_left = 1;
        Place(60, 32);
        for (int i = 1; i <= 20; i++) {
            Frame(i == 1 ? BTN_JUMP : 0);
            int taken = c.frame && i >= c.frame;
            EXPECT_EQ(eggs_left, 1 - taken) << "frame " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The drawing protocol and the frame skeleton.

TEST_F(Farmer, EveryModeErasesThenDrawsOncePerFrame) {
    struct Case {
        int mode;
        uint8_t buttons;
    } cases[] = {
        {MODE_WALK, 0}, {MODE_WALK, BTN_RIGHT}, {MODE_LADDER, BTN_UP}, {MODE_JUMP, 0},
        {MODE_FALL, 0}, {MODE_LIFT, 0},         {MODE_WALK, BTN_JUMP},
    };
    FloorOnly();
    Ladder(7, 2, 10);
    have_lift = 1;
    lift_x = 40;
    lift_y[0] = 8;
    lift_y[1] = 90;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        Place(56, c.mode == MODE_LIFT ? 106 : 40, c.mode);
        player_fall = 0;
        raster = &testfront::recording_ops;
        testfront::calls.clear();
        Frame(c.buttons);
        EXPECT_EQ(testfront::calls, (std::vector<std::string>{"ErasePlayer()", "DrawPlayer()"}));
        raster = &tracking_ops;
    }
}

TEST_F(Farmer, NoDrawingTableChangesNothing) {
    // The same buttons with and without a drawing table give the same game.
    std::vector<uint8_t> script;
    for (int i = 0; i < 30; i++) script.push_back(BTN_LEFT);
    for (int i = 0; i < 24; i++) script.push_back(BTN_UP);
    script.push_back(BTN_JUMP | BTN_RIGHT);
    for (int i = 0; i < 40; i++) script.push_back(BTN_RIGHT);
    struct State {
        int x, y, mode, eggs;
        bool operator==(const State &) const = default;
    };
    std::vector<State> runs[2];
    for (int pass = 0; pass < 2; pass++) {
        testfront::reset_core();
        raster = pass ? &tracking_ops : nullptr;
        tracker = Tracker{};
        LoadLayout(0);
        for (uint8_t b : script) {
            Frame(b);
            runs[pass].push_back({player_x, player_y, player_mode, eggs_left});
        }
    }
    EXPECT_TRUE(runs[0] == runs[1]);
    EXPECT_LT(runs[0].back().eggs, 12);  // the script takes at least the first egg
}

TEST_F(Farmer, StandingJumpThroughTheGameLoop) {
    raster = nullptr;
    std::vector<int> ys;
    testfront::on_frame = [&](long) { ys.push_back(player_y); };
    testfront::run_frames(20, {BTN_JUMP});
    testfront::on_frame = nullptr;
    EXPECT_EQ(ys, (std::vector<int>{34, 36, 38, 40, 41, 42, 43, 44, 44, 44,
                                    44, 44, 43, 42, 41, 40, 38, 36, 34, 32}));
    EXPECT_EQ(player_mode, MODE_WALK);
}

using FarmerDeathTest = Farmer;

TEST_F(FarmerDeathTest, AModeOutsideTheFiveAborts) {
    FloorOnly();
    for (int mode : {5, -1, 255}) {
        Place(60, 32);
        player_mode = mode;
        raster = nullptr;
        EXPECT_DEATH(MovePlayer(), "internal error");
    }
}

// ---------------------------------------------------------------------------------------------
// The step index the 2D front-ends use to pick the walking or climbing picture.

TEST(FarmerStep, FollowsTheAxisOfTheMode) {
    struct Case {
        int mode, face, x, y, move_x, move_y, step;
    } cases[] = {
        {MODE_WALK, 1, 60, 32, 1, 0, 2},     // (60 >> 1) & 3
        {MODE_WALK, -1, 63, 32, -1, 0, 3},   // (63 >> 1) & 3
        {MODE_WALK, 1, 60, 32, 0, 0, 0},     // standing
        {MODE_WALK, 1, 62, 32, 0, 2, 0},     // vertical step does not count while walking
        {MODE_LADDER, 0, 60, 34, 0, 2, 1},   // (34 >> 1) & 3
        {MODE_LADDER, 0, 60, 38, 0, -2, 3},  // (38 >> 1) & 3
        {MODE_LADDER, 0, 60, 38, 0, 0, 0},   // still on the ladder
        {MODE_LADDER, 0, 60, 38, 1, 0, 0},   // sideways does not count on a ladder
        {MODE_LADDER, 1, 60, 38, 0, 2, 2},   // facing sideways: the x axis picks
        {MODE_JUMP, 1, 61, 40, 1, 2, 2},     // (61 >> 1) & 3
        {MODE_JUMP, -1, 61, 40, 0, 2, 0},
        {MODE_FALL, 1, 66, 30, 1, -1, 1},
        {MODE_LIFT, 1, 45, 100, 1, 1, 2},
        {MODE_WALK, 0, 60, -3, 1, 0, 2},     // facing the ladder while walking: y picks, -2 & 3
        {MODE_LADDER, 0, 60, -6, 0, -2, 1},  // arithmetic shift of a negative y: -3 & 3
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " x " << c.x << " y " << c.y);
        player_mode = c.mode;
        player_face = c.face;
        player_x = c.x;
        player_y = c.y;
        move_x = c.move_x;
        move_y = c.move_y;
        EXPECT_EQ(PlayerStep(), c.step);
    }
}

}  // namespace
