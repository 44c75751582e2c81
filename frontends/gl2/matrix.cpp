#include "matrix.h"

#include <cmath>
#include <cstring>

void m_identity(float *m) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1;
}

void m_translate(float *m, float x, float y, float z) {
    m[12] += x;
    m[13] += y;
    m[14] += z;
}

void m_scale(float *m, float x, float y, float z) {
    for (int c = 0; c < 4; c++) {
        m[4 * c] *= x;
        m[4 * c + 1] *= y;
        m[4 * c + 2] *= z;
    }
}

// Sine and cosine in double precision, stored as floats; the negative sine is the negated float.
static void sin_cos(float a, float *s, float *c) {
    *s = static_cast<float>(std::sin(static_cast<double>(a)));
    *c = static_cast<float>(std::cos(static_cast<double>(a)));
}

void m_rotate_x(float *m, float a) {
    float s, c;
    sin_cos(a, &s, &c);
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = 1;
    m[5] = c;
    m[6] = -s;
    m[9] = s;
    m[10] = c;
    m[15] = 1;
}

void m_rotate_y(float *m, float a) {
    float s, c;
    sin_cos(a, &s, &c);
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = c;
    m[2] = s;
    m[5] = 1;
    m[8] = -s;
    m[10] = c;
    m[15] = 1;
}

void m_rotate_z(float *m, float a) {
    float s, c;
    sin_cos(a, &s, &c);
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = c;
    m[1] = -s;
    m[4] = s;
    m[5] = c;
    m[10] = 1;
    m[15] = 1;
}

void m_mul(float *r, const float *a, const float *b) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            float sum = 0;
            for (int k = 0; k < 4; k++) sum += a[4 * k + j] * b[4 * i + k];
            r[4 * i + j] = sum;
        }
    }
}

Camera NextCamera(Camera camera) {
    if (camera.view == VIEW_FLAT) {
        camera.turn = 0;
        camera.tilt = 0;
    } else if (camera.view == VIEW_SPIN) {
        camera.turn -= 0.05f;
        camera.tilt += 0.005f;
    }
    return camera;
}

void m_project(float *m, float sx, float sy, int view) {
    std::memset(m, 0, 16 * sizeof(float));
    if (view == VIEW_FLAT) {
        const float n = -160, f = 160;
        m[0] = 1 / sx;
        m[5] = 1 / sy;
        m[10] = 2 / (f - n);
        m[14] = -(f + n) / (f - n);
        m[15] = 1;
    } else {
        // The eye looks along +z; the clip w is the eye-space z.
        const float n = 1120, f = 1440;
        m[0] = n / sx;
        m[5] = n / sy;
        m[10] = (f + n) / (f - n);
        m[11] = 1;
        m[14] = -2 * f * n / (f - n);
    }
}

void m_swizzle(float *m, int x, int y, int facing, const Camera &camera) {
    // Models are built z up and drawn at twice their size: a playfield unit across becomes two
    // world units, one upward becomes one, and the playfield is centred on the origin.
    float p[16] = {};
    switch (facing) {
        case 1:
            p[2] = 2;
            p[4] = -2;
            break;
        case 2:
            p[0] = -2;
            p[6] = -2;
            break;
        case 3:
            p[2] = -2;
            p[4] = 2;
            break;
        default:
            p[0] = 2;
            p[6] = 2;
            break;
    }
    p[9] = 2;
    p[12] = static_cast<float>(2 * x - 160);
    p[13] = static_cast<float>(y - 120);
    p[15] = 1;

    float turn[16], t[16], tilt[16];
    m_rotate_y(turn, camera.turn);
    m_mul(t, turn, p);
    m_rotate_x(tilt, camera.tilt);
    m_mul(m, tilt, t);
    // Put the scene's centre midway between the perspective near and far planes.
    if (camera.view != VIEW_FLAT) m[14] += 1280;
}
