// 4 x 4 matrices for coopwell-gl2: 16 floats, column-major (element 4c + r is row r of column c),
// handed to OpenGL unchanged. Points are column vectors: p' = M p.
#pragma once

void m_identity(float *m);
// Shifts after what m does: elements 12, 13, 14 += x, y, z.
void m_translate(float *m, float x, float y, float z);
void m_scale(float *m, float x, float y, float z);
void m_rotate_x(float *m, float a);
void m_rotate_y(float *m, float a);
void m_rotate_z(float *m, float a);
// r = a * b; r must be a third array.
void m_mul(float *r, const float *a, const float *b);
// The projection of the current camera mode: flat (projection_mode 0) or perspective.
void m_project(float *m, float sx, float sy);
// Model to eye: the model placed at playfield (x, y) with a facing 0..3, then the camera turn.
void m_swizzle(float *m, int x, int y, int facing);

// The camera controls, owned by the input layer.
extern float rotate_x, rotate_y;
extern int projection_mode;
