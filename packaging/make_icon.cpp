// Paints the desktop icon from the game's own sprites: a duck and the farmer facing each other on
// a wall, on a black tile with rounded corners, and writes it as an RGBA PNG.
//
// Usage: make_icon SIZE OUT.png   (SIZE 16 to 512 pixels, square)
//
// The picture is laid out on a 32 x 32 grid of screen units where, as in the game, a sprite pixel
// is two units wide and one high. Each output pixel takes the share of every grid cell it
// covers, so sizes that are not a multiple of 32 (48) come out evenly rather than with doubled
// rows and columns.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "files.h"
#include "png_write.h"
#include "sprites.h"

namespace {

constexpr int kGrid = 32;

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kCyan{0, 255, 255};

// The design: one colour per grid cell, black where nothing is drawn.
struct Design {
    Rgb cell[kGrid][kGrid];  // [y][x]
};

bool Bit(const Sprite &s, int x, int y) {
    return (s.bits[y * (s.width / 8) + x / 8] >> (7 - x % 8)) & 1;
}

// Sprite pixel (col, row) covers grid cells (2 col, row) and (2 col + 1, row). `rows` limits how
// many of the sprite's rows are used.
void Put(Design &d, const Sprite &s, int col, int row, Rgb ink, int rows = 255) {
    for (int y = 0; y < std::min<int>(s.height, rows); ++y)
        for (int x = 0; x < s.width; ++x) {
            const int gx = 2 * (col + x), gy = row + y;
            if (!Bit(s, x, y) || gy < 0 || gy >= kGrid || gx < 0 || gx >= kGrid) continue;
            d.cell[gy][gx] = ink;
            if (gx + 1 < kGrid) d.cell[gy][gx + 1] = ink;
        }
}

Design Compose() {
    Design d;
    for (auto &row : d.cell)
        for (auto &c : row) c = kBlack;
    // Feet on row 23, the wall's top brick row right under them, as on a platform in the game.
    Put(d, SPRITE_DUCK_R, 0, 23 - (SPRITE_DUCK_R.height - 1), kCyan);
    Put(d, SPRITE_PLAYER_L, 8, 23 - (SPRITE_PLAYER_L.height - 1), kYellow);
    Put(d, SPRITE_WALL, 0, 24, kGreen, 7);
    Put(d, SPRITE_WALL, 8, 24, kGreen, 7);
    return d;
}

// How much of the unit square at (x, y) in grid units lies inside the black tile, a square of
// the whole grid with corners rounded to radius `radius`. Estimated on a 4 x 4 pattern.
double TileCover(double x0, double y0, double w, double h, double radius) {
    int inside = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const double x = x0 + (i + 0.5) * w / 4, y = y0 + (j + 0.5) * h / 4;
            const double cx = std::clamp(x, radius, kGrid - radius);
            const double cy = std::clamp(y, radius, kGrid - radius);
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) ++inside;
        }
    return inside / 16.0;
}

// Straight (not premultiplied) RGBA rows of a size x size picture.
std::vector<uint8_t> Render(const Design &d, int size) {
    std::vector<uint8_t> px(size_t(size) * size * 4);
    const double step = double(kGrid) / size;  // grid units per output pixel
    for (int oy = 0; oy < size; ++oy)
        for (int ox = 0; ox < size; ++ox) {
            const double x0 = ox * step, y0 = oy * step, x1 = x0 + step, y1 = y0 + step;
            double r = 0, g = 0, b = 0;
            for (int gy = int(y0); gy < kGrid && gy < y1; ++gy)
                for (int gx = int(x0); gx < kGrid && gx < x1; ++gx) {
                    const double share = (std::min<double>(gx + 1, x1) - std::max<double>(gx, x0)) *
                                         (std::min<double>(gy + 1, y1) - std::max<double>(gy, y0)) /
                                         (step * step);
                    r += share * d.cell[gy][gx].r;
                    g += share * d.cell[gy][gx].g;
                    b += share * d.cell[gy][gx].b;
                }
            const double a = TileCover(x0, y0, step, step, 3.0);
            uint8_t *p = &px[(size_t(oy) * size + ox) * 4];
            p[0] = uint8_t(std::lround(std::min(255.0, r)));
            p[1] = uint8_t(std::lround(std::min(255.0, g)));
            p[2] = uint8_t(std::lround(std::min(255.0, b)));
            p[3] = uint8_t(std::lround(255 * a));
        }
    return px;
}

}  // namespace

int main(int argc, char **argv) {
    files::keep_standard_descriptors_open();
    if (argc != 3) {
        std::fprintf(stderr, "Usage: make_icon SIZE OUT.png\n");
        return 1;
    }
    char *end = nullptr;
    const long size = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || size < 16 || size > 512) {
        std::fprintf(stderr, "make_icon: size must be 16 to 512, not %s\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> rgba = Render(Compose(), int(size));
    if (!png::Write(argv[2], rgba.data(), int(size), int(size), 4, "make_icon")) return 1;
    return 0;
}
