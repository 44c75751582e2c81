// The end of a game: the session hands the finished game to its host (for a table of scores) with
// a recording of that game alone, holds its last picture when asked, and marks a game that was
// helped along (a level skipped, a rewind).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "coopwell.h"
#include "replay_format.h"
#include "session.h"
#include "testfront.h"

namespace {

class GameOverTest : public ::testing::Test {
protected:
    void TearDown() override { testfront::clear_hooks(); }
};

// The frame that ends the first game of `script`, or -1.
long GameOverFrame(const std::vector<uint8_t> &script) {
    long over = -1;
    testfront::on_game_over = [&](const FinishedGame &) {
        if (over < 0) over = testfront::frames_run - 1;
        return false;
    };
    testfront::replay(script, long(script.size()));
    testfront::on_game_over = nullptr;
    return over;
}

// A game's recording as a script, and what it ends with.
struct Replayed {
    replay::Recording recording;
    std::vector<uint8_t> script;
};
Replayed Decode(const FinishedGame &game) {
    Replayed out;
    std::string error;
    EXPECT_TRUE(replay::parse(game.recording.data(), game.recording.size(), &out.recording, &error))
        << error;
    replay::Decoder d(out.recording.inputs);
    for (uint32_t f = 0; f < out.recording.header.frames; f++) {
        const replay::Input in = d.next();
        out.script.push_back(uint8_t(in.buttons | (in.skip ? testfront::SKIP_LEVEL : 0)));
    }
    return out;
}

// The recording plays back, from a fresh start, to the finished game: its digest, its score, the
// level reached.
void ExpectReplaysTo(const FinishedGame &game) {
    const Replayed r = Decode(game);
    // Held at the game over, the finished game stays as it ended when the frames run out.
    auto saved = testfront::on_game_over;
    int ended = 0;
    testfront::on_game_over = [&](const FinishedGame &) { return ++ended > 0; };
    EXPECT_EQ(r.recording.header.players, game.players);
    EXPECT_EQ(r.recording.header.fingerprint, RulesFingerprint());
    EXPECT_EQ(testfront::replay(r.script, long(r.script.size())), r.recording.header.digest);
    EXPECT_EQ(active_players, 0) << "the recording does not end with the game";
    for (int p = 0; p < game.players; p++) {
        EXPECT_EQ(PlayerScore(p), game.score[p]) << p;
        EXPECT_EQ(level[p] + 1, game.level[p]) << p;
    }
    EXPECT_EQ(ended, 1);
    testfront::on_game_over = saved;
}

TEST_F(GameOverTest, TheFinishedGameIsHandedOverWithItsRecordingAndHeldUntilAGameKey) {
    // A first game, then a second one started after the hold: the second's recording starts at
    // its own first frame.
    std::vector<uint8_t> script = testfront::random_script(3, 40000, false);
    const long first_over = GameOverFrame(script);
    ASSERT_GE(first_over, 0);
    std::vector<FinishedGame> games;
    long held_at = -1;
    int held_reads = 0, holds_ended = 0;
    testfront::on_game_over = [&](const FinishedGame &game) {
        games.push_back(game);
        held_at = testfront::frames_run;
        return true;
    };
    testfront::on_read = [&](long frame, Controls &controls) {
        if (held_at < 0) return;
        EXPECT_EQ(frame, held_at) << "a frame ran while the finished game was held";
        if (++held_reads == 4) {
            controls.go_on();
            held_at = -1;
            held_reads = 0;
            holds_ended++;
        }
    };
    testfront::replay(script, long(script.size()));
    testfront::on_read = nullptr;
    testfront::on_game_over = nullptr;
    ASSERT_GE(games.size(), 2u);
    EXPECT_GE(holds_ended, 1);
    EXPECT_EQ(testfront::screens[0], Showing::GAME_OVER);
    EXPECT_EQ(testfront::screens[1], Showing::PLAYING);

    EXPECT_EQ(games[0].players, 1);
    EXPECT_GT(games[0].score[0], 0);
    EXPECT_FALSE(games[0].assisted);
    EXPECT_EQ(Decode(games[0]).recording.header.frames, uint32_t(first_over + 1));
    ExpectReplaysTo(games[0]);
    ExpectReplaysTo(games[1]);
}

TEST_F(GameOverTest, ALevelSkipMarksTheGameAndIsInItsRecording) {
    std::vector<uint8_t> script = testfront::script({{0, 20}, {testfront::SKIP_LEVEL, 1}});
    const std::vector<uint8_t> rest = testfront::random_script(3, 40000, false);
    script.insert(script.end(), rest.begin(), rest.end());
    std::vector<FinishedGame> games;
    testfront::on_game_over = [&](const FinishedGame &game) {
        games.push_back(game);
        return false;
    };
    testfront::replay(script, long(script.size()));
    testfront::on_game_over = nullptr;
    ASSERT_GE(games.size(), 2u);
    EXPECT_TRUE(games[0].assisted);
    EXPECT_FALSE(games[1].assisted) << "the mark stays with the game that was helped";
    EXPECT_GE(games[0].level[0], 2);
    EXPECT_EQ(Decode(games[0]).script[20], testfront::SKIP_LEVEL);
    ExpectReplaysTo(games[0]);
}

TEST_F(GameOverTest, ARewoundGameIsMarkedAndItsRecordingIsOneTimeline) {
    const std::vector<uint8_t> script = testfront::random_script(3, 40000, false);
    const long over = GameOverFrame(script);
    ASSERT_GT(over, 400);
    std::vector<FinishedGame> games;
    testfront::on_game_over = [&](const FinishedGame &game) {
        games.push_back(game);
        return false;
    };
    bool stepped = false;
    testfront::on_read = [&](long frame, Controls &controls) {
        if (frame == 300 && !stepped) {
            stepped = true;
            controls.step_back(100);
        }
    };
    testfront::replay(script, long(script.size()));
    testfront::on_game_over = nullptr;
    testfront::on_read = nullptr;
    ASSERT_FALSE(games.empty());
    EXPECT_TRUE(games[0].assisted);
    // The script's frames 200..299 were played twice; the game kept them once.
    const Replayed r = Decode(games[0]);
    ASSERT_GT(r.script.size(), 300u);
    for (size_t f = 0; f < 200; f++) ASSERT_EQ(r.script[f], script[f]) << f;
    for (size_t f = 200; f < r.script.size(); f++) ASSERT_EQ(r.script[f], script[f + 100]) << f;
    ExpectReplaysTo(games[0]);
}

}  // namespace
