// Data-set loading: a list of entries, each naming a file (or, with a name beginning
// with '*', only a size) and the caller's pointer variables that receive the block.
// Loading a list frees what it held, allocates a zero-filled block per entry from the
// library's memory pool, loads (and unpacks) its file and sets the caller's pointers.
#pragma once

#include "base/types.h"

// One entry; a list ends with an entry whose start is null.
struct ZkLoadFiles {
    char name[28]; // file name, or "*NAME": allocate length bytes only
    u8** start;    // receives the block (null ends the list)
    u8** end;      // receives block + loaded length, or null
    u32 length;    // "*" entries: bytes to allocate; files: the loaded length is written here
    u32 flags;     // kZtDataLowMemory: allocate with ZtMemoryAllocLow
};

constexpr u32 kZtDataLowMemory = 0x01;
// Results of ZtDataLoad.
constexpr s32 kZtDataAllocationFailed = -100;
constexpr s32 kZtDataFileFailed = -101;
// Room a file block has beyond the loaded length, for unpacking in place.
constexpr u32 kZtDataUnpackRoom = 512;

// The file-name hook: the name to load for an entry. The default returns the entry's own
// name; the game installs one that puts its install path in front of file names.
using ZtDataLoadFilenameFunction = const char* (*)(ZkLoadFiles* entry);
extern ZtDataLoadFilenameFunction modify_data_load_filename_function;
const char* _defaultModifyDataLoadFilename(ZkLoadFiles* entry);
void ZtDataLoadSetModifyFilenameFunction(ZtDataLoadFilenameFunction hook); // null: the default

s32 ZtDataLoad(ZkLoadFiles* entry);   // 1, -100 or -101
u16 ZtDataLoadAll(ZkLoadFiles* list); // number of entries that failed
s32 ZtDataFree(ZkLoadFiles* entry);   // 1
s32 ZtDataFreeAll(ZkLoadFiles* list); // 1
