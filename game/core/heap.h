// The graphics heap: the memory of the creature sprite frames. The frames of the sprite
// file DATA\creature.kvp are loaded into it on demand, an animation at a time, and the
// least recently used ones are thrown out to make room.
//
// Names: `graphics_heap` and `graphics_heap_size` (game/core/setup.h) are the plain memory
// block and its size; `graphics_heap_manager` is the Heap that the heap manager keeps at
// the start of that block, nil while it is not set up.
//
// A resident frame's handle is its HeapBlock in both `sprite_frame_handles` tables. The
// frame's pixels move when its block slides, so whoever draws a frame reads its current
// address through the handle every time (graphics_heap_frame_data, graphics_heap_frame_sprite)
// and keeps no address across a load, a free or a compaction.
//
// The frame table (DATA\creature.tab) holds one 16-byte record per frame, and one more
// whose offset ends the last frame. A frame's pixels are the run-length lines of the
// library's sprites (library/general/sprite.h), cropped width by cropped height.
#pragma once

#include "base/types.h"
#include "game/core/heapmgr.h"
#include "library/dos/display.h"

#include <cstddef>

// Frame numbers 0..9148; the frame table has a record more.
constexpr u32 kSpriteFrameCount = 9149;
constexpr u32 kGraphicsHeapDescriptorBytes = 512; // arena bytes per descriptor
constexpr u32 kGraphicsHeapMaxEvictions = 100;    // frames thrown out for one frame

VORLAK_PACKED_BEGIN
struct CreatureFrame {
    u32 offset; // of the frame's pixels in creature.kvp; the next record's offset ends them
    u8 cropped_width;
    u8 cropped_height;
    u8 full_width;
    u8 full_height;
    u8 view_layout;     // first frame of a graphic: 0 one view, 2 five views
    u8 frames_per_view; // first frame of a graphic
    u8 crop_x;
    u8 crop_y;
    s16 anchor_x;
    s16 anchor_y;
};
VORLAK_PACKED_END
static_assert(sizeof(CreatureFrame) == 16);
static_assert(offsetof(CreatureFrame, cropped_width) == 4);
static_assert(offsetof(CreatureFrame, view_layout) == 8);
static_assert(offsetof(CreatureFrame, frames_per_view) == 9);
static_assert(offsetof(CreatureFrame, crop_x) == 10);
static_assert(offsetof(CreatureFrame, anchor_x) == 12);
static_assert(offsetof(CreatureFrame, anchor_y) == 14);

extern Heap* graphics_heap_manager;
extern HeapBlock* sprite_frame_handles[2][kSpriteFrameCount];
// The frame table as loaded (data\creature.tab of the game list) and its number of records.
extern const CreatureFrame* creature_frame_table;
extern u32 creature_frame_count;

// Hands the loaded frame table to the graphics heap (null to forget it). `length` is the
// file's length in bytes; a table of fewer than two records is refused (0).
int graphics_heap_set_frame_table(const u8* table, u32 length);

// Allocates the graphics heap memory by the memory class (8, 5 or 2 MB, then 768 KB and
// 16 KB less each time down to 512 KB); 0 when none could be had.
int graphics_heap_allocate();
// Frees the memory; the heap manager and the handles go with it.
void graphics_heap_release();
// Sets the heap manager up over all of the memory (size / 512 descriptors, at most 9149),
// opens the sprite file and clears the handles; 0 without memory or with too little.
int graphics_heap_setup();
// Closes the sprite file and forgets every resident frame.
void graphics_heap_reset();
// The in-game screen switch's pair: reset and release, then allocate and set up.
void graphics_heap_close();
int graphics_heap_open();
// One compaction step when the heap exists.
void graphics_heap_compact_step();

// Makes every frame of the graphic whose first frame is given resident; 0 when a frame
// could not be loaded. Frames of the graphic are never thrown out to load one another.
int graphics_heap_load_anim(u32 first_frame);
// The same, frame by frame in order: resident frames become the most recently used,
// missing ones are loaded; 0 at the first failure.
int graphics_heap_fetch_anim(u32 first_frame);
// Loads one frame (a resident one is returned as it is); its block, or nil.
HeapBlock* graphics_heap_load_frame(u32 frame);
// Number of frames of the graphic whose first frame is given (0 for a bad number).
u32 graphics_heap_anim_frames(u32 first_frame);

// A resident frame's pixels at their current address, or null.
const u8* graphics_heap_frame_data(u32 frame);
// A resident frame as a sprite record (its library address, cropped width and height);
// 0 when the frame is not resident.
int graphics_heap_frame_sprite(u32 frame, ZkSprite* sprite);

// The sprite file.
int creature_sprite_file_open();
void creature_sprite_file_close();
// Reads `size` bytes of the file at `offset` into `buffer`; 0 when the file is not open or
// the read falls short.
int creature_sprite_read_frame(u8* buffer, u32 offset, u32 size);
// Length of the open sprite file, 0 when it is not open.
u32 creature_sprite_file_length();

// Counters since the last setup, for measurement.
struct GraphicsHeapCounters {
    u32 frames_loaded;
    u32 frames_evicted;
    u32 compactions;
};
extern GraphicsHeapCounters graphics_heap_counters;
