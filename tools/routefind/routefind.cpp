// routefind: finds button scripts for the replay tests by searching the real game's frames.
//
//   routefind eggs    every egg of the first layout, avoiding the ducks
//   routefind duck    egg (4, 2), then into a duck
//   routefind ledge   onto the ledge of row 11, columns 14 to 18, without taking an egg
//
// The search is breadth-first in time from the first frame of the first level, frame by frame,
// with the true game rules (PlayFrame). A farmer state seen again within the
// same 16-frame window is dropped, so waiting stays possible from one window to the next while
// the layers stay small. The egg route is searched egg by egg, each time to whichever egg can be
// reached first, backtracking to another early arrival when a later egg cannot be reached.
// The result is printed as runs of (buttons, frames) to paste into tests/core/test_replay.cpp.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "testfront.h"

namespace {

using Snapshot = GameSnapshot;

void Capture(Snapshot &s) {
    SaveGameState(&s);
}

void Restore(const Snapshot &s) {
    RestoreGameState(&s);
}

constexpr int kWindow = 16;

// The farmer's state, what has been taken and the time window.
uint64_t Key(int t) {
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 0x100000001b3ull;
        h ^= h >> 29;
    };
    mix(static_cast<uint64_t>(player_x));
    mix(static_cast<uint64_t>(player_y));
    mix(static_cast<uint64_t>(player_mode));
    mix(static_cast<uint64_t>(player_fall));
    mix(static_cast<uint64_t>(player_slide + 2));
    uint32_t eggs = 0, grain = 0;
    for (int i = 0; i < 16; i++) {
        if (all_player_data[0].egg_taken[i]) eggs |= 1u << i;
        if (all_player_data[0].grain_taken[i]) grain |= 1u << i;
    }
    mix(eggs);
    mix(grain);
    mix(static_cast<uint64_t>(t / kWindow));
    return h;
}

// One frame of the real game, stopping short of what its end brings (a lost life or a finished
// level is looked at, never played on from).
void Frame(uint8_t pressed) {
    testfront::step(pressed, false);
}

bool Dead() {
    return is_dead || player_y <= 16;
}

// The inputs that can make a difference in the current state.
std::vector<uint8_t> Choices() {
    const std::vector<uint8_t> ground = {
        0, BTN_RIGHT, BTN_LEFT, BTN_JUMP, BTN_JUMP | BTN_RIGHT, BTN_JUMP | BTN_LEFT};
    std::vector<uint8_t> c;
    switch (player_mode) {
        case MODE_WALK:
            c = ground;
            if (player_partial_x == 3) c.insert(c.end(), {BTN_UP, BTN_DOWN});
            break;
        case MODE_LADDER:
            c = {0, BTN_UP, BTN_DOWN, BTN_JUMP, BTN_JUMP | BTN_RIGHT, BTN_JUMP | BTN_LEFT};
            if (player_partial_y == 0 && (Do_ReadMap(player_tilex, player_tiley - 1) & TILE_WALL))
                c.insert(c.end(), {BTN_LEFT, BTN_RIGHT});
            break;
        case MODE_JUMP:
            c = {0};
            if (player_partial_x + player_slide == 3) c.insert(c.end(), {BTN_UP, BTN_DOWN});
            break;
        case MODE_FALL:
            c = {0};
            break;
        default:
            c = ground;
    }
    return c;
}

struct Arrival {
    Snapshot state;
    std::vector<uint8_t> path;
};

// States that meet `goal` (checked after every frame, dead or not), all from the earliest frame
// in which any does, at most `most` of them. Living states that `keep` rejects are dropped.
std::vector<Arrival> Search(const Snapshot &start, const std::function<bool()> &goal,
                            const std::function<bool()> &keep, int max_frames, size_t most) {
    std::vector<Snapshot> layer{start};
    std::vector<std::vector<std::pair<int, uint8_t>>> back;  // per frame: (parent, input)
    std::unordered_set<uint64_t> seen;
    std::vector<Arrival> found;
    for (int t = 0; t < max_frames && !layer.empty(); t++) {
        std::vector<Snapshot> next;
        std::vector<std::pair<int, uint8_t>> links;
        for (size_t i = 0; i < layer.size(); i++) {
            Restore(layer[i]);
            for (uint8_t pressed : Choices()) {
                Restore(layer[i]);
                Frame(pressed);
                const bool reached = goal();
                if (!reached && (Dead() || !keep())) continue;
                if (!seen.insert(Key(t)).second) continue;
                Snapshot s;
                Capture(s);
                if (reached) {
                    if (found.size() == most) continue;
                    std::vector<uint8_t> path{pressed};
                    for (int l = static_cast<int>(back.size()) - 1, at = static_cast<int>(i);
                         l >= 0; l--) {
                        path.push_back(back[l][at].second);
                        at = back[l][at].first;
                    }
                    std::reverse(path.begin(), path.end());
                    found.push_back({s, std::move(path)});
                    continue;
                }
                next.push_back(s);
                links.push_back({static_cast<int>(i), pressed});
            }
        }
        if (!found.empty()) break;
        back.push_back(std::move(links));
        layer = std::move(next);
    }
    return found;
}

// Every egg, one after the other, backtracking when the rest cannot be done.
bool AllEggs(const Snapshot &from, std::vector<uint8_t> &path) {
    Restore(from);
    const int left = eggs_left;
    if (left == 0) return true;
    std::fprintf(stderr, "routefind: %d eggs left after %zu frames\n", left, path.size());
    auto arrivals = Search(
        from, [left] { return !Dead() && eggs_left < left; }, [] { return true; }, 1500, 6);
    for (const Arrival &a : arrivals) {
        const size_t n = path.size();
        path.insert(path.end(), a.path.begin(), a.path.end());
        if (AllEggs(a.state, path)) return true;
        path.resize(n);
    }
    return false;
}

std::string Name(uint8_t pressed) {
    if (pressed == 0) return "0";
    static const char *const names[] = {"R", "L", "D", "U", "J"};
    std::string s;
    for (int i = 0; i < 5; i++)
        if (pressed & (1 << i)) s += (s.empty() ? "" : " | ") + std::string(names[i]);
    return s;
}

void Print(const std::vector<uint8_t> &path) {
    std::printf("// %zu frames\n", path.size());
    for (size_t i = 0; i < path.size();) {
        size_t j = i;
        while (j < path.size() && path[j] == path[i]) j++;
        std::printf("{%s, %zu}, ", Name(path[i]).c_str(), j - i);
        i = j;
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv) {
    const std::string what = argc == 2 ? argv[1] : "";
    if (what != "eggs" && what != "duck" && what != "ledge") {
        std::fprintf(stderr, "usage: routefind eggs|duck|ledge\n");
        return 2;
    }

    // The first frame of a new game.
    testfront::reset_core();
    NewGame();
    Snapshot start;
    Capture(start);

    std::vector<uint8_t> path;
    bool ok = false;
    if (what == "eggs") {
        ok = AllEggs(start, path);
    } else if (what == "duck") {
        auto egg = Search(
            start, [] { return !Dead() && all_player_data[0].egg_taken[0] != 0; },
            [] { return eggs_left == 12; }, 1500, 1);
        if (!egg.empty()) {
            auto hit = Search(
                egg[0].state, [] { return is_dead > 0 && eggs_left == 11; },
                [] { return eggs_left == 11; }, 3000, 1);
            if (!hit.empty()) {
                path = egg[0].path;
                path.insert(path.end(), hit[0].path.begin(), hit[0].path.end());
                ok = true;
            }
        }
    } else {
        auto ledge = Search(
            start,
            [] {
                return !Dead() && player_mode == MODE_WALK && player_tiley == 12 &&
                       player_tilex >= 14 && player_tilex <= 18 && eggs_left == 12;
            },
            [] { return eggs_left == 12; }, 3000, 1);
        if (!ledge.empty()) {
            path = ledge[0].path;
            ok = true;
        }
    }
    if (!ok) {
        std::fprintf(stderr, "routefind: no route found\n");
        return 1;
    }
    Print(path);
    return 0;
}
