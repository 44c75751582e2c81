#include "testfront.h"

#include <cstring>

const RasterOps *raster = nullptr;

namespace testfront {

std::function<void(long)> on_poll;
std::function<void(long)> on_frame;
std::function<void()> on_background;
std::vector<std::string> calls;
long frames_run = 0;

static long frame_limit = 0;
static long frame_no = 0;
static std::vector<uint8_t> script_bytes;
static uint8_t script_fill = 0;

static void record(const std::string &s) {
    calls.push_back(s);
}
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

void run_frames(long frames, const std::vector<uint8_t> &script, uint8_t fill,
                const RasterOps *ops) {
    frame_limit = frames;
    frame_no = 0;
    frames_run = 0;
    script_bytes = script;
    script_fill = fill;
    raster = ops;
    try {
        run_game();
    } catch (const Stop &) {
    }
    raster = nullptr;
}

void reset_core() {
    std::memset(levelmap, 0, sizeof levelmap);
    std::memset(all_player_data, 0, sizeof all_player_data);
    std::memset(level, 0, sizeof level);
    current_player = num_players = active_players = current_level = 0;
    std::memset(bonus, 0, sizeof bonus);
    std::memset(timer_ticks, 0, sizeof timer_ticks);
    zero_bonus = bonus_hold = extra_life = eggs_left = is_dead = cheat = 0;
    player_x = player_y = player_tilex = player_tiley = player_partial_x = player_partial_y = 0;
    move_x = move_y = player_mode = player_face = player_fall = player_slide = 0;
    have_lift = lift_x = current_lift = 0;
    lift_y[0] = lift_y[1] = 0;
    std::memset(duck, 0, sizeof duck);
    num_ducks = current_duck = duck_speed = duck_timer = 0;
    rand_high = 0;
    rand_low = 0;
    have_big_duck = big_duck_x = big_duck_y = big_duck_dx = big_duck_dy = 0;
    big_duck_dir = big_duck_frame = 0;
    buttons = button_ack = 0;
    raster = nullptr;
}

std::vector<std::string> map_picture() {
    std::vector<std::string> rows;
    for (int r = MAP_HEIGHT - 1; r >= 0; r--) {
        std::string row;
        for (int c = 0; c < MAP_WIDTH; c++) {
            int t = levelmap[c + MAP_WIDTH * r];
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

}  // namespace testfront

void PollKeys() {
    using namespace testfront;
    if (on_poll) on_poll(frame_no);
    if (frame_no >= frame_limit) throw Stop{};
    buttons = frame_no < (long)script_bytes.size() ? script_bytes[frame_no] : script_fill;
    frames_run = ++frame_no;
}

void RenderFrame() {
    if (testfront::on_frame) testfront::on_frame(testfront::frame_no - 1);
}

void RenderBackground() {
    if (raster == &testfront::recording_ops) testfront::calls.push_back("RenderBackground()");
    if (testfront::on_background) testfront::on_background();
}
