// What the three SDL programs share: the shell's helpers, input and frame pacing, audio output.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "session.h"
#include "settings.h"

// ---- shell --------------------------------------------------------------------------------
// Writes "Error: " and the formatted message to stderr and exits with status 1.
[[noreturn]] void die(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The signal (SIGINT, SIGTERM or SIGHUP, once start_sdl has run) that asked the program to end,
// or 0.
int quit_signal_pending();

// Sleeps until monotonic_ns() reaches `deadline`; returns at once if it has, and early when a
// quit signal comes.
void sleep_until(int64_t deadline);

// The end of an SDL program, the one way out of SDL_main: SDL shut down (sound, threads, window),
// then, when a signal asked for the end, the process ends by that signal. Returns `status` (or
// 128 + the signal when raising it did not end the process).
int finish_sdl(int status, int signo);

// SDL_Init for the video (no timer thread); a failure ends the program with "Error: SDL_Init:
// ...". Installs the quit signals' handler and stops sound and SDL's threads at any exit.
// SDL quietly falls back to a windowless driver when there is no display, which would leave
// the game running unseen: unless a driver was asked for by name, that counts as a failure too.
void start_sdl();

// The largest scale, at most `scale`, whose window (320 x `height` pixels times the scale) fits
// a screen of screen_width x screen_height; 1 when none does, and `scale` itself when the screen's
// size is unknown (0).
int fitting_scale(int scale, int height, int screen_width, int screen_height);

// The scale to open the window with: `scale`, or when the window (320 x `height` pixels times
// it) is larger than the screen, the largest that fits, which is said on stderr. Full screen
// keeps `scale`. Call between start_sdl and open_window.
int window_scale(int scale, int height, int fullscreen);

// Opens the window (SDL_SetVideoMode with the program's size, depth and flags) and titles it.
// A window that cannot be opened ends the program: "Error: SDL_SetVideoMode: " and SDL's
// reason, status 1.
SDL_Surface *open_window(int width, int height, int depth, Uint32 flags);

// The options common to all three programs: a digit 1..9 sets *scale, "f" sets *fullscreen,
// `extra` (0 for none) clears *extra_flag, "h" prints `usage` (its first line the usage line),
// the replay options' lines and the keys all three share, and returns false: the program then
// ends with status 0. --record, --replay and --timedemo with their file go to replay_option.
bool parse_common_args(int argc, char **argv, int *scale, int *fullscreen, char extra,
                       int *extra_flag, const char *usage);

// The player's settings (prefs::default_path()): read by parse_common_args, which applies scale,
// full screen, mute, volume and keys, the options over them; --config prints them and returns
// false. Changes while playing (full screen, mute, the scale that fitted) are written back by
// save_player_settings at the end of the session.
prefs::Settings &player_settings();
void load_player_settings();
void save_player_settings();

// Each program's own entry, which main (sdl-main.cpp) calls.
int SDL_main(int argc, char **argv);

// ---- presenting -----------------------------------------------------------------------------
// Sets an SDL hint through the environment, as SDL 1.2 programs can, unless the user set it:
// call before start_sdl.
void prefer_env(const char *name, const char *value);

// How coopwell-sdl's picture goes to the screen (option --present): chosen from what the
// display offers, SDL's software renderer, or its OpenGL renderer.
enum { PRESENT_AUTO, PRESENT_SOFTWARE, PRESENT_GL };
// The way named by `text` ("auto", "software", "gl"), or -1.
int parse_present_way(const char *text);
struct PresentChoice {
    int software;     // 1: SDL's software renderer into the window's own image
    const char *why;  // the reason, in words
};
// Sets SDL's renderer hints for `way` before SDL starts. PRESENT_AUTO takes the software
// renderer where OpenGL could only run in software (a software renderer named in the
// environment, an X server without direct rendering or without a GPU device, or no OpenGL at
// all), and leaves SDL's default otherwise; hints the user set in the environment are left
// alone. The forced ways set them whatever the environment says.
PresentChoice choose_present(int way);
// Closes the connection choose_present looked at the display through: call once SDL is started.
void end_present_probe();

// The largest box of a width x height picture's shape that fits a window of that size,
// centred: x, y, width, height in pixels. A window of the picture's own size is filled.
void fitted_box(int width, int height, int window_width, int window_height, int box[4]);
// The OpenGL programs' viewport (libcoopwell_gl_window): the picture of width x height pixels
// fitted to the window's real size with fitted_box. Call with the context current, after the
// window opened and after each switch to or from full screen.
void fit_viewport(int width, int height);

// ---- input and pacing -----------------------------------------------------------------------
// 1 when the frame about to be drawn is a whole frame late: it may save its drawing.
extern int skip_frame;
extern float rotate_x, rotate_y;
extern int projection_mode;
extern SDL_Joystick *joystick;

// How often wait_event_until looks at SDL's queue.
constexpr int64_t EVENT_POLL_NS = 5000000;

void init_input();
// The keys of the settings' [keys] section become the binding table handle_event reads. Until
// this is called the defaults are bound (today's keys).
void bind_keys(const prefs::Settings &settings);
// True for a key name SDL knows (in prefs::key_token's form).
bool sdl_key_known(const std::string &token);
// The action a key is bound to (a prefs::Action), or -1 for none.
int sdl_key_action(SDLKey sym);
// Applies every queued event, without waiting: the buttons change, and quit, pause and game keys
// go to `controls`. A quit signal is a quit too.
void collect_input(Controls &controls);
// Applies one event.
void handle_event(const SDL_Event *event, Controls &controls);
// Waits until an event is queued (1) or the clock reaches `deadline` (0; NO_DEADLINE: never) or
// a quit signal comes (0). The event stays queued for collect_input.
int wait_event_until(int64_t deadline);

// Runs the program's games in its window through the session until the player quits or a
// playback ends, then shuts SDL down; returns the program's exit status. The program's
// RenderFrame draws each frame; RepaintWindow shows a held screen. PollKeys (the core's input
// hook) is defined with it: the session has read the input before the frame runs.
int run_sdl_session();

// ---- pause, mute and full screen --------------------------------------------------------------
// The player's comforts, which change no rule of the game. handle_event sets them; PollKeys acts.
//
// 1 while the game is held (paused by `p` or a lost focus): the session runs no frame then, and
// the sound is silent with the synthesiser held where it stopped. `p`, a press of a game key
// (which also takes effect) or a joystick button goes on. Set from the session's screen; read by
// the audio thread and the 3D scene.
extern std::atomic<int> paused;
// 1 while the sound is muted (`m`): the synthesiser runs on as ever, only its output is replaced
// by silence, so the sound is where it would be when it comes back. Read by the audio thread.
extern std::atomic<int> muted;
// The output's loudness in percent (the settings' volume); the synthesiser is not touched.
extern std::atomic<int> output_volume;
// Set by F11 or Alt+Enter: the window is to switch between a window and full screen.
extern int fullscreen_requested;
// Set when the window's picture must be shown again in full (exposed, or switched).
extern int repaint_requested;
// Switches the open window between a window and full screen (SDL_WM_ToggleFullScreen). A
// system that cannot is told on stderr and the window stays as it is.
void toggle_fullscreen();
// The front-end's part, in each program's own source: shows the picture of the last frame
// again, in full: dimmed, with the PAUSED banner, when `paused_picture` is 1.
void RepaintWindow(int paused_picture);
// The front-end's part: the game state was put back whole (a rewind); the picture is drawn anew
// from it and shown.
void RedrawGame();

// ---- screenshots ------------------------------------------------------------------------------
// F12 presses not yet acted on: the window's picture is to be saved that many times (sdl-poll.cpp
// acts on them between frames).
extern int screenshot_requested;
// Saves the window's picture as a PNG in $XDG_PICTURES_DIR/coopwell (the folder `xdg-user-dir
// PICTURES` names, else ~/Pictures/coopwell), named by the date and time and never in place of
// another file; says where on stderr, flashes the window and shows the picture again.
void take_screenshot(int paused_picture);
// The front-end's part: the window's pixels as shown, 8-bit RGB rows from the top, at the
// window's size; false when they cannot be read.
bool ScreenshotPixels(std::vector<uint8_t> *rgb, int *width, int *height);
// The front-end's part: the whole window white for a moment.
void FlashWindow();

// ---- audio output -----------------------------------------------------------------------------
// Frames per device callback: 512 frames are 11.6 ms at 44100 a second (two of the
// synthesiser's buffers), so a sound starts within about 25 ms of the frame that asked for it.
constexpr int AUDIO_FRAMES = 512;
void init_sound();
void fill_audio(void *userdata, Uint8 *stream, int len);
extern int bufferpos;
