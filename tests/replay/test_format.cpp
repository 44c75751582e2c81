// The recording file: what the encoder writes reads back frame for frame, and every kind of
// damage is refused with its own reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "coopwell.h"
#include "replay_format.h"

namespace {

using replay::Input;

std::vector<Input> Frames(std::initializer_list<std::pair<Input, int>> runs) {
    std::vector<Input> out;
    for (auto [in, n] : runs) out.insert(out.end(), size_t(n), in);
    return out;
}

std::vector<uint8_t> Encode(const std::vector<Input> &frames, uint64_t digest = 0x1234) {
    replay::Encoder e;
    for (Input in : frames) e.add(in);
    return e.file(0xfeedf00d, digest);
}

TEST(ReplayFormat, RoundTrip) {
    const std::vector<std::vector<Input>> cases = {
        {},
        Frames({{{0, 0}, 1}}),
        Frames({{{BTN_RIGHT, 0}, 127}, {{BTN_RIGHT, 0}, 1}}),  // one run of 128: two length bytes
        Frames({{{BTN_LEFT | BTN_JUMP, 0}, 3}, {{0, 1}, 1}, {{0, 0}, 100000}, {{0xFF, 1}, 2}}),
        Frames({{{1, 0}, 1}, {{2, 0}, 1}, {{1, 0}, 1}, {{2, 0}, 1}}),
    };
    for (const auto &frames : cases) {
        std::vector<uint8_t> bytes = Encode(frames, 99);
        replay::Recording r;
        std::string error;
        ASSERT_TRUE(replay::parse(bytes.data(), bytes.size(), &r, &error)) << error;
        EXPECT_EQ(r.header.frames, frames.size());
        EXPECT_EQ(r.header.fingerprint, 0xfeedf00du);
        EXPECT_EQ(r.header.digest, 99u);
        replay::Decoder d(r.inputs);
        for (size_t i = 0; i < frames.size(); i++) ASSERT_EQ(d.next(), frames[i]) << "frame " << i;
    }
}

// The number of players is in the file from version 2 on; a version 1 file (the same layout, the
// two bytes at offset 10 zero) is a one-player game.
TEST(ReplayFormat, NumberOfPlayers) {
    const std::vector<Input> frames = Frames({{{BTN_RIGHT, 0}, 5}, {{0, 1}, 1}});
    replay::Encoder e;
    for (Input in : frames) e.add(in);
    struct Case {
        uint8_t players;
        uint16_t version;
    };
    for (Case c : {Case{1, 2}, Case{2, 2}, Case{3, 2}, Case{4, 2}, Case{1, 1}}) {
        std::vector<uint8_t> bytes = e.file(7, 8, c.players, c.version);
        EXPECT_EQ(bytes[8], c.version);
        EXPECT_EQ(bytes[10], c.version == 1 ? 0 : c.players);
        EXPECT_EQ(bytes[11], 0);
        replay::Recording r;
        std::string error;
        ASSERT_TRUE(replay::parse(bytes.data(), bytes.size(), &r, &error)) << error;
        EXPECT_TRUE(replay::valid(bytes.data(), bytes.size()));
        EXPECT_EQ(r.header.players, c.players);
        EXPECT_EQ(r.header.version, c.version);
        replay::Decoder d(r.inputs);
        for (size_t i = 0; i < frames.size(); i++) ASSERT_EQ(d.next(), frames[i]);
    }
}

TEST(ReplayFormat, UnchangedFramesCostNothing) {
    // An hour of standing still, then an hour of walking right: two runs, each three bytes.
    std::vector<uint8_t> bytes = Encode(Frames({{{0, 0}, 120000}, {{BTN_RIGHT, 0}, 120000}}));
    EXPECT_EQ(bytes.size(), replay::HEADER_SIZE + 2 * 5 + replay::TRAILER_SIZE);
}

// The checksum taken piece by piece, as a recording is written from a signal handler, equals the
// whole file's, empty pieces (no closed run yet: a null buffer) included.
TEST(ReplayFormat, ChecksumByPieces) {
    const uint8_t bytes[] = {'C', 'W', 0, 1, 2, 3, 0xff};
    const uint32_t whole = replay::crc32(0, bytes, sizeof bytes);
    uint32_t crc = replay::crc32(0, bytes, 3);
    crc = replay::crc32(crc, nullptr, 0);
    crc = replay::crc32(crc, bytes + 3, 0);
    crc = replay::crc32(crc, bytes + 3, sizeof bytes - 3);
    EXPECT_EQ(crc, whole);
    EXPECT_EQ(replay::crc32(0, nullptr, 0), 0u);
    EXPECT_EQ(replay::crc32(0x12345678, nullptr, 0), 0x12345678u);
}

// Rewrites the checksum so that a change reaches the checks behind it.
void Reseal(std::vector<uint8_t> &b) {
    uint32_t crc = replay::crc32(0, b.data(), b.size() - 4);
    for (int i = 0; i < 4; i++) b[b.size() - 4 + i] = uint8_t(crc >> (8 * i));
}

void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

TEST(ReplayFormat, DamageIsRefusedWithItsReason) {
    // Three runs: (R,0)x5, (0,1)x1, (J,0)x200 -- the last one's length takes two bytes.
    const std::vector<uint8_t> good =
        Encode(Frames({{{BTN_RIGHT, 0}, 5}, {{0, 1}, 1}, {{BTN_JUMP, 0}, 200}}));
    constexpr size_t H = replay::HEADER_SIZE;
    struct Case {
        const char *what;
        std::function<void(std::vector<uint8_t> &)> damage;
        const char *reason;
    };
    const Case cases[] = {
        {"empty", [](auto &b) { b.clear(); }, "empty file"},
        {"a few bytes", [](auto &b) { b.resize(3); }, "wrong magic"},
        {"other magic", [](auto &b) { b[0] = 'X'; }, "wrong magic"},
        {"header cut", [](auto &b) { b.resize(20); }, "truncated"},
        {"trailer cut", [](auto &b) { b.pop_back(); }, "truncated"},
        {"inputs cut", [](auto &b) { b.erase(b.begin() + H + 1); }, "truncated"},
        {"trailing garbage", [](auto &b) { b.push_back(0); }, "trailing garbage"},
        {"version 0", [](auto &b) { b[8] = 0; }, "version 0"},
        {"version 3", [](auto &b) { b[8] = 3; }, "version 3; this program reads versions 1 to 2"},
        {"flags", [](auto &b) { b[11] = 1; }, "unknown flags"},
        {"no players", [](auto &b) { b[10] = 0; }, "0 players in the header (a game has 1 to 4)"},
        {"five players", [](auto &b) { b[10] = 5; }, "5 players in the header"},
        {"version 1 with a player count",
         [](auto &b) {
             b[8] = 1;
             b[10] = 2;
         },
         "unknown flags"},
        {"bit flip in the inputs", [](auto &b) { b[H] ^= 4; }, "checksum"},
        {"bit flip in the digest", [](auto &b) { b[b.size() - 9] ^= 0x80; }, "checksum"},
        {"bit flip in the checksum", [](auto &b) { b.back() ^= 1; }, "checksum"},
        {"absurd frame count",
         [](auto &b) {
             Put32(b, 12, 0xFFFFFFF0u);
             Reseal(b);
         },
         "absurd frame count"},
        {"absurd input length",
         [](auto &b) {
             Put32(b, 24, 0x7FFFFFFFu);
             Reseal(b);
         },
         "absurd input length"},
        {"more frames announced",
         [](auto &b) {
             Put32(b, 12, 207);
             Reseal(b);
         },
         "the runs hold 206 frames"},
        {"fewer frames announced",
         [](auto &b) {
             Put32(b, 12, 205);
             Reseal(b);
         },
         "more than 205 frames"},
        {"skip byte 2",
         [](auto &b) {
             b[H + 1] = 2;
             Reseal(b);
         },
         "skip byte 2"},
        {"zero-frame run",
         [](auto &b) {
             b[H + 2] = 0;
             Put32(b, 12, 201);
             Reseal(b);
         },
         "bad length"},
        {"run like the one before",
         [](auto &b) {
             b[H + 3] = BTN_RIGHT;
             b[H + 4] = 0;
             Reseal(b);
         },
         "repeats the run before"},
        {"length longer than needed",
         [](auto &b) {
             // 200 = 0xC8 0x01 rewritten as 0xC8 0x81 0x00.
             b.insert(b.begin() + H + 9, 0x00);
             b[H + 8] = 0x81;
             Put32(b, 24, 11);
             Reseal(b);
         },
         "bad length"},
        {"run cut short",
         [](auto &b) {
             b.erase(b.begin() + H + 9);  // the length's second byte: ends on a continuation
             Put32(b, 24, 9);
             Reseal(b);
         },
         "bad length"},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> b = good;
        c.damage(b);
        replay::Recording r;
        std::string error;
        EXPECT_FALSE(replay::parse(b.data(), b.size(), &r, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
    }
}

TEST(ReplayFormat, LoadNamesTheFileAndTheFault) {
    std::string error;
    replay::Recording r;
    EXPECT_FALSE(replay::load("/nonexistent/x.cwr", &r, &error));
    EXPECT_EQ(error, "/nonexistent/x.cwr: No such file or directory");
    EXPECT_FALSE(replay::load("/", &r, &error));
    EXPECT_EQ(error, "/: is a directory, not a recording");
    EXPECT_FALSE(replay::load("/dev/null", &r, &error));
    EXPECT_EQ(error, "/dev/null: empty file, not a recording");
}

}  // namespace

// A rewound recording goes on from the frame returned to: cut back to any frame and continued, it
// is byte for byte the recording of the frames kept and the frames added after them.
TEST(ReplayFormat, CutBackKeepsTheFirstFramesExactly) {
    const std::vector<std::vector<Input>> cases = {
        Frames({{{0, 0}, 1}}),
        Frames({{{BTN_RIGHT, 0}, 300}}),  // one open run whose length takes two bytes
        Frames({{{BTN_LEFT | BTN_JUMP, 0}, 3}, {{0, 1}, 1}, {{0, 0}, 200}, {{0xFF, 1}, 2}}),
        Frames({{{1, 0}, 1}, {{2, 0}, 1}, {{1, 0}, 1}, {{2, 0}, 1}}),
    };
    const std::vector<Input> after = Frames({{{BTN_UP, 0}, 2}, {{0, 0}, 1}});
    for (const auto &frames : cases) {
        for (size_t keep = 0; keep <= frames.size() + 1; keep++) {
            replay::Encoder cut;
            for (Input in : frames) cut.add(in);
            cut.cut_back(uint32_t(keep));
            std::vector<Input> expected(frames.begin(),
                                        frames.begin() + long(std::min(keep, frames.size())));
            ASSERT_EQ(cut.frames(), expected.size()) << "keep " << keep;
            ASSERT_EQ(cut.file(0xfeedf00d, 0x1234), Encode(expected)) << "keep " << keep;
            // Going on after the cut: the same runs as if the cut frames were never played.
            for (Input in : after) cut.add(in);
            expected.insert(expected.end(), after.begin(), after.end());
            ASSERT_EQ(cut.file(0xfeedf00d, 0x1234), Encode(expected)) << "keep " << keep;
        }
    }
}
