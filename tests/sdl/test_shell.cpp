// The shell helpers: the common options of the three programs and the fatal-error exit.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "replay.h"
#include "sdl_layer.h"
#include "sdl_test_util.h"

using namespace sdltest;

namespace {

// A program's command line, argv[0] first.
class CommandLine {
public:
    CommandLine(std::initializer_list<const char *> args) : strings_{"coopwell"} {
        for (const char *a : args) strings_.push_back(a);
        for (std::string &s : strings_) pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
    }
    int argc() const { return int(strings_.size()); }
    char **argv() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char *> pointers_;
};

struct Program {
    const char *name;
    char extra;  // its own option, 0 for none
    const char *usage;
};
const Program programs[] = {
    {"coopwell-gl", 0, "Usage: coopwell -123456789f"},
    {"coopwell-gl2", 's', "Usage: coopwell -123456789fs"},
    {"coopwell-sdl", 'a', "Usage: coopwell -123456789fa"},
};

struct Settings {
    int scale = 2, fullscreen = 0, extra_flag = 1;
};

Settings parse(const Program &p, CommandLine args) {
    Settings s;
    parse_common_args(args.argc(), args.argv(), &s.scale, &s.fullscreen, p.extra, &s.extra_flag,
                      p.usage);
    return s;
}

// True when the options asked for the help: it is printed and the program is to end.
bool parse_help(const Program &p, CommandLine args) {
    Settings s;
    return !parse_common_args(args.argc(), args.argv(), &s.scale, &s.fullscreen, p.extra,
                              &s.extra_flag, p.usage);
}

struct OptionCase {
    std::initializer_list<const char *> args;
    int scale, fullscreen;
    const char *extras;  // option characters given: a program whose own option is one of them
                         // has its flag cleared
};
const OptionCase option_cases[] = {
    {{}, 2, 0, ""},
    {{"3", "f"}, 3, 1, ""},
    {{"-3", "-f"}, 3, 1, ""},
    {{"-3f"}, 3, 0, ""},  // one option per argument
    {{"-f3"}, 2, 1, ""},
    {{"-0"}, 2, 0, ""},
    {{"0"}, 2, 0, ""},
    {{"-x"}, 2, 0, ""},
    {{"--"}, 2, 0, ""},
    {{"--3"}, 2, 0, ""},  // only one '-' is skipped
    {{""}, 2, 0, ""},
    {{"-"}, 2, 0, ""},
    {{"-F"}, 2, 0, ""},  // case-sensitive
    {{"-H"}, 2, 0, ""},
    {{"-A"}, 2, 0, ""},
    {{"-S"}, 2, 0, ""},
    {{"-1"}, 1, 0, ""},
    {{"9"}, 9, 0, ""},
    {{"-5", "-7"}, 7, 0, ""},  // later arguments win
    {{"-7", "x", "-5"}, 5, 0, ""},
    {{"-f", "f"}, 2, 1, ""},
    {{"-a"}, 2, 0, "a"},
    {{"a"}, 2, 0, "a"},
    {{"-s"}, 2, 0, "s"},
    {{"-as"}, 2, 0, "a"},
    {{"-sa"}, 2, 0, "s"},
    {{"-a", "-s", "-4", "f"}, 4, 1, "as"},
};

TEST(SdlShell, CommonOptions) {
    for (const Program &p : programs) {
        for (const OptionCase &c : option_cases) {
            std::string shown;
            for (const char *a : c.args) shown += std::string(" \"") + a + "\"";
            SCOPED_TRACE(std::string(p.name) + shown);
            Settings s = parse(p, CommandLine(c.args));
            EXPECT_EQ(s.scale, c.scale);
            EXPECT_EQ(s.fullscreen, c.fullscreen);
            bool cleared = p.extra != 0 && std::string(c.extras).find(p.extra) != std::string::npos;
            EXPECT_EQ(s.extra_flag, cleared ? 0 : 1);
        }
    }
}

TEST(SdlShell, HelpPrintsTheUsageLineAndTheKeysAndEndsTheProgram) {
    const std::initializer_list<const char *> help_lines[] = {
        {"-h"}, {"h"}, {"-9", "-h"}, {"-h", "-3"}, {"-help"}, {"-3", "f", "-a", "-s", "-h"},
    };
    for (const Program &p : programs) {
        for (auto args : help_lines) {
            SCOPED_TRACE(std::string(p.name) + " " + *args.begin());
            // The usage line goes to standard output; send it where EXPECT_EXIT can see it.
            auto child = [&] {
                dup2(STDERR_FILENO, STDOUT_FILENO);
                if (!parse_help(p, CommandLine(args))) report("the program would play on");
                std::fflush(stdout);
                std::_Exit(0);
            };
            // The usage line, the players and replay options, then the keys: pause, mute and
            // full screen among them.
            EXPECT_EXIT(child(), ::testing::ExitedWithCode(0),
                        std::string("^") + p.usage + "\n" + PLAYERS_USAGE + REPLAY_USAGE +
                            REPLAY_USAGE_TIMEDEMO +
                            "Keys: .*p pause.*m mute.*F11 or Alt\\+Enter full screen.*\n$");
        }
    }
}

TEST(SdlShell, ReplayOptionsTakeTheirFile) {
    // The file name is the option's: "3.cwr" must not set the scale, nor "f.cwr" full screen.
    const char *missing = "/nonexistent/3.cwr";
    struct Case {
        std::initializer_list<const char *> args;
        const char *message;
    } cases[] = {
        {{"--replay", missing}, "^coopwell: /nonexistent/3.cwr: No such file or directory\n$"},
        {{"-4", "--timedemo=/nonexistent/3.cwr"}, "^coopwell: /nonexistent/3.cwr: No such file"},
        {{"--replay"}, "^coopwell: --replay needs a file name\n$"},
        {{"--record="}, "^coopwell: --record needs a file name\n$"},
        {{"--replay", "f.cwr", "--record", "x"}, "^coopwell: f.cwr: "},
        {{"--record", "/nonexistent/a.cwr", "--replay", "b.cwr"},
         "unrecorded\ncoopwell: only one of --record, --replay and --timedemo at a time\n$"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EXIT(parse(programs[2], CommandLine(c.args)), ::testing::ExitedWithCode(2),
                    c.message);
    }
}

TEST(SdlShell, HelpWritesNothingToStandardError) {
    auto child = [&] {
        if (!std::freopen("/dev/null", "w", stdout)) report("no /dev/null");
        parse_help(programs[2], CommandLine({"-h"}));
        std::fflush(stdout);
        std::_Exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^$");
}

TEST(SdlShell, DieWritesTheMessageAndExitsWithOne) {
    EXPECT_EXIT(die("SDL_Init: %s\n", "no video device"), ::testing::ExitedWithCode(1),
                "^Error: SDL_Init: no video device\n$");
    EXPECT_EXIT(die("%d%% of %s\n", 50, "nothing"), ::testing::ExitedWithCode(1),
                "^Error: 50% of nothing\n$");
    // The caller's format carries the newline; die adds none.
    EXPECT_EXIT(die("no newline"), ::testing::ExitedWithCode(1), "^Error: no newline$");
}

TEST(SdlShell, DieShutsSdlDown) {
    // Whatever SDL holds (the video mode, the audio device) is given back before the exit.
    auto child = [&] {
        start_sdl_events();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        init_sound();
        if (SDL_GetAudioStatus() != SDL_AUDIO_PLAYING) report("no audio to release");
        std::atexit([] {
            std::fputs(SDL_WasInit(SDL_INIT_EVERYTHING) ? "still running\n" : "released\n", stderr);
        });
        die("shutting down\n");
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(1), "^Error: shutting down\nreleased\n$");
}

TEST(SdlShell, AWindowTooLargeForTheScreenTakesTheLargestScaleThatFits) {
    const struct {
        int scale, height, screen_width, screen_height, want;
    } cases[] = {
        {2, 240, 1024, 768, 2},  {3, 240, 1024, 768, 3},  {4, 240, 1024, 768, 3},
        {9, 240, 640, 480, 2},   {9, 256, 640, 480, 1},   {2, 256, 640, 512, 2},
        {2, 256, 640, 511, 1},   {9, 240, 2880, 2160, 9}, {9, 240, 2879, 2160, 8},
        {5, 240, 1920, 1080, 4}, {3, 240, 200, 100, 1},   {9, 240, 0, 0, 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " x " + std::to_string(c.height) +
                     " on " + std::to_string(c.screen_width) + "x" +
                     std::to_string(c.screen_height));
        EXPECT_EQ(fitting_scale(c.scale, c.height, c.screen_width, c.screen_height), c.want);
    }
}

}  // namespace
