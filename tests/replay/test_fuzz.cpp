// A mutation fuzz loop over the recording parser: many thousands of damaged copies of small
// valid files (bits flipped, bytes overwritten, cut, inserted, removed, copied), half of them
// with the checksum made right again so that the damage reaches the checks behind it. The
// parser must refuse each with a reason or accept it whole; the sanitizer build watches every
// byte it touches. The read-back check of a freshly written recording (replay::valid) must
// give the same answer for every one of them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "replay_format.h"

namespace {

// Version 2 files of one to four players, and the version 1 files still read.
std::vector<uint8_t> Seed(uint32_t seed, int runs, uint8_t players = 1, uint16_t version = 2) {
    std::mt19937 rng(seed);
    replay::Encoder e;
    for (int i = 0; i < runs; i++) {
        replay::Input in{uint8_t(rng() & 0x9F), uint8_t(rng() % 16 == 0)};
        int n = int(rng() % 3 == 0 ? rng() % 300 : rng() % 4) + 1;
        for (int k = 0; k < n; k++) e.add(in);
    }
    const uint64_t fingerprint = rng();
    return e.file(fingerprint, rng(), players, version);
}

void Mutate(std::vector<uint8_t> &b, std::mt19937 &rng) {
    int edits = int(rng() % 4) + 1;
    for (int k = 0; k < edits; k++) {
        size_t at = b.empty() ? 0 : rng() % b.size();
        switch (rng() % 7) {
            case 0:
                if (!b.empty()) b[at] ^= uint8_t(1u << (rng() % 8));
                break;
            case 1:
                if (!b.empty()) b[at] = uint8_t(rng());
                break;
            case 2:
                b.resize(rng() % (b.size() + 1));
                break;
            case 3:
                b.insert(b.begin() + long(at), uint8_t(rng()));
                break;
            case 4:
                if (!b.empty()) b.erase(b.begin() + long(at));
                break;
            case 5: {  // a copy of a stretch of the file somewhere else in it
                if (b.empty()) break;
                size_t from = rng() % b.size(), n = rng() % (b.size() - from) + 1;
                std::vector<uint8_t> piece(b.begin() + long(from), b.begin() + long(from + n));
                b.insert(b.begin() + long(at), piece.begin(), piece.end());
                break;
            }
            case 6:  // a size field set to something large
                if (b.size() >= 28) {
                    size_t field = rng() % 2 ? 12 : 24;
                    uint32_t v = rng();
                    std::memcpy(b.data() + field, &v, 4);
                }
                break;
        }
    }
    if (rng() % 2 && b.size() >= 4) {
        uint32_t crc = replay::crc32(0, b.data(), b.size() - 4);
        for (int i = 0; i < 4; i++) b[b.size() - 4 + i] = uint8_t(crc >> (8 * i));
    }
}

TEST(ReplayFuzz, MutatedFilesAreRefusedOrReadWhole) {
    const std::vector<std::vector<uint8_t>> seeds = {Seed(1, 0),     Seed(2, 1, 2),
                                                     Seed(3, 5, 4),  Seed(4, 20, 1, 1),
                                                     Seed(5, 60, 3), Seed(6, 8, 1, 1)};
    std::mt19937 rng(20261216);
    long accepted = 0, refused = 0;
    for (int i = 0; i < 60000; i++) {
        std::vector<uint8_t> b = seeds[size_t(i) % seeds.size()];
        Mutate(b, rng);
        // An exact-size copy, so that reading one byte too far is caught.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[b.size() + (b.empty() ? 1 : 0)]);
        if (!b.empty()) std::memcpy(exact.get(), b.data(), b.size());
        replay::Recording r;
        std::string error;
        bool parsed = replay::parse(exact.get(), b.size(), &r, &error);
        // The allocation-free check that a writer reads its file back with agrees, file for file.
        ASSERT_EQ(replay::valid(exact.get(), b.size()), parsed) << error;
        if (parsed) {
            accepted++;
            ASSERT_GE(r.header.players, 1);
            ASSERT_LE(r.header.players, replay::MAX_PLAYERS);
            ASSERT_TRUE(r.header.version == 1 ? r.header.players == 1 : r.header.version == 2);
            // Whatever is accepted plays back frame for frame within its inputs.
            replay::Decoder d(r.inputs);
            for (uint32_t f = 0; f < r.header.frames; f++) d.next();
        } else {
            refused++;
            ASSERT_FALSE(error.empty());
            ASSERT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted, 0);  // resealed harmless edits (a changed button byte) still read
}

}  // namespace
