// Least form until the sound heap module lands: no bank is ever loaded.
#include "game/interface/sndheap.h"

void sound_banks_close() {}
s32 sound_banks_load(u8* /*heap*/, u32 /*heap_size*/, const char* /*sound_path*/, const char* /*speech_path*/,
                     s32 /*sample_kind*/) {
    return 0;
}
void sound_heap_lock_playing() {}
