// The sound effects: which tone MakeSound starts for the farmer's state, judged by what the
// synthesiser then plays against a reference start of the expected pitch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coopwell.h"
#include "synth_state.h"
#include "testfront.h"

namespace {

constexpr int SILENT = -1000;  // "no sound" in the expectation tables

using synthtest::mix;

// What a fresh synthesiser plays after `start`. Two buffers hold a whole beep.
template <class F>
std::vector<int> played(F start) {
    synth_reset();
    start();
    return mix(2);
}

std::vector<int> beep_stream(int pitch) {
    if (pitch == SILENT) return std::vector<int>(2 * MIX_SAMPLES, 0);
    return played([&] { beep(pitch); });
}

struct Frame {
    int mode, fall, mx, my, timer;
};

std::string describe(const Frame &f) {
    return "mode " + std::to_string(f.mode) + " fall " + std::to_string(f.fall) + " move " +
           std::to_string(f.mx) + "," + std::to_string(f.my) + " duck_timer " +
           std::to_string(f.timer);
}

std::vector<int> make_sound_stream(const Frame &f) {
    return played([&] {
        player_mode = f.mode;
        player_fall = f.fall;
        move_x = f.mx;
        move_y = f.my;
        duck_timer = f.timer;
        MakeSound();
    });
}

void expect_sound(const Frame &f, int pitch) {
    EXPECT_EQ(make_sound_stream(f), beep_stream(pitch))
        << describe(f) << ": expected " << (pitch == SILENT ? "silence" : std::to_string(pitch));
}

// Each test starts from a fresh game state and synthesiser and leaves them so.
class MakeSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        testfront::reset_core();
        synth_reset();
    }
    void TearDown() override {
        testfront::reset_core();
        synth_reset();
    }
};
using MakeSoundDeathTest = MakeSoundTest;

// ---------------------------------------------------------------------------------------------

TEST_F(MakeSoundTest, BeepAndSquidgePickTheirChannels) {
    // One buffer: the periods are read while the sounds still play.
    beep(64);
    mix(1);
    EXPECT_EQ(tone_period[1], 83);
    EXPECT_EQ(tone_period[0], 0);

    synth_reset();
    squidge(6);  // egg: the slower noise
    mix(1);
    EXPECT_EQ(tone_period[0], 25);
    EXPECT_EQ(tone_period[1], 0);

    synth_reset();
    squidge(5);  // grain: the faster noise
    mix(1);
    EXPECT_EQ(tone_period[0], 12);
}

TEST_F(MakeSoundTest, PitchByState) {
    const struct {
        Frame f;
        int pitch;
    } rows[] = {
        // Standing still, or a blocked step: no sound.
        {{MODE_WALK, 0, 0, 0, 0}, SILENT},
        {{MODE_JUMP, 9, 0, 0, 0}, SILENT},  // a standing jump's hang
        // Odd phase: no sound whatever the movement.
        {{MODE_WALK, 0, 1, 0, 1}, SILENT},
        {{MODE_LADDER, 0, 0, 2, 3}, SILENT},
        {{MODE_JUMP, 3, 0, 2, 5}, SILENT},
        {{MODE_FALL, 2, 0, -1, 7}, SILENT},
        {{MODE_WALK, 0, 1, 0, 0}, 64},
        {{MODE_WALK, 0, -1, 0, 6}, 64},
        {{MODE_WALK, 0, 0, -2, 2}, 64},  // the landing frame of a jump sounds as walking
        {{MODE_LADDER, 0, 0, 2, 0}, 96},
        {{MODE_LADDER, 0, 0, -2, 4}, 96},
        {{MODE_LADDER, 0, 1, 0, 4}, 96},
        {{MODE_JUMP, 1, 0, 2, 0}, 152},
        {{MODE_JUMP, 10, 1, 0, 0}, 170},  // the top of the arc, moving sideways
        {{MODE_JUMP, 11, -1, 0, 0}, 168},
        {{MODE_JUMP, 19, 0, -2, 0}, 152},
        {{MODE_JUMP, 25, 0, -4, 0}, 140},  // a long descent off a ledge
        {{MODE_FALL, 0, -1, -1, 0}, 110},  // walked off to the left, or off a lift
        {{MODE_FALL, 1, 1, -1, 0}, 108},   // walked off to the right
        {{MODE_FALL, 2, 1, -1, 0}, 106},
        {{MODE_FALL, 30, 0, -4, 0}, 50},
        {{MODE_FALL, 55, 0, -4, 0}, 0},
        {{MODE_FALL, 80, 0, -4, 0}, 0},     // clamped to pitch 0
        {{MODE_LIFT, 0, 0, 1, 0}, SILENT},  // riding: the lift's rise is not his doing
        {{MODE_LIFT, 0, 1, 1, 0}, 100},
        {{MODE_LIFT, 0, -1, 1, 2}, 100},
    };
    for (const auto &r : rows) expect_sound(r.f, r.pitch);
}

TEST_F(MakeSoundTest, WalkingSoundsOnAlternateFrames) {
    for (int timer = 0; timer < 8; timer++) {
        expect_sound({MODE_WALK, 0, 1, 0, timer}, timer % 2 ? SILENT : 64);
    }
}

// A standing jump from level ground, frame by frame as the jump leaves the farmer's state: the
// counter after its increment, and this frame's vertical step. The 20th frame lands.
TEST_F(MakeSoundTest, StandingJumpPitches) {
    const int rise[20] = {2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, -1, -1, -1, -1, -2, -2, -2, -2};
    const struct {
        int first_timer;
        int pitch[20];
    } cases[] = {
        // Started on a sounding frame: 152, 156, 160, 164, two silent, 164, 160, 156, 152.
        {0, {152,    SILENT, 156, SILENT, 160, SILENT, 164, SILENT, SILENT, SILENT,
             SILENT, SILENT, 164, SILENT, 160, SILENT, 156, SILENT, 152,    SILENT}},
        {4, {152,    SILENT, 156, SILENT, 160, SILENT, 164, SILENT, SILENT, SILENT,
             SILENT, SILENT, 164, SILENT, 160, SILENT, 156, SILENT, 152,    SILENT}},
        // The other phase: 154, 158, 162, 166, two silent, 162, 158, 154, and the landing.
        {1, {SILENT, 154,    SILENT, 158, SILENT, 162, SILENT, 166, SILENT, SILENT,
             SILENT, SILENT, SILENT, 162, SILENT, 158, SILENT, 154, SILENT, 64}},
        {7, {SILENT, 154,    SILENT, 158, SILENT, 162, SILENT, 166, SILENT, SILENT,
             SILENT, SILENT, SILENT, 162, SILENT, 158, SILENT, 154, SILENT, 64}},
    };
    for (const auto &c : cases) {
        for (int i = 0; i < 20; i++) {
            int fall = i + 1;
            Frame f{fall == 20 ? MODE_WALK : MODE_JUMP, fall, 0, rise[i], (c.first_timer + i) & 7};
            expect_sound(f, c.pitch[i]);
        }
    }
}

TEST_F(MakeSoundTest, SidewaysJumpSoundsThroughTheHang) {
    const int rise[20] = {2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, -1, -1, -1, -1, -2, -2, -2, -2};
    for (int first_timer = 0; first_timer < 2; first_timer++) {
        for (int i = 0; i < 20; i++) {
            int fall = i + 1;
            int timer = (first_timer + i) & 7;
            int pitch = fall == 20 ? 64 : fall <= 10 ? 150 + 2 * fall : 190 - 2 * fall;
            expect_sound({fall == 20 ? MODE_WALK : MODE_JUMP, fall, 1, rise[i], timer},
                         timer % 2 ? SILENT : pitch);
        }
    }
    // The hang's sounding frames: 168 or 170, then 168 or 166.
    expect_sound({MODE_JUMP, 9, 1, 0, 0}, 168);
    expect_sound({MODE_JUMP, 10, 1, 0, 0}, 170);
    expect_sound({MODE_JUMP, 11, 1, 0, 0}, 168);
    expect_sound({MODE_JUMP, 12, 1, 0, 0}, 166);
}

TEST_F(MakeSoundTest, FallDropsFourPerSoundingFrame) {
    // A fall from a walk-off to the left: player_fall counts 1, 2, ... from its first falling
    // frame; sounding frames with player_fall 2, 4, ... give 106, 102, ...
    const int drop[12] = {-1, -1, -1, -2, -2, -2, -2, -3, -3, -3, -3, -4};
    for (int fall = 1; fall <= 12; fall++) {
        int timer = (fall - 2) & 7;  // the frame with player_fall 2 sounds
        expect_sound({MODE_FALL, fall, fall <= 3 ? -1 : 0, drop[fall - 1], timer},
                     fall % 2 ? SILENT : 110 - 2 * fall);
    }
    expect_sound({MODE_FALL, 2, -1, -1, 0}, 106);
    expect_sound({MODE_FALL, 4, 0, -2, 2}, 102);
    expect_sound({MODE_FALL, 6, 0, -2, 4}, 98);
}

TEST_F(MakeSoundTest, EggWhileWalkingPlaysBothChannels) {
    std::vector<int> got = played([] {
        player_mode = MODE_WALK;
        player_fall = 0;
        move_x = 1;
        move_y = 0;
        duck_timer = 0;
        squidge(6);  // AnimatePlayer takes the egg before MakeSound runs
        MakeSound();
    });
    std::vector<int> want = played([] {
        sound_start(6, 0);
        sound_start(64, 1);
    });
    EXPECT_EQ(got, want);
    EXPECT_NE(want, beep_stream(64));
}

TEST_F(MakeSoundDeathTest, UnknownModeIsAnInternalError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int mode : {5, -1, 100}) {
        EXPECT_DEATH(
            {
                player_mode = mode;
                move_x = 1;
                move_y = 0;
                duck_timer = 0;
                MakeSound();
            },
            "internal error")
            << "mode " << mode;
    }
}

TEST_F(MakeSoundTest, UnknownModeIsNotLookedAtWhenSilent) {
    // Neither a frame without movement nor an odd frame reaches the mode.
    expect_sound({7, 0, 0, 0, 0}, SILENT);
    expect_sound({7, 0, 1, 0, 1}, SILENT);
}

// ---------------------------------------------------------------------------------------------
// Through the real game: the first level, the farmer's real movement and the real frame order.

class GameSoundTest : public MakeSoundTest {
protected:
    // The tone period each frame started (0: none), with the synthesiser fresh at each frame's
    // start, so that a frame's beep is the only thing the frame's buffer can hold.
    std::vector<int> tone_per_frame(long frames, const std::vector<uint8_t> &script,
                                    uint8_t fill = 0) {
        std::vector<int> periods;
        testfront::on_poll = [](long) { synth_reset(); };
        testfront::on_frame = [&](long) {
            mix_buffer();
            periods.push_back(tone_period[1]);
        };
        testfront::run_frames(frames, script, fill);
        testfront::on_poll = nullptr;
        testfront::on_frame = nullptr;
        return periods;
    }

    static int period_of(int pitch) {
        if (pitch == SILENT) return 0;
        synth_reset();
        beep(pitch);
        mix_buffer();
        return tone_period[1];
    }

    static std::vector<int> periods_of(const std::vector<int> &pitches) {
        std::vector<int> out;
        for (int p : pitches) out.push_back(period_of(p));
        return out;
    }
};

TEST_F(GameSoundTest, WalkingFromTheLevelStart) {
    std::vector<int> got = tone_per_frame(8, {}, BTN_RIGHT);
    EXPECT_EQ(got, periods_of({64, SILENT, 64, SILENT, 64, SILENT, 64, SILENT}));
}

TEST_F(GameSoundTest, StandingStillIsSilent) {
    EXPECT_EQ(tone_per_frame(6, {}), std::vector<int>(6, 0));
}

TEST_F(GameSoundTest, StandingJumpOnASoundingFrame) {
    std::vector<int> got = tone_per_frame(21, {BTN_JUMP});
    EXPECT_EQ(got, periods_of({152,    SILENT, 156,    SILENT, 160,    SILENT, 164,
                               SILENT, SILENT, SILENT, SILENT, SILENT, 164,    SILENT,
                               160,    SILENT, 156,    SILENT, 152,    SILENT, SILENT}));
}

TEST_F(GameSoundTest, StandingJumpOnTheOtherPhase) {
    std::vector<int> got = tone_per_frame(22, {0, BTN_JUMP});
    EXPECT_EQ(got, periods_of({SILENT, SILENT, 154,    SILENT, 158,    SILENT, 162, SILENT,
                               166,    SILENT, SILENT, SILENT, SILENT, SILENT, 162, SILENT,
                               158,    SILENT, 154,    SILENT, 64,     SILENT}));
}

}  // namespace
