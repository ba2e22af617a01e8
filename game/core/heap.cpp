/*
 * Keeps creature sprite frames from creature.kvp in one block of memory, loading them on demand
 * and throwing out the oldest when room runs short. The memory is allocated first, then setup
 * builds the heap manager in it, registers it as a library address region and opens the sprite
 * file. Loading a frame takes its place in the file from the frame table, which must be set
 * beforehand, and records the block in the handle tables. The block's owner number leads back from
 * a block to its handles, so an eviction can clear them.
 */
#include "game/core/heap.h"

#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/tools.h"
#include "library/dos/files.h"
#include "library/dos/memory.h"
#include "library/general/log.h"
#include "library/general/sprite.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Null until a setup succeeds and again after a reset or release; the functions that load or look
// up frames test it first.
Heap* graphics_heap_manager = nullptr;
// The block of each resident frame, null when it isn't loaded. Both rows are written and cleared
// together, and lookups here read row 0.
HeapBlock* sprite_frame_handles[2][kSpriteFrameCount] = {};
// Points into the caller's table, which isn't copied and must stay in place while it is set.
const CreatureFrame* creature_frame_table = nullptr;
u32 creature_frame_count = 0;
GraphicsHeapCounters graphics_heap_counters = {};

namespace {

// -1 while the file is closed.
s32 sprite_file = -1;
u32 sprite_file_length = 0;
// The library address region of the heap memory, while set up.
u8 heap_region = 0;
// The address the region was registered with. Setup compares it with graphics_heap to notice that
// the memory has been replaced.
const u8* heap_region_base = nullptr;

// Forgets the blocks without freeing them, so it belongs where the manager itself is dropped or
// rebuilt.
void handles_clear() {
    std::memset(sprite_frame_handles, 0, sizeof sprite_frame_handles);
}

void region_forget() {
    if (heap_region) ZtAddressUnregister(heap_region);
    heap_region = 0;
    heap_region_base = nullptr;
}

HeapBlock* resident(u32 frame) {
    return frame < kSpriteFrameCount ? sprite_frame_handles[0][frame] : nullptr;
}

// The frames [first, first + count) of a graphic, checked against the table and the
// handle tables; false for a graphic that does not fit.
bool anim_range(u32 first, u32* count) {
    *count = graphics_heap_anim_frames(first);
    if (*count > 0) return true;
    // A graphic of no frames is loaded at once; any other 0 is a bad number.
    return creature_frame_table && first < kSpriteFrameCount && first + 1 < creature_frame_count &&
           creature_frame_table[first].frames_per_view == 0;
}

} // namespace

// Null unsets the table and counts as success. A table that is too short also unsets it, so a
// failed call never leaves the earlier table in use.
int graphics_heap_set_frame_table(const u8* table, u32 length) {
    if (!table) {
        creature_frame_table = nullptr;
        creature_frame_count = 0;
        return 1;
    }
    const u32 count = length / sizeof(CreatureFrame);
    // The pixels of a frame end where the next record's begin, so the last record serves just as
    // an end mark and one usable frame needs two records.
    if (count < 2) {
        report_error("heap", __LINE__, "Bad creature frame table, %u bytes", length);
        creature_frame_table = nullptr;
        creature_frame_count = 0;
        return 0;
    }
    creature_frame_table = reinterpret_cast<const CreatureFrame*>(table);
    creature_frame_count = count;
    return 1;
}

// ---- Memory ---------------------------------------------------------------------------

int graphics_heap_allocate() {
    if (graphics_heap) {
        report_error("heap", __LINE__, "Graphics heap already allocated");
        graphics_heap_release();
    }
    constexpr u32 kMB = 1048576, kStep = 16384, kFloor = 524288;
    u32 sizes[3];
    int n = 0;
    // The classes add up to a list tried from the largest down: class 32 tries 8, 5 and 2 MB,
    // class 24 tries 5 and 2 MB, and one below 16 goes straight to the smaller sizes below.
    if (memory_class >= 32) sizes[n++] = 8 * kMB;
    if (memory_class >= 24) sizes[n++] = 5 * kMB;
    if (memory_class >= 16) sizes[n++] = 2 * kMB;
    for (int i = 0; i < n && !graphics_heap; ++i) {
        if ((graphics_heap = static_cast<u8*>(ZtMemoryAlloc(sizes[i])))) graphics_heap_size = sizes[i];
    }
    // Tries 768 KB, then 16 KB less each time. The floor is tested after a failed attempt, so
    // 524288 fails without giving up and 507904 is the last size tried.
    for (u32 size = 768 * 1024; !graphics_heap; size -= kStep) {
        if ((graphics_heap = static_cast<u8*>(ZtMemoryAlloc(size)))) {
            graphics_heap_size = size;
            break;
        }
        if (size < kFloor) {
            report_error("heap", __LINE__, "Unable to allocate Graphic Heap");
            return 0;
        }
    }
    ZtErrorLog("GraphicsHeap Size %d", static_cast<int>(graphics_heap_size));
    return 1;
}

// Needs no manager and leaves the sprite file open; graphics_heap_close resets first, which closes
// the file.
void graphics_heap_release() {
    // The manager and the handles live in the memory; none of them outlives it.
    graphics_heap_manager = nullptr;
    handles_clear();
    region_forget();
    ZtMemoryFree(graphics_heap);
    graphics_heap = nullptr;
    graphics_heap_size = 0;
}

// May be called again on the same memory: it starts with an empty heap, cleared handles and zeroed
// counters, and each frame has to be loaded anew.
int graphics_heap_setup() {
    if (!graphics_heap) {
        report_error("heap", __LINE__, "Graphics Heap not allocated");
        return 0;
    }
    creature_sprite_file_close();
    handles_clear();
    graphics_heap_counters = {};
    // A frame has at most one block, so descriptors beyond the number of frames would be of no
    // use; a small heap gets fewer, in proportion to its size.
    const s32 descriptors =
        static_cast<s32>(std::min<u32>(graphics_heap_size / kGraphicsHeapDescriptorBytes, kSpriteFrameCount));
    graphics_heap_manager = heapmgr_init(graphics_heap, graphics_heap_size, descriptors);
    if (!graphics_heap_manager) {
        report_error("heap", __LINE__, "NOT ENOUGH MEMORY TO INITIALISE HEAP.");
        return 0;
    }
    // The frames' library addresses name offsets in this region (the memory may have been
    // replaced since the last setup).
    if (heap_region && heap_region_base != graphics_heap) region_forget();
    if (!heap_region) {
        // A registration that returns 0 doesn't fail the setup: frames still load, but
        // graphics_heap_frame_sprite returns 0 for them.
        heap_region = ZtAddressRegister(graphics_heap, graphics_heap_size);
        heap_region_base = heap_region ? graphics_heap : nullptr;
    }
    // The result isn't passed on. Without the file setup still returns 1, and each frame load then
    // reports its own failure.
    creature_sprite_file_open();
    return 1;
}

// Keeps the memory and its region, so graphics_heap_setup can follow without a new allocation.
void graphics_heap_reset() {
    creature_sprite_file_close();
    handles_clear();
    // Every block of the old manager is forgotten with the handles; until the next setup
    // nothing is loaded.
    graphics_heap_manager = nullptr;
}

void graphics_heap_close() {
    graphics_heap_reset();
    graphics_heap_release();
}

// Setup is tried only if the allocation succeeded. When setup fails the memory stays allocated
// until a release or close.
int graphics_heap_open() {
    return graphics_heap_allocate() && graphics_heap_setup() ? 1 : 0;
}

void graphics_heap_compact_step() {
    if (graphics_heap_manager) heapmgr_compact_step(graphics_heap_manager);
}

// ---- The sprite file ------------------------------------------------------------------

int creature_sprite_file_open() {
    // Closing first lets the file be reopened at any time without losing the old handle.
    creature_sprite_file_close();
    char folder[200], name[220];
    std::snprintf(folder, sizeof folder, "%s\\DATA", install_path);
    std::snprintf(name, sizeof name, "%s\\creature.kvp", folder);
    for (int attempt = 0; attempt < 2 && sprite_file < 0; ++attempt)
        sprite_file = ZtFileOpen(name, kZtFileRead);
    if (sprite_file < 0) {
        report_error("heap", __LINE__, "can not open creature.kvp %s", name);
        return 0;
    }
    // The length comes from seeking to the end. The position left there does no harm, as each read
    // seeks for itself; an error counts as length 0, so any frame with pixels is refused.
    const s32 length = ZtFileSeek(sprite_file, 0, kZtSeekEnd);
    sprite_file_length = length > 0 ? static_cast<u32>(length) : 0;
    return 1;
}

void creature_sprite_file_close() {
    if (sprite_file >= 0) ZtFileClose(sprite_file);
    sprite_file = -1;
    sprite_file_length = 0;
}

u32 creature_sprite_file_length() {
    return sprite_file >= 0 ? sprite_file_length : 0;
}

// Reads exactly size bytes or returns 0; the buffer must hold that many, and a short read may have
// changed part of it.
int creature_sprite_read_frame(u8* buffer, u32 offset, u32 size) {
    if (sprite_file < 0) {
        report_error("heap", __LINE__, "Load Fail On VorlSprite");
        return 0;
    }
    // The sum is taken in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits
    // and pass. Offsets above 0x7FFFFFFF don't fit the signed seek.
    if (static_cast<u64>(offset) + size > sprite_file_length || offset > 0x7FFFFFFFu) return 0;
    if (ZtFileSeek(sprite_file, static_cast<s32>(offset), kZtSeekStart) != static_cast<s32>(offset)) return 0;
    return size == 0 || ZtFileRead(sprite_file, buffer, static_cast<s32>(size)) == static_cast<s32>(size) ? 1
                                                                                                          : 0;
}

// ---- Frames ---------------------------------------------------------------------------

u32 graphics_heap_anim_frames(u32 first) {
    if (!creature_frame_table || first >= kSpriteFrameCount || first + 1 >= creature_frame_count) return 0;
    const CreatureFrame& r = creature_frame_table[first];
    // A nonzero view_layout means five views stored one after another: 8 frames a view make 40
    // frames in all, against 8 for a layout of 0.
    const u32 count = static_cast<u32>(r.frames_per_view) * (r.view_layout ? 5u : 1u);
    // Every frame needs its handle and the record after it that ends its pixels.
    if (first + count > kSpriteFrameCount || first + count >= creature_frame_count) return 0;
    return count;
}

// Returns the frame's block, or null after reporting or when there is no heap or table. It may
// evict any unlocked frame, so callers lock the frames they still need.
HeapBlock* graphics_heap_load_frame(u32 frame) {
    Heap* heap = graphics_heap_manager;
    if (!heap || !creature_frame_table) return nullptr;
    if (frame >= kSpriteFrameCount || frame + 1 >= creature_frame_count) {
        report_error("heap", __LINE__, "Frame %u outside the frame table", frame);
        return nullptr;
    }
    if (sprite_file < 0) {
        report_error("heap", __LINE__, "Load Fail On VorlSprite");
        return nullptr;
    }
    // The size is the distance to the next record: offsets 1000 and 1600 give 600 bytes. Equal
    // offsets give an empty frame, which is accepted; a falling offset is refused, since the
    // subtraction would wrap.
    const u32 offset = creature_frame_table[frame].offset;
    const u32 end = creature_frame_table[frame + 1].offset;
    if (end < offset || end > sprite_file_length) {
        report_error("heap", __LINE__, "Frame %u lies outside creature.kvp", frame);
        return nullptr;
    }
    const u32 size = end - offset;
    // Already resident: loading it twice would leave a block no handle names.
    if (HeapBlock* present = resident(frame)) return present;
    // A frame that can never fit is refused before anything is thrown out for it.
    if (size > static_cast<u32>(heap->arena_size)) {
        report_error("heap", __LINE__, "Frame %u too large for the graphics heap", frame);
        return nullptr;
    }

    HeapBlock* block = heapmgr_alloc(heap, size);
    // Evicts one block at a time and retries after each, stopping as soon as the frame fits.
    for (u32 evicted = 0; !block; ++evicted) {
        // Bounds the work for one frame. Frames thrown out before giving up stay out and are
        // loaded again when next wanted.
        if (evicted == kGraphicsHeapMaxEvictions) {
            report_error("heap", __LINE__, "Unable to make room for new item on heap");
            return nullptr;
        }
        const s32 owner = heapmgr_free_oldest(heap);
        // Nothing more can be freed. The free space may still be enough but in pieces, so the heap
        // is compacted and the allocation tried one last time.
        if (owner < 0) {
            heapmgr_compact(heap);
            ++graphics_heap_counters.compactions;
            block = heapmgr_alloc(heap, size);
            if (!block) {
                report_error("heap", __LINE__, "Unable to find freeable item");
                return nullptr;
            }
            break;
        }
        // The number is checked before it is used as an index. Both handles must go, or later
        // lookups would return a block that now belongs to another frame.
        if (static_cast<u32>(owner) < kSpriteFrameCount)
            sprite_frame_handles[0][owner] = sprite_frame_handles[1][owner] = nullptr;
        ++graphics_heap_counters.frames_evicted;
        block = heapmgr_alloc(heap, size);
    }

    u8* data = heapmgr_block_data(heap, block);
    const CreatureFrame& r = creature_frame_table[frame];
    // The pixels are read and checked before a handle names the block, so a bad frame is never
    // visible to lookups, and its block is given back.
    if (!creature_sprite_read_frame(data, offset, size) ||
        !ZtSpriteDataIsValid(data, size, r.cropped_width, r.cropped_height)) {
        report_error("heap", __LINE__, "Bad pixels of frame %u in creature.kvp", frame);
        heapmgr_free(heap, block);
        return nullptr;
    }
    // Set before the handles, this number is what a later eviction uses to find them.
    block->owner = static_cast<u16>(frame);
    sprite_frame_handles[0][frame] = sprite_frame_handles[1][frame] = block;
    ++graphics_heap_counters.frames_loaded;
    return block;
}

namespace {

void unlock_range(u32 first, u32 count) {
    for (u32 f = first; f < first + count; ++f) heapmgr_unlock(resident(f));
}

} // namespace

// Makes all frames of a graphic resident together, returning 1 on success and also for a graphic
// of no frames. On failure it stops at the first missing frame; those already loaded stay in the
// heap.
int graphics_heap_load_anim(u32 first) {
    Heap* heap = graphics_heap_manager;
    u32 count = 0;
    if (!heap || !anim_range(first, &count)) return 0;
    // Resident frames are locked before anything is loaded. If frames 10 to 14 are wanted and just
    // 14 is in, loading 10 can't throw out 14.
    for (u32 f = first; f < first + count; ++f) heapmgr_lock(resident(f));
    int ok = 1;
    for (u32 f = first; f < first + count && ok; ++f) {
        HeapBlock* block = resident(f);
        if (block)
            heapmgr_touch(heap, block);
        else
            block = graphics_heap_load_frame(f);
        if (block)
            heapmgr_lock(block);
        else
            ok = 0;
    }
    // Unlocked again whether or not every frame came in.
    unlock_range(first, count);
    return ok;
}

// Does the same as graphics_heap_load_anim but without locking the resident frames beforehand: a
// later frame of the graphic may be evicted by an earlier load, and is then read again when the
// loop reaches it.
int graphics_heap_fetch_anim(u32 first) {
    Heap* heap = graphics_heap_manager;
    u32 count = 0;
    if (!heap || !anim_range(first, &count)) return 0;
    int ok = 1;
    for (u32 f = first; f < first + count && ok; ++f) {
        HeapBlock* block = resident(f);
        if (block)
            heapmgr_touch(heap, block);
        else
            block = graphics_heap_load_frame(f);
        // Held while the rest of the graphic comes in, released at the end.
        if (block)
            heapmgr_lock(block);
        else
            ok = 0;
    }
    unlock_range(first, count);
    return ok;
}

// The pointer leads into the heap memory and holds until the block is moved by compaction or
// evicted, so ask again after a load or a compaction step.
const u8* graphics_heap_frame_data(u32 frame) {
    return graphics_heap_manager ? heapmgr_block_data(graphics_heap_manager, resident(frame)) : nullptr;
}

// Describes a resident frame to the sprite library and returns 0 if it isn't loaded; it neither
// loads the frame nor marks it as used.
int graphics_heap_frame_sprite(u32 frame, ZkSprite* sprite) {
    const u8* data = graphics_heap_frame_data(frame);
    if (!sprite || !data || !heap_region || !creature_frame_table || frame >= creature_frame_count) return 0;
    const CreatureFrame& r = creature_frame_table[frame];
    // The library address is the region plus the distance from its base: pixels 4096 bytes into
    // the heap get offset 4096. It goes stale when the block moves, just as the pointer does.
    sprite->data = ZtAddressMake(heap_region, static_cast<u32>(data - heap_region_base));
    sprite->width = r.cropped_width;
    sprite->height = r.cropped_height;
    return 1;
}
