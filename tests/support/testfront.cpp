/*
 * Drives the game's Session from a byte script and lets tests watch or steer it through hooks.
 * run_frames stores the script, fill byte and frame budget in file statics, then runs a Session
 * whose host asks to quit once the budget is used. Each PollKeys turns the next script byte into
 * buttons and advances the frame counter, and RenderFrame reports the frame just run. replay
 * builds on this by resetting the core first, while step bypasses the script altogether.
 * Everything shared is an unlocked global, so runs cannot overlap or nest.
 */
#include "testfront.h"

#include <cstring>
#include <sstream>

#include "replay.h"
#include "session.h"

// Null outside a run: run_frames publishes its ops here only while the session runs, and
// reset_core clears it too.
const RasterOps *raster = nullptr;

namespace testfront {

std::function<void(long)> on_poll;
std::function<void(long)> on_frame;
std::function<void()> on_background;
std::function<void(long, Controls &)> on_read;
std::function<bool(const FinishedGame &)> on_game_over;
std::vector<Showing> screens;
SlotStore *slot_store = nullptr;
bool keep_timeline = false;
std::vector<std::string> told;
std::vector<std::string> calls;
long frames_run = 0;
bool stop_requested = false;

static long frame_limit = 0;
// The number of the next frame to be polled. Only run_frames resets it and only PollKeys advances
// it, so during a frame it is already one ahead.
static long frame_no = 0;
static std::vector<uint8_t> script_bytes;
static uint8_t script_fill = 0;

static void record(const std::string &s) {
    calls.push_back(s);
}
// Joins the numbers with commas inside brackets, so {7, 6, 1} becomes "(7,6,1)" and a single 3
// becomes "(3)".
static std::string args(std::initializer_list<int> v) {
    std::string s = "(";
    bool first = true;
    for (int a : v) {
        if (!first) s += ",";
        s += std::to_string(a);
        first = false;
    }
    return s + ")";
}

// The entries are positional and must stay in the order of RasterOps's members. PollKeys,
// RenderFrame and RenderBackground are plain functions outside this table; the last recognises
// recording by comparing raster with this object's address.
const RasterOps recording_ops = {
    [] { record("ErasePlayer()"); },
    [] { record("DrawPlayer()"); },
    [](int d) { record("DrawTimer" + args({d})); },
    [](int d) { record("DrawBonus" + args({d})); },
    [](int d, int o, int n) {
        record("DrawScore" + args({d, o, n}));
    },
    [](int x, int y, int v) {
        record("DrawTile" + args({x, y, v}));
    },
    [] { record("DrawBigDuck()"); },
    [](int i) { record("DrawDuck" + args({i})); },
    [](int n) { record("DrawLife" + args({n})); },
    [](int x, int y) {
        record("DrawLift" + args({x, y}));
    },
    [] { record("ClearScreen()"); },
};

SessionEnd run_frames(long frames, const std::vector<uint8_t> &script, uint8_t fill,
                      const RasterOps *ops) {
    frame_limit = frames;
    frame_no = 0;
    frames_run = 0;
    stop_requested = false;
    // Only screens and told start afresh here. calls keeps growing from run to run, so a test that
    // compares drawing must clear it itself.
    screens.clear();
    told.clear();
    script_bytes = script;
    script_fill = fill;
    raster = ops;
    // The programs' own session, unpaced, ended by the frame budget as a player quits.
    struct ScriptHost : SessionHost {
        void read_input(Controls &controls) override {
            // The hook goes first so that its commands are given even at the read that also quits.
            // frame_no moves only in PollKeys, so repeated reads without a frame between them see
            // the same number.
            if (on_read) on_read(frame_no, controls);
            // With a budget of 3, frames 0, 1 and 2 are polled and the next read finds frame_no at
            // 3 and quits.
            if (frame_no >= frame_limit || stop_requested) controls.quit();
        }
        void wait(int64_t) override {}
        void show(Showing screen) override { screens.push_back(screen); }
        bool paced() const override { return false; }
        bool game_over(const FinishedGame &game) override {
            // Calling an empty std::function throws, so it is tested first; without a hook the
            // answer is false and the finished game is not held.
            return on_game_over && on_game_over(game);
        }
        SlotStore *slots() override { return slot_store; }
        void tell(SlotNews, const std::string &line) override { told.push_back(line); }
    } host;
    const SessionEnd end = Session(host).run();
    raster = nullptr;
    return end;
}

static bool stepping = false;
static uint8_t step_buttons = 0;

// Runs one frame on the current core state. The stepping flag makes PollKeys hand over these
// buttons and return before it touches on_poll, the script, the frame counter or the timeline.
FrameEnd step(uint8_t pressed, bool finish) {
    stepping = true;
    step_buttons = pressed;
    const FrameEnd end = finish ? GameFrame() : PlayFrame();
    stepping = false;
    return end;
}

void clear_hooks() {
    on_poll = nullptr;
    on_frame = nullptr;
    on_background = nullptr;
    on_read = nullptr;
    on_game_over = nullptr;
}

// Restores an all-zero snapshot. The hooks, slot_store, keep_timeline and recorded calls are not
// core state and stay as they are.
void reset_core() {
    static const GameSnapshot zero{};
    RestoreGameState(&zero);
    raster = nullptr;
}

// Row 0 of levelmap is the bottom of the map, so rows are read from the highest down. Trailing
// blanks are trimmed: an empty row gives "", and expected pictures must have no spaces at line
// ends.
std::vector<std::string> map_picture() {
    std::vector<std::string> rows;
    for (int r = MAP_HEIGHT - 1; r >= 0; r--) {
        std::string row;
        for (int c = 0; c < MAP_WIDTH; c++) {
            int t = levelmap[c + MAP_WIDTH * r];
            // The tests are on single bits and the first match wins, so a tile with both the
            // ladder and wall bits shows as 'H'.
            row += (t & TILE_LADDER)  ? 'H'
                   : (t & TILE_WALL)  ? '='
                   : (t & TILE_EGG)   ? 'o'
                   : (t & TILE_GRAIN) ? '.'
                                      : ' ';
        }
        while (!row.empty() && row.back() == ' ') row.pop_back();
        rows.push_back(row);
    }
    return rows;
}

std::vector<uint8_t> script(std::initializer_list<Hold> runs) {
    std::vector<uint8_t> s;
    append(s, runs);
    return s;
}

// Runs are written out byte by byte: {BTN_RIGHT, 3}, {0, 2} adds five bytes. frames must not be
// negative, because the cast would make it a huge count.
void append(std::vector<uint8_t> &s, std::initializer_list<Hold> runs) {
    for (const Hold &h : runs) s.insert(s.end(), static_cast<size_t>(h.frames), h.buttons);
}

// Takes over on_poll and on_frame for the run, so the caller's own versions are silent meanwhile;
// the other hooks stay active.
uint64_t replay(const std::vector<uint8_t> &script, long frames,
                const std::function<void(long)> &per_frame, const RasterOps *ops) {
    auto saved_poll = on_poll;
    auto saved_frame = on_frame;
    reset_core();
    std::vector<uint8_t> pressed(script.size());
    // The skip bit is stripped here and acted on in on_poll below, so a byte of SKIP_LEVEL |
    // BTN_LEFT sets cheat and still presses left.
    for (size_t i = 0; i < script.size(); i++) pressed[i] = script[i] & ~SKIP_LEVEL;
    on_poll = [&script](long frame) {
        if (frame < (long)script.size() && (script[frame] & SKIP_LEVEL)) cheat = 1;
    };
    on_frame = per_frame;
    run_frames(frames, pressed, 0, ops);
    on_poll = saved_poll;
    on_frame = saved_frame;
    return state_digest();
}

// The script depends only on the arguments, but changing the table, the order of draws or the
// tests on r changes the script of every seed. frames must not be negative.
std::vector<uint8_t> random_script(uint64_t seed, long frames, bool skips) {
    // splitmix64
    auto next = [&seed]() {
        uint64_t z = (seed += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    };
    // Sideways with up or down held climbs the first ladder he passes; jumps with a direction
    // cross gaps and climb steps.
    static const struct {
        uint8_t buttons;
        int weight;
        int longest;  // frames it is held, at most
    } moves[] = {
        {0, 2, 40},
        {0, 1, 250},  // long enough to ride a lift to the top
        {BTN_RIGHT, 5, 60},
        {BTN_LEFT, 5, 60},
        {BTN_UP, 4, 60},
        {BTN_DOWN, 3, 60},
        {BTN_UP | BTN_RIGHT, 3, 60},
        {BTN_UP | BTN_LEFT, 3, 60},
        {BTN_DOWN | BTN_RIGHT, 2, 40},
        {BTN_DOWN | BTN_LEFT, 2, 40},
        {BTN_JUMP, 1, 4},
        {BTN_JUMP | BTN_RIGHT, 3, 24},
        {BTN_JUMP | BTN_LEFT, 3, 24},
        {BTN_JUMP | BTN_UP, 1, 24},
        {BTN_RIGHT | BTN_LEFT | BTN_UP | BTN_DOWN, 1, 8},
    };
    int total = 0;
    // The weights add up to 39, so pick below lies in 0..38. A pick of 7 loses 2, then 1, and the
    // remaining 4 is under the third weight, 5: right is held.
    for (const auto &m : moves) total += m.weight;

    std::vector<uint8_t> s;
    s.reserve(static_cast<size_t>(frames));
    while ((long)s.size() < frames) {
        // One draw serves several choices: its remainders decide on skips and restarts, the bits
        // from 16 up choose the move and those from 40 up its length.
        uint64_t r = next();
        if (skips && r % 150 == 0) {
            // Skip a few levels; now and then many, to reach the levels past 32.
            uint64_t n = (next() % 6 == 0) ? 16 + next() % 64 : 1 + next() % 12;
            // n is 16 to 79 in about one burst out of six, otherwise 1 to 12.
            s.insert(s.end(), n, SKIP_LEVEL);
            continue;
        }
        if (skips && r % 3001 == 1) {
            s.push_back(BTN_RESTART);
            continue;
        }
        int pick = static_cast<int>((r >> 16) % static_cast<uint64_t>(total));
        size_t m = 0;
        while (pick >= moves[m].weight) pick -= moves[m++].weight;
        long n = 1 + static_cast<long>((r >> 40) % static_cast<uint64_t>(moves[m].longest));
        s.insert(s.end(), static_cast<size_t>(n), moves[m].buttons);
    }
    // The last run may overshoot, so the script is cut to exactly the length asked for.
    s.resize(static_cast<size_t>(frames));
    return s;
}

uint64_t state_digest() {
    return StateDigest();
}

std::string state_text() {
    std::ostringstream out;
    // The visitor captures nothing and gets the stream through the void pointer. A negative index
    // marks a value printed without brackets.
    VisitGameState(
        [](void *c, const char *name, int index, int64_t value) {
            std::ostringstream &o = *static_cast<std::ostringstream *>(c);
            o << name;
            if (index >= 0) o << "[" << index << "]";
            o << "=" << value << "\n";
        },
        &out);
    return out.str();
}

std::string check_invariants() {
    std::ostringstream why;
    // Tile 7 with partial 0 must give player_x 53. Tile 6 with partial 8 would give 53 too, so the
    // 0..7 limits are what make the split unique.
    if (player_x != 8 * player_tilex + player_partial_x - 3 ||
        player_y != 8 * player_tiley + player_partial_y + 16 || player_partial_x < 0 ||
        player_partial_x > 7 || player_partial_y < 0 || player_partial_y > 7) {
        why << "position forms disagree: player_x " << player_x << " player_y " << player_y
            << " tile " << player_tilex << "," << player_tiley << " partial " << player_partial_x
            << "," << player_partial_y;
        return why.str();
    }
    if (player_mode < MODE_WALK || player_mode > MODE_LIFT)
        return "player_mode " + std::to_string(player_mode);
    if (player_face < -1 || player_face > 1) return "player_face " + std::to_string(player_face);
    if (num_ducks < 0 || num_ducks > 5) return "num_ducks " + std::to_string(num_ducks);
    for (int i = 0; i < num_ducks; i++) {
        const DuckState &d = duck[i];
        // Mode 2 lasts only within one duck step: nobody may ever see it.
        if (d.mode < 0 || d.mode > 5 || d.mode == 2)
            return "duck " + std::to_string(i) + " mode " + std::to_string(d.mode);
        // Exactly one direction bit must be set; 0 or a combination such as 3 fails.
        if (d.dir != 1 && d.dir != 2 && d.dir != 4 && d.dir != 8)
            return "duck " + std::to_string(i) + " dir " + std::to_string(d.dir);
    }
    int eggs = 0;
    for (int i = 0; i < MAP_WIDTH * MAP_HEIGHT; i++) {
        int t = levelmap[i];
        // The low four bits hold the kind and the bits above them a number: an egg may carry 0 to
        // 11, while grain's number is not limited.
        bool legal = t <= 3 || ((t & 15) == TILE_EGG && (t >> 4) < 12) || (t & 15) == TILE_GRAIN;
        if (!legal) {
            why << "tile (" << i % MAP_WIDTH << "," << i / MAP_WIDTH << ") holds " << t;
            return why.str();
        }
        if ((t & 15) == TILE_EGG) eggs++;
    }
    if (eggs != eggs_left) {
        why << "eggs_left " << eggs_left << " but " << eggs << " eggs on the map";
        return why.str();
    }
    // Without a lift, lift_y and current_lift are not checked at all.
    if (have_lift) {
        for (int i = 0; i < 2; i++) {
            if (lift_y[i] % 2 != 0 || lift_y[i] < 6 || lift_y[i] > 222)
                return "lift_y[" + std::to_string(i) + "] " + std::to_string(lift_y[i]);
        }
        if (current_lift != 0 && current_lift != 1)
            return "current_lift " + std::to_string(current_lift);
    }
    // Only the current player's score and lives are examined.
    const PlayerData &p = all_player_data[current_player];
    for (int i = 0; i < 8; i++)
        if (p.score[i] > 9) return "score digit " + std::to_string(i);
    for (int i = 0; i < 3; i++) {
        if (bonus[i] > 9) return "bonus digit " + std::to_string(i);
        if (timer_ticks[i] > 9) return "timer digit " + std::to_string(i);
    }
    if (bonus[3] != 0) return "bonus[3] " + std::to_string(bonus[3]);
    // Lives reach 0 only inside the loop, which starts a new game at once.
    if (p.lives < 1) return "lives " + std::to_string(p.lives);
    if (current_level < 0 || current_level > 255)
        return "current_level " + std::to_string(current_level);
    return "";
}

}  // namespace testfront

void PollKeys() {
    using namespace testfront;
    if (stepping) {
        buttons = step_buttons;
        return;
    }
    if (on_poll) on_poll(frame_no);
    // Set after on_poll, so a hook's own write to buttons would be lost.
    buttons = frame_no < (long)script_bytes.size() ? script_bytes[frame_no] : script_fill;
    frames_run = ++frame_no;
    if (keep_timeline) replay_input();
}

void RenderFrame() {
    // PollKeys has already advanced the counter, hence the minus one.
    if (testfront::on_frame) testfront::on_frame(testfront::frame_no - 1);
}

void RenderBackground() {
    if (raster == &testfront::recording_ops) testfront::calls.push_back("RenderBackground()");
    if (testfront::on_background) testfront::on_background();
}
