// coopwell-sdl's choice of presenting path from the environment and the option, and the OpenGL
// programs' fitted viewport. (What the X server offers is tried in tests/e2e/present_test.sh.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sdl_layer.h"

namespace {

const char *const watched[] = {"SDL_RENDER_DRIVER",
                               "SDL_FRAMEBUFFER_ACCELERATION",
                               "LIBGL_ALWAYS_SOFTWARE",
                               "GALLIUM_DRIVER",
                               "DISPLAY",
                               "SDL_VIDEODRIVER"};

// The environment of one case; the test's own is put back afterwards.
class PresentEnv : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *name : watched) {
            const char *v = std::getenv(name);
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < std::size(watched); i++) {
            if (saved_[i]) {
                setenv(watched[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(watched[i]);
            }
        }
    }
    static std::string env(const char *name) {
        const char *v = std::getenv(name);
        return v ? v : "-";
    }

private:
    std::vector<std::optional<std::string>> saved_;
};

struct PresentCase {
    const char *name;
    int way;
    const char *set;  // "NAME=VALUE" or ""
    int software;
    const char *render_driver, *acceleration;  // as left for SDL, "-" for unset
};

const PresentCase present_cases[] = {
    // No display to ask: SDL's own default, nothing set.
    {"auto_without_display", PRESENT_AUTO, "", 0, "-", "-"},
    {"software_forced", PRESENT_SOFTWARE, "", 1, "software", "0"},
    {"gl_forced", PRESENT_GL, "", 0, "opengl", "-"},
    {"forced_over_the_environment", PRESENT_SOFTWARE, "SDL_RENDER_DRIVER=opengl", 1, "software",
     "0"},
    {"users_renderer_kept", PRESENT_AUTO, "SDL_RENDER_DRIVER=opengl", 0, "opengl", "-"},
    // Either hint alone was the user's choice: the other is not added to it.
    {"users_acceleration_kept", PRESENT_AUTO, "SDL_FRAMEBUFFER_ACCELERATION=1", 0, "-", "1"},
    {"mesa_asked_for_software", PRESENT_AUTO, "LIBGL_ALWAYS_SOFTWARE=1", 1, "software", "0"},
    {"mesa_not_asked", PRESENT_AUTO, "LIBGL_ALWAYS_SOFTWARE=0", 0, "-", "-"},
    {"gallium_llvmpipe", PRESENT_AUTO, "GALLIUM_DRIVER=llvmpipe", 1, "software", "0"},
    {"gallium_softpipe", PRESENT_AUTO, "GALLIUM_DRIVER=softpipe", 1, "software", "0"},
    {"gallium_hardware", PRESENT_AUTO, "GALLIUM_DRIVER=iris", 0, "-", "-"},
    // Another video driver than X11: nothing to ask, SDL's default.
    {"not_x11", PRESENT_AUTO, "SDL_VIDEODRIVER=wayland", 0, "-", "-"},
};

void PrintTo(const PresentCase &c, std::ostream *os) {
    *os << c.name;
}

class PresentChoiceTest : public PresentEnv, public ::testing::WithParamInterface<PresentCase> {};

TEST_P(PresentChoiceTest, SetsTheHints) {
    const PresentCase &c = GetParam();
    std::string set = c.set;
    if (!set.empty()) {
        size_t eq = set.find('=');
        setenv(set.substr(0, eq).c_str(), set.substr(eq + 1).c_str(), 1);
    }
    PresentChoice choice = choose_present(c.way);
    end_present_probe();
    EXPECT_EQ(choice.software, c.software) << choice.why;
    EXPECT_STRNE(choice.why, "");
    EXPECT_EQ(env("SDL_RENDER_DRIVER"), c.render_driver);
    EXPECT_EQ(env("SDL_FRAMEBUFFER_ACCELERATION"), c.acceleration);
}

INSTANTIATE_TEST_SUITE_P(Ways, PresentChoiceTest, ::testing::ValuesIn(present_cases),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(PresentEnv, PreferEnvLeavesTheUsersValue) {
    setenv("SDL_RENDER_DRIVER", "opengl", 1);
    prefer_env("SDL_RENDER_DRIVER", "software");
    prefer_env("SDL_FRAMEBUFFER_ACCELERATION", "0");
    EXPECT_EQ(env("SDL_RENDER_DRIVER"), "opengl");
    EXPECT_EQ(env("SDL_FRAMEBUFFER_ACCELERATION"), "0");
}

TEST(PresentWay, Names) {
    EXPECT_EQ(parse_present_way("auto"), PRESENT_AUTO);
    EXPECT_EQ(parse_present_way("software"), PRESENT_SOFTWARE);
    EXPECT_EQ(parse_present_way("gl"), PRESENT_GL);
    for (const char *bad : {"", "Software", "soft", "gl2", "auto "})
        EXPECT_EQ(parse_present_way(bad), -1) << bad;
}

struct Fit {
    int window_width, window_height;
    int box[4];
};

TEST(FittedBox, KeepsThePicturesShape) {
    // A 640 x 480 picture in windows of several shapes.
    const Fit fits[] = {
        {640, 480, {0, 0, 640, 480}},        // its own size: filled
        {1024, 768, {0, 0, 1024, 768}},      // the same shape, larger
        {1920, 1080, {240, 0, 1440, 1080}},  // wider: borders left and right
        {1280, 1024, {0, 32, 1280, 960}},    // taller: borders above and below
        {1366, 768, {171, 0, 1024, 768}},    // odd border: rounded down, never outside
        {0, 0, {0, 0, 640, 480}},            // size unknown: the picture's own
    };
    for (const Fit &f : fits) {
        int box[4];
        fitted_box(640, 480, f.window_width, f.window_height, box);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(box[i], f.box[i])
                << f.window_width << "x" << f.window_height << " [" << i << "]";
    }
}

}  // namespace
