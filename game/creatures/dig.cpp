// Tagging for digging, the dig stack and the slab changes of the workers' jobs.
//
// The dig stack of a dungeon is a fixed table of 300 tasks; entries below dig_stack_count
// form the used range (holes allowed), the entry just below the count is never empty, and
// dig_stack_live counts the non-empty entries.
#include "game/creatures/dig.h"

#include "game/core/ceiling.h"
#include "game/core/map.h"
#include "game/core/place.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/sight.h"
#include "game/creatures/worker_jobs.h"
#include "game/fabric/effect.h"
#include "game/fabric/light_map.h"
#include "game/interface/panmap.h"
#include "game/interface/sound.h"
#include "game/navigation/routes.h"

namespace {

// Keeps the dungeons' dig tasks and the tag marks on the map in step with the slabs, and swaps
// slabs when a worker's job ends. A tagged subtile is first turned into its slab's centre subtile,
// the key under which tasks are stored and looked up. Tasks go into the tagging player's dungeon,
// while marks are written on the map for the local player alone. When a solid slab goes, the
// crumble is made from the old column, then tasks and marks are dropped, then the new slab is
// placed and the rooms around it are updated.
constexpr s32 kTagSample = 118;

// Gems are accepted by name, whatever slab_kind_can_be_dug answers for them.
bool slab_kind_diggable(s32 kind) {
    return kind == SlK_GEMS || slab_kind_can_be_dug(kind) != 0;
}

// Null for a player number without a dungeon; the stack functions turn that into 0 or -1, so
// callers may pass such a player.
Dungeon* dig_dungeon(s32 player) {
    return player >= 0 && player < DUNGEONS_COUNT ? &game.dungeons[player] : nullptr;
}

// Integer division drops the position inside the slab: subtile (11, 14) is in slab (3, 4), whose
// centre is (10, 13), packed as 13 * 256 + 10 = 3338. The slab's nine subtiles give the same
// number.
s32 centre_subtile_of(s32 stl_x, s32 stl_y) {
    return (3 * (stl_y / 3) + 1) * MAP_SUBTILES + 3 * (stl_x / 3) + 1;
}

// The signs are tested before dividing because division truncates towards zero: -1 / 3 is 0, so
// subtile -1 would otherwise pass as slab 0.
bool slab_of_subtile_on_map(s32 stl_x, s32 stl_y) {
    return stl_x >= 0 && stl_y >= 0 && slab_is_on_map(stl_x / 3, stl_y / 3);
}

// The underlay bits of a slab's owner byte: 1 lava, 2 water.
s32 slab_underlay_kind(const SlabMapEntry* slab, s32 otherwise) {
    // Bits 3 and 4 hold the underlay and the low three bits the owner: 21 (binary 10101) is water
    // owned by player 5.
    switch ((slab->owner >> 3) & 3) {
        case 1: return SlK_LAVA;
        case 2: return SlK_WATER;
        default: return otherwise;
    }
}

// Crumble effects over the slab's nine subtiles up to the height of the column standing on
// the given subtile, when one stands there.
void crumble_slab(s32 stl_x, s32 stl_y, s32 player, bool gold) {
    const MapElement* e = map_element_at(stl_x, stl_y);
    if ((e->data & MAPEL_COLUMN_MASK) == 0) return;
    const s32 height = map_element_column(e)->bitfields >> 4;
    const s32 x0 = 3 * (stl_x / 3), y0 = 3 * (stl_y / 3);
    for (s32 y = y0; y < y0 + 3; ++y)
        for (s32 x = x0; x < x0 + 3; ++x) {
            if (gold)
                create_gold_column_crumble_effects(x, y, height, player);
            else
                create_column_crumble_effects(x, y, height, player);
        }
}

// Steps shared by digging out and mining out: the crumble, every player's task and marks
// (a keeper that tagged the slab unseen loses its task too: there is nothing left to dig),
// the slab placed, the rooms around it updated.
void remove_solid_slab(s32 stl_x, s32 stl_y, s32 player, s32 kind, bool gold) {
    // Comes first because the height of the crumble is read from the column still standing there.
    // Gold crumbles under the neutral player's number, earth under the digger's.
    crumble_slab(stl_x, stl_y, gold ? game.neutral_player_number : player, gold);
    for (s32 p = 0; p < 4; ++p) {
        const Player* pl = player_get(static_cast<u32>(p));
        if (pl->player_flags & PLF_IN_USE) untag_slab(stl_x, stl_y, p);
    }
    place_slab_type(kind, stl_x, stl_y, game.neutral_player_number, 0);
    rooms_update_around_slab(stl_x / 3, stl_y / 3);
}

} // namespace

// ---- The dig stack -----------------------------------------------------------------------

s32 dig_stack_add(s32 player, s32 kind, s32 subtile) {
    Dungeon* dungeon = dig_dungeon(player);
    if (!dungeon) return 0;
    s32 index = 0;
    // Bounds the search by the table even if the stored count is larger than it.
    const s32 count = dungeon->dig_stack_count < DIG_STACK_SIZE ? dungeon->dig_stack_count : DIG_STACK_SIZE;
    while (index < count && dungeon->dig_stack[index].kind != DIGTASK_NONE) ++index;
    // No hole was found, so the used range grows by one. With a count of 5 and a hole at 2, the
    // task goes into 2 and the count stays 5. Duplicates are not looked for here; tag_slab does
    // that before it calls.
    if (index == count) {
        if (count >= DIG_STACK_SIZE) return 0;
        dungeon->dig_stack_count = static_cast<u16>(count + 1);
    }
    const s32 x = subtile % MAP_SUBTILES, y = (subtile / MAP_SUBTILES) % MAP_SUBTILES;
    dungeon->dig_stack[index].kind = static_cast<u8>(kind);
    dungeon->dig_stack[index].subtile = static_cast<u16>(centre_subtile_of(x, y));
    ++dungeon->dig_stack_live;
    return 1;
}

// Blanks the entry in place and moves no other, so the indices of the remaining tasks stay valid.
s32 dig_stack_remove(s32 player, s32 index) {
    Dungeon* dungeon = dig_dungeon(player);
    if (!dungeon || index < 0 || index >= dungeon->dig_stack_count || index >= DIG_STACK_SIZE) {
        report_error("dig", __LINE__, "INVALID STACK POS");
        return 0;
    }
    DigStackEntry& entry = dungeon->dig_stack[index];
    // Clearing a hole is allowed and returns 1, but it must not lower the live count a second
    // time.
    if (entry.kind != DIGTASK_NONE) --dungeon->dig_stack_live;
    entry.kind = DIGTASK_NONE;
    entry.subtile = 0;
    // Only the removal of the last used entry shrinks the range, and it then skips the holes
    // below. With a count of 5 and entry 3 already empty, removing entry 4 brings the count to 3
    // if entry 2 holds a task.
    if (index == dungeon->dig_stack_count - 1) {
        s32 count = index;
        while (count > 0 && dungeon->dig_stack[count - 1].kind == DIGTASK_NONE) --count;
        dungeon->dig_stack_count = static_cast<u16>(count);
    }
    return 1;
}

namespace {

// The subtile is compared as given, without being moved to the slab's centre, so callers have to
// pass the centre or nothing is found.
s32 dig_stack_scan(s32 player, s32 subtile, bool live_only) {
    const Dungeon* dungeon = dig_dungeon(player);
    if (!dungeon) return -1;
    const s32 count = dungeon->dig_stack_count < DIG_STACK_SIZE ? dungeon->dig_stack_count : DIG_STACK_SIZE;
    for (s32 i = 0; i < count; ++i) {
        const DigStackEntry& entry = dungeon->dig_stack[i];
        // The kind has to be tested too: a removed entry has subtile 0 and would otherwise answer
        // a search for subtile 0.
        if (entry.kind == DIGTASK_NONE || entry.subtile != u16(subtile)) continue;
        if (live_only && entry.kind == DIGTASK_UNSEEN) continue;
        return i;
    }
    return -1;
}

} // namespace

s32 dig_stack_find(s32 player, s32 subtile) {
    return dig_stack_scan(player, subtile, false);
}

s32 dig_stack_find_live(s32 player, s32 subtile) {
    return dig_stack_scan(player, subtile, true);
}

// ---- Tagging -----------------------------------------------------------------------------

s32 tag_slab(s32 stl_x, s32 stl_y, s32 player) {
    if (!slab_of_subtile_on_map(stl_x, stl_y)) {
        report_error("dig", __LINE__, "Attempt to tag area outside of map");
        return 0;
    }
    const s32 sx = stl_x / 3, sy = stl_y / 3;
    const s32 mx = 3 * sx + 1, my = 3 * sy + 1;
    const s32 centre = my * MAP_SUBTILES + mx;
    // Keeps a player to one task per slab. A repeated tag ends here with 0, so it plays no sound
    // either.
    if (dig_stack_find(player, centre) >= 0) return 0;
    const SlabMapEntry* slab = slab_map_entry(sx, sy);
    const u8 flags = map_element_at(mx, my)->flags;
    const bool own = (slab->owner & 7) == player;
    const bool seen = subtile_revealed_to(mx, my, player);
    // An undiggable slab is refused only once the player can see its centre. Unseen, it may be
    // tagged, unless it is the player's own room.
    if (!slab_kind_diggable(slab->kind) && seen) return 0;
    if ((flags & MAPFL_ROOM) && own) return 0;
    if ((flags & MAPFL_WALL) && !own && seen) return 0;
    s32 kind = DIGTASK_UNSEEN;
    // The kind comes from the real flags even for an unseen slab, so hidden gold becomes a mine
    // task. Gold is tested first and wins over earth.
    if (flags & MAPFL_GOLD)
        kind = DIGTASK_MINE;
    else if ((flags & MAPFL_EARTH) || ((flags & MAPFL_WALL) && own))
        kind = DIGTASK_DIG;
    dig_stack_add(player, kind, centre);
    // The marks sit in the map element's flags without a player number, so they can show one
    // player's tags only.
    if (player == my_player_number) {
        for (s32 y = 3 * sy; y < 3 * sy + 3; ++y)
            for (s32 x = 3 * sx; x < 3 * sx + 3; ++x) {
                MapElement* e = map_element_at(x, y);
                if (e->flags & MAPFL_TAG_MARKS) continue;
                // Each subtile is judged by its own flags and visibility, which may differ from
                // the centre's. A revealed one without gold, earth or wall flags stays unmarked.
                const bool stl_seen = subtile_revealed_to(x, y, player);
                if ((e->flags & MAPFL_ROOM) && own) continue;
                if ((e->flags & MAPFL_WALL) && !own && stl_seen) continue;
                if (e->flags & MAPFL_GOLD)
                    e->flags |= MAPFL_TAG_B;
                else if ((e->flags & (MAPFL_EARTH | MAPFL_WALL)) || !stl_seen)
                    e->flags |= MAPFL_TAG_A;
            }
        minimap_update_area(3 * sx, 3 * sy, 3, 3);
    }
    return 1;
}

s32 untag_slab(s32 stl_x, s32 stl_y, s32 player) {
    if (!slab_of_subtile_on_map(stl_x, stl_y)) {
        report_error("dig", __LINE__, "Attempt to tag area outside of map");
        return 0;
    }
    const s32 sx = stl_x / 3, sy = stl_y / 3;
    const s32 index = dig_stack_find(player, centre_subtile_of(stl_x, stl_y));
    if (index >= 0) dig_stack_remove(player, index);
    s32 marked = 0;
    // Runs whether or not a task was found, so marks left without a task are cleared as well.
    if (player == my_player_number) {
        for (s32 y = 3 * sy; y < 3 * sy + 3; ++y)
            for (s32 x = 3 * sx; x < 3 * sx + 3; ++x) {
                MapElement* e = map_element_at(x, y);
                if (e->flags & MAPFL_TAG_MARKS) ++marked;
                e->flags &= static_cast<u8>(~MAPFL_TAG_MARKS);
            }
    }
    minimap_update_area(3 * sx, 3 * sy, 3, 3);
    return marked;
}

s32 tag_slab_for_dig(s32 stl_x, s32 stl_y, s32 player) {
    // Negative coordinates land on the first slab of the row or column. Those past the far edge
    // are not clamped, and tag_slab reports them and returns 0.
    const s32 done = tag_slab(stl_x < 0 ? 0 : stl_x, stl_y < 0 ? 0 : stl_y, player);
    if (done && player == my_player_number) play_non3d_sample(kTagSample);
    return done;
}

s32 untag_slab_for_dig(s32 stl_x, s32 stl_y, s32 player) {
    const s32 cleared = untag_slab(stl_x < 0 ? 0 : stl_x, stl_y < 0 ? 0 : stl_y, player);
    if (cleared > 0 && player == my_player_number) play_non3d_sample(kTagSample);
    return cleared;
}

// ---- Slab changes ------------------------------------------------------------------------

void dig_out_slab(s32 stl_x, s32 stl_y, s32 player) {
    if (!slab_of_subtile_on_map(stl_x, stl_y)) return;
    const SlabMapEntry* slab = slab_map_entry(stl_x / 3, stl_y / 3);
    // The underlay is worked out before the call, while the owner byte is still that of the old
    // slab; lava or water under the earth comes back instead of path.
    remove_solid_slab(stl_x, stl_y, player, slab_underlay_kind(slab, SlK_PATH), false);
    if (Dungeon* dungeon = dig_dungeon(player)) ++dungeon->slabs_dug;
}

void mine_gold_slab(s32 stl_x, s32 stl_y, s32 player) {
    if (!slab_of_subtile_on_map(stl_x, stl_y)) return;
    // Unlike digging out, mining ignores the underlay and leaves path.
    remove_solid_slab(stl_x, stl_y, player, SlK_PATH, true);
    // One bit for the miner: player 2 gives 4. A player outside 0 to 3 gives an empty mask.
    const u8 mask = player >= 0 && player < 4 ? static_cast<u8>(1u << player) : 0;
    set_slab_revealed_mask(mask, stl_x / 3, stl_y / 3);
}

void wear_slab_down_to_path(s32 stl_x, s32 stl_y) {
    if (!slab_of_subtile_on_map(stl_x, stl_y)) return;
    const SlabMapEntry* slab = slab_map_entry(stl_x / 3, stl_y / 3);
    const s32 kind = slab_underlay_kind(slab, SlK_PATH);
    // The worn slab goes to the neutral player. No crumble is made and dig tasks stay as they are.
    place_slab_type(kind, stl_x, stl_y, game.neutral_player_number, kind == SlK_PATH ? 1 : 0);
    rooms_update_around_slab(stl_x / 3, stl_y / 3);
}

void turn_slab_into_wall(Thing* worker, s32 slb_x, s32 slb_y) {
    if (!worker || !slab_is_on_map(slb_x, slb_y)) return;
    const s32 player = worker->owner;
    place_slab_type(choose_wall_slab_type(player, slb_x, slb_y), 3 * slb_x + 1, 3 * slb_y + 1, player, 0);
    rooms_update_around_slab(slb_x, slb_y);
    const CreatureControl* cctrl = creature_control_get(worker->control_number);
    for (s32 p = 0; p < DUNGEONS_COUNT; ++p) {
        if (p == player) continue;
        // The key is the worker's reinforce_target, not one computed from slb_x and slb_y, so both
        // must name the same slab and the target must be its centre subtile. The worker's own
        // player is skipped and keeps its tasks.
        const s32 index = dig_stack_find(p, cctrl->reinforce_target);
        if (index < 0) continue;
        dig_stack_remove(p, index);
        if (p == my_player_number) slab_clear_tag_marks(3 * slb_x, 3 * slb_y);
    }
    reinforce_corner_walls(player, slb_x, slb_y);
}

void revert_unsupported_walls_around_slab(s32 player, s32 slb_x, s32 slb_y) {
    for (const auto& side : map_sides) {
        const s32 x = slb_x + side[0], y = slb_y + side[1];
        if (!slab_is_on_map(x, y)) continue;
        const SlabMapEntry* slab = slab_map_entry(x, y);
        const s32 owner = slab->owner & 7;
        // Walls of the given player are left alone; another owner's wall stays only while that
        // owner still has ground touching it.
        if (slab_kind_category(slab->kind) != SlC_WALL || owner == player) continue;
        if (slab_touches_player_ground(owner, x, y)) continue;
        place_slab_type(choose_earth_slab_type(player, x, y), 3 * x + 1, 3 * y + 1,
                        game.neutral_player_number, 0);
        unreinforce_unsupported_walls(player, x, y);
        rooms_update_around_slab(x, y);
    }
}

// All three keep data derived from the map, so leaving one out would let it go on describing the
// old slabs.
void map_area_changed(s32 x1, s32 y1, s32 x2, s32 y2) {
    nav_map_update_area(x1, y1, x2, y2);
    ceiling_update_area(x1, y1, x2, y2);
    lights_invalidate_area(x1, y1, x2, y2);
}
