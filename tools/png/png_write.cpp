#include "png_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace png {

namespace {

uint32_t Crc(const uint8_t *p, size_t n) {
    uint32_t crc = ~0u;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void Put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void Chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data) {
    Put32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, Crc(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<uint8_t> Encode(const uint8_t *samples, int width, int height, int channels) {
    std::vector<uint8_t> raw;  // per row: filter byte 0 (none), then the samples
    const size_t stride = size_t(width) * channels;
    raw.reserve(size_t(height) * (1 + stride));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), samples + y * stride, samples + (y + 1) * stride);
    }
    // A zlib stream of stored blocks of at most 65535 bytes, then the Adler-32 of the data.
    std::vector<uint8_t> z = {0x78, 0x01};
    for (size_t pos = 0;;) {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        const bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.insert(z.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
        z.insert(z.end(), raw.begin() + long(pos), raw.begin() + long(pos + n));
        pos += n;
        if (last) break;
    }
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Put32(ihdr, uint32_t(width));
    Put32(ihdr, uint32_t(height));
    // 8 bits a sample, colour type 6 (RGBA) or 2 (RGB), no interlace.
    ihdr.insert(ihdr.end(), {8, uint8_t(channels == 4 ? 6 : 2), 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

bool Write(const char *path, const uint8_t *samples, int width, int height, int channels,
           const char *program) {
    const std::vector<uint8_t> png = Encode(samples, width, height, channels);
    FILE *f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", program, path, std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    int error = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) std::fprintf(stderr, "%s: cannot write %s: %s\n", program, path, std::strerror(error));
    return ok;
}

}  // namespace png
