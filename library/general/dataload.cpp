/*
 * Turns each list entry into one memory block: the old block is freed, the hook supplies a name,
 * memory is allocated and filled, and only then are the caller's pointers set. A list run counts
 * failures and carries on. Ownership is tracked through the caller's start variable, which must
 * hold null or a live block before a load.
 */
#include "library/general/dataload.h"

#include "library/dos/files.h"
#include "library/dos/memory.h"
#include "library/general/log.h"

ZtDataLoadFilenameFunction modify_data_load_filename_function = _defaultModifyDataLoadFilename;

const char* _defaultModifyDataLoadFilename(ZkLoadFiles* entry) {
    return entry->name;
}

void ZtDataLoadSetModifyFilenameFunction(ZtDataLoadFilenameFunction hook) {
    modify_data_load_filename_function = hook ? hook : _defaultModifyDataLoadFilename;
}

namespace {

void clear_pointers(ZkLoadFiles* entry) {
    if (entry->start) *entry->start = nullptr;
    if (entry->end) *entry->end = nullptr;
}

} // namespace

s32 ZtDataLoad(ZkLoadFiles* entry) {
    void* (*allocate)(u32) = (entry->flags & kZtDataLowMemory) ? ZtMemoryAllocLow : ZtMemoryAlloc;
    ZtDataFree(entry);
    if (!entry->start) return kZtDataFileFailed;
    // Forces a terminator, since the hook and the file calls read the name as a string; at most 27
    // characters survive.
    entry->name[sizeof entry->name - 1] = '\0';
    const char* name = modify_data_load_filename_function(entry);
    if (!name) name = entry->name;
    u8* block;
    // The hook's result is tested, not the entry's own name, so a hook must keep a leading '*' in
    // front.
    if (name[0] == '*') {
        block = static_cast<u8*>(allocate(entry->length));
        if (!block) return kZtDataAllocationFailed;
    } else {
        const s32 length = ZtFileLengthRnc(name);
        if (length <= 0) {
            entry->length = 0;
            return kZtDataFileFailed;
        }
        entry->length = static_cast<u32>(length);
        // A 1000-byte file gets a 1512-byte block, yet end is set to block + 1000.
        const u32 room = static_cast<u32>(length) + kZtDataUnpackRoom;
        block = static_cast<u8*>(allocate(room));
        if (!block) return kZtDataAllocationFailed;
        // A short or failed read gives the block back here, because the caller's variable does not
        // point to it yet.
        if (ZtFileLoadAtBounded(name, block, room) != length) {
            ZtMemoryFree(block);
            clear_pointers(entry);
            entry->length = 0;
            return kZtDataFileFailed;
        }
    }
    *entry->start = block;
    if (entry->end) *entry->end = block + entry->length;
    return 1;
}

u16 ZtDataLoadAll(ZkLoadFiles* list) {
    ZtErrorLog("ZtDataLoadAll");
    if (!list) return 0;
    // All old blocks go back first, so the new ones need not fit beside them.
    for (ZkLoadFiles* e = list; e->start; ++e) ZtDataFree(e);
    u16 failed = 0;
    for (ZkLoadFiles* e = list; e->start; ++e) {
        const s32 result = ZtDataLoad(e);
        if (result == kZtDataAllocationFailed) {
            ZtDebugString("ERROR: Allocation %s.\n", e->name);
        } else if (result == kZtDataFileFailed) {
            ZtDebugString("ERROR: File %s.\n", e->name);
        }
        if (result != 1) ++failed;
    }
    return failed;
}

s32 ZtDataFree(ZkLoadFiles* entry) {
    if (entry->start && *entry->start) {
        ZtMemoryFree(*entry->start);
        clear_pointers(entry);
    }
    return 1;
}

s32 ZtDataFreeAll(ZkLoadFiles* list) {
    if (!list) return 1;
    for (ZkLoadFiles* e = list; e->start; ++e) ZtDataFree(e);
    return 1;
}
