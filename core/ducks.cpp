// The ducks and the big duck: the per-frame scheduler, the small ducks' walk across the tile map
// with its random choice of direction and its stops to eat grain, the big duck's homing flight,
// the frame selector for sprite front-ends and the collision test against the farmer.
#include "coopwell.h"

namespace {

// Duck modes are compared as unsigned so that a corrupted negative mode counts as "above
// walking" and ends in the internal error of the picture selector rather than in a wrong step.

bool has(int x, int y, int bits) {
    return (Do_ReadMap(x, y) & bits) != 0;
}

void DrawDuck(int i) {
    if (raster) raster->DrawDuck(i);
}

void DrawBigDuck() {
    if (raster) raster->DrawBigDuck();
}

// The column of the tile straight ahead of a duck on its own row. Only left looks left; any other
// direction looks right, which is what an eating duck (always facing sideways) needs.
uint8_t ColumnAhead(const DuckState &d) {
    return static_cast<uint8_t>(d.dir == DIR_LEFT ? d.tilex - 1 : d.tilex + 1);
}

// A duck standing on its tile picks its next direction. Returns false when the tile has no exit
// at all: then the duck keeps its direction and stays where it is for this step.
bool ChooseDirection(DuckState &d) {
    // 8-bit coordinates, as the map accessor sees them: column 0 minus one is 255, off the map.
    const uint8_t tx = d.tilex;
    const uint8_t ty = d.tiley;
    const uint8_t below = static_cast<uint8_t>(ty - 1);

    int mask = 0;
    if (has(static_cast<uint8_t>(tx - 1), below, TILE_WALL)) mask |= DIR_LEFT;
    if (has(static_cast<uint8_t>(tx + 1), below, TILE_WALL)) mask |= DIR_RIGHT;
    if (has(tx, below, TILE_LADDER)) mask |= DIR_DOWN;
    // A ladder going up starts in the tile above the duck's head, two rows up.
    if (has(tx, static_cast<uint8_t>(ty + 2), TILE_LADDER)) mask |= DIR_UP;

    // No candidate: drawing numbers would never end, so stay put and try again next time.
    if (mask == 0) return false;

    // A duck does not turn back while it has somewhere else to go; at a dead end it must.
    if (popcount(mask) != 1) {
        if (d.dir == DIR_LEFT || d.dir == DIR_RIGHT) {
            mask &= d.dir ^ 0xFC;
        } else if (d.dir == DIR_UP || d.dir == DIR_DOWN) {
            mask &= d.dir ^ 0xF3;
        }
    }

    // A single exit is taken as it is; otherwise draw until the draw names exactly one exit.
    int chosen = mask;
    while (popcount(chosen) != 1) {
        FrobRandom();
        chosen = rand_low & mask;
    }
    d.dir = chosen;

    if ((d.dir == DIR_LEFT || d.dir == DIR_RIGHT) && has(ColumnAhead(d), ty, TILE_GRAIN)) {
        d.mode = DUCK_FOUND_GRAIN;
    }
    return true;
}

// The second step of eating: the grain goes, unless the farmer got there first.
void EatGrain(const DuckState &d) {
    const uint8_t column = ColumnAhead(d);
    const int tile = Do_ReadMap(column, d.tiley);
    if (!(tile & TILE_GRAIN)) return;
    // The same mark the farmer leaves: the grain stays gone when the level is laid again.
    all_player_data[current_player].grain_taken[tile >> 4]--;
    RemoveGrain(column, d.tiley);
}

void MoveDuck(DuckState &d) {
    const uint32_t mode = static_cast<uint32_t>(d.mode);
    if (mode > DUCK_HALF_WAY) {
        // Eating: the duck stands still through modes 2 to 5.
        d.mode = mode == DUCK_EATING_LAST ? DUCK_ON_TILE : static_cast<int32_t>(mode + 1);
        return;
    }

    const bool arrive = mode == DUCK_HALF_WAY;
    d.mode = arrive ? DUCK_ON_TILE : DUCK_HALF_WAY;
    switch (d.dir) {
        case DIR_LEFT:
            d.x -= 4;
            if (arrive) d.tilex--;
            break;
        case DIR_RIGHT:
            d.x += 4;
            if (arrive) d.tilex++;
            break;
        case DIR_UP:
            d.y += 4;
            if (arrive) d.tiley++;
            break;
        case DIR_DOWN:
            d.y -= 4;
            if (arrive) d.tiley--;
            break;
        default:
            internal_error("duck direction out of range");
    }
}

void ServeDuck(int i) {
    DuckState &d = duck[i];
    DrawDuck(i);

    bool moves = true;
    const uint32_t mode = static_cast<uint32_t>(d.mode);
    if (mode == DUCK_ON_TILE) {
        moves = ChooseDirection(d);
    } else if (mode == DUCK_EATING) {
        EatGrain(d);
    }
    if (moves) MoveDuck(d);

    DrawDuck(i);
}

void DuckStep() {
    // Slots duck_speed down to 0 take turns; only those below num_ducks hold a duck, so the
    // highest slot sets how often each duck moves.
    current_duck = current_duck == 0 ? duck_speed : current_duck - 1;
    if (current_duck < num_ducks) ServeDuck(current_duck);
}

// Accelerates one velocity component by one towards the target, never past +-5.
int Steer(int v, bool increase) {
    if (increase) return v <= 4 ? v + 1 : v;
    return v > -5 ? v - 1 : v;
}

void MoveBigDuck() {
    DrawBigDuck();
    if (have_big_duck) {
        const bool right = big_duck_x + 4 < player_x;
        big_duck_dx = Steer(big_duck_dx, right);
        big_duck_dir = right ? BIG_DUCK_RIGHT : BIG_DUCK_LEFT;
        big_duck_dy = Steer(big_duck_dy, player_y + 4 >= big_duck_y);

        // Bounce off the bottom band and the side edges before the move, never after.
        if (big_duck_y + big_duck_dy <= 39) big_duck_dy = -big_duck_dy;
        if (big_duck_x + big_duck_dx < 0 || big_duck_x + big_duck_dx > 143) {
            big_duck_dx = -big_duck_dx;
        }
    }
    // Free or not it moves; caged, its velocity is zero and it only flaps its wings.
    big_duck_x += big_duck_dx;
    big_duck_y += big_duck_dy;
    big_duck_frame ^= 1;
    DrawBigDuck();
}

// Inclusive on both ends.
bool Within(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

}  // namespace

void MoveDucks() {
    // Eight frames: six duck steps, one timer step in the fourth, one big-duck move in the eighth.
    duck_timer++;
    if (duck_timer == 8) {
        duck_timer = 0;
        MoveBigDuck();
    } else if (duck_timer == 4) {
        TimerStep();
    } else {
        DuckStep();
    }
}

void CollisionDetect() {
    for (int i = 0; i < num_ducks; i++) {
        const int x = duck[i].x;  // unsigned bytes: a duck high on the map is above 127
        const int y = duck[i].y;
        if (Within(x - player_x, -5, 5) && Within((y - 1) - player_y, -14, 14)) is_dead++;
    }
    // The caged big duck is harmless.
    if (have_big_duck && Within((big_duck_x + 4) - player_x, -5, 5) &&
        Within((big_duck_y - 5) - player_y, -14, 14)) {
        is_dead++;
    }
}

void FrobRandom() {
    // rand_high and rand_low are one shift register: a new bit enters rand_high at bit 0 and
    // reaches rand_low 24 shifts later. The bit fed in is bit 6 XOR bit 3 of rand_low.
    const uint32_t feedback = ((rand_low >> 6) ^ (rand_low >> 3)) & 1;
    rand_high = (rand_high << 1) | feedback;
    rand_low = static_cast<uint8_t>((rand_low << 1) | ((rand_high >> 24) & 1));
}

int popcount(int v) {
    return __builtin_popcount(static_cast<uint32_t>(v));
}

int DuckSprite(int i) {
    const DuckState &d = duck[i];
    const bool right = d.dir == DIR_RIGHT;
    switch (static_cast<uint32_t>(d.mode)) {
        case DUCK_ON_TILE:
        case DUCK_HALF_WAY: {
            const int step = d.mode;
            if ((d.dir & (DIR_LEFT | DIR_RIGHT)) == 0) return 4 + step;  // climbing
            return (right ? 0 : 2) + step;
        }
        case DUCK_EATING:
        case DUCK_EATING_LAST:
            return right ? 6 : 8;
        case DUCK_EATING + 1:
            return right ? 7 : 9;
        default:
            internal_error("duck mode out of range for a picture");
    }
}
