// The movable-block heap manager: one block of memory holds a header, an array of block
// descriptors and the arena. Blocks are placed first fit in address order, the least
// recently used unlocked block is thrown out when room is needed, and blocks slide down to
// close gaps. A user holds a block's descriptor (its handle), never its address: the data
// of a block moves whenever the block slides, so its address is read again through the
// handle (heapmgr_block_data) each time it is used.
//
// Addresses and links inside the heap's memory are 32-bit offsets from the start of that
// memory (the header), 0 meaning none; no native pointer is stored in it, so the layout is
// the same on every machine and the memory may be moved or copied whole. Descriptors
// never move, so a HeapBlock pointer stays a valid handle until the block is freed.
#pragma once

#include "base/types.h"

#include <cstddef>

VORLAK_PACKED_BEGIN

// Flags of a HeapBlock; a descriptor with no flags is free.
constexpr u8 kHeapBlockUsed = 0x01;
constexpr u8 kHeapBlockLocked = 0x02; // never thrown out
constexpr u8 kHeapBlockFixed = 0x04;  // never moved

struct HeapBlock {
    u32 address; // offset of the data from the heap's start
    u32 size;
    u8 flags;
    u8 reserved;
    u16 owner;           // set by the user; returned when the block is freed
    u32 prev_by_address; // descriptor offsets, 0 = none
    u32 next_by_address;
    u32 older; // previous (less recently used) block
    u32 newer; // next (more recently used) block
};

struct Heap {
    u32 arena_start; // offsets from the heap's start
    u32 arena_end;   // one past the last byte
    s32 arena_size;
    s32 descriptor_count;
    s32 blocks_in_use;
    s32 bytes_in_use;
    u32 first_block; // by address
    u32 oldest;      // least recently used
    u32 newest;      // most recently used
};

VORLAK_PACKED_END

static_assert(sizeof(HeapBlock) == 28);
static_assert(offsetof(HeapBlock, size) == 4);
static_assert(offsetof(HeapBlock, flags) == 8);
static_assert(offsetof(HeapBlock, owner) == 10);
static_assert(offsetof(HeapBlock, prev_by_address) == 12);
static_assert(offsetof(HeapBlock, newer) == 24);
static_assert(sizeof(Heap) == 36);
static_assert(offsetof(Heap, arena_size) == 8);
static_assert(offsetof(Heap, first_block) == 24);
static_assert(offsetof(Heap, newest) == 32);

// Sets a heap up over `size` bytes of memory with room for `descriptors` blocks; the
// header and the descriptors are cleared. Nil when the size is not at least
// 37 + 28 x descriptors (or over 2 GB).
Heap* heapmgr_init(void* memory, u32 size, s32 descriptors);
// A new block of `size` bytes, the most recently used; nil when the arena's free bytes are
// too few, every descriptor is in use or no gap is large enough.
HeapBlock* heapmgr_alloc(Heap* heap, u32 size);
// Makes the block the most recently used.
void heapmgr_touch(Heap* heap, HeapBlock* block);
// Frees the least recently used unlocked block; its owner index, or -1 when there is none.
s32 heapmgr_free_oldest(Heap* heap);
// Frees the block and slides the block after it (unless fixed) down against the block
// before it; the owner index, or -1 for something that is not a used block of the heap.
s32 heapmgr_free(Heap* heap, HeapBlock* block);
// Slides the first block (by address) that has a gap before it and is not fixed down
// against its predecessor; the first block never moves. 1 when a block moved.
int heapmgr_compact_step(Heap* heap);
// Slides every block after the first down against its predecessor, in address order;
// a fixed block stays where it is and the blocks after it close up against it.
void heapmgr_compact(Heap* heap);
// The debug listing of the heap's blocks and gaps; drawn as text at (x, y), 16 apart, when
// heapmgr_debug_display is on (game units, 640 across). Returns the number of lines (0 for an empty heap).
// When `lines` is given, the lines are written there one after the other, each ended by '\n', as far as
// `capacity` allows (always terminated).
int heapmgr_show_blocks(Heap* heap, s32 x, s32 y, char* lines = nullptr, u32 capacity = 0);
extern u8 heapmgr_debug_display;

// Locks and fixes.
void heapmgr_lock(HeapBlock* block);
void heapmgr_unlock(HeapBlock* block);
void heapmgr_fix(HeapBlock* block);
// The block's data at its current address (valid until the next allocation, free or
// compaction of the heap).
u8* heapmgr_block_data(Heap* heap, const HeapBlock* block);
// Descriptors by number, and the blocks by the lists (nil at the end).
HeapBlock* heapmgr_descriptor(Heap* heap, s32 index);
HeapBlock* heapmgr_first(Heap* heap);
HeapBlock* heapmgr_next(Heap* heap, const HeapBlock* block);
HeapBlock* heapmgr_oldest(Heap* heap);
HeapBlock* heapmgr_newer(Heap* heap, const HeapBlock* block);
// Free bytes of the arena (size less bytes in use).
s32 heapmgr_free_bytes(const Heap* heap);
// Checks every invariant of the heap (address order without overlap, the use list, the
// counters); 1 when all hold.
int heapmgr_check(Heap* heap);
