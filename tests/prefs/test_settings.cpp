// The settings file: what a file sets, what a bad line says, and what a write-back keeps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "settings.h"

namespace {

// A stand-in for SDL's key names: the arrows, letters, digits and a few others.
bool TestKey(const std::string &t) {
    // Only lower case is accepted, because the parser hands over names already folded: "J" arrives
    // as "j" and "page_up" as "pageup". f5 and f9 are missing from the list below, yet as default
    // window keys they raise no warning.
    if (t.size() == 1)
        return (t[0] >= 'a' && t[0] <= 'z') || (t[0] >= '0' && t[0] <= '9') || t == "." ||
               t == "," || t == "#";
    for (const char *k : {"left", "right", "up", "down", "space", "home", "end", "pageup",
                          "pagedown", "escape", "f11", "f12", "return"})
        if (t == k) return true;
    return false;
}

prefs::Settings Parse(const std::string &text) {
    // The first predicate judges names in [keys], the second those in [curses]. That is why F11,
    // which TestKey accepts, is still refused for the terminal. The file name given to parse()
    // becomes the prefix of each warning.
    prefs::Settings s(TestKey, prefs::terminal_key);
    s.parse(text, "c.ini");
    return s;
}

std::string Join(const std::vector<std::string> &v) {
    std::string out;
    // The order is kept, so the expectations below also check the order of the keys.
    for (const auto &s : v) out += (out.empty() ? "" : " ") + s;
    return out;
}

TEST(Settings, DefaultsAreTodaysKeys) {
    prefs::Settings s = Parse("");
    EXPECT_EQ(s.scale(), 2);
    EXPECT_FALSE(s.fullscreen());
    EXPECT_FALSE(s.mute());
    EXPECT_EQ(s.volume(), 100);
    // keys() gives the folded form used for matching, so the default written "period Right" comes
    // back as ". right".
    EXPECT_EQ(Join(s.keys(prefs::KEYS_WINDOW, prefs::ACT_RIGHT)), ". right");
    EXPECT_EQ(Join(s.keys(prefs::KEYS_WINDOW, prefs::ACT_JUMP)), "space home end pageup pagedown");
    EXPECT_EQ(Join(s.keys(prefs::KEYS_TERMINAL, prefs::ACT_QUIT)), "q escape");
    EXPECT_EQ(Join(s.keys(prefs::KEYS_WINDOW, prefs::ACT_QUICKSAVE)), "f5");
    EXPECT_EQ(Join(s.keys(prefs::KEYS_WINDOW, prefs::ACT_QUICKLOAD)), "f9");
    // A terminal sends F5 and F9 where it has them; the letters are for the others.
    EXPECT_EQ(Join(s.keys(prefs::KEYS_TERMINAL, prefs::ACT_QUICKSAVE)), "f5 s");
    EXPECT_EQ(Join(s.keys(prefs::KEYS_TERMINAL, prefs::ACT_QUICKLOAD)), "f9 r");
    EXPECT_EQ(Join(s.keys(prefs::KEYS_TERMINAL, prefs::ACT_REWIND)), "backspace");
    EXPECT_TRUE(s.warnings().empty());
}

TEST(Settings, AFileSetsEachKindOfValue) {
    // The text also tries spaces around names and values, an "=" without spaces, blank lines and a
    // comment. "d" is bound to right in both [keys] and [curses] without a conflict, because
    // bindings clash only within one section.
    prefs::Settings s = Parse(
        "# mine\n[video]\nscale = 4\nfullscreen=yes\n\n[sound]\n  mute = yes  \nvolume = 0\n"
        "[keys]\nright = d Right\nleft = J page_up\njump = space\nquickload = k\n"
        "[curses]\nright = d\nquickload = F9 x\nrewind = BackSpace u\n");
    EXPECT_TRUE(s.warnings().empty()) << Join(s.warnings());
    EXPECT_EQ(s.scale(), 4);
    EXPECT_TRUE(s.fullscreen());
    EXPECT_TRUE(s.mute());
    EXPECT_EQ(s.volume(), 0);
    // A line replaces the whole default list instead of adding to it: "." no longer moves right,
    // and further down quickload loses f9 once "k" is given.
    EXPECT_EQ(Join(s.keys(prefs::KEYS_WINDOW, prefs::ACT_RIGHT)), "d right");
    // Names are compared without case or spaces: "J" and "page_up" are SDL's "j" and "page up".
    EXPECT_EQ(Join(s.keys(prefs::KEYS_WINDOW, prefs::ACT_LEFT)), "j pageup");
    EXPECT_EQ(Join(s.keys(prefs::KEYS_TERMINAL, prefs::ACT_RIGHT)), "d");
    EXPECT_EQ(Join(s.keys(prefs::KEYS_WINDOW, prefs::ACT_QUICKLOAD)), "k");
    EXPECT_EQ(Join(s.keys(prefs::KEYS_TERMINAL, prefs::ACT_QUICKLOAD)), "f9 x");
    EXPECT_EQ(Join(s.keys(prefs::KEYS_TERMINAL, prefs::ACT_REWIND)), "backspace u");
}

// The text may span several lines and open its own section, as long as it causes exactly one
// warning.
struct BadLine {
    const char *name;
    const char *text;
    const char *warning;  // the expected warning, after "c.ini:"
};

class SettingsBadLine : public testing::TestWithParam<BadLine> {};

TEST_P(SettingsBadLine, IsOneWarningAndTheRestApplies) {
    const BadLine &c = GetParam();
    // The bad line sits between two good ones: both apply.
    prefs::Settings s =
        Parse(std::string("[video]\nscale = 3\n") + c.text + "\n[sound]\nmute = yes\n");
    ASSERT_EQ(s.warnings().size(), 1u) << Join(s.warnings());
    EXPECT_EQ(s.warnings()[0], c.warning);
    EXPECT_EQ(s.scale(), 3);
    EXPECT_TRUE(s.mute());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsBadLine,
    testing::Values(
        BadLine{"UnknownSection", "[sounds]\nmute = no",
                "c.ini:3: unknown section [sounds] (expected [video], [sound], [keys] or "
                "[curses])"},
        BadLine{"UnknownName", "sclae = 4",
                "c.ini:3: unknown setting \"sclae\" in [video] (expected scale, fullscreen)"},
        BadLine{"SetTwice", "fullscreen = yes\nscale = 10",
                "c.ini:4: \"scale\" set again (it is set at line 2; only one line each)"},
        BadLine{"OutOfRange", "[sound]\nvolume = 101",
                "c.ini:4: bad value \"101\" for volume (expected a whole number from 0 to "
                "100)"},
        BadLine{"NotYesNo", "fullscreen = true",
                "c.ini:3: bad value \"true\" for fullscreen (expected yes or no)"},
        BadLine{"TrailingWords", "[sound]\nvolume = 50 # half\n[video]",
                "c.ini:4: bad value \"50 # half\" for volume (expected a whole number from 0 "
                "to 100)"},
        BadLine{"UnknownKey", "[keys]\njump = spacebar",
                "c.ini:4: unknown key \"spacebar\" for jump (expected key names as SDL names "
                "them (Left, period, d, space, F11...))"},
        BadLine{"TerminalFunctionKey", "[curses]\nquicksave = F12",
                "c.ini:4: unknown key \"F12\" for quicksave (expected keys a terminal can send "
                "(d, period, space, Esc...))"},
        BadLine{"TerminalKey", "[curses]\nright = F11",
                "c.ini:4: unknown key \"F11\" for right (expected keys a terminal can send (d, "
                "period, space, Esc...))"},
        BadLine{"BoundTwice", "[keys]\nright = d\nleft = D",
                "c.ini:5: the key \"D\" is bound to right already (expected each key bound to "
                "one action; left keeps comma Left)"},
        BadLine{"BoundToADefault", "[keys]\nright = p",
                "c.ini:4: the key \"p\" is bound to pause already (expected each key bound to "
                "one action; right keeps period Right)"},
        BadLine{"NoKeys", "[keys]\njump =",
                "c.ini:4: bad value \"\" for jump (expected one or more key names as SDL names "
                "them (Left, period, d, space, F11...))"},
        BadLine{"NoEquals", "scale 3",
                "c.ini:3: not a setting (expected name = value, or a # comment)"},
        BadLine{"ControlCharacter", "scale = 3\x01",
                "c.ini:3: a control character or NUL byte (expected text)"}),
    [](const testing::TestParamInfo<BadLine> &i) { return std::string(i.param.name); });

TEST(Settings, ABindingFreedLaterInTheFileIsNoConflict) {
    // up leaves "a" in a later line: left may have it.
    prefs::Settings s = Parse("[keys]\nleft = a\nup = w\n");
    EXPECT_TRUE(s.warnings().empty()) << Join(s.warnings());
    EXPECT_EQ(Join(s.keys(prefs::KEYS_WINDOW, prefs::ACT_LEFT)), "a");
}

// What a settings panel shows: each value as written, and whether anything gave it. A bad line
// gives nothing: its setting stands at its default.
TEST(Settings, ValuesAsWrittenAndWhetherGiven) {
    // "loud" is not a number, so volume counts as not given and reads as its default, 100.
    prefs::Settings s =
        Parse("[video]\nscale = 2\n[sound]\nvolume = loud\n[keys]\nright = d Right\n");
    // An unknown name is not an error here: it reads as an empty value that was not given.
    const struct {
        const char *section, *name, *value;
        bool given;
    } cases[] = {
        {"video", "scale", "2", true},  // the default's value, but written in the file
        {"video", "fullscreen", "no", false}, {"sound", "volume", "100", false},
        {"keys", "right", "d Right", true},   {"keys", "left", "comma Left", false},
        {"keys", "nosuch", "", false},
    };
    for (const auto &c : cases) {
        // value() keeps the spelling of the file or of the default, "d Right" or "comma Left",
        // where keys() would give the folded names.
        EXPECT_EQ(s.value(c.section, c.name), c.value) << c.name;
        EXPECT_EQ(s.given(c.section, c.name), c.given) << c.name;
    }
    // An option and a change both count as giving a value, even though neither came from the file.
    s.set_option("sound", "mute", "yes");
    s.change("keys", "left", "j");
    EXPECT_TRUE(s.given("sound", "mute"));
    EXPECT_EQ(s.value("keys", "left"), "j");
    EXPECT_TRUE(s.given("keys", "left"));
}

TEST(Settings, OptionsOverrideForTheRunAndAreNotSaved) {
    prefs::Settings s = Parse("[video]\nscale = 3\n");
    // The option wins over the file's 3 for reading, but it is kept apart from the file's text, so
    // text() still has 3 and nothing counts as changed.
    s.set_option("video", "scale", "5");
    EXPECT_EQ(s.scale(), 5);
    EXPECT_TRUE(s.from_option("video", "scale"));
    EXPECT_FALSE(s.changed());
    EXPECT_EQ(s.text(), "[video]\nscale = 3\n");
}

TEST(Settings, ReportNamesEverySource) {
    prefs::Settings s = Parse("[video]\nscale = 3\n[sound]\nvolume = 40\n");
    s.set_option("video", "fullscreen", "yes");
    s.change("sound", "mute", "yes");
    const std::string r = s.report();
    EXPECT_NE(r.find("[video] scale = 3"), std::string::npos) << r;
    EXPECT_NE(r.find("(c.ini:2)"), std::string::npos) << r;
    EXPECT_NE(r.find("(c.ini:4)"), std::string::npos) << r;
    EXPECT_NE(r.find("[video] fullscreen = yes"), std::string::npos) << r;
    EXPECT_NE(r.find("(option)"), std::string::npos) << r;
    EXPECT_NE(r.find("(changed while playing)"), std::string::npos) << r;
    EXPECT_NE(r.find("[keys] right = period Right"), std::string::npos) << r;
    EXPECT_NE(r.find("(default)"), std::string::npos) << r;
}

TEST(Settings, WriteBackKeepsCommentsOrderAndStrangers) {
    const std::string file =
        "# my settings\n"
        "[sound]\n"
        "# loud\n"
        "volume   =  80\n"
        "\n"
        "[keys]\n"
        "right = d\n"
        "\n"
        "# the end\n";
    prefs::Settings s = Parse(file);
    ASSERT_TRUE(s.warnings().empty());
    EXPECT_EQ(s.text(), file);  // unchanged, byte for byte
    // The three changes cover the three places a value can go. volume is rewritten on its own
    // line, keeping the spacing before the "=". mute has no line yet and goes after the last
    // setting of [sound], before the blank line. [video] does not exist, so it is added at the end
    // after a blank line.
    s.change("sound", "volume", "30");
    s.change("sound", "mute", "yes");
    s.change("video", "fullscreen", "yes");
    EXPECT_EQ(s.text(),
              "# my settings\n"
              "[sound]\n"
              "# loud\n"
              "volume   = 30\n"
              "mute = yes\n"
              "\n"
              "[keys]\n"
              "right = d\n"
              "\n"
              "# the end\n"
              "\n"
              "[video]\n"
              "fullscreen = yes\n");
    // A change back to what the file has is no change.
    prefs::Settings t = Parse(file);
    t.change("sound", "volume", "80");
    EXPECT_FALSE(t.changed());
    // change() returns false for a value outside the range; scale starts at 1.
    EXPECT_FALSE(t.change("video", "scale", "0"));
}

std::string TempDir() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array, not a pointer
    // to a literal. EXPECT is used because gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns a string.
    char dir[] = "/tmp/prefs-test-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    return dir;
}

// A missing file reads as an empty string.
std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Settings, SaveMakesTheFolderAndWritesTheChanges) {
    const std::string dir = TempDir(), path = dir + "/coopwell/coopwell.ini";
    prefs::Settings s(TestKey, prefs::terminal_key);
    // Loading an absent file still settles where save() will write later.
    s.load(path);  // absent: defaults, no warning
    EXPECT_TRUE(s.warnings().empty());
    std::string message;
    // Saving without changes succeeds and creates nothing, so merely running with the defaults
    // leaves no file behind.
    EXPECT_TRUE(s.save(&message));  // nothing changed: nothing written
    EXPECT_EQ(access(path.c_str(), F_OK), -1);
    s.change("sound", "mute", "yes");
    ASSERT_TRUE(s.save(&message)) << message;
    EXPECT_EQ(Read(path), "[sound]\nmute = yes\n");
    // A second object reads the file from disk, so the check does not rest on what the first one
    // still holds in memory.
    prefs::Settings again(TestKey, prefs::terminal_key);
    again.load(path);
    EXPECT_TRUE(again.mute());
    EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

TEST(Settings, UnknownLinesAreWarnedAndKeptOnWriteBack) {
    const std::string file = "[video]\nzoom = 3\n[network]\nport = 9\n";
    prefs::Settings s = Parse(file);
    // Three lines are strange but only two are reported: "zoom" and the [network] header. "port"
    // is covered by its section's warning.
    EXPECT_EQ(s.warnings().size(), 2u);
    s.change("video", "scale", "4");
    // The new line goes at the end of its own section, after the unknown "zoom" and before
    // [network].
    EXPECT_EQ(s.text(), "[video]\nzoom = 3\nscale = 4\n[network]\nport = 9\n");
    // Unknown names and sections do not make a file invalid for valid_file, although parsing warns
    // about them.
    EXPECT_TRUE(
        prefs::valid_file(reinterpret_cast<const unsigned char *>(file.data()), file.size()));
}

TEST(Settings, ABadFileIsNeverWrittenBack) {
    const std::string dir = TempDir(), path = dir + "/coopwell.ini";
    const std::string bad = "[video]\nscale = 12\n# keep me\n";
    std::ofstream(path) << bad;
    prefs::Settings s(TestKey, prefs::terminal_key);
    s.load(path);
    ASSERT_EQ(s.warnings().size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the beginning of the
    // warning and leaves its ending free.
    EXPECT_EQ(s.warnings()[0].rfind(path + ":2: bad value \"12\" for scale", 0), 0u)
        << s.warnings()[0];
    // The change itself is taken, but save() refuses because the loaded file had a bad value. The
    // message must say that the file is left alone and name the setting that was not written, so
    // the player can add it by hand.
    s.change("sound", "mute", "yes");
    std::string message;
    EXPECT_FALSE(s.save(&message));
    EXPECT_NE(message.find("is left as it was"), std::string::npos) << message;
    EXPECT_NE(message.find("mute = yes"), std::string::npos) << message;
    EXPECT_EQ(Read(path), bad);
    EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

TEST(Settings, AnUnreadableFileIsOneWarning) {
    const std::string dir = TempDir();
    prefs::Settings s(TestKey, prefs::terminal_key);
    s.load(dir);  // a folder: fopen works, reading fails
    ASSERT_EQ(s.warnings().size(), 1u);
    EXPECT_EQ(s.warnings()[0].rfind(dir + ": cannot read it", 0), 0u) << s.warnings()[0];
    // A failed read leaves the defaults in place, and save() below must refuse as well, since
    // there is no known text to merge the change into.
    EXPECT_EQ(s.scale(), 2);
    s.change("sound", "mute", "yes");
    std::string message;
    EXPECT_FALSE(s.save(&message));
    rmdir(dir.c_str());
}

TEST(Settings, DefaultPathFollowsXdg) {
    // setenv acts on the whole process and nothing is put back, so later tests run with HOME as
    // /home/p and without XDG_CONFIG_HOME.
    setenv("XDG_CONFIG_HOME", "/x/conf", 1);
    setenv("HOME", "/home/p", 1);
    EXPECT_EQ(prefs::default_path(), "/x/conf/coopwell/coopwell.ini");
    // A relative XDG_CONFIG_HOME is treated as if it were unset, and the path falls back to
    // .config under HOME.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(prefs::default_path(), "/home/p/.config/coopwell/coopwell.ini");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(prefs::default_path(), "/home/p/.config/coopwell/coopwell.ini");
}

// Mutated settings files: the parser warns or takes each, never reads out of bounds (the
// sanitizer build watches), and a file it takes without a warning is written back unchanged.
TEST(SettingsFuzz, MutatedFilesAreWarnedOrTakenWhole) {
    const std::string seed =
        "# c\n[video]\nscale = 3\nfullscreen = no\n[sound]\nmute = yes\nvolume = 55\n[keys]\n"
        "right = d Right\njump = space\n[curses]\nleft = j\n";
    // The fixed seed gives the same 8000 files on each run, so a failure can be repeated.
    std::mt19937 rng(23);
    for (int round = 0; round < 8000; round++) {
        std::string b = seed;
        int edits = int(rng() % 4) + 1;
        for (int k = 0; k < edits; k++) {
            // The position may equal the length, which insert takes as appending. Overwriting and
            // erasing need a byte there, hence their checks.
            size_t at = rng() % (b.size() + 1);
            switch (rng() % 5) {
                case 0:
                    if (at < b.size()) b[at] = char(rng());
                    break;
                case 1:
                    // The literal has 13 characters and its closing NUL, so index 13 inserts a NUL
                    // byte.
                    b.insert(at, 1, "=[]# \n\tadyes9"[rng() % 14]);
                    break;
                case 2:
                    if (at < b.size()) b.erase(at, rng() % 8 + 1);
                    break;
                case 3:
                    // Cuts the text to a random length, possibly to nothing, which is why the next
                    // case checks for empty before taking a remainder by the size.
                    b.resize(rng() % (b.size() + 1));
                    break;
                case 4: {
                    if (b.empty()) break;
                    size_t from = rng() % b.size();
                    // Copies up to 19 bytes to another place, which can repeat settings, sections
                    // or parts of lines.
                    b.insert(at, b.substr(from, rng() % 20));
                    break;
                }
            }
        }
        prefs::Settings s(TestKey, prefs::terminal_key);
        s.parse(b, "f");
        // These ranges must hold for each file, warned about or not, because a refused value falls
        // back to an earlier one or to the default.
        ASSERT_GE(s.scale(), 1);
        ASSERT_LE(s.scale(), 9);
        ASSERT_LE(s.volume(), 100);
        if (s.warnings().empty()) {
            // The one permitted difference is a final newline added where it is missing; an empty
            // file stays empty. The empty test comes first because back() needs at least one
            // character.
            ASSERT_EQ(s.text(), b.empty() || b.back() == '\n' ? b : b + "\n");
            ASSERT_TRUE(
                prefs::valid_file(reinterpret_cast<const unsigned char *>(b.data()), b.size()));
        }
        // Flipping the current value makes this a real change whatever the mutated file set.
        s.change("sound", "mute", s.mute() ? "no" : "yes");
        const std::string out = s.text();
        prefs::Settings t(TestKey, prefs::terminal_key);
        t.parse(out, "g");
        // A file that gave warnings keeps its bad lines on write-back and may warn again. Only one
        // taken without warnings must still parse without any after the change.
        if (s.warnings().empty()) {
            ASSERT_TRUE(t.warnings().empty()) << out;
        }
    }
}

}  // namespace
