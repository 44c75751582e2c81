// modelview: draws the compiled models of coopwell-gl2 into a PPM picture, for looking at them
// without a GL context.
//
//   modelview OUT.ppm
//
// One row per model and pose; the columns show the model from the front, from its right side
// (as the game shows a farmer walking right), from behind, from above at a slant, and twice
// flat-coloured as the game draws it (side and front). Faces are shaded by their normals;
// a back face that shows anywhere is painted red, so wrong winding or holes stand out.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "files.h"
#include "model.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

struct P3 {
    float x, y, z;
};
P3 operator-(P3 a, P3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float dot(P3 a, P3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
P3 cross(P3 a, P3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
P3 unit(P3 a) {
    const float l = std::sqrt(dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// Column-major 4x4 matrices, as the game uses them.
struct M4 {
    float e[16];
};
M4 identity() {
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}
M4 mul(const M4 &a, const M4 &b) {
    M4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.e[4 * i + j] += a.e[4 * k + j] * b.e[4 * i + k];
    return r;
}
M4 rotate_x(float a) {  // (x, y, z) -> (x, c*y + s*z, -s*y + c*z)
    const float c = std::cos(a), s = std::sin(a);
    return {{1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1}};
}
M4 rotate_y(float a) {  // (x, y, z) -> (c*x - s*z, y, s*x + c*z): +x turns up toward +z
    const float c = std::cos(a), s = std::sin(a);
    return {{c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1}};
}
M4 translate(M4 m, float x, float y, float z) {
    m.e[12] += x;
    m.e[13] += y;
    m.e[14] += z;
    return m;
}
P3 apply(const M4 &m, const float *p) {
    return {m.e[0] * p[0] + m.e[4] * p[1] + m.e[8] * p[2] + m.e[12],
            m.e[1] * p[0] + m.e[5] * p[1] + m.e[9] * p[2] + m.e[13],
            m.e[2] * p[0] + m.e[6] * p[1] + m.e[10] * p[2] + m.e[14]};
}

struct Pose {
    float angle1, angle2, mov1;
};

// The joint poses of the game's renderer.
M4 joint_pose(char joint, const Pose &p) {
    switch (joint) {
        case 'L':
            return translate(rotate_x(p.angle1), 0, 0, p.mov1);
        case 'R':
            return translate(rotate_x(-p.angle1), 0, 0, -p.mov1);
        case 'l':
        case 'N':
            return rotate_x(p.angle2);
        case 'r':
            return rotate_x(-p.angle2);
        case 'B':
            return rotate_x(p.angle2 / 2);
        case 'H':
            return rotate_x(p.angle2 / -2);
        case 'U':
            return rotate_x(std::fabs(p.angle1) / 2);
        case 'D':
            return rotate_x(std::fabs(p.angle1) / -2);
        case 'W':
            return translate(rotate_y(p.angle1), 0, p.mov1, 0);
        case 'w':
            return translate(rotate_y(-p.angle1), 0, p.mov1, 0);
        default:
            return identity();
    }
}

struct Tri {
    P3 p[3];
    const float *color;
};

void collect(const Model &m, const ModelGroup *g, const M4 &parent, const Pose &pose,
             std::vector<Tri> &out) {
    const M4 local =
        translate(joint_pose(g->joint, pose), g->offset[0], g->offset[1], g->offset[2]);
    const M4 eye = mul(parent, local);
    for (const ModelGroup *c = g->child; c; c = c->next) collect(m, c, eye, pose, out);
    for (uint32_t i = g->first; i < g->first + g->count; i += 3) {
        Tri t;
        for (int k = 0; k < 3; ++k) t.p[k] = apply(eye, m.vertices + 3 * m.indices[i + k]);
        t.color = g->color;
        out.push_back(t);
    }
}

struct View {
    P3 right, up, forward;  // forward points from the eye into the scene
    bool flat;
};

View look(P3 forward, bool flat) {
    const P3 f = unit(forward), r = unit(cross(f, {0, 0, 1}));
    return {r, cross(r, f), f, flat};
}

struct Image {
    int w, h;
    std::vector<unsigned char> rgb;
    std::vector<float> depth;
    Image(int w_, int h_) : w(w_), h(h_), rgb(3 * w_ * h_, 40), depth(w_ * h_) {}
    void put(int x, int y, float r, float g, float b) {
        unsigned char *p = &rgb[3 * (y * w + x)];
        p[0] = static_cast<unsigned char>(std::clamp(r, 0.f, 1.f) * 255);
        p[1] = static_cast<unsigned char>(std::clamp(g, 0.f, 1.f) * 255);
        p[2] = static_cast<unsigned char>(std::clamp(b, 0.f, 1.f) * 255);
    }
};

// Draws the triangles into the cell at (x0, y0) of size `cell`, `scale` pixels per unit,
// with the model point `centre` in the middle of the cell.
void draw(Image &img, const std::vector<Tri> &tris, const View &v, int x0, int y0, int cell,
          float scale, P3 centre) {
    for (int y = y0; y < y0 + cell; ++y)
        for (int x = x0; x < x0 + cell; ++x) {
            img.depth[y * img.w + x] = 1e30f;
            const bool edge = x == x0 || y == y0;
            img.put(x, y, edge ? 0.45f : 0.16f, edge ? 0.45f : 0.16f, edge ? 0.45f : 0.2f);
        }
    const P3 light = unit({-0.4f, -0.7f, 0.6f});
    for (const Tri &t : tris) {
        float sx[3], sy[3], sz[3];
        for (int k = 0; k < 3; ++k) {
            const P3 q = t.p[k] - centre;
            sx[k] = x0 + cell / 2.f + scale * dot(q, v.right);
            sy[k] = y0 + cell / 2.f - scale * dot(q, v.up);
            sz[k] = dot(q, v.forward);
        }
        const P3 n = cross(t.p[1] - t.p[0], t.p[2] - t.p[0]);
        if (dot(n, n) == 0) continue;
        const float facing = dot(unit(n), v.forward);
        if (std::fabs(facing) < 0.01f) continue;  // edge-on
        const bool front = facing < 0;
        // A back face only counts where it clearly shows: well inside its edges and not
        // merely level with the front face in front of it.
        const float inset = front ? 0 : 0.05f, bias = front ? 0 : 0.01f;
        float r = 1, g = 0, b = 0;
        if (front) {
            const float shade = v.flat ? 1 : 0.35f + 0.65f * std::max(0.f, dot(unit(n), light));
            r = t.color[0] * shade;
            g = t.color[1] * shade;
            b = t.color[2] * shade;
        } else if (v.flat) {
            continue;  // the game culls back faces
        }
        const float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (std::fabs(area) < 1e-6f) continue;
        const int xa =
            std::max(x0 + 1, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
        const int xb =
            std::min(x0 + cell - 1, static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
        const int ya =
            std::max(y0 + 1, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
        const int yb =
            std::min(y0 + cell - 1, static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
        for (int y = ya; y < yb; ++y)
            for (int x = xa; x < xb; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const float w0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
                const float w1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
                const float w2 = 1 - w0 - w1;
                if (w0 < inset || w1 < inset || w2 < inset) continue;
                const float z = w0 * sz[0] + w1 * sz[1] + w2 * sz[2] + bias;
                float &d = img.depth[y * img.w + x];
                if (z >= d) continue;
                d = z;
                img.put(x, y, r, g, b);
            }
    }
}

struct Row {
    const Model *model;
    Pose pose;
};

}  // namespace

int main(int argc, char **argv) {
    files::keep_standard_descriptors_open();
    if (argc != 2) {
        std::fprintf(stderr, "usage: modelview OUT.ppm\n");
        return 2;
    }
    const float q = kPi / 4;
    const Row rows[] = {
        {&model_farmer, {0, 0, 0}},               // standing
        {&model_farmer, {q, -q, 0}},              // walking, step 1
        {&model_farmer, {0, kPi / 2 - q, 0.5f}},  // climbing, seen from behind
        {&model_duck, {0, 0, 0}},                 // standing
        {&model_duck, {q, 0, 0}},                 // stepping, bill open
        {&model_duck, {0, -kPi / 4, 0}},          // eating, modes 3 and 5
        {&model_duck, {0, -kPi / 2, 0}},          // eating, mode 4
        {&model_egg, {}},
        {&model_wall, {}},
        {&model_ladder, {}},
        {&model_grain, {}},
        {&model_lift, {}},
        {&model_big_duck, {1.22f, 0, 0}},    // wings raised, the first frame
        {&model_big_duck, {-1.48f, 0, -2}},  // wings lowered, the second
        {&model_cage, {}},
    };
    const View views[] = {
        look({0, 1, 0}, false),   // front
        look({1, 0, 0}, false),   // right side: the front (-y) to the right
        look({0, -1, 0}, false),  // back
        look({0.7f, 1, -0.8f}, false), look({1, 0, 0}, true), look({0, 1, 0}, true),
    };
    const int cell = 180, ncols = sizeof views / sizeof views[0];
    const int nrows = sizeof rows / sizeof rows[0];
    Image img(cell * ncols, cell * nrows);
    for (int r = 0; r < nrows; ++r) {
        const Model &m = *rows[r].model;
        // Scale and centre from the model at rest, so the poses of one model compare.
        std::vector<Tri> rest;
        collect(m, m.root, identity(), {0, 0, 0}, rest);
        P3 lo = rest[0].p[0], hi = lo;
        for (const Tri &t : rest)
            for (const P3 &p : t.p) {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            }
        const float size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
        const P3 centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
        std::vector<Tri> tris;
        collect(m, m.root, identity(), rows[r].pose, tris);
        for (int c = 0; c < ncols; ++c)
            draw(img, tris, views[c], c * cell, r * cell, cell, cell * 0.7f / size, centre);
    }
    std::string bytes = "P6\n" + std::to_string(img.w) + " " + std::to_string(img.h) + "\n255\n";
    bytes.append(img.rgb.begin(), img.rgb.end());
    std::string error;
    if (!files::write_file(argv[1], bytes.data(), bytes.size(), nullptr, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
