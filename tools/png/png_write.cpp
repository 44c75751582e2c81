/*
 * Compresses 8-bit samples into a PNG held in memory, then hands the finished bytes to the files
 * helpers. One Sink serves as both libpng's error pointer and its output pointer, so the callbacks
 * share the byte vector and the failure reason. Because encoding ends before the target path is
 * touched, a libpng error leaves that path alone.
 */
#include "png_write.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "files.h"

namespace png {

namespace {

struct Sink {
    std::vector<uint8_t> *out;
    char reason[160];
};

void on_error(png_structp p, png_const_charp message) {
    Sink *sink = static_cast<Sink *>(png_get_error_ptr(p));
    // Copied before the jump and cut to 159 characters plus the terminator.
    std::snprintf(sink->reason, sizeof sink->reason, "%s", message);
    png_longjmp(p, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp p, png_bytep data, size_t n) {
    Sink *sink = static_cast<Sink *>(png_get_io_ptr(p));
    sink->out->insert(sink->out->end(), data, data + n);
}

// Bytes go straight into the vector, so there is nothing to flush; given a null here, libpng would
// use its default flush, which expects a FILE.
void on_flush(png_structp) {}

// libpng reports errors by longjmp: nothing with a destructor lives in this frame.
bool encode(Sink *sink, const uint8_t *samples, int width, int height, int channels) {
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, on_error, on_warning);
    if (!p) return false;
    png_infop info = png_create_info_struct(p);
    // A later libpng error lands here again with a nonzero value; p and info were set before
    // setjmp and so are still valid to destroy.
    if (!info || setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        return false;
    }
    png_set_write_fn(p, sink, on_write, on_flush);
    png_set_IHDR(p, info, png_uint_32(width), png_uint_32(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    // Widened before multiplying, so large pictures don't overflow int. With width 100 and 4
    // channels the stride is 400, and row 2 starts at byte 800.
    const size_t stride = size_t(width) * size_t(channels);
    for (int y = 0; y < height; ++y) png_write_row(p, samples + size_t(y) * stride);
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    return true;
}

}  // namespace

std::vector<uint8_t> Encode(const uint8_t *samples, int width, int height, int channels,
                            std::string *error) {
    std::vector<uint8_t> out;
    Sink sink{&out, {}};
    if (!encode(&sink, samples, width, height, channels)) {
        if (error) *error = sink.reason[0] ? sink.reason : "out of memory";
        // Drops a partly written PNG, since Write takes an empty vector as the sign of failure.
        out.clear();
    }
    return out;
}

bool WriteFile(const char *path, const uint8_t *data, size_t size, bool replace,
               std::string *error) {
    std::string reason;
    bool ok = replace ? files::write_file(path, data, size, nullptr, &reason)
                      : files::write_new_file(path, data, size, nullptr, &reason);
    if (!ok && error) *error = std::string("cannot write ") + path + ": " + reason;
    return ok;
}

bool Write(const char *path, const uint8_t *samples, int width, int height, int channels,
           const char *program) {
    std::string error;
    const std::vector<uint8_t> png = Encode(samples, width, height, channels, &error);
    if (png.empty()) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", program, path, error.c_str());
        return false;
    }
    if (!WriteFile(path, png.data(), png.size(), true, &error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return false;
    }
    return true;
}

}  // namespace png
