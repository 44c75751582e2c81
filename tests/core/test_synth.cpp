// The two-voice synthesiser, through its real entry points: sound_start on one side, the sample
// stream of mix_buffer on the other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "coopwell.h"
#include "synth_state.h"

namespace {

using synthtest::mix;
using synthtest::save_synth;
using synthtest::SynthState;

// Lengths of the runs of equal samples, from the start of the stream.
std::vector<int> run_lengths(const std::vector<int> &s) {
    std::vector<int> runs;
    for (size_t i = 0; i < s.size(); i++) {
        if (i == 0 || s[i] != s[i - 1])
            runs.push_back(1);
        else
            runs.back()++;
    }
    return runs;
}

class Synth : public ::testing::Test {
protected:
    void SetUp() override { synth_reset(); }
};

// ---------------------------------------------------------------------------------------------
// The pitch table.

TEST(PeriodLookup, KnownRows) {
    const struct {
        int pitch, cycle;
    } rows[] = {{0, 178},  {1, 176},  {24, 126}, {40, 100}, {48, 89},  {64, 70},
                {88, 50},  {96, 44},  {100, 42}, {110, 36}, {136, 25}, {150, 20},
                {170, 15}, {187, 12}, {235, 6},  {255, 4}};
    for (const auto &r : rows) EXPECT_EQ(period_lookup[r.pitch], r.cycle) << "pitch " << r.pitch;
}

TEST(PeriodLookup, EveryEntryFollowsTheFormula) {
    for (int i = 0; i < 256; i++) {
        int want = static_cast<int>(
            std::floor(44100.0 / (440.0 * std::pow(2.0, (i - 40) / 48.0)) + 0.004));
        EXPECT_EQ(period_lookup[i], want) << "pitch " << i;
    }
}

TEST(PeriodLookup, FallsFrom178To4) {
    EXPECT_EQ(period_lookup[0], 178);
    EXPECT_EQ(period_lookup[255], 4);
    for (int i = 1; i < 256; i++) EXPECT_LE(period_lookup[i], period_lookup[i - 1]) << i;
}

// ---------------------------------------------------------------------------------------------
// The tone channel.

TEST_F(Synth, ToneFromInitialStateHasTheExactStream) {
    sound_start(64, 1);
    std::vector<int> s = mix(3);
    // Half-periods of 84 samples after a first one of a single sample; 16383 until the envelope
    // steps at the half-period end at sample 504, 8191 until it reaches its end at sample 924.
    for (int i = 0; i < static_cast<int>(s.size()); i++) {
        int half = i == 0 ? 0 : (i - 1) / 84 + 1;
        int amp = i < 505 ? 16383 : i <= 924 ? 8191 : 0;
        int want = half % 2 ? amp : -amp;
        ASSERT_EQ(s[i], want) << "sample " << i;
    }
    EXPECT_EQ(s[0], -16383);
    EXPECT_EQ(s[1], 16383);
    EXPECT_EQ(s[85], -16383);
    EXPECT_EQ(s[504], -16383);
    EXPECT_EQ(s[505], 8191);
    EXPECT_NE(s[924], 0);
    EXPECT_EQ(s[925], 0);
    EXPECT_EQ(tone_period[1], 0);
    EXPECT_EQ(tone_period[0], 0);
}

// The half-period is the second run of the stream (the first is a single sample, since the
// channel starts with no countdown left), so the period is that run's length less one.
TEST_F(Synth, TonePeriodsClampsAndRounding) {
    const struct {
        int pitch, period;
    } rows[] = {
        {0, 213},   // 178 * 1.2 = 213.6
        {40, 119},  // 100 * 1.2 = 120 exactly: one less
        {64, 83},   // 70 * 1.2 = 84 exactly: one less
        {96, 52},   // 44 * 1.2 = 52.8
        {255, 4},   // 4 * 1.2 = 4.8
        {-5, 213},  // clamped to pitch 0
        {300, 4},   // clamped to pitch 255
        {-100000, 213}, {100000, 4},
    };
    for (const auto &r : rows) {
        synth_reset();
        sound_start(r.pitch, 1);
        std::vector<int> s = mix(1);
        std::vector<int> runs = run_lengths(s);
        ASSERT_GE(runs.size(), 3u);
        EXPECT_EQ(runs[0], 1) << "pitch " << r.pitch;
        EXPECT_EQ(runs[1], r.period + 1) << "pitch " << r.pitch;
        EXPECT_EQ(runs[2], r.period + 1) << "pitch " << r.pitch;
        EXPECT_EQ(s[1], 16383) << "pitch " << r.pitch;
        EXPECT_EQ(tone_period[1], r.period) << "pitch " << r.pitch;
    }
}

TEST_F(Synth, EveryPitchPlaysTwelveTenthsOfItsCycleRoundedDown) {
    for (int p = 0; p < 256; p++) {
        synth_reset();
        sound_start(p, 1);
        std::vector<int> runs = run_lengths(mix(1));
        int v = period_lookup[p];
        int want = (6 * v - 1) / 5;
        if (v % 5 == 0) {
            EXPECT_EQ(want, 6 * v / 5 - 1) << "pitch " << p;
        } else {
            EXPECT_EQ(want, 6 * v / 5) << "pitch " << p;
        }
        ASSERT_GE(runs.size(), 2u);
        EXPECT_EQ(runs[1], want + 1) << "pitch " << p;
    }
}

TEST_F(Synth, AnyNonZeroChannelIsTheTone) {
    sound_start(64, 1);
    std::vector<int> want = mix(2);
    synth_reset();
    sound_start(64, 2);
    EXPECT_EQ(mix(2), want);
}

TEST_F(Synth, RestartOverARunningToneKeepsCountdownAndPolarity) {
    sound_start(64, 1);
    std::vector<int> first = mix(1);
    // Sample 504 ended a half-period and stepped the envelope; 505..511 run at +8191 with 76
    // samples of the half-period still to go after them.
    EXPECT_EQ(first[511], 8191);
    sound_start(64, 1);
    std::vector<int> s = mix(2);
    for (int i = 0; i <= 76; i++) ASSERT_EQ(s[i], 16383) << "sample " << i;
    for (int i = 77; i < 77 + 84; i++) ASSERT_EQ(s[i], -16383) << "sample " << i;
    // The envelope counter also ran on: its first step comes at the half-period end at overall
    // sample 924 (index 412 here) instead of a full 441 samples after the restart.
    EXPECT_EQ(std::abs(s[412]), 16383);
    EXPECT_EQ(std::abs(s[413]), 8191);
}

TEST_F(Synth, EnvelopeCounterCarriesIntoTheNextSound) {
    sound_start(64, 1);
    mix(2);  // the beep ends at sample 924, 42 samples past its second envelope step
    ASSERT_EQ(tone_period[1], 0);
    sound_start(64, 1);
    std::vector<int> s = mix(2);
    // Twelve polarity changes left the level at 0; the countdown was left at 0.
    EXPECT_EQ(s[0], -16383);
    EXPECT_EQ(run_lengths(s)[1], 84);
    // 43 samples already counted: the first step at the first half-period end from sample 398.
    EXPECT_EQ(std::abs(s[420]), 16383);
    EXPECT_EQ(std::abs(s[421]), 8191);
}

TEST_F(Synth, EnvelopeStepsAtTheFirstHalfPeriodEndFrom441On) {
    const struct {
        int pitch, half, step_at;
    } rows[] = {
        {160, 21, 441},  // table value 17: the 21st half-period ends on sample 441
        {235, 8, 448},   // table value 6: one ends on sample 440, one sample too early
    };
    for (const auto &r : rows) {
        synth_reset();
        sound_start(r.pitch, 1);
        std::vector<int> s = mix(2);
        EXPECT_EQ(run_lengths(s)[1], r.half) << "pitch " << r.pitch;
        EXPECT_EQ(std::abs(s[r.step_at]), 16383) << "pitch " << r.pitch;
        EXPECT_EQ(std::abs(s[r.step_at + 1]), 8191) << "pitch " << r.pitch;
    }
}

TEST_F(Synth, NoiseEnvelopeCounterCarriesIntoTheNextBurst) {
    squidge(6);
    mix(18);  // ends at sample 8840, 20 samples past its last envelope step
    ASSERT_EQ(tone_period[0], 0);
    // The count went on through the silencing sample too: 21 are already counted, so the
    // 60th half-period end of a burst at period 6, sample 420, is the first step.
    squidge(4);
    std::vector<int> s = mix(1);
    EXPECT_EQ(std::abs(s[420]), 8191);
    EXPECT_EQ(std::abs(s[421]), 16383);
}

TEST_F(Synth, LatestStartBeforeTheMixerWins) {
    sound_start(0, 1);
    sound_start(255, 1);
    mix(1);
    EXPECT_EQ(tone_period[1], 4);

    synth_reset();
    squidge(6);
    squidge(7);
    for (int v : mix(1)) ASSERT_EQ(v, 0);
    EXPECT_EQ(seed, 0x4000);
}

// ---------------------------------------------------------------------------------------------
// The noise channel.

TEST_F(Synth, NoiseRateSelector) {
    const struct {
        int kind, period;
    } rows[] = {{0, 6}, {1, 12}, {2, 25}, {4, 6}, {5, 12}, {6, 25}, {-2, 25}};
    for (const auto &r : rows) {
        synth_reset();
        sound_start(r.kind, 0);
        std::vector<int> s = mix(1);
        // The first thirteen noise bits are 0, so the stream stays negative until the
        // fourteenth half-period, which starts 1 + 13 half-periods in.
        int first_positive = 1 + 13 * (r.period + 1);
        for (int i = 0; i < first_positive; i++)
            ASSERT_LT(s[i], 0) << "kind " << r.kind << " @" << i;
        EXPECT_GT(s[first_positive], 0) << "kind " << r.kind;
        EXPECT_EQ(tone_period[0], r.period) << "kind " << r.kind;
        EXPECT_EQ(tone_period[1], 0);
    }
}

TEST_F(Synth, NoiseEnvelopeAndEnd) {
    const struct {
        int kind, half;             // half-period in samples
        int loud_from, quiet_from;  // first sample at 16383, first back at 8191
        int last;                   // last non-zero sample
    } rows[] = {
        // Steps at the first half-period end at or past each multiple of 441 samples.
        {6, 26, 443, 8399, 8840},
        {5, 13, 443, 8386, 8827},
        // Half-periods of 7 end exactly on every 441st sample.
        {4, 7, 442, 8380, 8820},
    };
    const int bits[30] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0,
                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    for (const auto &r : rows) {
        synth_reset();
        sound_start(r.kind, 0);
        std::vector<int> s = mix(20);
        for (int i = 0; i < static_cast<int>(s.size()); i++) {
            int amp = i < r.loud_from ? 8191 : i < r.quiet_from ? 16383 : i <= r.last ? 8191 : 0;
            ASSERT_EQ(std::abs(s[i]), amp) << "kind " << r.kind << " sample " << i;
            // The polarity only changes where a half-period starts.
            if (i > 1 && amp && (i - 1) % r.half != 0) {
                ASSERT_EQ(s[i] > 0, s[i - 1] > 0) << "kind " << r.kind << " sample " << i;
            }
        }
        // Half-period 0 is sample 0 at polarity 0; half-period j takes the j-th noise bit.
        EXPECT_LT(s[0], 0);
        for (int j = 1; j <= 30; j++) {
            EXPECT_EQ(s[1 + (j - 1) * r.half] > 0, bits[j - 1] == 1) << "half-period " << j;
        }
        EXPECT_EQ(tone_period[0], 0);
    }
}

TEST_F(Synth, SelectorThreeStopsTheNoise) {
    squidge(6);
    mix(1);
    ASSERT_EQ(tone_period[0], 25);
    squidge(7);
    for (int v : mix(1)) ASSERT_EQ(v, 0);
    EXPECT_EQ(tone_period[0], 0);
    int seed_then = seed;
    mix(1);
    EXPECT_EQ(seed, seed_then);
}

TEST_F(Synth, ChannelsAddUp) {
    sound_start(6, 0);
    std::vector<int> noise = mix(4);
    synth_reset();
    sound_start(100, 1);
    std::vector<int> tone = mix(4);
    synth_reset();
    sound_start(100, 1);
    sound_start(6, 0);
    std::vector<int> both = mix(4);
    for (size_t i = 0; i < both.size(); i++) {
        ASSERT_EQ(both[i], noise[i] + tone[i]) << "sample " << i;
        ASSERT_LE(std::abs(both[i]), 32766);
    }
}

TEST(Noise, FirstBitsAndPeriod) {
    synth_reset();
    const int bits[30] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0,
                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    for (int i = 0; i < 30; i++) EXPECT_EQ(get_noise(), bits[i]) << "bit " << i + 1;

    synth_reset();
    for (int i = 1; i <= 255; i++) {
        int b = get_noise();
        ASSERT_TRUE(b == 0 || b == 1);
        ASSERT_EQ(seed & ~0xffff, 0);
        if (i < 255) {
            ASSERT_NE(seed, 0x4000) << "after " << i << " calls";
        }
    }
    EXPECT_EQ(seed, 0x4000);
}

// ---------------------------------------------------------------------------------------------
// Silence.

TEST_F(Synth, SilentMixWritesZerosAndChangesNothing) {
    for (int after_a_beep = 0; after_a_beep < 2; after_a_beep++) {
        synth_reset();
        if (after_a_beep) {
            beep(64);
            mix(2);  // ends at sample 924, leaving a countdown of 0 and a running envelope count
        }
        std::memset(next_buffer, 0x55, sizeof next_buffer);
        SynthState before = save_synth();
        mix_buffer();
        for (int i = 0; i < MIX_SAMPLES; i++) ASSERT_EQ(next_buffer[i], 0) << "sample " << i;
        EXPECT_TRUE(save_synth() == before) << "after_a_beep " << after_a_beep;
    }
}

}  // namespace
