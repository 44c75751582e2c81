// The farmer's movement, once per frame: walking, climbing, jumping, falling and riding a lift,
// the pick-up of eggs and grain, and the two lift platforms.
//
// Every mode only decides this frame's step (move_x, move_y); AnimatePlayer alone applies it, to
// both position forms at once, so the picture corner and the foot point never drift apart.
#include "coopwell.h"

namespace {

bool has_wall(int x, int y) {
    return (Do_ReadMap(x, y) & TILE_WALL) != 0;
}
bool has_ladder(int x, int y) {
    return (Do_ReadMap(x, y) & TILE_LADDER) != 0;
}

void WalkStep() {
    if (buttons & BTN_JUMP) {
        StartPlayerJump();
        return;
    }

    if (move_y != 0) {
        // Only a farmer exactly over the tile column can get onto a ladder; the tile two rows up
        // is the one above his head, the tile under his feet is the one below.
        if (player_partial_x == 3) {
            int row = move_y > 0 ? player_tiley + 2 : player_tiley - 1;
            if (has_ladder(player_tilex, row)) {
                move_x = 0;
                player_mode = MODE_LADDER;
                return;
            }
        }
        move_y = 0;
    }

    // The column the foot point is entering: no floor there and he walks off. The fall drifts on
    // in the walking direction (right off an edge gives 0, left gives 7).
    int s = player_partial_x + move_x;
    int c = player_tilex;
    if (s < 0) c--;
    if (s > 7) c++;
    if (!has_wall(c, player_tiley - 1)) {
        if ((s & 7) <= 3) {
            player_slide = 1;
            player_fall = 1;
        } else {
            player_slide = -1;
            player_fall = 0;
        }
        player_mode = MODE_FALL;
    }

    if (MoveSideways()) move_x = 0;
    // Pushing against a wall does not turn him.
    if (move_x != 0) player_face = move_x;
}

void LadderStep() {
    if (buttons & BTN_JUMP) {
        StartPlayerJump();
        return;
    }

    if (move_x != 0 && player_partial_y == 0 && has_wall(player_tilex, player_tiley - 1)) {
        // Stepping off onto the floor: no wall test, the ladder column is clear.
        move_y = 0;
        player_mode = MODE_WALK;
    } else {
        move_x = 0;
        // On a row he goes on only where the ladder does; between rows he may go either way.
        if (move_y != 0 && player_partial_y == 0) {
            int row = move_y > 0 ? player_tiley + 2 : player_tiley - 1;
            if (!has_ladder(player_tilex, row)) move_y = 0;
        }
    }
    player_face = FACE_UP;
}

// Shared by falling and jumping: stop the feet exactly on a floor they meet or pass this frame.
void LandOnFloor() {
    int s = move_y + player_partial_y;
    if (s > 0) return;
    if (!has_wall(player_tilex, player_tiley - 1)) return;
    player_mode = MODE_WALK;
    if (s < 0) move_y = -player_partial_y;
}

void FallStep() {
    player_fall++;
    if (player_fall <= 3) {
        move_x = player_slide;
        move_y = -1;
    } else {
        int speed = player_fall >> 2;
        if (speed > 3) speed = 3;
        move_x = 0;
        move_y = -(speed + 1);
    }
    LandOnFloor();
}

void LiftStep() {
    if (buttons & BTN_JUMP) {
        StartPlayerJump();
        return;
    }
    // Tested on the position before this frame's step, so he leaves a frame late.
    if (player_x < lift_x || player_x > lift_x + 9) {
        player_fall = 0;
        player_slide = 0;
        player_mode = MODE_FALL;
    }
    move_y = 1;
    if (move_x != 0) player_face = move_x;
    if (MoveSideways()) move_x = 0;
    // Carried to the top of the shaft.
    if (player_y > 219) is_dead++;
}

// One axis of AnimatePlayer: the step moves the partial value and, past its tile, the tile.
void Step(int &pos, int &tile, int &partial, int delta) {
    pos += delta;
    int s = partial + delta;
    if (s < 0) tile--;
    if (s > 7) tile++;
    partial = s & 7;
}

void PickUp() {
    // Past the middle of his row the foot point counts as being in the row above.
    int r = player_tiley + (player_partial_y > 3 ? 1 : 0);
    int v = Do_ReadMap(player_tilex, r);
    if (!(v & (TILE_EGG | TILE_GRAIN))) return;

    PlayerData &p = all_player_data[current_player];
    int index = v >> 4;
    if (v & TILE_GRAIN) {
        squidge(5);
        p.grain_taken[index]--;
        RemoveGrain(player_tilex, r);
        AddScore(6, 5);
        bonus_hold = 14;  // eating grain holds the timer and the bonus
        return;
    }
    eggs_left--;
    squidge(6);
    p.egg_taken[index]--;
    Do_InitTile(player_tilex, r, 0);
    int n = (current_level >> 2) + 1;
    if (n > 9) n = 10;
    AddScore(5, n);
}

}  // namespace

void MovePlayer() {
    move_x = 0;
    move_y = 0;
    if (buttons & BTN_RIGHT) move_x++;
    if (buttons & BTN_LEFT) move_x--;
    if (buttons & BTN_DOWN) move_y--;
    if (buttons & BTN_UP) move_y++;
    move_y *= 2;

    switch (player_mode) {
        case MODE_WALK:
            WalkStep();
            break;
        case MODE_LADDER:
            LadderStep();
            break;
        case MODE_JUMP:
            PlayerJump();
            break;
        case MODE_FALL:
            FallStep();
            break;
        case MODE_LIFT:
            LiftStep();
            break;
        default:
            internal_error("player_mode out of range");
    }

    AnimatePlayer();
}

int MoveSideways() {
    if (move_x == 0) return 0;
    int side;
    if (move_x < 0) {
        if (player_x == 0) return 1;
        if (player_partial_x > 1) return 0;
        side = player_tilex - 1;
    } else {
        if (player_x > 151) return 1;
        if (player_partial_x <= 4) return 0;
        side = player_tilex + 1;
    }
    // Rising 2 a frame (the start of a jump) passes into walls, so a jump can land on a step.
    if (move_y == 2) return 0;

    int s = player_partial_y + move_y;
    int r = player_tiley;
    if (s < 0) r--;
    if (s > 7) r++;
    // Only a plain wall blocks; a floor tile with a ladder through it does not.
    if (Do_ReadMap(side, r) == TILE_WALL) return 1;
    if (move_y >= 0) return 0;
    return Do_ReadMap(side, r + 1) == TILE_WALL ? 1 : 0;
}

void PlayerGrabLadder(int vertical) {
    if (player_partial_x + move_x != 3 || vertical == 0) return;
    if (vertical > 0) {
        if (!has_ladder(player_tilex, player_tiley + 1) &&
            !(player_partial_y > 3 && has_ladder(player_tilex, player_tiley + 2)))
            return;
    } else {
        if (!has_ladder(player_tilex, player_tiley) || !has_ladder(player_tilex, player_tiley + 1))
            return;
    }
    player_mode = MODE_LADDER;
    // Arrive on an even sub-row, so the climb of 2 a frame stops exactly on the rows.
    if ((player_partial_y + move_y) & 1) move_y += vertical > 0 ? 1 : -1;
}

void AnimatePlayer() {
    if (raster) raster->ErasePlayer();
    Step(player_x, player_tilex, player_partial_x, move_x);
    Step(player_y, player_tiley, player_partial_y, move_y);
    if (raster) raster->DrawPlayer();
    PickUp();
}

void StartPlayerJump() {
    button_ack |= BTN_JUMP;
    player_fall = 0;
    player_mode = MODE_JUMP;
    player_slide = move_x;
    if (player_slide != 0) player_face = player_slide;
    PlayerJump();
}

void PlayerJump() {
    move_x = player_slide;
    int vertical = move_y;  // this frame's up/down input, for catching a ladder

    int phase = player_fall >> 2;
    if (phase > 6) phase = 6;
    move_y = 2 - phase;
    player_fall++;

    if (player_y == 220) {
        // Head at the top of the playfield: go straight over to the falling half of the arc.
        move_y = -1;
        player_fall = 12;
    } else {
        PlayerGrabLadder(vertical);
        if (player_mode == MODE_LADDER) return;
    }

    // Nothing tests his head: he rises through platforms and lands on one his feet meet.
    if (move_y + player_partial_y == 8) {
        if (has_wall(player_tilex, player_tiley)) player_mode = MODE_WALK;
    } else {
        LandOnFloor();
    }

    PlayerHitLift();
    if (player_mode == MODE_LIFT) return;

    // Bounce off a wall or the playfield edge, moving away from it in this same frame.
    if (MoveSideways()) {
        move_x = -move_x;
        player_slide = move_x;
    }
}

void PlayerHitLift() {
    if (!have_lift) return;
    if (player_x < lift_x || player_x > lift_x + 10) return;

    int top = player_y - 17;
    int bottom = player_y - 19 + move_y;
    int hit;
    if (bottom <= lift_y[0] && lift_y[0] <= top)
        hit = 0;
    else if (bottom <= lift_y[1] && lift_y[1] <= top)
        hit = 1;
    else
        return;

    // The lift that moves at the end of this frame will be 2 higher; the other one will not.
    int l = lift_y[hit] + (hit != current_lift ? 1 : 0);
    move_y = l - top + 1;
    player_fall = 0;
    player_mode = MODE_LIFT;
}

void MoveLift() {
    if (!have_lift) return;
    int y = lift_y[current_lift];
    if (raster) raster->DrawLift(lift_x, y);
    y += 2;
    // Out at the top, back in at the bottom.
    if (y == 224) y = 6;
    lift_y[current_lift] = y;
    if (raster) raster->DrawLift(lift_x, y);
    current_lift = 1 - current_lift;
}

int PlayerStep() {
    if (player_mode == MODE_LADDER ? move_y == 0 : move_x == 0) return 0;
    return ((player_face == FACE_UP ? player_y : player_x) >> 1) & 3;
}
