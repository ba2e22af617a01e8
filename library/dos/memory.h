// The library's memory pool: every block it hands out is tracked (at most 256 at a
// time), comes zero-filled, and all of them can be given back at once at shut-down.
#pragma once

#include "platform/types.h"

class _CMemory {
public:
    static constexpr int kRecords = 256;

    _CMemory();
    ~_CMemory();
    _CMemory(const _CMemory&) = delete;
    _CMemory& operator=(const _CMemory&) = delete;

    u8* Alloc(u32 size, u32 low);
    int Free(void* block); // 1 freed (or null), 0 not the pool's
    void ReleaseAll();

    int blocks_in_use() const;

private:
    struct Record {
        Record* next;
        u8* address;
        u32 size;
        u16 selector;
    };
    Record records_[kRecords];
    Record* free_ = nullptr;
    Record* used_ = nullptr;
};

extern _CMemory _ztMemory;
extern u32 _ztMemAllocation;
extern s32 _ztMemoryAvailable[5];

void* ZtMemoryAlloc(u32 size);
void* ZtMemoryAllocLow(u32 size);
int ZtMemoryFree(void* block);
int ZtMemorySetup();
int ZtMemoryReset();
int ZtMemoryGrow();
int ZtMemoryShrink();
int ZtMemoryCheck();
void ZtMemoryCopy(void* destination, const void* source, u32 count);
void ZtMemorySet(void* destination, u8 value, u32 count);
