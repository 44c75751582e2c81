// The farmer's frame rule, shared by both 2D front-ends.
#include "coopwell.h"
#include "hud.h"
#include "sprites.h"

const Sprite *PlayerSprite() {
    static const Sprite *const *const tables[3] = {sprite_player_r, sprite_player_l,
                                                   sprite_player_up};
    return tables[FarmerTable()][PlayerStep()];
}

void PausedBanner(BannerFill fill) {
    fill(BANNER_X, BANNER_Y, BANNER_WIDTH, BANNER_HEIGHT, 0);
    const Sprite &s = SPRITE_PAUSED;
    const int stride = s.width / 8;
    for (int row = 0; row < s.height; row++) {
        for (int col = 0; col < s.width; col++) {
            if (!(s.bits[row * stride + col / 8] & (0x80 >> (col % 8)))) continue;
            fill(BANNER_X + 2 + 2 * col, BANNER_Y - 2 - 2 * row, 2, 2, 1);
        }
    }
}
