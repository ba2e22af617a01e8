// Run-length sprites: sprite sheets, their set-up in memory, and the three drawers of
// unscaled sprites (plain, in one colour, through a colour table).
//
// A sheet is a data file (.DAT) holding the run-length data of all its sprites one after
// the other, and a table file (.TAB) of ZkSprite records (6 bytes each, little-endian:
// u32 data, u8 width, u8 height). In the table file a record's data word is an offset
// from the start of the data file.
//
// Run-length data of a sprite: its `height` lines one after the other; each line is a
// sequence of control bytes read as signed: 1..127 = that many pixel bytes follow, drawn
// as they are (colour 0 included); -1..-128 = skip that many pixels (transparent); 0 = the
// line ends, the rest of it is transparent. A line codes at most `width` pixels.
//
// Addresses. The record keeps its six-byte layout in memory, so its data word cannot hold
// a 64-bit pointer: it holds a 32-bit library address (library/dos/memory.h), a region
// number in the top byte and an offset into the region below it. Setting a sheet up
// registers its data block as a region and rewrites each record's file offset as the
// address (region, offset); the drawers turn the address back into a pointer with
// ZtAddressToPointer and draw nothing for a null or unresolvable address. Resetting the
// sheet turns the addresses back into offsets and unregisters the region, so no address
// outlives the block it names.
//
// The sheet files come from disk, so set-up checks them: a record whose offset lies past
// its data block, or whose run-length data would run past the block's end or code a pixel
// beyond the sprite's width, is refused. A refused record keeps its width and height but
// gets an address that resolves to nothing (its region, offset kZtSpriteRefused), so it
// draws nothing, and setting the sheet up again leaves it refused. Drawing trusts the
// run-length data behind a valid address to end within its block (set-up has checked it;
// other code that makes sprite addresses must check its data with ZtSpriteDataIsValid);
// whatever the data, a drawer never writes outside the graphics window.
#pragma once

#include "base/types.h"
#include "library/dos/display.h"

#include <cstddef>

// The offset a refused record's address carries: never inside a region (a sheet's data
// block is below 16 MB - 1 bytes).
constexpr u32 kZtSpriteRefused = 0x00FFFFFFu;

// An entry of a list for setting up several sheets at once; the list ends with an entry
// whose `first` is null. Each member points to the caller's variable that holds the first
// record, the end of the records (just past the last), the data block and the end of the
// data block (just past its last byte; the data-set loader's end variable).
struct ZkSetupSprite {
    ZkSprite** first;
    ZkSprite** end;
    u8** data;
    u8** data_end;
};

// The whole records of the table [first, end), counted in bytes: a table file whose
// length is not a multiple of 6 leaves its last bytes out. 0 for a null or reversed table.
size_t ZtSpriteTableCount(const ZkSprite* first, const ZkSprite* end);

// Sets a sheet up: registers [data, data_end) as a region and rewrites every whole record's
// offset as an address in it. Records that already hold an address in the region are left
// alone, so a second set-up changes nothing. 1 when every record was taken, -1 when any was
// refused (the others are set up) or the data block could not be registered.
int ZtSpriteSetup(ZkSprite* first, ZkSprite* end, u8* data, u8* data_end);
// The reverse: every whole record's address in the data block's region becomes its offset
// again, and the region is unregistered; 1.
int ZtSpriteReset(ZkSprite* first, ZkSprite* end, u8* data, u8* data_end);
// ZtSpriteSetup / ZtSpriteReset for each entry, reading the variables it points to; 1, or -1
// when any sheet's set-up reported -1.
int ZtSpriteSetupAll(const ZkSetupSprite* list);
int ZtSpriteResetAll(const ZkSetupSprite* list);

// The number of records of the set-up sheet whose table starts at `first`, or -1 when no
// set-up sheet starts there.
s32 ZtSpriteSheetCount(const ZkSprite* first);

// 1 when `size` bytes at `data` hold `height` complete lines of run-length data none of
// whose pixels lies beyond column `width` - 1; else 0.
int ZtSpriteDataIsValid(const u8* data, u32 size, u8 width, u8 height);

// The run-length data of a sprite, or null (an empty sprite or an address that does not
// resolve).
const u8* ZtSpriteData(const ZkSprite* sprite);

// Draw the sprite with its top-left corner at (x, y) of the graphics window, clipped to
// it, honouring draw flags 0x0001 (mirror), 0x0002 (flip), 0x0004 and 0x0008 (translucent
// through ztDisplay.ghost_table_ptr; ignored while that is null). All return 1.
int ZtSpriteDraw(s32 x, s32 y, const ZkSprite* sprite);
// Every opaque pixel in `colour`.
int ZtSpriteDrawOneColour(s32 x, s32 y, const ZkSprite* sprite, u8 colour);
// Every opaque pixel p as table[p] (256 bytes; a null table draws the pixels as they are).
int sprite_draw_remapped(s32 x, s32 y, const ZkSprite* sprite, const u8* table);
