// Whole games replayed headless through the real session: scripted play-throughs that a player
// would recognise (the first level cleared, a life lost to a duck, a game over, the big duck, the
// clock), checked against the rules, and pinned as state digests so that any change in a rule
// shows up here.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "testfront.h"

namespace {

using testfront::Hold;

constexpr uint8_t R = BTN_RIGHT;
constexpr uint8_t L = BTN_LEFT;
constexpr uint8_t U = BTN_UP;
constexpr uint8_t J = BTN_JUMP;

// Every egg of the first layout, avoiding both ducks. Found by tools/routefind, a breadth-first
// search over the real game's frames; it is the quickest route that search found, which is why it
// jumps where a person would walk. It takes the eggs in the order of kAllEggsOrder and eats six
// grain piles on the way.
const std::vector<uint8_t> kAllEggs = testfront::script({
    {L, 24},    {R, 13},    {R | J, 1}, {0, 5},  {U, 31},    {R | J, 1}, {0, 3},     {R, 6},
    {R | J, 1}, {0, 3},     {R, 7},     {L, 9},  {0, 6},     {L, 53},    {0, 16},    {R, 132},
    {L, 78},    {L | J, 1}, {0, 5},     {U, 11}, {R | J, 1}, {0, 3},     {R, 6},     {R | J, 1},
    {0, 3},     {R, 12},    {R | J, 1}, {0, 3},  {L, 2},     {0, 6},     {L, 12},    {L | J, 1},
    {0, 11},    {U, 5},     {L | J, 1}, {0, 7},  {L, 12},    {R, 13},    {R | J, 1}, {0, 5},
    {U, 9},     {L | J, 1}, {0, 7},     {R, 10}, {R | J, 1}, {0, 28},    {R, 15},    {R | J, 1},
    {0, 25},    {R, 15},    {0, 13},    {L, 9},  {L | J, 1}, {0, 30},    {L, 32},    {L | J, 1},
    {0, 5},     {U, 51},    {R | J, 1}, {0, 3},  {R, 16},    {R | J, 1}, {0, 19},    {R, 34},
    {R | J, 1}, {0, 18},
});

// Egg indices in the order the route above takes them: (4, 2), (10, 13) from the first step,
// (2, 12), (1, 7) while dropping off the end of row 11, (13, 7), (18, 7), (4, 17), (6, 22) in a
// jump, (10, 18), (17, 12) while dropping onto the ledge, (13, 22), (19, 22).
const std::vector<int> kAllEggsOrder = {0, 5, 4, 1, 2, 3, 7, 9, 8, 6, 10, 11};

// Egg (4, 2), back to the long ladder and up it, into duck 0 coming down. Found by
// tools/routefind.
const std::vector<uint8_t> kEggThenDuck = testfront::script({
    {L, 24},
    {R, 13},
    {R | J, 1},
    {0, 5},
    {U, 44},
});

// Up the long ladder to row 12, up the steps and with a long jump over the grain and the egg
// onto the far end of the ledge of row 11, columns 14 to 18: no duck of the first layout can
// reach it, so the farmer can stand there until the clock runs out. Found by tools/routefind.
const std::vector<uint8_t> kToTheLedge = testfront::script({
    {L | J, 1}, {0, 2},     {U, 33},    {R | J, 1}, {0, 3},  {R, 6},     {R | J, 1},
    {0, 3},     {R, 5},     {R | J, 1}, {0, 15},    {R, 7},  {R | J, 1}, {0, 3},
    {R, 12},    {R | J, 1}, {0, 3},     {R | J, 1}, {0, 28},
});

// Eight frames of level skip: levels 1 to 8 end at once, each paying its full bonus.
std::vector<uint8_t> SkipEightLevels() {
    return std::vector<uint8_t>(8, testfront::SKIP_LEVEL);
}

int Score() {
    int v = 0;
    for (uint8_t d : all_player_data[current_player].score) v = v * 10 + d;
    return v;
}
int Three(const uint8_t *d) {
    return d[0] * 100 + d[1] * 10 + d[2];
}
int Lives() {
    return all_player_data[current_player].lives;
}
// The collision rules of the ducks, restated here as the test's oracle.
bool DuckTouches(int i) {
    int dx = duck[i].x - player_x;
    int dy = (duck[i].y - 1) - player_y;
    return dx >= -5 && dx <= 5 && dy >= -14 && dy <= 14;
}
bool AnyDuckTouches() {
    for (int i = 0; i < num_ducks; i++)
        if (DuckTouches(i)) return true;
    return false;
}
bool BigDuckTouches() {
    int dx = (big_duck_x + 4) - player_x;
    int dy = (big_duck_y - 5) - player_y;
    return have_big_duck && dx >= -5 && dx <= 5 && dy >= -14 && dy <= 14;
}
// The tile from which the farmer picks things up.
int PickupIndex() {
    return player_tilex + MAP_WIDTH * (player_tiley + (player_partial_y > 3 ? 1 : 0));
}

// Watches a game frame by frame: which eggs and grain vanish and who took them, and the first
// frame in which the life is lost.
struct Watch {
    std::array<uint8_t, MAP_WIDTH * MAP_HEIGHT> map{};
    int eggs_by_farmer = 0;
    std::vector<int> egg_order;  // indices of the eggs the farmer took
    int grain_by_farmer = 0;
    int grain_by_ducks = 0;
    int other_changes = 0;
    long death_frame = -1;

    void Start() { std::memcpy(map.data(), levelmap, sizeof levelmap); }
    // Call at the end of every frame.
    void Frame(long frame) {
        for (int i = 0; i < MAP_WIDTH * MAP_HEIGHT; i++) {
            if (levelmap[i] == map[i]) continue;
            bool by_farmer = i == PickupIndex();
            if (levelmap[i] == 0 && (map[i] & 15) == TILE_EGG && by_farmer) {
                eggs_by_farmer++;
                egg_order.push_back(map[i] >> 4);
            } else if (levelmap[i] == 0 && (map[i] & 15) == TILE_GRAIN) {
                (by_farmer ? grain_by_farmer : grain_by_ducks)++;
            } else {
                other_changes++;
            }
        }
        std::memcpy(map.data(), levelmap, sizeof levelmap);
        if (death_frame < 0 && (is_dead || player_y <= 16)) death_frame = frame;
    }
};

// The first frame of the game: the state right after the first level start.
void ExpectFreshLevelStart() {
    EXPECT_EQ(player_x, 60);
    EXPECT_EQ(player_y, 32);
    EXPECT_EQ(player_mode, MODE_WALK);
    EXPECT_EQ(player_face, 1);
    EXPECT_EQ(is_dead, 0);
    EXPECT_EQ(Three(timer_ticks), 900);
    for (int i = 0; i < num_ducks; i++) {
        EXPECT_EQ(duck[i].x, 8 * duck[i].tilex) << "duck " << i;
        EXPECT_EQ(duck[i].y, 8 * duck[i].tiley + 20) << "duck " << i;
        EXPECT_EQ(duck[i].mode, 0) << "duck " << i;
    }
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        testfront::reset_core();
        testfront::clear_hooks();
    }
    void TearDown() override { testfront::clear_hooks(); }
};

// ---------------------------------------------------------------------------------------------
// The play-throughs.

TEST_F(ReplayTest, AllTwelveEggsOfTheFirstLayoutEndTheLevelAndPayTheBonus) {
    Watch w;
    testfront::on_background = [&w] { w.Start(); };
    int score_at_last_egg = -1, bonus_at_last_egg = -1;
    long last_egg_frame = -1;
    testfront::replay(kAllEggs, 5000, [&](long frame) {
        w.Frame(frame);
        if (eggs_left == 0 && last_egg_frame < 0) {
            last_egg_frame = frame;
            score_at_last_egg = Score();
            bonus_at_last_egg = Three(bonus);
            testfront::stop_requested = true;
        }
    });

    ASSERT_EQ(w.death_frame, -1) << "the route must avoid the ducks";
    ASSERT_EQ(last_egg_frame, (long)kAllEggs.size() - 1) << "the last egg ends the script";
    EXPECT_EQ(w.eggs_by_farmer, 12);
    EXPECT_EQ(w.egg_order, kAllEggsOrder);
    EXPECT_EQ(w.grain_by_farmer, 6);
    EXPECT_EQ(w.other_changes, 0);
    // 100 points an egg on the first level, 50 a grain pile; the bonus wore down meanwhile.
    EXPECT_EQ(score_at_last_egg, 12 * 100 + 50 * w.grain_by_farmer);
    EXPECT_GT(bonus_at_last_egg, 0);
    EXPECT_LT(bonus_at_last_egg, 100);

    // The remaining bonus went into the score, ten points at a time, and level 2 has begun.
    EXPECT_EQ(Score(), score_at_last_egg + 10 * bonus_at_last_egg);
    EXPECT_EQ(current_level, 1);
    EXPECT_EQ(Three(bonus), 200);
    EXPECT_EQ(zero_bonus, 0);
    EXPECT_EQ(eggs_left, 12);
    EXPECT_EQ(num_ducks, 3);  // the second layout's count
    EXPECT_EQ(Lives(), 5);
    for (int i = 0; i < 12; i++) EXPECT_EQ(all_player_data[0].egg_taken[i], 0) << "egg " << i;
    ExpectFreshLevelStart();
}

TEST_F(ReplayTest, RunningIntoADuckCostsALifeAndTheLevelIsLaidAgainWithoutTheEgg) {
    Watch w;
    testfront::on_background = [&w] { w.Start(); };
    int bonus_at_death = -1;
    bool duck_touched = false;
    testfront::replay(kEggThenDuck, 5000, [&](long frame) {
        w.Frame(frame);
        if (w.death_frame == frame) {
            duck_touched = AnyDuckTouches();
            bonus_at_death = Three(bonus);
            EXPECT_EQ(eggs_left, 11);
            EXPECT_EQ(player_mode, MODE_LADDER);
            testfront::stop_requested = true;
        }
    });

    ASSERT_EQ(w.death_frame, (long)kEggThenDuck.size() - 1);
    EXPECT_TRUE(duck_touched);
    EXPECT_EQ(w.eggs_by_farmer, 1);
    // The level again, without egg 0 at (4, 2); the other eleven are back where they were.
    EXPECT_EQ(Lives(), 4);
    EXPECT_EQ(current_level, 0);
    EXPECT_EQ(eggs_left, 11);
    EXPECT_EQ(Do_ReadMap(4, 2), 0);
    EXPECT_EQ(all_player_data[0].egg_taken[0], 255);
    EXPECT_EQ(Do_ReadMap(1, 7), 1 * 16 + TILE_EGG);
    EXPECT_EQ(Do_ReadMap(19, 22), 11 * 16 + TILE_EGG);
    EXPECT_EQ(Score(), 100 + 50 * w.grain_by_farmer);
    // The bonus goes on from where it was; the clock starts afresh.
    EXPECT_EQ(Three(bonus), bonus_at_death);
    ExpectFreshLevelStart();
}

TEST_F(ReplayTest, LosingTheFifthLifeStartsANewGameAtLevelOneWithScoreZero) {
    // The first life takes an egg and meets a duck; in the others the farmer waits at the start
    // until a duck comes down the ladder to him.
    struct Start {
        int lives, level, score, eggs;
    };
    std::vector<Start> starts;
    std::vector<long> deaths;
    testfront::on_background = [&] {
        starts.push_back({Lives(), current_level, Score(), eggs_left});
        if (starts.size() == 6) testfront::stop_requested = true;
    };
    testfront::replay(kEggThenDuck, 20000, [&](long frame) {
        if (is_dead || player_y <= 16) {
            EXPECT_TRUE(AnyDuckTouches()) << "frame " << frame;
            deaths.push_back(frame);
        }
    });

    ASSERT_EQ(starts.size(), 6u);
    EXPECT_EQ(deaths.size(), 5u);
    for (int life = 0; life < 5; life++) {
        EXPECT_EQ(starts[life].lives, 5 - life) << "life " << life;
        EXPECT_EQ(starts[life].level, 0);
        EXPECT_EQ(starts[life].score, life == 0 ? 0 : 100);
        EXPECT_EQ(starts[life].eggs, life == 0 ? 12 : 11);
    }
    // Game over: the next game begins at once, from nothing.
    EXPECT_EQ(starts[5].lives, 5);
    EXPECT_EQ(starts[5].level, 0);
    EXPECT_EQ(starts[5].score, 0);
    EXPECT_EQ(starts[5].eggs, 12);
    EXPECT_EQ(current_level, 0);
    EXPECT_EQ(Score(), 0);
    EXPECT_EQ(Lives(), 5);
    EXPECT_EQ(eggs_left, 12);
    EXPECT_EQ(Three(bonus), 100);
    EXPECT_EQ(zero_bonus, 0);
    for (int i = 0; i < 12; i++) EXPECT_EQ(all_player_data[0].egg_taken[i], 0) << "egg " << i;
    ExpectFreshLevelStart();
}

TEST_F(ReplayTest, TheBigDuckCatchesTheFarmerOnLevelNine) {
    bool big_duck_touched = false, small_duck_touched = true;
    int lives_at_death = -1, level_at_death = -1;
    testfront::replay(SkipEightLevels(), 5000, [&](long frame) {
        if (frame == 8) {
            // The first frame of the ninth level: the first layout, no small ducks, the big
            // duck out of its cage.
            EXPECT_EQ(current_level, 8);
            EXPECT_EQ(num_ducks, 0);
            EXPECT_NE(have_big_duck, 0);
            EXPECT_EQ(Three(bonus), 900);
        }
        if (is_dead && lives_at_death < 0) {
            big_duck_touched = BigDuckTouches();
            small_duck_touched = AnyDuckTouches();
            lives_at_death = Lives();
            level_at_death = current_level;
            EXPECT_EQ(is_dead, 1);
            EXPECT_NE(Three(timer_ticks), 0);
            testfront::stop_requested = true;
        }
    });

    ASSERT_GE(lives_at_death, 0) << "the big duck never came";
    EXPECT_TRUE(big_duck_touched);
    EXPECT_FALSE(small_duck_touched);
    EXPECT_EQ(level_at_death, 8);
    // Levels 1 to 8 paid 1000 + 2000 + ... + 8000 points of bonus: three extra lives.
    EXPECT_EQ(Score(), 36000);
    EXPECT_EQ(lives_at_death, 8);
    EXPECT_EQ(Lives(), 7);
    EXPECT_EQ(current_level, 8);
    // Back in its cage for the replayed level.
    EXPECT_EQ(big_duck_x, 4);
    EXPECT_EQ(big_duck_y, 204);
    EXPECT_EQ(big_duck_dx, 0);
    EXPECT_EQ(big_duck_dy, 0);
    ExpectFreshLevelStart();
}

TEST_F(ReplayTest, RunningOutOfTimeCostsALifeAndTheLevelGetsAFreshTimer) {
    Watch w;
    testfront::on_background = [&w] { w.Start(); };
    int steps = 0, holds = 0, timer = 900;
    int ledge_x = -1, ledge_y = -1;
    bool duck_touched = true;
    std::array<uint8_t, 3> timer_at_death{9, 9, 9};
    testfront::replay(kToTheLedge, 10000, [&](long frame) {
        w.Frame(frame);
        if (frame == (long)kToTheLedge.size() - 1) {
            ledge_x = player_x;
            ledge_y = player_y;
        }
        int now = Three(timer_ticks);
        if (now != timer) {
            EXPECT_EQ(now, timer - 1) << "frame " << frame;
            EXPECT_EQ(duck_timer, 4) << "the timer steps in the fourth frame of eight";
            steps++;
            timer = now;
        } else if (duck_timer == 4 && w.death_frame < 0) {
            holds++;  // a timer step held back by grain eaten
        }
        if (w.death_frame == frame) {
            std::memcpy(timer_at_death.data(), timer_ticks, 3);
            duck_touched = AnyDuckTouches();
            EXPECT_EQ(is_dead, 1);
            EXPECT_EQ(player_x, ledge_x) << "he waited on the ledge";
            EXPECT_EQ(player_y, ledge_y);
            EXPECT_EQ(Three(bonus), 0) << "the bonus ran out at timer 400";
            testfront::stop_requested = true;
        }
    });

    ASSERT_GE(w.death_frame, 0);
    EXPECT_FALSE(duck_touched) << "the clock took the life, not a duck";
    EXPECT_EQ(timer_at_death, (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(steps, 900);
    // He eats no grain on the way, so no step is held: a timer step every 8 frames from the
    // fourth frame on, the 900th in frame 7196.
    EXPECT_EQ(holds, 0);
    EXPECT_EQ(w.grain_by_farmer, 0);
    EXPECT_EQ(w.death_frame, 8L * (900 + holds) - 5);
    EXPECT_EQ(w.eggs_by_farmer, 0);
    EXPECT_EQ(Lives(), 4);
    EXPECT_EQ(eggs_left, 12);
    EXPECT_EQ(Three(timer_ticks), 900);
    EXPECT_EQ(Three(bonus), 0);
    EXPECT_EQ(zero_bonus, 1);
    ExpectFreshLevelStart();
}

// ---------------------------------------------------------------------------------------------
// Determinism and the golden digests.

std::vector<uint64_t> DigestTrace(const std::vector<uint8_t> &script, long frames,
                                  const RasterOps *ops) {
    std::vector<uint64_t> trace;
    trace.reserve(static_cast<size_t>(frames) + 1);
    uint64_t end = testfront::replay(
        script, frames, [&trace](long) { trace.push_back(testfront::state_digest()); }, ops);
    trace.push_back(end);
    return trace;
}

TEST_F(ReplayTest, TheSameScriptGivesTheSameStateEveryFrameWithOrWithoutDrawing) {
    const long frames = 30000;
    const auto script = testfront::random_script(7, frames);
    const auto first = DigestTrace(script, frames, nullptr);
    const auto again = DigestTrace(script, frames, nullptr);
    const auto drawn = DigestTrace(script, frames, &testfront::recording_ops);
    testfront::calls.clear();
    ASSERT_EQ(first.size(), static_cast<size_t>(frames) + 1);
    for (size_t i = 0; i < first.size(); i++) {
        ASSERT_EQ(first[i], again[i]) << "frame " << i;
        ASSERT_EQ(first[i], drawn[i]) << "frame " << i << ": drawing changed the game";
    }
    // Not a constant: the digest follows the state.
    EXPECT_NE(first[0], first[100]);
}

TEST_F(ReplayTest, TheDigestCoversEveryPartOfTheState) {
    testfront::replay({}, 1);
    const uint64_t base = testfront::state_digest();
    struct Poke {
        const char *what;
        void (*change)();
    };
    const Poke pokes[] = {
        {"levelmap", [] { levelmap[499] ^= 1; }},
        {"score", [] { all_player_data[3].score[7] ^= 1; }},
        {"grain_taken", [] { all_player_data[0].grain_taken[15] ^= 1; }},
        {"lives", [] { all_player_data[0].lives ^= 1; }},
        {"level", [] { level[2] ^= 1; }},
        {"bonus", [] { bonus[3] ^= 1; }},
        {"timer", [] { timer_ticks[2] ^= 1; }},
        {"player_partial_y", [] { player_partial_y ^= 1; }},
        {"player_slide", [] { player_slide ^= 1; }},
        {"lift_y", [] { lift_y[1] ^= 1; }},
        {"duck dir", [] { duck[4].dir ^= 1; }},
        {"duck tiley", [] { duck[4].tiley ^= 1; }},
        {"rand_high", [] { rand_high ^= 0x80000000u; }},
        {"rand_low", [] { rand_low ^= 0x80; }},
        {"big_duck_frame", [] { big_duck_frame ^= 1; }},
        {"button_ack", [] { button_ack ^= 0x80; }},
    };
    for (const Poke &p : pokes) {
        p.change();
        EXPECT_NE(testfront::state_digest(), base) << p.what;
        p.change();
        EXPECT_EQ(testfront::state_digest(), base) << p.what;
    }
}

// Golden replays: each script's end state (with the stopping rule of its play-through above, or
// a fixed number of frames) pinned as a digest, with the frames it took. The numbers are the
// game's rules in compact form: a change in any rule changes some of them.
//
// When a rule is changed on purpose: run core_tests with --gtest_filter='*Golden*'; each failure
// prints the new frames and digest (and the state as text); check that the play-throughs above
// still pass and that the change is the one intended, then paste the new numbers here. The two
// random plays also pin testfront::random_script: a change there moves only those two. If the
// change breaks one of the routes (a duck now meets the farmer, say), build the routefind target
// and run `routefind eggs`, `routefind duck` or `routefind ledge` for a new script.
struct Golden {
    const char *name;
    long frames_run;
    uint64_t digest;
};

long RunGolden(const std::string &name) {
    testfront::reset_core();
    auto stop_on_death = [](long) {
        if (is_dead || player_y <= 16) testfront::stop_requested = true;
    };
    if (name == "all eggs") {
        testfront::replay(kAllEggs, 5000, [](long) {
            if (eggs_left == 0) testfront::stop_requested = true;
        });
    } else if (name == "egg then duck") {
        testfront::replay(kEggThenDuck, 5000, stop_on_death);
    } else if (name == "five lives") {
        int starts = 0;
        testfront::on_background = [&starts] {
            if (++starts == 6) testfront::stop_requested = true;
        };
        testfront::replay(kEggThenDuck, 20000);
        testfront::on_background = nullptr;
    } else if (name == "big duck") {
        testfront::replay(SkipEightLevels(), 5000, stop_on_death);
    } else if (name == "out of time") {
        testfront::replay(kToTheLedge, 10000, stop_on_death);
    } else if (name == "random play") {
        testfront::replay(testfront::random_script(2024, 200000), 200000);
    } else if (name == "random play, no skips") {
        testfront::replay(testfront::random_script(99, 50000, false), 50000);
    }
    return testfront::frames_run;
}

TEST_F(ReplayTest, GoldenReplays) {
    const Golden golden[] = {
        {"all eggs", 859, 0xf94c6aed8e339e33ull},
        {"egg then duck", 87, 0x1da74c3f8df0530aull},
        {"five lives", 3730, 0x1c4c5ee246b2ab41ull},
        {"big duck", 272, 0xc2e8fa2dbbb0c084ull},
        {"out of time", 7196, 0xe71c136b686ef685ull},
        {"random play", 200000, 0x5282c44ab3ca2c33ull},
        {"random play, no skips", 50000, 0x87ec39a58e744f18ull},
    };
    for (const Golden &g : golden) {
        long frames = RunGolden(g.name);
        uint64_t digest = testfront::state_digest();
        EXPECT_TRUE(frames == g.frames_run && digest == g.digest)
            << "golden replay \"" << g.name << "\" now gives {\"" << g.name << "\", " << frames
            << ", 0x" << std::hex << digest << "ull},\n"
            << testfront::state_text();
        // And again: nothing carries over from one run to the next.
        ASSERT_EQ(RunGolden(g.name), frames) << g.name;
        ASSERT_EQ(testfront::state_digest(), digest) << g.name;
    }
}

}  // namespace
