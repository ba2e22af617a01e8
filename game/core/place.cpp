// The placement rules of the keeper's tools and the selection box under the cursor.
#include "game/core/place.h"

#include "game/core/map.h"
#include "game/core/packet_dungeon.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/worker_jobs.h"
#include "game/fabric/door.h"
#include "game/fabric/trap.h"
#include "game/interface/newgui.h"
#include "game/interface/panmap.h"
#include "game/render/marks.h"

// Decides whether a keeper's tool or hand may act at a cursor subtile, and describes that decision
// in the selection box. Each rule first rejects coordinates off the slab map, then takes a
// snapshot of the slab and picks an allowed flag and a box style from it. The box is shared state,
// written only for the local player with the pointer off the GUI and no map drag in mode 2. Dig,
// sell and hand return 0 when that gate is closed, while room, trap and door return their decision
// regardless. Lookups of traps, doors and neighbouring ground go through a replaceable table of
// function pointers.
SelectionBox selection_box{};
u8 map_drag_mode = 0;

namespace {
// The entries are matched by position, so their order must follow the fields of PlaceServices.
constexpr PlaceServices REAL_PLACE_SERVICES{find_trap_on_slab,         find_door_at,
                                            door_orientation_for_slab, slab_touches_player_ground,
                                            pointer_over_gui,          minimap_update_area};
} // namespace

PlaceServices place_services = REAL_PLACE_SERVICES;

void place_services_reset() {
    place_services = REAL_PLACE_SERVICES;
}

namespace {

// The rules call this before ground_at, which looks up the slab without a bounds check of its own.
bool subtile_on_slab_map(s32 x, s32 y) {
    return x >= 0 && y >= 0 && x < 3 * MAP_SLABS && y < 3 * MAP_SLABS;
}

struct Ground {
    bool unrevealed;
    bool solid;
    bool liquid;
    bool own;
    u8 kind;
    const SlabMapEntry* slab;
};

// Requires a subtile on the slab map. Kind and owner hold for the whole slab, but the revealed bit
// is read for the exact subtile.
Ground ground_at(s32 player, s32 x, s32 y) {
    Ground g{};
    g.slab = slab_map_entry(x / 3, y / 3);
    g.kind = g.slab->kind;
    g.unrevealed = !subtile_revealed_to(x, y, player);
    g.solid = (slab_kind_attributes(g.kind) & SLAB_ATTR_SOLID) != 0;
    g.liquid = g.kind == PLACE_KIND_LIQUID_A || g.kind == PLACE_KIND_LIQUID_B;
    // Only the low three bits of the owner byte are compared; the higher bits must not affect
    // ownership.
    g.own = (g.slab->owner & 7) == player;
    return g;
}

bool box_may_change(s32 player) {
    return player == my_player_number && !place_services.pointer_over_gui() && map_drag_mode != 2;
}

// Dig, room, sell and hand: the slab's subtiles from its first one, 2 b + 1 wide.
void box_set_subtiles(s32 x, s32 y, s32 box_size, u8 allowed, u32 style) {
    const s32 b = box_size < 0 ? 0 : box_size;
    // Dividing and multiplying by 3 snaps to the slab's first subtile: x = 10 gives 9. A box_size
    // of 1 passes 2 as the extent, covering subtiles 9 to 11.
    selection_box_set_from_area(3 * (x / 3), 3 * (y / 3), 2 * b, style);
    selection_box.allowed = allowed;
}

// Trap and door: the whole slab.
void box_set_slab(s32 x, s32 y, u8 allowed, u32 style) {
    selection_box_set_from_size(3 * (x / 3), 3 * (y / 3), 3, 3, style);
    selection_box.allowed = allowed;
}

// The trap lookup takes slab coordinates and the door lookup takes subtiles, so the two calls
// divide differently.
bool slab_free_for_placing(s32 player, const Ground& g, s32 x, s32 y) {
    return g.own && g.kind == PLACE_KIND_CLAIMED &&
           place_services.find_trap_on_slab(x / 3, y / 3) == nullptr &&
           place_services.find_door_at(x, y) == nullptr && player >= 0;
}

// The decision and style of the trap and door rules (the door adds its orientation).
s32 trap_or_door_rule(s32 player, s32 x, s32 y, bool door) {
    u8 allowed = 0;
    u32 style;
    if (!subtile_on_slab_map(x, y)) {
        style = SELECTION_STYLE_BLOCKED;
    } else {
        const Ground g = ground_at(player, x, y);
        if (g.unrevealed || g.solid) {
            style = SELECTION_STYLE_BLOCKED;
        } else if (g.liquid) {
            style = SELECTION_STYLE_LIQUID;
        } else {
            style = SELECTION_STYLE_PLAIN;
            allowed = slab_free_for_placing(player, g, x, y) ? 1 : 0;
            // An orientation of 255 means no door fits here. It is asked for only once the slab
            // has passed the other tests.
            if (allowed && door && place_services.door_orientation_for_slab(player, x, y) == 255) allowed = 0;
        }
    }
    if (box_may_change(player)) box_set_slab(x, y, allowed, style);
    return allowed;
}

} // namespace

// Kinds outside the table yield 0, so the rules treat them as not solid.
u8 slab_kind_attributes(s32 kind) {
    return kind >= 0 && kind < SLAB_KINDS_STATIC ? slab_kind_info[kind].raised_flags : u8{0};
}

u8 slab_kind_can_be_dug(s32 kind) {
    return kind >= 0 && kind < SLAB_KINDS_STATIC ? slab_kind_info[kind].diggable : u8{0};
}

bool subtile_revealed_to(s32 x, s32 y, s32 player) {
    if (player < 0 || player > 3 || x < 0 || y < 0 || x >= MAP_SUBTILES || y >= MAP_SUBTILES) return false;
    // Each player has one bit, counted up from MAPEL_REVEALED_SHIFT: player 2 tests the bit two
    // places above it.
    return (map_element_at(x, y)->data & (u32{1} << (MAPEL_REVEALED_SHIFT + static_cast<u32>(player)))) != 0;
}

s32 can_dig_at(s32 player, s32 x, s32 y, s32 box_size) {
    u8 allowed = 0;
    u32 style = SELECTION_STYLE_BLOCKED;
    if (subtile_on_slab_map(x, y)) {
        const Ground g = ground_at(player, x, y);
        if (g.unrevealed) {
            // Unrevealed ground accepts a dig whatever lies there, with the same style as solid
            // ground, so the box does not give away what is hidden.
            allowed = 1;
        } else if (g.solid) {
            const bool owner_only = (slab_kind_attributes(g.kind) & SLAB_ATTR_OWNER_DIGS) != 0;
            // SLAB_ATTR_SOLID includes the owner-digs bit, so such slabs reach this branch. They
            // need both a diggable kind and ownership; other solid slabs need only the diggable
            // kind.
            allowed = slab_kind_can_be_dug(g.kind) && (g.own || !owner_only) ? 1 : 0;
        } else {
            style = SELECTION_STYLE_PLAIN;
        }
    }
    if (!box_may_change(player)) return 0;
    box_set_subtiles(x, y, box_size, allowed, style);
    return allowed;
}

// Only the slab under the cursor is tested; box_size changes the drawn box, not the decision.
s32 can_place_room_at(s32 player, s32 x, s32 y, s32 box_size) {
    u8 allowed = 0;
    u32 style = SELECTION_STYLE_BLOCKED;
    if (subtile_on_slab_map(x, y)) {
        const Ground g = ground_at(player, x, y);
        const Player* p =
            player >= 0 && player < PLAYERS_COUNT ? player_get(static_cast<u32>(player)) : nullptr;
        // Without a player record the room kind stays 0, and the liquid branch also refuses on the
        // null pointer.
        const u8 room_kind = p ? player_work_parameter(p) : u8{0};
        if (g.unrevealed || g.solid) {
            style = SELECTION_STYLE_BLOCKED;
        } else if (g.liquid) {
            style = SELECTION_STYLE_LIQUID;
            // Liquid slabs are not tested for ownership. What counts is contact with the player's
            // ground, asked in slab coordinates, and the work state must be room building.
            allowed = p && p->work_state == WS_BUILD_ROOM && room_kind == PLACE_ROOM_KIND_ON_LIQUID &&
                              place_services.slab_touches_player_ground(player, x / 3, y / 3)
                          ? 1
                          : 0;
        } else {
            style = SELECTION_STYLE_PLAIN;
            // Claimed ground takes the opposite room kinds: kind 15 is refused here and is the
            // only one accepted on liquid.
            allowed =
                slab_free_for_placing(player, g, x, y) && room_kind != PLACE_ROOM_KIND_ON_LIQUID ? 1 : 0;
        }
    }
    if (box_may_change(player)) box_set_subtiles(x, y, box_size, allowed, style);
    return allowed;
}

s32 can_place_trap_at(s32 player, s32 x, s32 y) {
    return trap_or_door_rule(player, x, y, false);
}

s32 can_place_door_at(s32 player, s32 x, s32 y) {
    return trap_or_door_rule(player, x, y, true);
}

s32 can_sell_at(s32 player, s32 x, s32 y, s32 box_size) {
    u8 allowed = 0;
    u32 style = SELECTION_STYLE_BLOCKED;
    if (subtile_on_slab_map(x, y)) {
        const Ground g = ground_at(player, x, y);
        if (g.unrevealed || g.solid) {
            style = SELECTION_STYLE_BLOCKED;
        } else if (g.liquid) {
            style = SELECTION_STYLE_LIQUID;
        } else {
            style = SELECTION_STYLE_PLAIN;
            // Being owned is not enough: the slab must also hold a room, a door or a trap, so bare
            // claimed ground is refused below.
            if (g.own && g.kind != PLACE_KIND_UNSELLABLE_A && g.kind != PLACE_KIND_UNSELLABLE_B) {
                allowed = 1;
                if (g.slab->room == 0 && place_services.find_door_at(x, y) == nullptr &&
                    place_services.find_trap_on_slab(x / 3, y / 3) == nullptr)
                    allowed = 0;
            }
        }
    }
    if (!box_may_change(player)) return 0;
    box_set_subtiles(x, y, box_size, allowed, style);
    return allowed;
}

s32 can_use_hand_at(s32 player, s32 x, s32 y, s32 held_worker, s32 box_size) {
    u8 allowed = 0;
    u32 style = SELECTION_STYLE_BLOCKED;
    if (subtile_on_slab_map(x, y)) {
        const Ground g = ground_at(player, x, y);
        // Liquid gets no style of its own here; it is shown as plain and decided by the ownership
        // test like other open ground.
        if (!g.unrevealed && !g.solid) {
            style = SELECTION_STYLE_PLAIN;
            allowed = subtile_revealed_and_owned(x, y, player, held_worker != 0) ? 1 : 0;
        }
    }
    if (!box_may_change(player)) return 0;
    box_set_subtiles(x, y, box_size, allowed, style);
    return allowed;
}

// Expects the slab's first subtile, since the loop runs from (x, y) to (x + 2, y + 2) without
// snapping.
void slab_clear_tag_marks(s32 x, s32 y) {
    for (s32 dy = 0; dy < 3; ++dy)
        for (s32 dx = 0; dx < 3; ++dx) {
            const s32 sx = x + dx, sy = y + dy;
            // Subtiles off the map are skipped one by one, so a block across the edge still has
            // its valid part cleared.
            if (sx < 0 || sy < 0 || sx >= MAP_SUBTILES || sy >= MAP_SUBTILES) continue;
            map_element_at(sx, sy)->flags &= static_cast<u8>(~MAPFL_TAG_MARKS);
        }
    // Runs once after the loop, so the panel map is refreshed from flags that are already cleared.
    place_services.minimap_update_area(x, y, 3, 3);
}
