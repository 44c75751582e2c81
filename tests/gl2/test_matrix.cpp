// Matrix maths of the 3D program and the poses of the farmer and the ducks.
#include <gtest/gtest.h>

#include <cmath>

#include "matrix.h"
#include "pose.h"
#include "testfront.h"

namespace {

// Checks the 4x4 matrix functions by sending points through their results, and the pose functions
// by setting the game's globals and reading what comes back. Matrices are arrays of 16 floats,
// stored column by column, and Apply and ExpectNear do the point checks. FarmerPose and DuckPose
// return a facing and leave their angles and shift in sprite_angle1, sprite_angle2 and
// sprite_mov1. JointPose turns those three globals into a matrix for one joint, so a pose has to
// be set before joints are computed.
struct Vec3 {
    float x, y, z;
};

// Elements 12 to 14 are the translation. The fourth row is not computed, so this suits matrices
// that leave w at 1 and not the perspective projection.
Vec3 Apply(const float *m, Vec3 p) {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

void ExpectNear(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-4);
    EXPECT_NEAR(got.y, want.y, 1e-4);
    EXPECT_NEAR(got.z, want.z, 1e-4);
}

class MatrixTest : public ::testing::Test {};

TEST_F(MatrixTest, RotationsByZeroAreTheIdentity) {
    float id[16], m[16];
    m_identity(id);
    for (auto rot : {m_rotate_x, m_rotate_y, m_rotate_z}) {
        // Filling with 7 first exposes an element the function leaves untouched. A negated zero
        // sine still passes, since -0 equals 0.
        for (float &v : m) v = 7;  // every element is overwritten
        rot(m, 0);
        for (int i = 0; i < 16; i++) EXPECT_EQ(m[i], id[i]) << i;
    }
}

TEST_F(MatrixTest, RotationsTurnTheWayTheirTablesSay) {
    const float a = 0.3f;
    const float c = static_cast<float>(std::cos(0.3f)), s = static_cast<float>(std::sin(0.3f));
    float m[16];
    m_rotate_x(m, a);
    // The signs are the reverse of the usual counter-clockwise matrices: turning (1, 0, 0) about z
    // by a gives (cos a, -sin a, 0). Other code has to choose its angles with this in mind.
    ExpectNear(Apply(m, {1, 2, 3}), {1, c * 2 + s * 3, -s * 2 + c * 3});
    m_rotate_y(m, a);
    ExpectNear(Apply(m, {1, 2, 3}), {c * 1 - s * 3, 2, s * 1 + c * 3});
    m_rotate_z(m, a);
    ExpectNear(Apply(m, {1, 2, 3}), {c * 1 + s * 2, -s * 1 + c * 2, 3});
    EXPECT_EQ(m[1], -m[4]);  // the negative sine is the negated stored float
}

TEST_F(MatrixTest, TranslateAndScaleActAfterTheMatrix) {
    float r[16], m[16];
    m_rotate_z(r, 1.0f);
    for (int i = 0; i < 16; i++) m[i] = r[i];
    // m_translate and m_scale act on the finished result, unlike glTranslate and glScale, which
    // act on the point before the existing matrix. So the shift is not rotated.
    m_translate(m, 1, 2, 3);
    Vec3 p = Apply(r, {4, 5, 6});
    ExpectNear(Apply(m, {4, 5, 6}), {p.x + 1, p.y + 2, p.z + 3});
    // Starts again from the plain rotation; otherwise the scale would also multiply the
    // translation just added.
    for (int i = 0; i < 16; i++) m[i] = r[i];
    m_scale(m, 2, 3, 4);
    ExpectNear(Apply(m, {4, 5, 6}), {p.x * 2, p.y * 3, p.z * 4});
}

TEST_F(MatrixTest, ProductIsColumnMajor) {
    float a[16], b[16], r[16];
    // Two different matrices of small whole numbers make the products exact and the order visible:
    // r[0] is 1*16 + 5*15 + 9*14 + 13*13 = 386, while b times a would give 80.
    for (int i = 0; i < 16; i++) {
        a[i] = static_cast<float>(i + 1);
        b[i] = static_cast<float>(16 - i);
    }
    m_mul(r, a, b);
    for (int col = 0; col < 4; col++) {
        for (int row = 0; row < 4; row++) {
            float want = 0;
            for (int k = 0; k < 4; k++) want += a[4 * k + row] * b[4 * col + k];
            EXPECT_EQ(r[4 * col + row], want);
        }
    }
    // A translation after a rotation: the shift happens last.
    float t[16], rot[16];
    m_identity(t);
    m_translate(t, 5, 0, 0);
    m_rotate_z(rot, static_cast<float>(M_PI / 2));
    m_mul(r, t, rot);
    // The quarter turn takes (1, 0, 0) to (0, -1, 0) and the shift then gives (5, -1, 0). In the
    // other order the result would be (0, -6, 0).
    ExpectNear(Apply(r, {1, 0, 0}), {5, -1, 0});
}

TEST_F(MatrixTest, FlatProjection) {
    float m[16];
    for (float &v : m) v = 9;
    m_project(m, 160, 120, VIEW_FLAT);
    const float want[16] = {1.0f / 160, 0, 0,        0, 0, 1.0f / 120, 0,     0,
                            0,          0, 0.00625f, 0, 0, 0,          -0.0f, 1};
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(m[i], want[i]) << i;
    // EXPECT_FLOAT_EQ takes 0 and -0 as equal, so the sign of this zero needs its own check.
    EXPECT_TRUE(std::signbit(m[14]));
}

TEST_F(MatrixTest, PerspectiveProjection) {
    float m[16];
    m_project(m, 160, 120, VIEW_TURNED);
    // With near plane 1120 and far plane 1440, m[0] is 1120 / 160 = 7, m[10] is (1440 + 1120) /
    // 320 = 8 and m[14] is -2 * 1440 * 1120 / 320 = -10080. The 1 in m[11] makes w equal to z, so
    // depth grows along +z.
    EXPECT_FLOAT_EQ(m[0], 7);
    EXPECT_FLOAT_EQ(m[5], 1120.0f / 120);
    EXPECT_FLOAT_EQ(m[10], 8);
    EXPECT_EQ(m[11], 1);
    EXPECT_FLOAT_EQ(m[14], -10080);
    EXPECT_EQ(m[15], 0);
    // Depth -1 at the near plane, +1 at the far one; the centre at 1280 drawn at 0.875.
    auto ndc_z = [&](float z) { return (m[10] * z + m[14]) / z; };
    EXPECT_FLOAT_EQ(ndc_z(1120), -1);
    EXPECT_FLOAT_EQ(ndc_z(1440), 1);
    EXPECT_FLOAT_EQ(m[0] * 160 / 1280 / 7, 0.125f);
}

TEST_F(MatrixTest, SwizzlePlacesModelsOnThePlayfield) {
    float m[16];
    const Camera flat;
    // One model unit becomes two scene units, and the axes change places: the model's z points up
    // the screen and its y goes into the depth.
    m_swizzle(m, 4, 7, 0, flat);
    ExpectNear(Apply(m, {0, 0, 0}), {-152, -113, 0});
    ExpectNear(Apply(m, {1, 0, 0}), {-150, -113, 0});
    ExpectNear(Apply(m, {0, 0, 1}), {-152, -111, 0});  // z up, doubled
    ExpectNear(Apply(m, {0, 1, 0}), {-152, -113, 2});

    struct Case {
        int facing;
        Vec3 x_axis, minus_y_axis;
    };
    // Where the model's +x and its front (-y) end up, relative to its origin.
    const Case cases[] = {{0, {2, 0, 0}, {0, 0, -2}},
                          {1, {0, 0, 2}, {2, 0, 0}},
                          {2, {-2, 0, 0}, {0, 0, 2}},
                          {3, {0, 0, -2}, {-2, 0, 0}},
                          {7, {2, 0, 0}, {0, 0, -2}}};
    for (const Case &c : cases) {
        m_swizzle(m, 4, 7, c.facing, flat);
        Vec3 o = Apply(m, {0, 0, 0});
        Vec3 x = Apply(m, {1, 0, 0}), f = Apply(m, {0, -1, 0});
        // Subtracting the origin's image removes the placement and leaves the direction of the
        // axis.
        ExpectNear({x.x - o.x, x.y - o.y, x.z - o.z}, c.x_axis);
        ExpectNear({f.x - o.x, f.y - o.y, f.z - o.z}, c.minus_y_axis);
    }
}

TEST_F(MatrixTest, SwizzleTurnsAboutTheSceneCentreThenShiftsInPerspective) {
    Camera camera{VIEW_FLAT, 0.7f, -0.2f};
    float flat[16], persp[16];
    // Turn and tilt are applied in the flat view too; it stands straight only because NextCamera
    // sets both to zero. The other views differ just in m[14], where 1280 moves the scene midway
    // between the near and far planes.
    m_swizzle(flat, 30, 50, 1, camera);
    for (int view : {VIEW_SPIN, VIEW_TURNED}) {
        camera.view = view;
        m_swizzle(persp, 30, 50, 1, camera);
        for (int i = 0; i < 16; i++) EXPECT_EQ(persp[i], flat[i] + (i == 14 ? 1280 : 0)) << i;
    }

    // The turn is Rx(tilt) * Ry(turn) * placement.
    float p[16], ry[16], rx[16], t[16], want[16];
    m_swizzle(p, 30, 50, 1, Camera{});
    m_rotate_y(ry, 0.7f);
    m_rotate_x(rx, -0.2f);
    m_mul(t, ry, p);
    m_mul(want, rx, t);
    // Exact comparison needs the same grouping of the products, Rx * (Ry * placement); another
    // grouping could round differently.
    for (int i = 0; i < 16; i++) EXPECT_EQ(flat[i], want[i]) << i;
}

// Frame by frame, the flat view stands straight whatever the keys turned, the spinning view turns
// on by its step, and a view turned by hand stays as the keys left it.
TEST_F(MatrixTest, TheCameraMovesOnByItsView) {
    struct Case {
        Camera before, after;
    };
    const Case cases[] = {
        {{VIEW_FLAT, 0.4f, -0.6f}, {VIEW_FLAT, 0, 0}},
        {{VIEW_FLAT, 0, 0}, {VIEW_FLAT, 0, 0}},
        {{VIEW_SPIN, 0, 0}, {VIEW_SPIN, -0.05f, 0.005f}},
        {{VIEW_SPIN, 1.0f, -0.2f}, {VIEW_SPIN, 1.0f - 0.05f, -0.2f + 0.005f}},
        {{VIEW_TURNED, 0.4f, -0.6f}, {VIEW_TURNED, 0.4f, -0.6f}},
    };
    for (const Case &c : cases) {
        const Camera got = NextCamera(c.before);
        EXPECT_EQ(got.view, c.after.view);
        EXPECT_FLOAT_EQ(got.turn, c.after.turn) << c.before.view;
        EXPECT_FLOAT_EQ(got.tilt, c.after.tilt) << c.before.view;
    }
    // A hundred frames of spinning go on turning, not back and forth.
    Camera spin{VIEW_SPIN, 0, 0};
    // The turn is not wrapped into one circle: 100 steps of -0.05 end at -5 radians. The wider
    // tolerance allows for rounding that adds up over the steps.
    for (int i = 0; i < 100; i++) spin = NextCamera(spin);
    EXPECT_NEAR(spin.turn, -5.0f, 1e-3);
    EXPECT_NEAR(spin.tilt, 0.5f, 1e-3);
}

// ---------------------------------------------------------------------------------------------
// Poses.

struct FarmerCase {
    // The first six fields are the state to set; the rest are the facing returned and the values
    // left in the globals.
    int face, mode, mx, my, x, y;
    int facing;
    float angle1, angle2, mov1;
};
// "Face1Mode0Move1_0At2_32": the farmer's state, which is what the pose is made from.
std::string CaseName(const FarmerCase &c) {
    // Test names may not contain a minus sign, so -1 is written as m1. Two cases with the same
    // state would get the same name, which GoogleTest rejects.
    auto num = [](int v) { return v < 0 ? "m" + std::to_string(-v) : std::to_string(v); };
    return "Face" + num(c.face) + "Mode" + num(c.mode) + "Move" + num(c.mx) + "_" + num(c.my) +
           "At" + num(c.x) + "_" + num(c.y);
}
void PrintTo(const FarmerCase &c, std::ostream *os) {
    *os << CaseName(c);
}

// Holds no state of its own; each case sets all six globals that it describes.
class FarmerPoseTest : public ::testing::TestWithParam<FarmerCase> {};

TEST_P(FarmerPoseTest, FollowsTheStep) {
    const FarmerCase &c = GetParam();
    player_face = c.face;
    player_mode = c.mode;
    move_x = c.mx;
    move_y = c.my;
    player_x = c.x;
    player_y = c.y;
    // Has to come before the other checks, because this call writes the three globals they read.
    EXPECT_EQ(FarmerPose(), c.facing);
    EXPECT_FLOAT_EQ(sprite_angle1, c.angle1);
    EXPECT_FLOAT_EQ(sprite_angle2, c.angle2);
    EXPECT_FLOAT_EQ(sprite_mov1, c.mov1);
}

const float kQ = static_cast<float>(M_PI / 4);
const float kH = static_cast<float>(M_PI / 2);

// Worked steps: x 2 gives step 1 and +pi/4, x 4 gives step 2 and 0, x 6 gives step 3 and -pi/4. On
// the ladder y 34 is step 1, where the arms go to pi/2 - pi/4 and the legs shift by 0.5; y 38 is
// step 3 with the opposite signs.
INSTANTIATE_TEST_SUITE_P(
    Cases, FarmerPoseTest,
    ::testing::Values(
        // Walking right: step (x >> 1) & 3 swings legs and arms against each other.
        FarmerCase{1, MODE_WALK, 1, 0, 2, 32, 1, kQ, -kQ, 0},
        FarmerCase{1, MODE_WALK, 1, 0, 6, 32, 1, -kQ, kQ, 0},
        FarmerCase{1, MODE_WALK, 1, 0, 4, 32, 1, 0, 0, 0},
        FarmerCase{-1, MODE_WALK, -1, 0, 2, 32, 3, kQ, -kQ, 0},
        // Standing still: step 0 whatever the position.
        FarmerCase{1, MODE_WALK, 0, 0, 2, 32, 1, 0, 0, 0},
        // On a ladder, seen from behind: arms up, legs shift instead of swinging.
        FarmerCase{0, MODE_LADDER, 0, 0, 56, 34, 2, 0, kH, 0},
        FarmerCase{0, MODE_LADDER, 0, 2, 56, 34, 2, 0, kH - kQ, 0.5f},
        FarmerCase{0, MODE_LADDER, 0, -2, 56, 38, 2, 0, kH + kQ, -0.5f}),
    [](const auto &p) { return CaseName(p.param); });

TEST(DuckPose, ModesAndFacings) {
    struct Case {
        int mode, dir, x, y;
        int facing;
        float angle1, angle2, mov1;
    };
    // Direction 2 faces right (1), 1 faces left (3), and 4 and 8 both show the back (2). In mode 1
    // the legs swing one way at x 4 and the other at x 12; when climbing, y 16 and 24 do the same
    // and also shift them. Modes 3, 4 and 5 leave the legs alone and set angle2 to -pi/4, -pi/2
    // and -pi/4.
    const Case cases[] = {
        {0, 2, 0, 20, 1, 0, 0, 0},   {1, 2, 4, 20, 1, kQ, 0, 0},    {1, 1, 12, 20, 3, -kQ, 0, 0},
        {1, 4, 16, 16, 2, kQ, 0, 1}, {1, 8, 16, 24, 2, -kQ, 0, -1}, {3, 2, 0, 20, 1, 0, -kQ, 0},
        {4, 1, 0, 20, 3, 0, -kH, 0}, {5, 8, 0, 20, 2, 0, -kQ, 0},
    };
    for (const Case &c : cases) {
        duck[0].mode = c.mode;
        duck[0].dir = c.dir;
        duck[0].x = c.x;
        duck[0].y = c.y;
        EXPECT_EQ(DuckPose(0), c.facing) << c.mode << "," << c.dir;
        EXPECT_FLOAT_EQ(sprite_angle1, c.angle1) << c.mode << "," << c.dir;
        EXPECT_FLOAT_EQ(sprite_angle2, c.angle2) << c.mode << "," << c.dir;
        EXPECT_FLOAT_EQ(sprite_mov1, c.mov1) << c.mode << "," << c.dir;
    }
}

// EXPECT_DEATH runs the call in a child process, so the abort does not end the test program, and
// the message must appear on stderr. Modes 2 and 6 lie just outside the modes that have a pose.
TEST(DuckPoseDeathTest, UnposedModeAborts) {
    duck[0].mode = 2;
    EXPECT_DEATH(DuckPose(0), "internal error");
    duck[0].mode = 6;
    EXPECT_DEATH(DuckPose(0), "internal error");
}

TEST(JointPose, EachCodeTurnsAboutTheLeftRightAxis) {
    sprite_angle1 = 0.4f;
    sprite_angle2 = -0.6f;
    sprite_mov1 = 0.5f;
    struct Case {
        char joint;
        float angle, shift;
    };
    // L and R mirror each other in both angle and shift, and l and r mirror each other in angle. B
    // and H take half the size of sprite_angle2, with opposite signs. Code 0 and the unknown code
    // x give neither turn nor shift.
    const Case cases[] = {{'L', 0.4f, 0.5f}, {'R', -0.4f, -0.5f}, {'l', -0.6f, 0}, {'N', -0.6f, 0},
                          {'r', 0.6f, 0},    {'B', -0.3f, 0},     {'H', 0.3f, 0},  {'U', 0.2f, 0},
                          {'D', -0.2f, 0},   {0, 0, 0},           {'x', 0, 0}};
    for (const Case &c : cases) {
        float m[16], want[16];
        JointPose(m, c.joint);
        // The shift is applied after the turn, so it runs along the unturned z axis.
        m_rotate_x(want, c.angle);
        m_translate(want, 0, 0, c.shift);
        for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(m[i], want[i]) << c.joint << " " << i;
    }
}

}  // namespace
