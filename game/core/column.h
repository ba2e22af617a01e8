// The column table: every distinct stack of cubes exists once among the 2048 columns of
// the game record and is counted by the subtiles that use it. Column 0 is the empty
// column and is never handed out.
#pragma once

#include "base/types.h"
#include "game/core/structs.h"

// Column::bitfields.
enum : u8 {
    COLF_PERMANENT = 0x01,
    COLF_LINTEL_MASK = 0x0E,
    COLF_HEIGHT_MASK = 0xF0,
};
constexpr int COLUMN_LINTEL_SHIFT = 1;
constexpr int COLUMN_HEIGHT_SHIFT = 4;
constexpr int COLUMN_CUBES = 8;

inline int column_height_bits(const Column& c) {
    return (c.bitfields & COLF_HEIGHT_MASK) >> COLUMN_HEIGHT_SHIFT;
}
inline int column_lintel_bits(const Column& c) {
    return (c.bitfields & COLF_LINTEL_MASK) >> COLUMN_LINTEL_SHIFT;
}
inline bool column_is_permanent(const Column& c) {
    return (c.bitfields & COLF_PERMANENT) != 0;
}
inline void column_set_permanent(Column* c) {
    c->bitfields = static_cast<u8>(c->bitfields | COLF_PERMANENT);
}

// Gives the subtile a column equal to the template (found or created), releasing its
// old one first.
void column_set_at_subtile(const Column* templ, s32 x, s32 y);
void column_set_number_at_subtile(s32 column, s32 x, s32 y);
void column_release_at_subtile(s32 x, s32 y);
// The lowest column 1..2047 with the template's identity, else 0.
s32 column_find_identical(const Column* templ);
// A free column made a copy of the template with its derived fields; 0 when none.
s32 column_create(const Column* templ);
void column_reset_freed(s32 column);
void column_update_solid_mask(Column* c);
// Filled cubes from the bottom up to the first empty slot.
s32 column_get_height(const Column* c);
// One more than the highest filled slot; 0 for an empty column.
s32 column_get_top(const Column* c);
bool columns_equal(const Column* a, const Column* b);
// Derives solid mask, height and lintel of one column.
void column_derive(Column* c);
void columns_update_all();
// Cube editing on one subtile (levels 0 floor texture, 1..8 slots).
void column_set_cube_at_subtile(s32 cube, s32 x, s32 y, s32 level);
void column_add_cube_at_subtile(s32 cube, s32 x, s32 y);
void column_clear_cube_at_subtile(s32 x, s32 y, s32 level);
void column_remove_top_cube_at_subtile(s32 x, s32 y);
// Columns 0..2046 emptied (cubes, floor texture 1, attribute, solid mask).
void columns_reset();
// The column number of a subtile (bits 0-10 of its map element).
s32 subtile_column_number(s32 x, s32 y);
