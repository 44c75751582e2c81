// The audio device: opened once for the requested format, fed from the synthesiser's 512-sample
// buffers by the device's callback.
#include <cstdio>
#include <cstring>

#include "coopwell.h"
#include "sdl_layer.h"

// Read position in next_buffer, in samples; 0 means the next copy needs a fresh buffer. Only
// the audio thread touches it once the device runs.
int bufferpos;

void init_sound() {
    // No audio subsystem (no driver, or none that works here): play on in silence, unannounced.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return;

    SDL_AudioSpec wanted{};
    wanted.freq = 44100;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = AUDIO_FRAMES;
    wanted.callback = fill_audio;
    wanted.userdata = nullptr;
    // No structure for the obtained format: SDL converts, and the callback always sees this one.
    if (SDL_OpenAudio(&wanted, nullptr) < 0) {
        std::fputs("Audio init failed\n", stderr);
        return;
    }
    SDL_PauseAudio(0);
}

void fill_audio(void * /*userdata*/, Uint8 *stream, int len) {
    // The synthesiser's mono samples go into the stereo stream byte for byte, two to a frame.
    const Uint8 *samples = reinterpret_cast<const Uint8 *>(next_buffer);
    // Paused: silence, and the synthesiser stands still with the game, to go on where it was.
    if (paused.load(std::memory_order_relaxed)) {
        std::memset(stream, 0, len);
        return;
    }
    // Muted: the synthesiser runs on as if heard; only what reaches the device is silence.
    const bool silent = muted.load(std::memory_order_relaxed) != 0;
    const int volume = output_volume.load(std::memory_order_relaxed);
    while (len > 0) {
        if (bufferpos == 0) mix_buffer();
        int bytes = (MIX_SAMPLES - bufferpos) * 2;
        if (bytes > len) bytes = len;
        if (silent) {
            std::memset(stream, 0, bytes);
        } else if (volume >= 100) {
            std::memcpy(stream, samples + bufferpos * 2, bytes);
        } else {
            // Little-endian 16-bit samples, scaled on the way out.
            for (int i = 0; i + 1 < bytes; i += 2) {
                const uint8_t *in = samples + bufferpos * 2 + i;
                int v = int16_t(uint16_t(in[0] | (in[1] << 8))) * volume / 100;
                stream[i] = Uint8(v & 0xff);
                stream[i + 1] = Uint8((v >> 8) & 0xff);
            }
        }
        stream += bytes;
        len -= bytes;
        bufferpos += bytes / 2;
        if (bufferpos == MIX_SAMPLES) bufferpos = 0;
    }
}
