// What the three SDL programs share: the shell's helpers, input and frame pacing, audio output.
#pragma once

#include <SDL.h>

#include <cstdint>

// ---- shell --------------------------------------------------------------------------------
// Writes "Error: " and the formatted message to stderr and exits with status 1.
[[noreturn]] void die(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The 30 ms frame timer: pushes one SDL_USEREVENT and keeps its period.
Uint32 do_timer(Uint32 interval, void *param);

// SDL_Init for the timer and video; a failure ends the program with "Error: SDL_Init: ...".
// SDL quietly falls back to a windowless driver when there is no display, which would leave
// the game running unseen: unless a driver was asked for by name, that counts as a failure too.
void start_sdl();

// Opens the window (SDL_SetVideoMode with the program's size, depth and flags) and titles it.
// When it cannot be opened: SDL shut down, "SDL_SetVideoMode failed" on stderr, and null, upon
// which SDL_main returns 0.
SDL_Surface *open_window(int width, int height, int depth, Uint32 flags);

// The options common to all three programs: a digit 1..9 sets *scale, "f" sets *fullscreen,
// `extra` (0 for none) clears *extra_flag, "h" prints `usage` and exits 0.
void parse_common_args(int argc, char **argv, int *scale, int *fullscreen, char extra,
                       int *extra_flag, const char *usage);

// ---- input and pacing -----------------------------------------------------------------------
extern int skip_frame;
extern float rotate_x, rotate_y;
extern int projection_mode;
extern uint32_t next_time;
extern SDL_Joystick *joystick;

void init_input();
// PollKeys (the front-end contract) is defined in sdl-poll.cpp from the pieces below:
// pace_frame(SDL_GetTicks()), then wait_frame().

// Frame pacing for a clock reading `now`: updates next_time and skip_frame.
void pace_frame(uint32_t now);
// Applies one event. Returns 1 when the event is the frame tick (PollKeys returns), else 0.
// Quit events and quit keys end the process.
int handle_event(const SDL_Event *event);
// Applies events until the frame may run: up to the next tick, or in a late frame (skip_frame)
// until the queue is empty. A failing SDL_WaitEvent ends the process with status 1.
void wait_frame();

// ---- audio output -----------------------------------------------------------------------------
void init_sound();
void fill_audio(void *userdata, Uint8 *stream, int len);
extern int bufferpos;
