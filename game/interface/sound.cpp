// Least form until the sound module lands: nothing is spoken.
#include "game/interface/sound.h"

void announce_play(s32 /*announcement*/, s32 /*repeat_delay*/, u8 /*queue*/) {}
void announce_queue_clear() {}
void announce_reset() {}
void announce_queue_update() {}
