// Quicksave and quickload through the real session: a loaded game is the saved one exactly and
// plays on as it would have; its timeline replays to the same state; a slot that is missing,
// damaged, forged or of other rules is refused in one line and the game goes on untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coopwell.h"
#include "replay.h"
#include "session.h"
#include "slot_format.h"
#include "slot_store.h"
#include "testfront.h"

namespace {

// A slot kept in memory.
class MemoryStore : public SlotStore {
public:
    std::string where() const override { return "the test's slot"; }
    bool write(const std::vector<uint8_t> &b, std::string *error) override {
        if (full) {
            *error = "No space left on device";
            return false;
        }
        bytes = b;
        have = true;
        return true;
    }
    bool read(std::vector<uint8_t> *b, bool *missing, std::string *) override {
        *missing = !have;
        if (have) *b = bytes;
        return have;
    }
    std::vector<uint8_t> bytes;
    bool have = false;
    bool full = false;
};

class Quicksave : public ::testing::Test {
protected:
    void SetUp() override {
        testfront::reset_core();
        testfront::clear_hooks();
        testfront::keep_timeline = true;
        testfront::slot_store = &store;
    }
    void TearDown() override {
        testfront::clear_hooks();
        testfront::keep_timeline = false;
        testfront::slot_store = nullptr;
        replay_set_players(1);
    }
    // Runs `frames` frames of `script`, asking for a quicksave before frame `save_at` and a
    // quickload before frame `load_at` (-1: never). Returns the digest at the end.
    uint64_t Run(const std::vector<uint8_t> &script, long frames, long save_at, long load_at) {
        testfront::reset_core();
        // As testfront::replay plays a script: its skip bit is a level skip.
        std::vector<uint8_t> pressed(script.size());
        for (size_t i = 0; i < script.size(); i++)
            pressed[i] = uint8_t(script[i] & ~testfront::SKIP_LEVEL);
        testfront::on_poll = [&script](long frame) {
            if (frame < long(script.size()) && (script[size_t(frame)] & testfront::SKIP_LEVEL))
                cheat = 1;
        };
        testfront::on_read = [&](long frame, Controls &c) {
            if (frame == save_at && !saved) {
                saved = true;
                c.quicksave();
            }
            if (frame == load_at && !loaded) {
                loaded = true;
                c.quickload();
            }
        };
        saved = loaded = false;
        testfront::run_frames(frames, pressed);
        // The hooks hold this call's locals: gone with it.
        testfront::clear_hooks();
        return StateDigest();
    }
    // The session's timeline, read.
    replay::Recording Timeline() {
        std::vector<uint8_t> file;
        EXPECT_TRUE(replay_timeline(&file));
        replay::Recording r;
        std::string error;
        EXPECT_TRUE(replay::parse(file.data(), file.size(), &r, &error)) << error;
        return r;
    }
    // A recording's inputs as a script from program start.
    static std::vector<uint8_t> Script(const replay::Recording &r) {
        std::vector<uint8_t> script;
        replay::Decoder d(r.inputs);
        for (uint32_t f = 0; f < r.header.frames; f++) {
            const replay::Input in = d.next();
            script.push_back(uint8_t(in.buttons | (in.skip ? testfront::SKIP_LEVEL : 0)));
        }
        return script;
    }
    MemoryStore store;
    bool saved = false, loaded = false;
};

// Save at frame 600, play on to 1200 (lives lost, levels skipped, restarts: the random script has
// them), load, then the same 300 inputs that followed the save: the game is the straight game of
// 900 frames. And the session's timeline is those 900 frames, one timeline, replaying to exactly
// the state reached.
TEST_F(Quicksave, ALoadedGameIsTheSavedOneAndPlaysOnAsOneTimeline) {
    for (uint64_t seed : {3u, 11u, 42u}) {
        SCOPED_TRACE(seed);
        store = MemoryStore();
        std::vector<uint8_t> script = testfront::random_script(seed, 1500, true);
        std::copy(script.begin() + 600, script.begin() + 900, script.begin() + 1200);
        const uint64_t straight = testfront::replay(script, 900);
        const uint64_t end = Run(script, 1500, 600, 1200);
        ASSERT_TRUE(store.have);
        EXPECT_EQ(testfront::told, (std::vector<std::string>{"quicksave: saved in the test's slot",
                                                             "quickload: loaded the test's slot"}));
        EXPECT_EQ(end, straight);

        const replay::Recording timeline = Timeline();
        EXPECT_EQ(timeline.header.frames, 900u);
        EXPECT_EQ(timeline.header.digest, end);
        EXPECT_EQ(testfront::replay(Script(timeline), 900), end);
    }
}

// Loading at once, again and again, with nothing played in between: each time the same game.
TEST_F(Quicksave, LoadingTwiceGivesTheSameGame) {
    const std::vector<uint8_t> script = testfront::random_script(7, 400, false);
    Run(script, 250, 200, -1);
    slot::Slot s;
    std::string error;
    ASSERT_TRUE(slot::parse(store.bytes.data(), store.bytes.size(), &s, &error)) << error;
    EXPECT_EQ(s.parsed.header.frames, 200u);
    EXPECT_EQ(s.parsed.header.digest, testfront::replay(script, 200));

    testfront::reset_core();
    testfront::on_read = [](long frame, Controls &c) {
        if (frame == 10 || frame == 11) c.quickload();
    };
    testfront::run_frames(11, std::vector<uint8_t>(11, BTN_RIGHT));
    EXPECT_EQ(testfront::told.size(), 2u);
    // The state after the second load is the saved one: 200 frames of the script (but for the
    // keys held now, which stay the player's).
    // The timeline is the slot's, ending where a playback of it ends (the keys held at the
    // load are not in it).
    const replay::Recording timeline = Timeline();
    EXPECT_EQ(timeline.header.frames, 200u);
    EXPECT_EQ(timeline.header.digest, s.parsed.header.digest);
    buttons = script[199];
    GameSnapshot now;
    SaveGameState(&now);
    EXPECT_EQ(std::memcmp(now.bytes, s.state.data(), GAME_STATE_SIZE), 0);
}

// A game of two players saved loads as a game of two players in a program asked for one, and
// its new games after the game over are of two players too.
TEST_F(Quicksave, TheSlotsNumberOfPlayersComesWithIt) {
    replay_set_players(2);
    Run(testfront::random_script(9, 300, false), 301, 300, -1);
    replay_set_players(1);
    Run({}, 5, -1, 2);
    EXPECT_EQ(num_players, 2);
    EXPECT_EQ(replay_players(), 2);
    EXPECT_EQ(Timeline().header.players, 2);
}

// Each bad slot is refused in one line and the game goes on as if nothing had been asked.
TEST_F(Quicksave, ABadSlotIsRefusedAndTheGameGoesOn) {
    const std::vector<uint8_t> script = testfront::random_script(5, 400, false);
    Run(script, 301, 300, -1);
    const std::vector<uint8_t> good = store.bytes;
    slot::Slot s;
    std::string error;
    ASSERT_TRUE(slot::parse(good.data(), good.size(), &s, &error));
    auto reseal = [](std::vector<uint8_t> b) {
        const uint32_t crc = replay::crc32(0, b.data(), b.size() - 4);
        for (int i = 0; i < 4; i++) b[b.size() - 4 + i] = uint8_t(crc >> (8 * i));
        return b;
    };
    // A state one frame on from where its recording leads, sealed as if it were right.
    std::vector<uint8_t> forged = good;
    forged[slot::HEADER_SIZE + 5] ^= 1;
    // Another game's rules: the slot's fingerprint and its recording's.
    std::vector<uint8_t> other_state(s.state);
    replay::Encoder e;
    e.add({BTN_RIGHT, 0});
    const std::vector<uint8_t> other =
        slot::encode(1, 0x1234, other_state.data(), other_state.size(), e.file(0x1234, 0));
    std::vector<uint8_t> flipped = good;
    flipped[slot::HEADER_SIZE + 100] ^= 0x10;
    const struct {
        const char *name;
        bool have;
        std::vector<uint8_t> bytes;
        const char *says;
    } cases[] = {
        {"missing", false, {}, "quickload: no quicksave yet (the test's slot); the game goes on"},
        {"one byte changed", true, flipped,
         "quickload: the test's slot refused: damaged (checksum mismatch); the game goes on"},
        {"cut short", true, std::vector<uint8_t>(good.begin(), good.end() - 9),
         "quickload: the test's slot refused: truncated (shorter than its header says); the game "
         "goes on"},
        {"empty",
         true,
         {},
         "quickload: the test's slot refused: too short to be a quicksave; the "
         "game goes on"},
        {"forged state", true, reseal(forged),
         "quickload: the test's slot refused: damaged: its game state is not where its recording "
         "leads; the game goes on"},
        {"other rules", true, other, "saved with other game rules (fingerprint 0000000000001234, "},
    };
    const std::vector<uint8_t> play = testfront::random_script(8, 200, false);
    const uint64_t untouched = Run(play, 200, -1, -1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store.have = c.have;
        store.bytes = c.bytes;
        EXPECT_EQ(Run(play, 200, -1, 100), untouched);
        ASSERT_EQ(testfront::told.size(), 1u);
        EXPECT_NE(testfront::told[0].find(c.says), std::string::npos) << testfront::told[0];
        // The timeline is the game played, untouched too.
        EXPECT_EQ(Timeline().header.frames, 200u);
    }
}

// A slot that cannot be written leaves the game and the old slot as they were.
TEST_F(Quicksave, ASaveThatFailsChangesNothing) {
    const std::vector<uint8_t> script = testfront::random_script(6, 300, false);
    Run(script, 100, 50, -1);
    const std::vector<uint8_t> before = store.bytes;
    store.full = true;
    EXPECT_EQ(Run(script, 300, 200, -1), testfront::replay(script, 300));
    ASSERT_EQ(testfront::told.size(), 1u);
    EXPECT_EQ(testfront::told[0],
              "quicksave: not saved in the test's slot: No space left on device");
    EXPECT_EQ(store.bytes, before);
}

// A loaded game is marked assisted (a score table says so); the next new game is not.
TEST_F(Quicksave, ALoadedGameIsAssisted) {
    Run(testfront::random_script(4, 100, false), 60, 50, -1);
    // Every frame from here on asks for a restart, a new game (testfront's script fill).
    testfront::run_frames(0, {}, BTN_RESTART);
    // A session of its own, to ask it: a load before frame 10, the end after frame 12.
    struct Host : SessionHost {
        void read_input(Controls &c) override {
            if (frame == 10) c.quickload();
            if (frame == 12) c.quit();
            frame++;
        }
        void wait(int64_t) override {}
        void show(Showing) override {}
        bool paced() const override { return false; }
        SlotStore *slots() override { return store; }
        void tell(SlotNews, const std::string &) override {}
        void redraw() override { assisted_when_drawn = session->assisted(); }
        MemoryStore *store = nullptr;
        Session *session = nullptr;
        long frame = 0;
        bool assisted_when_drawn = false;
    } host;
    host.store = &store;
    testfront::reset_core();
    Session session(host);
    host.session = &session;
    EXPECT_FALSE(session.assisted());
    session.run();
    EXPECT_TRUE(host.assisted_when_drawn) << "the loaded game is not marked assisted";
    EXPECT_FALSE(session.assisted()) << "the game after a restart is still marked assisted";
}

// A program without a slot says so, and plays on.
TEST_F(Quicksave, NoStoreNoSlot) {
    testfront::slot_store = nullptr;
    const std::vector<uint8_t> script = testfront::random_script(6, 100, false);
    EXPECT_EQ(Run(script, 100, 20, 40), testfront::replay(script, 100));
    EXPECT_EQ(
        testfront::told,
        (std::vector<std::string>{"quicksave: this program keeps no quicksave",
                                  "quickload: this program keeps no quicksave; the game goes on"}));
}

}  // namespace

namespace {

// A game loaded from the slot and played to its end is, for the table of scores, the game that
// was saved and its way on: its own recording is byte for byte the one of the same game played
// straight, and it is marked as helped along.
TEST_F(Quicksave, AGameEndedAfterALoadIsTheLoadedGamesRecording) {
    std::vector<uint8_t> script = testfront::random_script(3, 40000, false);
    std::vector<FinishedGame> straight, loaded_games;
    testfront::on_game_over = [&](const FinishedGame &g) {
        straight.push_back(g);
        return false;
    };
    Run(script, 40000, -1, -1);
    ASSERT_FALSE(straight.empty());
    replay::Recording first;
    std::string error;
    ASSERT_TRUE(
        replay::parse(straight[0].recording.data(), straight[0].recording.size(), &first, &error));
    ASSERT_GT(first.header.frames, 400u);
    // Saved at 200, played on to 400 with other keys, loaded: then the straight game's keys.
    std::vector<uint8_t> other = testfront::random_script(99, 200, false);
    std::vector<uint8_t> played(script.begin(), script.begin() + 200);
    played.insert(played.end(), other.begin(), other.end());
    played.insert(played.end(), script.begin() + 200, script.end());
    testfront::on_game_over = [&](const FinishedGame &g) {
        loaded_games.push_back(g);
        return false;
    };
    Run(played, long(first.header.frames) + 200, 200, 400);
    ASSERT_EQ(loaded_games.size(), 1u);
    EXPECT_TRUE(loaded_games[0].assisted);
    EXPECT_FALSE(straight[0].assisted);
    EXPECT_EQ(loaded_games[0].score[0], straight[0].score[0]);
    EXPECT_EQ(loaded_games[0].recording, straight[0].recording);
}

}  // namespace
