/*
 * Holds one block of DOS memory in a global until the sound drivers need it.
 */
#include "dossetup/reserve.h"

#include "platform/dos_memory.h"

DosReserve reserve;

u8* allocDOS(u32 size, u16* segment, u16* selector) {
    // Rounds up to 16-byte paragraphs: 17 bytes take 2.
    const platform::DosBlock b = platform::dos_memory_allocate((size + 15) / 16);
    *segment = b.segment;
    *selector = b.selector;
    return b.memory;
}

void freeDOS(u16 selector) {
    platform::dos_memory_free(selector);
}

void ReserveSoundDriverMemory() {
    reserve.bodge_ptr = allocDOS(kSoundDriverReserveBytes, &reserve.segment, &reserve.selector);
}

void FreeSoundDriverMemory() {
    if (!reserve.bodge_ptr) return;
    freeDOS(reserve.selector);
    // Clearing the record makes a second call harmless.
    reserve = DosReserve{};
}
