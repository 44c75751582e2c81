// What the program entry of coopwell-gl2 and its scene share.
#pragma once

#include "matrix.h"

// Window scale (the viewport is 320 x 240 times it); set by the options.
extern int scale;
// 1: draw through the GLSL program; 0: the fixed-function pipeline (option "s").
extern int shaders;

// The head-light of the perspective views: a face turned straight at the eye shows its group's
// colour, one seen edge-on this fraction of it. The flat view is not lit.
constexpr float HEADLIGHT_AMBIENT = 0.4f;

// Once, with the OpenGL window open: GLEW, GL state, the models' buffers, the shaders.
void InitGL();

// Draws the game as it stands, seen by `camera`, into the current framebuffer: cleared first,
// every model, nothing presented. Reads nothing but the game state and the camera it is given.
void DrawScene(const Camera &camera);
// Over a drawn scene: the held game's veil and banner (sprites.h's HeldBanner), flat. Drawn
// through the fixed-function pipeline, so the browser's build (WebGL) draws nothing.
void DrawHeldOverlay();
