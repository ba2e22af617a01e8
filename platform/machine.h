// Facts of the machine that the game reads itself: the processor's identification and
// how much memory it may have.
#pragma once

#include "base/types.h"

namespace platform {

struct CpuId {
    bool present;    // the processor identifies itself
    char vendor[13]; // 12 characters and a zero
    u32 signature;   // leaf 1 eax: family in bits 8-11
    u32 features;    // leaf 1 edx
};

// The processor's identification. VORLAK_CPU_FAMILY=N makes it a processor of that family
// (0: one that cannot identify itself), for trying the game's older-machine paths.
CpuId cpu_identify();

// The most memory the library may hand out at once, in bytes; 0 = no limit.
// VORLAK_MEMORY_KB sets it (the PC's free memory).
u64 memory_limit();
void set_memory_limit(u64 bytes); // tests

} // namespace platform
