// `coopwell-replay render FILE OUT`: a recording played without a window and turned into an
// animated GIF or PNG, the sound alone as a WAV, or a video with its sound (through ffmpeg).
// The pictures are coopwell-sdl's own (its drawing code and palette), the sound the
// synthesiser's, mixed as the audio device asks for it.
#pragma once

// The usage lines of the command.
extern const char RENDER_USAGE[];

// Runs the command with the arguments after "render"; returns the exit status: 0 written, 1 the
// recording diverged (nothing written), 2 unusable (a bad option, file or output).
int render_command(int argc, char **argv);

// The program's front-end functions hand over to these while a render runs; each returns
// false (and does nothing) otherwise.
bool render_poll();
bool render_frame();
bool render_background();
