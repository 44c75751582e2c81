// The nine models of coopwell-gl2 checked against the model tables: tree, offsets, joints,
// colours, index runs, extents, and that every part is a closed solid wound outward.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "coopwell.h"
#include "matrix.h"
#include "model.h"
#include "pose.h"

namespace {

using Vec = std::array<double, 3>;

Vec sub(Vec a, Vec b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double dot(Vec a, Vec b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec cross(Vec a, Vec b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// One row of a model table. Extents are lo/hi per axis; `about` widens the tolerance for the
// axes marked with a 1 (the table gives rounded values there).
struct GroupRow {
    int id;
    int parent;  // -1 for the root
    char joint;
    Vec offset;
    bool draws;
    Vec lo, hi;
    std::array<bool, 3> about;
};

struct ModelRow {
    const char *name;
    const Model *model;
    Vec color;
    // In table order: a node's children appear in the order of the `next` chain.
    std::vector<GroupRow> groups;
    std::vector<int> runs;  // drawing groups in the order of their index runs
};

constexpr std::array<bool, 3> kExact{false, false, false}, kAbout{true, true, true};
const Vec kZero{0, 0, 0};

GroupRow node(int id, int parent, char joint, Vec offset) {
    return {id, parent, joint, offset, false, kZero, kZero, kExact};
}
GroupRow part(int id, int parent, Vec lo, Vec hi, std::array<bool, 3> about = kExact) {
    return {id, parent, 0, kZero, true, lo, hi, about};
}

// Root, placing node and one drawing group: the tiles and the lift.
std::vector<GroupRow> simple(Vec offset, Vec lo, Vec hi, std::array<bool, 3> about = kExact) {
    return {node(0, -1, 0, kZero), node(1, 0, 0, offset), part(2, 1, lo, hi, about)};
}

const std::vector<ModelRow> &model_rows() {
    static const std::vector<ModelRow> rows = {
        {"farmer",
         &model_farmer,
         {1, 1, 0},
         {
             node(0, -1, 0, kZero),
             node(1, 0, 0, {0, 0, 3}),
             node(11, 1, 'l', {3, 0.5, 1}),
             part(12, 11, {0, -0.5, -2}, {1, 0.5, 0}),
             node(9, 1, 'r', {-3, 0.5, 1}),
             part(10, 9, {-1, -0.5, -2}, {0, 0.5, 0}),
             node(7, 1, 0, {0, 0, 2.5}),
             part(8, 7, {-4, -4, 0}, {4, 4, 2.5}),
             node(5, 1, 'L', {1, 0, -1}),
             part(6, 5, {0, -1, -2}, {1, 1, 0}),
             node(3, 1, 'R', {-1, 0, -1}),
             part(4, 3, {-1, -1, -2}, {0, 1, 0}),
             part(2, 1, {-3, -3, -1.5}, {3, 3, 2.5}, kAbout),
         },
         {2, 4, 6, 8, 10, 12}},
        {"duck",
         &model_duck,
         {0, 1, 1},
         {
             node(0, -1, 0, kZero),
             node(13, 0, 'L', {1, 0, 3}),
             part(14, 13, {0, -1, -3}, {1, 1, 1.5}),
             node(11, 0, 'R', {-1, 0, 3}),
             part(12, 11, {-1, -1, -3}, {0, 1, 1.5}),
             node(1, 0, 'B', {0, 0, 4}),
             node(3, 1, 'N', {0, -4, 1}),
             node(5, 3, 'H', {0, 3, 3}),
             node(9, 5, 'D', {0, -1, 1.25}),
             part(10, 9, {-0.5, -2, -0.25}, {0.5, 0, 0}),
             node(7, 5, 'U', {0, -1, 1.25}),
             part(8, 7, {-0.5, -2, 0}, {0.5, 0, 0.25}),
             part(6, 5, {-2.17, -1, -0.5}, {2.17, 2, 2}, kAbout),
             part(4, 3, {-1.17, 0, -1.5}, {1.17, 4, 3}, kAbout),
             part(2, 1, {-3, -4, -1.5}, {3, 3, 2}),
         },
         {2, 4, 6, 8, 10, 12, 14}},
        {"egg",
         &model_egg,
         {1, 1, 0},
         simple(kZero, {-3, -1.43, 0.57}, {3, 1.43, 3.43}, {false, true, true}),
         {2}},
        {"wall", &model_wall, {0, 1, 0}, simple({-4, 0, 3.5}, {0, -4, -2}, {8, 4, 0.5}), {2}},
        {"ladder", &model_ladder, {1, 0, 1}, simple(kZero, {-3, 4, 0}, {3, 5, 4.5}), {2}},
        {"grain",
         &model_grain,
         {1, 0, 1},
         simple({0, -2, 1}, {-3, -1.5, -0.5}, {4, 5.5, 1.5}),
         {2}},
        {"lift", &model_lift, {1, 1, 0}, simple(kZero, {-5, -3, 0}, {5, 3, 2}), {2}},
        {"big_duck",
         &model_big_duck,
         {1, 1, 0},
         {
             node(0, -1, 0, kZero),
             node(7, 0, 'W', {1.2, 0.5, 6.3}),
             part(8, 7, {0, -1.5, -0.35}, {5.5, 6, 0.35}),
             node(5, 0, 'w', {-1.2, 0.5, 6.3}),
             part(6, 5, {-5.5, -1.5, -0.35}, {0, 6, 0.35}),
             node(3, 0, 0, {0, 0.5, 4.4}),
             part(4, 3, {-1.1, 0.2, -1.5}, {1.1, 1.6, 0}),
             part(2, 0, {-1.55, -8, 6}, {1.55, -2.6, 9.1}),
             part(1, 0, {-2.4, -6, 3.9}, {2.4, 8, 6.9}),
         },
         {1, 2, 4, 6, 8}},
        {"cage", &model_cage, {1, 1, 0}, simple(kZero, {-12, -6.7, 0}, {12, 6.7, 24}), {2}},
    };
    return rows;
}

// The model's tree matched against its table: id of every node, found by walking both.
std::map<int, const ModelGroup *> match_tree(const ModelRow &row) {
    std::map<int, const ModelGroup *> found;
    std::map<int, std::vector<int>> children;
    for (const GroupRow &g : row.groups)
        if (g.parent >= 0) children[g.parent].push_back(g.id);
    std::vector<std::pair<int, const ModelGroup *>> todo{{0, row.model->root}};
    while (!todo.empty()) {
        auto [id, g] = todo.back();
        todo.pop_back();
        found[id] = g;
        std::vector<const ModelGroup *> actual;
        for (const ModelGroup *c = g->child; c && actual.size() < 100; c = c->next)
            actual.push_back(c);
        const std::vector<int> &expected = children[id];
        EXPECT_EQ(actual.size(), expected.size()) << row.name << " group_" << id << " children";
        for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
            todo.push_back({expected[i], actual[i]});
    }
    return found;
}

Vec vertex(const Model &m, uint32_t index_pos) {
    const float *p = m.vertices + 3 * m.indices[index_pos];
    return {p[0], p[1], p[2]};
}

// The triangles of one group, as vertex numbers. A corner is written once per face normal it
// carries, so vertices at the same place are taken as one: the lowest number of that place.
std::vector<std::array<uint16_t, 3>> triangles(const Model &m, const ModelGroup &g) {
    std::map<std::array<float, 3>, uint16_t> first_at;
    std::vector<uint16_t> same(m.num_vertices);
    for (uint32_t v = 0; v < m.num_vertices; ++v) {
        const float *p = m.vertices + 3 * v;
        same[v] = first_at.try_emplace({p[0], p[1], p[2]}, static_cast<uint16_t>(v)).first->second;
    }
    std::vector<std::array<uint16_t, 3>> t;
    for (uint32_t i = g.first; i + 2 < g.first + g.count; i += 3)
        t.push_back({same[m.indices[i]], same[m.indices[i + 1]], same[m.indices[i + 2]]});
    return t;
}

Vec vert(const Model &m, uint16_t v) {
    return {m.vertices[3 * v], m.vertices[3 * v + 1], m.vertices[3 * v + 2]};
}

// Winding number of the group's surface around p: the number of closed outward-wound parts
// that contain it (ray casting, each crossing counted by the side it crosses from).
int winding(const Model &m, const ModelGroup &g, Vec p) {
    const Vec d{0.5773, 0.3137, 0.7543};  // a direction no edge of these models lies along
    int w = 0;
    for (const auto &t : triangles(m, g)) {
        const Vec a = vert(m, t[0]), b = vert(m, t[1]), c = vert(m, t[2]);
        const Vec e1 = sub(b, a), e2 = sub(c, a), h = cross(d, e2);
        const double det = dot(e1, h);
        if (std::fabs(det) < 1e-12) continue;
        const Vec s = sub(p, a);
        const double u = dot(s, h) / det;
        const Vec q = cross(s, e1);
        const double v = dot(d, q) / det;
        if (u < 0 || v < 0 || u + v > 1 || dot(e2, q) / det <= 0) continue;
        w += dot(cross(e1, e2), d) > 0 ? 1 : -1;
    }
    return w;
}

class ModelTable : public ::testing::TestWithParam<size_t> {
protected:
    const ModelRow &row() const { return model_rows()[GetParam()]; }
    const Model &model() const { return *row().model; }
};

TEST_P(ModelTable, RecordHoldsTablesAndNoBuffersYet) {
    const Model &m = model();
    ASSERT_NE(m.indices, nullptr);
    ASSERT_NE(m.vertices, nullptr);
    ASSERT_NE(m.normals, nullptr);
    ASSERT_NE(m.root, nullptr);
    EXPECT_GT(m.num_indices, 0u);
    EXPECT_EQ(m.num_indices % 3, 0u);
    EXPECT_GT(m.num_vertices, 0u);
    EXPECT_EQ(m.index_buffer, 0u);
    EXPECT_EQ(m.vertex_buffer, 0u);
    EXPECT_EQ(m.normal_buffer, 0u);
    // Small enough to draw many times a frame.
    EXPECT_LE(m.num_indices / 3, 300u);
}

TEST_P(ModelTable, IndicesNameExistingVerticesAndUseThemAll) {
    const Model &m = model();
    std::vector<bool> used(m.num_vertices);
    for (uint32_t i = 0; i < m.num_indices; ++i) {
        ASSERT_LT(m.indices[i], m.num_vertices) << row().name << " index " << i;
        used[m.indices[i]] = true;
    }
    for (uint32_t v = 0; v < m.num_vertices; ++v) {
        EXPECT_TRUE(used[v]) << row().name << " vertex " << v << " is never drawn";
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(m.vertices[3 * v + k]));
    }
}

// Flat shading lights a triangle by the normals of its three vertices: each must be the unit
// normal of that triangle, pointing out of the solid, for every triangle using the vertex.
TEST_P(ModelTable, EveryVertexCarriesItsFacesOutwardNormal) {
    const Model &m = model();
    for (uint32_t i = 0; i < m.num_indices; i += 3) {
        const Vec a = vertex(m, i), b = vertex(m, i + 1), c = vertex(m, i + 2);
        const Vec n = cross(sub(b, a), sub(c, a));
        const double len = std::sqrt(dot(n, n));
        for (uint32_t k = 0; k < 3; ++k) {
            const float *p = m.normals + 3 * m.indices[i + k];
            const Vec given{p[0], p[1], p[2]};
            EXPECT_NEAR(std::sqrt(dot(given, given)), 1, 1e-3)
                << row().name << " vertex " << m.indices[i + k];
            EXPECT_GT(dot(given, n) / len, 0.9999) << row().name << " triangle " << i / 3
                                                   << " corner " << k << " is not lit as its face";
        }
    }
}

TEST_P(ModelTable, TreeOffsetsJointsAndColoursAsTabled) {
    const auto found = match_tree(row());
    ASSERT_EQ(found.size(), row().groups.size()) << row().name;
    for (const GroupRow &want : row().groups) {
        SCOPED_TRACE(std::string(row().name) + " group_" + std::to_string(want.id));
        const ModelGroup &g = *found.at(want.id);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(g.offset[k], want.offset[k]);
        EXPECT_EQ(g.joint, want.joint);
        EXPECT_EQ(g.count % 3, 0u);
        if (want.draws) {
            EXPECT_GT(g.count, 0u);
            EXPECT_EQ(g.child, nullptr) << "a drawing group is a leaf";
            for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(g.color[k], row().color[k]);
        } else {
            EXPECT_EQ(g.count, 0u);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(g.color[k], 0.0f);
        }
    }
}

TEST_P(ModelTable, IndexRunsCoverTheTableInTabledOrder) {
    const auto found = match_tree(row());
    std::vector<std::pair<uint32_t, int>> runs;  // first, id
    for (const GroupRow &g : row().groups)
        if (g.draws) runs.push_back({found.at(g.id)->first, g.id});
    std::sort(runs.begin(), runs.end());
    uint32_t next = 0;
    std::vector<int> order;
    for (auto [first, id] : runs) {
        EXPECT_EQ(first, next) << row().name << " group_" << id << " leaves a gap or overlaps";
        next = first + found.at(id)->count;
        order.push_back(id);
    }
    EXPECT_EQ(next, model().num_indices) << row().name;
    EXPECT_EQ(order, row().runs) << row().name;
}

TEST_P(ModelTable, EachGroupFillsItsTabledExtent) {
    const auto found = match_tree(row());
    for (const GroupRow &want : row().groups) {
        if (!want.draws) continue;
        SCOPED_TRACE(std::string(row().name) + " group_" + std::to_string(want.id));
        const ModelGroup &g = *found.at(want.id);
        Vec lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
        for (uint32_t i = g.first; i < g.first + g.count; ++i) {
            const Vec p = vertex(model(), i);
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
            }
        }
        for (int k = 0; k < 3; ++k) {
            const double tol = want.about[k] ? 0.15 : 1e-4;
            EXPECT_NEAR(lo[k], want.lo[k], tol) << "axis " << k;
            EXPECT_NEAR(hi[k], want.hi[k], tol) << "axis " << k;
        }
    }
}

// Each connected piece of a group is a closed surface (every edge met once in each direction)
// with a positive signed volume: wound counter-clockwise seen from outside, no holes, no
// flipped triangles and no slivers.
TEST_P(ModelTable, EveryPartIsAClosedSolidWoundOutward) {
    const Model &m = model();
    const auto found = match_tree(row());
    for (const GroupRow &want : row().groups) {
        if (!want.draws) continue;
        SCOPED_TRACE(std::string(row().name) + " group_" + std::to_string(want.id));
        const auto tris = triangles(m, *found.at(want.id));
        // Pieces: vertices joined by triangles.
        std::vector<int> up(m.num_vertices);
        std::iota(up.begin(), up.end(), 0);
        auto root = [&](int v) {
            while (up[v] != v) v = up[v] = up[up[v]];
            return v;
        };
        for (const auto &t : tris) {
            up[root(t[1])] = root(t[0]);
            up[root(t[2])] = root(t[0]);
        }
        std::map<int, double> volume;
        std::map<int, Vec> centre;
        std::map<int, int> corners;
        std::map<std::pair<int, int>, int> edges;
        for (const auto &t : tris) {
            const Vec a = vert(m, t[0]), b = vert(m, t[1]), c = vert(m, t[2]);
            const Vec n = cross(sub(b, a), sub(c, a));
            EXPECT_GT(std::sqrt(dot(n, n)), 1e-5) << "degenerate triangle";
            for (int k = 0; k < 3; ++k) ++edges[{t[k], t[(k + 1) % 3]}];
            for (const Vec &p : {a, b, c}) {
                Vec &s = centre[root(t[0])];
                for (int k = 0; k < 3; ++k) s[k] += p[k];
            }
            corners[root(t[0])] += 3;
        }
        for (auto &[piece, s] : centre)
            for (int k = 0; k < 3; ++k) s[k] /= corners[piece];
        for (const auto &t : tris) {
            const Vec o = centre[root(t[0])];
            const Vec a = sub(vert(m, t[0]), o), b = sub(vert(m, t[1]), o),
                      c = sub(vert(m, t[2]), o);
            volume[root(t[0])] += dot(a, cross(b, c)) / 6;
        }
        for (const auto &[e, n] : edges) {
            EXPECT_EQ(n, 1) << "edge " << e.first << "-" << e.second << " used " << n << " times";
            const auto back = edges.find({e.second, e.first});
            EXPECT_TRUE(back != edges.end() && back->second == 1)
                << "edge " << e.first << "-" << e.second << " has no partner: a hole";
        }
        for (const auto &[piece, v] : volume) EXPECT_GT(v, 1e-4) << "piece at vertex " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(AllModels, ModelTable, ::testing::Range<size_t>(0, 9),
                         [](const auto &p) { return model_rows()[p.param].name; });

const ModelGroup &drawing_group(const char *name, int id) {
    for (const ModelRow &row : model_rows())
        if (std::string(row.name) == name) return *match_tree(row).at(id);
    throw std::invalid_argument(name);
}

const Model &model_named(const char *name) {
    for (const ModelRow &row : model_rows())
        if (std::string(row.name) == name) return *row.model;
    throw std::invalid_argument(name);
}

// For the round parts, almost every face looks away from the part's centre.
TEST(ModelShapes, RoundPartsFaceAwayFromTheirCentre) {
    const struct {
        const char *model;
        int group;
    } cases[] = {{"egg", 2}, {"farmer", 2}, {"duck", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " group_" + std::to_string(c.group));
        const Model &m = model_named(c.model);
        const auto tris = triangles(m, drawing_group(c.model, c.group));
        Vec lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
        for (const auto &t : tris)
            for (uint16_t v : t)
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], vert(m, v)[k]);
                    hi[k] = std::max(hi[k], vert(m, v)[k]);
                }
        const Vec o{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
        size_t away = 0;
        for (const auto &t : tris) {
            const Vec a = vert(m, t[0]), b = vert(m, t[1]), d = vert(m, t[2]);
            const Vec mid{(a[0] + b[0] + d[0]) / 3, (a[1] + b[1] + d[1]) / 3,
                          (a[2] + b[2] + d[2]) / 3};
            if (dot(cross(sub(b, a), sub(d, a)), sub(mid, o)) > 0) ++away;
        }
        EXPECT_GE(away, tris.size() * 95 / 100) << away << " of " << tris.size();
    }
}

// With every joint at rest the offsets alone place the parts: the farmer stands on z = 0
// under 8 units, the duck 10 units tall with its bill reaching to y = -4, the big duck 16 units
// from bill to tail (its sprite's width) with its wings spread level.
TEST(ModelShapes, FiguresAtRestFillTheirExtent) {
    const struct {
        const char *model;
        Vec lo, hi;
    } cases[] = {{"farmer", {-4, -4, 0}, {4, 4, 8}},
                 {"duck", {-3, -4, 0}, {3, 3, 10}},
                 {"big_duck", {-6.7, -8, 2.9}, {6.7, 8, 9.1}}};
    for (const auto &c : cases) {
        const Model &m = model_named(c.model);
        Vec lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
        std::vector<std::pair<const ModelGroup *, Vec>> todo{{m.root, kZero}};
        while (!todo.empty()) {
            auto [g, base] = todo.back();
            todo.pop_back();
            const Vec at{base[0] + g->offset[0], base[1] + g->offset[1], base[2] + g->offset[2]};
            for (const ModelGroup *ch = g->child; ch; ch = ch->next) todo.push_back({ch, at});
            for (uint32_t i = g->first; i < g->first + g->count; ++i) {
                const Vec p = vertex(m, i);
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], p[k] + at[k]);
                    hi[k] = std::max(hi[k], p[k] + at[k]);
                }
            }
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lo[k], c.lo[k], 1e-4) << c.model << " axis " << k;
            EXPECT_NEAR(hi[k], c.hi[k], 1e-4) << c.model << " axis " << k;
        }
    }
}

// The wall: three courses of bricks half a unit high and 8 deep, each broken by a joint one
// unit wide where the 2D wall sprite has its joints. Sampled right up to the corners.
TEST(ModelShapes, WallCoursesHaveTheirJoints) {
    const struct { double z0, gap; } courses[] = {{0, 5}, {-1, 1}, {-2, 3}};
    const Model &m = model_wall;
    const ModelGroup &g = drawing_group("wall", 2);
    for (const auto &c : courses) {
        for (double y : {-3.95, 0.0, 3.95})
            for (double dz : {0.05, 0.45})
                for (double x = 0.05; x < 8; x += 0.1) {
                    const bool brick = x < c.gap || x > c.gap + 1;
                    EXPECT_EQ(winding(m, g, {x, y, c.z0 + dz}) > 0, brick)
                        << "course at z " << c.z0 << ", point (" << x << ", " << y << ", "
                        << c.z0 + dz << ")";
                }
        // Nothing between this course and the next.
        EXPECT_EQ(winding(m, g, {4, 0, c.z0 - 0.25}), 0) << "below the course at " << c.z0;
    }
}

// Points that must lie inside or outside a group's solid: the rails and rung, the egg, the
// platform, the farmer's hat and the duck's bill.
TEST(ModelShapes, SolidsFillWhatTheyShould) {
    const struct {
        const char *model;
        int group;
        Vec p;
        bool inside;
    } cases[] = {
        // Ladder: rails, one rung, open above and below it, set back behind y = 4.
        {"ladder", 2, {-2.5, 4.5, 4}, true},
        {"ladder", 2, {2.5, 4.5, 0.5}, true},
        {"ladder", 2, {0, 4.5, 1.75}, true},
        {"ladder", 2, {0, 4.5, 1}, false},
        {"ladder", 2, {0, 4.5, 3}, false},
        {"ladder", 2, {-2.5, 3.5, 2}, false},
        {"egg", 2, {0, 0, 2}, true},
        {"egg", 2, {2.5, 0, 2}, true},
        {"egg", 2, {0, 1.2, 3.2}, false},
        {"lift", 2, {0, 0, 1}, true},
        {"lift", 2, {4.5, 2.5, 1.8}, true},
        {"lift", 2, {4.5, 2.5, 0.2}, false},  // the platform tapers underneath
        // Farmer: the hat brim reaches out around the head; the head itself is narrower.
        {"farmer", 8, {3.5, 0, 1.3}, true},
        {"farmer", 8, {0, -3.5, 1.3}, true},
        {"farmer", 8, {3.5, 0, 0.5}, false},
        {"farmer", 8, {0, 0, 2}, true},
        {"farmer", 2, {0, 0, 0.5}, true},
        // Duck: the bill halves lie along -y from their hinges.
        {"duck", 8, {0, -1, 0.1}, true},
        {"duck", 10, {0, -1, -0.1}, true},
        {"duck", 8, {0, 0.5, 0.1}, false},
        {"duck", 2, {0, 0, 0}, true},
    };
    for (const auto &c : cases) {
        const int w = winding(model_named(c.model), drawing_group(c.model, c.group), c.p);
        EXPECT_EQ(w > 0, c.inside) << c.model << " group_" << c.group << " at (" << c.p[0] << ", "
                                   << c.p[1] << ", " << c.p[2] << "): winding " << w;
        EXPECT_GE(w, 0) << c.model << " group_" << c.group << ": surface wound inward";
    }
}

TEST(ModelShapes, GrainIsAHeapOfManySmallGrains) {
    const Model &m = model_grain;
    const auto tris = triangles(m, drawing_group("grain", 2));
    std::vector<int> up(m.num_vertices);
    std::iota(up.begin(), up.end(), 0);
    auto root = [&](int v) {
        while (up[v] != v) v = up[v] = up[up[v]];
        return v;
    };
    for (const auto &t : tris) {
        up[root(t[1])] = root(t[0]);
        up[root(t[2])] = root(t[0]);
    }
    std::map<int, std::pair<Vec, Vec>> box;  // piece -> lo, hi
    for (const auto &t : tris)
        for (uint16_t v : t) {
            auto [it, fresh] = box.try_emplace(root(v), vert(m, v), vert(m, v));
            for (int k = 0; k < 3; ++k) {
                it->second.first[k] = std::min(it->second.first[k], vert(m, v)[k]);
                it->second.second[k] = std::max(it->second.second[k], vert(m, v)[k]);
            }
        }
    EXPECT_GE(box.size(), 15u);
    for (const auto &[piece, b] : box)
        for (int k = 0; k < 3; ++k) EXPECT_LT(b.second[k] - b.first[k], 1.6) << "grain " << piece;
}

// The big duck's two wing frames as its sprites show them: the first raises both wing tips
// above its head (z 9.1), the second lowers them below its feet (z 2.9) and forward; the
// facing follows big_duck_dir.
TEST(ModelShapes, BigDuckWingsRiseAndFallByFrame) {
    const struct {
        int frame, dir, facing;
        bool up;
    } cases[] = {{0, BIG_DUCK_RIGHT, 1, true},
                 {1, BIG_DUCK_RIGHT, 1, false},
                 {0, BIG_DUCK_LEFT, 3, true},
                 {1, BIG_DUCK_LEFT, 3, false}};
    for (const auto &c : cases) {
        big_duck_frame = c.frame;
        big_duck_dir = c.dir;
        EXPECT_EQ(BigDuckPose(), c.facing);
        for (int shoulder : {7, 5}) {
            const ModelGroup &joint = drawing_group("big_duck", shoulder);
            const ModelGroup &wing = *joint.child;
            float m[16];
            JointPose(m, joint.joint);
            m_translate(m, joint.offset[0], joint.offset[1], joint.offset[2]);
            double lo = 1e9, hi = -1e9, front = 1e9;
            for (uint32_t i = wing.first; i < wing.first + wing.count; ++i) {
                const Vec p = vertex(model_big_duck, i);
                const double y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
                const double z = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
                lo = std::min(lo, z), hi = std::max(hi, z), front = std::min(front, y);
            }
            SCOPED_TRACE("frame " + std::to_string(c.frame) + ", shoulder group_" +
                         std::to_string(shoulder));
            if (c.up) {
                EXPECT_GT(hi, 11);
                EXPECT_GT(lo, 5);
                EXPECT_NEAR(front, -1, 1e-4);
            } else {
                EXPECT_LT(lo, 1.5);
                EXPECT_LT(hi, 7.5);
                EXPECT_NEAR(front, -3, 1e-4);
            }
        }
    }
}

}  // namespace
