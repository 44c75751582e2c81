// The sprite set, drawn as text: one string per pixel row, '#' for ink and '.' for clear.
// Everything is turned into bitmaps by the compiler, so the records are plain constant data.
//
// Every picture is shown with each pixel twice as wide as it is high, so shapes are drawn
// half as wide as they look. Things that stand on a platform (farmer, ducks) have their feet
// in their bottom row, which lies one unit above the top of the wall tile under them.
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "sprites.h"

namespace {

// Builds a sprite from its rows. A mistake in the art (a ragged row, a stray character, a
// width that is not a whole number of bytes) stops the build.
consteval Sprite Draw(std::initializer_list<std::string_view> rows) {
    Sprite s{};
    if (rows.size() == 0 || rows.size() > 255) throw "a sprite needs 1 to 255 rows";
    const std::size_t width = rows.begin()->size();
    if (width == 0 || width % 8 != 0 || width > 248) throw "sprite width must be a multiple of 8";
    const std::size_t stride = width / 8;
    if (rows.size() * stride > sizeof s.bits) throw "sprite too large";
    s.width = static_cast<uint8_t>(width);
    s.height = static_cast<uint8_t>(rows.size());
    std::size_t r = 0;
    for (std::string_view row : rows) {
        if (row.size() != width) throw "all rows of a sprite must have the same width";
        for (std::size_t c = 0; c < width; ++c) {
            if (row[c] == '#') {
                s.bits[r * stride + c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
            } else if (row[c] != '.') {
                throw "sprite rows hold only '#' and '.'";
            }
        }
        ++r;
    }
    return s;
}

constexpr bool Ink(const Sprite &s, int x, int y) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return false;
    return (s.bits[y * (s.width / 8) + x / 8] >> (7 - x % 8)) & 1;
}

constexpr void SetInk(Sprite &s, int x, int y, bool ink) {
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    uint8_t &byte = s.bits[y * (s.width / 8) + x / 8];
    byte = static_cast<uint8_t>(ink ? (byte | bit) : (byte & ~bit));
}

// The same picture facing the other way.
consteval Sprite Mirror(const Sprite &in) {
    Sprite s{};
    s.width = in.width;
    s.height = in.height;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) SetInk(s, x, y, Ink(in, in.width - 1 - x, y));
    return s;
}

// The cage with its bars taken away behind the duck sitting in it at (dx, dy): in each column,
// from the top to the bottom of the duck's ink in either wing position, one unit more all
// round. The duck stays whole when it is exclusive-ored over the cage, stands clearly in front
// of the bars, and no stub of a bar is left between its wing and its body.
consteval Sprite CutOut(const Sprite &cage, const Sprite &a, const Sprite &b, int dx, int dy) {
    Sprite s = cage;
    for (int x = 0; x < cage.width; ++x) {
        int top = cage.height, bottom = -1;
        for (int y = 0; y < cage.height; ++y) {
            bool covered = false;
            for (int ny = -1; ny <= 1; ++ny)
                for (int nx = -1; nx <= 1; ++nx)
                    covered = covered || Ink(a, x + nx - dx, y + ny - dy) ||
                              Ink(b, x + nx - dx, y + ny - dy);
            if (covered) {
                if (y < top) top = y;
                bottom = y;
            }
        }
        for (int y = top; y <= bottom; ++y) SetInk(s, x, y, false);
    }
    return s;
}

}  // namespace

// clang-format off

// ---- Tiles ----

constexpr Sprite SPRITE_WALL = Draw({
    "########",
    "##.#####",
    "##.#####",
    "........",
    "######.#",
    "######.#",
    "######.#",
    "........",
});

constexpr Sprite SPRITE_LADDER = Draw({
    ".#....#.",
    ".#....#.",
    ".#....#.",
    ".#....#.",
    ".######.",
    ".#....#.",
    ".#....#.",
    ".#....#.",
});

constexpr Sprite SPRITE_EGG = Draw({
    "........",
    "...##...",
    "..####..",
    "..####..",
    "..####..",
    "..####..",
    "..####..",
    "...##...",
});

constexpr Sprite SPRITE_GRAIN = Draw({
    "........",
    "........",
    "....#...",
    "...#.#..",
    "..#.#.#.",
    ".#.#.#..",
    "#.#.#.#.",
    "########",
});

constexpr Sprite SPRITE_LIFT = Draw({
    "################",
    "#..#..#..#..#..#",
    ".##.##.##.##.##.",
    "################",
});

// ---- The farmer: 8 x 16, the foot point under column 3 ----

constexpr Sprite SPRITE_PLAYER_R = Draw({
    "...##...",
    "..####..",
    ".#######",
    "..###...",
    "..##.#..",
    "..#####.",
    "...###..",
    "...##...",
    "..####..",
    ".######.",
    ".#.##.#.",
    ".#.##.#.",
    "..####..",
    "..#..#..",
    "..#..#..",
    "..##.##.",
});

constexpr Sprite SPRITE_PLAYER_R2 = Draw({
    "...##...",
    "..####..",
    ".#######",
    "..###...",
    "..##.#..",
    "..#####.",
    "...###..",
    "...##...",
    "..####..",
    ".#####..",
    ".#.###..",
    ".#.##.#.",
    "..####..",
    ".##..##.",
    ".#....#.",
    "##....##",
});

constexpr Sprite SPRITE_PLAYER_R3 = Draw({
    "...##...",
    "..####..",
    ".#######",
    "..###...",
    "..##.#..",
    "..#####.",
    "...###..",
    "...##...",
    "..####..",
    "..####..",
    "..#####.",
    "..###.#.",
    "..####..",
    "..#.##..",
    "..#..##.",
    ".##.....",
});

constexpr Sprite SPRITE_PLAYER_L = Mirror(SPRITE_PLAYER_R);
constexpr Sprite SPRITE_PLAYER_L2 = Mirror(SPRITE_PLAYER_R2);
constexpr Sprite SPRITE_PLAYER_L3 = Mirror(SPRITE_PLAYER_R3);

// Climbing, seen from behind.
constexpr Sprite SPRITE_PLAYER_UP = Draw({
    "...##...",
    "..####..",
    ".######.",
    "..####..",
    "..####..",
    "#..##..#",
    "#.####.#",
    ".######.",
    "..####..",
    "..####..",
    "..####..",
    "..####..",
    "..#..#..",
    "..#..#..",
    "..#..#..",
    ".##..##.",
});

constexpr Sprite SPRITE_PLAYER_UP2 = Draw({
    "...##...",
    "..####..",
    ".######.",
    "#.####..",
    "#.####..",
    "#..##...",
    ".######.",
    "..####.#",
    "..####.#",
    "..####..",
    "..####..",
    "..####..",
    "..#..#..",
    ".##..#..",
    ".....#..",
    ".....##.",
});

constexpr Sprite SPRITE_PLAYER_UP3 = Mirror(SPRITE_PLAYER_UP2);

// ---- The big duck: 16 x 24, flying ----

constexpr Sprite SPRITE_BIGDUCK_R1 = Draw({
    "................",
    ".#..............",
    ".##.............",
    "..##............",
    "..###...........",
    "..####..........",
    "...####....###..",
    "...#####..#####.",
    "....#####.##.##.",
    "....#####.######",
    "##...####.####..",
    "###..#########..",
    ".##############.",
    "..############..",
    "...##########...",
    "....########....",
    "......#..#......",
    ".....##.##......",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
});

constexpr Sprite SPRITE_BIGDUCK_R2 = Draw({
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "...........###..",
    "..........#####.",
    "..........##.##.",
    "..........######",
    "##........####..",
    "###..#########..",
    ".##############.",
    "..############..",
    "...####...####..",
    "....##.####.....",
    "......#####.....",
    "......####......",
    ".....####.......",
    ".....###........",
    "....###.........",
    "....##..........",
    "...##...........",
    "................",
});

constexpr Sprite SPRITE_BIGDUCK_L1 = Mirror(SPRITE_BIGDUCK_R1);
constexpr Sprite SPRITE_BIGDUCK_L2 = Mirror(SPRITE_BIGDUCK_R2);

// ---- The cage: 24 x 48, drawn at (0, 220); the caged big duck sits at column 4, row 16 ----

constexpr Sprite SPRITE_CAGE_OPEN = Draw({
    "..........####..........",
    ".........#....#.........",
    "..........####..........",
    "...........##...........",
    "........########........",
    "......##.#....#.##......",
    ".....#..#..##..#..#.....",
    "....#..#...##...#..#....",
    "...#..#....##....#..#...",
    "..#..#.....##.....#..#..",
    ".#..#......##......#..#.",
    ".#..#......##......#..#.",
    "########################",
    "########################",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    ".#...#...#....#...#...#.",
    "########################",
    "########################",
    ".#....................#.",
    ".#....................#.",
    "##....................##",
    "........................",
});

constexpr Sprite SPRITE_CAGE_CLOSED =
    CutOut(SPRITE_CAGE_OPEN, SPRITE_BIGDUCK_R1, SPRITE_BIGDUCK_R2, 4, 16);

// ---- Ducks: 8 x 20 (the second climbing pose 8 x 22), feet in the bottom row ----

constexpr Sprite SPRITE_DUCK_R = Draw({
    "........",
    "....##..",
    "...####.",
    "...##.#.",
    "...#####",
    "....####",
    "....##..",
    "....##..",
    "....##..",
    "#...###.",
    "##..####",
    "###.####",
    "####.###",
    "#####..#",
    ".######.",
    "..####..",
    "....#...",
    "....#...",
    "....#...",
    "...####.",
});

constexpr Sprite SPRITE_DUCK_R2 = Draw({
    "........",
    "....##..",
    "...####.",
    "...##.#.",
    "...#####",
    "....####",
    "....##..",
    "....##..",
    "....##..",
    "#...###.",
    "##..####",
    "###.####",
    "####.###",
    "#####..#",
    ".######.",
    "..####..",
    "...#.#..",
    "..#...#.",
    ".#....#.",
    "##....##",
});

constexpr Sprite SPRITE_DUCK_L = Mirror(SPRITE_DUCK_R);
constexpr Sprite SPRITE_DUCK_L2 = Mirror(SPRITE_DUCK_R2);

// Climbing, seen from behind.
constexpr Sprite SPRITE_DUCK_UP = Draw({
    "........",
    "...##...",
    "..####..",
    "..####..",
    "...##...",
    "...##...",
    "...##...",
    "..####..",
    "#.####.#",
    "##.##.##",
    ".######.",
    "..####..",
    "..####..",
    "..####..",
    "...##...",
    "..#..#..",
    "..#..#..",
    ".##..#..",
    ".....#..",
    ".....##.",
});

constexpr Sprite SPRITE_DUCK_UP2 = Draw({
    "........",
    "...##...",
    "..####..",
    "..####..",
    "...##...",
    "#..##...",
    "#..##...",
    ".#####..",
    "..####..",
    "..####.#",
    "..#####.",
    "..####..",
    "..####..",
    "..####..",
    "...##...",
    "..#..#..",
    ".##..#..",
    ".....#..",
    ".....#..",
    ".....#..",
    ".....#..",
    ".....##.",
});

// Eating, facing right: the body stays in the left half, the head goes down to the grain
// in the right half.
constexpr Sprite SPRITE_DUCK_EAT_R = Draw({
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "#...............",
    "##..####........",
    "###.#####.......",
    "####.#####......",
    "#####..####.....",
    ".######.####....",
    "..####...####...",
    "....#.....####..",
    "....#.....##.#..",
    "....#.....######",
    "...####.....###.",
});

constexpr Sprite SPRITE_DUCK_EAT_R2 = Draw({
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "#...............",
    "##..####........",
    "###.#####.......",
    "####.#######....",
    "#####..#####....",
    ".######..####...",
    "..####....##.#..",
    "....#.....######",
    "....#.......##..",
    "....#...........",
    "...####.........",
});

constexpr Sprite SPRITE_DUCK_EAT_L = Mirror(SPRITE_DUCK_EAT_R);
constexpr Sprite SPRITE_DUCK_EAT_L2 = Mirror(SPRITE_DUCK_EAT_R2);

// ---- The score line: labels in inverse video, letters left clear ----

constexpr Sprite SPRITE_SCORE = Draw({
    "########################",
    "##..##..##.##..##...####",
    "#.###.###.#.#.#.#.######",
    "#.###.###.#.#.#.#.######",
    "##.##.###.#.#..##..#####",
    "###.#.###.#.#.#.#.######",
    "###.#.###.#.#.#.#.######",
    "#..###..##.##.#.#...####",
    "########################",
});

constexpr Sprite SPRITE_BLANK = Draw({
    "###############################.",
    "###############################.",
    "###############################.",
    "###############################.",
    "###############################.",
    "###############################.",
    "###############################.",
    "###############################.",
    "###############################.",
});

constexpr Sprite SPRITE_PLAYER = Draw({
    "################################",
    "#..##.####.##.#.#...#..#########",
    "#.#.#.###.#.#.#.#.###.#.########",
    "#.#.#.###.#.#.#.#.###.#.########",
    "#..##.###...##.##..##..#########",
    "#.###.###.#.##.##.###.#.########",
    "#.###.###.#.##.##.###.#.########",
    "#.###...#.#.##.##...#.#.########",
    "################################",
});

constexpr Sprite SPRITE_LEVEL = Draw({
    "######################################..",
    "#.###...#.#.#...#.####################..",
    "#.###.###.#.#.###.####################..",
    "#.###.###.#.#.###.####################..",
    "#.###..##.#.#..##.####################..",
    "#.###.###.#.#.###.####################..",
    "#.###.####.##.###.####################..",
    "#...#...##.##...#...##################..",
    "######################################..",
});

constexpr Sprite SPRITE_BONUS = Draw({
    "############################################....",
    "#..###.##.##.#.#.##..#######################....",
    "#.#.#.#.#..#.#.#.#.#########################....",
    "#.#.#.#.#..#.#.#.#.#########################....",
    "#..##.#.#.#..#.#.##.########################....",
    "#.#.#.#.#.#..#.#.###.#######################....",
    "#.#.#.#.#.##.#.#.###.#######################....",
    "#..###.##.##.#...#..########################....",
    "############################################....",
});

constexpr Sprite SPRITE_TIME = Draw({
    "##################################......",
    "#...#.#.###.#...##################......",
    "##.##.#..#..#.####################......",
    "##.##.#.#.#.#.####################......",
    "##.##.#.#.#.#..###################......",
    "##.##.#.###.#.####################......",
    "##.##.#.###.#.####################......",
    "##.##.#.###.#...##################......",
    "##################################......",
});

// The label of the pause banner, in the score line's lettering.
constexpr Sprite SPRITE_PAUSED = Draw({
    "#########################.......",
    "#..###.##.#.##..#...#..##.......",
    "#.#.#.#.#.#.#.###.###.#.#.......",
    "#.#.#.#.#.#.#.###.###.#.#.......",
    "#..##...#.#.##.##..##.#.#.......",
    "#.###.#.#.#.###.#.###.#.#.......",
    "#.###.#.#.#.###.#.###.#.#.......",
    "#.###.#.#...#..##...#..##.......",
    "#########################.......",
});

// The heading of the table of the best games, in the same lettering.
constexpr Sprite SPRITE_BEST = Draw({
    "#################.......",
    "#..##...##..#...#.......",
    "#.#.#.###.####.##.......",
    "#.#.#.###.####.##.......",
    "#..##..###.###.##.......",
    "#.#.#.#####.##.##.......",
    "#.#.#.#####.##.##.......",
    "#..##...#..###.##.......",
    "#################.......",
});

// The mark of a game helped along (a level skipped, a rewind): an A, drawn as the digits are.
constexpr Sprite SPRITE_ASSISTED =
    Draw({"..#.....", ".#.#....", ".#.#....", ".###....", ".#.#....", ".#.#....", ".#.#...."});

// One per life left, four units apart.
constexpr Sprite SPRITE_HAT = Draw({
    ".#......",
    "###.....",
    "........",
});

// Digits: the glyph in columns 1 to 3, placed five units apart.
constexpr Sprite sprite_digit[10] = {
    Draw({"..#.....", ".#.#....", ".#.#....", ".#.#....", ".#.#....", ".#.#....", "..#....."}),
    Draw({"..#.....", ".##.....", "..#.....", "..#.....", "..#.....", "..#.....", ".###...."}),
    Draw({"..#.....", ".#.#....", "...#....", "..#.....", ".#......", ".#......", ".###...."}),
    Draw({"..#.....", ".#.#....", "...#....", "..##....", "...#....", ".#.#....", "..#....."}),
    Draw({"...#....", "..##....", ".#.#....", ".#.#....", ".###....", "...#....", "...#...."}),
    Draw({".###....", ".#......", ".##.....", "...#....", "...#....", ".#.#....", "..#....."}),
    Draw({"..##....", ".#......", ".#......", ".##.....", ".#.#....", ".#.#....", "..#....."}),
    Draw({".###....", "...#....", "...#....", "..#.....", "..#.....", "..#.....", "..#....."}),
    Draw({"..#.....", ".#.#....", ".#.#....", "..#.....", ".#.#....", ".#.#....", "..#....."}),
    Draw({"..#.....", ".#.#....", ".#.#....", "..##....", "...#....", "...#....", ".##....."}),
};

// clang-format on

const Sprite *const sprite_duck[10] = {
    &SPRITE_DUCK_R,     &SPRITE_DUCK_R2,     &SPRITE_DUCK_L,     &SPRITE_DUCK_L2,
    &SPRITE_DUCK_UP,    &SPRITE_DUCK_UP2,    &SPRITE_DUCK_EAT_R, &SPRITE_DUCK_EAT_R2,
    &SPRITE_DUCK_EAT_L, &SPRITE_DUCK_EAT_L2,
};
const Sprite *const sprite_player_r[4] = {&SPRITE_PLAYER_R, &SPRITE_PLAYER_R2, &SPRITE_PLAYER_R,
                                          &SPRITE_PLAYER_R3};
const Sprite *const sprite_player_l[4] = {&SPRITE_PLAYER_L, &SPRITE_PLAYER_L2, &SPRITE_PLAYER_L,
                                          &SPRITE_PLAYER_L3};
const Sprite *const sprite_player_up[4] = {&SPRITE_PLAYER_UP, &SPRITE_PLAYER_UP2, &SPRITE_PLAYER_UP,
                                           &SPRITE_PLAYER_UP3};
