// The session: the frame schedule on a fake clock, the held screens, the way out, and the games
// it starts one after another.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "coopwell.h"
#include "replay.h"
#include "session.h"
#include "slot_store.h"
#include "testfront.h"

namespace {

constexpr int64_t MS = 1000000;

// ---- The schedule -----------------------------------------------------------------------------

struct Frame {
    int64_t now;       // clock when the frame asks to run
    int64_t due;       // when it may run
    bool late;         // a whole frame behind
    int64_t next_due;  // when the next one is due
};
struct PacingCase {
    const char *name;
    std::vector<Frame> frames;
};

const PacingCase pacing_cases[] = {
    {"first frame starts the schedule now", {{5000 * MS, 5000 * MS, false, 5030 * MS}}},
    {"punctual frames wait for their due time",
     {{1000 * MS, 1000 * MS, false, 1030 * MS},
      {1012 * MS, 1030 * MS, false, 1060 * MS},
      {1041 * MS, 1060 * MS, false, 1090 * MS}}},
    {"a frame exactly on time is not late",
     {{1000 * MS, 1000 * MS, false, 1030 * MS}, {1030 * MS, 1030 * MS, false, 1060 * MS}}},
    // The schedule is absolute: a frame that wakes late does not move the ones after it.
    {"a frame woken a little late keeps the schedule",
     {{1000 * MS, 1000 * MS, false, 1030 * MS},
      {1030 * MS + 400000, 1030 * MS, false, 1060 * MS},
      {1031 * MS, 1060 * MS, false, 1090 * MS}}},
    // A 100 ms frame: the game catches up with frames back to back, then waits again.
    {"catching up after a long frame",
     {{1000 * MS, 1000 * MS, false, 1030 * MS},
      {1100 * MS, 1030 * MS, true, 1060 * MS},
      {1101 * MS, 1060 * MS, true, 1090 * MS},
      {1102 * MS, 1090 * MS, false, 1120 * MS},
      {1103 * MS, 1120 * MS, false, 1150 * MS}}},
    {"late from one whole frame behind",
     {{1000 * MS, 1000 * MS, false, 1030 * MS},
      {1060 * MS - 1, 1030 * MS, false, 1060 * MS},
      {1090 * MS, 1060 * MS, true, 1090 * MS}}},
    {"six frames behind is still caught up",
     {{1000 * MS, 1000 * MS, false, 1030 * MS}, {1210 * MS, 1030 * MS, true, 1060 * MS}}},
    // Stopped for 5 s: the missed frames are not replayed, the game goes on from now.
    {"a stall drops the backlog",
     {{1000 * MS, 1000 * MS, false, 1030 * MS},
      {6000 * MS, 6000 * MS, false, 6030 * MS},
      {6001 * MS, 6030 * MS, false, 6060 * MS}}},
    {"just over six frames behind is a stall",
     {{1000 * MS, 1000 * MS, false, 1030 * MS},
      {1210 * MS + 1, 1210 * MS + 1, false, 1240 * MS + 1}}},
};

TEST(Pacer, Schedule) {
    for (const PacingCase &c : pacing_cases) {
        SCOPED_TRACE(c.name);
        Pacer pacer;
        for (const Frame &f : c.frames) {
            const Pacer::Slot slot = pacer.schedule(f.now);
            EXPECT_EQ(slot.due, f.due) << "at " << f.now;
            EXPECT_EQ(slot.late, f.late) << "at " << f.now;
            EXPECT_EQ(pacer.next_due(), f.next_due) << "at " << f.now;
        }
    }
}

TEST(Pacer, RestartAfterAHoldHasNothingToCatchUp) {
    Pacer pacer;
    pacer.schedule(1000 * MS);
    pacer.schedule(1030 * MS);
    pacer.restart();  // held for 2 s, then going on
    EXPECT_EQ(pacer.schedule(3100 * MS).due, 3100 * MS);
    const Pacer::Slot next = pacer.schedule(3101 * MS);
    EXPECT_EQ(next.due, 3130 * MS);
    EXPECT_FALSE(next.late);
}

// A host woken by a timer (the browser) runs the frames due at each tick: the same schedule.
TEST(Pacer, DueFramesAtTimerTicks) {
    const struct {
        int64_t now;
        int frames;
    } ticks[] = {
        {1000 * MS, 1},                  // the first tick starts the schedule
        {1016 * MS, 0},                  // a 60 Hz tick before the next frame is due
        {1030 * MS, 1}, {1095 * MS, 2},  // 1060 and 1090 due: caught up
        {1280 * MS, 6},  // 1120 .. 1270 (five frames behind and this one): caught up
        {1500 * MS, 1},  // 1300 was due: more than six frames behind, a stall: from now
        {1529 * MS, 0}, {1530 * MS, 1},
    };
    Pacer pacer;
    for (const auto &t : ticks) EXPECT_EQ(pacer.due_frames(t.now), t.frames) << "at " << t.now;
}

// ---- The session ------------------------------------------------------------------------------

class SessionTest : public ::testing::Test {
protected:
    void TearDown() override { testfront::clear_hooks(); }
};

// A pause holds the game: no frame runs, the input is read again and again, the held screen is
// shown, and the game goes on exactly as it would have without the pause.
TEST_F(SessionTest, APauseRunsNoFrameAndChangesNothing) {
    const std::vector<uint8_t> script = testfront::random_script(7, 400, false);
    const uint64_t straight = testfront::replay(script, 400);

    int reads_while_held = 0;
    testfront::on_read = [&](long frame, Controls &controls) {
        if (frame == 150 && reads_while_held == 0 && !controls.paused()) {
            controls.toggle_pause();
        } else if (controls.paused()) {
            EXPECT_EQ(frame, 150) << "a frame ran while paused";
            if (++reads_while_held == 5) controls.toggle_pause();
        }
    };
    EXPECT_EQ(testfront::replay(script, 400), straight);
    EXPECT_EQ(reads_while_held, 5);
    EXPECT_EQ(testfront::screens, (std::vector<Showing>{Showing::PAUSED, Showing::PLAYING}));
}

TEST_F(SessionTest, AGameKeyEndsAPauseAndAQuitEndsTheHold) {
    int held_reads = 0;
    long paused_at = -1;
    testfront::on_read = [&](long frame, Controls &controls) {
        if (controls.paused()) {
            held_reads++;
            if (frame == 10 && held_reads == 3) controls.go_on();  // a game key goes on
            if (frame == 30 && held_reads == 6) controls.quit();   // a quit key while paused
            return;
        }
        if ((frame == 10 || frame == 30) && paused_at != frame) {
            paused_at = frame;
            controls.pause();  // a lost focus
        }
    };
    EXPECT_EQ(testfront::run_frames(100), SessionEnd::QUIT);
    // Held at frame 10 until the game key, then at frame 30 until the quit.
    EXPECT_EQ(testfront::frames_run, 30);
    EXPECT_EQ(held_reads, 6);
    EXPECT_EQ(testfront::screens,
              (std::vector<Showing>{Showing::PAUSED, Showing::PLAYING, Showing::PAUSED}));
}

// The first frame that ends a game, from a new game with this script.
long game_over_frame(const std::vector<uint8_t> &script) {
    testfront::reset_core();
    NewGame();
    for (size_t f = 0; f < script.size(); f++)
        if (testfront::step(script[f] & ~testfront::SKIP_LEVEL) == FRAME_GAME_OVER) return long(f);
    return -1;
}

// A game started after a game over is the game a fresh program starts: the same inputs give the
// same game, value for value, whatever the game before it left behind.
TEST_F(SessionTest, ASecondGameIsTheGameOfAFreshStart) {
    for (uint64_t seed : {3, 11, 12}) {
        SCOPED_TRACE(seed);
        std::vector<uint8_t> first = testfront::random_script(seed, 40000, false);
        const long over = game_over_frame(first);
        ASSERT_GE(over, 0) << "the random play never lost its last life";
        first.resize(size_t(over + 1));

        const std::vector<uint8_t> second = testfront::random_script(seed + 100, 3000, false);
        std::vector<uint8_t> both = first;
        both.insert(both.end(), second.begin(), second.end());
        for (long k : {0L, 1L, 500L, 3000L}) {
            const uint64_t fresh = testfront::replay(second, k);
            const std::string fresh_state = testfront::state_text();
            EXPECT_EQ(testfront::replay(both, long(first.size()) + k), fresh)
                << k << " frames into the second game\n"
                << fresh_state << "\nagainst\n"
                << testfront::state_text();
        }
    }
}

// The finished game is left as it ended until the next one starts: its scores can be read.
TEST_F(SessionTest, AGameOverLeavesTheFinishedGame) {
    std::vector<uint8_t> script = testfront::random_script(3, 40000, false);
    const long over = game_over_frame(script);
    ASSERT_GE(over, 0);
    EXPECT_EQ(all_player_data[0].lives, 0);
    EXPECT_EQ(active_players, 0);
    EXPECT_GT(PlayerScore(0), 0);
}

// At a game's end the host is told of it once, before the next game starts: the score it ended
// with, the level reached, and the game's own recording, which holds exactly its inputs and ends
// on its last state. A second game's recording starts from its own first frame.
TEST_F(SessionTest, TheHostIsToldOfEachFinishedGameWithItsRecording) {
    const std::vector<uint8_t> script = testfront::random_script(3, 40000, false);
    const long over = game_over_frame(script);
    ASSERT_GE(over, 0);
    const long score = PlayerScore(0);
    const int level_reached = level[0] + 1;
    const uint64_t end_digest = StateDigest();

    testfront::reset_core();
    testfront::run_frames(0, script);  // the test front-end plays `script` from frame 0
    struct GameOverHost : SessionHost {
        long limit = 0;
        std::vector<FinishedGame> games;
        std::vector<long> told_at;
        void read_input(Controls &controls) override {
            if (testfront::frames_run >= limit) controls.quit();
        }
        void wait(int64_t) override {}
        void show(Showing) override {}
        bool paced() const override { return false; }
        bool game_over(const FinishedGame &game) override {
            games.push_back(game);
            told_at.push_back(testfront::frames_run);
            // Told before the next game starts: the finished game is still there.
            EXPECT_EQ(PlayerScore(0), game.score[0]);
            return false;
        }
    } host;
    host.limit = over + 1 + 300;
    Session session(host);
    session.run();
    ASSERT_EQ(host.games.size(), 1u);
    EXPECT_EQ(host.told_at[0], over + 1);
    const FinishedGame &game = host.games[0];
    EXPECT_EQ(game.players, 1);
    EXPECT_EQ(game.score[0], score);
    EXPECT_EQ(game.level[0], level_reached);
    EXPECT_FALSE(game.assisted);
    replay::Recording r;
    std::string error;
    ASSERT_TRUE(replay::parse(game.recording.data(), game.recording.size(), &r, &error)) << error;
    EXPECT_EQ(r.header.frames, uint32_t(over + 1));
    EXPECT_EQ(r.header.digest, end_digest);
    EXPECT_EQ(r.header.fingerprint, rules_fingerprint());
    replay::Decoder inputs(r.inputs);
    for (long f = 0; f <= over; f++) {
        const replay::Input in = inputs.next();
        ASSERT_EQ(in.buttons, script[size_t(f)]) << "frame " << f;
        ASSERT_EQ(in.skip, 0) << "frame " << f;
    }
    // The next game's recording holds only its own frames.
    EXPECT_EQ(session.game_recording().frames(), 300u);
}

// A game loaded from the quicksave slot is told at its end with a recording of the loaded game:
// from that game's first frame, through the saved frames, on past the load, to its end (the
// session's timeline, which began with it), its inputs ending the game on its last frame.
TEST_F(SessionTest, ALoadedGameIsToldWithItsWholeRecording) {
    const std::vector<uint8_t> script = testfront::random_script(3, 40000, false);
    const long over = game_over_frame(script);
    ASSERT_GT(over, 200);
    testfront::reset_core();
    testfront::run_frames(0, script);
    struct SlotHost : SessionHost {
        struct Store : SlotStore {
            std::string where() const override { return "memory"; }
            bool write(const std::vector<uint8_t> &b, std::string *) override {
                bytes = b;
                return true;
            }
            bool read(std::vector<uint8_t> *b, bool *missing, std::string *) override {
                *missing = bytes.empty();
                *b = bytes;
                return !bytes.empty();
            }
            std::vector<uint8_t> bytes;
        } store;
        long save_at = 0;
        std::vector<FinishedGame> games;
        std::vector<std::string> told;
        void read_input(Controls &controls) override {
            const long f = testfront::frames_run;
            if (f == save_at) controls.quicksave();
            if (f == save_at + 40) controls.quickload();
            if (!games.empty() || f >= 40000) controls.quit();
        }
        void wait(int64_t) override {}
        void show(Showing) override {}
        bool paced() const override { return false; }
        SlotStore *slots() override { return &store; }
        void tell(SlotNews, const std::string &line) override { told.push_back(line); }
        bool game_over(const FinishedGame &game) override {
            games.push_back(game);
            // The session's own timeline began with this game: the two are the same recording.
            std::vector<uint8_t> timeline;
            EXPECT_TRUE(replay_timeline(&timeline));
            EXPECT_EQ(game.recording, timeline);
            return false;
        }
    } host;
    host.save_at = over - 150;
    testfront::keep_timeline = true;  // the timeline a quicksave keeps
    Session session(host);
    session.run();
    testfront::keep_timeline = false;
    ASSERT_EQ(host.told.size(), 2u);
    EXPECT_EQ(host.told[1], "quickload: loaded memory");
    ASSERT_EQ(host.games.size(), 1u) << "no game over in 40000 frames";
    const FinishedGame &game = host.games[0];
    EXPECT_TRUE(game.assisted);
    // Its inputs, played from a new game, end exactly where the game ended.
    replay::Recording r;
    std::string error;
    ASSERT_TRUE(replay::parse(game.recording.data(), game.recording.size(), &r, &error)) << error;
    std::vector<uint8_t> again;
    replay::Decoder d(r.inputs);
    for (uint32_t f = 0; f < r.header.frames; f++) {
        const replay::Input in = d.next();
        again.push_back(uint8_t(in.buttons | (in.skip ? testfront::SKIP_LEVEL : 0)));
    }
    EXPECT_EQ(game_over_frame(again), long(again.size()) - 1);
}

}  // namespace

namespace {

// The browser's way: the session ticked at animation frames, never waiting.
TEST_F(SessionTest, ATickedSessionRunsTheFramesDueAndNoneWhileHeld) {
    testfront::run_frames(0);  // the test front-end's frame count from 0
    struct TickHost : SessionHost {
        bool pause = false;
        std::vector<Showing> shown;
        void read_input(Controls &controls) override {
            if (pause && !controls.paused()) controls.pause();
            if (!pause && controls.paused()) controls.go_on();
        }
        void wait(int64_t) override { ADD_FAILURE() << "a ticked session waited"; }
        void show(Showing showing) override { shown.push_back(showing); }
    } host;
    Session session(host);
    session.begin();
    const struct {
        int64_t now;
        bool pause;
        long frames;  // run so far
    } ticks[] =
        {
            {1000 * MS, false, 1}, {1016 * MS, false, 1}, {1030 * MS, false, 2},
            {1095 * MS, false, 4}, {1100 * MS, true, 4},  {5000 * MS, true, 4},
            {5010 * MS, false, 5},  // going on: the time held is not owed
            {5020 * MS, false, 5}, {5040 * MS, false, 6},
        };
    for (const auto &t : ticks) {
        host.pause = t.pause;
        EXPECT_TRUE(session.tick(t.now, 500));
        EXPECT_EQ(testfront::frames_run, t.frames) << "at " << t.now;
    }
    EXPECT_EQ(host.shown, (std::vector<Showing>{Showing::PAUSED, Showing::PLAYING}));
}

// ---- Several players ----------------------------------------------------------------------

class PlayersTest : public SessionTest {
protected:
    void TearDown() override {
        replay_set_players(1);
        SessionTest::TearDown();
    }
};

// Random play that loses lives often enough for a whole game of two players.
const std::vector<uint8_t> &two_player_script() {
    static const std::vector<uint8_t> script = testfront::random_script(3, 80000, false);
    return script;
}

// The turns through the core alone: each lost life passes the turn to the other player while he
// has lives, each player's score changes only in his own turns, and the game is over only when
// both are out.
TEST_F(PlayersTest, TwoPlayersTakeTurnsUntilBothAreOut) {
    testfront::reset_core();
    NewGame(2);
    EXPECT_EQ(num_players, 2);
    EXPECT_EQ(current_player, 0);
    int lives_lost[2] = {0, 0};
    bool scored[2] = {false, false};
    long over = -1;
    const auto &script = two_player_script();
    for (size_t f = 0; f < script.size() && over < 0; f++) {
        const int player = current_player, other = 1 - player;
        const long other_score = PlayerScore(other);
        const int other_lives = all_player_data[other].lives;
        const long score = PlayerScore(player);
        const FrameEnd end = testfront::step(script[f]);
        ASSERT_EQ(PlayerScore(other), other_score) << "frame " << f;
        ASSERT_EQ(all_player_data[other].lives, other_lives) << "frame " << f;
        if (PlayerScore(player) != score) scored[player] = true;
        if (end == FRAME_GAME_OVER) {
            over = long(f);
            lives_lost[player]++;
        } else if (end == FRAME_LIFE_LOST) {
            lives_lost[player]++;
            // To the other player while he has lives; else the same one again.
            ASSERT_EQ(current_player, all_player_data[other].lives > 0 ? other : player)
                << "frame " << f;
        } else {
            ASSERT_EQ(current_player, player) << "frame " << f;
        }
    }
    ASSERT_GE(over, 0) << "the random play never ended the game";
    EXPECT_EQ(all_player_data[0].lives, 0);
    EXPECT_EQ(all_player_data[1].lives, 0);
    EXPECT_EQ(lives_lost[0], 5);
    EXPECT_EQ(lives_lost[1], 5);
    EXPECT_TRUE(scored[0] && scored[1]);
    EXPECT_NE(PlayerScore(0), PlayerScore(1));  // kept apart
}

// Through the session: every passed turn holds the game on HAND_OVER until a game key, no frame
// runs meanwhile (a pause key does not end it), and the game is frame for frame the one the core
// plays without the holds. A new game after the game over has two players again.
TEST_F(PlayersTest, TheSessionHoldsAtEveryPassedTurnUntilAGameKey) {
    const auto &script = two_player_script();
    const long frames = 30000;
    testfront::reset_core();
    NewGame(2);
    std::vector<int> turns{current_player};
    for (long f = 0; f < frames; f++) {
        const int before = current_player;
        if (testfront::step(script[size_t(f)]) == FRAME_GAME_OVER) {
            NewGame(2);
            turns.push_back(-1);
        }
        if (num_players > 1 && current_player != before) turns.push_back(current_player);
    }
    const uint64_t without_holds = testfront::state_digest();

    replay_set_players(2);
    int holds = 0;
    long held_at = -1;
    std::vector<int> seen{0};
    testfront::on_read = [&](long frame, Controls &controls) {
        if (testfront::screens.empty() || testfront::screens.back() != Showing::HAND_OVER) return;
        if (held_at != frame) {
            held_at = frame;
            holds++;
            seen.push_back(current_player);
            controls.toggle_pause();  // not a way out of the hand-over
            return;
        }
        controls.go_on();
    };
    testfront::run_frames(frames, script);
    EXPECT_EQ(testfront::frames_run, frames);
    EXPECT_EQ(testfront::state_digest(), without_holds);
    std::vector<int> handed;
    for (int t : turns)
        if (t >= 0) handed.push_back(t);
    // The turn after a new game (player 1 again) is a passed turn only when player 2 was in play.
    EXPECT_GE(holds, 8);
    EXPECT_EQ(num_players, 2);
    for (size_t i = 1; i < testfront::screens.size(); i += 2) {
        EXPECT_EQ(testfront::screens[i - 1], Showing::HAND_OVER);
        EXPECT_EQ(testfront::screens[i], Showing::PLAYING);
    }
    EXPECT_EQ(testfront::screens.size(), size_t(2 * holds));
    // Each hold shows the player whose turn comes, alternating while both have lives.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[1], 1);
    EXPECT_EQ(seen[2], 0);
    EXPECT_EQ(seen[3], 1);
}

// The browser's ticked session holds at a passed turn too: the tick that ran the frame stops
// there, later ticks run nothing until a game key, and the next tick after it plays on.
TEST_F(PlayersTest, ATickedSessionHoldsAtAPassedTurn) {
    testfront::run_frames(0);  // the test front-end's frame count from 0; the farmer stands still
    replay_set_players(2);
    struct TickHost : SessionHost {
        bool key = false;
        std::vector<Showing> shown;
        void read_input(Controls &controls) override {
            if (key) controls.go_on();
            key = false;
        }
        void wait(int64_t) override { ADD_FAILURE() << "a ticked session waited"; }
        void show(Showing showing) override { shown.push_back(showing); }
        bool paced() const override { return false; }
    } host;
    Session session(host);
    session.begin();
    ASSERT_TRUE(session.tick(0, 100000));
    ASSERT_EQ(session.screen(), Showing::HAND_OVER) << "no life lost in 100000 frames";
    EXPECT_EQ(current_player, 1);
    EXPECT_EQ(all_player_data[0].lives, 4);
    const long held_at = testfront::frames_run;
    EXPECT_LT(held_at, 100000);
    for (int i = 0; i < 3; i++) ASSERT_TRUE(session.tick(0, 100));
    EXPECT_EQ(testfront::frames_run, held_at) << "a frame ran during the hand-over";
    host.key = true;
    ASSERT_TRUE(session.tick(0, 100));
    EXPECT_EQ(session.screen(), Showing::PLAYING);
    EXPECT_EQ(testfront::frames_run, held_at + 100);
    EXPECT_EQ(host.shown, (std::vector<Showing>{Showing::HAND_OVER, Showing::PLAYING}));
}

// The page's players choice: a new game of the number chosen, at once, even in the middle of a
// hand-over, which the new game has no use for; its frames are counted from its start.
TEST_F(PlayersTest, ARestartStartsAGameOfTheNumberChosenAndDropsAHandOver) {
    testfront::run_frames(0);
    replay_set_players(2);
    struct TickHost : SessionHost {
        void read_input(Controls &) override {}
        void wait(int64_t) override { ADD_FAILURE() << "a ticked session waited"; }
        void show(Showing) override {}
        bool paced() const override { return false; }
    } host;
    Session session(host);
    session.begin();
    ASSERT_TRUE(session.tick(0, 100000));
    ASSERT_EQ(session.screen(), Showing::HAND_OVER) << "no life lost in 100000 frames";
    EXPECT_FALSE(session.restart(0));
    EXPECT_FALSE(session.restart(MAX_PLAYERS + 1));
    ASSERT_TRUE(session.restart(3));
    EXPECT_EQ(num_players, 3);
    EXPECT_EQ(replay_players(), 3);
    EXPECT_EQ(current_player, 0);
    EXPECT_EQ(all_player_data[0].lives, 5);
    EXPECT_EQ(session.frames(), 0u);
    const long before = testfront::frames_run;
    ASSERT_TRUE(session.tick(0, 100));
    EXPECT_EQ(session.screen(), Showing::PLAYING);
    EXPECT_EQ(testfront::frames_run, before + 100) << "the hand-over held the new game";
    EXPECT_EQ(session.frames(), 100u);
}

// One player: never a hand-over, and the game is the one-player game of old.
TEST_F(PlayersTest, OnePlayerNeverHandsOver) {
    const auto &script = two_player_script();
    testfront::run_frames(20000, script);
    EXPECT_EQ(num_players, 1);
    for (Showing s : testfront::screens) EXPECT_NE(s, Showing::HAND_OVER);
}

}  // namespace
