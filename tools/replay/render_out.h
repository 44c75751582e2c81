// The outputs of `coopwell-replay render`: an animated GIF, an animated PNG, a WAV of the sound
// or a video made by the ffmpeg program. Each gets the pictures (8-bit colour indices into the
// 16-colour palette, the same bytes coopwell-sdl puts in its window) and the sound (the
// synthesiser's samples as the audio device gets them: 16-bit, two to a 44100 Hz frame) and
// writes a temporary file, which the caller renames into place once the recording has proved
// good.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace render {

struct Picture {
    int width, height;
    const uint8_t (*palette)[3];  // 16 entries
    // Pictures of 8-bit RGB triples (coopwell-gl2's) instead of indices into the palette.
    bool rgb = false;
    int bytes_per_pixel() const { return rgb ? 3 : 1; }
};

class Output {
public:
    virtual ~Output() = default;
    // Whether it takes pictures and sound at all.
    virtual bool wants_pictures() const { return true; }
    virtual bool wants_sound() const { return false; }
    // One picture, shown from `ms` milliseconds on (increasing, the first at 0).
    virtual bool picture(const uint8_t *indices, double ms) {
        (void)indices;
        (void)ms;
        return true;
    }
    // The sound that goes with the pictures so far, appended.
    virtual bool sound(const int16_t *samples, size_t count) {
        (void)samples;
        (void)count;
        return true;
    }
    // The end of the last picture at `ms`; completes the temporary file.
    virtual bool finish(double ms) = 0;
    // Why the last call failed, in one line.
    const std::string &error() const { return error_; }

protected:
    std::string error_;
};

// Each writes to the open file descriptor `fd` (a temporary file beside the target).
std::unique_ptr<Output> make_gif(int fd, const Picture &p);
std::unique_ptr<Output> make_apng(int fd, const Picture &p);
std::unique_ptr<Output> make_wav(int fd);
// The ffmpeg program, started on `path` (a temporary name; `format` is ffmpeg's "mp4" or
// "webm"), reading the pictures at `fps` (a rational "N/D") and the sound, sped up by `speed`,
// through two pipes. Null with *error set when it cannot be started.
std::unique_ptr<Output> make_video(const char *path, const char *format, const Picture &p,
                                   const std::string &fps, double speed, std::string *error);
// Where the ffmpeg program is, or "" when it is not installed.
std::string find_ffmpeg();
// The ffmpeg started by make_video, for a signal handler that must stop it; 0 when none runs.
extern volatile int video_child;

}  // namespace render
