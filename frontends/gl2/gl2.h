// What the program entry of coopwell-gl2 and its scene share.
#pragma once

// Window scale (the viewport is 320 x 240 times it); set by the options.
extern int scale;
// 1: draw through the GLSL program; 0: the fixed-function pipeline (option "s").
extern int shaders;

// Once, with the OpenGL window open: GLEW, GL state, the models' buffers, the shaders.
void InitGL();
