// STUB: the synthesiser is being written.
#include "coopwell.h"
const int period_lookup[256] = {};
int16_t next_buffer[MIX_SAMPLES];
int tone_period[2], tone_cycles[2], tone_level[2], tone_pos[2], tone_len[2];
int seed = 0x4000;
void sound_start(int, int) {}
void mix_buffer() {}
int get_noise() { return 0; }
