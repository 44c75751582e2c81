// PNG output: what libpng writes reads back as the same pixels, compressed, and files are
// written whole or not at all.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "png_write.h"

namespace {

namespace fs = std::filesystem;

// Zero width and height with no samples stand for a failed read, so the caller's size checks fail
// without a separate flag.
struct Decoded {
    int width = 0, height = 0;
    std::vector<uint8_t> samples;
};

// Read back through libpng's simplified reader, in the format the picture was written.
Decoded decode(const std::vector<uint8_t> &file, int channels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Decoded d;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return d;
    // The format must be set between the two calls: the first fills in the file's size and the
    // second converts to this layout. PNG_IMAGE_SIZE depends on it too: 64 by 64 RGBA needs 64 *
    // 64 * 4 = 16384 bytes.
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    d.samples.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, the layout screen() makes, so the two buffers
    // can be compared directly. On failure a fresh Decoded is returned, because d already holds a
    // sized buffer.
    if (!png_image_finish_read(&image, nullptr, d.samples.data(), 0, nullptr)) return {};
    d.width = int(image.width);
    d.height = int(image.height);
    return d;
}

// A screenshot-like picture: a few flat blocks of the game's colours.
std::vector<uint8_t> screen(int width, int height, int channels) {
    std::vector<uint8_t> px(size_t(width) * height * channels);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint8_t *p = &px[(size_t(y) * width + x) * channels];
            // Blocks are 16 pixels wide and 8 high, in black, red, green and white. At x = 20, y =
            // 9 the sum is 1 + 1 = 2, which gives green (0, 255, 0).
            const int block = (x / 16 + y / 8) % 4;
            p[0] = block & 1 ? 255 : 0;
            p[1] = block & 2 ? 255 : 0;
            p[2] = block == 3 ? 255 : 0;
            // Alpha follows the column, so a lost or constant alpha shows up. Column 0 is fully
            // transparent, and its colour bytes must still survive.
            if (channels == 4) p[3] = uint8_t(x);
        }
    return px;
}

struct Case {
    const char *name;
    int width, height, channels;
};

class RoundTrip : public testing::TestWithParam<Case> {};

TEST_P(RoundTrip, ReadsBackTheSamePixelsCompressed) {
    const Case c = GetParam();
    const std::vector<uint8_t> px = screen(c.width, c.height, c.channels);
    std::string error;
    const std::vector<uint8_t> file = png::Encode(px.data(), c.width, c.height, c.channels, &error);
    // An empty result is how a failed encode shows, with the reason in error. Stopping here keeps
    // decode() from being given nothing.
    ASSERT_FALSE(file.empty()) << error;
    const Decoded d = decode(file, c.channels);
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    // Comparing inside EXPECT_TRUE prints the message instead of the vectors' contents. A failed
    // decode differs as well, since its samples are empty.
    EXPECT_TRUE(d.samples == px) << "the pixels read back differ";
    // Flat blocks compress to a small fraction of the samples (stored blocks took more than all).
    EXPECT_LT(file.size(), px.size() / 20) << file.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Pictures, RoundTrip,
                         testing::Values(Case{"screenshot_640x480_rgb", 640, 480, 3},
                                         Case{"scale9_2880x2160_rgb", 2880, 2160, 3},
                                         Case{"icon_64_rgba", 64, 64, 4}),
                         [](const testing::TestParamInfo<Case> &p) {
                             // gtest needs these names to be unique and made of letters, digits
                             // and underscores.
                             return std::string(p.param.name);
                         });

class Files : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's folder. Ids
        // are reused, so leftovers are removed before the folder is made.
        dir = fs::temp_directory_path() / ("coopwell-png-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string read(const fs::path &p) {
        // A file that cannot be opened reads as an empty string.
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    // Only the named files, no temporary ones left beside them.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
        // directory_iterator promises no order, so the names are sorted before they are compared.
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir;
};

TEST_F(Files, ReplaceOrKeepAnExistingFile) {
    const fs::path path = dir / "shot.png";
    const std::string a = "first", b = "second";
    std::string error;
    // The three writes share one path and build on each other, so a failed first write ends the
    // test.
    ASSERT_TRUE(png::WriteFile(path.c_str(), reinterpret_cast<const uint8_t *>(a.data()), a.size(),
                               false, &error))
        << error;
    EXPECT_EQ(read(path), a);
    // Not replacing: the name is taken, the file stays as it was.
    EXPECT_FALSE(png::WriteFile(path.c_str(), reinterpret_cast<const uint8_t *>(b.data()), b.size(),
                                false, &error));
    EXPECT_EQ(error, "cannot write " + path.string() + ": File exists");
    EXPECT_EQ(read(path), a);
    // Replacing.
    ASSERT_TRUE(png::WriteFile(path.c_str(), reinterpret_cast<const uint8_t *>(b.data()), b.size(),
                               true, &error));
    EXPECT_EQ(read(path), b);
    EXPECT_EQ(names(), std::vector<std::string>{"shot.png"});
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits. The mode is checked after the replacement, so a temporary
    // file's tighter mode, such as mkstemp's 0600, must not carry over.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(Files, AFolderThatIsAFileIsReportedAndLeftAlone) {
    const fs::path blocker = dir / "not-a-folder";
    // The unnamed stream closes at the end of this statement, so the text is on disk before
    // WriteFile runs.
    std::ofstream(blocker) << "kept";
    const fs::path path = blocker / "shot.png";
    std::string error;
    const uint8_t byte = 0;
    // Replacing is allowed here, so the refusal can only come from the path running through a
    // regular file.
    EXPECT_FALSE(png::WriteFile(path.c_str(), &byte, 1, true, &error));
    EXPECT_EQ(error, "cannot write " + path.string() + ": Not a directory");
    EXPECT_EQ(read(blocker), "kept");
    EXPECT_EQ(names(), std::vector<std::string>{"not-a-folder"});
}

TEST_F(Files, AMissingFolderIsReported) {
    const fs::path path = dir / "no-such-folder" / "shot.png";
    std::string error;
    const std::vector<uint8_t> px = screen(8, 8, 3);
    // Write reports on stderr after the given program name, not through an error string, so
    // capturing has to start before the call.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(png::Write(path.c_str(), px.data(), 8, 8, 3, "prog"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "prog: cannot write " + path.string() + ": No such file or directory\n");
}

}  // namespace
