// The ducks: the 8-frame scheduler, the slot rotation, the direction choice and its random
// generator, eating grain, the big duck's flight, the duck pictures and the collision test.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "coopwell.h"
#include "testfront.h"

namespace {

// rand_low after 0, 1, 2, 3 and 4 draws from the seed that every level start sets.
constexpr std::array<uint8_t, 5> kLowAfterDraws = {0x76, 0xEC, 0xD9, 0xB3, 0x67};

// Row r starts at index MAP_WIDTH * r, and neither this helper nor Tile checks bounds: a column of
// -1 or MAP_WIDTH lands in a neighbouring row instead of failing. The value must fit in a byte,
// grain number included.
void SetTile(int c, int r, int value) {
    levelmap[c + MAP_WIDTH * r] = static_cast<uint8_t>(value);
}
int Tile(int c, int r) {
    return levelmap[c + MAP_WIDTH * r];
}

// Lays a picture on the map with its bottom-left tile at (col0, row0); rows are given top first.
// '=' wall, 'H' ladder, '#' ladder through a wall, 'D' the duck's tile (left empty), ' ' empty.
// Returns the duck's tile.
std::pair<int, int> Lay(int col0, int row0, const std::vector<std::string> &rows) {
    // Stays (-1, -1) when the picture has no 'D'. Callers that lay only a floor ignore the result
    // and place the duck themselves.
    std::pair<int, int> at{-1, -1};
    for (size_t k = 0; k < rows.size(); k++) {
        // The pictures read top-down while map rows count upward, so the index is reversed: with
        // three rows and row0 = 4, k = 0 goes to row 6 and k = 2 to row 4.
        const int r = row0 + static_cast<int>(rows.size() - 1 - k);
        for (size_t j = 0; j < rows[k].size(); j++) {
            const int c = col0 + static_cast<int>(j);
            switch (rows[k][j]) {
                case '=':
                    SetTile(c, r, TILE_WALL);
                    break;
                case 'H':
                    SetTile(c, r, TILE_LADDER);
                    break;
                case '#':
                    SetTile(c, r, TILE_WALL | TILE_LADDER);
                    break;
                case 'D':
                    at = {c, r};
                    break;
                // A space or 'D' leaves the map's old value standing; nothing is cleared. A second
                // picture laid over a first one therefore mixes with it.
                default:
                    break;
            }
        }
    }
    return at;
}

// Puts duck i on tile (tx, ty), standing (mode 0) or half-way (mode 1) in direction dir.
void Place(int i, int tx, int ty, int dir, int mode = 0) {
    // Fills in the fields a duck step depends on, so a loop can place the same duck again without
    // a fresh SetUp. A tile is 8 units each way and row 0 lies at y = 20: tile (9, 12) gives x =
    // 72, y = 116.
    DuckState &d = duck[i];
    d.tilex = static_cast<uint8_t>(tx);
    d.tiley = static_cast<uint8_t>(ty);
    d.x = static_cast<uint8_t>(8 * tx);
    d.y = static_cast<uint8_t>(8 * ty + 20);
    d.mode = mode;
    d.dir = dir;
    // Half-way means 4 units off the tile being left; tilex and tiley keep naming that tile until
    // the duck arrives. From tile (10, 10) with dir 8, y is 100 - 4 = 96.
    if (mode == 1) {
        if (dir == 1) d.x -= 4;
        if (dir == 2) d.x += 4;
        if (dir == 4) d.y += 4;
        if (dir == 8) d.y -= 4;
    }
}

// Makes the next MoveDucks call a duck step that serves duck i.
void Serve(int i) {
    // Phase 0 makes the coming call phase 1, which is a duck step; phase 4 would be the timer's
    // turn and phase 0 the big duck's. The step moves on to the slot below current_duck before
    // serving it, hence i + 1.
    duck_timer = 0;
    current_duck = i + 1;
    MoveDucks();
}

// Gives each test an otherwise quiet scene: one live duck in slot 0, the timer at 900 and the
// farmer in the corner. Tests that loop over cases call SetUp again to drop the tiles, positions
// and deaths left by the previous case.
class Ducks : public ::testing::Test {
protected:
    void SetUp() override {
        testfront::reset_core();
        testfront::calls.clear();
        current_level = 0;
        SetupLevel();  // seeds the generator, duck_speed 8, timer phase 0
        // The timer is three decimal digits, most significant first, so this reads 900. The first
        // tick then has to borrow through both zeros to reach 899.
        timer_ticks[0] = 9;
        timer_ticks[1] = 0;
        timer_ticks[2] = 0;
        bonus[0] = 1;
        all_player_data[0].lives = 5;
        num_ducks = 1;
        player_x = 0;
        player_y = 0;
    }
    void TearDown() override {
        raster = nullptr;
        testfront::calls.clear();
        // These callbacks may be lambdas that captured a test's local variables by reference. They
        // have to be dropped here, before a later test runs frames with references to variables
        // that are gone.
        testfront::on_poll = nullptr;
        testfront::on_frame = nullptr;
        testfront::on_background = nullptr;
    }
    // Called once the scene is laid, so that the log holds just the drawing of the step under
    // test. Tests that check step by step clear the log again between steps.
    static void Record() {
        raster = &testfront::recording_ops;
        testfront::calls.clear();
    }
};

using Calls = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// The generator.

TEST_F(Ducks, FrobRandomFromTheSeed) {
    FrobRandom();
    EXPECT_EQ(rand_low, 0xEC);
    // The whole register moves up one bit and takes the feedback bit in at the bottom: 0x767676
    // becomes 0xECECEC, and the incoming 1 makes it 0xECECED.
    EXPECT_EQ(rand_high, (0x767676u << 1) | 1u);
    for (size_t n = 2; n < kLowAfterDraws.size(); n++) {
        FrobRandom();
        EXPECT_EQ(rand_low, kLowAfterDraws[n]) << "after draw " << n;
    }
}

TEST_F(Ducks, FrobRandomIsOneShiftRegister) {
    // The bit entering rand_high reaches rand_low 24 draws later, and the feedback bits obey
    // s(n) = s(n - 31) XOR s(n - 28).
    std::vector<int> fed;
    std::vector<int> low_bits;
    // A start value unlike the level seed, so the two relations are shown to belong to the
    // generator and not to one lucky sequence.
    rand_high = 0x12345678u;
    rand_low = 0x9A;
    for (int n = 0; n < 400; n++) {
        FrobRandom();
        fed.push_back(static_cast<int>(rand_high & 1));
        low_bits.push_back(rand_low & 1);
    }
    // The feedback reaches 31 draws back, so the earlier bits depend on the start value and cannot
    // be checked against fed.
    for (size_t n = 31; n < fed.size(); n++) {
        ASSERT_EQ(fed[n], fed[n - 31] ^ fed[n - 28]) << n;
    }
    // The first 24 bits to enter rand_low were already in rand_high at the start; from n = 24 on
    // they are bits this loop saw going in.
    for (size_t n = 24; n < fed.size(); n++) ASSERT_EQ(low_bits[n], fed[n - 24]) << n;
}

// The negative values matter: the sign bit counts like any other, and a loop that shifted a signed
// value right until it became zero would never end for -1. 0xFC is 11111100, which gives 6.
TEST_F(Ducks, Popcount) {
    const std::vector<std::pair<int, int>> cases = {{0, 0},   {1, 1},    {2, 1},   {3, 2},
                                                    {0xF, 4}, {0xFC, 6}, {-1, 32}, {INT32_MIN, 1}};
    for (auto [v, n] : cases) EXPECT_EQ(popcount(v), n) << v;
}

// ---------------------------------------------------------------------------------------------
// The 8-frame cycle and the slot rotation.

TEST_F(Ducks, EightFrameCycle) {
    // With no live ducks the duck phases change nothing, leaving the two other jobs visible. The
    // timer drops on reaching phase 4 (calls 4 and 12), and the big duck's frame flips on the
    // return to phase 0 (call 8).
    num_ducks = 0;
    const std::vector<int> phase = {1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4};
    const std::vector<std::string> timer = {"900", "900", "900", "899", "899", "899",
                                            "899", "899", "899", "899", "899", "898"};
    const std::vector<int> frame = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
    for (size_t n = 0; n < phase.size(); n++) {
        MoveDucks();
        std::string t;
        for (uint8_t d : timer_ticks) t += static_cast<char>('0' + d);
        EXPECT_EQ(duck_timer, phase[n]) << "call " << n + 1;
        EXPECT_EQ(t, timer[n]) << "call " << n + 1;
        EXPECT_EQ(big_duck_frame, frame[n]) << "call " << n + 1;
    }
}

TEST_F(Ducks, TimerStepInTheFourthFrameOfALife) {
    // Discards the fixture's scene and lets run_frames drive the core instead of calling MoveDucks
    // directly. The same sequence as in EightFrameCycle shows that a frame advances the cycle by
    // one step before on_frame is called.
    testfront::reset_core();
    std::vector<std::string> seen;
    testfront::on_frame = [&](long) {
        std::string t;
        for (uint8_t d : timer_ticks) t += static_cast<char>('0' + d);
        seen.push_back(t);
    };
    testfront::run_frames(12);
    const std::vector<std::string> want = {"900", "900", "900", "899", "899", "899",
                                           "899", "899", "899", "899", "899", "898"};
    EXPECT_EQ(seen, want);
}

TEST_F(Ducks, ThreeDucksWithSlotsUpToEight) {
    Lay(0, 1, {"===================="});
    num_ducks = 3;
    for (int i = 0; i < 3; i++) Place(i, 2 + 4 * i, 2, 2);
    Record();
    // The first six duck steps visit slots 8 to 3 (frames 1-3 and 5-7); frame 4 is the timer,
    // frame 8 the big duck; the next three duck steps serve ducks 2, 1, 0.
    std::vector<Calls> per_frame;
    // Eleven calls hold nine duck steps: three, the timer, three, the big duck, then three more.
    // That is one full round of slots 8 down to 0, and slots without a live duck use up their
    // step.
    for (int n = 0; n < 11; n++) {
        testfront::calls.clear();
        MoveDucks();
        Calls ducks;
        for (auto &c : testfront::calls) {
            // rfind with position 0 is a starts-with test. It keeps "DrawDuck(2)" and drops
            // "DrawBigDuck()", which frame 8 logs.
            if (c.rfind("DrawDuck", 0) == 0) ducks.push_back(c);
        }
        per_frame.push_back(ducks);
    }
    for (int n = 0; n < 8; n++) EXPECT_TRUE(per_frame[n].empty()) << "frame " << n + 1;
    EXPECT_EQ(per_frame[8], (Calls{"DrawDuck(2)", "DrawDuck(2)"}));
    EXPECT_EQ(per_frame[9], (Calls{"DrawDuck(1)", "DrawDuck(1)"}));
    EXPECT_EQ(per_frame[10], (Calls{"DrawDuck(0)", "DrawDuck(0)"}));
    // One half-step of 4 units each, to the right: duck 2 started on column 10 at x = 80 and must
    // stand at 84.
    for (int i = 0; i < 3; i++) EXPECT_EQ(duck[i].x, 8 * (2 + 4 * i) + 4) << "duck " << i;
}

TEST_F(Ducks, EachDuckServedOncePerRound) {
    struct Case {
        int speed;
        std::vector<int> frames;  // the frames (from 1) in which duck 0 moves
    };
    // A round has duck_speed + 1 duck steps, and 6 of every 8 frames are duck steps. At speed 8
    // the ninth duck step is frame 11 and a round lasts 12 frames, giving 11, 23, 35. At speed 5
    // the sixth is frame 7 and a round lasts 8 frames.
    const std::vector<Case> cases = {{8, {11, 23, 35, 47}}, {5, {7, 15, 23, 31, 39, 47}}};
    for (const auto &c : cases) {
        SetUp();
        // Has to follow SetUp, because SetupLevel puts duck_speed back to 8.
        duck_speed = c.speed;
        Lay(0, 1, {"===================="});
        Place(0, 1, 2, 2);
        std::vector<int> moved;
        for (int n = 1; n <= 48; n++) {
            const uint8_t x = duck[0].x;
            MoveDucks();
            if (duck[0].x != x) moved.push_back(n);
        }
        EXPECT_EQ(moved, c.frames) << "duck_speed " << c.speed;
    }
}

// ---------------------------------------------------------------------------------------------
// Choosing a direction.

struct ChoiceCase {
    const char *name;
    int col0;                                // picture's left column; its bottom row is row 4
    std::vector<std::string> picture;        // top row first
    // The map is one array, so an unchecked read wraps into another row. With the duck on (0, 5),
    // the wall test for its left side would read (-1, 4), index 79, which is (19, 3); from (19, 5)
    // the right side (20, 4) is index 100, which is (0, 5).
    std::vector<std::pair<int, int>> traps;  // walls that a wrong edge test would find
    int dir_in;
    int dir_out;
    // An index into kLowAfterDraws, so at most 4. The test infers the number of draws from the
    // value left in rand_low.
    int draws;
};
// Test names and messages show the case's name, not its bytes.
void PrintTo(const ChoiceCase &c, std::ostream *os) {
    *os << c.name;
}

// Ducks already derives from testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class DuckChoice : public Ducks, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(DuckChoice, PicksTheExit) {
    const ChoiceCase &c = GetParam();
    // The tile comes from the picture's 'D', so a case states its position once and the expected
    // coordinates below follow from it.
    auto [tx, ty] = Lay(c.col0, 4, c.picture);
    for (auto [tc, tr] : c.traps) SetTile(tc, tr, TILE_WALL);
    Place(0, tx, ty, c.dir_in);
    Record();
    Serve(0);

    const DuckState &d = duck[0];
    EXPECT_EQ(d.dir, c.dir_out);
    EXPECT_EQ(rand_low, kLowAfterDraws[c.draws]) << "numbers drawn";
    // Chosen on the tile, the duck sets off half-way towards the next one.
    EXPECT_EQ(d.mode, 1);
    EXPECT_EQ(d.tilex, tx);
    EXPECT_EQ(d.tiley, ty);
    // The expected half-step is built from the outgoing direction, 4 units along one axis; the
    // other coordinate must stay on the grid.
    const int dx = c.dir_out == 1 ? -4 : c.dir_out == 2 ? 4 : 0;
    const int dy = c.dir_out == 4 ? 4 : c.dir_out == 8 ? -4 : 0;
    EXPECT_EQ(d.x, 8 * tx + dx);
    EXPECT_EQ(d.y, 8 * ty + 20 + dy);
    EXPECT_EQ(testfront::calls, (Calls{"DrawDuck(0)", "DrawDuck(0)"}));
}

// Directions are bits: 1 left, 2 right, 4 up, 8 down. Left and right need a wall under the
// neighbouring tile, down a ladder in the row below, up a ladder two rows above the duck's tile.
// The way back is dropped while another exit exists. If two remain, numbers are drawn until the
// masked value names exactly one; a lone exit draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Exits, DuckChoice,
    ::testing::Values(
        ChoiceCase{"AlongAWall", 5, {" D ", "==="}, {}, 2, 2, 0},
        ChoiceCase{"AlongAWallLeft", 5, {" D ", "==="}, {}, 1, 1, 0},
        ChoiceCase{"WallEndWithLadderDown", 5, {" D ", "=# ", " H "}, {}, 2, 8, 0},
        // Exits left, right and up: right and up remain; 0xEC & 6 names up at once.
        ChoiceCase{"LeftRightUp", 5, {" H ", " H ", " D ", "==="}, {}, 2, 4, 1},
        // Off a ladder onto a crossing: left and right remain; 0xEC & 3 names none,
        // 0xD9 & 3 names left.
        ChoiceCase{"UpOntoACrossing", 5, {" D ", "=#=", " H "}, {}, 4, 1, 2},
        // Up and down remain: 0xEC & 12 names both, 0xD9 & 12 names down.
        ChoiceCase{
            "LadderCrossingWalkingRight", 5, {" H ", "   ", " D ", "=# ", " H "}, {}, 2, 8, 2},
        ChoiceCase{"DeadEndTurnsBack", 5, {" D ", "== "}, {}, 2, 1, 0},
        ChoiceCase{"TopOfALadderGoesBackDown", 5, {" D ", " # ", " H "}, {}, 4, 8, 0},
        ChoiceCase{"BottomOfALadderGoesBackUp", 5, {" H ", " H ", " D "}, {}, 8, 4, 0},
        // Column 0: nothing left of the map, even where the map's memory goes on in the row
        // below (column 19).
        ChoiceCase{"LeftEdge", 0, {"D ", "=="}, {{19, 2}, {19, 3}}, 1, 2, 0},
        // Column 19: nothing right of the map, even where the memory goes on in column 0.
        ChoiceCase{"RightEdge", 18, {" D", "=="}, {{0, 4}, {0, 5}}, 2, 1, 0}),
    [](const auto &p) { return std::string(p.param.name); });

TEST_F(Ducks, WalksAlongAWallAndTurnsAtItsEnd) {
    Lay(2, 1, {"======="});  // columns 2 to 8
    Place(0, 6, 2, 2);
    struct Step {
        int x, tilex, mode, dir;
    };
    // Odd steps leave a tile and even steps arrive, so tilex changes on even steps only. Step 4
    // arrives on column 8 at x = 64; column 9 has no wall under it, so step 5 leaves to the left,
    // at 60 but still with tilex 8.
    const std::vector<Step> want = {{52, 6, 1, 2}, {56, 7, 0, 2}, {60, 7, 1, 2}, {64, 8, 0, 2},
                                    {60, 8, 1, 1}, {56, 7, 0, 1}, {52, 7, 1, 1}, {48, 6, 0, 1}};
    for (size_t n = 0; n < want.size(); n++) {
        Serve(0);
        EXPECT_EQ(duck[0].x, want[n].x) << "step " << n + 1;
        EXPECT_EQ(duck[0].tilex, want[n].tilex) << "step " << n + 1;
        EXPECT_EQ(duck[0].mode, want[n].mode) << "step " << n + 1;
        EXPECT_EQ(duck[0].dir, want[n].dir) << "step " << n + 1;
        EXPECT_EQ(duck[0].y, 36) << "step " << n + 1;
    }
    EXPECT_EQ(rand_low, 0x76) << "no number drawn on a straight wall";
}

TEST_F(Ducks, TileWithoutExitKeepsTheDuckWhereItIs) {
    for (int dir : {1, 2, 4, 8}) {
        // Also removes the wall laid at (10, 11) for the previous direction, which would give this
        // duck an exit from the start.
        SetUp();
        Place(0, 9, 12, dir);
        Record();
        for (int n = 0; n < 3; n++) {
            testfront::calls.clear();
            Serve(0);
            EXPECT_EQ(duck[0].x, 72);
            EXPECT_EQ(duck[0].y, 116);
            EXPECT_EQ(duck[0].tilex, 9);
            EXPECT_EQ(duck[0].tiley, 12);
            EXPECT_EQ(duck[0].mode, 0);
            EXPECT_EQ(duck[0].dir, dir);
            // The drawing pair comes even when nothing has changed: two calls with the same state
            // cancel out for a front-end that toggles pictures.
            EXPECT_EQ(testfront::calls, (Calls{"DrawDuck(0)", "DrawDuck(0)"}));
        }
        EXPECT_EQ(rand_low, 0x76) << "no number drawn without a candidate";
        // An exit appears: the next step takes it.
        SetTile(10, 11, TILE_WALL);
        // The new wall lies under the right-hand neighbour. For dir 1 that is the way back, which
        // is still taken because it is the sole exit.
        Serve(0);
        EXPECT_EQ(duck[0].dir, 2);
        EXPECT_EQ(duck[0].mode, 1);
        EXPECT_EQ(duck[0].x, 76);
    }
}

// ---------------------------------------------------------------------------------------------
// Walking and the other modes.

TEST_F(Ducks, ArrivesOnTheNextTile) {
    struct Case {
        int dir, dtx, dty;
    };
    // No floor is laid: a duck that is half-way completes its move from dir alone, without looking
    // for exits. For dir 8, y goes from 96 to 92, which is 8 * 9 + 20, and tiley becomes 9.
    for (Case c : {Case{1, -1, 0}, Case{2, 1, 0}, Case{4, 0, 1}, Case{8, 0, -1}}) {
        Place(0, 10, 10, c.dir, 1);
        Serve(0);
        EXPECT_EQ(duck[0].mode, 0) << "dir " << c.dir;
        EXPECT_EQ(duck[0].tilex, 10 + c.dtx) << "dir " << c.dir;
        EXPECT_EQ(duck[0].tiley, 10 + c.dty) << "dir " << c.dir;
        EXPECT_EQ(duck[0].x, 8 * (10 + c.dtx)) << "dir " << c.dir;
        EXPECT_EQ(duck[0].y, 8 * (10 + c.dty) + 20) << "dir " << c.dir;
    }
}

TEST_F(Ducks, ModesAboveWalkingStandStill) {
    // Modes are compared as unsigned: anything above 1 counts as eating.
    const std::vector<std::pair<int, int>> cases = {{2, 3}, {3, 4}, {4, 5},
                                                    {5, 0}, {6, 7}, {-1, 0}};
    Lay(8, 9, {"==="});
    for (auto [in, out] : cases) {
        Place(0, 9, 10, 2);
        duck[0].mode = in;
        Serve(0);
        EXPECT_EQ(duck[0].mode, out) << "mode " << in;
        EXPECT_EQ(duck[0].x, 72) << "mode " << in;
        EXPECT_EQ(duck[0].tilex, 9) << "mode " << in;
    }
}

TEST_F(Ducks, BadDirectionAborts) {
    for (int dir : {0, 3, 16, -1}) {
        Place(0, 10, 10, 2, 1);
        // Set after Place, which needs a valid direction for the half-way offset. Mode 1 matters,
        // since it is the step that completes a move by dir. EXPECT_DEATH runs the call in a child
        // process, so the abort leaves this process able to try the next value.
        duck[0].dir = dir;
        EXPECT_DEATH(Serve(0), "internal error") << "dir " << dir;
    }
}

// ---------------------------------------------------------------------------------------------
// Eating grain.

struct EatCase {
    const char *name;
    int dir;       // the way the duck walks, and where the grain lies
    int grain_tx;  // the grain's column
};
void PrintTo(const EatCase &c, std::ostream *os) {
    *os << c.name;
}

class DuckEating : public Ducks, public ::testing::WithParamInterface<EatCase> {
protected:
    static constexpr int kIndex = 5;
    // A grain tile carries its number in the upper four bits and TILE_GRAIN in the lower ones. The
    // number picks the entry of grain_taken, so 5 here must show up as entry 5 there.
    static constexpr int kGrain = kIndex * 16 + TILE_GRAIN;
};

TEST_P(DuckEating, EatsInFourStepsThenMovesOn) {
    const EatCase &c = GetParam();
    Lay(7, 5, {"====="});  // columns 7 to 11
    SetTile(c.grain_tx, 6, kGrain);
    Place(0, 9, 6, c.dir);
    // A player other than 0, so that a meal booked to a fixed slot would be noticed. The 3 in the
    // score is a marker that has to survive the meal.
    current_player = 2;
    all_player_data[2].score[6] = 3;
    Record();

    const std::string eaten =
        "DrawTile(" + std::to_string(c.grain_tx) + ",6," + std::to_string(kGrain) + ")";
    struct Step {
        int mode;
        bool grain_there;
        Calls calls;
    };
    // The first step notices the grain and starts eating but leaves the tile alone; the second
    // removes it, with the tile's DrawTile between the duck's two calls. Two more steps finish the
    // pause, and the fifth chooses a direction again and sets off.
    const std::vector<Step> want = {
        {3, true, {"DrawDuck(0)", "DrawDuck(0)"}},
        {4, false, {"DrawDuck(0)", eaten, "DrawDuck(0)"}},
        {5, false, {"DrawDuck(0)", "DrawDuck(0)"}},
        {0, false, {"DrawDuck(0)", "DrawDuck(0)"}},
        {1, false, {"DrawDuck(0)", "DrawDuck(0)"}},
    };
    for (size_t n = 0; n < want.size(); n++) {
        testfront::calls.clear();
        Serve(0);
        EXPECT_EQ(duck[0].mode, want[n].mode) << "step " << n + 1;
        EXPECT_EQ(duck[0].dir, c.dir) << "step " << n + 1;
        EXPECT_EQ(Tile(c.grain_tx, 6) == kGrain, want[n].grain_there) << "step " << n + 1;
        EXPECT_EQ(testfront::calls, want[n].calls) << "step " << n + 1;
        if (n < 4) {
            EXPECT_EQ(duck[0].x, 72) << "step " << n + 1;
        }
    }
    EXPECT_EQ(duck[0].x, 72 + (c.dir == 2 ? 4 : -4));
    // Entries start at 0 and a taken grain counts its entry down by one, which wraps the byte to
    // 255. The loop below makes sure no other player or grain was touched.
    EXPECT_EQ(all_player_data[2].grain_taken[kIndex], 255);
    for (int p = 0; p < 4; p++) {
        for (int g = 0; g < 16; g++) {
            if (p != 2 || g != kIndex) {
                EXPECT_EQ(all_player_data[p].grain_taken[g], 0) << p << " " << g;
            }
        }
    }
    // A duck's meal scores nothing and does not hold the timer.
    EXPECT_EQ(all_player_data[2].score[6], 3);
    EXPECT_EQ(bonus_hold, 0);
}

TEST_P(DuckEating, GrainTakenMeanwhilePausesButRemovesNothing) {
    const EatCase &c = GetParam();
    Lay(7, 5, {"====="});
    SetTile(c.grain_tx, 6, kGrain);
    Place(0, 9, 6, c.dir);
    // The duck must have noticed the grain before it disappears; otherwise it would simply walk on
    // and the pause would not be tested.
    Serve(0);
    ASSERT_EQ(duck[0].mode, 3);
    // The farmer collects it before the duck's next step.
    all_player_data[0].grain_taken[kIndex]--;
    // Runs before Record, so any drawing this removal causes stays out of the log and the six
    // calls expected below belong to the duck alone.
    RemoveGrain(c.grain_tx, 6);
    Record();
    for (int want : {4, 5, 0}) {
        Serve(0);
        EXPECT_EQ(duck[0].mode, want);
        EXPECT_EQ(duck[0].x, 72);
    }
    EXPECT_EQ(testfront::calls, (Calls(6, "DrawDuck(0)")));
    // Still 255: the farmer's decrement was the only one. A second count for the same grain would
    // leave 254.
    EXPECT_EQ(all_player_data[0].grain_taken[kIndex], 255);
}

INSTANTIATE_TEST_SUITE_P(Sides, DuckEating,
                         ::testing::Values(EatCase{"Right", 2, 10}, EatCase{"Left", 1, 8}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(Ducks, GrainBehindOrOnAnotherRowIsIgnored) {
    Lay(7, 5, {"====="});
    SetTile(8, 6, 3 * 16 + TILE_GRAIN);   // behind a duck walking right
    SetTile(10, 7, 4 * 16 + TILE_GRAIN);  // ahead, one row up
    Place(0, 9, 6, 2);
    Serve(0);
    // Mode 1 and x = 76 mean the duck set off at once; had either grain been noticed, it would be
    // eating at x = 72.
    EXPECT_EQ(duck[0].mode, 1);
    EXPECT_EQ(duck[0].x, 76);
}

// ---------------------------------------------------------------------------------------------
// Duck pictures.

TEST_F(Ducks, DuckSpriteTable) {
    struct Case {
        int mode;
        std::array<int, 6> frames;  // dir 2, 1, 4, 8, then 3 and 16
    };
    // The last two columns pin down invalid directions. Walking, 3 gets the left pictures and 16
    // the climbing ones; eating, anything but exactly 2 gets the left pair. Slot 3 is not a live
    // duck, so DuckSprite does not depend on num_ducks.
    const std::vector<Case> cases = {{0, {0, 2, 4, 4, 2, 4}},
                                     {1, {1, 3, 5, 5, 3, 5}},
                                     {3, {6, 8, 8, 8, 8, 8}},
                                     {4, {7, 9, 9, 9, 9, 9}},
                                     {5, {6, 8, 8, 8, 8, 8}}};
    const std::array<int, 6> dirs = {2, 1, 4, 8, 3, 16};
    for (const auto &c : cases) {
        for (size_t k = 0; k < dirs.size(); k++) {
            duck[3].mode = c.mode;
            duck[3].dir = dirs[k];
            EXPECT_EQ(DuckSprite(3), c.frames[k]) << "mode " << c.mode << " dir " << dirs[k];
        }
    }
}

TEST_F(Ducks, DuckSpriteAbortsOnAModeWithoutAPicture) {
    // A duck step may pass on such a mode (6 becomes 7 above), but drawing it stops the program.
    // Live ducks must therefore never be left in one when a front-end asks for their picture.
    for (int mode : {2, 6, -1}) {
        duck[0].mode = mode;
        duck[0].dir = 2;
        EXPECT_DEATH(DuckSprite(0), "internal error") << "mode " << mode;
    }
}

// ---------------------------------------------------------------------------------------------
// Collisions.

TEST_F(Ducks, DuckCollisionBounds) {
    struct Case {
        int px, py, dx, dy;  // farmer's corner and the duck's offset from it
        bool kills;
    };
    // A duck kills from -5 to 5 units sideways and from -13 to 15 upward, both ends included. The
    // cases sit on each limit and one unit past it; with both offsets in play, either one out of
    // range is enough to miss.
    const std::vector<Case> cases = {
        {70, 100, 5, 0, true},
        {70, 100, 6, 0, false},
        {70, 100, -5, 0, true},
        {70, 100, -6, 0, false},
        {70, 100, 0, -13, true},
        {70, 100, 0, -14, false},
        {70, 100, 0, 15, true},
        {70, 100, 0, 16, false},
        {70, 100, 5, 15, true},
        {70, 100, -5, -13, true},
        {70, 100, 6, 15, false},
        {70, 100, -5, -14, false},
        // Positions above 127 are read as unsigned bytes.
        {140, 190, 5, 15, true},
        {140, 190, 6, 15, false},
        {147, 200, 5, 12, true},
        {150, 220, -3, -13, true},
    };
    for (const auto &c : cases) {
        SetUp();
        player_x = c.px;
        player_y = c.py;
        duck[0].x = static_cast<uint8_t>(c.px + c.dx);
        duck[0].y = static_cast<uint8_t>(c.py + c.dy);
        CollisionDetect();
        EXPECT_EQ(is_dead, c.kills ? 1 : 0)
            << "farmer (" << c.px << "," << c.py << ") duck offset (" << c.dx << "," << c.dy << ")";
    }
}

TEST_F(Ducks, BigDuckCollisionBounds) {
    struct Case {
        int dx, dy;  // the big duck's offset from the farmer's corner
        bool kills;
    };
    // The big duck's range is lopsided, from -9 to 1 sideways and from -9 to 19 upward, because
    // the offsets are measured between corners of pictures of different sizes.
    const std::vector<Case> cases = {
        {-9, 0, true},   {-10, 0, false}, {1, 0, true},   {2, 0, false},  {0, -9, true},
        {0, -10, false}, {0, 19, true},   {0, 20, false}, {-9, 19, true}, {1, -9, true},
    };
    for (const auto &c : cases) {
        for (int free_duck : {1, 0}) {
            SetUp();
            // Takes the ordinary duck out, so that a death can only come from the big one.
            num_ducks = 0;
            have_big_duck = free_duck;
            player_x = 70;
            player_y = 100;
            big_duck_x = 70 + c.dx;
            big_duck_y = 100 + c.dy;
            CollisionDetect();
            // The caged big duck never kills.
            EXPECT_EQ(is_dead, c.kills && free_duck ? 1 : 0)
                << "offset (" << c.dx << "," << c.dy << ") free " << free_duck;
        }
    }
}

TEST_F(Ducks, EveryTouchCounts) {
    player_x = 70;
    player_y = 100;
    num_ducks = 3;
    duck[0].x = 70;
    duck[0].y = 100;
    duck[1].x = 74;
    duck[1].y = 110;
    duck[2].x = 0;
    duck[2].y = 20;
    duck[3].x = 70;  // not a live duck
    duck[3].y = 100;
    CollisionDetect();
    // Ducks 0 and 1 touch, at offsets (0, 0) and (4, 10); duck 2 is far away. is_dead is a count,
    // so code that reads it should test for non-zero and not for 1.
    EXPECT_EQ(is_dead, 2);

    have_big_duck = 1;
    big_duck_x = 66;
    big_duck_y = 105;
    CollisionDetect();
    // CollisionDetect adds without clearing: the earlier 2, the same two ducks again and the big
    // duck at offset (-4, 5) make 5.
    EXPECT_EQ(is_dead, 5);
}

// ---------------------------------------------------------------------------------------------
// The big duck.

TEST_F(Ducks, BigDuckMove) {
    struct Case {
        const char *name;
        int have, x, y, dx, dy, px, py;
        int want_dx, want_dy, want_dir, want_x, want_y;
    };
    // A free duck gains one unit of speed per axis towards the farmer, at most 5. It aims left
    // once x + 4 reaches the farmer's x, and down once y is more than 4 above his. A move that
    // would pass x 0 or 143 or go below y 40 reverses that speed first: from 2 with speed -3 it
    // goes to 5. big_duck_dir keeps the steering side, even after a bounce.
    const std::vector<Case> cases = {
        {"PushRightAtTopSpeed", 1, 50, 100, 5, 0, 100, 100, 5, 1, 0, 55, 101},
        {"PushRight", 1, 50, 100, 4, 0, 100, 100, 5, 1, 0, 55, 101},
        {"PushLeftAtTopSpeed", 1, 100, 100, -5, 0, 50, 100, -5, 1, 1, 95, 101},
        {"PushLeft", 1, 100, 100, -4, 0, 50, 100, -5, 1, 1, 95, 101},
        {"LevelWithTheFarmerTurnsLeft", 1, 46, 100, 0, 0, 50, 100, -1, 1, 1, 45, 101},
        {"UpAtTopSpeed", 1, 50, 100, 0, 5, 100, 96, 1, 5, 0, 51, 105},
        {"DownAtTopSpeed", 1, 50, 100, 0, -5, 100, 95, 1, -5, 0, 51, 95},
        {"BouncesOffTheBottom", 1, 50, 44, 0, -4, 100, 10, 1, 5, 0, 51, 49},
        {"JustAboveTheBottom", 1, 50, 45, 0, -4, 100, 10, 1, -5, 0, 51, 40},
        {"BouncesOffTheLeft", 1, 2, 100, -2, 0, 0, 100, 3, 1, 1, 5, 101},
        {"JustInsideTheLeft", 1, 3, 100, -2, 0, 0, 100, -3, 1, 1, 0, 101},
        {"BouncesOffTheRight", 1, 140, 100, 3, 0, 159, 100, -4, 1, 0, 136, 101},
        {"JustInsideTheRight", 1, 139, 100, 3, 0, 159, 100, 4, 1, 0, 143, 101},
        {"CagedStaysPut", 0, 4, 204, 0, 0, 100, 10, 0, 0, 0, 4, 204},
        {"CagedStillMovesByItsVelocity", 0, 4, 204, 2, -1, 100, 10, 2, -1, 0, 6, 203},
    };
    for (const auto &c : cases) {
        SetUp();
        num_ducks = 0;
        have_big_duck = c.have;
        big_duck_x = c.x;
        big_duck_y = c.y;
        big_duck_dx = c.dx;
        big_duck_dy = c.dy;
        big_duck_dir = 0;
        big_duck_frame = 1;
        player_x = c.px;
        player_y = c.py;
        // The next call wraps the phase to 0, the big duck's turn, so a single MoveDucks performs
        // exactly one flight step.
        duck_timer = 7;
        Record();
        MoveDucks();
        EXPECT_EQ(big_duck_dx, c.want_dx) << c.name;
        EXPECT_EQ(big_duck_dy, c.want_dy) << c.name;
        EXPECT_EQ(big_duck_dir, c.want_dir) << c.name;
        EXPECT_EQ(big_duck_x, c.want_x) << c.name;
        EXPECT_EQ(big_duck_y, c.want_y) << c.name;
        EXPECT_EQ(big_duck_frame, 0) << c.name;
        EXPECT_EQ(duck_timer, 0) << c.name;
        EXPECT_EQ(testfront::calls, (Calls{"DrawBigDuck()", "DrawBigDuck()"})) << c.name;
    }
}

TEST_F(Ducks, CagedBigDuckFlapsEveryEighthFrame) {
    num_ducks = 0;
    big_duck_x = 4;
    big_duck_y = 204;
    player_x = 20;
    player_y = 180;
    Record();
    for (int n = 1; n <= 64; n++) {
        MoveDucks();
        ASSERT_EQ(big_duck_x, 4) << n;
        ASSERT_EQ(big_duck_y, 204) << n;
        // n / 8 counts the big duck's turns so far, and its frame flips at each: 0 through call 7,
        // 1 from call 8, 0 again from call 16. The 64 calls hold eight turns with two drawings
        // each, hence 16 below.
        ASSERT_EQ(big_duck_frame, (n / 8) % 2) << n;
    }
    Calls big;
    for (auto &c : testfront::calls) {
        if (c.rfind("DrawBig", 0) == 0) big.push_back(c);
    }
    EXPECT_EQ(big, Calls(16, "DrawBigDuck()"));
}

TEST_F(Ducks, FreeBigDuckStaysInBounds) {
    num_ducks = 0;
    have_big_duck = 1;
    big_duck_x = 4;
    big_duck_y = 204;
    // A farmer who jumps about the whole map, the duck's bounds included.
    uint32_t s = 1;
    for (int n = 0; n < 40000; n++) {
        // The farmer moves every 64 calls, which is eight flight steps: long enough for the duck
        // to reach full speed towards him. The unsigned arithmetic wraps by definition, so the
        // path is the same on each run.
        if (n % 64 == 0) {
            s = s * 1103515245u + 12345u;
            // Gives -3 to 156, so he is at times further left than the duck may go and pulls it
            // against its limit.
            player_x = static_cast<int>((s >> 8) % 160) - 3;
            player_y = static_cast<int>((s >> 16) % 240);
        }
        MoveDucks();
        ASSERT_GE(big_duck_dx, -5) << n;
        ASSERT_LE(big_duck_dx, 5) << n;
        ASSERT_GE(big_duck_dy, -5) << n;
        ASSERT_LE(big_duck_dy, 5) << n;
        ASSERT_GE(big_duck_x, 0) << n;
        ASSERT_LE(big_duck_x, 143) << n;
        ASSERT_GE(big_duck_y, 40) << n;
    }
}

// ---------------------------------------------------------------------------------------------
// The drawing pairs: each first call sees the thing as it was, each second call as it is now.

struct Seen {
    // x and y are shared; a and b hold mode and dir for a duck, but dir and frame for the big
    // duck. The defaulted comparison also supplies the != that EXPECT_NE uses.
    int x, y, a, b;
    bool operator==(const Seen &) const = default;
};
// The lambdas in kSnapshotOps capture nothing, so what they see has to be kept outside the test.
// The test clears these lists before each step.
std::vector<Seen> seen_ducks;
std::vector<Seen> seen_big;

// The entries are matched to RasterOps by position: the seventh draws the big duck and the eighth
// duck i. A change in that struct's order has to be followed here and in kPictureOps.
const RasterOps kSnapshotOps = {
    [] {},
    [] {},
    [](int) {},
    [](int) {},
    [](int, int, int) {},
    [](int, int, int) {},
    [] {
        seen_big.push_back({big_duck_x, big_duck_y, big_duck_dir, big_duck_frame});
    },
    [](int i) {
        seen_ducks.push_back({duck[i].x, duck[i].y, duck[i].mode, duck[i].dir});
    },
    [](int) {},
    [](int, int) {},
    [] {},
};

TEST_F(Ducks, DrawingPairsBracketTheChange) {
    Lay(2, 1, {"======="});
    SetTile(9, 2, 2 * 16 + TILE_GRAIN);
    Place(0, 6, 2, 2);
    have_big_duck = 1;
    big_duck_x = 50;
    big_duck_y = 100;
    player_x = 100;
    player_y = 100;
    raster = &kSnapshotOps;
    for (int n = 0; n < 6; n++) {
        seen_ducks.clear();
        const Seen before{duck[0].x, duck[0].y, duck[0].mode, duck[0].dir};
        Serve(0);
        const Seen after{duck[0].x, duck[0].y, duck[0].mode, duck[0].dir};
        // A toggling front-end erases with the first call and draws with the second. If the core
        // changed any of these fields before the first call, the old picture would stay on the
        // screen.
        EXPECT_EQ(seen_ducks, (std::vector<Seen>{before, after})) << "step " << n + 1;
    }
    seen_big.clear();
    duck_timer = 7;
    const Seen before{big_duck_x, big_duck_y, big_duck_dir, big_duck_frame};
    MoveDucks();
    const Seen after{big_duck_x, big_duck_y, big_duck_dir, big_duck_frame};
    // Without a real change the pair check would also pass for two drawings made on the same side
    // of the move.
    EXPECT_NE(before, after);
    EXPECT_EQ(seen_big, (std::vector<Seen>{before, after}));
}

// ---------------------------------------------------------------------------------------------
// Whole games on every layout: the ducks stay on the map and on their tiles' grid, every tile a
// duck chooses on offers it a way on, and toggling the pictures as the core asks always leaves
// exactly the live ducks and the big duck drawn where they are.

using DuckPicture = std::tuple<int, int, int>;  // x, y, frame
std::map<DuckPicture, int> ducks_drawn;

// Models drawing by exclusive or: the same picture at the same place a second time removes it. The
// map serves as a set, so the stored 1 means nothing.
void Toggle(std::map<DuckPicture, int> &pictures, const DuckPicture &p) {
    if (pictures.erase(p) == 0) pictures[p] = 1;
}

DuckPicture BigDuckPicture() {
    // A duck's x is a byte, so adding 1000 keeps this key apart from any duck's. Direction and
    // frame are packed into one number, since a change of either changes the picture.
    return {1000 + big_duck_x, big_duck_y, 10 * big_duck_dir + big_duck_frame};
}

const RasterOps kPictureOps = {
    [] {},
    [] {},
    [](int) {},
    [](int) {},
    [](int, int, int) {},
    [](int, int, int) {},
    [] { Toggle(ducks_drawn, BigDuckPicture()); },
    [](int i) {
        // DuckSprite aborts on a mode without a picture, so this also checks the duck's mode at
        // both calls of each pair.
        Toggle(ducks_drawn, {duck[i].x, duck[i].y, DuckSprite(i)});
    },
    [](int) {},
    [](int, int) {},
    [] { ducks_drawn.clear(); },
};

// What is wrong with duck i's state, or "".
std::string DuckProblem(int i) {
    const DuckState &d = duck[i];
    // Position is fully determined by tile, mode and direction: on the grid in mode 0 and while
    // eating, 4 units along dir when half-way. Any other offset means that tile and position have
    // drifted apart.
    int x = 8 * d.tilex, y = 8 * d.tiley + 20;
    if (d.mode == 1) {
        x += d.dir == 1 ? -4 : d.dir == 2 ? 4 : 0;
        y += d.dir == 4 ? 4 : d.dir == 8 ? -4 : 0;
    }
    // The same four conditions as in the choice of a direction. Masks are used because a tile may
    // be wall and ladder at once and then counts for both.
    const bool way_on = (Do_ReadMap(d.tilex - 1, d.tiley - 1) & TILE_WALL) ||
                        (Do_ReadMap(d.tilex + 1, d.tiley - 1) & TILE_WALL) ||
                        (Do_ReadMap(d.tilex, d.tiley - 1) & TILE_LADDER) ||
                        (Do_ReadMap(d.tilex, d.tiley + 2) & TILE_LADDER);
    std::string what;
    // Later checks overwrite earlier ones, so a duck with several problems is reported with the
    // last that applies.
    if (d.x != x || d.y != y) what = "off its tile's grid";
    if (d.tilex >= MAP_WIDTH || d.tiley >= MAP_HEIGHT) what = "off the map";
    if (d.mode == 0 && !way_on) what = "on a tile without exit";
    if (what.empty()) return what;
    return "duck " + std::to_string(i) + " at tile (" + std::to_string(d.tilex) + "," +
           std::to_string(d.tiley) + "), x " + std::to_string(d.x) + " y " + std::to_string(d.y) +
           " mode " + std::to_string(d.mode) + " dir " + std::to_string(d.dir) + ": " + what;
}

TEST_F(Ducks, WholeGamesOnEveryLayout) {
    for (int L : {0, 1, 2, 3, 4, 5, 6, 7, 16, 32}) {
        testfront::reset_core();
        ducks_drawn.clear();
        long bad_frames = 0;
        long duck_frames = 0;
        std::string first_problem;
        testfront::on_poll = [&](long frame) {
            // One skip per frame raises the level by one, so frame L is the first on level L.
            // on_frame ignores the frames before it.
            if (frame < L) cheat = 1;  // the level-skip key, once per level
        };
        testfront::on_frame = [&](long frame) {
            if (frame < L) return;
            std::map<DuckPicture, int> want;
            for (int i = 0; i < num_ducks; i++) {
                Toggle(want, {duck[i].x, duck[i].y, DuckSprite(i)});  // two alike cancel out
                const std::string problem = DuckProblem(i);
                // Keeps just the first problem, as the frames after it would mostly repeat its
                // consequences.
                if (!problem.empty() && first_problem.empty()) {
                    first_problem = "frame " + std::to_string(frame) + ", " + problem;
                }
            }
            if (num_ducks > 0) duck_frames++;
            // The big duck is expected on the picture whether it is caged or free.
            Toggle(want, BigDuckPicture());
            if (ducks_drawn != want) bad_frames++;
            // Keep the farmer alive so that the level goes on being played.
            is_dead = 0;
        };
        testfront::run_frames(L + 3000, {}, 0, &kPictureOps);
        EXPECT_EQ(current_level, L);
        // Shows that ducks were present in each of the 3000 frames; on a level without any, the
        // checks below would pass while proving nothing about them.
        EXPECT_EQ(duck_frames, 3000) << "level " << L;
        EXPECT_EQ(first_problem, "") << "level " << L;
        EXPECT_EQ(bad_frames, 0) << "level " << L;
    }
}

}  // namespace
