// What the farmer's tests share: a drawing table to watch some callbacks with, starting a real
// layout as the game loop does, and the check that the two forms of his position agree.
#pragma once

#include <gtest/gtest.h>

#include "coopwell.h"

namespace farmertest {

// Draws nothing: a test copies it and sets the callbacks it watches.
inline constexpr RasterOps kQuietOps = {
    [] {},                 // ErasePlayer
    [] {},                 // DrawPlayer
    [](int) {},            // DrawTimer
    [](int) {},            // DrawBonus
    [](int, int, int) {},  // DrawScore
    [](int, int, int) {},  // DrawTile
    [] {},                 // DrawBigDuck
    [](int) {},            // DrawDuck
    [](int) {},            // DrawLife
    [](int, int) {},       // DrawLift
    [] {},                 // ClearScreen
};

// Lays out level `level` and starts it, as the game loop does at a level start.
inline void start_level(int level) {
    current_level = level;
    SetupLevel();
    LoadLevel();
    StartLevel();
}

// The picture corner (player_x, player_y) and the tile with the offset inside it describe the
// same place.
inline ::testing::AssertionResult FormsAgree() {
    if (player_partial_x < 0 || player_partial_x > 7 || player_partial_y < 0 ||
        player_partial_y > 7)
        return ::testing::AssertionFailure()
               << "partial out of range: " << player_partial_x << "," << player_partial_y;
    if (player_x != 8 * player_tilex + player_partial_x - 3)
        return ::testing::AssertionFailure() << "player_x " << player_x << " vs tile "
                                             << player_tilex << " partial " << player_partial_x;
    if (player_y != 8 * player_tiley + player_partial_y + 16)
        return ::testing::AssertionFailure() << "player_y " << player_y << " vs tile "
                                             << player_tiley << " partial " << player_partial_y;
    return ::testing::AssertionSuccess();
}

}  // namespace farmertest
