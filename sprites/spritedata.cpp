// STUB: the sprite art is being drawn.
#include "sprites.h"
#define S(name, w, h) const Sprite name = {w, h, {}};
S(SPRITE_WALL, 8, 8) S(SPRITE_LADDER, 8, 8) S(SPRITE_EGG, 8, 8) S(SPRITE_GRAIN, 8, 8)
S(SPRITE_LIFT, 16, 4) S(SPRITE_PLAYER_R, 8, 16) S(SPRITE_PLAYER_R2, 8, 16)
S(SPRITE_PLAYER_R3, 8, 16) S(SPRITE_PLAYER_L, 8, 16) S(SPRITE_PLAYER_L2, 8, 16)
S(SPRITE_PLAYER_L3, 8, 16) S(SPRITE_PLAYER_UP, 8, 16) S(SPRITE_PLAYER_UP2, 8, 16)
S(SPRITE_PLAYER_UP3, 8, 16) S(SPRITE_BIGDUCK_R1, 16, 24) S(SPRITE_BIGDUCK_R2, 16, 24)
S(SPRITE_BIGDUCK_L1, 16, 24) S(SPRITE_BIGDUCK_L2, 16, 24) S(SPRITE_CAGE_CLOSED, 24, 48)
S(SPRITE_CAGE_OPEN, 24, 48) S(SPRITE_DUCK_R, 8, 20) S(SPRITE_DUCK_R2, 8, 20)
S(SPRITE_DUCK_L, 8, 20) S(SPRITE_DUCK_L2, 8, 20) S(SPRITE_DUCK_UP, 8, 20)
S(SPRITE_DUCK_UP2, 8, 22) S(SPRITE_DUCK_EAT_R, 16, 20) S(SPRITE_DUCK_EAT_R2, 16, 20)
S(SPRITE_DUCK_EAT_L, 16, 20) S(SPRITE_DUCK_EAT_L2, 16, 20) S(SPRITE_SCORE, 24, 9)
S(SPRITE_BLANK, 32, 9) S(SPRITE_PLAYER, 32, 9) S(SPRITE_LEVEL, 40, 9) S(SPRITE_BONUS, 48, 9)
S(SPRITE_TIME, 40, 9) S(SPRITE_HAT, 8, 3)
const Sprite sprite_digit[10] = {{8, 7, {}}, {8, 7, {}}, {8, 7, {}}, {8, 7, {}}, {8, 7, {}},
                                 {8, 7, {}}, {8, 7, {}}, {8, 7, {}}, {8, 7, {}}, {8, 7, {}}};
const Sprite *const sprite_duck[10] = {&SPRITE_DUCK_R,     &SPRITE_DUCK_R2,    &SPRITE_DUCK_L,
                                       &SPRITE_DUCK_L2,    &SPRITE_DUCK_UP,    &SPRITE_DUCK_UP2,
                                       &SPRITE_DUCK_EAT_R, &SPRITE_DUCK_EAT_R2, &SPRITE_DUCK_EAT_L,
                                       &SPRITE_DUCK_EAT_L2};
const Sprite *const sprite_player_r[4] = {&SPRITE_PLAYER_R, &SPRITE_PLAYER_R2, &SPRITE_PLAYER_R,
                                          &SPRITE_PLAYER_R3};
const Sprite *const sprite_player_l[4] = {&SPRITE_PLAYER_L, &SPRITE_PLAYER_L2, &SPRITE_PLAYER_L,
                                          &SPRITE_PLAYER_L3};
const Sprite *const sprite_player_up[4] = {&SPRITE_PLAYER_UP, &SPRITE_PLAYER_UP2,
                                           &SPRITE_PLAYER_UP, &SPRITE_PLAYER_UP3};
