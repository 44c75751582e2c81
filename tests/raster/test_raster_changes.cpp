// The parts of the picture the drawing callbacks changed, which coopwell-sdl copies and presents
// instead of the whole window: they must cover every changed pixel, and stay small in play.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "raster.h"
#include "testfront.h"

namespace {

std::vector<PictureRect> take() {
    PictureRect rects[MAX_CHANGED_RECTS];
    int n = take_changed_rects(rects);
    return std::vector<PictureRect>(rects, rects + n);
}

std::string text(const std::vector<PictureRect> &rects) {
    std::string out;
    for (const PictureRect &r : rects)
        out += "(" + std::to_string(r.x0) + "," + std::to_string(r.y0) + "," +
               std::to_string(r.x1) + "," + std::to_string(r.y1) + ")";
    return out;
}

// An 8 x 8 block of set bits, to draw at chosen places.
const Sprite block = {8, 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

struct Place {
    int x, y;  // playfield position of the block's top-left corner (row 255 - y at the top)
};
struct ChangeCase {
    const char *name;
    std::vector<Place> draws;
    const char *rects;
};

const ChangeCase change_cases[] = {
    {"nothing drawn", {}, ""},
    {"one block", {{10, 100}}, "(10,155,18,163)"},
    {"drawn and erased is still a change", {{10, 100}, {10, 100}}, "(10,155,18,163)"},
    {"a step apart: one rectangle", {{10, 100}, {11, 100}}, "(10,155,19,163)"},
    {"close by: joined", {{10, 100}, {22, 100}}, "(10,155,30,163)"},
    {"far apart: two rectangles", {{10, 100}, {100, 20}}, "(10,155,18,163)(100,235,108,243)"},
    {"a third joining two others", {{10, 100}, {32, 100}, {21, 100}}, "(10,155,40,163)"},
    {"cut at the left edge", {{-3, 100}}, "(0,155,5,163)"},
    {"cut at the top", {{50, 259}}, "(50,0,58,4)"},
    {"cut at the bottom", {{50, 3}}, "(50,252,58,256)"},
    {"wholly outside", {{50, 270}, {-20, 50}, {170, 50}}, ""},
};

TEST(RasterChanges, RectanglesOfTheDrawnSprites) {
    for (const ChangeCase &c : change_cases) {
        SCOPED_TRACE(c.name);
        ClearScreen();
        take();
        EXPECT_FALSE(picture_changed());
        for (const Place &p : c.draws) Do_RenderSprite(p.x, p.y, &block, INK_WALL);
        // A late frame shows nothing, and counts a picture left out only when it changed one.
        EXPECT_EQ(picture_changed(), *c.rects != 0);
        EXPECT_EQ(text(take()), c.rects);
        EXPECT_FALSE(picture_changed());
        EXPECT_EQ(text(take()), "");  // taken: forgotten
    }
}

TEST(RasterChanges, AClearedPictureIsChangedEverywhere) {
    ClearScreen();
    take();
    Do_RenderSprite(10, 100, &block, INK_WALL);
    ClearScreen();
    Do_RenderSprite(10, 100, &block, INK_WALL);
    EXPECT_EQ(text(take()), "(0,0,160,256)");
}

TEST(RasterChanges, ManyScatteredChangesBecomeTheWholePicture) {
    ClearScreen();
    take();
    for (int i = 0; i < MAX_CHANGED_RECTS + 1; i++)
        Do_RenderSprite(16 * (i % 10), 20 * (i / 10) + 20, &block, INK_WALL);
    EXPECT_EQ(text(take()), "(0,0,160,256)");
}

TEST(RasterChanges, WindowRows) {
    const struct {
        int row, aspect_hack, window;
    } cases[] = {
        {0, 0, 0},   {100, 0, 100}, {256, 0, 256}, {0, 1, 0},         {7, 1, 0},     {19, 1, 12},
        {22, 1, 12}, {33, 1, 22},   {34, 1, 22},   {251, 1, 240 - 1}, {252, 1, 240}, {256, 1, 240},
    };
    for (const auto &c : cases)
        EXPECT_EQ(window_row(c.row, c.aspect_hack), c.window)
            << "row " << c.row << " aspect " << c.aspect_hack;
}

// Real play through the session: a window kept up to date by copying only the changed rectangles
// is, after every frame, the window a whole copy gives.
TEST(RasterChanges, CopyingOnlyTheChangesKeepsTheWindowRight) {
    for (int aspect_hack : {1, 0}) {
        const int scale = aspect_hack ? 2 : 1;
        const int width = 320 * scale, height = (aspect_hack ? 240 : 256) * scale;
        const int pitch = width + 8;
        std::vector<uint8_t> window(size_t(pitch) * height, 0xEE), whole(window);
        long bad_frames = 0, play_frames = 0;
        double play_area = 0;
        player_sprite = nullptr;
        auto per_frame = [&](long frame) {
            PictureRect rects[MAX_CHANGED_RECTS];
            int n = take_changed_rects(rects);
            long area = 0;
            for (int i = 0; i < n; i++) {
                copy_picture_rect(window.data(), pitch, scale, aspect_hack, rects[i]);
                area += long(rects[i].x1 - rects[i].x0) * (rects[i].y1 - rects[i].y0);
            }
            copy_picture(whole.data(), pitch, scale, aspect_hack);
            for (int y = 0; y < height; y++) {
                if (std::memcmp(&window[size_t(y) * pitch], &whole[size_t(y) * pitch], width)) {
                    if (bad_frames++ < 3) ADD_FAILURE() << "frame " << frame << " window row " << y;
                    break;
                }
            }
            // A frame that did not start a level: the changes of play.
            if (area < PICTURE_WIDTH * PICTURE_HEIGHT) {
                play_frames++;
                play_area += double(area) / (PICTURE_WIDTH * PICTURE_HEIGHT);
            }
        };
        testfront::replay(testfront::random_script(7, 6000), 6000, per_frame, &raster_4bit);
        EXPECT_EQ(bad_frames, 0) << "aspect " << aspect_hack;
        ASSERT_GT(play_frames, 5000);
        // Moving things cover a few percent of the picture.
        EXPECT_LT(play_area / play_frames, 0.05) << "aspect " << aspect_hack;
    }
}

}  // namespace
