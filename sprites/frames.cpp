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
HeldScore held_scores[HELD_SCORES_MAX];
int held_score_count;

namespace {

// The set bits of `s` as `size` x `size` squares from (x, y) (its top-left corner, y upward).
void Blit(BannerFill fill, const Sprite &s, int x, int y, int ink, int size = 1) {
    const int stride = s.width / 8;
    for (int row = 0; row < s.height; row++)
        for (int col = 0; col < s.width; col++)
            if (s.bits[row * stride + col / 8] & (0x80 >> (col % 8)))
                fill(x + size * col, y - size * row, size, size, ink);
}

// The columns a sprite inks, counted from its left edge.
int InkWidth(const Sprite &s) {
    int width = 0;
    const int stride = s.width / 8;
    for (int row = 0; row < s.height; row++)
        for (int col = 0; col < s.width; col++)
            if ((s.bits[row * stride + col / 8] & (0x80 >> (col % 8))) && col + 1 > width)
                width = col + 1;
    return width;
}

// `value` in `digits` digits (leading zeros kept when `zeros`), the first at x, five units apart.
void Number(BannerFill fill, long value, int digits, bool zeros, int x, int y, int ink) {
    for (int i = digits - 1; i >= 0; i--, value /= 10) {
        if (value == 0 && !zeros && i < digits - 1) break;
        Blit(fill, sprite_digit[value % 10], x + 5 * i, y, ink);
    }
}

constexpr int HEADING_HEIGHT = 2 * 9;

int ScoresHeight() {
    return 2 + HEADING_HEIGHT + 3 + SCORES_ROW * held_score_count + 2;
}

}  // namespace

void ScoresBox(int *x, int *y, int *width, int *height) {
    *x = SCORES_X;
    *width = SCORES_WIDTH;
    *height = ScoresHeight();
    // Centred where the pause banner is.
    *y = BANNER_Y - BANNER_HEIGHT / 2 + *height / 2;
}

void ScoresBanner(BannerFill fill, const Sprite &heading) {
    int x, top, width, height;
    ScoresBox(&x, &top, &width, &height);
    fill(x, top, width, height, 0);
    Blit(fill, heading, x + width / 2 - InkWidth(heading), top - 2, 1, 2);
    for (int i = 0; i < held_score_count && i < HELD_SCORES_MAX; i++) {
        const HeldScore &e = held_scores[i];
        const int y = top - 2 - HEADING_HEIGHT - 3 - SCORES_ROW * i;
        // A marked row is inked whole and its letters cut out of it; the labels, inverse video
        // in the score line, are then black with white letters.
        const int ink = e.marked ? 0 : 1;
        if (e.marked) fill(x + 1, y + 1, width - 2, SCORES_ROW, 1);
        Number(fill, i + 1, 2, false, x + 2, y, ink);
        Number(fill, e.score, 8, true, x + 13, y, ink);
        // The labels as in the score line: the number inside the label's box, cut out of it.
        Blit(fill, SPRITE_LEVEL, x + 54, y, ink);
        Number(fill, e.level, e.level > 99 ? 3 : 2, true,
               x + 54 + hud::level_digit_x(e.level > 99 ? 2 : 1) - hud::LEVEL_LABEL_X, y - 1,
               1 - ink);
        if (e.players > 1) {
            Blit(fill, SPRITE_PLAYER, x + 96, y, ink);
            Number(fill, e.player, 1, false, x + 96 + hud::PLAYER_DIGIT_X, y - 1, 1 - ink);
        }
        if (e.assisted) Blit(fill, SPRITE_ASSISTED, x + 131, y, ink);
    }
}

void HeldBanner(BannerFill fill) {
    if (held_banner == HELD_TURN) {
        TurnBanner(fill, current_player + 1);
    } else if (held_banner == HELD_OVER) {
        ScoresBanner(fill, SPRITE_BEST);
    } else if (held_score_count > 0) {
        ScoresBanner(fill, SPRITE_PAUSED);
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
