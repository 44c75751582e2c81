// Score, bonus and timer: decimal counters held one digit per byte, most significant first, and
// changed digit by digit so that a drawing front-end can redraw just the digits that changed.
#include "coopwell.h"

void ScoreChange(int digit, int old_value, int new_value) {
    all_player_data[current_player].score[digit] = static_cast<uint8_t>(new_value);
    if (raster) raster->DrawScore(digit, old_value, new_value);
}

void AddScore(int digit, int amount) {
    uint8_t *score = all_player_data[current_player].score;
    // A carry out of digit 0 is dropped: the score wraps to zero.
    while (digit >= 0) {
        int old = score[digit];
        int n = old + amount;
        // Callers add at digit 5 or 6, so digit 3 is only reached by a carry: one extra life
        // every 10000 points.
        if (digit == 3) extra_life++;
        if (n <= 9) {
            ScoreChange(digit, old, n);
            return;
        }
        ScoreChange(digit, old, n - 10);
        digit--;
        amount = 1;
    }
}

// Counts a three-digit decimal counter down by one, units first, redrawing each digit it touches.
// The caller guarantees the counter is at least 001, so the borrow never passes digit 0.
static void CountDown(uint8_t *digits, void (*draw)(int)) {
    for (int d = 2;; d--) {
        if (draw) draw(d);
        int borrow = digits[d] == 0;
        digits[d] = borrow ? 9 : digits[d] - 1;
        if (draw) draw(d);
        if (!borrow) break;
    }
}

void ReduceBonus() {
    CountDown(bonus, raster ? raster->DrawBonus : nullptr);
    if (bonus[0] + bonus[1] + bonus[2] == 0) zero_bonus = 1;
}

void TimerStep() {
    if (bonus_hold) {
        bonus_hold--;
        return;
    }
    // The life already ended when the timer reached 000; never count below it.
    if (timer_ticks[0] + timer_ticks[1] + timer_ticks[2] == 0) return;
    CountDown(timer_ticks, raster ? raster->DrawTimer : nullptr);
    if (timer_ticks[0] + timer_ticks[1] + timer_ticks[2] == 0) {
        // Out of time: it costs a life, as a duck does.
        is_dead++;
        return;
    }
    if ((timer_ticks[2] == 0 || timer_ticks[2] == 5) && !zero_bonus) ReduceBonus();
}
