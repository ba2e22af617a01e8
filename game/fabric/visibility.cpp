#include "game/fabric/visibility.h"

#include <algorithm>
#include <cstring>

#include "game/core/map.h"
#include "game/core/place.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/creatures/dig.h"
#include "game/creatures/sight.h"
#include "game/interface/panmap.h"

const u8 sight_close_steps[SIGHT_LEVELS] = {4, 4, 5, 5, 6, 6, 7, 7, 8};

namespace {

// Sides of a slab remembered by the level-start walk.
enum : u8 {
    SIDE_NORTH = 0x01,
    SIDE_EAST = 0x02,
    SIDE_SOUTH = 0x04,
    SIDE_WEST = 0x08,
};

constexpr s32 SLAB_CELLS = MAP_SLABS * MAP_SLABS;
// The last subtile the eye reveals or saves (row and column 255 lie outside the slabs).
constexpr s32 SIGHT_SUBTILE_LAST = 254;
// The mask's spans start among its first cells.
constexpr s32 SIGHT_SPAN_START_CELLS = 14;

bool player_has_bits(s32 player) {
    return player >= 0 && player <= 3;
}

u32 revealed_bit(s32 player) {
    return u32{1} << (MAPEL_REVEALED_SHIFT + static_cast<u32>(player));
}

bool slab_on_map(s32 sx, s32 sy) {
    return sx >= 0 && sy >= 0 && sx < MAP_SLABS && sy < MAP_SLABS;
}

// A slab kind keeps its dig-tag marks under the eye when its keep column says so; the
// column is 0 for every kind, so the eye always shows the ground without the marks.
bool slab_kind_keeps_tag_marks(s32 /*kind*/) {
    return false;
}

// The eye of the player's POWER_SIGHT as the subtile it stands on; false without one.
bool sight_eye_subtile(s32 player, s32* ex, s32* ey) {
    if (player < 0 || player >= DUNGEONS_COUNT) return false;
    const u16 eye = game.dungeons[player].sight_eye;
    if (eye == 0 || eye >= THINGS_COUNT) return false;
    const Thing* thing = thing_get(eye);
    if (!(thing->in_use_flags & TF_IN_USE)) return false;
    *ex = thing->position.x >> 8;
    *ey = thing->position.y >> 8;
    return true;
}

// A span of a row or column of the mask: from the first set cell among the first 14 to the
// last set cell. False when none of the first 14 is set.
template <class Cell> bool mask_span(Cell cell, s32* first, s32* last) {
    s32 a = 0;
    while (a < SIGHT_SPAN_START_CELLS && !cell(a)) ++a;
    if (a == SIGHT_SPAN_START_CELLS) return false;
    s32 b = SIGHT_MASK_SIZE - 1;
    while (b > a && !cell(b)) --b;
    *first = a;
    *last = b;
    return true;
}

// Calls visit(row, column) for every cell of the row spans, then of the column spans,
// of the rows whose map y lies in 0..256 and the columns whose map x lies in 0..255.
// A visit that sets cells is seen by the column spans that follow.
template <class Mask, class Visit> void for_mask_spans(Mask& mask, s32 ex, s32 ey, Visit visit) {
    for (s32 r = 0; r < SIGHT_MASK_SIZE; ++r) {
        const s32 y = ey - SIGHT_MASK_HALF + r;
        if (y < 0 || y > MAP_SUBTILES) continue;
        s32 a = 0, b = 0;
        if (!mask_span([&](s32 c) { return mask[r][c] != 0; }, &a, &b)) continue;
        for (s32 c = a; c <= b; ++c) visit(r, c);
    }
    for (s32 c = 0; c < SIGHT_MASK_SIZE; ++c) {
        const s32 x = ex - SIGHT_MASK_HALF + c;
        if (x < 0 || x >= MAP_SUBTILES) continue;
        s32 a = 0, b = 0;
        if (!mask_span([&](s32 r) { return mask[r][c] != 0; }, &a, &b)) continue;
        for (s32 r = a; r <= b; ++r) visit(r, c);
    }
}

// What the eye's drawing changed, outside the game record: per cell bit 0 the revealed
// bit, bit 1 mark 0x04, bit 2 mark 0x80; and where the eye stood.
struct SightSave {
    bool saved;
    s32 player;
    s32 eye_x;
    s32 eye_y;
    u8 cells[SIGHT_MASK_SIZE][SIGHT_MASK_SIZE];
};
SightSave sight_save;

bool cell_on_map(s32 ex, s32 ey, s32 r, s32 c, s32* x, s32* y) {
    *x = ex - SIGHT_MASK_HALF + c;
    *y = ey - SIGHT_MASK_HALF + r;
    return *x >= 0 && *y >= 0 && *x <= SIGHT_SUBTILE_LAST && *y <= SIGHT_SUBTILE_LAST;
}

} // namespace

s32 sight_open_time_min(s32 level) {
    return 16 * sight_close_steps[std::clamp<s32>(level, 0, SIGHT_LEVELS - 1)];
}

s32 power_sight_close_step(s32 open_time, s32 level) {
    const s32 step = (open_time / 16) / sight_close_steps[std::clamp<s32>(level, 0, SIGHT_LEVELS - 1)];
    return step > 0 ? step : 1;
}

// ---- The level-start reveal -------------------------------------------------------------------

void reveal_area_reachable_from(s32 player, s32 stl_x, s32 stl_y) {
    if (!player_has_bits(player) || stl_x < 0 || stl_y < 0 || stl_x >= MAP_SUBTILES || stl_y >= MAP_SUBTILES)
        return;
    const s32 start_x = stl_x / SLAB_SUBTILES, start_y = stl_y / SLAB_SUBTILES;
    if (!slab_on_map(start_x, start_y)) return;
    static u8 blocked[SLAB_CELLS];
    static u8 reached[SLAB_CELLS];
    static u16 queue[SLAB_CELLS];
    for (s32 n = 0; n < SLAB_CELLS; ++n) {
        const s32 sx = n % MAP_SLABS, sy = n / MAP_SLABS;
        const u8 attributes = slab_attributes_at(sx, sy);
        const bool foreign_door =
            (attributes & SLAB_SIGHT_SEE_THROUGH) && (game.SlabMap[n].owner & 7) != player;
        blocked[n] = (attributes & SLAB_SIGHT_SOLID) || foreign_door ? 1 : 0;
    }
    std::memset(reached, 0, sizeof reached);
    const u32 bit = revealed_bit(player);
    for (MapElement& e : game.map_elements) e.data &= ~bit;

    // Neighbours west, east, north, south, each with its side bit.
    static constexpr struct {
        s8 dx, dy;
        u8 side;
    } sides[4] = {{-1, 0, SIDE_WEST}, {1, 0, SIDE_EAST}, {0, -1, SIDE_NORTH}, {0, 1, SIDE_SOUTH}};
    // Corners between two blocked sides.
    static constexpr struct {
        s8 dx, dy;
        u8 sides;
    } corners[4] = {{1, -1, SIDE_NORTH | SIDE_EAST},
                    {1, 1, SIDE_EAST | SIDE_SOUTH},
                    {-1, 1, SIDE_SOUTH | SIDE_WEST},
                    {-1, -1, SIDE_NORTH | SIDE_WEST}};
    u32 head = 0, tail = 0;
    const s32 start = start_y * MAP_SLABS + start_x;
    reached[start] = 1;
    queue[tail++] = static_cast<u16>(start);
    while (head < tail) {
        const s32 n = queue[head++];
        const s32 sx = n % MAP_SLABS, sy = n / MAP_SLABS;
        u8 blocked_sides = 0;
        for (const auto& s : sides) {
            const s32 nx = sx + s.dx, ny = sy + s.dy;
            if (!slab_on_map(nx, ny)) continue;
            const s32 m = ny * MAP_SLABS + nx;
            if (blocked[m]) {
                reached[m] = 1;
                blocked_sides = static_cast<u8>(blocked_sides | s.side);
            } else if (!reached[m]) {
                reached[m] = 1;
                queue[tail++] = static_cast<u16>(m);
            }
        }
        for (const auto& c : corners) {
            const s32 nx = sx + c.dx, ny = sy + c.dy;
            if ((blocked_sides & c.sides) == c.sides && slab_on_map(nx, ny)) reached[ny * MAP_SLABS + nx] = 1;
        }
    }
    for (s32 n = 0; n < SLAB_CELLS; ++n) {
        if (!reached[n]) continue;
        const s32 sx = n % MAP_SLABS, sy = n / MAP_SLABS;
        untag_slab_unless_diggable(sx, sy, player);
        reveal_slab_to_player(player, sx, sy);
    }
    minimap_update_area(0, 0, MAP_SUBTILES, MAP_SUBTILES);
}

namespace {

// The whole test of untag_slab_unless_diggable, and the untagging.
[[gnu::noinline]] void untag_unless_diggable_at(s32 slb_x, s32 slb_y, s32 player) {
    const SlabMapEntry* slab = slab_map_entry(slb_x, slb_y);
    const bool foreign_wall = slab_kind_category(slab->kind) == SlC_WALL && (slab->owner & 7) != player;
    const s32 x = slb_x * SLAB_SUBTILES, y = slb_y * SLAB_SUBTILES;
    const bool unseen_open =
        !(slab_attributes_at(slb_x, slb_y) & SLAB_SIGHT_SOLID) && !subtile_revealed_to(x, y, player);
    if (foreign_wall || unseen_open) untag_slab(x, y, player);
}

} // namespace

void untag_slab_unless_diggable(s32 slb_x, s32 slb_y, s32 player) {
    if (!slab_on_map(slb_x, slb_y)) return;
    // A creature's look asks this of every slab its rays cross, nearly all of them seen by
    // the player already and of a static kind that is no wall of another owner: such a slab
    // keeps its tag, which is settled here from the table and the revealed bit alone (no
    // call, nothing to save), and only any other slab takes the whole test.
    const SlabMapEntry& slab = game.SlabMap[slb_y * MAP_SLABS + slb_x];
    const u8 kind = slab.kind;
    if (kind < SLAB_KINDS_STATIC && player_has_bits(player) &&
        (map_element_at(slb_x * SLAB_SUBTILES, slb_y * SLAB_SUBTILES)->data & revealed_bit(player)) &&
        !(slab_kind_info[kind].category == SlC_WALL && (slab.owner & 7) != player))
        return;
    untag_unless_diggable_at(slb_x, slb_y, player);
}

int slab_has_unrevealed_open_neighbour(s32 stl_x, s32 stl_y, s32 player) {
    static constexpr s8 steps[4][2] = {{0, -3}, {3, 0}, {0, 3}, {-3, 0}};
    for (const auto& s : steps) {
        const s32 x = stl_x + s[0], y = stl_y + s[1];
        if (x < 0 || y < 0 || x >= MAP_SUBTILES || y >= MAP_SUBTILES) continue;
        if (subtile_revealed_to(x, y, player)) continue;
        if (!(slab_attributes_at(x / SLAB_SUBTILES, y / SLAB_SUBTILES) & SLAB_SIGHT_SOLID)) return 1;
    }
    return 0;
}

// ---- The eye's mask ------------------------------------------------------------------------------

u8 power_sight_covers_subtile(s32 stl_x, s32 stl_y, s32 player) {
    s32 ex = 0, ey = 0;
    if (!sight_eye_subtile(player, &ex, &ey)) return 0;
    const s32 c = stl_x - ex + SIGHT_MASK_HALF, r = stl_y - ey + SIGHT_MASK_HALF;
    if (c < 0 || r < 0 || c >= SIGHT_MASK_SIZE || r >= SIGHT_MASK_SIZE) return 0;
    return game.dungeons[player].sight_reveal[r][c];
}

int power_sight_mark_point(s32 player, const MapPosition* eye_at, const MapPosition* point) {
    if (player < 0 || player >= DUNGEONS_COUNT) return 0;
    const s32 c = (point->x >> 8) - (eye_at->x >> 8) + SIGHT_MASK_HALF;
    const s32 r = (point->y >> 8) - (eye_at->y >> 8) + SIGHT_MASK_HALF;
    if (c < 0 || r < 0 || c >= SIGHT_MASK_SIZE || r >= SIGHT_MASK_SIZE) return 0;
    game.dungeons[player].sight_reveal[r][c] = 1;
    return 1;
}

void power_sight_update_mask(s32 player) {
    s32 ex = 0, ey = 0;
    if (!sight_eye_subtile(player, &ex, &ey)) return;
    u8(&mask)[SIGHT_MASK_SIZE][SIGHT_MASK_SIZE] = game.dungeons[player].sight_reveal;
    for_mask_spans(mask, ex, ey, [&](s32 r, s32 c) { mask[r][c] = 1; });
}

void power_sight_reveal_begin(s32 player) {
    sight_save.saved = false;
    s32 ex = 0, ey = 0;
    if (!player_has_bits(player) || !sight_eye_subtile(player, &ex, &ey)) return;
    const u32 bit = revealed_bit(player);
    for (s32 r = 0; r < SIGHT_MASK_SIZE; ++r)
        for (s32 c = 0; c < SIGHT_MASK_SIZE; ++c) {
            s32 x = 0, y = 0;
            sight_save.cells[r][c] = 0;
            if (!cell_on_map(ex, ey, r, c, &x, &y)) continue;
            const MapElement* e = map_element_at(x, y);
            sight_save.cells[r][c] =
                static_cast<u8>(((e->data & bit) ? 0x01 : 0) | ((e->flags & MAPFL_TAG_A) ? 0x02 : 0) |
                                ((e->flags & MAPFL_TAG_B) ? 0x04 : 0));
        }
    sight_save.saved = true;
    sight_save.player = player;
    sight_save.eye_x = ex;
    sight_save.eye_y = ey;
    for_mask_spans(game.dungeons[player].sight_reveal, ex, ey, [&](s32 r, s32 c) {
        s32 x = 0, y = 0;
        if (!cell_on_map(ex, ey, r, c, &x, &y)) return;
        MapElement* e = map_element_at(x, y);
        e->data |= bit;
        if (!slab_kind_keeps_tag_marks(slab_map_entry(x / SLAB_SUBTILES, y / SLAB_SUBTILES)->kind))
            e->flags = static_cast<u8>(e->flags & ~MAPFL_TAG_MARKS);
    });
}

void power_sight_reveal_end(s32 player) {
    if (!sight_save.saved || sight_save.player != player) return;
    sight_save.saved = false;
    const u32 bit = revealed_bit(player);
    for (s32 r = 0; r < SIGHT_MASK_SIZE; ++r)
        for (s32 c = 0; c < SIGHT_MASK_SIZE; ++c) {
            s32 x = 0, y = 0;
            if (!cell_on_map(sight_save.eye_x, sight_save.eye_y, r, c, &x, &y)) continue;
            MapElement* e = map_element_at(x, y);
            const u8 saved = sight_save.cells[r][c];
            if (saved & 0x01)
                e->data |= bit;
            else
                e->data &= ~bit;
            if (saved & 0x02) e->flags |= MAPFL_TAG_A;
            if (saved & 0x04) e->flags |= MAPFL_TAG_B;
        }
}
