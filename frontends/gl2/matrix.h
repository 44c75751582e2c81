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

// What the scene is seen from: the view (VIEW_FLAT, the spinning VIEW_SPIN, or VIEW_TURNED by
// hand) and the camera's turn about the vertical and its tilt, in radians.
enum { VIEW_FLAT = 0, VIEW_SPIN = 1, VIEW_TURNED = 2 };
struct Camera {
    int view = VIEW_FLAT;
    float turn = 0;
    float tilt = 0;
};
// The camera one frame later: the flat view stands straight, the spinning view turns on by a
// step, a view turned by hand stays where the keys left it.
Camera NextCamera(Camera camera);

// The projection of a view: flat (VIEW_FLAT) or perspective.
void m_project(float *m, float sx, float sy, int view);
// Model to eye: the model placed at playfield (x, y) with a facing 0..3, then turned as the
// camera turns the scene.
void m_swizzle(float *m, int x, int y, int facing, const Camera &camera);
