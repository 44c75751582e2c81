// Renders the whole sprite set to a PNG, large, in the colours the game shows them in: a sheet
// of every bitmap, and below it a made-up screen drawn the way the software raster front-end
// draws (exclusive-or of inks into a 4-bit picture, shown through its palette), so the art can
// be judged in place, at the game's wide-pixel aspect.
//
// Usage: render_sprites OUT.png [SCALE]   (SCALE 1 to 16, default 4: a pixel is 2*SCALE wide)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files.h"
#include "png_write.h"
#include "sprites.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kPurple{255, 0, 255};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kCyan{0, 255, 255};
constexpr Rgb kBackdrop{40, 40, 48};  // marks each sprite's full rectangle on the sheet
constexpr Rgb kPaper{16, 16, 20};

// The raster front-end's palette: index = exclusive-or of the inks drawn on a pixel.
constexpr Rgb kPalette[16] = {kBlack, kYellow, kPurple, kGreen, kYellow, kYellow, kYellow, kYellow,
                              kCyan,  kCyan,   kCyan,   kCyan,  kYellow, kYellow, kYellow, kYellow};
enum Ink { kInkEgg = 1, kInkScore = 2, kInkWall = 3, kInkFarmer = 4, kInkDuck = 8 };

struct Image {
    int w = 0, h = 0;
    std::vector<Rgb> px;
    Image(int width, int height, Rgb fill) : w(width), h(height), px(size_t(w) * h, fill) {}
    void Fill(int x, int y, int fw, int fh, Rgb c) {
        for (int j = y; j < y + fh; ++j)
            for (int i = x; i < x + fw; ++i)
                if (i >= 0 && j >= 0 && i < w && j < h) px[size_t(j) * w + i] = c;
    }
};

bool Bit(const Sprite &s, int x, int y) {
    return (s.bits[y * (s.width / 8) + x / 8] >> (7 - x % 8)) & 1;
}

// ---- The sheet ----

struct Entry {
    const Sprite *sprite;
    Rgb ink;
    Rgb back;
};

// Draws one sprite with each of its pixels 2*scale wide and scale high.
void Blit(Image &img, int x0, int y0, const Sprite &s, Rgb ink, Rgb back, int scale) {
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            img.Fill(x0 + 2 * scale * x, y0 + scale * y, 2 * scale, scale,
                     Bit(s, x, y) ? ink : back);
}

// Lays the groups out in rows; returns the height used.
int DrawSheet(Image *img, const std::vector<std::vector<Entry>> &groups, int scale) {
    const int gap = 3 * scale, margin = 4 * scale;
    int y = margin;
    for (const auto &group : groups) {
        int x = margin, tallest = 0;
        for (const Entry &e : group) {
            const int w = 2 * scale * e.sprite->width, h = scale * e.sprite->height;
            if (img) Blit(*img, x, y, *e.sprite, e.ink, e.back, scale);
            x += w + 2 * gap;
            if (h > tallest) tallest = h;
        }
        y += tallest + 3 * gap;
    }
    return y;
}

int SheetWidth(const std::vector<std::vector<Entry>> &groups, int scale) {
    const int gap = 3 * scale, margin = 4 * scale;
    int widest = 0;
    for (const auto &group : groups) {
        int x = margin;
        for (const Entry &e : group) x += 2 * scale * e.sprite->width + 2 * gap;
        if (x > widest) widest = x;
    }
    return widest + margin;
}

// ---- A made-up screen, drawn like the raster front-end ----

struct Picture {
    uint8_t px[256][160] = {};
    // Exclusive-ors the sprite's ink at playfield (x, y), y growing upward; clipped.
    void Draw(int x, int y, const Sprite &s, int ink) {
        for (int r = 0; r < s.height; ++r) {
            const int row = 255 - y + r;
            if (row < 0 || row > 255) continue;
            for (int c = 0; c < s.width; ++c)
                if (Bit(s, c, r) && x + c >= 0 && x + c < 160) px[row][x + c] ^= uint8_t(ink);
        }
    }
    void Digit(int x, int y, int d) { Draw(x, y, sprite_digit[d], kInkScore); }
    void Tile(int col, int row, const Sprite &s, int ink) { Draw(8 * col, 8 * row + 7, s, ink); }
};

void BuildScene(Picture &p) {
    // Score line.
    p.Draw(0, 248, SPRITE_SCORE, kInkScore);
    p.Draw(27, 248, SPRITE_BLANK, kInkScore);
    const int score[6] = {0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 6; ++i) p.Digit(28 + 5 * i, 247, score[i]);
    for (int j = 0; j < 4; ++j) p.Draw(27 + 4 * j, 238, SPRITE_HAT, kInkFarmer);
    p.Draw(0, 232, SPRITE_PLAYER, kInkScore);
    p.Digit(27, 231, 1);
    p.Draw(36, 232, SPRITE_LEVEL, kInkScore);
    p.Digit(59, 231, 1);
    p.Digit(64, 231, 2);
    p.Digit(69, 231, 3);
    p.Draw(78, 232, SPRITE_BONUS, kInkScore);
    p.Digit(102, 231, 6);
    p.Digit(107, 231, 7);
    p.Digit(112, 231, 8);
    p.Digit(117, 231, 0);
    p.Draw(126, 232, SPRITE_TIME, kInkScore);
    p.Digit(145, 231, 9);
    p.Digit(150, 231, 0);
    p.Digit(155, 231, 0);

    // Platforms, a ladder through two of them, eggs and grain.
    for (int c = 0; c < 20; ++c) p.Tile(c, 1, SPRITE_WALL, kInkWall);
    for (int c = 3; c < 14; ++c)
        if (c != 10) p.Tile(c, 7, SPRITE_WALL, kInkWall);
    for (int c = 6; c < 16; ++c)
        if (c != 10) p.Tile(c, 13, SPRITE_WALL, kInkWall);
    for (int c = 4; c < 14; ++c)
        if (c != 10) p.Tile(c, 19, SPRITE_WALL, kInkWall);
    for (int r = 1; r <= 21; ++r) p.Tile(10, r, SPRITE_LADDER, kInkScore);
    p.Tile(2, 2, SPRITE_EGG, kInkEgg);
    p.Tile(13, 2, SPRITE_EGG, kInkEgg);
    p.Tile(12, 20, SPRITE_EGG, kInkEgg);
    p.Tile(16, 2, SPRITE_GRAIN, kInkScore);
    p.Tile(8, 8, SPRITE_GRAIN, kInkScore);
    p.Tile(12, 14, SPRITE_GRAIN, kInkScore);
    p.Tile(4, 8, SPRITE_EGG, kInkEgg);

    // A lift shaft at column 18 with its two platforms.
    p.Draw(144, 60, SPRITE_LIFT, kInkEgg);
    p.Draw(144, 150, SPRITE_LIFT, kInkEgg);

    // The cage with the big duck inside, and a free one flying.
    p.Draw(0, 220, SPRITE_CAGE_CLOSED, kInkFarmer);
    p.Draw(4, 204, SPRITE_BIGDUCK_R1, kInkFarmer);
    p.Draw(112, 196, SPRITE_BIGDUCK_L2, kInkFarmer);

    // Farmers (feet on a platform: player_y = 8 * tiley + 16) in several poses.
    p.Draw(36, 32, SPRITE_PLAYER_R, kInkFarmer);
    p.Draw(48, 32, SPRITE_PLAYER_R2, kInkFarmer);
    p.Draw(60, 32, SPRITE_PLAYER_R3, kInkFarmer);
    p.Draw(88, 32, SPRITE_PLAYER_L2, kInkFarmer);
    p.Draw(80, 96, SPRITE_PLAYER_UP2, kInkFarmer);
    p.Draw(144, 76, SPRITE_PLAYER_L, kInkFarmer);  // riding a lift

    // Ducks (standing: y = 8 * tiley + 20).
    p.Draw(8, 36, SPRITE_DUCK_R, kInkDuck);
    p.Draw(128, 36, SPRITE_DUCK_EAT_L, kInkDuck);  // duck x 136, drawn 8 to its left
    p.Draw(104, 36, SPRITE_DUCK_L2, kInkDuck);
    p.Draw(56, 84, SPRITE_DUCK_EAT_R, kInkDuck);  // grain at column 8
    p.Draw(24, 84, SPRITE_DUCK_R2, kInkDuck);
    p.Draw(96, 132, SPRITE_DUCK_EAT_L2, kInkDuck);  // duck x 104, drawn 8 to its left
    p.Draw(80, 60, SPRITE_DUCK_UP, kInkDuck);
    p.Draw(80, 184, SPRITE_DUCK_UP2, kInkDuck);  // half-way up a tile
    p.Draw(40, 180, SPRITE_DUCK_L, kInkDuck);
}

void DrawPicture(Image &img, const Picture &p, int x0, int y0, int scale) {
    for (int row = 0; row < 256; ++row)
        for (int col = 0; col < 160; ++col)
            img.Fill(x0 + 2 * scale * col, y0 + scale * row, 2 * scale, scale,
                     kPalette[p.px[row][col] & 15]);
}

}  // namespace

int main(int argc, char **argv) {
    files::keep_standard_descriptors_open();
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: render_sprites OUT.png [SCALE]\n");
        return 2;
    }
    int scale = 4;
    if (argc == 3) {
        char *end = nullptr;
        const long v = std::strtol(argv[2], &end, 10);
        if (*argv[2] == '\0' || *end != '\0' || v < 1 || v > 16) {
            std::fprintf(stderr, "render_sprites: SCALE must be 1 to 16, not '%s'\n", argv[2]);
            return 2;
        }
        scale = int(v);
    }

    const Rgb b = kBackdrop;
    std::vector<Entry> digits;
    for (const Sprite &d : sprite_digit) digits.push_back({&d, kBlack, kPurple});
    const std::vector<std::vector<Entry>> groups = {
        {{&SPRITE_WALL, kGreen, b},
         {&SPRITE_LADDER, kPurple, b},
         {&SPRITE_EGG, kYellow, b},
         {&SPRITE_GRAIN, kPurple, b},
         {&SPRITE_LIFT, kYellow, b},
         {&SPRITE_HAT, kYellow, b}},
        digits,
        {{&SPRITE_PLAYER_R, kYellow, b},
         {&SPRITE_PLAYER_R2, kYellow, b},
         {&SPRITE_PLAYER_R3, kYellow, b},
         {&SPRITE_PLAYER_L, kYellow, b},
         {&SPRITE_PLAYER_L2, kYellow, b},
         {&SPRITE_PLAYER_L3, kYellow, b},
         {&SPRITE_PLAYER_UP, kYellow, b},
         {&SPRITE_PLAYER_UP2, kYellow, b},
         {&SPRITE_PLAYER_UP3, kYellow, b}},
        {{&SPRITE_DUCK_R, kCyan, b},
         {&SPRITE_DUCK_R2, kCyan, b},
         {&SPRITE_DUCK_L, kCyan, b},
         {&SPRITE_DUCK_L2, kCyan, b},
         {&SPRITE_DUCK_UP, kCyan, b},
         {&SPRITE_DUCK_UP2, kCyan, b}},
        {{&SPRITE_DUCK_EAT_R, kCyan, b},
         {&SPRITE_DUCK_EAT_R2, kCyan, b},
         {&SPRITE_DUCK_EAT_L, kCyan, b},
         {&SPRITE_DUCK_EAT_L2, kCyan, b}},
        {{&SPRITE_BIGDUCK_R1, kYellow, b},
         {&SPRITE_BIGDUCK_R2, kYellow, b},
         {&SPRITE_BIGDUCK_L1, kYellow, b},
         {&SPRITE_BIGDUCK_L2, kYellow, b},
         {&SPRITE_CAGE_CLOSED, kYellow, b},
         {&SPRITE_CAGE_OPEN, kYellow, b}},
        {{&SPRITE_SCORE, kPurple, b}, {&SPRITE_BLANK, kPurple, b}, {&SPRITE_PLAYER, kPurple, b}},
        {{&SPRITE_LEVEL, kPurple, b}, {&SPRITE_BONUS, kPurple, b}, {&SPRITE_TIME, kPurple, b}},
    };

    const int sheet_h = DrawSheet(nullptr, groups, scale);
    const int scene_w = 2 * scale * 160, scene_h = scale * 256;
    const int margin = 4 * scale;
    const int width = std::max(SheetWidth(groups, scale), scene_w + 2 * margin);
    Image img(width, sheet_h + scene_h + margin, kPaper);
    DrawSheet(&img, groups, scale);

    static Picture scene;
    BuildScene(scene);
    DrawPicture(img, scene, margin, sheet_h, scale);

    std::vector<uint8_t> rgb;
    rgb.reserve(img.px.size() * 3);
    for (const Rgb &c : img.px) rgb.insert(rgb.end(), {c.r, c.g, c.b});
    if (!png::Write(argv[1], rgb.data(), img.w, img.h, 3, "render_sprites")) return 1;
    return 0;
}
