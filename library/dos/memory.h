// The library's memory pool: every block it hands out is tracked (at most 256 at a
// time), comes zero-filled, and all of them can be given back at once at shut-down.
#pragma once

#include "base/types.h"

class _CMemory {
  public:
    static constexpr int kRecords = 256;

    _CMemory();
    ~_CMemory();
    _CMemory(const _CMemory&) = delete;
    _CMemory& operator=(const _CMemory&) = delete;

    u8* Alloc(u32 size, u32 low);
    int Free(void* block);                    // 1 freed (or null), 0 not the pool's
    u32 Remaining(const void* pointer) const; // see ZtMemoryBlockRemaining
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
// The bytes from the pointer to the end of the pool's block that holds it (its size as
// asked for), or 0 when no block of the pool holds it.
u32 ZtMemoryBlockRemaining(const void* pointer);
int ZtMemorySetup();
int ZtMemoryReset();
// How many times the pool was given back whole (ZtMemoryReset): a block handed out before a
// later reset is gone, whatever the pool hands out since.
u32 ZtMemoryResetCount();
int ZtMemoryGrow();
int ZtMemoryShrink();
int ZtMemoryCheck();
void ZtMemoryCopy(void* destination, const void* source, u32 count);
void ZtMemorySet(void* destination, u8 value, u32 count);

// 32-bit library addresses. Records that are file formats hold addresses in 32 bits
// (a sprite's data, for one). Such an address names a registered region of memory in its
// top byte (1..255; 0 is null) and an offset of up to 16 MB into it in the low 24 bits.
// A region is registered once for a block (a sprite sheet's data file, the graphics heap)
// and unregistered before the block goes.
using ZtAddress = u32;
constexpr u32 kZtRegionSize = 1u << 24;

// Registers [base, base + size) and returns its region number (1..255), or 0 when no region
// is free or the size is over 16 MB. Registering a base that is registered already returns
// its region again (with the larger size).
u8 ZtAddressRegister(const void* base, u32 size);
void ZtAddressUnregister(u8 region);
// Moves a region to a new base (a block that slid); its addresses stay valid.
void ZtAddressRebase(u8 region, const void* new_base);
// The pointer an address names, or null (null address, unknown region, offset out of range).
u8* ZtAddressToPointer(ZtAddress address);
// The address of a pointer inside a registered region, or 0.
ZtAddress ZtAddressOf(const void* pointer);
ZtAddress ZtAddressMake(u8 region, u32 offset);
