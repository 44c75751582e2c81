// Pause, mute and the full-screen keys: what the events do to the input layer's state, and what
// the audio callback plays while paused or muted.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "coopwell.h"
#include "sdl_layer.h"
#include "sdl_test_util.h"
#include "synth_state.h"
#include "testfront.h"

using namespace sdltest;
using namespace synthtest;

namespace {

// These flags are globals that outlive a test case, so anything that sets them has to clear them
// before the next case looks at them or calls the audio callback. The button bits, the camera and
// the synthesiser's state are not touched here; the tests put those back separately.
void reset_comforts() {
    paused = 0;
    muted = 0;
    fullscreen_requested = 0;
    repaint_requested = 0;
}

// In SDL 1.2, `state` says which kind of focus changed and `gain` whether it came or went, so one
// event type covers keyboard focus, pointer focus and iconifying.
SDL_Event focus_event(int state, bool gain) {
    SDL_Event e = typed_event(SDL_ACTIVEEVENT);
    e.active.gain = gain ? 1 : 0;
    e.active.state = Uint8(state);
    return e;
}

// The modifier travels inside the event itself, so Alt+Enter needs no separate Alt press. Events
// from plain key_event are zeroed and so carry KMOD_NONE.
SDL_Event key_with_mod(int sym, bool down, int mod) {
    SDL_Event e = key_event(sym, down);
    e.key.keysym.mod = SDLMod(mod);
    return e;
}

SDL_Event down(int sym) {
    return key_event(sym, true);
}
SDL_Event up(int sym) {
    return key_event(sym, false);
}

// One sequence of events and the state expected after the last of them. States in between are not
// checked, so a step that matters gets a row of its own: one row ends on the press of 'p', the
// next adds its release, and both expect a pause, which shows that the release does not toggle
// again.
struct ComfortCase {
    const char *name;
    std::vector<SDL_Event> events;
    // `fullscreen` and `repaint` are compared with the request flags, not with a real window.
    int paused, muted, fullscreen, repaint;
    // The whole mask is compared, so a bit left set by another key fails the case too.
    uint8_t buttons;
    // Rows that stop after the buttons expect the camera and `cheat` to be untouched. The row
    // ending in 0, 0, 0.2f expects projection mode 0 and one 'f' press turning the view by 0.2.
    int projection_mode = 0;
    float rotate_x = 0;
    int cheat = 0;
};

const ComfortCase comfort_cases[] = {
    // Pausing and going on.
    {"p pauses on its press", {down('p')}, 1, 0, 0, 0, 0},
    {"p keystroke pauses once", {down('p'), up('p')}, 1, 0, 0, 0, 0},
    {"p release alone does nothing", {up('p')}, 0, 0, 0, 0, 0},
    {"p again goes on", {down('p'), up('p'), down('p'), up('p')}, 0, 0, 0, 0, 0},
    {"a game key goes on and counts", {down('p'), down('.')}, 0, 0, 0, 0, BTN_RIGHT},
    {"an arrow key goes on", {down('p'), down(SDLK_LEFT)}, 0, 0, 0, 0, BTN_LEFT},
    {"a jump key goes on", {down('p'), down(SDLK_PAGEUP)}, 0, 0, 0, 0, BTN_JUMP},
    {"a joystick button goes on", {down('p'), joy_button_event(3, true)}, 0, 0, 0, 0, BTN_JUMP},
    {"a key let go while paused is let go", {down('.'), down('p'), up('.')}, 1, 0, 0, 0, 0},
    {"a key held across the pause stays held", {down('a'), down('p'), up('p')}, 1, 0, 0, 0, BTN_UP},
    {"the stick moves the bits but does not go on",
     {down('p'), axis_event(0, -20000)},
     1,
     0,
     0,
     0,
     BTN_LEFT},
    {"a key of no use does not go on", {down('p'), down('x'), down(SDLK_RETURN)}, 1, 0, 0, 0, 0},
    // The window losing the keyboard.
    {"focus lost pauses and lets go of the keys",
     {down('.'), down(' '), focus_event(SDL_APPINPUTFOCUS, false)},
     1,
     0,
     0,
     0,
     0},
    {"window iconified pauses", {focus_event(SDL_APPACTIVE, false)}, 1, 0, 0, 0, 0},
    {"focus back does not go on",
     {focus_event(SDL_APPINPUTFOCUS, false), focus_event(SDL_APPINPUTFOCUS, true)},
     1,
     0,
     0,
     0,
     0},
    {"focus gained does not pause",
     {down('.'), focus_event(SDL_APPINPUTFOCUS, true)},
     0,
     0,
     0,
     0,
     BTN_RIGHT},
    {"the pointer leaving does not pause",
     {down('.'), focus_event(SDL_APPMOUSEFOCUS, false)},
     0,
     0,
     0,
     0,
     BTN_RIGHT},
    // The camera and the level skip wait while paused; a held view still ends with its key.
    {"camera keys wait while paused",
     {down('p'), down('f'), up('f'), down('t'), up('i'), down('l'), up('l')},
     1,
     0,
     0,
     0,
     0},
    {"o let go while paused ends its view", {down('o'), down('p'), up('o')}, 1, 0, 0, 0, 0},
    {"camera keys work again after the pause",
     {down('p'), down('p'), down('f')},
     0,
     0,
     0,
     0,
     0,
     0,
     0.2f},
    // Mute.
    {"m mutes on its press", {down('m')}, 0, 1, 0, 0, 0},
    {"m keystroke twice unmutes", {down('m'), up('m'), down('m'), up('m')}, 0, 0, 0, 0, 0},
    {"m neither pauses nor goes on", {down('p'), down('m')}, 1, 1, 0, 0, 0},
    {"mute stays through a pause", {down('m'), down('p'), down('p')}, 0, 1, 0, 0, 0},
    // Full screen and the window.
    {"F11 asks for full screen on its press", {down(SDLK_F11)}, 0, 0, 1, 0, 0},
    {"F11 release does nothing", {up(SDLK_F11)}, 0, 0, 0, 0, 0},
    {"left Alt+Enter", {key_with_mod(SDLK_RETURN, true, KMOD_LALT)}, 0, 0, 1, 0, 0},
    {"right Alt+Enter", {key_with_mod(SDLK_RETURN, true, KMOD_RALT)}, 0, 0, 1, 0, 0},
    {"Enter alone", {key_with_mod(SDLK_RETURN, true, KMOD_NONE)}, 0, 0, 0, 0, 0},
    {"Ctrl+Enter", {key_with_mod(SDLK_RETURN, true, KMOD_LCTRL)}, 0, 0, 0, 0, 0},
    {"F11 while paused stays paused", {down('p'), down(SDLK_F11)}, 1, 0, 1, 0, 0},
    {"window exposed", {typed_event(SDL_VIDEOEXPOSE)}, 0, 0, 0, 1, 0},
};

TEST(SdlComforts, EventsPauseMuteAndAskForTheWindow) {
    for (const ComfortCase &c : comfort_cases) {
        SCOPED_TRACE(c.name);
        // handle_event changes globals, so all of them go back to a known value before each row;
        // otherwise a row's result would depend on the one before it.
        testfront::reset_core();
        reset_comforts();
        rotate_x = rotate_y = 0;
        projection_mode = 0;
        Controls controls;
        // One Controls takes the whole sequence, because what a later event does depends on the
        // earlier ones: a second 'p' press resumes only because the first one paused.
        for (const SDL_Event &e : c.events) handle_event(&e, controls);
        EXPECT_EQ(controls.paused(), c.paused != 0);
        EXPECT_FALSE(controls.quit_requested());
        EXPECT_EQ(muted, c.muted);
        EXPECT_EQ(fullscreen_requested, c.fullscreen);
        EXPECT_EQ(repaint_requested, c.repaint);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(projection_mode, c.projection_mode);
        EXPECT_FLOAT_EQ(rotate_x, c.rotate_x);
        EXPECT_EQ(cheat, c.cheat);
    }
    reset_comforts();
}

TEST(SdlComforts, QuitKeysQuitWhilePaused) {
    for (int sym : {int(SDLK_ESCAPE), int('q')}) {
        SCOPED_TRACE(sym);
        Controls controls;
        // Pausing directly keeps this test independent of the 'p' key.
        controls.pause();
        SDL_Event e = down(sym);
        handle_event(&e, controls);
        EXPECT_TRUE(controls.quit_requested());
        // Zero here tells a quit asked for by key from one caused by a signal.
        EXPECT_EQ(controls.quit_signal(), 0);
    }
}

// ---- What the device gets ---------------------------------------------------------------------

void start_both_sounds() {
    sound_start(6, 0);
    sound_start(64, 1);
    // Mixing once lets the synthesiser take both requests, so a state saved afterwards already
    // holds the two sounds. This buffer is not heard: with `bufferpos` at 0, the next fill_audio
    // mixes a new one.
    mix_buffer();
}

std::vector<uint8_t> fill(int len) {
    // The filler is not zero, so a callback that left the stream unwritten could not pass for
    // silence.
    std::vector<uint8_t> stream(len, 0xA5);
    fill_audio(nullptr, stream.data(), len);
    return stream;
}

bool silent(const std::vector<uint8_t> &stream) {
    for (uint8_t b : stream)
        if (b != 0) return false;
    return true;
}

// Being heard and running are separate expectations because mute and pause differ in exactly that:
// mute expects silence with the synthesiser running, pause expects silence with it held. With both
// set, pause decides.
struct SoundCase {
    const char *name;
    int paused, muted;
    bool audible, synthesiser_runs;
};
const SoundCase sound_cases[] = {
    {"playing", 0, 0, true, true},
    {"muted: silence, the synthesiser runs on", 0, 1, false, true},
    {"paused: silence, the synthesiser held", 1, 0, false, false},
    {"paused and muted", 1, 1, false, false},
};

TEST(SdlComforts, PauseHoldsTheSynthesiserAndMuteOnlySilencesIt) {
    for (const SoundCase &c : sound_cases) {
        SCOPED_TRACE(c.name);
        reset_comforts();
        bufferpos = 0;
        start_both_sounds();
        // The stream as heard without a break: two stretches of 3000 bytes, and the synthesiser
        // after the first.
        const SynthState before = save_synth();
        // 3000 bytes is deliberately not a whole number of 1024-byte buffers: three are mixed and
        // `bufferpos` ends at 1500 - 2 * 512 = 476, so resuming in the middle of a buffer is
        // tested as well.
        const std::vector<uint8_t> first = fill(3000);
        const SynthState after_first = save_synth();
        const int pos_after_first = bufferpos;
        const std::vector<uint8_t> second = fill(3000);
        // The checks below mean nothing unless the first stretch can be told from silence and from
        // the second.
        ASSERT_FALSE(silent(first));
        ASSERT_NE(first, second);
        // The synthesiser and the read position are rewound together, so the run below starts at
        // the same byte as `first`.
        restore_synth(before);
        bufferpos = 0;

        paused = c.paused;
        muted = c.muted;
        std::vector<uint8_t> got = fill(3000);
        EXPECT_EQ(got == first, c.audible);
        EXPECT_EQ(silent(got), !c.audible);
        if (c.synthesiser_runs) {
            EXPECT_TRUE(save_synth() == after_first) << "the synthesiser did not run as if heard";
            EXPECT_EQ(bufferpos, pos_after_first);
        } else {
            EXPECT_TRUE(save_synth() == before) << "the synthesiser moved while paused";
            EXPECT_EQ(bufferpos, 0);
        }

        // Sound back: after a mute the stream goes on where it would have been; after a pause,
        // where it stopped, with nothing lost.
        reset_comforts();
        // After a mute this continues at byte 3000 of the unbroken stream, which is `second`;
        // after a pause, with or without mute, it starts at byte 0, which is `first`.
        EXPECT_EQ(fill(3000), c.synthesiser_runs ? second : first);
    }
    reset_comforts();
}

}  // namespace
