// A front-end for tests: it runs the real run_game without pacing, feeds `buttons` from a script
// (one byte per frame), records the drawing callbacks when asked, and leaves run_game by throwing
// testfront::Stop from PollKeys once the script's frame budget is spent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "coopwell.h"

namespace testfront {

struct Stop {};

// Called at the start of every PollKeys, before buttons are set; frame counts from 0.
extern std::function<void(long frame)> on_poll;
// Called by RenderFrame (the end of every frame) with the frame number.
extern std::function<void(long frame)> on_frame;
// Called by RenderBackground.
extern std::function<void()> on_background;

// Every callback, as text ("DrawTile(7,6,1)", "RenderBackground()"), while recording is on.
extern std::vector<std::string> calls;
extern const RasterOps recording_ops;

// Runs run_game for `frames` frames (PollKeys is called frames + 1 times; the last one stops).
// buttons comes from script[frame], or `fill` past its end. raster is `ops` (may be null).
void run_frames(long frames, const std::vector<uint8_t> &script = {}, uint8_t fill = 0,
                const RasterOps *ops = nullptr);

// Frames run by the last run_frames (PollKeys calls that returned).
extern long frames_run;

// Sets every core global back to zero, as at program start.
void reset_core();

// The map as layout-picture rows, row 24 first: '=' wall, 'H' ladder, 'o' egg, '.' grain.
std::vector<std::string> map_picture();

}  // namespace testfront
