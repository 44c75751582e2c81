// The game's sound effects: a tone that follows the farmer, pitched by what he is doing, and a
// noise burst when he picks something up. The synthesiser renders them; the game only starts
// them and never waits for or stops one.
#include "coopwell.h"

// A frame run again to rebuild a state (QuietFrame) has been heard already: it starts nothing.
void beep(int pitch) {
    if (!quiet_frame) sound_start(pitch, 1);
}

void squidge(int kind) {
    if (!quiet_frame) sound_start(kind, 0);
}

void MakeSound() {
    if (move_x == 0 && move_y == 0) return;
    // Every second frame only, so each blip can be heard as one. duck_timer has not yet been
    // advanced this frame, so the first frame of a level sounds.
    if (duck_timer & 1) return;
    switch (player_mode) {
        case MODE_WALK:
            beep(64);
            break;
        case MODE_LADDER:
            beep(96);
            break;
        case MODE_JUMP:
            // Rises with the arc to its top at player_fall 10, then falls again.
            if (player_fall <= 10)
                beep(150 + 2 * player_fall);
            else
                beep(190 - 2 * player_fall);
            break;
        case MODE_FALL:
            beep(110 - 2 * player_fall);
            break;
        case MODE_LIFT:
            // The lift's own rise is not the farmer's doing: only walking on it sounds.
            if (move_x != 0) beep(100);
            break;
        default:
            internal_error("MakeSound: player_mode out of range");
    }
}
