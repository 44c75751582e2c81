#include "render_out.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

extern char **environ;

namespace render {

volatile int video_child;

namespace {

bool write_all(int fd, const void *data, size_t n, std::string *error) {
    const uint8_t *p = static_cast<const uint8_t *>(data);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
            *error = std::strerror(errno);
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Columns x0 to x1 - 1, rows y0 to y1 - 1.
struct Rect {
    int x0, y0, x1, y1;
};

// The smallest rectangle holding every pixel where `a` and `b` (pixels of `bpp` bytes) differ;
// 1 x 1 at the corner when none does (a frame must show something).
Rect changed(const uint8_t *a, const uint8_t *b, int width, int height, int bpp) {
    const size_t w = size_t(width) * size_t(bpp);
    int top = 0, bottom = height;
    while (top < height && std::memcmp(a + top * w, b + top * w, w) == 0) top++;
    if (top == height) return {0, 0, 1, 1};
    while (std::memcmp(a + (bottom - 1) * w, b + (bottom - 1) * w, w) == 0) bottom--;
    int left = width, right = 0;
    for (int y = top; y < bottom; y++) {
        const uint8_t *ra = a + y * w, *rb = b + y * w;
        int x = 0;
        while (x < left && std::memcmp(ra + x * bpp, rb + x * bpp, size_t(bpp)) == 0) x++;
        left = std::min(left, x);
        int r = width;
        while (r > right && std::memcmp(ra + (r - 1) * bpp, rb + (r - 1) * bpp, size_t(bpp)) == 0)
            r--;
        right = std::max(right, r);
    }
    return {left, top, right, bottom};
}

// Turns pictures at times into frames with whole durations in the format's unit: a picture
// equal to the one before lengthens it, and a picture that would start less than `min_units`
// after the one before replaces it (so a sped-up render drops frames instead of asking for
// delays that viewers do not honour).
class Timeline {
public:
    Timeline(size_t size, double unit_ms, int min_units)
        : pending_(size), unit_ms_(unit_ms), min_units_(min_units) {}

    template <typename Emit>
    bool add(const uint8_t *px, double ms, Emit emit) {
        const long u = std::lround(ms / unit_ms_);
        if (!have_) {
            std::memcpy(pending_.data(), px, pending_.size());
            start_ = u;
            have_ = true;
            return true;
        }
        if (std::memcmp(pending_.data(), px, pending_.size()) == 0) return true;
        if (u - start_ < min_units_) {
            std::memcpy(pending_.data(), px, pending_.size());
            return true;
        }
        if (!emit(pending_.data(), u - start_)) return false;
        std::memcpy(pending_.data(), px, pending_.size());
        start_ = u;
        return true;
    }
    template <typename Emit>
    bool finish(double ms, Emit emit) {
        if (!have_) return true;
        const long u = std::lround(ms / unit_ms_);
        return emit(pending_.data(), std::max<long>(u - start_, min_units_));
    }

private:
    std::vector<uint8_t> pending_;
    double unit_ms_;
    int min_units_;
    bool have_ = false;
    long start_ = 0;
};

// ---- GIF ----------------------------------------------------------------------------------

class Gif : public Output {
public:
    Gif(int fd, const Picture &p)
        : p_(p),
          size_(size_t(p.width) * size_t(p.height) * size_t(p.bytes_per_pixel())),
          timeline_(size_, 10.0, 2),
          shown_(size_) {
        int err = 0;
        // giflib closes what it is given; the caller keeps its own descriptor to flush.
        gif_ = EGifOpenFileHandle(dup(fd), &err);
        if (!gif_) {
            error_ = GifErrorString(err);
            return;
        }
        EGifSetGifVersion(gif_, true);
        if (p.rgb) {
            // Each frame's rectangle brings its own colours (below); no colours shared.
            ok_ = EGifPutScreenDesc(gif_, p.width, p.height, 8, 0, nullptr) == GIF_OK;
        } else {
            GifColorType colours[16];
            for (int i = 0; i < 16; i++)
                colours[i] = {p.palette[i][0], p.palette[i][1], p.palette[i][2]};
            ColorMapObject *map = GifMakeMapObject(16, colours);
            ok_ = map && EGifPutScreenDesc(gif_, p.width, p.height, 4, 0, map) == GIF_OK;
            GifFreeMapObject(map);
        }
        // Played round and round, as animated pictures are.
        static const unsigned char loop[3] = {1, 0, 0};
        ok_ = ok_ && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
              EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_OK &&
              EGifPutExtensionBlock(gif_, 3, loop) == GIF_OK &&
              EGifPutExtensionTrailer(gif_) == GIF_OK;
        if (!ok_) error_ = GifErrorString(gif_->Error);
    }
    ~Gif() override {
        if (gif_) EGifCloseFile(gif_, nullptr);
    }
    bool picture(const uint8_t *px, double ms) override {
        return ok_ &&
               timeline_.add(px, ms, [this](const uint8_t *f, long cs) { return put(f, cs); });
    }
    bool finish(double ms) override {
        if (!ok_ || !timeline_.finish(ms, [this](const uint8_t *f, long cs) { return put(f, cs); }))
            return false;
        int err = 0;
        GifFileType *g = gif_;
        gif_ = nullptr;
        if (EGifCloseFile(g, &err) != GIF_OK) {
            error_ = GifErrorString(err);
            return false;
        }
        return true;
    }

private:
    // One frame: the rectangle that changed since the frame before, kept on screen for `cs`
    // hundredths of a second (split when longer than a GIF delay can say).
    bool put(const uint8_t *frame, long cs) {
        Rect r = first_ ? Rect{0, 0, p_.width, p_.height}
                        : changed(shown_.data(), frame, p_.width, p_.height, p_.bytes_per_pixel());
        first_ = false;
        std::memcpy(shown_.data(), frame, size_);
        ColorMapObject *map = nullptr;
        if (p_.rgb && !to_indices(frame, r, &map)) return false;
        while (cs > 0) {
            const long delay = std::min<long>(cs, 65535);
            cs -= delay;
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = DISPOSE_DO_NOT;
            gcb.DelayTime = int(delay);
            gcb.TransparentColor = NO_TRANSPARENT_COLOR;
            GifByteType ext[4];
            EGifGCBToExtension(&gcb, ext);
            const bool put_ok =
                EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK &&
                EGifPutImageDesc(gif_, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0, false, map) == GIF_OK;
            if (!put_ok) {
                GifFreeMapObject(map);
                return fail();
            }
            for (int y = r.y0; y < r.y1; y++) {
                GifPixelType *row =
                    p_.rgb ? indices_.data() + size_t(y - r.y0) * size_t(r.x1 - r.x0)
                           : const_cast<GifPixelType *>(frame) + size_t(y) * p_.width + r.x0;
                if (EGifPutLine(gif_, row, r.x1 - r.x0) != GIF_OK) {
                    GifFreeMapObject(map);
                    return fail();
                }
            }
            // The rest of a long wait: one unchanged pixel, in its colour.
            r = {0, 0, 1, 1};
            if (p_.rgb && cs > 0) {
                GifFreeMapObject(map);
                map = nullptr;
                if (!to_indices(frame, r, &map)) return false;
            }
        }
        GifFreeMapObject(map);
        return true;
    }
    // The truecolour rectangle `r` of `frame` as indices_ into a colour table of its own, *map:
    // its exact colours when it has 256 or fewer (every picture of the flat view, which is not
    // lit), else 256 chosen by giflib's median cut (the lit views' shades).
    bool to_indices(const uint8_t *frame, const Rect &r, ColorMapObject **map) {
        const size_t w = size_t(r.x1 - r.x0), h = size_t(r.y1 - r.y0), n = w * h;
        indices_.resize(n);
        red_.resize(n);
        green_.resize(n);
        blue_.resize(n);
        for (size_t y = 0; y < h; y++) {
            const uint8_t *px = frame + ((size_t(r.y0) + y) * size_t(p_.width) + size_t(r.x0)) * 3;
            for (size_t x = 0; x < w; x++) {
                red_[y * w + x] = px[3 * x];
                green_[y * w + x] = px[3 * x + 1];
                blue_[y * w + x] = px[3 * x + 2];
            }
        }
        GifColorType colours[256];
        int count = 0;
        bool exact = true;
        colour_index_.clear();
        for (size_t i = 0; i < n && exact; i++) {
            const uint32_t c = uint32_t(red_[i]) << 16 | uint32_t(green_[i]) << 8 | blue_[i];
            auto [at, added] = colour_index_.try_emplace(c, uint8_t(count));
            if (added) {
                if (count == 256) {
                    exact = false;
                    break;
                }
                colours[count++] = {red_[i], green_[i], blue_[i]};
            }
            indices_[i] = at->second;
        }
        if (!exact) {
            count = 256;
            if (GifQuantizeBuffer(unsigned(w), unsigned(h), &count, red_.data(), green_.data(),
                                  blue_.data(), indices_.data(), colours) != GIF_OK) {
                error_ = "cannot choose the colours of a frame";
                return ok_ = false;
            }
        }
        // A colour table's size is a power of two, 2 at the least.
        int size = 2;
        while (size < count) size *= 2;
        for (int i = count; i < size; i++) colours[i] = {0, 0, 0};
        *map = GifMakeMapObject(size, colours);
        if (!*map) {
            error_ = "out of memory";
            return ok_ = false;
        }
        return true;
    }
    bool fail() {
        error_ = GifErrorString(gif_->Error);
        ok_ = false;
        return false;
    }

    Picture p_;
    size_t size_;
    GifFileType *gif_ = nullptr;
    bool ok_ = false, first_ = true;
    Timeline timeline_;
    std::vector<uint8_t> shown_;
    // The truecolour pictures' frame in indices, and the work of choosing its colours.
    std::vector<GifPixelType> indices_, red_, green_, blue_;
    std::unordered_map<uint32_t, uint8_t> colour_index_;
};

// ---- APNG ---------------------------------------------------------------------------------
// libpng knows no animation chunks, so the file is put together here around zlib's deflate:
// IHDR, PLTE, acTL, then per frame fcTL and the image data (IDAT for the first, fdAT after).

void put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}
void put16(std::vector<uint8_t> &out, uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data) {
    put32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, uint32_t(crc32_z(0, out.data() + start, out.size() - start)));
}

class Apng : public Output {
public:
    Apng(int fd, const Picture &p)
        : fd_(fd),
          p_(p),
          size_(size_t(p.width) * size_t(p.height) * size_t(p.bytes_per_pixel())),
          timeline_(size_, 1.0, 1),
          shown_(size_) {}
    bool picture(const uint8_t *px, double ms) override {
        return timeline_.add(px, ms, [this](const uint8_t *f, long d) { return put(f, d); });
    }
    bool finish(double ms) override {
        if (!timeline_.finish(ms, [this](const uint8_t *f, long d) { return put(f, d); }))
            return false;
        std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, data;
        put32(data, uint32_t(p_.width));
        put32(data, uint32_t(p_.height));
        // 8-bit RGB or 8-bit palette indices, no interlace.
        data.insert(data.end(), {8, uint8_t(p_.rgb ? 2 : 3), 0, 0, 0});
        chunk(out, "IHDR", data);
        if (!p_.rgb) {
            data.clear();
            for (int i = 0; i < 16; i++) data.insert(data.end(), p_.palette[i], p_.palette[i] + 3);
            chunk(out, "PLTE", data);
        }
        data.clear();
        put32(data, uint32_t(frames_.size()));
        put32(data, 0);  // played round and round
        chunk(out, "acTL", data);
        uint32_t seq = 0;
        for (size_t i = 0; i < frames_.size(); i++) {
            const Frame &f = frames_[i];
            data.clear();
            put32(data, seq++);
            put32(data, uint32_t(f.r.x1 - f.r.x0));
            put32(data, uint32_t(f.r.y1 - f.r.y0));
            put32(data, uint32_t(f.r.x0));
            put32(data, uint32_t(f.r.y0));
            put16(data, f.ms);
            put16(data, 1000);
            data.insert(data.end(), {0, 0});  // left as drawn; drawn over what is there
            chunk(out, "fcTL", data);
            if (i == 0) {
                chunk(out, "IDAT", f.z);
            } else {
                data.clear();
                put32(data, seq++);
                data.insert(data.end(), f.z.begin(), f.z.end());
                chunk(out, "fdAT", data);
            }
            if (out.size() > (1u << 20) || i + 1 == frames_.size()) {
                if (i + 1 == frames_.size()) chunk(out, "IEND", {});
                if (!write_all(fd_, out.data(), out.size(), &error_)) return false;
                out.clear();
            }
        }
        return true;
    }

private:
    struct Frame {
        Rect r;
        uint32_t ms;
        std::vector<uint8_t> z;
    };
    bool put(const uint8_t *frame, long ms) {
        Rect r = frames_.empty()
                     ? Rect{0, 0, p_.width, p_.height}
                     : changed(shown_.data(), frame, p_.width, p_.height, p_.bytes_per_pixel());
        std::memcpy(shown_.data(), frame, size_);
        while (ms > 0) {
            const long delay = std::min<long>(ms, 65535);
            ms -= delay;
            // Each row: filter type 0 (none), then the pixels.
            const size_t bpp = size_t(p_.bytes_per_pixel());
            const size_t w = size_t(r.x1 - r.x0) * bpp;
            raw_.clear();
            for (int y = r.y0; y < r.y1; y++) {
                raw_.push_back(0);
                const uint8_t *row = frame + (size_t(y) * p_.width + r.x0) * bpp;
                raw_.insert(raw_.end(), row, row + w);
            }
            uLongf n = compressBound(raw_.size());
            std::vector<uint8_t> z(n);
            if (compress2(z.data(), &n, raw_.data(), raw_.size(), Z_BEST_COMPRESSION) != Z_OK) {
                error_ = "out of memory";
                return false;
            }
            z.resize(n);
            frames_.push_back({r, uint32_t(delay), std::move(z)});
            r = {0, 0, 1, 1};
        }
        return true;
    }

    int fd_;
    Picture p_;
    size_t size_;
    Timeline timeline_;
    std::vector<uint8_t> shown_, raw_;
    std::vector<Frame> frames_;
};

// ---- WAV ----------------------------------------------------------------------------------

class Wav : public Output {
public:
    explicit Wav(int fd) : fd_(fd) {
        uint8_t header[44] = {};
        ok_ = write_all(fd_, header, sizeof header, &error_);  // filled in by finish
    }
    bool wants_pictures() const override { return false; }
    bool wants_sound() const override { return true; }
    bool sound(const int16_t *samples, size_t count) override {
        if (!ok_) return false;
        if (bytes_ + count * 2 > 0xFFFFFFFFull - 36) {
            error_ = "more sound than a WAV file can hold (4 GiB)";
            return ok_ = false;
        }
        buffer_.resize(count * 2);
        for (size_t i = 0; i < count; i++) {
            buffer_[2 * i] = uint8_t(uint16_t(samples[i]));
            buffer_[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
        }
        bytes_ += count * 2;
        return ok_ = write_all(fd_, buffer_.data(), buffer_.size(), &error_);
    }
    bool finish(double) override {
        if (!ok_) return false;
        uint8_t h[44];
        auto le = [&h](int at, uint32_t v, int n) {
            for (int i = 0; i < n; i++) h[at + i] = uint8_t(v >> (8 * i));
        };
        std::memcpy(h, "RIFF", 4);
        le(4, uint32_t(36 + bytes_), 4);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        le(16, 16, 4);         // the format block's size
        le(20, 1, 2);          // PCM
        le(22, 2, 2);          // two channels
        le(24, 44100, 4);      // frames a second
        le(28, 44100 * 4, 4);  // bytes a second
        le(32, 4, 2);          // bytes a frame
        le(34, 16, 2);         // bits a sample
        std::memcpy(h + 36, "data", 4);
        le(40, uint32_t(bytes_), 4);
        if (pwrite(fd_, h, sizeof h, 0) != ssize_t(sizeof h)) {
            error_ = std::strerror(errno);
            return false;
        }
        return true;
    }

private:
    int fd_;
    bool ok_;
    uint64_t bytes_ = 0;
    std::vector<uint8_t> buffer_;
};

// ---- video through ffmpeg -----------------------------------------------------------------

class Video : public Output {
public:
    Video(const Picture &p, double speed) : p_(p), speed_(speed) {}
    ~Video() override {
        for (int &fd : fds_)
            if (fd >= 0) close(fd);
        if (child_ > 0) {
            kill(child_, SIGTERM);
            waitpid(child_, nullptr, 0);
            video_child = 0;
        }
        if (log_ >= 0) close(log_);
    }

    bool start(const char *path, const char *format, const std::string &fps, std::string *error) {
        const std::string ffmpeg = find_ffmpeg();
        if (ffmpeg.empty()) {
            *error = "making a video needs the ffmpeg program (Debian package ffmpeg)";
            return false;
        }
        int video[2], audio[2];
        if (pipe2(video, O_CLOEXEC) != 0 || pipe2(audio, O_CLOEXEC) != 0) {
            *error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
            return false;
        }
        // What ffmpeg says goes to an unnamed file, shown only when it fails.
        char log_name[] = "/tmp/coopwell-ffmpeg.XXXXXX";
        log_ = mkstemp(log_name);
        if (log_ >= 0) unlink(log_name);
        char size[32];
        std::snprintf(size, sizeof size, "%dx%d", p_.width, p_.height);
        std::vector<std::string> args = {
            "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
            // The pictures on descriptor 3, the sound on 4,
            // both described in full: ffmpeg need not look
            // ahead into either (it would wait for seconds of
            // sound while the pictures' pipe is full).
            "-probesize", "32", "-analyzeduration", "0", "-f", "rawvideo", "-pix_fmt", "rgb24",
            "-s", size, "-framerate", fps, "-i", "pipe:3", "-probesize", "32", "-analyzeduration",
            "0", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i", "pipe:4"};
        if (speed_ != 1.0) {
            // The sound at the pictures' speed, at its own pitch.
            char tempo[48];
            std::snprintf(tempo, sizeof tempo, "atempo=%.6g", speed_);
            args.insert(args.end(), {"-af", tempo});
        }
        // Crisp pixels: sizes made even where the picture's are odd are never needed (320 x 240
        // times a whole scale), and the colours are kept at full resolution where it can be.
        if (std::strcmp(format, "mp4") == 0) {
            args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-tune", "animation",
                                     "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
                                     "128k", "-movflags", "+faststart"});
        } else {
            args.insert(args.end(),
                        {"-c:v", "libvpx", "-deadline", "good", "-cpu-used", "4", "-b:v", "0",
                         "-crf", "10", "-pix_fmt", "yuv420p", "-c:a", "libopus", "-b:a", "96k"});
        }
        args.insert(args.end(), {"-f", format, path});

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, video[0], 3);
        posix_spawn_file_actions_adddup2(&actions, audio[0], 4);
        if (log_ >= 0) posix_spawn_file_actions_adddup2(&actions, log_, 2);
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        int rc = posix_spawn(&pid, ffmpeg.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(video[0]);
        close(audio[0]);
        fds_[0] = video[1];
        fds_[1] = audio[1];
        if (rc != 0) {
            *error = std::string("cannot start ffmpeg: ") + std::strerror(rc);
            return false;
        }
        child_ = pid;
        video_child = pid;
        // Never blocked by one pipe while ffmpeg waits on the other: both are fed as it reads.
        for (int fd : fds_) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        signal(SIGPIPE, SIG_IGN);
        return true;
    }

    bool wants_sound() const override { return true; }
    bool picture(const uint8_t *px, double) override {
        std::vector<uint8_t> &b = pending_[0];
        const size_t n = size_t(p_.width) * size_t(p_.height);
        const size_t at = b.size();
        b.resize(at + 3 * n);
        uint8_t *out = b.data() + at;
        if (p_.rgb) {
            std::memcpy(out, px, 3 * n);
        } else {
            for (size_t i = 0; i < n; i++) std::memcpy(out + 3 * i, p_.palette[px[i] & 15], 3);
        }
        return drain(4u << 20);
    }
    bool sound(const int16_t *samples, size_t count) override {
        std::vector<uint8_t> &b = pending_[1];
        const size_t at = b.size();
        b.resize(at + 2 * count);
        for (size_t i = 0; i < count; i++) {
            b[at + 2 * i] = uint8_t(uint16_t(samples[i]));
            b[at + 2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
        }
        return drain(4u << 20);
    }
    bool finish(double) override {
        if (!drain(0)) return false;
        for (int &fd : fds_) {
            close(fd);
            fd = -1;
        }
        int status = 0;
        while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = 0;
        video_child = 0;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
        error_ = "ffmpeg failed" + said();
        return false;
    }

private:
    // Writes what is pending, as much as each pipe takes, and waits for ffmpeg to read on
    // until each pipe holds at most `keep` bytes unwritten. Both pipes are served while it
    // waits: ffmpeg may need the one that is behind before it reads the other.
    bool drain(size_t keep) {
        for (bool wait = false;; wait = true) {
            pollfd pf[2];
            int n = 0, which[2];
            bool over = false;
            for (int i = 0; i < 2; i++) {
                const size_t left = pending_[i].size() - done_[i];
                if (left == 0) continue;
                if (left > keep) over = true;
                pf[n] = {fds_[i], POLLOUT, 0};
                which[n++] = i;
            }
            if (wait && !over) break;
            if (n == 0) break;
            if (poll(pf, nfds_t(n), wait ? -1 : 0) < 0) {
                if (errno == EINTR) continue;
                error_ = std::strerror(errno);
                return false;
            }
            for (int k = 0; k < n; k++) {
                if (!pf[k].revents) continue;
                const int i = which[k];
                ssize_t w =
                    ::write(fds_[i], pending_[i].data() + done_[i], pending_[i].size() - done_[i]);
                if (w < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                if (w < 0) {
                    error_ = "ffmpeg stopped reading" + said();
                    return false;
                }
                done_[i] += size_t(w);
            }
        }
        for (int i = 0; i < 2; i++) {
            if (done_[i] > (1u << 20) || done_[i] == pending_[i].size()) {
                pending_[i].erase(pending_[i].begin(), pending_[i].begin() + long(done_[i]));
                done_[i] = 0;
            }
        }
        return true;
    }
    // ffmpeg's last line, after a colon.
    std::string said() {
        if (log_ < 0) return "";
        char text[2048];
        ssize_t n = pread(log_, text, sizeof text - 1, 0);
        if (n <= 0) return "";
        text[n] = 0;
        std::string s(text);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        size_t nl = s.rfind('\n');
        return ": " + (nl == std::string::npos ? s : s.substr(nl + 1));
    }

    Picture p_;
    double speed_;
    int fds_[2] = {-1, -1};
    int log_ = -1;
    pid_t child_ = 0;
    std::vector<uint8_t> pending_[2];
    size_t done_[2] = {0, 0};
};

}  // namespace

std::unique_ptr<Output> make_gif(int fd, const Picture &p) {
    return std::make_unique<Gif>(fd, p);
}
std::unique_ptr<Output> make_apng(int fd, const Picture &p) {
    return std::make_unique<Apng>(fd, p);
}
std::unique_ptr<Output> make_wav(int fd) {
    return std::make_unique<Wav>(fd);
}

std::unique_ptr<Output> make_video(const char *path, const char *format, const Picture &p,
                                   const std::string &fps, double speed, std::string *error) {
    auto v = std::make_unique<Video>(p, speed);
    if (!v->start(path, format, fps, error)) return nullptr;
    return v;
}

std::string find_ffmpeg() {
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? end : end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/ffmpeg";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

}  // namespace render
