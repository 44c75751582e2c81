// Going back in a game: the rewind ring returns to every frame it holds exactly as it was played,
// a rewound game played on with the same input is the straight game, and the ring stays small.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "coopwell.h"
#include "replay.h"
#include "replay_format.h"
#include "rewind.h"
#include "session.h"
#include "testfront.h"

namespace {

class Rewind : public ::testing::Test {
protected:
    void SetUp() override {
        testfront::reset_core();
        testfront::clear_hooks();
    }
    void TearDown() override {
        testfront::clear_hooks();
        testfront::keep_timeline = false;
    }
};

// What a frame left behind, for the test to look at later.
struct Moment {
    uint64_t digest;
    int level;
    int lives;
};
Moment Now() {
    return {StateDigest(), current_level, all_player_data[current_player].lives};
}

// Plays `script` through the ring as a session does (frame, then the ring), without a game over
// (the test's scripts are short enough); moments[f] is the game at frame f.
std::vector<Moment> PlayThrough(RewindRing &ring, const std::vector<uint8_t> &script) {
    NewGame();
    ring.start(0);
    std::vector<Moment> moments{Now()};
    for (uint8_t b : script) {
        if (b & testfront::SKIP_LEVEL) cheat = 1;
        const FrameEnd end = testfront::step(uint8_t(b & ~testfront::SKIP_LEVEL));
        EXPECT_NE(end, FRAME_GAME_OVER);
        ring.frame_done();
        moments.push_back(Now());
    }
    return moments;
}

TEST_F(Rewind, EveryFrameInReachComesBackExactly) {
    auto ring = std::make_unique<RewindRing>();
    const long played = 3000;
    const std::vector<Moment> moments =
        PlayThrough(*ring, testfront::random_script(5, played, false));
    ASSERT_EQ(ring->now(), uint64_t(played));
    ASSERT_EQ(ring->oldest(), uint64_t(played - REWIND_FRAMES));

    // Step back in uneven steps (on a snapshot, just after one, just before one) all the way to
    // the oldest frame: each is the frame as it was played, and then no further.
    const std::vector<int> steps = {1, 1, 6, 7, 8, 9, 300, 1, 15};
    uint64_t at = played;
    for (size_t i = 0; at > ring->oldest(); i++) {
        const uint64_t want = std::min<uint64_t>(steps[i % steps.size()], at - ring->oldest());
        ASSERT_EQ(ring->back(steps[i % steps.size()]), want) << "at " << at;
        at -= want;
        ASSERT_EQ(ring->now(), at);
        ASSERT_EQ(StateDigest(), moments[at].digest) << "frame " << at;
    }
    EXPECT_EQ(at, uint64_t(played - REWIND_FRAMES)) << "60 seconds are reachable";
    EXPECT_EQ(ring->back(1), 0u) << "the start of the ring is as far as it goes";
    EXPECT_EQ(StateDigest(), moments[at].digest);
}

TEST_F(Rewind, StopsAtTheStartOfTheGame) {
    auto ring = std::make_unique<RewindRing>();
    // A start off the snapshot interval: the game started on frame 13 of the session.
    NewGame();
    ring->start(13);
    const uint64_t fresh = StateDigest();
    for (uint8_t b : testfront::random_script(9, 40)) {
        testfront::step(b & ~testfront::SKIP_LEVEL);
        ring->frame_done();
    }
    EXPECT_EQ(ring->back(1000), 40u);
    EXPECT_EQ(ring->now(), 13u);
    EXPECT_EQ(StateDigest(), fresh);
}

TEST_F(Rewind, TheRingIsSmall) {
    // Sixty seconds of snapshots and inputs, and nothing more, in under 4 MB.
    EXPECT_LT(RewindRing::memory(), 4u << 20);
    std::printf("rewind ring: %zu bytes for %d frames (a %u-byte snapshot every %d frames)\n",
                RewindRing::memory(), REWIND_FRAMES, GAME_STATE_SIZE, REWIND_INTERVAL);
}

// A playback ends on the recording's last frame, before the next game is laid out: when a game
// over was the last frame, the state it compares is the finished game, not the fresh one. A game
// rewound right back to its start after a game over, then left, must therefore leave a recording
// whose last state is the finished game's, or it would not verify.
TEST_F(Rewind, ARecordingRewoundToTheGameAfterAGameOverVerifies) {
    testfront::keep_timeline = true;
    std::vector<uint8_t> script = testfront::random_script(3, 40000, false);
    NewGame();
    long over = -1;
    for (size_t f = 0; f < script.size() && over < 0; f++)
        if (testfront::step(script[f]) == FRAME_GAME_OVER) over = long(f);
    ASSERT_GE(over, 0) << "the random play never lost its last life";
    const long second_game = over + 1;  // frames played when the second game starts

    // The second game played a while (more than a snapshot interval, fewer than the ring holds),
    // then rewound as far as it goes, then left at once.
    for (long played : {0L, 3L, 100L}) {
        SCOPED_TRACE(played);
        testfront::reset_core();
        bool stepped = false;
        testfront::on_read = [&](long frame, Controls &controls) {
            if (frame == second_game + played && !stepped) {
                controls.step_back(1000);
                stepped = true;
            }
        };
        testfront::run_frames(second_game + played, script);
        testfront::clear_hooks();
        ASSERT_TRUE(stepped);

        std::vector<uint8_t> file;
        ASSERT_TRUE(replay_timeline(&file));
        replay::Recording r;
        std::string error;
        ASSERT_TRUE(replay::parse(file.data(), file.size(), &r, &error)) << error;
        EXPECT_EQ(r.header.frames, uint32_t(second_game)) << "cut back to the second game's start";

        // Verified as `coopwell-replay verify` does (in a child process: a playback stays the
        // program's mode), the exit status saying the verdict.
        EXPECT_EXIT(
            {
                play_headless(r);
                std::exit(replay_finish());
            },
            ::testing::ExitedWithCode(REPLAY_VERIFIED), "")
            << "the recording of the rewound game does not verify";
    }
    testfront::keep_timeline = false;
}

// Through the programs' session: 1000 frames, back 300 with the terminal's step, and the same 300
// inputs again. The game ends as the straight one does, bit for bit; and rewinding the stretch
// of frames over a finished level and a lost life is no different from any other.
struct RoundCase {
    const char *name;
    uint64_t seed;
    bool crosses_level_and_life;  // the 300 frames taken back hold a new level and a lost life
};
class RewindRound : public Rewind, public ::testing::WithParamInterface<RoundCase> {};

TEST_P(RewindRound, TheSameInputAgainIsTheSameGame) {
    const RoundCase &c = GetParam();
    std::vector<uint8_t> script = testfront::random_script(c.seed, 1000);
    if (c.crosses_level_and_life) {
        // A level skipped at frame 750 and, on the next level, the farmer walking off to the
        // left and falling... made sure of by looking, not assumed.
        script[750] = testfront::SKIP_LEVEL;
    }
    std::vector<int> levels, lives;
    testfront::on_frame = nullptr;
    const uint64_t straight = testfront::replay(script, 1000, [&](long) {
        levels.push_back(current_level);
        lives.push_back(all_player_data[current_player].lives);
    });
    if (c.crosses_level_and_life) {
        ASSERT_NE(levels[699], levels[999]) << "no level finished in the frames taken back";
        bool lost = false;
        for (int f = 700; f < 1000; f++) lost |= lives[f] < lives[f - 1];
        ASSERT_TRUE(lost) << "no life lost in the frames taken back";
    }

    std::vector<uint8_t> again = script;
    again.insert(again.end(), script.begin() + 700, script.end());
    bool stepped = false;
    testfront::on_read = [&](long frame, Controls &controls) {
        if (frame == 1000 && !stepped) {
            controls.step_back(300);
            stepped = true;
        }
    };
    const uint64_t rewound = testfront::replay(again, 1300);
    EXPECT_TRUE(stepped);
    EXPECT_EQ(rewound, straight);
}

INSTANTIATE_TEST_SUITE_P(Session, RewindRound,
                         ::testing::Values(RoundCase{"plain", 3, false},
                                           RoundCase{"level_and_life", 0, true}),
                         [](const auto &p) { return std::string(p.param.name); });

}  // namespace
