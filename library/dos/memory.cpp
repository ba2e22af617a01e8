/*
 * Tracks heap blocks in a fixed set of records and maps 32-bit addresses onto registered memory
 * regions. Each block takes a record from the free list to the used list and freeing it moves the
 * record back, so a walk of the used list can find a block's size or release them all.
 * _ztMemAllocation carries the running total against which new requests are measured. The region
 * table is separate from the pool: callers register a base, pack its number with an offset, and
 * turn that back into a pointer when they need the memory.
 */
#include "library/dos/memory.h"

#include "platform/machine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

_CMemory _ztMemory;
// Sum of the sizes asked for, without the rounding Alloc adds.
u32 _ztMemAllocation = 0;
s32 _ztMemoryAvailable[5] = {};
static bool _setup = false;
static u32 _resets = 0;

namespace {
// Conventional memory is the first 640 KB; blocks of that size or more cannot be had there.
constexpr u32 kLowMemoryLimit = 0xA0000;
} // namespace

_CMemory::_CMemory() {
    for (int i = 0; i < kRecords; ++i) {
        records_[i] = {i + 1 < kRecords ? &records_[i + 1] : nullptr, nullptr, 0, 0};
    }
    free_ = &records_[0];
}

_CMemory::~_CMemory() {
    ReleaseAll();
}

u8* _CMemory::Alloc(u32 size, u32 low) {
    if (size == 0 || free_ == nullptr) return nullptr;
    // The machine's free memory: what is handed out already and the new block must fit.
    const u64 limit = platform::memory_limit();
    // A limit of 0 means no limit. The sum is taken in 64 bits, so a huge request cannot wrap
    // round to a small total and pass.
    if (limit && static_cast<u64>(_ztMemAllocation) + size > limit) return nullptr;
    u8* block = nullptr;
    u16 selector = 0;
    if (low) {
        // There is no real-mode memory here: a low block is ordinary memory that keeps
        // the limits of conventional memory, and a non-zero selector marks its kind.
        if (size >= kLowMemoryLimit) return nullptr;
        // Whole 16-byte paragraphs: 17 bytes take (17 + 15) / 16 = 2, or 32 bytes.
        const u32 paragraphs = (size + 15) / 16;
        block = static_cast<u8*>(std::calloc(paragraphs, 16));
        if (!block) return nullptr;
        selector = 1;
    } else {
        // Rounds up to a multiple of 32, so 33 becomes 64; in 64 bits a size near 4 GB does not
        // wrap to 0.
        const u64 rounded = (static_cast<u64>(size) + 31) & ~static_cast<u64>(31);
        block = static_cast<u8*>(std::calloc(1, rounded));
        if (!block) return nullptr;
    }
    Record* r = free_;
    free_ = r->next;
    r->address = block;
    r->size = size;
    r->selector = selector;
    r->next = used_;
    used_ = r;
    _ztMemAllocation += size;
    return block;
}

int _CMemory::Free(void* block) {
    if (block == nullptr) return 1;
    // link points at the pointer that leads to the record, so the head of the list is unlinked
    // like any other. Only a block's start address matches; a pointer into its middle gives 0.
    Record** link = &used_;
    while (*link && (*link)->address != block) link = &(*link)->next;
    Record* r = *link;
    if (!r) return 0;
    *link = r->next;
    _ztMemAllocation -= r->size;
    std::free(r->address);
    r->address = nullptr;
    r->size = 0;
    r->selector = 0;
    r->next = free_;
    free_ = r;
    return 1;
}

void _CMemory::ReleaseAll() {
    while (used_) Free(used_->address);
}

// Subtracts before comparing, so the end of a block is not computed and cannot overflow. In a
// block of 100 bytes, a pointer 30 in gives 70 and one just past the end does not match.
u32 _CMemory::Remaining(const void* pointer) const {
    const auto p = reinterpret_cast<std::uintptr_t>(pointer);
    for (const Record* r = used_; r; r = r->next) {
        const auto a = reinterpret_cast<std::uintptr_t>(r->address);
        if (p >= a && p - a < r->size) return static_cast<u32>(r->size - (p - a));
    }
    return 0;
}

int _CMemory::blocks_in_use() const {
    int n = 0;
    for (const Record* r = used_; r; r = r->next) ++n;
    return n;
}

void* ZtMemoryAlloc(u32 size) {
    return _ztMemory.Alloc(size, 0);
}
void* ZtMemoryAllocLow(u32 size) {
    return _ztMemory.Alloc(size, 1);
}
int ZtMemoryFree(void* block) {
    return _ztMemory.Free(block) ? 1 : -1;
}
u32 ZtMemoryBlockRemaining(const void* pointer) {
    return pointer ? _ztMemory.Remaining(pointer) : 0;
}

int ZtMemorySetup() {
    if (!_setup) {
        _ztMemAllocation = 0;
        _setup = true;
    }
    return 1;
}

int ZtMemoryReset() {
    _setup = false;
    _ztMemory.ReleaseAll();
    _ztMemAllocation = 0;
    ++_resets;
    return 1;
}

u32 ZtMemoryResetCount() {
    return _resets;
}

int ZtMemoryGrow() {
    return -1;
}
int ZtMemoryShrink() {
    return -1;
}

int ZtMemoryCheck() {
    _ztMemoryAvailable[0] = 0;
    _ztMemoryAvailable[1] = 0;
    _ztMemoryAvailable[2] = static_cast<s32>(_ztMemAllocation);
    _ztMemoryAvailable[3] = 0;
    _ztMemoryAvailable[4] = -1;
    return -1;
}

void ZtMemoryCopy(void* destination, const void* source, u32 count) {
    std::memcpy(destination, source, count);
}
void ZtMemorySet(void* destination, u8 value, u32 count) {
    std::memset(destination, value, count);
}

namespace {
struct Region {
    const u8* base;
    u32 size;
};
Region regions[256];
} // namespace

// The first pass looks for the base, so that one base keeps one number; only the second takes a
// free slot. Slot 0 is skipped because region 0 stands for the null address.
u8 ZtAddressRegister(const void* base, u32 size) {
    if (!base || size > kZtRegionSize) return 0;
    for (int r = 1; r < 256; ++r) {
        if (regions[r].base == base) {
            if (size > regions[r].size) regions[r].size = size;
            return static_cast<u8>(r);
        }
    }
    for (int r = 1; r < 256; ++r) {
        if (!regions[r].base) {
            regions[r] = {static_cast<const u8*>(base), size};
            return static_cast<u8>(r);
        }
    }
    return 0;
}

void ZtAddressUnregister(u8 region) {
    if (region) regions[region] = {nullptr, 0};
}

void ZtAddressRebase(u8 region, const void* new_base) {
    if (region && regions[region].base) regions[region].base = static_cast<const u8*>(new_base);
}

u8* ZtAddressToPointer(ZtAddress address) {
    // 0x03000010 splits into region 3 and offset 16.
    const u32 region = address >> 24;
    const u32 offset = address & (kZtRegionSize - 1);
    if (region == 0 || !regions[region].base || offset >= regions[region].size) return nullptr;
    return const_cast<u8*>(regions[region].base + offset);
}

ZtAddress ZtAddressOf(const void* pointer) {
    const u8* p = static_cast<const u8*>(pointer);
    for (u32 r = 1; r < 256; ++r) {
        const Region& g = regions[r];
        if (g.base && p >= g.base && p < g.base + g.size) return (r << 24) | static_cast<u32>(p - g.base);
    }
    return 0;
}

ZtAddress ZtAddressMake(u8 region, u32 offset) {
    return (static_cast<u32>(region) << 24) | (offset & (kZtRegionSize - 1));
}
