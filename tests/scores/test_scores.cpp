// The score table: its order, the strict reader (a table of bad files and a fuzz loop), and the
// locked read-merge-write through real files in a temporary folder, several processes at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "replay_format.h"
#include "scores.h"

namespace fs = std::filesystem;

namespace {

// Seconds since 1970, at midnight UTC; the tests add small offsets to it, so DAY + 5 is written as
// 2026-12-16T00:00:05Z.
constexpr int64_t DAY = 1797379200;  // 2026-12-16T00:00:00Z

// The defaults describe a one-player game without assistance that reached level 2. Games handed to
// scores::offer use date 0 and an empty recording name, because the time and the recording's bytes
// are separate arguments there; tests of the text format fill in both.
scores::Entry E(long score, int64_t date, const std::string &recording, int player = 1,
                int players = 1, bool assisted = false, int level = 2) {
    scores::Entry e;
    e.score = score;
    e.level = level;
    e.player = player;
    e.players = players;
    e.date = date;
    e.program = "coopwell-sdl";
    e.assisted = assisted;
    e.recording = recording;
    return e;
}

// A real recording file's bytes: `frames` frames of walking right.
std::vector<uint8_t> Recording(uint32_t frames = 5, uint8_t players = 1) {
    replay::Encoder e;
    for (uint32_t i = 0; i < frames; i++) e.add({1, 0});
    // A complete file, header and checksum included, so that what offer stores can be read back
    // with replay::load. The number of players goes into the recording's header.
    return e.file(0x1234, 0x5678, players);
}

// The length is passed explicitly, so a NUL byte inside the text reaches the parser instead of
// ending the input.
bool Parse(const std::string &text, scores::Table *t, std::string *error) {
    return scores::parse(reinterpret_cast<const uint8_t *>(text.data()), text.size(), t, error);
}

// Binary mode keeps the bytes as they are, for exact comparisons. A file that cannot be opened
// gives an empty string, which the table parser then refuses as an empty file.
std::string ReadFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The stream is a temporary, destroyed at the end of the statement,
// so the text is flushed and the file closed before the next call looks at it.
void WriteFile(const fs::path &p, const std::string &text) {
    std::ofstream(p, std::ios::binary) << text;
}

// The recordings in the folder, by name.
std::set<std::string> Recordings(const fs::path &folder) {
    // The iterator throws if the folder does not exist, so call this after something has created
    // it. Subfolders are not searched.
    std::set<std::string> out;
    for (const auto &f : fs::directory_iterator(folder))
        if (f.path().extension() == ".cwr") out.insert(f.path().filename().string());
    return out;
}

// The names the table refers to. Being a set, it counts a recording shared by several players
// once; equality with Recordings() means no stray recording in the folder and no entry whose file
// is missing.
std::set<std::string> Named(const scores::Table &t) {
    std::set<std::string> out;
    for (const auto &e : t.entries) out.insert(e.recording);
    return out;
}

// Gives each test its own temporary root. The score folder lies two levels below and is not
// created here, so the first offer has to make both levels itself.
class ScoreFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X characters in place.
        char tmpl[] = "/tmp/coopwell-scores-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        folder = root / "data" / "coopwell";  // made by the first offer
    }
    void TearDown() override { fs::remove_all(root); }

    // Offers a one-player game; returns the places marked.
    std::vector<size_t> Play(long score, int64_t when, scores::Offer *out = nullptr,
                             scores::Messages *messages = nullptr) {
        scores::Offer o;
        scores::Messages m;
        // The entry carries neither date nor recording name; the tests check afterwards that the
        // stored entries have the time given here and name a file in the folder.
        EXPECT_TRUE(scores::offer(folder, {E(score, 0, "")}, Recording(), when, &o, &m));
        if (out) *out = o;
        if (messages) *messages = m;
        // A caller that does not ask for the messages thereby expects none. The streamed m[0] is
        // evaluated only when the expectation fails, which is when there is a message to show.
        EXPECT_TRUE(messages || m.empty()) << m[0];
        return o.marked;
    }

    // Reads the table file directly instead of through scores::load, which would set a damaged
    // table aside and return an empty one; here damage has to fail the test.
    scores::Table Stored() {
        scores::Table t;
        std::string error;
        EXPECT_TRUE(Parse(ReadFile(folder / scores::TABLE_FILE), &t, &error)) << error;
        return t;
    }

    fs::path root, folder;
};

TEST(ScoreText, TablesReadBackAsWritten) {
    scores::Table t;
    // The entries are already in table order: falling score, and for the two lines of 3000 with
    // the same date and recording, the lower player first. Level 256 is the highest the reader
    // takes (257 is refused below), and date 0 is the earliest, as 1969 is refused.
    t.entries = {E(99999999, DAY, "a.cwr", 1, 1, false, 256), E(3000, DAY + 5, "b.cwr", 2, 4),
                 E(3000, DAY + 5, "b.cwr", 3, 4, true), E(1, 0, "Z_z-9.cwr")};
    const std::string text = scores::format(t);
    EXPECT_EQ(text.substr(0, text.find('\n')), scores::FIRST_LINE);
    // Searching from one newline to the next pins the whole line: score, level, player/players,
    // date, program, played or assisted, recording.
    EXPECT_NE(text.find("\n99999999 256 1/1 2026-12-16T00:00:00Z coopwell-sdl played a.cwr\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n3000 2 3/4 2026-12-16T00:00:05Z coopwell-sdl assisted b.cwr\n"),
              std::string::npos);
    scores::Table back;
    std::string error;
    ASSERT_TRUE(Parse(text, &back, &error)) << error;
    EXPECT_EQ(back.entries, t.entries);
    // An empty table is its first line.
    ASSERT_TRUE(Parse(scores::format({}), &back, &error)) << error;
    // The table still held the four entries read above, so this also shows that parse replaces the
    // contents instead of adding to them.
    EXPECT_TRUE(back.entries.empty());
}

TEST(ScoreText, DatesAreStrict) {
    int64_t d;
    ASSERT_TRUE(scores::parse_date("2024-02-29T23:59:59Z", &d));
    EXPECT_EQ(scores::format_date(d), "2024-02-29T23:59:59Z");
    // Days a month does not have (2026 is no leap year), a month, hour and minute just past their
    // range, a space for the T, a missing Z, a date before 1970, a sign where a digit belongs, a
    // character too many, and nothing.
    for (const char *bad : {"2026-02-29T00:00:00Z", "2026-02-30T00:00:00Z", "2026-13-01T00:00:00Z",
                            "2026-12-16T24:00:00Z", "2026-12-16T00:60:00Z", "2026-12-16 00:00:00Z",
                            "2026-12-16T00:00:00", "1969-12-31T23:59:59Z", "+026-12-16T00:00:00Z",
                            "2026-12-16T00:00:00ZZ", ""})
        EXPECT_FALSE(scores::parse_date(bad, &d)) << bad;
}

TEST(ScoreText, BadTablesAreRefusedWithTheirReason) {
    const std::string head = std::string(scores::FIRST_LINE) + "\n";
    const std::string good = "500 2 1/1 2026-12-16T21:00:00Z coopwell-sdl played a.cwr\n";
    const struct {
        const char *name;
        // A std::string, so that a case can hold a NUL byte. That case gives its length of 5
        // explicitly: the escape takes three octal digits, leaving the bytes 5, NUL, 0, space, 2.
        std::string text;
        const char *reason;
    } cases[] = {
        {"empty", "", "empty file"},
        {"other file", "CWREPLAY\n", "not a score table"},
        {"first line with a space", std::string(scores::FIRST_LINE) + " \n", "not a score table"},
        {"no final newline", head + good.substr(0, good.size() - 1), "the last line does not end"},
        {"carriage return", head + good.substr(0, good.size() - 1) + "\r\n", "line 2: a control"},
        {"nul byte", head + std::string("5\0000 2", 5) + good.substr(3), "line 2: a control"},
        {"non-ASCII", head + "500 2 1/1 2026-12-16T21:00:00Z coopwéll played a.cwr\n",
         "line 2: a control or non-ASCII"},
        {"too few fields", head + "500 2 1/1 2026-12-16T21:00:00Z coopwell-sdl a.cwr\n",
         "line 2: not the seven fields"},
        {"two spaces", head + "500  2 1/1 2026-12-16T21:00:00Z coopwell-sdl played a.cwr\n",
         "line 2: not the seven fields"},
        {"blank line", head + good + "\n", "line 3: not the seven fields"},
        {"score 0", head + "0 2 1/1 2026-12-16T21:00:00Z coopwell-sdl played a.cwr\n",
         "line 2: the score"},
        {"negative score", head + "-5 2 1/1 2026-12-16T21:00:00Z coopwell-sdl played a.cwr\n",
         "line 2: the score"},
        {"leading zero", head + "0500 2 1/1 2026-12-16T21:00:00Z coopwell-sdl played a.cwr\n",
         "line 2: the score"},
        {"huge score",
         head + "99999999999999999999 2 1/1 2026-12-16T21:00:00Z coopwell-sdl played a.cwr\n",
         "line 2: the score"},
        {"level 257", head + "500 257 1/1 2026-12-16T21:00:00Z coopwell-sdl played a.cwr\n",
         "line 2: the level"},
        {"player 3 of 2", head + "500 2 3/2 2026-12-16T21:00:00Z coopwell-sdl played a.cwr\n",
         "line 2: the player"},
        {"five players", head + "500 2 1/5 2026-12-16T21:00:00Z coopwell-sdl played a.cwr\n",
         "line 2: the player"},
        {"bad date", head + "500 2 1/1 2026-02-30T21:00:00Z coopwell-sdl played a.cwr\n",
         "line 2: the date"},
        {"program with a slash", head + "500 2 1/1 2026-12-16T21:00:00Z coop/sdl played a.cwr\n",
         "line 2: the program"},
        {"neither played nor assisted",
         head + "500 2 1/1 2026-12-16T21:00:00Z coopwell-sdl yes a.cwr\n", "line 2: neither"},
        {"recording in another folder",
         head + "500 2 1/1 2026-12-16T21:00:00Z coopwell-sdl played ../a.cwr\n",
         "line 2: the recording"},
        {"recording not .cwr",
         head + "500 2 1/1 2026-12-16T21:00:00Z coopwell-sdl played scores.txt\n",
         "line 2: the recording"},
        {"hidden recording", head + "500 2 1/1 2026-12-16T21:00:00Z coopwell-sdl played .cwr\n",
         "line 2: the recording"},
        {"out of order", head + good + "600 2 1/1 2026-12-16T21:00:00Z coopwell-sdl played b.cwr\n",
         "line 3: out of order"},
        {"a tie in the wrong order",
         head + "500 2 1/1 2026-12-16T22:00:00Z coopwell-sdl played b.cwr\n" + good,
         "line 3: out of order"},
        {"the same line twice", head + good + good, "line 3: out of order"},
        {"eleven entries",
         head +
             [] {
                 std::string s;
                 for (int i = 0; i < 11; i++)
                     s += std::to_string(1000 - i) +
                          " 2 1/1 2026-12-16T21:00:00Z coopwell-sdl played a" + std::to_string(i) +
                          ".cwr\n";
                 return s;
             }(),
         "line 12: more than 10 entries"},
        {"larger than a table", head + std::string(5000, 'x') + "\n", "larger than a table"},
    };
    // Some texts break more than one rule, so the reasons also fix the order of the checks: the
    // 5000 x's are not seven fields either, but must be refused for their size.
    for (const auto &c : cases) {
        scores::Table t;
        std::string error;
        EXPECT_FALSE(Parse(c.text, &t, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
        // scores::valid gives no reason, but must refuse exactly where parse does.
        EXPECT_FALSE(scores::valid(reinterpret_cast<const uint8_t *>(c.text.data()), c.text.size()))
            << c.name;
    }
}

// Mutated copies of real tables: each is refused with a one-line reason, or accepted and then
// exactly the text the writer would make of it (there is one way to write a table).
TEST(ScoreText, MutatedTablesAreRefusedOrReadWhole) {
    std::vector<std::string> seeds;
    // From the empty table to a full one of ten, so that a copied line can also push the count
    // over the limit.
    for (int n : {0, 1, 4, 10}) {
        scores::Table t;
        // Scores fall by 700 from 9000 to 2700 for the tenth entry, so they stay positive and in
        // order. Levels, players and the assisted mark vary to give the edits different fields to
        // hit.
        for (int i = 0; i < n; i++)
            t.entries.push_back(E(long(9000 - 700 * i), DAY + i, "g" + std::to_string(i) + ".cwr",
                                  1 + i % 2, 2, i % 3 == 0, 1 + i));
        seeds.push_back(scores::format(t));
    }
    // Mostly characters that tables contain, so that an edit can yield another readable table; the
    // last two bytes lie outside printable ASCII.
    const std::string alphabet = "0123456789 /-:TZ\nabcdeplayedassisted.cwr~\x01\xff";
    // A fixed seed, and plain remainders instead of the library's distributions, make the edits
    // repeatable; the minimum counts at the end of the test rely on that.
    std::mt19937 rng(20261216);
    long accepted = 0, refused = 0;
    for (int i = 0; i < 40000; i++) {
        std::string b = seeds[size_t(i) % seeds.size()];
        for (int k = int(rng() % 4) + 1; k > 0; k--) {
            // Earlier edits may have emptied the text, and a remainder by zero must not be taken.
            // Position 0 is still valid for the insertion below.
            const size_t at = b.empty() ? 0 : rng() % b.size();
            switch (rng() % 5) {
                case 0:
                    if (!b.empty()) b[at] = alphabet[rng() % alphabet.size()];
                    break;
                case 1:
                    b.insert(b.begin() + long(at), alphabet[rng() % alphabet.size()]);
                    break;
                case 2:
                    if (!b.empty()) b.erase(b.begin() + long(at));
                    break;
                case 3:
                    // The new length is between 0 and the present one, so this cuts and never
                    // pads.
                    b.resize(rng() % (b.size() + 1));
                    break;
                case 4: {  // a line copied elsewhere
                    // Finds the line around the position. In "A\nB\n" with at = 2, from is 1,
                    // start 2 and end 3, so "B\n" is copied. On the final newline start equals the
                    // size, no end is found and nothing is inserted. The copy may land in the
                    // middle of another line.
                    const size_t from = b.rfind('\n', at);
                    const size_t start = from == std::string::npos ? 0 : from + 1;
                    const size_t end = b.find('\n', start);
                    if (end != std::string::npos)
                        b.insert(rng() % (b.size() + 1), b.substr(start, end - start + 1));
                    break;
                }
            }
        }
        // An exact-size copy, so that reading one byte too far is caught by the sanitizer.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[b.size() + 1]);
        std::memcpy(exact.get(), b.data(), b.size());
        scores::Table t;
        std::string error;
        const bool ok = scores::parse(exact.get(), b.size(), &t, &error);
        ASSERT_EQ(scores::valid(exact.get(), b.size()), ok);
        if (ok) {
            accepted++;
            // Stricter than comparing entries: a second spelling of the same table, such as one
            // with a leading zero, would read back but fail here.
            ASSERT_EQ(scores::format(t), b);
            ASSERT_LE(t.entries.size(), scores::TABLE_SIZE);
        } else {
            refused++;
            ASSERT_FALSE(error.empty());
            ASSERT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
    // Guards against a loop that proves nothing: if the edits broke every copy, or hardly any, one
    // of the two branches above would go almost untested.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 10000);
}

TEST_F(ScoreFolder, GamesTakeTheirPlacesBestFirstAndTiesKeepTheEarlier) {
    // Places count from 0. After 500 and 900, the second 500 lands at 2 behind the equal, earlier
    // one; 700 then goes in at 1, between 900 and the two 500s.
    EXPECT_EQ(Play(500, DAY), (std::vector<size_t>{0}));
    EXPECT_EQ(Play(900, DAY + 10), (std::vector<size_t>{0}));
    EXPECT_EQ(Play(500, DAY + 20), (std::vector<size_t>{2}));  // below the earlier 500
    EXPECT_EQ(Play(700, DAY + 30), (std::vector<size_t>{1}));
    const scores::Table t = Stored();
    ASSERT_EQ(t.entries.size(), 4u);
    const long want[] = {900, 700, 500, 500};
    for (size_t i = 0; i < 4; i++) EXPECT_EQ(t.entries[i].score, want[i]);
    // The two equal scores are told apart by their dates, which come from the time passed to offer
    // and not from the offered entries, whose date was 0.
    EXPECT_EQ(t.entries[2].date, DAY);
    EXPECT_EQ(t.entries[3].date, DAY + 20);
    // Each entry has its own recording, a real one, and the folder holds nothing else of ours.
    EXPECT_EQ(Recordings(folder), Named(t));
    for (const auto &e : t.entries) {
        replay::Recording r;
        std::string error;
        EXPECT_TRUE(replay::load((folder / e.recording).c_str(), &r, &error)) << error;
    }
}

TEST_F(ScoreFolder, AFullTableKeepsTheTenBestAndTheirRecordingsOnly) {
    // Fills the table with 1000 to 1900, so the first game played, with 1000, holds the tenth
    // place.
    for (int i = 0; i < 10; i++) Play(1000 + 100 * i, DAY + i);
    const std::set<std::string> before = Recordings(folder);
    ASSERT_EQ(before.size(), 10u);
    // Lower than the tenth, and equal to it (the earlier keeps its place): nothing is written.
    EXPECT_TRUE(Play(999, DAY + 100).empty());
    EXPECT_TRUE(Play(1000, DAY + 101).empty());
    EXPECT_EQ(Recordings(folder), before);
    // A better game pushes the tenth out, and its recording goes with it.
    const std::string tenth = Stored().entries[9].recording;
    // 1050 beats the 1000 in the last place but not the 1100 above it, so it takes index 9. The
    // name of the outgoing recording had to be read before this call.
    EXPECT_EQ(Play(1050, DAY + 102), (std::vector<size_t>{9}));
    const scores::Table t = Stored();
    ASSERT_EQ(t.entries.size(), 10u);
    EXPECT_EQ(t.entries[9].score, 1050);
    EXPECT_EQ(Recordings(folder), Named(t));
    EXPECT_FALSE(fs::exists(folder / tenth));
}

TEST_F(ScoreFolder, AGameOfSeveralGivesOneEntryPerPlayerWithOneRecording) {
    // An earlier game whose score falls between those of players 1 and 3 below, so that their
    // places are not adjacent: 300, 250, 200 gives marks 0 and 2.
    Play(250, DAY);
    scores::Offer o;
    scores::Messages m;
    std::vector<scores::Entry> game = {E(300, 0, "", 1, 3, true, 4), E(0, 0, "", 2, 3, true),
                                       E(200, 0, "", 3, 3, true, 3)};
    ASSERT_TRUE(scores::offer(folder, game, Recording(7, 3), DAY + 60, &o, &m));
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(o.marked, (std::vector<size_t>{0, 2}));
    const scores::Table t = Stored();
    ASSERT_EQ(t.entries.size(), 3u);  // the player who scored nothing has no entry
    EXPECT_EQ(t.entries[0].player, 1);
    EXPECT_EQ(t.entries[0].level, 4);
    EXPECT_EQ(t.entries[2].player, 3);
    // One game has one file, so removing a recording depends on whether some other entry still
    // names it.
    EXPECT_EQ(t.entries[0].recording, t.entries[2].recording);
    EXPECT_TRUE(t.entries[0].assisted);
    EXPECT_EQ(t.entries[0].players, 3);
    // Three entries but two files: one from the earlier game and one shared by players 1 and 3.
    EXPECT_EQ(Recordings(folder).size(), 2u);
}

TEST_F(ScoreFolder, AGameOfNoPointsLeavesNothingBehind) {
    scores::Offer o;
    scores::Messages m;
    // Earning no place is a success, not an error: offer returns true and marks nothing.
    ASSERT_TRUE(scores::offer(folder, {E(0, 0, "")}, Recording(), DAY, &o, &m));
    EXPECT_TRUE(o.marked.empty());
    EXPECT_FALSE(fs::exists(folder / scores::TABLE_FILE));
    // Listing a missing folder would throw, so this also relies on offer having made the folder
    // even though it stored nothing in it.
    EXPECT_TRUE(Recordings(folder).empty());
}

TEST_F(ScoreFolder, ADamagedTableIsSetAsideAndANewOneBegun) {
    Play(800, DAY);
    const fs::path table = folder / scores::TABLE_FILE;
    const std::string damaged = ReadFile(table) + "garbage\n";
    WriteFile(table, damaged);
    scores::Offer o;
    scores::Messages m;
    Play(300, DAY + 1, &o, &m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0], "the score table " + table.string() +
                        " is damaged (line 3: not the seven fields of an entry); set aside as " +
                        table.string() + ".damaged, a new table begun");
    EXPECT_EQ(ReadFile(table.string() + ".damaged"), damaged);
    // The new table holds just the 300: the 800 is not rescued from the damaged file, although its
    // line was still readable.
    ASSERT_EQ(Stored().entries.size(), 1u);
    EXPECT_EQ(Stored().entries[0].score, 300);
    // A second damaged table does not take the first one's place; loading sets it aside too.
    WriteFile(table, "not a table\n");
    scores::Table t;
    ASSERT_TRUE(scores::load(folder, &t, &m));
    EXPECT_TRUE(t.entries.empty());
    EXPECT_EQ(ReadFile(table.string() + ".damaged"), damaged);
    EXPECT_EQ(ReadFile(table.string() + ".damaged-2"), "not a table\n");
    // The newest message is the last one, so this holds whether or not the messages from the offer
    // are still in the list.
    EXPECT_NE(m.back().find("set aside as " + table.string() + ".damaged-2"), std::string::npos);
}

TEST_F(ScoreFolder, ATableThatCannotBeReadIsLeftAlone) {
    // A folder under the table's name makes reading fail for every user; taking away permissions
    // would not stop root.
    fs::create_directories(folder / scores::TABLE_FILE);
    scores::Offer o;
    scores::Messages m;
    EXPECT_FALSE(scores::offer(folder, {E(500, 0, "")}, Recording(), DAY, &o, &m));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0], "cannot read the score table " + (folder / scores::TABLE_FILE).string() +
                        ": it is a folder");
    EXPECT_TRUE(fs::is_directory(folder / scores::TABLE_FILE));
    // A failed offer must not leave behind a recording that no table names.
    EXPECT_TRUE(Recordings(folder).empty());
    // A folder that cannot be made.
    WriteFile(root / "file", "x");
    // The parent is an ordinary file, so creating the folder inside it must fail.
    EXPECT_FALSE(
        scores::offer(root / "file" / "coopwell", {E(500, 0, "")}, Recording(), DAY, &o, &m));
    EXPECT_NE(m.back().find("cannot keep the score table"), std::string::npos) << m.back();
}

// Several programs ending games at once: each process offers its games while the others do; no
// entry is lost and no recording is left unnamed or missing.
TEST_F(ScoreFolder, ProgramsEndingGamesAtOnceLoseNoEntry) {
    // 24 games compete for ten places, so entries and recordings are also being pushed out while
    // other processes write.
    constexpr int PROCESSES = 6, GAMES = 4;
    std::vector<pid_t> children;
    for (int p = 0; p < PROCESSES; p++) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child reports through its exit status, since a failed expectation there would be
            // recorded in its own copy of the test state and not in the parent's. After one
            // failure it offers no more games.
            bool ok = true;
            for (int g = 0; g < GAMES; g++) {
                scores::Offer o;
                scores::Messages m;
                // Distinct scores; the best ten are those of games 2 and 3 of every process
                // but the lowest ones.
                ok = ok &&
                     scores::offer(folder, {E(100 * g + p + 1, 0, "")}, Recording(), DAY + g, &o,
                                   &m) &&
                     m.empty();
            }
            // _exit ends the child on the spot. Returning would carry on with the test run in the
            // child, and the fixture's TearDown would remove the folder under the other processes.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    // The table is read after every child has ended. A child killed by a signal counts as a
    // failure too, since WEXITSTATUS means something only after a normal exit.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<long> all;
    for (int p = 0; p < PROCESSES; p++)
        for (int g = 0; g < GAMES; g++) all.push_back(100 * g + p + 1);
    // Sorting through reverse iterators puts the largest first. The best ten are 306 down to 301
    // and then 206 down to 203; 202 and 201 fall out.
    std::sort(all.rbegin(), all.rend());
    const scores::Table t = Stored();
    ASSERT_EQ(t.entries.size(), 10u);
    for (size_t i = 0; i < 10; i++) EXPECT_EQ(t.entries[i].score, all[i]) << i;
    EXPECT_EQ(Recordings(folder), Named(t));
}

TEST(ScoreFolderName, FollowsTheDataHome) {
    const char *old_data = std::getenv("XDG_DATA_HOME");
    const char *old_home = std::getenv("HOME");
    // Copies, because setenv may invalidate what getenv returned. The old pointers are used
    // afterwards only to tell an unset variable from one that was set.
    const std::string keep_data = old_data ? old_data : "", keep_home = old_home ? old_home : "";
    setenv("HOME", "/home/p", 1);
    setenv("XDG_DATA_HOME", "/d", 1);
    EXPECT_EQ(scores::default_folder(), "/d/coopwell");
    // A relative data home is ignored, and the result is the same as with the variable unset: the
    // folder under HOME.
    setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(scores::default_folder(), "/home/p/.local/share/coopwell");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(scores::default_folder(), "/home/p/.local/share/coopwell");
    // Puts the environment back for other tests in the same process. If XDG_DATA_HOME was not set
    // before, the unsetenv above has already restored that; HOME is set first and then removed if
    // there was none.
    if (old_data) setenv("XDG_DATA_HOME", keep_data.c_str(), 1);
    setenv("HOME", keep_home.c_str(), 1);
    if (!old_home) unsetenv("HOME");
}

}  // namespace
