#include "pose.h"

#include <cmath>

#include "coopwell.h"
#include "matrix.h"

float sprite_angle1, sprite_angle2, sprite_mov1;

static const float kQuarter = static_cast<float>(M_PI / 4);

int FarmerPose() {
    const int facing = player_face == FACE_UP ? 2 : player_face == FACE_LEFT ? 3 : 1;
    const int step = PlayerStep();
    sprite_angle1 = step == 1 ? kQuarter : step == 3 ? -kQuarter : 0.0f;
    if (facing == 2) {
        // Seen from behind on a ladder the legs move up and down instead of swinging.
        sprite_angle2 = static_cast<float>(M_PI / 2 - static_cast<double>(sprite_angle1));
        sprite_mov1 = static_cast<float>(static_cast<double>(sprite_angle1) * 2 / M_PI);
        sprite_angle1 = 0;
    } else {
        sprite_angle2 = -sprite_angle1;  // the arms swing against the legs
        sprite_mov1 = 0;
    }
    return facing;
}

int DuckPose(int i) {
    const DuckState &d = duck[i];
    const int facing = d.dir == DIR_RIGHT ? 1 : d.dir == DIR_LEFT ? 3 : 2;
    sprite_mov1 = 0;
    switch (d.mode) {
        case DUCK_ON_TILE:
            sprite_angle1 = 0;
            sprite_angle2 = 0;
            break;
        case DUCK_HALF_WAY:
            // Between two tiles: legs swing and the beak opens, alternating every 8 units.
            sprite_angle1 = kQuarter;
            if (facing == 2) sprite_mov1 = 1;
            if ((d.x ^ d.y) & 8) {
                sprite_angle1 = -sprite_angle1;
                sprite_mov1 = -sprite_mov1;
            }
            sprite_angle2 = 0;
            break;
        case DUCK_EATING:
        case DUCK_EATING_LAST:
            sprite_angle1 = 0;
            sprite_angle2 = -kQuarter;
            break;
        case DUCK_EATING + 1:
            sprite_angle1 = 0;
            sprite_angle2 = static_cast<float>(-M_PI / 2);
            break;
        default:
            internal_error("duck mode outside the posed set");
    }
    return facing;
}

// The big duck's wings: raised well above the body in the first frame; in the second hanging
// below it and brought forward, as far as the wings reach in its two sprites.
static constexpr float kWingsUp = 1.22f, kWingsDown = -1.48f, kWingsForward = -2;

int BigDuckPose() {
    sprite_angle1 = big_duck_frame ? kWingsDown : kWingsUp;
    sprite_angle2 = 0;
    sprite_mov1 = big_duck_frame ? kWingsForward : 0;
    return big_duck_dir == BIG_DUCK_LEFT ? 3 : 1;
}

void JointPose(float *m, char joint) {
    switch (joint) {
        case 'L':
            m_rotate_x(m, sprite_angle1);
            m_translate(m, 0, 0, sprite_mov1);
            break;
        case 'R':
            m_rotate_x(m, -sprite_angle1);
            m_translate(m, 0, 0, -sprite_mov1);
            break;
        case 'l':
        case 'N':
            m_rotate_x(m, sprite_angle2);
            break;
        case 'r':
            m_rotate_x(m, -sprite_angle2);
            break;
        case 'B':
            m_rotate_x(m, sprite_angle2 / 2);
            break;
        case 'H':
            m_rotate_x(m, sprite_angle2 / -2);
            break;
        case 'U':
            m_rotate_x(m, std::fabs(sprite_angle1) / 2);
            break;
        case 'D':
            m_rotate_x(m, std::fabs(sprite_angle1) / -2);
            break;
        case 'W':  // a wing on +x: a positive lift turns its tip up; moved along the body
            m_rotate_y(m, sprite_angle1);
            m_translate(m, 0, sprite_mov1, 0);
            break;
        case 'w':
            m_rotate_y(m, -sprite_angle1);
            m_translate(m, 0, sprite_mov1, 0);
            break;
        default:
            m_identity(m);
            break;
    }
}
