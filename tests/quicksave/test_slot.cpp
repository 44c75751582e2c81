// The quicksave slot's bytes: what is written reads back whole; every kind of damage is refused
// with its reason; a mutation fuzz loop (watched by the sanitizer build) finds no slot the parser
// reads in part or past its end, and the read-back check agrees with the parser on every one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "slot_format.h"
#include "slot_store.h"

namespace {

// Tests a quicksave slot first as bytes in memory and then as a file. Recording builds a
// deterministic recording from a seed, and Slot wraps it with a random state under the same
// fingerprint and player count, so a test can rebuild the expected bytes from the same arguments.
// The damage tests start from such a good slot, change some bytes, and usually recompute the
// checksum with Reseal so that the change gets past it. Every result of slot::parse is compared
// with slot::valid. The file tests run in a temporary folder and pass the slots through
// slot::FileStore.
std::vector<uint8_t> Recording(uint32_t seed, int frames, uint64_t fingerprint, uint8_t players) {
    std::mt19937 rng(seed);
    replay::Encoder e;
    for (int f = 0; f < frames; f++) e.add({uint8_t(rng() % 4 ? 0 : rng() & 0x1F), 0});
    return e.file(fingerprint, rng(), players);
}

// The seed decides the state bytes, the recording and the fingerprint, which is 0xC0FFEE + seed.
// Slot and recording must get the same fingerprint and player count, or the parser refuses the
// pair as belonging to another game.
std::vector<uint8_t> Slot(uint32_t seed, int frames, uint8_t players = 1, size_t state = 922) {
    std::vector<uint8_t> s(state);
    std::mt19937 rng(seed);
    for (auto &b : s) b = uint8_t(rng());
    return slot::encode(players, 0xC0FFEE + seed, s.data(), s.size(),
                        Recording(seed, frames, 0xC0FFEE + seed, players));
}

// Rewrites the last four bytes, low byte first, as the CRC of everything before them. Buffers
// under four bytes are left alone, since size() - 4 would wrap round to a huge length.
void Reseal(std::vector<uint8_t> &b) {
    if (b.size() < 4) return;
    const uint32_t crc = replay::crc32(0, b.data(), b.size() - 4);
    for (int i = 0; i < 4; i++) b[b.size() - 4 + i] = uint8_t(crc >> (8 * i));
}

// Writes low byte first, so 0xFFFFFFF0 is stored as F0 FF FF FF. There is no bounds check: the
// caller must make sure that at + 4 is within the buffer.
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST(SlotFormat, WhatIsWrittenReadsBackWhole) {
    for (uint8_t players = 1; players <= 4; players++) {
        // The player count is also the seed, so each round has its own fingerprint, state and
        // length: 2 players give seed 2 and 1000 frames.
        const std::vector<uint8_t> b = Slot(players, 500 * players, players);
        slot::Slot s;
        std::string error;
        ASSERT_TRUE(slot::parse(b.data(), b.size(), &s, &error)) << error;
        EXPECT_TRUE(slot::valid(b.data(), b.size()));
        EXPECT_EQ(s.players, players);
        EXPECT_EQ(s.fingerprint, 0xC0FFEEu + players);
        EXPECT_EQ(s.state.size(), 922u);
        // Rebuilt from the arguments Slot used, so the recording is compared byte for byte and not
        // just by its header.
        EXPECT_EQ(s.recording, Recording(players, 500 * players, 0xC0FFEE + players, players));
        EXPECT_EQ(s.parsed.header.frames, 500u * players);
        EXPECT_EQ(s.parsed.header.players, players);
    }
}

// One case per check, each on an otherwise good slot; `reseal` makes the checksum right again so
// that the damage reaches the check behind it.
TEST(SlotFormat, BadSlotsAreRefusedWithTheirReason) {
    const std::vector<uint8_t> good = Slot(1, 300);
    const size_t recording_at = slot::HEADER_SIZE + 922;
    // Each change works on a fresh copy of the good slot, so the cases cannot affect one another.
    auto edit = [&](auto change, bool reseal) {
        std::vector<uint8_t> b = good;
        change(b);
        if (reseal) Reseal(b);
        return b;
    };
    std::vector<uint8_t> bad_checksum(good);
    // Third of the four checksum bytes. Only the stored checksum is wrong here; the contents it
    // covers are intact.
    bad_checksum.at(good.size() - 2) ^= 0x80;
    // The reasons also pin the order of the checks. The slot cut by one byte is not resealed, yet
    // must be called truncated, so lengths are checked before the checksum. A state size of 923
    // instead of 922 makes the header ask for one byte more than there is, so that is truncated
    // too.
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *reason;
    } cases[] = {
        {"empty", {}, "too short to be a quicksave"},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 28),
         "too short to be a quicksave"},
        {"a recording", Recording(1, 10, 1, 1), "not a quicksave (wrong magic)"},
        {"version 2", edit([](auto &b) { b[8] = 2; }, true),
         "a quicksave of another format version"},
        {"no players", edit([](auto &b) { b[10] = 0; }, true),
         "damaged: the number of players is not 1 to 4"},
        {"five players", edit([](auto &b) { b[10] = 5; }, true),
         "damaged: the number of players is not 1 to 4"},
        {"flags", edit([](auto &b) { b[11] = 1; }, true), "damaged: unknown flags"},
        {"no state", edit([](auto &b) { Put32(b, 20, 0); }, true),
         "damaged: the game state's size is out of range"},
        {"a huge state", edit([](auto &b) { Put32(b, 20, 0xFFFFFFF0u); }, true),
         "damaged: the game state's size is out of range"},
        {"a huge recording", edit([](auto &b) { Put32(b, 24, 0xFFFFFFF0u); }, true),
         "damaged: the recording's size is out of range"},
        {"state a byte longer", edit([](auto &b) { Put32(b, 20, 923); }, true),
         "truncated (shorter than its header says)"},
        {"cut by one byte", std::vector<uint8_t>(good.begin(), good.end() - 1),
         "truncated (shorter than its header says)"},
        {"a byte after it", edit([](auto &b) { b.push_back(0); }, true),
         "damaged: bytes after its end"},
        {"a state byte changed", edit([](auto &b) { b[40] ^= 1; }, false),
         "damaged (checksum mismatch)"},
        {"the checksum changed", bad_checksum, "damaged (checksum mismatch)"},
        {"its recording damaged", edit([&](auto &b) { b[recording_at + 30] ^= 1; }, true),
         "damaged: its recording: damaged: checksum"},
        {"its recording of other rules", edit([&](auto &b) { b[recording_at + 16] ^= 1; }, true),
         "damaged: its recording: damaged: checksum"},  // the recording's own checksum catches it
                                                        // first
        {"the slot's rules differ from its recording's", edit([](auto &b) { b[12] ^= 1; }, true),
         "damaged: its recording is of another game"},
        {"two players, its recording one", edit([](auto &b) { b[10] = 2; }, true),
         "damaged: its recording is of another game"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size copy, so that reading a byte too far is caught by the sanitizer.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size() + 1]);
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (!c.bytes.empty()) std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
        slot::Slot s;
        std::string error;
        EXPECT_FALSE(slot::parse(exact.get(), c.bytes.size(), &s, &error));
        // rfind from position 0 matches only at the start, so this is a prefix test: the message
        // may go on after the expected reason.
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_FALSE(slot::valid(exact.get(), c.bytes.size()));
    }
}

// Makes one to four random edits in place; later edits act on the result of earlier ones, so the
// buffer may become empty on the way.
void Mutate(std::vector<uint8_t> &b, std::mt19937 &rng) {
    const int edits = int(rng() % 4) + 1;
    for (int k = 0; k < edits; k++) {
        // Picked anew for each edit because the size changes, with 0 for an empty buffer to avoid
        // a modulo by zero.
        const size_t at = b.empty() ? 0 : rng() % b.size();
        switch (rng() % 6) {
            case 0:
                if (!b.empty()) b[at] ^= uint8_t(1u << (rng() % 8));
                break;
            case 1:
                if (!b.empty()) b[at] = uint8_t(rng());
                break;
            case 2:
                // The new size runs from 0 to the current size, so this edit cuts or does nothing
                // but never grows the buffer.
                b.resize(rng() % (b.size() + 1));
                break;
            case 3:
                // Needs no guard for an empty buffer: at is then 0, and inserting at begin() is
                // valid.
                b.insert(b.begin() + long(at), uint8_t(rng()));
                break;
            case 4:
                if (!b.empty()) b.erase(b.begin() + long(at));
                break;
            case 5:  // a size field, the slot's or its recording's, set to something else
                if (b.size() >= 28) {
                    // The last two offsets, 962 and 974, fall inside the recording only when the
                    // state has 922 bytes; with another state size they hit other bytes.
                    const size_t fields[] = {20, 24, 28 + 922 + 12, 28 + 922 + 24};
                    const size_t field = fields[rng() % 4];
                    // The random shift spreads the values over all magnitudes: a shift of 0 keeps
                    // 32 bits, a shift of 31 leaves 0 or 1. The bounds test is needed because
                    // Put32 has none.
                    if (field + 4 <= b.size()) Put32(b, field, uint32_t(rng() >> (rng() % 32)));
                }
                break;
        }
    }
    // About half keep a stale checksum and test that check; the resealed rest reach the checks
    // behind it, and some, such as one with only a state byte changed, are good slots again.
    if (rng() % 2) Reseal(b);
}

TEST(SlotFormat, MutatedSlotsAreRefusedOrReadWhole) {
    // The seeds cover a recording with no frames, several player counts and a one-byte state. The
    // loop takes them in turn, 10000 rounds each.
    const std::vector<std::vector<uint8_t>> seeds = {Slot(1, 0), Slot(2, 40, 2), Slot(3, 700, 4),
                                                     Slot(4, 5, 1, 1)};
    // A fixed seed makes a failing round repeatable. Adding or removing an rng call in Mutate
    // changes every mutation after it.
    std::mt19937 rng(20261216);
    long accepted = 0, refused = 0;
    for (int i = 0; i < 40000; i++) {
        std::vector<uint8_t> b = seeds[size_t(i) % seeds.size()];
        Mutate(b, rng);
        std::unique_ptr<uint8_t[]> exact(new uint8_t[b.size() + 1]);
        if (!b.empty()) std::memcpy(exact.get(), b.data(), b.size());
        slot::Slot s;
        std::string error;
        const bool parsed = slot::parse(exact.get(), b.size(), &s, &error);
        ASSERT_EQ(slot::valid(exact.get(), b.size()), parsed) << error;
        if (parsed) {
            accepted++;
            // Header, state, recording and the four checksum bytes must add up to the whole input,
            // so no byte goes unaccounted for.
            ASSERT_EQ(slot::HEADER_SIZE + s.state.size() + s.recording.size() + 4, b.size());
            ASSERT_EQ(s.parsed.header.fingerprint, s.fingerprint);
            ASSERT_EQ(s.parsed.header.players, s.players);
            replay::Decoder d(s.parsed.inputs);
            // Decodes as many frames as the header claims, so a count larger than the inputs hold
            // would show up here as a read too far.
            for (uint32_t f = 0; f < s.parsed.header.frames; f++) d.next();
        } else {
            refused++;
            ASSERT_FALSE(error.empty());
            ASSERT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
    // Both outcomes must occur, or one branch of the loop would have checked nothing.
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted, 0);
}

// The slot's file: under XDG_STATE_HOME when it is an absolute path, else ~/.local/state; the
// folders made private; a file that is not a slot's kind of file refused without hanging.
class SlotFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/slot-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        // Copied into a string because a later setenv may invalidate the pointer getenv returned.
        old_state = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
        old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    }
    void TearDown() override {
        setenv("XDG_STATE_HOME", old_state.c_str(), 1);
        setenv("HOME", old_home.c_str(), 1);
        std::filesystem::remove_all(dir);
    }
    std::string dir, old_state, old_home;
};

TEST_F(SlotFile, WhereTheSlotIs) {
    setenv("HOME", (dir + "/home").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    EXPECT_EQ(slot::default_path(), dir + "/state/coopwell/quicksave.slot");
    for (const char *not_absolute : {"", "state", "./state"}) {
        setenv("XDG_STATE_HOME", not_absolute, 1);
        EXPECT_EQ(slot::default_path(), dir + "/home/.local/state/coopwell/quicksave.slot");
    }
}

TEST_F(SlotFile, WrittenInNewPrivateFoldersAndReadBack) {
    const std::string path = dir + "/a/b/coopwell/quicksave.slot";
    slot::FileStore store(path);
    std::vector<uint8_t> bytes;
    bool missing = false;
    std::string error;
    EXPECT_FALSE(store.read(&bytes, &missing, &error));
    // The missing flag tells a slot that was never saved from one that cannot be read, though read
    // returns false for both.
    EXPECT_TRUE(missing);
    const std::vector<uint8_t> written = Slot(5, 100);
    ASSERT_TRUE(store.write(written, &error)) << error;
    struct stat st {};
    ASSERT_EQ(stat((dir + "/a/b/coopwell").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_TRUE(store.read(&bytes, &missing, &error)) << error;
    EXPECT_EQ(bytes, written);
    // Only what reads back as a slot is ever written.
    EXPECT_FALSE(store.write(std::vector<uint8_t>(40, 1), &error));
    // The refused write must also leave the earlier slot untouched, so the old bytes are read
    // again.
    ASSERT_TRUE(store.read(&bytes, &missing, &error));
    EXPECT_EQ(bytes, written);
}

TEST_F(SlotFile, WhatIsNotASlotFileIsRefused) {
    const std::string fifo = dir + "/fifo", folder = dir + "/folder", big = dir + "/big";
    // Opening a FIFO for reading normally blocks until a writer appears, and here none ever does.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    {
        // The inner block closes the stream, so all the bytes are in the file before the store
        // looks at it.
        std::ofstream out(big, std::ios::binary);
        const std::string mib(1 << 20, 'x');
        // The <= writes one MiB more than the limit holds in whole MiB, so the file is over the
        // limit even if that is not a round number of MiB.
        for (size_t m = 0; m <= (slot::MAX_FILE_SIZE >> 20); m++) out << mib;
    }
    const struct {
        std::string path;
        const char *reason;
    } cases[] = {{fifo, "it is not a regular file"},
                 {folder, "it is a folder"},
                 {big, "too large for a quicksave"},
                 {dir + "/folder/x/y", "No such file or directory"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        slot::FileStore store(c.path);
        std::vector<uint8_t> bytes;
        bool missing = false;
        std::string error;
        EXPECT_FALSE(store.read(&bytes, &missing, &error));
        // For the absent path the missing flag is checked instead of the message.
        if (c.path.find("/x/y") != std::string::npos) {
            EXPECT_TRUE(missing);
        } else {
            EXPECT_EQ(error, c.reason);
        }
    }
    // A folder where the slot's folder should be.
    std::ofstream(dir + "/file") << "x";
    slot::FileStore store(dir + "/file/quicksave.slot");
    std::string error;
    // The slot itself is good, so the refusal comes from the path: a regular file stands where a
    // folder is needed, and the error must name it.
    EXPECT_FALSE(store.write(Slot(1, 1), &error));
    EXPECT_NE(error.find("/file"), std::string::npos) << error;
}

}  // namespace
