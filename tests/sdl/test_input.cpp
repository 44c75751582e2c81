// Keyboard and joystick events into buttons, the special keys, and the quit paths.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "coopwell.h"
#include "sdl_layer.h"
#include "sdl_test_util.h"
#include "testfront.h"

using namespace sdltest;

namespace {

// Feeds hand-built SDL events to handle_event and checks the globals it changes: buttons, the
// rotation angles, projection_mode, cheat and muted. The fixture resets that shared state before
// each test, and its helpers wrap a key code into an event and deliver it directly, so SDL's queue
// plays no part. Tables of cases drive most checks, each row giving a starting value, the input
// and the expected result. Tests about quitting call handle_event themselves, because the answer
// is left in the Controls object they pass. The later tests replace the key table from settings
// text and put it back afterwards.
class SdlInput : public ::testing::Test {
protected:
    void SetUp() override {
        // SpecialKeys expects buttons to be 0 without assigning it, so it depends on this reset.
        testfront::reset_core();
        skip_frame = 0;
        rotate_x = rotate_y = 0;
        projection_mode = 0;
        paused = 0;
        muted = 0;
    }
    static void send(SDL_Event e) {
        // A fresh Controls for each event is dropped on return, so a quit request is invisible to
        // callers of send; only effects on the globals can be checked through it.
        Controls controls;
        handle_event(&e, controls);
    }
    static void press(int sym) { send(key_event(sym, true)); }
    static void release(int sym) { send(key_event(sym, false)); }
};

// The bindings by their key codes: row i of the table sets bit i.
struct Binding {
    int sym;
    uint8_t bit;
};
const Binding bindings[] = {
    {46, BTN_RIGHT}, {275, BTN_RIGHT},  // . RIGHT
    {44, BTN_LEFT},  {276, BTN_LEFT},   // , LEFT
    {122, BTN_DOWN}, {274, BTN_DOWN},   // z DOWN
    {97, BTN_UP},    {273, BTN_UP},     // a UP
    {32, BTN_JUMP},  {278, BTN_JUMP},  {279, BTN_JUMP}, {280, BTN_JUMP}, {281, BTN_JUMP},  // space
};

// Keys with an action of their own, never looked up in the table.
const std::set<int> special_keys = {27, 'q', 'f', 'h', 't', 'g', 'o', 'i', 'l', 'p', 'm', SDLK_F11};

// A key without a row yields 0, so the same assertions also prove that unbound keys change
// nothing.
uint8_t bit_of(int sym) {
    uint8_t bits = 0;
    for (const Binding &b : bindings)
        if (b.sym == sym) bits |= b.bit;
    return bits;
}

TEST_F(SdlInput, EveryKeyCodeSetsAndClearsExactlyItsBindings) {
    for (int sym = 0; sym < SDLK_LAST; sym++) {
        // These keys change rotation, projection, cheat and the like, or ask to quit, so the
        // checks below would not hold for them.
        if (special_keys.count(sym)) continue;
        SCOPED_TRACE("key " + std::to_string(sym));
        uint8_t bit = bit_of(sym);

        buttons = 0;
        press(sym);
        // Key 46, for example, takes buttons from 0 to 0x01 and back to 0; released from 0xFF it
        // leaves 0xFE.
        EXPECT_EQ(buttons, bit);
        release(sym);
        EXPECT_EQ(buttons, 0);

        // Release from everything held: only the key's own bit goes; BTN_RESTART and the
        // unassigned bits are never touched.
        buttons = 0xFF;
        release(sym);
        EXPECT_EQ(buttons, uint8_t(0xFF & ~bit));
        buttons = 0xFF;
        // A press only adds its bit: with left already held, pressing right does not clear left.
        // The joystick axes behave differently.
        press(sym);
        EXPECT_EQ(buttons, 0xFF);

        // These globals are not reset inside the loop, so a stray change fails at the key that
        // caused it and usually at the following ones too; the first trace is the one to read.
        EXPECT_EQ(cheat, 0);
        EXPECT_EQ(rotate_x, 0.0f);
        EXPECT_EQ(rotate_y, 0.0f);
        EXPECT_EQ(projection_mode, 0);
    }
}

// Both keys of a direction share one bit and nothing counts how many are down, so the first
// release clears it. Both orders are tried, so neither key has priority.
TEST_F(SdlInput, ReleasingOneOfTwoHeldKeysClearsTheirBit) {
    const int right_keys[][2] = {{46, 275}, {275, 46}};
    for (auto &pair : right_keys) {
        buttons = 0;
        press(pair[0]);
        press(pair[1]);
        EXPECT_EQ(buttons, BTN_RIGHT);
        release(pair[0]);
        EXPECT_EQ(buttons, 0) << "released " << pair[0] << " while " << pair[1] << " is held";
    }
    // Other held bits stay.
    buttons = 0;
    press(' ');
    press('.');
    press(SDLK_RIGHT);
    release(SDLK_RIGHT);
    EXPECT_EQ(buttons, BTN_JUMP);
}

struct KeyStep {
    int sym;
    bool down;
};
// Steps run in order from start_projection; the remaining numbers are the state expected after the
// last step.
struct SpecialCase {
    const char *name;
    int start_projection;
    std::vector<KeyStep> steps;
    float rotate_x, rotate_y;
    int projection_mode, cheat;
};

// Rotation moves by 0.2 on the press and again on the release, so one keystroke gives 0.4. The o
// key sets projection 1 while held, and its release returns to 0 only from 1: after o down, then i
// released, the mode is 2 and releasing o leaves it. The i key acts on release, going to 2 from 0
// or 1 and back to 0 from 2. The l key also acts on release only.
const SpecialCase special_cases[] = {
    {"f press", 0, {{'f', true}}, 0.2f, 0, 0, 0},
    {"f keystroke", 0, {{'f', true}, {'f', false}}, 0.4f, 0, 0, 0},
    {"h keystroke", 0, {{'h', true}, {'h', false}}, -0.4f, 0, 0, 0},
    {"t keystroke", 0, {{'t', true}, {'t', false}}, 0, 0.4f, 0, 0},
    {"g keystroke", 0, {{'g', true}, {'g', false}}, 0, -0.4f, 0, 0},
    {"f and h cancel", 0, {{'f', true}, {'h', true}, {'h', false}, {'f', false}}, 0, 0, 0, 0},
    {"o held", 0, {{'o', true}}, 0, 0, 1, 0},
    {"o keystroke", 0, {{'o', true}, {'o', false}}, 0, 0, 0, 0},
    {"i press does nothing", 0, {{'i', true}}, 0, 0, 0, 0},
    {"i release toggles on", 0, {{'i', false}}, 0, 0, 2, 0},
    {"i released twice from 0", 0, {{'i', false}, {'i', false}}, 0, 0, 0, 0},
    {"i released twice from 2", 2, {{'i', false}, {'i', false}}, 0, 0, 2, 0},
    {"i keystroke from 1", 1, {{'i', true}, {'i', false}}, 0, 0, 2, 0},
    {"o release after i", 0, {{'i', true}, {'i', false}, {'o', false}}, 0, 0, 2, 0},
    {"o keystroke after i", 0, {{'i', false}, {'o', true}, {'o', false}}, 0, 0, 0, 0},
    {"o held then i", 0, {{'o', true}, {'i', false}, {'o', false}}, 0, 0, 2, 0},
    {"l press", 0, {{'l', true}}, 0, 0, 0, 0},
    {"l release", 0, {{'l', false}}, 0, 0, 0, 1},
    {"l keystroke", 0, {{'l', true}, {'l', false}}, 0, 0, 0, 1},
};

TEST_F(SdlInput, SpecialKeys) {
    for (const SpecialCase &c : special_cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest runs SetUp once per test, not per row, so it is repeated here. It must come
        // before start_projection is assigned, because it zeroes projection_mode.
        SetUp();
        projection_mode = c.start_projection;
        for (const KeyStep &s : c.steps) send(key_event(s.sym, s.down));
        EXPECT_FLOAT_EQ(rotate_x, c.rotate_x);
        EXPECT_FLOAT_EQ(rotate_y, c.rotate_y);
        EXPECT_EQ(projection_mode, c.projection_mode);
        EXPECT_EQ(cheat, c.cheat);
        EXPECT_EQ(buttons, 0) << "special keys are not button keys";
    }
}

TEST_F(SdlInput, RotationKeysAddUpOverManyKeystrokes) {
    for (int i = 0; i < 5; i++) {
        press('f');
        release('f');
        press('g');
        release('g');
    }
    // Five keystrokes make ten steps of 0.2. Rounding builds up over the float additions, hence a
    // tolerance instead of an exact match.
    EXPECT_NEAR(rotate_x, 2.0f, 1e-5);
    EXPECT_NEAR(rotate_y, -2.0f, 1e-5);
}

TEST_F(SdlInput, QuitKeysAndWindowCloseAskToQuit) {
    const struct {
        const char *name;
        SDL_Event event;
    } quits[] = {
        {"Escape pressed", key_event(SDLK_ESCAPE, true)},
        {"Escape released", key_event(SDLK_ESCAPE, false)},
        {"q pressed", key_event(SDLK_q, true)},
        {"q released", key_event(SDLK_q, false)},
        {"window closed", typed_event(SDL_QUIT)},
    };
    for (const auto &q : quits) {
        SCOPED_TRACE(q.name);
        // A new Controls per row keeps an earlier quit request from making a later row pass.
        Controls controls;
        handle_event(&q.event, controls);
        EXPECT_TRUE(controls.quit_requested());
        EXPECT_EQ(buttons, 0) << "a quit key is no game key";
    }
}

struct AxisCase {
    int axis, value;
    uint8_t from, to;
};
// The dead zone includes both ends: 3200 counts as centred, 3201 does not. Each event on axis 0 or
// 1 rewrites both bits of that axis and keeps the rest, so 3201 on axis 0 turns 0x82 into 0x81:
// left goes, right comes, 0x80 stays.
const AxisCase axis_cases[] = {
    // Axis 0: left and right.
    {0, -3200, 0x1F, 0x1C},
    {0, 3200, 0x1F, 0x1C},
    {0, 0, 0x1F, 0x1C},
    {0, -3201, 0x1F, 0x1E},
    {0, 3201, 0x1F, 0x1D},
    {0, -32768, 0x1F, 0x1E},
    {0, 32767, 0x1F, 0x1D},
    {0, -3201, 0x00, 0x02},
    {0, 3201, 0x00, 0x01},
    {0, -3200, 0x00, 0x00},
    {0, 3200, 0x80, 0x80},
    {0, 3201, 0x82, 0x81},
    // Axis 1: up (negative) and down.
    {1, -3200, 0x1F, 0x13},
    {1, 3200, 0x1F, 0x13},
    {1, -3201, 0x1F, 0x1B},
    {1, 3201, 0x1F, 0x17},
    {1, -32768, 0x00, 0x08},
    {1, 32767, 0x00, 0x04},
    {1, 3200, 0x00, 0x00},
    {1, -3201, 0x84, 0x88},
    // Other axes change nothing.
    {2, -32768, 0x1F, 0x1F},
    {2, 32767, 0x00, 0x00},
    {3, 10000, 0x15, 0x15},
    {255, -10000, 0x0A, 0x0A},
};

TEST_F(SdlInput, JoystickAxesWithTheirDeadZone) {
    for (const AxisCase &c : axis_cases) {
        // Both joysticks must give the same result, as they drive the same buttons.
        for (int which : {0, 1}) {
            SCOPED_TRACE("joystick " + std::to_string(which) + " axis " + std::to_string(c.axis) +
                         " value " + std::to_string(c.value) + " from " + std::to_string(c.from));
            buttons = c.from;
            send(axis_event(c.axis, c.value, which));
            EXPECT_EQ(buttons, c.to);
        }
    }
}

TEST_F(SdlInput, JoystickButtonsJump) {
    for (int button : {0, 1, 7, 255}) {
        // Starting with right and down held (0x05) shows that jump adds and removes only 0x10.
        buttons = 0x05;
        send(joy_button_event(button, true));
        EXPECT_EQ(buttons, 0x15) << "button " << button;
        send(joy_button_event(button, false, 1));
        EXPECT_EQ(buttons, 0x05) << "button " << button;
    }
    // The last event decides, key or joystick: a button released while space is held.
    buttons = 0;
    press(' ');
    send(joy_button_event(2, true));
    send(joy_button_event(2, false));
    EXPECT_EQ(buttons, 0);
    // And a key released while a joystick button is held.
    send(joy_button_event(0, true));
    press(SDLK_HOME);
    release(SDLK_HOME);
    EXPECT_EQ(buttons, 0);
    // The stick and the arrow keys share the bits the same way.
    press(SDLK_LEFT);
    // A centred stick clears left and right even though the arrow key is still down.
    send(axis_event(0, 0));
    EXPECT_EQ(buttons, 0);
}

TEST_F(SdlInput, OtherEventsAreIgnored) {
    SDL_Event mouse_motion = typed_event(SDL_MOUSEMOTION);
    mouse_motion.motion.x = 100;
    mouse_motion.motion.xrel = 5;
    SDL_Event mouse_down = typed_event(SDL_MOUSEBUTTONDOWN);
    mouse_down.button.button = SDL_BUTTON_LEFT;
    mouse_down.button.state = SDL_PRESSED;
    SDL_Event mouse_up = typed_event(SDL_MOUSEBUTTONUP);
    mouse_up.button.button = SDL_BUTTON_LEFT;
    // The pointer leaving the window; losing the keyboard pauses (test_comforts.cpp).
    SDL_Event focus = typed_event(SDL_ACTIVEEVENT);
    focus.active.gain = 0;
    focus.active.state = SDL_APPMOUSEFOCUS;
    SDL_Event hat = typed_event(SDL_JOYHATMOTION);
    hat.jhat.value = SDL_HAT_LEFT;
    const SDL_Event ignored[] = {
        mouse_motion,
        mouse_down,
        mouse_up,
        focus,
        typed_event(SDL_SYSWMEVENT),
        typed_event(SDL_JOYBALLMOTION),
        hat,
        typed_event(SDL_USEREVENT),
        typed_event(SDL_USEREVENT + 1),
        typed_event(SDL_NOEVENT),
    };
    for (const SDL_Event &e : ignored) {
        SCOPED_TRACE("event type " + std::to_string(e.type));
        // Mostly nonzero starting values let a wrongful clear show up as well as a wrongful set.
        // They are assigned again for each event, so one failure does not spill into the next.
        buttons = 0x15;
        cheat = 0;
        rotate_x = 1.0f;
        rotate_y = -1.0f;
        projection_mode = 2;
        Controls controls;
        handle_event(&e, controls);
        EXPECT_FALSE(controls.quit_requested());
        EXPECT_EQ(buttons, 0x15);
        EXPECT_EQ(cheat, 0);
        EXPECT_EQ(rotate_x, 1.0f);
        EXPECT_EQ(rotate_y, -1.0f);
        EXPECT_EQ(projection_mode, 2);
    }
}

}  // namespace

namespace {

// The binding table from a settings text.
void bind(const std::string &text) {
    prefs::Settings s(sdl_key_known, prefs::terminal_key);
    s.parse(text, "test.ini");
    // A failed ASSERT returns from this helper only: bind_keys is skipped, the former table stays,
    // and the calling test carries on.
    ASSERT_TRUE(s.warnings().empty()) << s.warnings()[0];
    bind_keys(s);
}

class SdlBindings : public SdlInput {
protected:
    // The key table outlives the fixture, so it is rebound here to keep one test's keys out of the
    // next.
    void TearDown() override { bind(""); }
};

TEST_F(SdlBindings, ABoundKeyTakesItsActionAndTheOldKeyLosesIt) {
    bind("[keys]\nright = d\njump = Return\nquit = F10\nmute = k\n");
    press('d');
    EXPECT_EQ(buttons, BTN_RIGHT);
    // Releasing d brings buttons back to 0, so the check after the two old keys sees only their
    // effect.
    release('d');
    press('.');  // no longer right
    press(SDLK_SPACE);
    EXPECT_EQ(buttons, 0);
    press(SDLK_RETURN);
    EXPECT_EQ(buttons, BTN_JUMP);
    press('k');
    EXPECT_EQ(muted, 1);
    Controls controls;
    SDL_Event q = key_event('q', true);
    // The same Controls serves both keys, so q has to go first; after F10 the request would
    // already be set.
    handle_event(&q, controls);
    EXPECT_FALSE(controls.quit_requested());
    SDL_Event f10 = key_event(SDLK_F10, true);
    handle_event(&f10, controls);
    EXPECT_TRUE(controls.quit_requested());
}

TEST_F(SdlBindings, ABindingTakesACameraKeyOver) {
    bind("[keys]\nleft = f\n");
    press('f');
    EXPECT_EQ(buttons, BTN_LEFT);
    // On its default action, pressing f would have made this 0.2.
    EXPECT_EQ(rotate_x, 0.0f);
}

TEST(SdlKeyNames, SdlNamesInAnyCaseWithoutSpaces) {
    // Each name goes through key_token before the lookup, as the two spellings of page up show; a
    // bare character such as a full stop is also a name.
    for (const char *name : {"Left", "period", ".", "d", "space", "F11", "PageUp", "page_up",
                             "Escape", "Esc", "right ctrl", "[0]"})
        EXPECT_TRUE(sdl_key_known(prefs::key_token(name))) << name;
    // A known name with more letters after it, such as spacebar, is refused, not matched by its
    // beginning.
    for (const char *name : {"spacebar", "F99", "D-pad", ""})
        EXPECT_FALSE(sdl_key_known(prefs::key_token(name))) << name;
}

}  // namespace
