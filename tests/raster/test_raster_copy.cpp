// The enlarged copy of the picture to an 8-bit window surface, and the palette.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "raster.h"

namespace {

// A surface with a few spare bytes at the end of every row and after the last, as SDL may pad
// them: the copy must write exactly the window's bytes.
struct Surface {
    int width, height, pitch;
    std::vector<uint8_t> bytes;
    Surface(int w, int h) : width(w), height(h), pitch(w + 24), bytes(pitch * (h + 1), 0xEE) {}
    uint8_t at(int x, int y) const { return bytes[y * pitch + x]; }
};

// Each pixel its own value (mod 16) so that a row or column taken from the wrong place shows.
void fill_pattern() {
    for (int r = 0; r < PICTURE_HEIGHT; r++)
        for (int c = 0; c < PICTURE_WIDTH; c++)
            pixels[r][c] = static_cast<uint8_t>((r * 5 + c) & 15);
}

std::vector<int> shown_rows(int aspect_hack) {
    std::vector<int> rows;
    for (int r = 0; r < PICTURE_HEIGHT; r++)
        if (!aspect_hack || !row_left_out(r)) rows.push_back(r);
    return rows;
}

// "" when every window pixel is the picture pixel it enlarges and no padding byte was touched.
std::string check_copy(int scale, int aspect_hack) {
    std::vector<int> rows = shown_rows(aspect_hack);
    Surface s(320 * scale, static_cast<int>(rows.size()) * scale);
    copy_picture(s.bytes.data(), s.pitch, scale, aspect_hack);
    for (int y = 0; y < s.height + 1; y++)
        for (int x = 0; x < s.pitch; x++) {
            uint8_t got = s.bytes[y * s.pitch + x];
            uint8_t want = 0xEE;
            if (y < s.height && x < s.width) want = pixels[rows[y / scale]][x / (2 * scale)];
            if (got != want)
                return "scale " + std::to_string(scale) + " aspect " + std::to_string(aspect_hack) +
                       ": window (" + std::to_string(x) + "," + std::to_string(y) + ") got " +
                       std::to_string(got) + " want " + std::to_string(want);
        }
    return "";
}

TEST(RasterCopy, SixteenRowsAreLeftOutToFitTwoHundredAndFortyRows) {
    std::vector<int> out;
    for (int r = 0; r < PICTURE_HEIGHT; r++)
        if (row_left_out(r)) out.push_back(r);
    EXPECT_EQ(out, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 19, 20, 21, 32, 33, 252, 253, 254, 255}));
}

TEST(RasterCopy, EveryPictureRowAndColumnLandsWhereItShould) {
    fill_pattern();
    for (int scale : {1, 2, 3, 9})
        for (int aspect : {0, 1}) EXPECT_EQ(check_copy(scale, aspect), "");
}

TEST(RasterCopy, DefaultWindowShowsRow7FirstOnWindowRows0And1) {
    std::memset(pixels, 0, sizeof pixels);
    pixels[7][0] = 3;
    pixels[6][1] = 2;  // left out
    Surface s(640, 480);
    copy_picture(s.bytes.data(), s.pitch, 2, 1);
    for (int y : {0, 1})
        for (int x : {0, 1, 2, 3}) EXPECT_EQ(s.at(x, y), 3) << x << "," << y;
    EXPECT_EQ(s.at(4, 0), 0);
    EXPECT_EQ(s.at(0, 2), 0);
    // Row 251, the last shown, fills the last two window rows.
    pixels[251][159] = 9;
    copy_picture(s.bytes.data(), s.pitch, 2, 1);
    EXPECT_EQ(s.at(639, 479), 9);
    EXPECT_EQ(s.at(636, 478), 9);
    EXPECT_EQ(s.at(635, 478), 0);
    EXPECT_EQ(s.at(639, 477), 0);
}

TEST(RasterCopy, ScaleThreeMakesSixByThreeBlocks) {
    std::memset(pixels, 0, sizeof pixels);
    pixels[100][50] = 5;
    Surface s(960, 768);
    copy_picture(s.bytes.data(), s.pitch, 3, 0);
    int count = 0;
    for (int y = 0; y < 768; y++)
        for (int x = 0; x < 960; x++)
            if (s.at(x, y) == 5) {
                count++;
                EXPECT_GE(x, 300);
                EXPECT_LT(x, 306);
                EXPECT_GE(y, 300);
                EXPECT_LT(y, 303);
            }
    EXPECT_EQ(count, 18);
}

TEST(RasterCopy, BottomLeftPixelAtScaleOneWithAllRowsIsTheFirstTwoOfWindowRow255) {
    std::memset(pixels, 0, sizeof pixels);
    pixels[255][0] = 1;
    Surface s(320, 256);
    copy_picture(s.bytes.data(), s.pitch, 1, 0);
    int count = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 320; x++) count += s.at(x, y) != 0;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(s.at(0, 255), 1);
    EXPECT_EQ(s.at(1, 255), 1);
}

TEST(RasterPalette, InksShowAsTheirColoursOverlapsIncluded) {
    struct Rgb {
        uint8_t r, g, b;
        bool operator==(const Rgb &) const = default;
    };
    const Rgb black{0, 0, 0}, yellow{255, 255, 0}, purple{255, 0, 255}, green{0, 255, 0},
        cyan{0, 255, 255};
    const Rgb want[16] = {black, yellow, purple, green, yellow, yellow, yellow, yellow,
                          cyan,  cyan,   cyan,   cyan,  yellow, yellow, yellow, yellow};
    for (int i = 0; i < 16; i++) {
        Rgb got{raster_palette[i][0], raster_palette[i][1], raster_palette[i][2]};
        EXPECT_TRUE(got == want[i]) << "index " << i;
    }
    // The farmer over an egg, a ladder or a wall stays yellow; a duck over them stays cyan.
    for (int under : {INK_EGG, INK_LINE, INK_WALL}) {
        EXPECT_TRUE(
            (Rgb{raster_palette[INK_FARMER ^ under][0], raster_palette[INK_FARMER ^ under][1],
                 raster_palette[INK_FARMER ^ under][2]} == yellow));
        EXPECT_TRUE((Rgb{raster_palette[INK_DUCK ^ under][0], raster_palette[INK_DUCK ^ under][1],
                         raster_palette[INK_DUCK ^ under][2]} == cyan));
    }
}

}  // namespace
