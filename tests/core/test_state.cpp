// The game state as one list: snapshots that really hold the whole game, a digest that sees
// every value, and a list that names every global the core library defines.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "coopwell.h"
#include "testfront.h"

namespace {

class GameState : public ::testing::Test {
protected:
    void SetUp() override {
        testfront::reset_core();
        testfront::clear_hooks();
    }
};

// Plays a script from the current state with GameFrame, one frame per byte (SKIP_LEVEL as the
// input layer's level skip), a new game after a game over as a session starts it, and returns the
// digest after each frame.
std::vector<uint64_t> Play(const std::vector<uint8_t> &script) {
    std::vector<uint64_t> digests;
    for (uint8_t b : script) {
        cheat = (b & testfront::SKIP_LEVEL) ? 1 : cheat;
        if (testfront::step(static_cast<uint8_t>(b & ~testfront::SKIP_LEVEL)) == FRAME_GAME_OVER)
            NewGame();
        digests.push_back(StateDigest());
    }
    return digests;
}

TEST_F(GameState, RestoredSnapshotReplaysTheSameGame) {
    NewGame();
    // Somewhere into a game first, so the snapshot holds more than a fresh level.
    Play(testfront::random_script(7, 3000));
    GameSnapshot before;
    SaveGameState(&before);
    const uint64_t at_snapshot = StateDigest();

    for (uint64_t seed : {1, 2, 3}) {
        const std::vector<uint8_t> script = testfront::random_script(seed, 20000);
        RestoreGameState(&before);
        ASSERT_EQ(StateDigest(), at_snapshot);
        const std::vector<uint64_t> first = Play(script);
        RestoreGameState(&before);
        const std::vector<uint64_t> second = Play(script);
        ASSERT_EQ(first, second) << "seed " << seed;
        EXPECT_NE(first.back(), at_snapshot) << "seed " << seed << ": the game did not move";
    }
}

TEST_F(GameState, DigestSeesEveryByteOfTheState) {
    // Flipping any one byte of the state must change the digest, so no global, element or field
    // is left out of it (struct padding would show here as a byte the digest ignores).
    NewGame();
    Play(testfront::random_script(11, 500));
    GameSnapshot s;
    SaveGameState(&s);
    const uint64_t base = StateDigest();
    for (unsigned i = 0; i < GAME_STATE_SIZE; i++) {
        GameSnapshot changed = s;
        changed.bytes[i] ^= 0x5A;
        RestoreGameState(&changed);
        ASSERT_NE(StateDigest(), base) << "byte " << i << " of the state is not in the digest";
    }
    RestoreGameState(&s);
    EXPECT_EQ(StateDigest(), base);
}

TEST_F(GameState, VisitNamesEveryGlobalOfTheList) {
    std::set<std::string> seen;
    VisitGameState(
        [](void *c, const char *name, int, int64_t) {
            std::string n = name;
            n = n.substr(0, n.find('.'));
            static_cast<std::set<std::string> *>(c)->insert(n);
        },
        &seen);
    std::set<std::string> listed;
#define LISTED(type, name, dims) listed.insert(#name);
    COOPWELL_STATE(LISTED)
#undef LISTED
    EXPECT_EQ(seen, listed);
}

// Every variable the core library defines is in the state list, apart from the few that are
// not game state at all. A global added to the core without being listed fails here.
TEST_F(GameState, ListHoldsEveryVariableTheCoreDefines) {
    // The synthesiser's mixer belongs to the audio thread: it renders sound and never feeds back
    // into the rules.
    const std::set<std::string> not_game_state = {
        "next_buffer", "tone_period", "tone_cycles", "tone_level", "tone_pos", "tone_len", "seed",
        "start_request",
        // What the last frame read, and whether a frame runs again quietly: notes for whoever
        // rebuilds frames (a rewind), not part of any game.
        "frame_input", "quiet_frame",
        // Constant tables of pointers (the layouts, the envelopes); the linker files them with
        // the variables because their pointers need relocating.
        "levels", "tone_vol"};

    // Appended piece by piece: GCC 12 warns falsely (-Warray-bounds) on a chain of + here.
    std::string command = COOPWELL_NM;
    command += " --defined-only --demangle \"";
    command += COOPWELL_CORE_LIB;
    command += '"';
    FILE *nm = popen(command.c_str(), "r");
    ASSERT_NE(nm, nullptr);
    std::set<std::string> defined;
    char line[512];
    while (std::fgets(line, sizeof line, nm)) {
        // "0000000000000000 B player_x": B/b (zeroed) and D/d (initialised) are variables;
        // read-only tables (R/r) and code are not state.
        std::istringstream in(line);
        std::string address, kind, name;
        if (!(in >> address >> kind) || !std::getline(in >> std::ws, name)) continue;
        if (kind != "B" && kind != "b" && kind != "D" && kind != "d") continue;
        // Guard variables, and what a sanitizer adds (__odr_asan.*), are the compiler's own.
        if (name.rfind("guard variable", 0) == 0 || name.rfind("__", 0) == 0) continue;
        const std::string file_local = "(anonymous namespace)::";
        if (name.rfind(file_local, 0) == 0) name.erase(0, file_local.size());
        defined.insert(name.substr(0, name.find_first_of("[\n")));
    }
    ASSERT_EQ(pclose(nm), 0) << command;
    ASSERT_FALSE(defined.empty()) << command;

    std::set<std::string> listed;
#define LISTED(type, name, dims) listed.insert(#name);
    COOPWELL_STATE(LISTED)
#undef LISTED
    for (const std::string &name : defined) {
        EXPECT_TRUE(listed.count(name) || not_game_state.count(name))
            << name << " is defined by the core but not in COOPWELL_STATE";
    }
    for (const std::string &name : listed) EXPECT_TRUE(defined.count(name)) << name;
}

}  // namespace
