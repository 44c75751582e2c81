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

// One decimal digit of the core's counters.
static const Sprite &Digit(int d) {
    if (d < 0 || d > 9) internal_error("a counter digit outside 0..9");
    return sprite_digit[d];
}

void ScoreLine(ScorePiece piece, void *context) {
    using namespace hud;
    // The fixed parts first, as coopwell-gl lays them out with a level.
    piece(SPRITE_SCORE, SCORE_LABEL_X, SCORE_LABEL_Y, INK_PURPLE, context);
    piece(SPRITE_BLANK, player_box_x(current_player), SCORE_LABEL_Y, INK_PURPLE, context);
    piece(SPRITE_PLAYER, PLAYER_LABEL_X, LINE2_LABEL_Y, INK_PURPLE, context);
    piece(Digit(current_player + 1), PLAYER_DIGIT_X, LINE2_DIGIT_Y, INK_BLACK, context);
    piece(SPRITE_LEVEL, LEVEL_LABEL_X, LINE2_LABEL_Y, INK_PURPLE, context);
    const int n = current_level + 1;
    piece(Digit(n % 10), level_digit_x(0), LINE2_DIGIT_Y, INK_BLACK, context);
    // Always: level 5 reads 05.
    piece(Digit((n / 10) % 10), level_digit_x(1), LINE2_DIGIT_Y, INK_BLACK, context);
    if (n >= 100) piece(Digit((n / 100) % 10), level_digit_x(2), LINE2_DIGIT_Y, INK_BLACK, context);
    piece(SPRITE_BONUS, BONUS_LABEL_X, LINE2_LABEL_Y, INK_PURPLE, context);
    // The bonus counts in tens.
    piece(Digit(0), bonus_digit_x(3), LINE2_DIGIT_Y, INK_BLACK, context);
    piece(SPRITE_TIME, TIME_LABEL_X, LINE2_LABEL_Y, INK_PURPLE, context);

    // Then what changes in play: every player's score (score[0] and score[1] never show) and
    // hats, the bonus and the time.
    for (int p = 0; p < num_players; p++) {
        const PlayerData &data = all_player_data[p];
        const ScoreInk ink = p == current_player ? INK_BLACK : INK_PURPLE;
        for (int i = 0; i < SCORE_DIGITS; i++)
            piece(Digit(data.score[2 + i]), score_digit_x(p, i), SCORE_DIGIT_Y, ink, context);
        const int hats = data.lives < MAX_HATS ? data.lives : MAX_HATS;
        for (int k = 0; k < hats; k++) piece(SPRITE_HAT, hat_x(p, k), HAT_Y, INK_YELLOW, context);
    }
    for (int i = 0; i < 3; i++)
        piece(Digit(bonus[i]), bonus_digit_x(i), LINE2_DIGIT_Y, INK_BLACK, context);
    for (int i = 0; i < 3; i++)
        piece(Digit(timer_ticks[i]), timer_digit_x(i), LINE2_DIGIT_Y, INK_BLACK, context);
}
