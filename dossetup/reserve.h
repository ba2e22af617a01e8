// The conventional memory the real-mode sound drivers will need: reserved at program
// start, so that nothing else takes it, and released just before the drivers load.
#pragma once

#include "base/types.h"

struct DosReserve {
    u16 segment;
    u16 selector;
    u8* bodge_ptr; // the block, or null when nothing is reserved
};
extern DosReserve reserve;

constexpr u32 kSoundDriverReserveBytes = 128000;

// 128,000 bytes (8,000 paragraphs); nothing is kept when DOS has not got them.
void ReserveSoundDriverMemory();
// Frees the reserve if it is still held.
void FreeSoundDriverMemory();
// The block of size bytes (rounded up to paragraphs), or null; its segment and selector.
u8* allocDOS(u32 size, u16* segment, u16* selector);
void freeDOS(u16 selector);
