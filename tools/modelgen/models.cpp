// The shapes of the nine models. All sizes are model units: z up, the front of the farmer
// and the duck on -y. Each group's mesh lies in the group's own space, around its pivot.
#include "models.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace modelgen {

void ModelDef::node(int id, std::string part, V offset, char joint, std::vector<int> children) {
    Group &g = groups[id];
    g.id = id;
    g.part = std::move(part);
    g.offset = offset;
    g.joint = joint;
    g.children = std::move(children);
}

void ModelDef::leaf(int id, std::string part, Mesh mesh) {
    Group &g = groups[id];
    g.id = id;
    g.part = std::move(part);
    g.mesh = std::move(mesh);
}

namespace {

constexpr double kPi = std::numbers::pi;

const V kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};

Mesh join(std::initializer_list<Mesh> parts) {
    Mesh m;
    for (const Mesh &p : parts) m.append(p);
    return m;
}

// The part on the other side of the figure: x negated, and the winding turned back outward.
Mesh mirrored_x(const Mesh &m) {
    Mesh out = m;
    for (V &p : out.v) p.x = -p.x;
    out.flip();
    return out;
}

// A ring in the x-z plane at depth y, for parts that run front to back.
Ring ring_y(double cx, double y, double cz, double rx, double rz, int n) {
    return ellipse_ring({cx, y, cz}, kX, kZ, rx, rz, n);
}

Ring rect_y(double x0, double x1, double z0, double z1, double y) {
    return {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}};
}

// ---------------------------------------------------------------------------------------
// The farmer: a round body, stout legs in boots, arms hanging from the shoulders, and a head
// under a wide-brimmed hat. 8 units tall standing on z = 0.

Mesh farmer_body() {
    // Centred so the body spans z -1.5 to 2.5 around the hips' level.
    return ellipsoid({0, 0, 0.5}, {3, 3, 2}, 8, {45, 90, 135});
}

Mesh farmer_leg() {  // the leg on +x; hip at the top (z = 0), sole at z = -2
    Mesh trouser = loft({ring_z(0.5, 0, -1.6, 0.45, 0.45, 6), ring_z(0.5, 0, 0, 0.45, 0.45, 6)});
    // The boot: toe to the front (-y), heel behind, a little higher over the instep.
    Mesh boot = loft({rect_y(0.05, 0.95, -2, -1.55, 1), rect_y(0, 1, -2, -1.4, -0.5),
                      rect_y(0.1, 0.9, -2, -1.7, -1)});
    return join({trouser, boot});
}

Mesh farmer_arm() {  // the arm on +x; shoulder at z = 0, hand at z = -2
    // A sleeve narrowing from the shoulder down to the hand.
    return loft({ring_z(0.5, 0, -2, 0.4, 0.4, 6), ring_z(0.5, 0, 0, 0.5, 0.5, 6)});
}

Mesh farmer_head() {  // neck at z = 0, crown of the hat at z = 2.5
    // Head and hat crown in one piece: neck, cheeks, the hat band at brim level, the crown.
    Mesh head = loft({ring_z(0, 0, 0, 1, 1, 8), ring_z(0, 0, 0.6, 1.45, 1.45, 8),
                      ring_z(0, 0, 1.25, 1.55, 1.55, 8), ring_z(0, 0, 2.5, 1.15, 1.15, 8)});
    Mesh brim = loft({ring_z(0, 0, 1.2, 4, 4, 8, kPi / 8), ring_z(0, 0, 1.45, 4, 4, 8, kPi / 8)});
    Mesh nose = ellipsoid({0, -1.45, 0.75}, {0.3, 0.45, 0.3}, 4, {90});
    return join({head, brim, nose});
}

ModelDef farmer() {
    ModelDef m{"farmer", "the farmer in his hat, arms and legs on joints", {1, 1, 0}, {}, {}};
    m.node(0, "root", {0, 0, 0}, 0, {1});
    m.node(1, "lifts the figure so the feet reach z = 0", {0, 0, 3}, 0, {11, 9, 7, 5, 3, 2});
    m.node(11, "shoulder joint of the arm on +x", {3, 0.5, 1}, 'l', {12});
    m.leaf(12, "the arm on +x", farmer_arm());
    m.node(9, "shoulder joint of the arm on -x", {-3, 0.5, 1}, 'r', {10});
    m.leaf(10, "the arm on -x", mirrored_x(farmer_arm()));
    m.node(7, "top of the body", {0, 0, 2.5}, 0, {8});
    m.leaf(8, "head and hat", farmer_head());
    m.node(5, "hip joint of the leg on +x", {1, 0, -1}, 'L', {6});
    m.leaf(6, "the leg on +x", farmer_leg());
    m.node(3, "hip joint of the leg on -x", {-1, 0, -1}, 'R', {4});
    m.leaf(4, "the leg on -x", mirrored_x(farmer_leg()));
    m.leaf(2, "body", farmer_body());
    m.runs = {2, 4, 6, 8, 10, 12};
    return m;
}

// ---------------------------------------------------------------------------------------
// The duck: a plump body with a raised tail, a neck rising from the breast, a round head with
// bulging eyes and a flat bill in two halves, and two long legs on webbed feet. 10 units tall.

Mesh duck_body() {  // body joint at (0, 0, 0): breast at y = -4, tail tip at y = 3
    return loft({{{0, -4, 0.3}},
                 ring_y(0, -3.1, 0.3, 2, 1.3, 8),
                 ring_y(0, -1, 0.25, 3, 1.75, 8),
                 ring_y(0, 1.2, 0.5, 2.4, 1.35, 8),
                 ring_y(0, 2.4, 1, 1.1, 0.65, 8),
                 {{0, 3, 1.5}}});
}

Mesh duck_neck() {  // from inside the breast up to the underside of the head
    return loft({ring_z(0, 1.6, -1.5, 1.17, 1, 6), ring_z(0, 1, 0.6, 1, 1, 6),
                 ring_z(0, 3.1, 3, 0.9, 0.9, 6)});
}

Mesh duck_head() {  // flat face at y = -1 where the bill sits, back of the head at y = 2
    Mesh head = loft({ring_y(0, -1, 1.25, 0.7, 0.55, 8),
                      ring_y(0, -0.2, 0.85, 1.45, 1.15, 8),
                      ring_y(0, 0.7, 0.75, 1.5, 1.25, 8),
                      {{0, 2, 0.9}}});
    Mesh eye = ellipsoid({1.6, -0.25, 1.15}, {0.57, 0.4, 0.4}, 6, {90});
    return join({head, eye, mirrored_x(eye)});
}

Mesh duck_upper_beak() {  // hinge at y = 0, tip at y = -2, lying on z = 0
    return loft({rect_y(-0.5, 0.5, 0, 0.25, 0), rect_y(-0.3, 0.3, 0, 0.1, -2)});
}

Mesh duck_lower_beak() {
    return loft({rect_y(-0.5, 0.5, -0.25, 0, 0), rect_y(-0.3, 0.3, -0.1, 0, -2)});
}

Mesh duck_leg() {  // the leg on +x; hip at z = 0, thigh up into the body, foot at z = -3
    Mesh thigh = ellipsoid({0.5, 0, 0.3}, {0.5, 1, 1.2}, 6, {90});
    Mesh shank = box(0.35, 0.65, -0.15, 0.15, -2.8, -0.5);
    const Ring web{{0.35, 0.5, 0}, {0, -1, 0}, {1, -1, 0}, {0.65, 0.5, 0}};
    Ring sole = web, top = web;
    for (V &p : sole) p.z = -3;
    for (V &p : top) p.z = -2.75;
    return join({thigh, shank, loft({sole, top})});
}

ModelDef duck() {
    ModelDef m{"duck",
               "the duck, its bill in two halves; legs, body, neck and head on joints",
               {0, 1, 1},
               {},
               {}};
    m.node(0, "root", {0, 0, 0}, 0, {13, 11, 1});
    m.node(13, "hip joint of the leg on +x", {1, 0, 3}, 'L', {14});
    m.leaf(14, "the leg on +x", duck_leg());
    m.node(11, "hip joint of the leg on -x", {-1, 0, 3}, 'R', {12});
    m.leaf(12, "the leg on -x", mirrored_x(duck_leg()));
    m.node(1, "body joint", {0, 0, 4}, 'B', {3, 2});
    m.node(3, "neck joint, at the front of the body", {0, -4, 1}, 'N', {5, 4});
    m.node(5, "head joint, at the top of the neck", {0, 3, 3}, 'H', {9, 7, 6});
    m.node(9, "joint of the lower beak", {0, -1, 1.25}, 'D', {10});
    m.leaf(10, "lower beak", duck_lower_beak());
    m.node(7, "joint of the upper beak", {0, -1, 1.25}, 'U', {8});
    m.leaf(8, "upper beak", duck_upper_beak());
    m.leaf(6, "head", duck_head());
    m.leaf(4, "neck", duck_neck());
    m.leaf(2, "body", duck_body());
    m.runs = {2, 4, 6, 8, 10, 12, 14};
    return m;
}

// ---------------------------------------------------------------------------------------
// The tiles and the lift: a root, a placing node and one drawing group.

ModelDef simple(std::string name, std::string summary, V color, V offset, std::string part,
                Mesh mesh) {
    ModelDef m{std::move(name), std::move(summary), color, {}, {}};
    m.node(0, "root", {0, 0, 0}, 0, {1});
    m.node(1, "places the shape on its tile", offset, 0, {2});
    m.leaf(2, std::move(part), std::move(mesh));
    m.runs = {2};
    return m;
}

Mesh egg_shape() {  // lying along x, the blunt end on -x, resting on z = 0.57
    const double max_r = 1.43, half_length = 3, cz = 2;
    const double t_deg[] = {150, 122, 94, 66, 38};
    std::vector<double> xs, rs;
    double widest = 0;
    for (double td : t_deg) {
        const double t = td * kPi / 180;
        xs.push_back(half_length * std::cos(t));
        rs.push_back(std::sin(t) * (1 - 0.14 * std::cos(t)));
        widest = std::max(widest, rs.back());
    }
    std::vector<Ring> rings{{{-half_length, 0, cz}}};
    for (size_t i = 0; i < xs.size(); ++i) {
        const double r = max_r * rs[i] / widest;
        rings.push_back(ellipse_ring({xs[i], 0, cz}, kY, kZ, r, r, 8));
    }
    rings.push_back({{half_length, 0, cz}});
    return loft(rings);
}

Mesh wall_shape() {
    // Three courses of bricks, each with its joint one unit wide at a different place.
    struct Course {
        double z0, gap;
    };
    const Course courses[] = {{0, 5}, {-1, 1}, {-2, 3}};
    Mesh m;
    for (const Course &c : courses) {
        m.append(box(0, c.gap, -4, 4, c.z0, c.z0 + 0.5));
        m.append(box(c.gap + 1, 8, -4, 4, c.z0, c.z0 + 0.5));
    }
    return m;
}

Mesh ladder_shape() {
    // Set back at y 4 to 5 so the ladder stands behind the platforms.
    return join(
        {box(-3, -2, 4, 5, 0, 4.5), box(2, 3, 4, 5, 0, 4.5), box(-2.5, 2.5, 4.2, 4.8, 1.5, 2)});
}

Mesh grain_shape() {
    // A pile of grains in three layers, scattered by a fixed pseudo-random sequence, then
    // stretched to fill the heap's box exactly.
    uint32_t seed = 12345;
    auto rnd = [&seed] {  // 0 to 1
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xffff) / 65535.0;
    };
    struct Layer {
        int count;
        double radius, z;
    };
    const Layer layers[] = {{11, 2.7, 0}, {6, 1.5, 0.05}, {7, 1.6, 0.45},
                            {1, 0, 0.5},  {4, 0.7, 0.9},  {1, 0, 1.3}};
    const Mesh grain = ellipsoid({0, 0, 0}, {0.6, 0.3, 0.27}, 4, {90});
    Mesh heap;
    for (const Layer &l : layers) {
        for (int i = 0; i < l.count; ++i) {
            const double a = 2 * kPi * (i + 0.5 * rnd()) / l.count;
            const double r = l.radius * (0.75 + 0.25 * rnd());
            const Mesh g = rotated(grain, kPi * rnd(), 0.5 * (rnd() - 0.5));
            heap.append(translated(g, {r * std::cos(a), r * std::sin(a), l.z + 0.1 * rnd()}));
        }
    }
    V lo = heap.v[0], hi = heap.v[0];
    for (const V &p : heap.v) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const V to_lo{-3, -1.5, -0.5}, to_hi{4, 5.5, 1.5};
    for (V &p : heap.v) {
        p = {to_lo.x + (p.x - lo.x) * (to_hi.x - to_lo.x) / (hi.x - lo.x),
             to_lo.y + (p.y - lo.y) * (to_hi.y - to_lo.y) / (hi.y - lo.y),
             to_lo.z + (p.z - lo.z) * (to_hi.z - to_lo.z) / (hi.z - lo.z)};
    }
    return heap;
}

Mesh lift_shape() {  // a platform with a flat top and bevelled sides tapering underneath
    return loft({rect_z(-3.6, 3.6, -2, 2, 0, 0.5), rect_z(-5, 5, -3, 3, 1.4, 0.6),
                 rect_z(-5, 5, -3, 3, 2, 0.6)});
}

// ---------------------------------------------------------------------------------------
// The big duck, flying: a long body with a raised tail, a round head on a short neck with a
// bill, two legs tucked under, and a wing on each side on a joint at the shoulder that raises
// and lowers it (the two wing frames of its sprites). 16 units from tail to bill and, wings
// raised, 8.5 from feet to wing tips, as its 16 x 24 sprite is across and (at two rows a unit)
// high. Built facing -y like the duck; in the flat view z = (24 - row) / 2 and y = 8 - column
// of a sprite facing right.

Mesh big_duck_body() {  // breast at y = -6, tail tip at y = 8
    return loft({{{0, -6, 5.6}},
                 ring_y(0, -4.8, 5.5, 1.7, 1.2, 8),
                 ring_y(0, -1.5, 5.4, 2.4, 1.5, 8),
                 ring_y(0, 2.5, 5.6, 1.9, 1.2, 8),
                 ring_y(0, 5.5, 6.2, 0.9, 0.6, 8),
                 {{0, 8, 6.9}}});
}

Mesh big_duck_head() {  // head on its neck over the breast, bill to the front, eyes aside
    Mesh neck = loft({ring_z(0, -3.8, 6, 1, 1.1, 6), ring_z(0, -4.3, 7.6, 0.9, 0.9, 6)});
    Mesh head = ellipsoid({0, -4.6, 8}, {1.3, 2, 1.1}, 8, {50, 90, 130});
    Mesh bill = loft({rect_y(-0.45, 0.45, 7.2, 7.8, -6.2), rect_y(-0.25, 0.25, 7.35, 7.6, -8)});
    Mesh eye = ellipsoid({1.2, -5.2, 8.4}, {0.35, 0.35, 0.35}, 4, {90});
    return join({neck, head, bill, eye, mirrored_x(eye)});
}

Mesh big_duck_wing() {  // the wing on +x: shoulder at x = 0, swept back to the tip at x = 5.5
    auto section = [](double x, double y0, double y1, double half) {
        return Ring{{x, y0, -half}, {x, y1, -half}, {x, y1, half}, {x, y0, half}};
    };
    return loft(
        {section(0, -1.5, 2.5, 0.35), section(2.8, 0.2, 4.2, 0.25), section(5.5, 4, 6, 0.15)});
}

Mesh big_duck_leg() {  // the leg on +x, trailing back under the body; hip at z = 0
    Mesh shank = box(0.55, 0.95, 0.4, 0.8, -1.3, 0);
    Mesh foot = loft({rect_y(0.4, 1.1, -1.5, -1.3, 0.2), rect_y(0.45, 1.05, -1.5, -1.35, 1.6)});
    return join({shank, foot});
}

ModelDef big_duck() {
    ModelDef m{
        "big_duck", "the big duck flying, its wings on joints at the shoulders", {1, 1, 0}, {}, {}};
    m.node(0, "root", {0, 0, 0}, 0, {7, 5, 3, 2, 1});
    m.node(7, "shoulder joint of the wing on +x", {1.2, 0.5, 6.3}, 'W', {8});
    m.leaf(8, "the wing on +x", big_duck_wing());
    m.node(5, "shoulder joint of the wing on -x", {-1.2, 0.5, 6.3}, 'w', {6});
    m.leaf(6, "the wing on -x", mirrored_x(big_duck_wing()));
    m.node(3, "hips", {0, 0.5, 4.4}, 0, {4});
    m.leaf(4, "the legs", join({big_duck_leg(), mirrored_x(big_duck_leg())}));
    m.leaf(2, "head, neck and bill", big_duck_head());
    m.leaf(1, "body", big_duck_body());
    m.runs = {1, 2, 4, 6, 8};
    return m;
}

// ---------------------------------------------------------------------------------------
// The big duck's cage: a floor and a ceiling joined by bars, the corner bars reaching down as
// legs, a roof of four ribs up to a plate with a post and a hook on top. 24 units across and
// 24 high, as its 24 x 48 sprite: x = column - 12 and z = (48 - row) / 2 in the flat view.

// A bar of square section from the point (x0, y0, z0) up to (x1, y1, z1), its ends level.
Mesh slanted_bar(V from, V to, double half) {
    return loft({rect_z(from.x - half, from.x + half, from.y - half, from.y + half, from.z),
                 rect_z(to.x - half, to.x + half, to.y - half, to.y + half, to.z)});
}

Mesh cage_shape() {
    Mesh m;
    const double front = -6, back = 6;
    // The bars, where the sprite has them; the corner ones stand on the ground.
    for (double x : {-10.5, -6.5, -2.5, 2.5, 6.5, 10.5}) {
        const bool corner = std::fabs(x) > 10;
        for (double y : {front, back})
            m.append(box(x - 0.5, x + 0.5, y - 0.5, y + 0.5, corner ? 0 : 2.5, 17.5));
    }
    m.append(box(-12, 12, -6.7, 6.7, 2, 3));    // the floor
    m.append(box(-12, 12, -6.7, 6.7, 17, 18));  // the ceiling
    for (double sx : {-1.0, 1.0})               // the roof's ribs
        for (double sy : {-1.0, 1.0})
            m.append(slanted_bar({sx * 10, sy * 5.5, 18}, {sx * 4.5, sy * 2, 21.8}, 0.5));
    m.append(box(-4, 4, -2.5, 2.5, 21.5, 22));      // the plate
    m.append(box(-0.9, 0.9, -0.9, 0.9, 18, 22.5));  // the post, through the plate
    m.append(loft({rect_y(-2, 2, 22.5, 24, -0.3), rect_y(-2, 2, 22.5, 24, 0.3)}));  // the hook
    return m;
}

}  // namespace

std::vector<ModelDef> all_models() {
    return {
        farmer(),
        duck(),
        simple("egg", "an egg lying on its side", {1, 1, 0}, {0, 0, 0}, "egg", egg_shape()),
        simple("wall", "a wall tile: three courses of bricks", {0, 1, 0}, {-4, 0, 3.5},
               "three bars of bricks", wall_shape()),
        simple("ladder", "a ladder tile: two rails and a rung", {1, 0, 1}, {0, 0, 0},
               "rails and rung", ladder_shape()),
        simple("grain", "a heap of grain", {1, 0, 1}, {0, -2, 1}, "heap of grains", grain_shape()),
        simple("lift", "a lift platform", {1, 1, 0}, {0, 0, 0}, "platform", lift_shape()),
        big_duck(),
        simple("cage", "the big duck's cage", {1, 1, 0}, {0, 0, 0}, "floor, bars and roof",
               cage_shape()),
    };
}

}  // namespace modelgen
