/*
 * Builds closed triangle solids from rings of points. The ring makers place the points, and box
 * and ellipsoid pass their rings to loft, the one place that checks ring sizes, makes triangles
 * and settles which way they face. Results are returned by value and nothing is shared, so
 * finished solids can be turned, moved and appended in any order.
 */
#include "mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace modelgen {

constexpr double kPi = std::numbers::pi;

// Indices are shifted past the vertices already here: with 8 present, {0, 1, 2} becomes {8, 9,
// 10}. m must be a different mesh, as a vector cannot insert its own range.
void Mesh::append(const Mesh &m) {
    const int base = static_cast<int>(v.size());
    v.insert(v.end(), m.v.begin(), m.v.end());
    for (const Tri &tri : m.t) t.push_back({tri[0] + base, tri[1] + base, tri[2] + base});
}

// Adds the signed tetrahedra between the origin and each triangle. For a closed mesh the origin's
// place does not matter, and the sum is positive when triangles are counter-clockwise seen from
// outside.
double Mesh::signed_volume() const {
    double vol = 0;
    for (const Tri &tri : t) vol += dot(v[tri[0]], cross(v[tri[1]], v[tri[2]]));
    return vol / 6;
}

void Mesh::flip() {
    for (Tri &tri : t) std::swap(tri[1], tri[2]);
}

Mesh loft(const std::vector<Ring> &rings) {
    if (rings.size() < 2) throw std::invalid_argument("loft needs two rings");
    Mesh m;
    std::vector<int> start;
    size_t n = 0;
    for (const Ring &r : rings) {
        // Poles do not set n; the first polygon ring does, and later ones must match it.
        if (r.size() != 1) {
            if (n != 0 && r.size() != n) throw std::invalid_argument("loft rings differ");
            n = r.size();
        }
        start.push_back(static_cast<int>(m.v.size()));
        m.v.insert(m.v.end(), r.begin(), r.end());
    }
    if (n < 3) throw std::invalid_argument("loft needs a polygon ring");
    const int k = static_cast<int>(n);
    // Point k of a ring; a pole answers for every k.
    auto at = [&](size_t ring, int i) {
        // The remainder closes the ring: at(r, k) is point 0 again.
        return rings[ring].size() == 1 ? start[ring] : start[ring] + i % k;
    };
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        const bool lower_pole = rings[r].size() == 1, upper_pole = rings[r + 1].size() == 1;
        if (lower_pole && upper_pole) throw std::invalid_argument("loft: two poles in a row");
        for (int i = 0; i < k; ++i) {
            const int a = at(r, i), b = at(r, i + 1), c = at(r + 1, i + 1), d = at(r + 1, i);
            // Each quad a, b, c, d is split along a-c. At a lower pole a equals b, and at an upper
            // pole c equals d, so the triangle that would have no area is left out.
            if (!lower_pole) m.t.push_back({a, b, c});
            if (!upper_pole) m.t.push_back({a, c, d});
        }
    }
    // Caps run against the bands' edges so the surface stays consistently wound.
    if (rings.front().size() != 1)
        for (int i = 1; i + 1 < k; ++i) m.t.push_back({at(0, 0), at(0, i + 1), at(0, i)});
    const size_t last = rings.size() - 1;
    if (rings.back().size() != 1)
        for (int i = 1; i + 1 < k; ++i) m.t.push_back({at(last, 0), at(last, i), at(last, i + 1)});
    // Flipping reverses all triangles together, which is right only because bands and caps already
    // agree with each other.
    if (m.signed_volume() < 0) m.flip();
    return m;
}

Ring ellipse_ring(V c, V u, V v, double ru, double rv, int n, double phase) {
    std::vector<double> cs, sn;
    double mc = 0, ms = 0;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n + phase;
        double ca = std::cos(a), sa = std::sin(a);
        // Clean up the values that should be exact so that extents come out exact.
        if (std::fabs(ca) < 1e-12) ca = 0;
        if (std::fabs(sa) < 1e-12) sa = 0;
        cs.push_back(ca);
        sn.push_back(sa);
        mc = std::max(mc, std::fabs(ca));
        ms = std::max(ms, std::fabs(sa));
    }
    // Dividing by the largest cosine and sine gives the exact extent. With n = 6 and phase 0 the
    // largest sine is about 0.866, so unscaled points would stop short of rv.
    Ring ring;
    for (int i = 0; i < n; ++i) ring.push_back(c + u * (ru * cs[i] / mc) + v * (rv * sn[i] / ms));
    return ring;
}

Ring ring_z(double cx, double cy, double z, double rx, double ry, int n, double phase) {
    return ellipse_ring({cx, cy, z}, {1, 0, 0}, {0, 1, 0}, rx, ry, n, phase);
}

// Both forms run the same way round. The chamfer must stay under half of each side or the corners
// cross, and an 8-point ring cannot be lofted to a 4-point one.
Ring rect_z(double x0, double x1, double y0, double y1, double z, double chamfer) {
    if (chamfer == 0) return {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    const double c = chamfer;
    return {{x0 + c, y0, z}, {x1 - c, y0, z}, {x1, y0 + c, z}, {x1, y1 - c, z},
            {x1 - c, y1, z}, {x0 + c, y1, z}, {x0, y1 - c, z}, {x0, y0 + c, z}};
}

// Two rings of four give 8 band triangles and 4 cap triangles.
Mesh box(double x0, double x1, double y0, double y1, double z0, double z1) {
    return loft({rect_z(x0, x1, y0, y1, z0), rect_z(x0, x1, y0, y1, z1)});
}

// Ring radii are divided by the largest sine, so a single ring at 60 degrees still reaches the
// full radius. Angles must ascend to keep the rings stacked; an empty list leaves two poles, which
// loft rejects.
Mesh ellipsoid(V c, V r, int slices, const std::vector<double> &polar_deg) {
    double max_sin = 0;
    for (double p : polar_deg) max_sin = std::max(max_sin, std::sin(p * kPi / 180));
    std::vector<Ring> rings{{{c.x, c.y, c.z - r.z}}};
    for (double p : polar_deg) {
        const double a = p * kPi / 180, s = std::sin(a) / max_sin;
        rings.push_back(ring_z(c.x, c.y, c.z - r.z * std::cos(a), r.x * s, r.y * s, slices));
    }
    rings.push_back({{c.x, c.y, c.z + r.z}});
    return loft(rings);
}

// The order matters: with both angles at pi/2, (1, 0, 0) goes to (0, 1, 0) and then to (0, 0, 1).
// Rotation keeps the winding, so no flip is needed.
Mesh rotated(const Mesh &m, double about_z, double about_x) {
    const double cz = std::cos(about_z), sz = std::sin(about_z);
    const double cx = std::cos(about_x), sx = std::sin(about_x);
    Mesh out = m;
    for (V &p : out.v) {
        const V q{cz * p.x - sz * p.y, sz * p.x + cz * p.y, p.z};
        p = {q.x, cx * q.y - sx * q.z, sx * q.y + cx * q.z};
    }
    return out;
}

Mesh translated(const Mesh &m, V d) {
    Mesh out = m;
    for (V &p : out.v) p = p + d;
    return out;
}

}  // namespace modelgen
