// The farmer's frame rule, shared by both 2D front-ends.
#include "coopwell.h"
#include "sprites.h"

const Sprite *PlayerSprite() {
    const Sprite *const *table = player_face == FACE_UP     ? sprite_player_up
                                 : player_face == FACE_LEFT ? sprite_player_l
                                                   : sprite_player_r;
    return table[PlayerStep()];
}
