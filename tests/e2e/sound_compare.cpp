// sound_compare A B [PERCENT]: compares two recordings of the game's sound, each a WAV file or
// the raw 16-bit little-endian samples of SDL's disk audio driver. Each is cut into sounds
// (stretches of samples between silences of at least 512 samples); the sounds are compared in
// order, sample for sample, so two recordings that differ only in where each sound starts
// compare equal. Prints how many are the same (the longest common run in order) and exits 0
// when at least PERCENT (default 100) of A's short sounds (single beeps) are, 1 otherwise, 2 on
// a bad file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t SILENCE = 512;
// A sound this long or shorter is one beep heard alone, whose samples cannot depend on when the
// audio device asked for them.
constexpr size_t SHORT = 1000;

std::vector<int16_t> samples(const char *path) {
    std::ifstream f(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(f), {}};
    if (!f && !f.eof()) {
        std::fprintf(stderr, "sound_compare: cannot read %s\n", path);
        std::exit(2);
    }
    size_t start = 0;
    if (bytes.size() >= 44 && bytes.compare(0, 4, "RIFF") == 0) {
        if (bytes.compare(36, 4, "data") != 0) {
            std::fprintf(stderr, "sound_compare: %s: not a plain PCM WAV\n", path);
            std::exit(2);
        }
        start = 44;
    }
    std::vector<int16_t> out((bytes.size() - start) / 2);
    for (size_t i = 0; i < out.size(); i++) {
        const auto lo = uint8_t(bytes[start + 2 * i]), hi = uint8_t(bytes[start + 2 * i + 1]);
        out[i] = int16_t(uint16_t(lo | hi << 8));
    }
    return out;
}

struct Sound {
    size_t at;
    std::vector<int16_t> s;
};

std::vector<Sound> sounds(const std::vector<int16_t> &v) {
    std::vector<Sound> out;
    size_t i = 0;
    while (i < v.size()) {
        while (i < v.size() && v[i] == 0) i++;
        if (i == v.size()) break;
        size_t end = i, zeros = 0;
        size_t j = i;
        for (; j < v.size() && zeros < SILENCE; j++) {
            if (v[j] == 0) {
                zeros++;
            } else {
                zeros = 0;
                end = j + 1;
            }
        }
        out.push_back({i, std::vector<int16_t>(v.begin() + long(i), v.begin() + long(end))});
        i = end;
    }
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: sound_compare A B [PERCENT]\n");
        return 2;
    }
    const std::vector<Sound> a = sounds(samples(argv[1])), b = sounds(samples(argv[2]));
    // The longest run of sounds, in order, that both have alike (a longest common subsequence).
    std::vector<std::vector<uint16_t>> lcs(a.size() + 1, std::vector<uint16_t>(b.size() + 1));
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;)
            lcs[i][j] = a[i].s == b[j].s ? uint16_t(lcs[i + 1][j + 1] + 1)
                                         : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    const size_t same = lcs[0][0];
    size_t same_samples = 0, all_samples = 0, short_same = 0, short_all = 0;
    for (const Sound &x : a) short_all += x.s.size() <= SHORT;
    for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i].s == b[j].s) {
            same_samples += a[i].s.size();
            short_same += a[i].s.size() <= SHORT;
            i++, j++;
        } else if (lcs[i + 1][j] >= lcs[i][j + 1]) {
            i++;
        } else {
            j++;
        }
    }
    for (const Sound &x : a) all_samples += x.s.size();
    const double share = all_samples ? 100.0 * same_samples / all_samples : 100.0;
    std::printf(
        "A: %zu sounds, B: %zu, %zu the same in order (%.1f%% of A's samples); "
        "short sounds: %zu of %zu the same\n",
        a.size(), b.size(), same, share, short_same, short_all);
    const double percent = argc == 4 ? std::atof(argv[3]) : 100.0;
    return 100.0 * short_same >= percent * short_all ? 0 : 1;
}
