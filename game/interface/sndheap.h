// The sound heap and the sound bank files.
#pragma once

#include <cstddef>

#include "platform/types.h"

VORLAK_PACKED_BEGIN

// A directory entry of SOUND.DAT and MUSIC.DAT (32 bytes).
struct SoundBankFileEntry {
    u8 field_0[18];
    u32 data_offset; // 18: offset of the file image in the bank's data block
    u8 field_22[10];
};

VORLAK_PACKED_END

static_assert(sizeof(SoundBankFileEntry) == 32);
static_assert(offsetof(SoundBankFileEntry, data_offset) == 18);

void sound_banks_close();
// Nonzero on success, 0 on failure (the caller then frees the heap and disables sound).
s32 sound_banks_load(u8* heap, u32 heap_size, const char* sound_path, const char* speech_path,
                     s32 sample_kind);
void sound_heap_lock_playing();
