/*
 * Keeps the shared column table and the column number that each subtile stores in its map element.
 * An edit copies the subtile's column, changes the copy and hands it to column_set_at_subtile,
 * which releases the old column, looks for an equal one and creates one if there is none. Use
 * counts tie the two sides together: a column whose count falls to zero is emptied unless it is
 * permanent. Solid masks must be current before columns are compared or measured, because both
 * rely on them.
 */
#include "game/core/column.h"

#include <cstring>

#include "game/core/map.h"
#include "game/core/tools.h"

namespace {

// Coordinates wrap to 0..255 here, so callers test on_map first; otherwise x = -1 would reach
// column 255 of the same row.
MapElement* element_at(s32 x, s32 y) {
    return &game.map_elements[(static_cast<u32>(y) & 0xFF) * MAP_SUBTILES + (static_cast<u32>(x) & 0xFF)];
}

void store_column_number(MapElement* e, s32 column) {
    const u32 data = e->data;
    // The map element's other bits, such as the ceiling height, must survive, so the old number
    // alone is masked out.
    e->data = (data & ~MAPEL_COLUMN_MASK) | (static_cast<u32>(column) & MAPEL_COLUMN_MASK);
}

bool on_map(s32 x, s32 y) {
    return x >= 0 && y >= 0 && x < MAP_SUBTILES && y < MAP_SUBTILES;
}

} // namespace

s32 subtile_column_number(s32 x, s32 y) {
    if (!on_map(x, y)) return 0;
    return static_cast<s32>(element_at(x, y)->data & MAPEL_COLUMN_MASK);
}

void column_update_solid_mask(Column* c) {
    u16 mask = 0;
    for (int i = 0; i < COLUMN_CUBES; ++i) {
        const u16 cube = c->cubes[i];
        // Bit i stands for slot i: cubes in slots 0 and 2 give mask 5.
        if (cube != 0) mask = static_cast<u16>(mask | (1u << i));
    }
    c->solid_mask = mask;
}

s32 column_get_height(const Column* c) {
    // Trusts the stored mask rather than the cubes, so a stale zero mask makes a filled column
    // measure 0.
    if (c->solid_mask == 0) return 0;
    for (int i = 0; i < COLUMN_CUBES; ++i) {
        const u16 cube = c->cubes[i];
        if (cube == 0) return i;
    }
    return COLUMN_CUBES;
}

s32 column_get_top(const Column* c) {
    if (c->solid_mask == 0) return 0;
    for (int i = COLUMN_CUBES - 1; i >= 0; --i) {
        const u16 cube = c->cubes[i];
        if (cube != 0) return i + 1;
    }
    return 0;
}

// Use count and bitfields are left out: they tell how a column is used or follow from its cubes,
// not what it contains.
bool columns_equal(const Column* a, const Column* b) {
    if (a->floor_texture != b->floor_texture) return false;
    if (a->solid_mask != b->solid_mask) return false;
    if (a->attribute != b->attribute) return false;
    return std::memcmp(a->cubes, b->cubes, sizeof a->cubes) == 0;
}

void column_derive(Column* c) {
    column_update_solid_mask(c);
    const s32 height = column_get_height(c);
    // Clears the old height first and keeps the permanent bit; a full column of 8 cubes gives 0x80
    // in the height bits.
    u8 bits = static_cast<u8>((c->bitfields & ~COLF_HEIGHT_MASK) | (height << COLUMN_HEIGHT_SHIFT));
    bool above = false;
    for (int i = height; i < COLUMN_CUBES; ++i) {
        const u16 cube = c->cubes[i];
        if (cube != 0) above = true;
    }
    bits = static_cast<u8>(bits & ~COLF_LINTEL_MASK);
    if (above) {
        // The lintel ends as 7 less the lowest filled slot among slots 1..7.
        int counter = 0;
        // Walks downwards so that the last write, from the lowest filled slot, wins. With slots 0,
        // 5 and 6 filled, slot 6 writes 1 and slot 5 then writes 2.
        for (int i = COLUMN_CUBES - 1; i >= 1; --i, ++counter) {
            const u16 cube = c->cubes[i];
            if (cube != 0)
                bits = static_cast<u8>((bits & ~COLF_LINTEL_MASK) | ((counter & 7) << COLUMN_LINTEL_SHIFT));
        }
    }
    c->bitfields = bits;
}

s32 column_find_identical(const Column* templ) {
    for (s32 i = 1; i < COLUMNS_COUNT; ++i)
        if (columns_equal(&game.columns[i], templ)) return i;
    return 0;
}

s32 column_create(const Column* templ) {
    for (s32 i = 1; i < COLUMNS_COUNT; ++i) {
        Column& c = game.columns[i];
        const s16 uses = c.use_count;
        // A permanent column keeps its place even with no uses, so it must be skipped here.
        if (uses != 0 || column_is_permanent(c)) continue;
        // A new column has no uses and is not permanent until its maker says so, whatever
        // column the template was copied from (a cube edit copies one in use).
        c = *templ;
        c.use_count = 0;
        c.bitfields = static_cast<u8>(c.bitfields & ~COLF_PERMANENT);
        column_derive(&c);
        return i;
    }
    report_error("column", __LINE__, "Could not create column: None free");
    return 0;
}

void column_reset_freed(s32 column) {
    if (column <= 0 || column >= COLUMNS_COUNT) return;
    game.columns[column] = game.columns[0];
    game.columns_in_use = static_cast<u16>(game.columns_in_use - 1);
}

void column_release_at_subtile(s32 x, s32 y) {
    if (!on_map(x, y)) return;
    MapElement* e = element_at(x, y);
    const s32 n = static_cast<s32>(e->data & MAPEL_COLUMN_MASK);
    if (n != 0) {
        Column& c = game.columns[n];
        const s16 uses = c.use_count;
        c.use_count = static_cast<s16>(uses - 1);
        // The count held before the decrement decides: 1 means this subtile was the last user.
        if (uses == 1 && !column_is_permanent(c)) column_reset_freed(n);
    }
    store_column_number(e, 0);
}

void column_set_at_subtile(const Column* templ, s32 x, s32 y) {
    if (!on_map(x, y)) return;
    const Column copy = *templ; // the template may be a column this release frees
    // Releasing before searching lets a slot freed here serve the new column, even when the table
    // was full.
    column_release_at_subtile(x, y);
    s32 n = column_find_identical(&copy);
    if (n == 0) n = column_create(&copy);
    MapElement* e = element_at(x, y);
    if (n == 0) {
        report_error("column", __LINE__, "Cannot allocate column");
        store_column_number(e, 0);
        return;
    }
    store_column_number(e, n);
    Column& c = game.columns[n];
    // Counted here for found and created columns alike, since column_create hands out a count of
    // 0.
    c.use_count = static_cast<s16>(c.use_count + 1);
}

void column_set_number_at_subtile(s32 column, s32 x, s32 y) {
    if (column < 0 || column >= COLUMNS_COUNT) return;
    column_set_at_subtile(&game.columns[column], x, y);
}

void columns_update_all() {
    for (s32 i = 1; i < COLUMNS_COUNT; ++i) {
        Column& c = game.columns[i];
        const s16 uses = c.use_count;
        if (uses != 0) column_derive(&c);
    }
}

void columns_reset() {
    for (s32 i = 0; i < COLUMNS_COUNT - 1; ++i) {
        Column& c = game.columns[i];
        std::memset(c.cubes, 0, sizeof c.cubes);
        c.floor_texture = 1;
        c.attribute = 0;
        c.solid_mask = 0;
    }
}

namespace {

// The subtile's column content for a cube edit; "BBlocks" when it has none.
Column edit_copy(s32 x, s32 y) {
    const s32 n = subtile_column_number(x, y);
    if (n == 0) report_error("column", __LINE__, "BBlocks");
    return game.columns[n];
}

} // namespace

void column_set_cube_at_subtile(s32 cube, s32 x, s32 y, s32 level) {
    if (level > COLUMN_CUBES || level < 0 || !on_map(x, y)) return;
    Column c = edit_copy(x, y);
    if (level == 0) {
        // Level 0 stores a texture, not a cube: the cube's top face, or 0 for a cube number out of
        // range.
        c.floor_texture = (cube >= 0 && cube < CUBES_COUNT) ? game.cubes[cube].textures[CUBE_TOP_FACE] : 0;
    } else {
        c.cubes[level - 1] = static_cast<u16>(cube);
        // columns_equal compares masks, so the changed copy needs a fresh one before the search.
        column_update_solid_mask(&c);
    }
    column_set_at_subtile(&c, x, y);
}

void column_add_cube_at_subtile(s32 cube, s32 x, s32 y) {
    if (!on_map(x, y)) return;
    const s32 n = subtile_column_number(x, y);
    const Column& c = game.columns[n];
    const s32 height = column_get_height(&c);
    s32 level = height + 1;
    // Bare ground with floor texture 0 or 1 takes the cube as its floor first. Otherwise a height
    // of 3 gives level 4, which is slot 3; a full column gives level 9, which
    // column_set_cube_at_subtile ignores.
    if (n == 0 || (height == 0 && (c.floor_texture == 0 || c.floor_texture == 1))) level = 0;
    column_set_cube_at_subtile(cube, x, y, level);
}

void column_clear_cube_at_subtile(s32 x, s32 y, s32 level) {
    if (level > COLUMN_CUBES || level < 0 || !on_map(x, y)) return;
    Column c = edit_copy(x, y);
    if (level == 0) {
        c.floor_texture = 1;
    } else {
        c.cubes[level - 1] = 0;
        column_update_solid_mask(&c);
    }
    column_set_at_subtile(&c, x, y);
}

void column_remove_top_cube_at_subtile(s32 x, s32 y) {
    if (!on_map(x, y)) return;
    // The height stops at the first gap, so cubes above a gap stay. A height of 0 becomes level 0
    // and resets the floor texture to 1.
    const s32 height = column_get_height(&game.columns[subtile_column_number(x, y)]);
    column_clear_cube_at_subtile(x, y, height);
}
