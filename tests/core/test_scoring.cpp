// Decimal score, bonus and timer counters, with the digit-by-digit redraws a front-end sees.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "testfront.h"

namespace {

using Digits8 = std::array<int, 8>;

// Index 0 is the most significant digit and index 7 the units. The digits go to whichever player
// current_player selects, so any reset or change of player has to come before this call.
void SetScore(const Digits8 &d) {
    for (int i = 0; i < 8; i++) all_player_data[current_player].score[i] = d[i];
}
// Copying into a std::array lets EXPECT_EQ compare all eight digits at once and print them when
// they differ.
Digits8 ScoreDigits() {
    Digits8 d;
    for (int i = 0; i < 8; i++) d[i] = all_player_data[current_player].score[i];
    return d;
}
int ThreeDigits(const uint8_t *d) {
    return d[0] * 100 + d[1] * 10 + d[2];
}
// Expects v in 0 to 999: 906 is stored as 9, 0, 6, while 1000 would put 10 into the first cell.
void SetThree(uint8_t *d, int v) {
    d[0] = v / 100;
    d[1] = v / 10 % 10;
    d[2] = v % 10;
}

// Scope guard around the calls whose drawing matters. The list of calls outlives it, so tests
// close the scope first and compare afterwards. The destructor sets raster to null rather than to
// its earlier value, so these guards must not be nested.
struct Recording {
    Recording() {
        testfront::calls.clear();
        raster = &testfront::recording_ops;
    }
    ~Recording() { raster = nullptr; }
};

// One row: the amount is added at index digit, so 5 at index 6 means 50 points. Each entry in
// draws gives the index, the old digit and the new one, in the order the carry reaches them.
struct AddCase {
    Digits8 before;
    int digit, amount;
    Digits8 after;
    int extra_lives;
    std::vector<std::string> draws;
};
// "Add5At6To00009950": what is added where, and to which score.
std::string CaseName(const AddCase &c) {
    // GoogleTest needs parameter names that are unique and made of letters, digits or underscores.
    // Two rows with the same score, digit and amount would clash even if their expectations
    // differed.
    std::string n = "Add" + std::to_string(c.amount) + "At" + std::to_string(c.digit) + "To";
    for (int d : c.before) n += std::to_string(d);
    return n;
}
// GoogleTest finds this through the argument's namespace and uses it to show the parameter in
// failure messages.
void PrintTo(const AddCase &c, std::ostream *os) {
    *os << CaseName(c);
}

class AddScoreTest : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddScoreTest, CarriesDigitByDigit) {
    const AddCase &c = GetParam();
    testfront::reset_core();
    SetScore(c.before);
    {
        Recording rec;
        AddScore(c.digit, c.amount);
    }
    EXPECT_EQ(ScoreDigits(), c.after);
    EXPECT_EQ(extra_life, c.extra_lives);
    EXPECT_EQ(testfront::calls, c.draws);
}

// In the first row index 6 goes from 5 to 10, leaving 0 and carrying one; the two nines do the
// same, and index 3 turns from 0 to 1. An extra life is expected in just those rows where index 3
// changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddScoreTest,
    ::testing::Values(
        // Grain (50 points) across a 10000 boundary: an extra life.
        AddCase{{0, 0, 0, 0, 9, 9, 5, 0},
                6,
                5,
                {0, 0, 0, 1, 0, 0, 0, 0},
                1,
                {"DrawScore(6,5,0)", "DrawScore(5,9,0)", "DrawScore(4,9,0)", "DrawScore(3,0,1)"}},
        AddCase{{0, 0, 0, 0, 9, 9, 9, 0},
                6,
                5,
                {0, 0, 0, 1, 0, 0, 4, 0},
                1,
                {"DrawScore(6,9,4)", "DrawScore(5,9,0)", "DrawScore(4,9,0)", "DrawScore(3,0,1)"}},
        // A thousand-point egg: amount 10 leaves its digit and carries one.
        AddCase{{0, 0, 0, 1, 2, 3, 0, 0},
                5,
                10,
                {0, 0, 0, 1, 3, 3, 0, 0},
                0,
                {"DrawScore(5,3,3)", "DrawScore(4,2,3)"}},
        // The top wraps to zero, passing digit 3 once on the way.
        AddCase{{9, 9, 9, 9, 9, 9, 5, 0},
                6,
                5,
                {0, 0, 0, 0, 0, 0, 0, 0},
                1,
                {"DrawScore(6,5,0)", "DrawScore(5,9,0)", "DrawScore(4,9,0)", "DrawScore(3,9,0)",
                 "DrawScore(2,9,0)", "DrawScore(1,9,0)", "DrawScore(0,9,0)"}},
        AddCase{{0, 0, 0, 0, 0, 1, 0, 0}, 5, 1, {0, 0, 0, 0, 0, 2, 0, 0}, 0, {"DrawScore(5,1,2)"}}),
    [](const auto &p) { return CaseName(p.param); });

TEST(AddScore, RecordsTheCurrentPlayersScoreOnly) {
    testfront::reset_core();
    current_player = 2;
    AddScore(6, 5);
    EXPECT_EQ(all_player_data[2].score[6], 5);
    EXPECT_EQ(all_player_data[0].score[6], 0);
}

// Going from 100 to 99 makes the borrow run through all three digits, so the expected list covers
// each of them, units first.
TEST(ReduceBonus, BorrowsAndRedrawsEachDigitTwice) {
    testfront::reset_core();
    SetThree(bonus, 100);
    {
        Recording rec;
        ReduceBonus();
    }
    EXPECT_EQ(ThreeDigits(bonus), 99);
    EXPECT_EQ(zero_bonus, 0);
    EXPECT_EQ(testfront::calls,
              (std::vector<std::string>{"DrawBonus(2)", "DrawBonus(2)", "DrawBonus(1)",
                                        "DrawBonus(1)", "DrawBonus(0)", "DrawBonus(0)"}));
    // The flag is expected from the very step that brings the bonus to zero. This call runs after
    // the recording scope has ended, with raster null.
    SetThree(bonus, 1);
    ReduceBonus();
    EXPECT_EQ(ThreeDigits(bonus), 0);
    EXPECT_EQ(zero_bonus, 1);
}

struct TimerCase {
    int timer_before, bonus_before, zero, hold;
    int timer_after, bonus_after, hold_after, dead;
};
// "Timer906Bonus100Zero0Hold14": the state the step starts from.
std::string CaseName(const TimerCase &c) {
    return "Timer" + std::to_string(c.timer_before) + "Bonus" + std::to_string(c.bonus_before) +
           "Zero" + std::to_string(c.zero) + "Hold" + std::to_string(c.hold);
}
void PrintTo(const TimerCase &c, std::ostream *os) {
    *os << CaseName(c);
}

class TimerStepTest : public ::testing::TestWithParam<TimerCase> {};

TEST_P(TimerStepTest, CountsDownAndWearsTheBonus) {
    const TimerCase &c = GetParam();
    testfront::reset_core();
    SetThree(timer_ticks, c.timer_before);
    SetThree(bonus, c.bonus_before);
    // SetThree writes digits only, so a row that starts with an empty bonus has to supply the
    // matching flag itself.
    zero_bonus = c.zero;
    bonus_hold = c.hold;
    TimerStep();
    EXPECT_EQ(ThreeDigits(timer_ticks), c.timer_after);
    EXPECT_EQ(ThreeDigits(bonus), c.bonus_after);
    EXPECT_EQ(bonus_hold, c.hold_after);
    EXPECT_EQ(is_dead, c.dead);
}

// The bonus drops when the timer arrives at a value ending in 0 or 5: 906 to 905 and 901 to 900
// cost one, 903 to 902 and 100 to 99 cost nothing. A hold of 1 still freezes the step that uses it
// up.
INSTANTIATE_TEST_SUITE_P(Cases, TimerStepTest,
                         ::testing::Values(TimerCase{906, 100, 0, 0, 905, 99, 0, 0},
                                           TimerCase{901, 100, 0, 0, 900, 99, 0, 0},
                                           TimerCase{903, 100, 0, 0, 902, 100, 0, 0},
                                           TimerCase{100, 100, 0, 0, 99, 100, 0, 0},
                                           // The bonus has run out: the timer goes on alone.
                                           TimerCase{905, 0, 1, 0, 904, 0, 0, 0},
                                           // Grain holds both still.
                                           TimerCase{906, 100, 0, 14, 906, 100, 13, 0},
                                           TimerCase{906, 100, 0, 1, 906, 100, 0, 0},
                                           // Out of time: a life is lost, nothing else moves.
                                           TimerCase{1, 50, 0, 0, 0, 50, 0, 1},
                                           TimerCase{0, 50, 0, 0, 0, 50, 0, 0}),
                         [](const auto &p) { return CaseName(p.param); });

// The timer lands on 99, which is no multiple of five, so the bonus stays put and no DrawBonus
// call joins the list.
TEST(TimerStep, TimerRedrawOrder) {
    testfront::reset_core();
    SetThree(timer_ticks, 100);
    SetThree(bonus, 100);
    {
        Recording rec;
        TimerStep();
    }
    EXPECT_EQ(testfront::calls,
              (std::vector<std::string>{"DrawTimer(2)", "DrawTimer(2)", "DrawTimer(1)",
                                        "DrawTimer(1)", "DrawTimer(0)", "DrawTimer(0)"}));
}

TEST(TimerStep, GrainHoldsFourteenStepsThenTheFifteenthCounts) {
    testfront::reset_core();
    SetThree(timer_ticks, 900);
    SetThree(bonus, 100);
    bonus_hold = 14;
    // These steps use the hold up from 14 to 0 without moving the timer.
    for (int i = 0; i < 14; i++) TimerStep();
    EXPECT_EQ(ThreeDigits(timer_ticks), 900);
    TimerStep();
    EXPECT_EQ(ThreeDigits(timer_ticks), 899);
}

TEST(TimerStep, WholeLevelCountdowns) {
    // 1000 points of bonus are gone when the timer shows 400; 9000 read 7 2 1 at 005.
    testfront::reset_core();
    SetThree(timer_ticks, 900);
    SetThree(bonus, 100);
    while (!zero_bonus) TimerStep();
    // One bonus unit goes per five timer counts, so 100 units take 500 steps, and 900 - 500 = 400.
    EXPECT_EQ(ThreeDigits(timer_ticks), 400);

    // The first countdown ended with zero_bonus set, which SetThree would not clear, so the second
    // one begins with its own reset.
    testfront::reset_core();
    SetThree(timer_ticks, 900);
    SetThree(bonus, 900);
    while (ThreeDigits(timer_ticks) > 5) TimerStep();
    // From 900 down to 5 the timer arrives at 179 multiples of five (895, 890, ... 5), and 900 -
    // 179 = 721.
    EXPECT_EQ(ThreeDigits(bonus), 721);

    // Running on to 000 costs the life in that very step.
    while (!is_dead) TimerStep();
    EXPECT_EQ(ThreeDigits(timer_ticks), 0);
}

}  // namespace
