// What the three SDL programs share: the shell's helpers, input and frame pacing, audio output.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <vector>

// ---- shell --------------------------------------------------------------------------------
// Writes "Error: " and the formatted message to stderr and exits with status 1.
[[noreturn]] void die(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Ends the program as a quit key does: SDL shut down (sound, threads, window), status 0.
[[noreturn]] void quit();
// Ends the program with `status` after shutting SDL down (the end of a replay).
[[noreturn]] void leave_sdl(int status);
// After SIGINT, SIGTERM or SIGHUP (once start_sdl has run): SDL shut down, then the process
// ends by that signal. Otherwise returns at once.
void check_quit_signal();

// The monotonic clock the frames are paced on, in nanoseconds.
int64_t frame_clock();
// Sleeps until frame_clock() reaches `deadline`; returns at once if it has. A quit signal ends
// the program from inside the sleep.
void sleep_until(int64_t deadline);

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
// the replay options' lines and the keys all three share, and exits 0. --record, --replay and
// --timedemo with their file go to replay_option.
void parse_common_args(int argc, char **argv, int *scale, int *fullscreen, char extra,
                       int *extra_flag, const char *usage);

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
const char *present_way_name(int way);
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
extern int skip_frame;
extern float rotate_x, rotate_y;
extern int projection_mode;
extern SDL_Joystick *joystick;

// One frame every 30 ms, on frame_clock().
constexpr int64_t FRAME_NS = 30000000;
// Behind by more than this many frames (a stopped process, a suspended machine), the game does
// not replay what it missed but goes on from now.
constexpr int64_t STALL_FRAMES = 6;
// How often wait_event_until looks at SDL's queue.
constexpr int64_t EVENT_POLL_NS = 5000000;
// No deadline, for wait_event_until.
constexpr int64_t NO_DEADLINE = INT64_MAX;

// When the next frame is due on frame_clock(), or 0 before the first frame.
extern int64_t next_time;

void init_input();
// PollKeys (the front-end contract) is defined in sdl-poll.cpp from the pieces below:
// wait_frame(), then collect_input(). The wait and the reading are apart so that a host that
// paces the frames itself can call collect_input alone.

// The schedule for a frame about to run at clock reading `now`: returns when it is due (in the
// past when the game is behind) and sets next_time and skip_frame: 1 when the frame is late,
// a whole frame or more behind, so that the next one is due already. The first frame, and the
// first after a stall, is due now.
int64_t pace_frame(int64_t now);
// Restarts the schedule: the next frame is due when it comes, with nothing to catch up. For
// going on after the game was held (a pause).
void restart_frame_clock();
// Sleeps until the frame is due; a late frame does not wait.
void wait_frame();
// Applies every queued event, without waiting: called right before the core uses the buttons.
// Quit events, quit keys and quit signals end the process.
void collect_input();
// Applies one event. Quit events and quit keys end the process.
void handle_event(const SDL_Event *event);
// Waits for the next event, up to `deadline` on frame_clock() (NO_DEADLINE: for ever). Returns 1
// with the event in *event, or 0 when the deadline came first. A quit signal ends the process.
int wait_event_until(SDL_Event *event, int64_t deadline);

// ---- pause, mute and full screen --------------------------------------------------------------
// The player's comforts, which change no rule of the game. handle_event sets them; PollKeys acts.
//
// 1 while the game is paused: by `p`, or when the window loses the keyboard focus. Nothing runs
// then, not even a frame (PollKeys does not return), and the sound is silent with the
// synthesiser held where it stopped. `p`, a press of a game key (which also takes effect) or
// a joystick button goes on. Read by the audio thread too.
extern std::atomic<int> paused;
// 1 while the sound is muted (`m`): the synthesiser runs on as ever, only its output is replaced
// by silence, so the sound is where it would be when it comes back. Read by the audio thread.
extern std::atomic<int> muted;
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

// ---- screenshots ------------------------------------------------------------------------------
// Set by F12: the window's picture is to be saved (sdl-poll.cpp acts on it between frames).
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
