// What the program entry of coopwell-gl2 and its scene share.
#pragma once

// Window scale (the viewport is 320 x 240 times it); set by the options.
extern int scale;
// 1: draw through the GLSL program; 0: the fixed-function pipeline (option "s").
extern int shaders;

// The head-light of the perspective views: a face turned straight at the eye shows its group's
// colour, one seen edge-on this fraction of it. The flat view is not lit.
constexpr float HEADLIGHT_AMBIENT = 0.4f;

// Once, with the OpenGL window open: GLEW, GL state, the models' buffers, the shaders.
void InitGL();
