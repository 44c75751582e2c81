// Building blocks for the coopwell-gl2 models: closed solids made from rings of points.
//
// Every solid is a "loft": a stack of rings (each a closed polygon, or a single point for a
// pole) joined by bands of triangles, with flat caps on the end rings that are polygons. Boxes,
// cylinders, cones, ellipsoids, eggs, beaks and grains are all lofts. After building, a solid
// whose signed volume is negative is turned inside out, so every solid comes out wound
// counter-clockwise seen from outside whatever direction its rings run.
#pragma once

#include <array>
#include <vector>

namespace modelgen {

struct V {
    double x, y, z;
};

inline V operator+(V a, V b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V operator*(V a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline double dot(V a, V b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V cross(V a, V b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

using Tri = std::array<int, 3>;
using Ring = std::vector<V>;  // one point = a pole

// Triangles over their own vertices; a group's mesh is several solids appended.
struct Mesh {
    std::vector<V> v;
    std::vector<Tri> t;

    void append(const Mesh &m);
    double signed_volume() const;
    void flip();
};

// Joins the rings in order; polygon end rings get a fan cap. Inner rings and polygon end rings
// must all have the same number of points (at least 3) and be convex.
Mesh loft(const std::vector<Ring> &rings);

// A polygon of n points around `c` in the plane spanned by the unit vectors u and v, at angles
// 2*pi*k/n + phase. The points are stretched so that the ring's extent is exactly ru along u
// and rv along v, whatever n is: small rings keep the sizes they are asked for.
Ring ellipse_ring(V c, V u, V v, double ru, double rv, int n, double phase = 0);

// A ring in the horizontal plane at height z.
Ring ring_z(double cx, double cy, double z, double rx, double ry, int n, double phase = 0);

// A rectangle with its corners cut by `chamfer` (8 points; 4 points when chamfer is 0), in the
// horizontal plane at height z.
Ring rect_z(double x0, double x1, double y0, double y1, double z, double chamfer = 0);

Mesh box(double x0, double x1, double y0, double y1, double z0, double z1);

// An ellipsoid along z with `slices` points per ring and rings at the given polar angles
// (degrees from the bottom pole, strictly between 0 and 180); its extent is exactly
// centre +- radii even when no ring lies on the equator.
Mesh ellipsoid(V c, V r, int slices, const std::vector<double> &polar_deg);

// Rotation about z by a (radians), then about x by b: used to scatter small parts.
Mesh rotated(const Mesh &m, double about_z, double about_x);
Mesh translated(const Mesh &m, V d);

}  // namespace modelgen
