// The picture the core builds through raster_4bit during real play, frame by frame, against a
// picture drawn afresh from the game state: a callback pair that does not cancel, a missing
// before-call or a change made between the two calls leaves a difference that never goes away.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "raster.h"
#include "testfront.h"

namespace {

using Picture = std::vector<uint8_t>;

Picture snap_game() {
    return Picture(&pixels[0][0], &pixels[0][0] + sizeof pixels);
}

std::string diff_game(const Picture &got, const Picture &want) {
    std::string out;
    int total = 0;
    for (size_t i = 0; i < got.size(); i++) {
        if (got[i] == want[i]) continue;
        if (total++ < 6)
            out += "[" + std::to_string(i / PICTURE_WIDTH) + "," +
                   std::to_string(i % PICTURE_WIDTH) + "] got " + std::to_string(got[i]) +
                   " want " + std::to_string(want[i]) + "; ";
    }
    if (total) out += std::to_string(total) + " pixels differ";
    return out;
}

// The picture drawn afresh from the game state (what a rewind shows), leaving the picture as it
// was.
Picture fresh_picture() {
    Picture saved = snap_game();
    const Sprite *drawn = player_sprite;
    DrawWholePicture();
    Picture fresh = snap_game();
    std::memcpy(pixels, saved.data(), sizeof pixels);
    player_sprite = drawn;
    return fresh;
}

struct PlayLog {
    std::vector<std::string> failures;
    std::vector<int> levels_seen;
    int frames_checked = 0;
    int lift_frames = 0;
    int big_duck_frames = 0;
};

// Plays `frames` frames with the buttons of `pattern` (repeated), skipping to the next level
// every `level_frames` frames, and compares the picture at the end of every frame. An immortal
// farmer shrugs off the ducks (is_dead is cleared after the check), so that a run reaches the
// later levels.
PlayLog play(long frames, const std::vector<uint8_t> &pattern, int level_frames,
             bool immortal = false) {
    PlayLog run;
    testfront::reset_core();
    player_sprite = nullptr;
    std::vector<uint8_t> script;
    for (long f = 0; f < frames; f++) script.push_back(pattern[f % pattern.size()]);
    long level_start = 0;
    int last_level = -1;
    testfront::on_background = [] {
        DrawHUD();
        DrawCage();
    };
    testfront::on_poll = [&](long frame) {
        if (frame - level_start == level_frames) cheat = 1;
    };
    testfront::on_frame = [&](long frame) {
        if (current_level != last_level) {
            last_level = current_level;
            level_start = frame;
            run.levels_seen.push_back(current_level);
        }
        run.frames_checked++;
        run.lift_frames += have_lift != 0;
        run.big_duck_frames += have_big_duck != 0;
        std::string d = diff_game(snap_game(), fresh_picture());
        if (!d.empty() && run.failures.size() < 5)
            run.failures.push_back("frame " + std::to_string(frame) + " level " +
                                   std::to_string(current_level) + ": " + d);
        if (immortal) is_dead = 0;
    };
    testfront::run_frames(frames, script, 0, &raster_4bit);
    testfront::on_background = nullptr;
    testfront::on_poll = nullptr;
    testfront::on_frame = nullptr;
    return run;
}

TEST(RasterGame, TheFirstFrameShowsTheLaidOutLevel) {
    PlayLog run = play(1, {0}, 1000);
    ASSERT_EQ(run.frames_checked, 1);
    EXPECT_EQ(run.failures, std::vector<std::string>{});
    EXPECT_NE(player_sprite, nullptr) << "the farmer is drawn when the level starts";
}

TEST(RasterGame, ThePictureFollowsTheGameThroughEveryLayoutAndTheFreeBigDuck) {
    // A few steps each way, a standing jump and a try at a ladder on every level: the lifts of
    // layouts 3 and 4 move, and from level 9 on the big duck is free.
    std::vector<uint8_t> pattern;
    for (int i = 0; i < 6; i++) pattern.push_back(BTN_RIGHT);
    pattern.push_back(BTN_JUMP);
    for (int i = 0; i < 20; i++) pattern.push_back(0);
    for (int i = 0; i < 6; i++) pattern.push_back(BTN_LEFT);
    for (int i = 0; i < 4; i++) pattern.push_back(BTN_UP);
    for (int i = 0; i < 4; i++) pattern.push_back(BTN_DOWN);

    PlayLog run = play(12 * 60, pattern, 60, true);
    EXPECT_EQ(run.failures, std::vector<std::string>{});
    EXPECT_GE(run.levels_seen.size(), 10u);
    EXPECT_GT(run.lift_frames, 0);
    EXPECT_GT(run.big_duck_frames, 0) << ::testing::PrintToString(run.levels_seen);
}

TEST(RasterGame, ALongPlayWithLostLivesKeepsThePictureInStep) {
    // Standing still and walking into the ducks: lives are lost and the level rebuilt.
    PlayLog run = play(1500, {BTN_RIGHT, BTN_RIGHT, BTN_RIGHT, 0, BTN_LEFT, BTN_LEFT}, 100000);
    EXPECT_EQ(run.failures, std::vector<std::string>{});
    EXPECT_EQ(run.frames_checked, 1500);
}

}  // namespace
