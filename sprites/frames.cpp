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

void TurnBanner(BannerFill fill, int player) {
    fill(TURN_BANNER_X, BANNER_Y, TURN_BANNER_WIDTH, BANNER_HEIGHT, 0);
    const Sprite &s = SPRITE_PLAYER;
    const int stride = s.width / 8;
    for (int row = 0; row < s.height; row++) {
        for (int col = 0; col < s.width; col++) {
            if (!(s.bits[row * stride + col / 8] & (0x80 >> (col % 8)))) continue;
            fill(TURN_BANNER_X + 2 + 2 * col, BANNER_Y - 2 - 2 * row, 2, 2, 1);
        }
    }
    // The number cut out of the label's box where the score line puts it: 27 units right of the
    // label's edge, a row below its top.
    const Sprite &d = sprite_digit[player < 0 || player > 9 ? 0 : player];
    const int dstride = d.width / 8;
    for (int row = 0; row < d.height; row++) {
        for (int col = 0; col < d.width; col++) {
            if (!(d.bits[row * dstride + col / 8] & (0x80 >> (col % 8)))) continue;
            fill(TURN_BANNER_X + 2 + 2 * (27 + col), BANNER_Y - 2 - 2 * (1 + row), 2, 2, 0);
        }
    }
}

int held_banner = HELD_PAUSED;

void HeldBanner(BannerFill fill) {
    if (held_banner == HELD_TURN) {
        TurnBanner(fill, current_player + 1);
    } else {
        PausedBanner(fill);
    }
}
