/*
 * Manages movable blocks inside one buffer, with two linked lists threaded through the
 * descriptors: one in address order, which placement and sliding walk, and one in order of use,
 * which eviction walks. heapmgr_init must lay out the header first; heapmgr_alloc then claims a
 * clear descriptor and a gap and enters the block on both lists, and heapmgr_free takes it off
 * both and clears the descriptor. Allocation neither evicts nor compacts, so after a nil result
 * making room is the caller's task. heapmgr_check compares both lists with the counters.
 */
#include "game/core/heapmgr.h"

#include "game/core/setup.h"
#include "game/core/tools.h"
#include "library/general/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

u8 heapmgr_debug_display = 0;

namespace {

constexpr u32 kHeaderSize = sizeof(Heap);
constexpr u32 kDescriptorSize = sizeof(HeapBlock);

u8* base_of(Heap* heap) {
    return reinterpret_cast<u8*>(heap);
}

// Offset 0 is the header itself and so can never be a descriptor, which is why it can stand for
// "none".
HeapBlock* at(Heap* heap, u32 offset) {
    return offset ? reinterpret_cast<HeapBlock*>(base_of(heap) + offset) : nullptr;
}

u32 offset_of(Heap* heap, const HeapBlock* block) {
    return block ? static_cast<u32>(reinterpret_cast<const u8*>(block) - base_of(heap)) : 0;
}

// Whether `block` is one of the heap's descriptors.
bool is_descriptor(Heap* heap, const HeapBlock* block) {
    if (!heap || !block) return false;
    const u8* p = reinterpret_cast<const u8*>(block);
    const u8* first = base_of(heap) + kHeaderSize;
    const u8* end = first + static_cast<size_t>(heap->descriptor_count) * kDescriptorSize;
    // The remainder test also refuses a pointer into the middle of a descriptor: 30 bytes past the
    // first one gives 30 % 28 = 2.
    return p >= first && p < end && static_cast<size_t>(p - first) % kDescriptorSize == 0;
}

// Freeing clears the flags, so an old handle is refused here until its descriptor is handed out
// again.
bool is_used_block(Heap* heap, const HeapBlock* block) {
    return is_descriptor(heap, block) && (block->flags & kHeapBlockUsed);
}

u32 end_of(const HeapBlock* block) {
    return block->address + block->size;
}

// Where a neighbour is missing, the heap's own end of the list is moved instead; taking out the
// only block leaves both oldest and newest at 0.
void use_unlink(Heap* heap, HeapBlock* block) {
    HeapBlock* older = at(heap, block->older);
    HeapBlock* newer = at(heap, block->newer);
    if (older)
        older->newer = block->newer;
    else
        heap->oldest = block->newer;
    if (newer)
        newer->older = block->older;
    else
        heap->newest = block->older;
    block->older = block->newer = 0;
}

// Overwrites the block's links without looking at them, so the block must be new or already
// unlinked; otherwise its old neighbours would still point to it.
void use_append(Heap* heap, HeapBlock* block) {
    const u32 self = offset_of(heap, block);
    block->older = heap->newest;
    block->newer = 0;
    if (HeapBlock* last = at(heap, heap->newest))
        last->newer = self;
    else
        heap->oldest = self;
    heap->newest = self;
}

// Moves a block's data down to `address` (overlapping copy).
void slide(Heap* heap, HeapBlock* block, u32 address) {
    // Blocks only ever move down; a target at or above the present address is ignored, so callers
    // need not look for a gap first.
    if (address >= block->address) return;
    // The ranges overlap when the gap is smaller than the block: 100 bytes sliding down by 10
    // share 90 with their old place.
    std::memmove(base_of(heap) + address, base_of(heap) + block->address, block->size);
    block->address = address;
}

// Where a block sliding down against `prev` lands.
u32 landing(Heap* heap, const HeapBlock* prev) {
    return prev ? end_of(prev) : heap->arena_start;
}

} // namespace

Heap* heapmgr_init(void* memory, u32 size, s32 descriptors) {
    if (!memory || descriptors < 0) return nullptr;
    // Computed in 64 bits so that a large descriptor count cannot wrap. With 512 descriptors it is
    // 36 + 512 * 28 = 14372, which becomes the arena's start.
    const u64 overhead = kHeaderSize + static_cast<u64>(descriptors) * kDescriptorSize;
    // At least one arena byte must remain, and the upper limit keeps sizes within the signed
    // 32-bit counters.
    if (size < overhead + 1 || size > 0x7FFFFFFFu) return nullptr;
    // The descriptors are cleared too: a heap set up again over memory that held one keeps
    // none of the old blocks.
    std::memset(memory, 0, static_cast<size_t>(overhead));
    Heap* heap = static_cast<Heap*>(memory);
    heap->arena_start = static_cast<u32>(overhead);
    heap->arena_end = size;
    heap->arena_size = static_cast<s32>(size - overhead);
    heap->descriptor_count = descriptors;
    return heap;
}

HeapBlock* heapmgr_alloc(Heap* heap, u32 size) {
    if (!heap) return nullptr;
    // Compares with the sum of all gaps, so passing this test does not yet mean that one gap is
    // large enough.
    if (static_cast<u64>(size) > static_cast<u64>(heapmgr_free_bytes(heap))) return nullptr;
    HeapBlock* block = nullptr;
    for (s32 i = 0; i < heap->descriptor_count && !block; ++i) {
        HeapBlock* d = heapmgr_descriptor(heap, i);
        if (d->flags == 0) block = d;
    }
    if (!block) return nullptr;

    u32 address = 0;
    HeapBlock* prev = nullptr; // the block the new one follows by address
    // The space before the first block lies between no two blocks and is tested apart; a block
    // placed there keeps prev null and becomes the new first one.
    HeapBlock* first = at(heap, heap->first_block);
    if (!first) {
        address = heap->arena_start;
    } else if (first->address >= heap->arena_start && first->address - heap->arena_start >= size) {
        address = heap->arena_start;
    } else {
        bool found = false;
        // First fit. With the arena at 1000..2000 and blocks at 1000 (200 bytes) and 1500 (100
        // bytes), the gaps are 300 and 400: a request for 300 lands at 1200, one for 350 at 1600.
        for (HeapBlock* b = first; b && !found; b = at(heap, b->next_by_address)) {
            const HeapBlock* next = at(heap, b->next_by_address);
            // Signed, so that an overlap shows as a negative gap instead of a huge unsigned one
            // that any request would fit.
            const s64 gap =
                static_cast<s64>(next ? next->address : heap->arena_end) - static_cast<s64>(end_of(b));
            if (gap < 0) {
                report_error("heapmgr", __LINE__, "Overlapping heap blocks");
                return nullptr;
            }
            if (gap >= static_cast<s64>(size)) {
                address = end_of(b);
                prev = b;
                found = true;
            }
        }
        if (!found) return nullptr;
    }
    if (static_cast<u64>(address) + size > heap->arena_end) {
        // Only a damaged heap gets here; the block is not handed out.
        report_error("heapmgr", __LINE__, "Disaster. Handle allocated past end of heap area");
        return nullptr;
    }

    // Nothing can fail from here on; every nil return above leaves the lists and counters as they
    // were.
    const u32 self = offset_of(heap, block);
    block->address = address;
    block->size = size;
    block->flags = kHeapBlockUsed;
    block->owner = 0;
    block->prev_by_address = offset_of(heap, prev);
    if (prev) {
        block->next_by_address = prev->next_by_address;
        prev->next_by_address = self;
    } else {
        block->next_by_address = heap->first_block;
        heap->first_block = self;
    }
    if (HeapBlock* next = at(heap, block->next_by_address)) next->prev_by_address = self;
    use_append(heap, block);
    heap->blocks_in_use += 1;
    heap->bytes_in_use += static_cast<s32>(size);
    return block;
}

void heapmgr_touch(Heap* heap, HeapBlock* block) {
    if (!is_used_block(heap, block) || heap->newest == offset_of(heap, block)) return;
    use_unlink(heap, block);
    use_append(heap, block);
}

// Locked blocks are passed over without ending the search. Owners are 16-bit, so the -1 for
// "nothing freed" cannot be mistaken for one.
s32 heapmgr_free_oldest(Heap* heap) {
    if (!heap) return -1;
    for (HeapBlock* b = at(heap, heap->oldest); b; b = at(heap, b->newer))
        if (!(b->flags & kHeapBlockLocked)) return heapmgr_free(heap, b);
    return -1;
}

s32 heapmgr_free(Heap* heap, HeapBlock* block) {
    if (!is_used_block(heap, block)) {
        if (heap) report_error("heapmgr", __LINE__, "Freeing a block that is not in use");
        return -1;
    }
    HeapBlock* prev = at(heap, block->prev_by_address);
    HeapBlock* next = at(heap, block->next_by_address);
    if (prev)
        prev->next_by_address = block->next_by_address;
    else
        heap->first_block = block->next_by_address;
    if (next) {
        next->prev_by_address = block->prev_by_address;
        // Only the direct successor slides, so the gap moves up behind it. Freeing a 50-byte block
        // at 100 brings a 200-byte block from 150 down to 100 and leaves 50 bytes free before a
        // block at 350.
        if (!(next->flags & kHeapBlockFixed)) slide(heap, next, landing(heap, prev));
    }
    use_unlink(heap, block);
    heap->blocks_in_use -= 1;
    heap->bytes_in_use -= static_cast<s32>(block->size);
    // Read before the clear wipes it; the clear in turn is what lets heapmgr_alloc find the
    // descriptor again.
    const s32 owner = block->owner;
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    return owner;
}

// At most one block is copied per call, which bounds the cost of a step; the gap travels upwards
// over repeated calls until 0 is returned.
int heapmgr_compact_step(Heap* heap) {
    if (!heap) return 0;
    HeapBlock* prev = at(heap, heap->first_block);
    if (!prev) return 0;
    for (HeapBlock* b = at(heap, prev->next_by_address); b; prev = b, b = at(heap, b->next_by_address)) {
        if (b->address > end_of(prev) && !(b->flags & kHeapBlockFixed)) {
            slide(heap, b, end_of(prev));
            return 1;
        }
    }
    return 0;
}

// One pass is enough, because each predecessor has reached its final place before the next block
// is put against it.
void heapmgr_compact(Heap* heap) {
    if (!heap) return;
    HeapBlock* prev = at(heap, heap->first_block);
    if (!prev) return;
    for (HeapBlock* b = at(heap, prev->next_by_address); b; prev = b, b = at(heap, b->next_by_address))
        if (!(b->flags & kHeapBlockFixed)) slide(heap, b, end_of(prev));
}

namespace {

// The state of one listing, passed from line to line; `used` counts the characters written so far
// without the terminator.
struct Listing {
    char* out;
    u32 capacity;
    u32 used;
    s32 x, y;
    int lines;
};

void list_line(Listing& l, const char* format, ...) __attribute__((format(printf, 2, 3)));
void list_line(Listing& l, const char* format, ...) {
    char line[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (heapmgr_debug_display) {
        // Positions are in game units; the screen draws them at pixel_scale units a pixel.
        const s32 scale = pixel_scale ? pixel_scale : 1;
        // With a scale of 2 and y = 10, the third line is drawn at (10 + 32) / 2 = 21.
        ZtTextDraw(l.x / scale, (l.y + 16 * l.lines) / scale, line);
    }
    ++l.lines;
    if (l.out && l.capacity > l.used + 1) {
        const int n = std::snprintf(l.out + l.used, l.capacity - l.used, "%s\n", line);
        // snprintf returns the length it wanted, not what it wrote, hence the cap. With capacity
        // 40 and 30 used, a 20-character line leaves `used` at 39, and later lines are skipped.
        if (n > 0) l.used = std::min<u32>(l.used + static_cast<u32>(n), l.capacity - 1);
    }
}

} // namespace

int heapmgr_show_blocks(Heap* heap, s32 x, s32 y, char* lines, u32 capacity) {
    if (lines && capacity) lines[0] = 0;
    if (!heap || !heap->first_block) return 0;
    Listing l{lines, capacity, 0, x, y, 0};
    u8* base = base_of(heap);
    const HeapBlock* first = at(heap, heap->first_block);
    list_line(l, "Heap Start %p, End %p, Size %d", static_cast<void*>(base + heap->arena_start),
              static_cast<void*>(base + heap->arena_end), heap->arena_size);
    list_line(l, "Gap to first block %d", static_cast<int>(first->address - heap->arena_start));
    for (const HeapBlock* b = first; b; b = at(heap, b->next_by_address)) {
        list_line(l, "Block Start %p, End %p, Size %d", static_cast<void*>(base + b->address),
                  static_cast<void*>(base + end_of(b)), static_cast<int>(b->size));
        const HeapBlock* next = at(heap, b->next_by_address);
        const u32 gap_end = next ? next->address : heap->arena_end;
        if (gap_end > end_of(b))
            list_line(l, "Gap   Start %p, End %p, Size %d", static_cast<void*>(base + end_of(b)),
                      static_cast<void*>(base + gap_end), static_cast<int>(gap_end - end_of(b)));
    }
    return l.lines;
}

void heapmgr_lock(HeapBlock* block) {
    // A flag on a free descriptor would make it look taken to heapmgr_alloc, which accepts only
    // flags of 0.
    if (block && (block->flags & kHeapBlockUsed)) block->flags |= kHeapBlockLocked;
}

void heapmgr_unlock(HeapBlock* block) {
    if (block) block->flags &= static_cast<u8>(~kHeapBlockLocked);
}

void heapmgr_fix(HeapBlock* block) {
    if (block && (block->flags & kHeapBlockUsed)) block->flags |= kHeapBlockFixed;
}

u8* heapmgr_block_data(Heap* heap, const HeapBlock* block) {
    if (!is_used_block(heap, block)) return nullptr;
    return base_of(heap) + block->address;
}

HeapBlock* heapmgr_descriptor(Heap* heap, s32 index) {
    if (!heap || index < 0 || index >= heap->descriptor_count) return nullptr;
    return at(heap, kHeaderSize + static_cast<u32>(index) * kDescriptorSize);
}

HeapBlock* heapmgr_first(Heap* heap) {
    return heap ? at(heap, heap->first_block) : nullptr;
}
// Gives nil for a freed block, so a walk that frees as it goes must fetch the next block first.
HeapBlock* heapmgr_next(Heap* heap, const HeapBlock* block) {
    return is_used_block(heap, block) ? at(heap, block->next_by_address) : nullptr;
}
HeapBlock* heapmgr_oldest(Heap* heap) {
    return heap ? at(heap, heap->oldest) : nullptr;
}
HeapBlock* heapmgr_newer(Heap* heap, const HeapBlock* block) {
    return is_used_block(heap, block) ? at(heap, block->newer) : nullptr;
}

s32 heapmgr_free_bytes(const Heap* heap) {
    return heap ? heap->arena_size - heap->bytes_in_use : 0;
}

int heapmgr_check(Heap* heap) {
    if (!heap) return 0;
    // Address order, without overlap, inside the arena; every link a used descriptor.
    s32 count = 0;
    s64 bytes = 0;
    // The lowest address the next block may have; raised to each block's end, it catches both
    // overlap and wrong order.
    u32 limit = heap->arena_start;
    const HeapBlock* prev = nullptr;
    for (HeapBlock* b = at(heap, heap->first_block); b; b = at(heap, b->next_by_address)) {
        // The count limit also ends the walk when damaged links form a loop.
        if (!is_used_block(heap, b) || ++count > heap->descriptor_count) return 0;
        if (at(heap, b->prev_by_address) != prev) return 0;
        if (b->address < limit || static_cast<u64>(b->address) + b->size > heap->arena_end) return 0;
        limit = end_of(b);
        bytes += b->size;
        prev = b;
    }
    if (count != heap->blocks_in_use || bytes != heap->bytes_in_use) return 0;
    // The use list holds the same blocks, oldest to newest.
    s32 uses = 0;
    prev = nullptr;
    for (HeapBlock* b = at(heap, heap->oldest); b; b = at(heap, b->newer)) {
        if (!is_used_block(heap, b) || ++uses > count) return 0;
        if (at(heap, b->older) != prev) return 0;
        prev = b;
    }
    if (uses != count || at(heap, heap->newest) != prev) return 0;
    // Every used descriptor is on the lists; every other one is clear.
    s32 used = 0;
    for (s32 i = 0; i < heap->descriptor_count; ++i)
        if (heapmgr_descriptor(heap, i)->flags & kHeapBlockUsed) ++used;
    return used == count ? 1 : 0;
}
