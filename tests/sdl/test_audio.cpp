// The audio callback's copying from the synthesiser's buffers, and opening the device.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "coopwell.h"
#include "sdl_layer.h"
#include "sdl_test_util.h"
#include "synth_state.h"

using namespace sdltest;
using namespace synthtest;

namespace {

// Starts a long noise burst and a tone, and lets the mixer take both requests, so the state
// below describes everything that is sounding.
void start_sounds() {
    sound_start(6, 0);
    sound_start(64, 1);
    mix_buffer();
}

// What `buffers` calls of mix_buffer produce from the current state, and the state after each
// call (after[k] follows k + 1 calls). The synthesiser is left as it was.
struct Reference {
    std::vector<uint8_t> bytes;
    std::vector<SynthState> after;
};
Reference reference(int buffers) {
    SynthState start = save_synth();
    Reference r;
    for (int k = 0; k < buffers; k++) {
        mix_buffer();
        const uint8_t *b = reinterpret_cast<const uint8_t *>(next_buffer);
        r.bytes.insert(r.bytes.end(), b, b + sizeof next_buffer);
        r.after.push_back(save_synth());
    }
    restore_synth(start);
    return r;
}

struct FillCase {
    const char *name;
    std::vector<int> requests;  // bytes asked for by successive callbacks
};
const FillCase fill_cases[] = {
    {"device-sized calls", {8192, 8192}},           {"a call ending inside a buffer", {1000, 1000}},
    {"a call ending on a buffer's end", {1024, 4}}, {"small calls", {1022, 2, 2, 4, 1024}},
    {"a call starting inside a buffer", {4, 8192}}, {"long call", {20480}},
};

TEST(SdlAudio, FillAudioCopiesTheSynthesiserStreamAcrossCalls) {
    constexpr uint8_t GUARD = 0xA5;
    for (const FillCase &c : fill_cases) {
        SCOPED_TRACE(c.name);
        bufferpos = 0;
        start_sounds();
        Reference ref = reference(24);
        // The check below can only tell one buffer from another if they differ.
        for (int k = 1; k < 8; k++)
            ASSERT_NE(std::memcmp(&ref.bytes[(k - 1) * 1024], &ref.bytes[k * 1024], 1024), 0)
                << "the synthesiser gives equal buffers " << k - 1 << " and " << k;

        size_t done = 0;
        for (int len : c.requests) {
            std::vector<uint8_t> stream(len + 16, GUARD);
            fill_audio(nullptr, stream.data(), len);
            SCOPED_TRACE("request of " + std::to_string(len) + " after " + std::to_string(done));
            EXPECT_TRUE(std::equal(stream.begin(), stream.begin() + len, ref.bytes.begin() + done))
                << "the stream is not the synthesiser's next bytes";
            for (int i = len; i < len + 16; i++)
                ASSERT_EQ(stream[i], GUARD) << "wrote past the end";
            done += len;
            // A buffer is mixed exactly when the stream reaches it.
            size_t mixed = (done + 1023) / 1024;
            EXPECT_EQ(bufferpos, int(done / 2 % 512));
            EXPECT_TRUE(save_synth() == ref.after[mixed - 1])
                << "the synthesiser has not mixed exactly " << mixed << " buffers";
        }
    }
}

TEST(SdlAudio, ThousandByteCallsSplitABuffer) {
    bufferpos = 0;
    start_sounds();
    Reference ref = reference(2);
    std::vector<uint8_t> first(1000), second(1000);
    fill_audio(nullptr, first.data(), 1000);
    EXPECT_EQ(bufferpos, 500);
    EXPECT_TRUE(save_synth() == ref.after[0]);
    fill_audio(nullptr, second.data(), 1000);
    EXPECT_EQ(bufferpos, 488);
    EXPECT_TRUE(save_synth() == ref.after[1]);
    // The second call: the first buffer's last 12 samples, then the second buffer's first 488.
    EXPECT_TRUE(std::equal(second.begin(), second.begin() + 24, ref.bytes.begin() + 1000));
    EXPECT_TRUE(std::equal(second.begin() + 24, second.end(), ref.bytes.begin() + 1024));
}

// Opening the device, in a child process with SDL's audio driver chosen by the environment.

TEST(SdlAudio, DummyDriverPlaysAndMixes) {
    auto child = [] {
        limit_child_time();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        bufferpos = 0;
        start_sounds();
        SynthState before = save_synth();
        init_sound();
        if (SDL_GetAudioStatus() != SDL_AUDIO_PLAYING) report("not playing");
        // The device's callback runs the mixer on SDL's audio thread.
        for (int waited = 0; waited < 5000 && SDL_GetAudioStatus() == SDL_AUDIO_PLAYING;
             waited += 10) {
            SDL_LockAudio();
            bool mixed = !(save_synth() == before);
            SDL_UnlockAudio();
            if (mixed) report("playing and mixing");
            SDL_Delay(10);
        }
        report("never mixed");
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^playing and mixing\n$");
}

TEST(SdlAudio, DiskDriverRecordsTheSynthesiserByteForByte) {
    // SDL's disk driver writes what the device would play into a file: the stream in the
    // requested format, unconverted, so it must be the synthesiser's buffers in order.
    std::string path = ::testing::TempDir() + "coopwell-audio-" + std::to_string(getpid()) + ".raw";
    auto child = [&] {
        limit_child_time();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
        bufferpos = 0;
        start_sounds();
        Reference ref = reference(24);
        init_sound();
        // SDL's device thread writes silence while the device is still paused, so the record
        // may start with a few silent device buffers before the first callback's.
        constexpr size_t DEVICE_BUFFER = AUDIO_FRAMES * 4;  // 16-bit stereo
        size_t want = 2 * DEVICE_BUFFER;
        std::vector<char> data;
        size_t start = 0;
        for (int waited = 0; waited < 5000; waited += 10) {
            std::ifstream in(path, std::ios::binary);
            data.assign(std::istreambuf_iterator<char>(in), {});
            while (start + DEVICE_BUFFER <= data.size() &&
                   std::all_of(data.begin() + start, data.begin() + start + DEVICE_BUFFER,
                               [](char b) { return b == 0; }))
                start += DEVICE_BUFFER;
            if (data.size() >= start + want) break;
            SDL_Delay(10);
        }
        SDL_CloseAudio();
        if (data.size() < start + want)
            report("recorded " + std::to_string(data.size()) + " bytes");
        for (size_t i = 0; i < want; i++)
            if (uint8_t(data[start + i]) != ref.bytes[i])
                report("differs at byte " + std::to_string(i));
        report("recorded as mixed");
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "recorded as mixed\n$");
    std::remove(path.c_str());
}

TEST(SdlAudio, NoAudioDriverMeansSilenceWithoutAWord) {
    auto child = [] {
        limit_child_time();
        setenv("SDL_AUDIODRIVER", "nonexistent", 1);
        start_sounds();
        SynthState before = save_synth();
        init_sound();
        SDL_Delay(200);
        report(std::string(SDL_WasInit(SDL_INIT_AUDIO) ? "audio on" : "audio off") +
               (save_synth() == before ? ", nothing mixed" : ", mixed"));
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^audio off, nothing mixed\n$");
}

TEST(SdlAudio, DeviceThatCannotBeOpenedIsReported) {
    // The subsystem starts, but the device is already open: SDL_OpenAudio fails.
    auto child = [] {
        limit_child_time();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        init_sound();
        init_sound();
        report(SDL_GetAudioStatus() == SDL_AUDIO_PLAYING ? "first device plays" : "stopped");
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "^Audio init failed\nfirst device plays\n$");
}

}  // namespace
