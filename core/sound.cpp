// STUB: sound effects are being written.
#include "coopwell.h"
void MakeSound() {}
void beep(int pitch) { sound_start(pitch, 1); }
void squidge(int kind) { sound_start(kind, 0); }
