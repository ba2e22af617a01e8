// Conventional memory: the blocks below 1 MB that DOS hands out in paragraphs of 16 bytes
// (the DOS extender's allocate and free of DOS memory). The machine has 640 KB of it, of
// which 560 KB are free for programs; a request beyond what is left fails, as DOS's does.
#pragma once

#include "base/types.h"

namespace platform {

struct DosBlock {
    u16 segment;  // paragraph address
    u16 selector; // names the block for freeing; 0 = none
    u8* memory;   // the block's bytes, or null when the request failed
};

constexpr u32 kConventionalFreeParagraphs = 560 * 1024 / 16;

// Allocates paragraphs x 16 bytes (zeroed); memory is null when there is not enough left.
DosBlock dos_memory_allocate(u32 paragraphs);
// Frees the block of that selector; false when no block has it.
bool dos_memory_free(u16 selector);
// Paragraphs still free.
u32 dos_memory_available();

} // namespace platform
