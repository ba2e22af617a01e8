// The sound heap and the sound bank files.
#pragma once

#include "base/types.h"
#include "library/sound/sound.h"

// SoundBankFileEntry, the directory entry of the banks, is the sound library's.

void sound_banks_close();
// Nonzero on success, 0 on failure (the caller then frees the heap and disables sound).
s32 sound_banks_load(u8* heap, u32 heap_size, const char* sound_path, const char* speech_path,
                     s32 sample_kind);
void sound_heap_lock_playing();
