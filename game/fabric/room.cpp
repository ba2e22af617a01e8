// Rooms: records and kinds, building slab by slab, efficiency and centre, the room flag,
// the look-ups, and the capacity, contents and workers rules of each kind.
#include "game/fabric/room.h"

#include "game/fabric/object.h"

#include <cstring>
#include <initializer_list>

#include "game/core/column.h"
#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/packet.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/lair.h"
#include "game/creatures/workshop.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/effect.h"
#include "game/fabric/magic.h"
#include "game/fabric/room_internal.h"
#include "game/interface/panmap.h"
#include "game/navigation/collision.h"
#include "game/navigation/routes.h"

namespace {

void rule_one_per_slab(Room* room);
void rule_efficient_slabs(Room* room);
void rule_half_efficient_slabs(Room* room);
void rule_treasure(Room* room);
void rule_treasure_gold(Room* room);
void rule_spell_books(Room* room);
void rule_crates(Room* room);
void rule_bodies(Room* room);
void rule_chickens(Room* room);
void rule_lairs(Room* room);

} // namespace

// clang-format off
RoomKindInfo room_kind_info[ROOM_KINDS_TOTAL] = {
    { 0,  0, nullptr,                   nullptr,             nullptr,               0, 201, 201},
    {14,  0, rule_one_per_slab,         nullptr,             nullptr,               0, 598, 614},
    {16, 57, rule_treasure,             rule_treasure_gold,  nullptr,               1, 599, 615},
    {18, 61, rule_half_efficient_slabs, rule_spell_books,    count_workers_in_room, 0, 600, 616},
    {20, 65, rule_efficient_slabs,      nullptr,             nullptr,               1, 601, 617},
    {22, 63, rule_half_efficient_slabs, nullptr,             nullptr,               0, 602, 619},
    {24, 67, rule_half_efficient_slabs, nullptr,             nullptr,               0, 603, 618},
    {26,  0, nullptr,                   nullptr,             nullptr,               0, 604, 620},
    {28, 75, rule_half_efficient_slabs, rule_crates,         count_workers_in_room, 0, 605, 621},
    {30, 77, rule_half_efficient_slabs, nullptr,             nullptr,               0, 613, 629},
    {32, 73, rule_half_efficient_slabs, nullptr,             nullptr,               1, 612, 628},
    {34, 71, rule_half_efficient_slabs, rule_bodies,         nullptr,               0, 606, 622},
    {40, 69, rule_half_efficient_slabs, nullptr,             nullptr,               0, 607, 623},
    {36, 59, rule_efficient_slabs,      rule_chickens,       nullptr,               1, 608, 624},
    {38, 79, rule_efficient_slabs,      rule_lairs,          nullptr,               1, 609, 625},
    {51, 81, nullptr,                   nullptr,             nullptr,               0, 610, 626},
    {53, 83, rule_one_per_slab,         nullptr,             nullptr,               0, 611, 627},
};
// clang-format on

u8 room_kind_of_slab_kind(s32 slab_kind) {
    // The search starts at 1, so the slab kind in row 0 of the table never counts as a room. The
    // first row that matches wins, and a slab kind found in no row gives RoK_NONE.
    for (int k = 1; k < ROOM_KINDS_TOTAL; ++k)
        if (room_kind_info[k].slab_kind == slab_kind) return static_cast<u8>(k);
    return RoK_NONE;
}

// ---- Shared helpers (room_internal.h) ----------------------------------------------------

u32 room_next_slab(u32 slab_number) {
    // A result of 0 means the end of the list. Bad slab numbers, both the argument and the stored
    // link, give 0 as well, so a walker stops instead of leaving the map.
    if (slab_number >= MAP_SLABS * MAP_SLABS) return 0;
    const u32 next = game.SlabMap[slab_number].next_in_room;
    return next < MAP_SLABS * MAP_SLABS ? next : 0;
}

namespace room_detail {

// A number outside the map gives the entry of slab 0 rather than null, so callers may dereference
// the result unchecked. Those that must tell the two apart test the number themselves, as
// room_update_capacity does for the top row.
SlabMapEntry* slab_entry(s32 slab_number) {
    if (slab_number < 0 || slab_number >= MAP_SLABS * MAP_SLABS) return &game.SlabMap[0];
    return &game.SlabMap[slab_number];
}

bool owner_is_neutral(s32 owner) {
    return owner == game.neutral_player_number;
}

// This is the test to make before dungeon_get: it turns away negative numbers, numbers past the
// dungeon table and the neutral player.
bool owner_has_dungeon(s32 owner) {
    return owner >= 0 && owner < DUNGEONS_COUNT && !owner_is_neutral(owner);
}

// Zero steps give the first slab. A list shorter than the steps asked for gives 0, which ends the
// walk early.
s32 nth_slab(const Room* room, s32 steps) {
    s32 n = room->first_slab;
    for (s32 i = 0; i < steps && n != 0; ++i) n = slab_entry(n)->next_in_room;
    return n;
}

// Treats the list as a ring: the 0 after the last slab turns into the first slab, so a caller can
// go round the room without end.
s32 next_slab_wrapping(const Room* room, s32 slab_number) {
    const s32 next = slab_entry(slab_number)->next_in_room;
    return next != 0 ? next : room->first_slab;
}

s32 column_height_at(s32 stl_x, s32 stl_y) {
    return column_height_bits(*map_element_column(map_element_at(stl_x, stl_y)));
}

bool subtile_is_solid(s32 stl_x, s32 stl_y) {
    return (map_element_at(stl_x, stl_y)->flags & MAPFL_SOLID) != 0;
}

// Both coordinates are masked to a byte before they index the map, so a value such as -1 wraps to
// 255. Only the low four bits of the cell are the class.
s32 nav_floor_class(s32 stl_x, s32 stl_y) {
    return game.nav_map[(stl_y & 0xFF) * MAP_SUBTILES + (stl_x & 0xFF)] & 0x0F;
}

bool object_stands_on(s32 stl_x, s32 stl_y) {
    return mapwho_find_thing(TCls_Object, -1, stl_x, stl_y) != nullptr;
}

// A subtile is 256 units wide, so subtile 4 has its centre at 4 * 256 + 128 = 1152. The height is
// left at 0 for the caller to fill in if it matters.
MapPosition subtile_centre(s32 stl_x, s32 stl_y) {
    return MapPosition{static_cast<u16>(stl_x * 256 + 128), static_cast<u16>(stl_y * 256 + 128), 0};
}

// The object tables answer these; a model outside them is no book, crate or totem.
s32 book_power_of_model(s32 model) {
    return model >= 0 && model < OBJECT_MODELS_COUNT ? spellbook_power_of_model[model] : 0;
}

s32 crate_item_class_of_model(s32 model) {
    return model >= 0 && model < OBJECT_MODELS_COUNT ? workshop_item_class_of_model[model] : 0;
}

s32 crate_kind_of_model(s32 model) {
    return model >= 0 && model < OBJECT_MODELS_COUNT ? workshop_box_kind_of_model[model] : 0;
}

u16 lair_totem_creature(const Thing* totem) {
    return totem->totem_creature;
}

// Power 0 is what book_power_of_model answers for a model that is no book, so such calls fall
// through without effect, as do calls for a player with no dungeon.
void power_take_from_player(s32 power, s32 player) {
    if (!owner_has_dungeon(player) || power <= 0 || power >= POWER_TABLE_SIZE) return;
    power_remove_from_player(power, player);
}

void power_give_to_player(s32 power, s32 player) {
    if (!owner_has_dungeon(player) || power <= 0 || power >= POWER_TABLE_SIZE) return;
    power_add_to_player(power, player);
}

void workshop_item_add(s32 player, s32 item_class, s32 kind) {
    if (!owner_has_dungeon(player) || kind <= 0) return;
    workshop_add_item(player, item_class, kind);
}

void workshop_item_take(s32 player, s32 item_class, s32 kind) {
    if (!owner_has_dungeon(player)) return;
    workshop_remove_item(player, item_class, kind);
}

} // namespace room_detail

using namespace room_detail;

// ---- Records ------------------------------------------------------------------------------

Room* room_get_in_use(u32 number) {
    // Room 0 is the nil room, which slabs outside a room refer to. It is refused here together
    // with free records, so a result that is not null is a live room.
    if (number == 0 || number >= ROOMS_COUNT) return nullptr;
    Room* room = &game.rooms[number];
    return (room->room_flags & RoF_IN_USE) ? room : nullptr;
}

// Takes a room out of every count and list while its kind, owner and links can still be read, and
// frees the record last. A null or already freed room is ignored, so deleting twice does not lower
// the counters twice.
void room_delete(Room* room) {
    if (room == nullptr || !(room->room_flags & RoF_IN_USE)) return;
    if (room->kind == RoK_ENTRANCE) {
        // The entrance list never holds a freed record: the room leaves it here.
        const u16 prev = room->prev_entrance, next = room->next_entrance;
        if (game.first_entrance == room->index) game.first_entrance = next;
        if (prev != 0) room_get(prev)->next_entrance = next;
        if (next != 0) room_get(next)->prev_entrance = prev;
        if (game.entrance_count > 0) game.entrance_count--;
    }
    if (owner_has_dungeon(room->owner) && room->kind < ROOM_KINDS_COUNT) {
        Dungeon* d = dungeon_get(static_cast<u32>(room->owner));
        if (d->rooms_of_kind[room->kind] > 0) d->rooms_of_kind[room->kind]--;
    }
    room_free(room); // unlinks it from its owner's list of its kind
}

namespace {

// Puts the room at the head of its owner's list for its kind, so the newest room comes first.
// Owner and kind must be set beforehand, since they choose the list. Rooms of the neutral player
// are in no such list.
void link_into_owner_list(Room* room) {
    if (!owner_has_dungeon(room->owner)) return;
    Dungeon* d = dungeon_get(static_cast<u32>(room->owner));
    const u16 head = d->room_kind_first[room->kind];
    room->prev_of_kind = 0;
    room->next_of_kind = head;
    if (head != 0) room_get(head)->prev_of_kind = room->index;
    d->room_kind_first[room->kind] = room->index;
    d->rooms_of_kind[room->kind]++;
}

// Counts the slabs of the list and writes the room's number into each.
void relabel_slabs(Room* room) {
    s32 count = 0;
    // The walk ends at the zero link or at last_slab, whichever comes first. The limit of one step
    // per map slab keeps a looped list from hanging the game.
    for (s32 n = room->first_slab; n != 0 && count < MAP_SLABS * MAP_SLABS; n = slab_entry(n)->next_in_room) {
        slab_entry(n)->room = static_cast<u8>(room->index);
        ++count;
        if (n == room->last_slab) break;
    }
    room->slab_count = static_cast<u16>(count);
}

// Joins two rooms of the same owner and kind: the slabs go first, then the workers, then the flag
// and record of the merged room. The taker keeps its number, and the merged room must not be used
// afterwards.
void merge_rooms(Room* taker, Room* merged) {
    // The merged list is hung on the taker's end. With taker A, B, the new slab N already appended
    // and merged C, D, the result is A, B, N, C, D.
    slab_entry(taker->last_slab)->next_in_room = merged->first_slab;
    taker->last_slab = merged->last_slab;
    // From here the merged slabs carry the taker's number, so room_add_slab, when it meets the
    // same neighbour on another side, finds the taker and does not merge again.
    relabel_slabs(taker);
    // room_add_slab has set the capacity to 0, and room_add_creature refuses workers in a full
    // room, so the capacity must be worked out before they are moved. It uses the efficiency last
    // stored in the taker.
    if (room_kind_info[taker->kind].capacity) room_kind_info[taker->kind].capacity(taker);
    for (u16 n = merged->first_room_worker, guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* worker = thing_get(n);
        // The next worker is read before the removal, because room_remove_creature_from clears the
        // link.
        n = creature_control_get(worker->control_number)->next_room_worker;
        room_remove_creature_from(worker, merged);
        // The taker may be full. The worker is then refused and is left in no room.
        room_add_creature(worker, taker);
    }
    // The flag is looked up through the merged room's first slab, so it has to go while the record
    // is still valid.
    room_delete_room_flag(merged);
    room_delete(merged);
}

bool kind_has_flag(s32 kind) {
    return kind != RoK_ENTRANCE && kind != RoK_DUNGEON_HEART && kind != RoK_BRIDGE && kind != RoK_GUARDPOST &&
           kind != RoK_NONE;
}

} // namespace

// Joins the slab to a neighbouring room of the same owner and kind, or starts a new room, and
// returns the room that now holds it. Null means a place off the map, a bad kind or no free
// record. Efficiency is not updated here and capacity only in a merge; room_place_slab brings both
// up to date.
Room* room_add_slab(u8 room_kind, s8 owner, u16 stl_x, u16 stl_y) {
    const s32 sx = subtile_to_slab[stl_x & 0xFF], sy = subtile_to_slab[stl_y & 0xFF];
    if (!slab_is_on_map(sx, sy) || room_kind == RoK_NONE || room_kind >= ROOM_KINDS_TOTAL) return nullptr;
    const s32 number = sx + MAP_SLABS * sy;
    Room* taker = nullptr;
    // Only the neighbours in map_sides can join. The first that fits takes the slab, and each
    // further one that is still a different room is merged into it, so a slab that closes a gap
    // between rooms leaves a single room.
    for (const auto& side : map_sides) {
        const s32 nx = sx + side[0], ny = sy + side[1];
        if (!slab_is_on_map(nx, ny)) continue;
        Room* near = room_get_in_use(slab_map_entry(nx, ny)->room);
        if (near == nullptr || near->owner != owner || near->kind != room_kind) continue;
        if (taker == nullptr) {
            taker = near;
            taker->total_capacity = 0;
            // The slab may still hold a link from an earlier room. It becomes the new end of the
            // list, so its link must be 0 before the old end points to it.
            slab_entry(number)->next_in_room = 0;
            slab_entry(taker->last_slab)->next_in_room = static_cast<u16>(number);
            taker->last_slab = static_cast<u16>(number);
        } else if (near != taker) {
            merge_rooms(taker, near);
        }
    }
    if (taker == nullptr) {
        taker = room_alloc();
        if (taker == nullptr) return nullptr;
        taker->owner = owner;
        taker->kind = room_kind;
        if (room_kind == RoK_ENTRANCE) {
            taker->prev_entrance = 0;
            taker->next_entrance = game.first_entrance;
            if (game.first_entrance != 0) room_get(game.first_entrance)->prev_entrance = taker->index;
            game.first_entrance = taker->index;
            game.entrance_count++;
        }
        // Owner and kind are already set at this point, as the list is chosen by them.
        link_into_owner_list(taker);
        taker->first_slab = taker->last_slab = static_cast<u16>(number);
        slab_entry(number)->next_in_room = 0;
        // The flag stands on the first slab, so first_slab has to be set before this call.
        room_create_room_flag(taker);
    }
    // Until now the new slab does not carry the room's number. This writes it and recounts the
    // slabs, and room_update_centre needs both.
    relabel_slabs(taker);
    room_update_centre(taker);
    return taker;
}

// Takes the average slab and then searches outward for one that belongs to the room, since the
// average of an L or U shape can fall outside it. Slabs (10,10), (11,10) and (12,10) average to
// (11,10), whose middle subtile is (34,31). Slab labels and slab_count must be current.
void room_update_centre(Room* room) {
    if (room->slab_count == 0) return;
    s32 sum_x = 0, sum_y = 0, count = 0;
    for (s32 n = room->first_slab; n != 0 && count < room->slab_count; n = slab_entry(n)->next_in_room) {
        sum_x += n % MAP_SLABS;
        sum_y += n / MAP_SLABS;
        ++count;
    }
    const s32 ax = sum_x / count, ay = sum_y / count;
    for (int i = 0; i < 256; ++i) {
        const s32 x = ax + map_spiral[i].dx, y = ay + map_spiral[i].dy;
        // If none of the 256 places tried belongs to the room, the old centre stays as it was.
        if (!slab_is_on_map(x, y) || slab_map_entry(x, y)->room != room->index) continue;
        room->centre_x = static_cast<u8>(3 * x + 1);
        room->centre_y = static_cast<u8>(3 * y + 1);
        return;
    }
}

// Builds one slab of a room from start to finish. The order matters: the slab joins its room
// first, then the map gets its new slab kind, and only then are efficiency and capacity worked
// out, each from the result of the step before.
Room* room_place_slab(s8 player, u8 room_kind, u16 stl_x, u16 stl_y) {
    const s32 sx = subtile_to_slab[stl_x & 0xFF], sy = subtile_to_slab[stl_y & 0xFF];
    if (!slab_is_on_map(sx, sy) || room_kind == RoK_NONE || room_kind >= ROOM_KINDS_TOTAL) return nullptr;
    game.nav_map_changed = 1;
    // The neutral player has no dungeon record. The pointer is then null and only the count of
    // built slabs is skipped.
    Dungeon* d = owner_has_dungeon(player) ? dungeon_get(static_cast<u32>(player)) : nullptr;
    // A slab can be in one room only, so it leaves its present room before it joins another.
    // Otherwise rewriting its link would cut the old room's list.
    if (room_get_in_use(slab_map_entry(sx, sy)->room) != nullptr) room_remove_slab(sx, sy, 0);
    dungeon_remove_claimed_area(player, 1);
    dungeon_add_room_area(player, 1);
    Room* room = room_add_slab(room_kind, static_cast<s8>(player), stl_x, stl_y);
    if (room == nullptr) return nullptr;
    delete_foreign_slab_objects(sx + MAP_SLABS * sy);
    const s32 floor = room_kind_info[room_kind].slab_kind;
    if (room_kind == RoK_BRIDGE || room_kind == RoK_GUARDPOST)
        place_animating_slab(floor, 0, stl_x, stl_y, player);
    else
        place_slab_type(floor, stl_x, stl_y, player, 0);
    rooms_update_around_slab(sx, sy);
    // The score reads the slab kinds and owners on the map, so this must follow the placing of the
    // slab. The capacity rules in turn read the efficiency.
    room_update_efficiency(room);
    room_update_capacity(room, 0);
    if (d != nullptr) d->room_slabs_built++;
    minimap_update_area(3 * sx, 3 * sy, 3, 3);
    return room;
}

// ---- Efficiency ----------------------------------------------------------------------------

s32 room_slab_surround_score(s32 slab_number, s32 owner) {
    const s32 sx = slab_number % MAP_SLABS, sy = slab_number / MAP_SLABS;
    const SlabMapEntry* self = slab_map_entry(sx, sy);
    const u8 self_owner = self->owner & 7;
    auto same = [&](s32 x, s32 y) {
        if (!slab_is_on_map(x, y)) return false;
        const SlabMapEntry* e = slab_map_entry(x, y);
        return (e->owner & 7) == self_owner && e->kind == self->kind;
    };
    static constexpr s8 sides[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    s32 score = 0;
    bool surrounded = true;
    for (const auto& side : sides) {
        const s32 x = sx + side[0], y = sy + side[1];
        if (same(x, y)) {
            score += 2;
            continue;
        }
        surrounded = false;
        const SlabMapEntry* e = slab_map_entry(x, y);
        if (e->kind == 52) {
            score += 1;
            continue;
        }
        // A side off the map counts as class 0, so it gives 1 point.
        const s32 cls = slab_is_on_map(x, y) ? get_slab_type_class(x, y) : 0;
        if (cls == 0 || cls == 1 || cls == 2)
            score += 1;
        else if ((cls == 4 || cls == 99) && (e->owner & 7) == owner)
            score += 2;
    }
    // The bonus needs all eight neighbours to match, and the corners are looked at only when the
    // four sides did.
    if (surrounded && same(sx - 1, sy - 1) && same(sx + 1, sy - 1) && same(sx - 1, sy + 1) &&
        same(sx + 1, sy + 1))
        score += 2;
    return score;
}

// Scales the summed surround scores to 0..256, where 256 is full efficiency. Nine slabs in a
// square among class 0 slabs sum to 62; with a minimum of 32 and a span of 42 that gives 30 * 256
// / 42 = 182. With own class 4 slabs all round the sum is 74 and the result 256.
u16 room_update_efficiency(Room* room) {
    const s32 n = room->slab_count;
    if (n == 0) {
        report_error(ROOM_MODULE, __LINE__, "HOW CAN A ROOM EXIST WITH NO SLABS?");
        room->efficiency = 0;
        return 0;
    }
    static constexpr u8 interior[41] = {1,  1,  1,  2,  2,  2,  3,  4,  4,  4,  5,  6,  6,  6,
                                        7,  8,  9,  9,  9,  10, 11, 12, 12, 12, 13, 14, 15, 16,
                                        16, 16, 17, 18, 19, 20, 20, 20, 21, 22, 23, 24, 25};
    s32 sum = 0, count = 0;
    for (s32 s = room->first_slab; s != 0 && count < n; s = slab_entry(s)->next_in_room, ++count)
        sum += room_slab_surround_score(s, room->owner);
    // The score that counts as zero efficiency: 0 for one slab, 4 for two, and 4 * n - 4 from
    // three on, so 32 for nine slabs.
    const s32 minimum = n < 2 ? 0 : n == 2 ? 4 : 4 * n - 4;
    const s32 m = n < 49 ? n : 49;
    // The table covers 9 to 49 slabs, hence the offset of 9. Smaller rooms expect no corner bonus,
    // and larger ones use the last entry.
    const s32 inner = m <= 8 ? 0 : interior[m - 9];
    // The distance from the minimum to the best score expected: 8 points for each slab and 2 more
    // for each inner one. For nine slabs it is 72 + 2 - 32 = 42.
    const s32 span = 8 * n + 2 * inner - minimum;
    s32 e = span > 0 ? ((sum - minimum) * 256) / span : 0;
    // A room can score above the expected best or below the minimum, so the result is clamped
    // before it is stored.
    if (e > 256) e = 256;
    if (e < 0) e = 0;
    room->efficiency = static_cast<u16>(e);
    return room->efficiency;
}

// ---- The room flag ------------------------------------------------------------------------

Thing* room_create_room_flag(Room* room) {
    if (!kind_has_flag(room->kind) || room->first_slab == 0) return nullptr;
    const s32 x = 3 * (room->first_slab % MAP_SLABS) + 1, y = 3 * (room->first_slab / MAP_SLABS) + 1;
    Thing* flag = mapwho_find_thing(TCls_Object, ROOM_FLAG_MODEL, x, y);
    if (flag == nullptr) {
        const MapPosition pos{static_cast<u16>(x * 256), static_cast<u16>(y * 256), 512};
        flag = thing_new_object(&pos, ROOM_FLAG_MODEL, room->owner, -1);
        if (thing_is_invalid(flag)) {
            report_error(ROOM_MODULE, __LINE__, "Cannot create room_flag");
            return nullptr;
        }
    }
    flag->object_number = static_cast<u8>(room->index);
    return flag;
}

// Finds the flag by place, not by a stored link, so first_slab must still be the slab the flag was
// put on. If no flag stands there, nothing happens.
void room_delete_room_flag(Room* room) {
    if (!kind_has_flag(room->kind)) return;
    const s32 x = 3 * (room->first_slab % MAP_SLABS) + 1, y = 3 * (room->first_slab / MAP_SLABS) + 1;
    if (Thing* flag = mapwho_find_thing(TCls_Object, ROOM_FLAG_MODEL, x, y)) thing_delete(flag, 0);
}

// ---- Look-ups -----------------------------------------------------------------------------

Room* get_room_at_subtile(s32 stl_x, s32 stl_y) {
    if (stl_x < 0 || stl_y < 0 || stl_x >= MAP_SUBTILES || stl_y >= MAP_SUBTILES) return nullptr;
    // The subtile's own flag is tested first, as a slab's room number alone does not decide it.
    if (!(map_element_at(stl_x, stl_y)->flags & MAPFL_ROOM)) return nullptr;
    // A room subtile whose slab holds the nil room is in no room.
    return room_get_in_use(slab_map_entry(subtile_to_slab[stl_x], subtile_to_slab[stl_y])->room);
}

Room* get_room_at_position(const MapPosition* pos) {
    return get_room_at_subtile(pos->x >> 8, pos->y >> 8);
}

Room* get_room_thing_is_in(const Thing* thing) {
    return get_room_at_position(&thing->position);
}

// Reads the counter that link_into_owner_list raises and room_delete lowers, so no list is walked.
s32 count_rooms_of_kind(s32 player, s32 kind) {
    if (!owner_has_dungeon(player) || kind < 0 || kind >= ROOM_KINDS_COUNT) return 0;
    return dungeon_get(static_cast<u32>(player))->rooms_of_kind[kind];
}

Room* get_first_room_of_kind(s32 player, s32 kind) {
    if (!owner_has_dungeon(player) || kind < 0 || kind >= ROOM_KINDS_COUNT) return nullptr;
    return room_get_in_use(dungeon_get(static_cast<u32>(player))->room_kind_first[kind]);
}

s32 dungeon_count_slabs_of_room_kind(const Dungeon* dungeon, s32 kind) {
    if (kind < 0 || kind >= ROOM_KINDS_COUNT) return 0;
    s32 sum = 0;
    // The guard bounds the walk to the number of room records, should the links form a loop.
    for (u16 n = dungeon->room_kind_first[kind], guard = 0; n != 0 && guard < ROOMS_COUNT; ++guard) {
        const Room* room = room_get(n);
        sum += room->slab_count;
        n = room->next_of_kind;
    }
    return sum;
}

s32 count_slabs_of_room_kind(s32 player, s32 kind) {
    if (!owner_has_dungeon(player)) return 0;
    return dungeon_count_slabs_of_room_kind(dungeon_get(static_cast<u32>(player)), kind);
}

// Gives the used share of all the player's rooms of a kind in 256ths: 6 used of 16 gives 96. The
// answer is -1 when there is no capacity at all, so that an empty room (0) can be told from no
// room.
s32 rooms_of_kind_used_fraction(s32 player, s32 kind) {
    if (!owner_has_dungeon(player) || kind < 0 || kind >= ROOM_KINDS_COUNT) return -1;
    s32 used = 0, total = 0;
    for (u16 n = dungeon_get(static_cast<u32>(player))->room_kind_first[kind], guard = 0;
         n != 0 && guard < ROOMS_COUNT; ++guard) {
        const Room* room = room_get(n);
        used += room->used_capacity;
        total += room->total_capacity;
        n = room->next_of_kind;
    }
    return total == 0 ? -1 : used * 256 / total;
}

int room_touches_slab_kind(const Room* room, s32 slab_kind) {
    s32 count = 0;
    for (s32 n = room->first_slab; n != 0 && count < room->slab_count;
         n = slab_entry(n)->next_in_room, ++count) {
        const s32 sx = n % MAP_SLABS, sy = n / MAP_SLABS;
        // All eight neighbours are tested, so touching at a corner is enough.
        for (int d = 0; d < 8; ++d) {
            const s32 x = sx + neighbour_offsets[d][0], y = sy + neighbour_offsets[d][1];
            if (slab_is_on_map(x, y) && slab_map_entry(x, y)->kind == slab_kind) return 1;
        }
    }
    return 0;
}

namespace {
// One remembered room per kind for the local player's "next room" buttons; this machine's
// own, outside the game record.
u16 local_next_room[ROOM_KINDS_TOTAL];
} // namespace

// Steps through the local player's rooms of a kind, one for each call, and starts again at the
// head after the last. With the list 5, 3 the calls give 5, 3, 5.
Room* next_room_of_kind_for_local_player(s32 kind) {
    if (kind < 0 || kind >= ROOM_KINDS_TOTAL) return nullptr;
    const s32 me = my_player_number;
    Room* room = room_get_in_use(local_next_room[kind]);
    Room* next = nullptr;
    // The remembered room may have been deleted, and its record used again for another kind or
    // owner, since the last call. It is followed only if it still fits; otherwise the walk begins
    // at the head.
    if (room != nullptr && room->owner == me && room->kind == kind)
        next = room_get_in_use(room->next_of_kind);
    if (next == nullptr) next = get_first_room_of_kind(me, kind);
    local_next_room[kind] = next ? next->index : 0;
    return next;
}

void zoom_to_next_room_of_kind(s32 kind) {
    Room* room = next_room_of_kind_for_local_player(kind);
    if (room == nullptr) return;
    // The choice leaves as an action in the local packet; neither zoom function moves the view
    // itself.
    packet_set_action(local_packet(), 84, room->index, 0);
}

void zoom_to_next_room_of_kind_by_position(s32 kind) {
    Room* room = next_room_of_kind_for_local_player(kind);
    if (room == nullptr) return;
    // The centre is kept in subtiles and is turned into map units at the middle of the subtile.
    // The largest value, 255 * 256 + 128 = 65408, still fits in 16 bits.
    packet_set_action(local_packet(), 87, static_cast<u16>(room->centre_x * 256 + 128),
                      static_cast<u16>(room->centre_y * 256 + 128));
}

// ---- Capacity -----------------------------------------------------------------------------

void room_update_capacity(Room* room, u8 at_level_load) {
    if (room == nullptr || room->kind >= ROOM_KINDS_TOTAL) return;
    const RoomKindInfo& info = room_kind_info[room->kind];
    if (at_level_load && !info.refresh_at_load) return;
    room->capacity_units = static_cast<u16>(room->slab_count * game.room_slab_capacity);
    // The three rules depend on this order: contents are counted against the new total_capacity,
    // and their rules restart used_capacity, to which the workers are then added. Counting workers
    // earlier would lose them.
    if (info.capacity) info.capacity(room);
    if (info.contents) info.contents(room);
    if (info.workers) info.workers(room);
    if (room->kind == RoK_DUNGEON_HEART) return;
    s32 count = 0;
    for (s32 n = room->first_slab; n != 0 && count < room->slab_count;
         n = slab_entry(n)->next_in_room, ++count) {
        // Looks for the first slab in the list with no slab of this room directly above it, that
        // is, an upper edge where the outline can start. In the top row there is no slab above,
        // and slab_entry answers with slab 0, so the second test is what lets those slabs through.
        if (slab_entry(n - MAP_SLABS)->room == room->index && n >= MAP_SLABS) continue;
        room->outline_slab = static_cast<u16>(n);
        room->outline_side = 1;
        room->outline_step = 0;
        return;
    }
}

namespace {

// Nine slabs at efficiency 182 count as 9 * 182 / 256 = 6, rounded down.
s32 efficient_slabs(const Room* room) {
    return room->slab_count * room->efficiency / 256;
}

void rule_one_per_slab(Room* room) {
    room->total_capacity = room->slab_count;
}

// The floor of 1 keeps even a very poor room usable.
void rule_efficient_slabs(Room* room) {
    const s32 s = efficient_slabs(room);
    room->total_capacity = static_cast<u16>(s < 1 ? 1 : s);
}

// Six efficient slabs give a capacity of 3. Halving rounds down, and the result is at least 1.
void rule_half_efficient_slabs(Room* room) {
    const s32 s = efficient_slabs(room) / 2;
    room->total_capacity = static_cast<u16>(s < 1 ? 1 : s);
}

// Gives each slab the same whole number of levels, from 1 to 5. Nine slabs with 6 efficient ones
// get 5 * 6 / 9 = 3 levels each, 27 in all; at full efficiency they get 5 each, 45 in all.
void rule_treasure(Room* room) {
    const s32 n = room->slab_count;
    s32 a = efficient_slabs(room);
    if (a < 1) a = 1;
    // With one efficient slab or fewer, each slab gets one level. This also keeps n at 0 away from
    // the division below.
    if (a == 1 || n == 0) {
        room->total_capacity = static_cast<u16>(n);
        return;
    }
    s32 per = 5 * a / n;
    if (per < 1) per = 1;
    room->total_capacity = static_cast<u16>(n * per);
}

// Gathers the loose gold of a slab into its hoard (rooms of a dungeon player only).
void gather_loose_gold(Room* room, s32 sx, s32 sy) {
    const s32 cx = 3 * sx + 1, cy = 3 * sy + 1;
    s32 sum = 0;
    // Looks at all nine subtiles of the slab and takes at most one thing of each model from each.
    // More of the same model on one subtile waits for a later call.
    for (s32 dx = -1; dx <= 1; ++dx)
        for (s32 dy = -1; dy <= 1; ++dy)
            for (const s32 model : {43, 6, 3}) {
                Thing* gold = mapwho_find_thing(TCls_Object, model, cx + dx, cy + dy);
                if (gold == nullptr) continue;
                sum += static_cast<s32>(gold->gold_amount);
                thing_delete(gold, 0);
            }
    if (sum == 0) return;
    // A slab is 768 units wide, so adding 384 gives its middle, which lies on the subtile (cx, cy)
    // where the hoard is looked up.
    MapPosition pos{static_cast<u16>(sx * 768 + 384), static_cast<u16>(sy * 768 + 384), 0};
    pos.z = static_cast<u16>(get_floor_height_at(&pos));
    s32 taken;
    if (Thing* hoard = gold_hoard_find_at(cx, cy)) {
        taken = gold_hoard_add(hoard, room, sum);
    } else {
        Thing* made = gold_hoard_create(room, &pos, sum);
        taken = made ? static_cast<s32>(made->gold_amount) : 0;
    }
    // What the hoard could not take is dropped again as a pile, so no gold is lost; the loose
    // pieces themselves are already deleted.
    if (sum - taken > 0) gold_pile_drop(sum - taken, &pos);
}

// Fits each slab's hoard to the present capacity and then recounts the room. It must run after
// rule_treasure, since the limit for a slab is its share of total_capacity: 27 levels over nine
// slabs allow 3 steps of gold on each.
void rule_treasure_gold(Room* room) {
    const s32 n = room->slab_count;
    const s32 step = gold_hoard_step();
    if (n == 0 || step <= 0) return;
    const s32 limit = (room->total_capacity / n) * step;
    s32 levels = 0, stored = 0, count = 0;
    for (s32 s = room->first_slab; s != 0 && count < n; s = slab_entry(s)->next_in_room, ++count) {
        const s32 sx = s % MAP_SLABS, sy = s / MAP_SLABS;
        Thing* hoard = gold_hoard_find_at(3 * sx + 1, 3 * sy + 1);
        // A hoard above the limit, for example after the efficiency fell, sheds the excess as a
        // pile. Such a slab gathers nothing in this run, so the pile is not picked up at once.
        if (hoard != nullptr && static_cast<s32>(hoard->gold_amount) > limit) {
            const s32 excess = static_cast<s32>(hoard->gold_amount) - limit;
            // The position is copied before the take, so the pile does not depend on the hoard
            // afterwards.
            const MapPosition at = hoard->position;
            gold_hoard_take(hoard, room, excess);
            gold_pile_drop(excess, &at);
        } else if (owner_has_dungeon(room->owner)) {
            gather_loose_gold(room, sx, sy);
        }
        // The hoard is looked up again, because the steps above may have created or changed it.
        if (Thing* now = gold_hoard_find_at(3 * sx + 1, 3 * sy + 1)) {
            const s32 gold = static_cast<s32>(now->gold_amount);
            const s32 level = gold / step;
            // A hoard adds at most 4 levels to used_capacity, while stored_amount counts all its
            // gold.
            levels += level < 4 ? level : 4;
            stored += gold;
        }
    }
    room->used_capacity = static_cast<u16>(levels);
    room->stored_amount = stored;
}

// The items that the repositioning rules put in order.
enum class Items { Books, Crates, Bodies, Chickens };

// What is needed to build an item again once its thing has been deleted. The level has a meaning
// for bodies only and is 0 for the rest.
struct Remembered {
    u8 model;
    u8 level;
};

// Books that are carried and crates that are taken do not match, so the rules leave them alone.
// Bodies count only once they are marked as lying in the graveyard.
bool item_matches(Items kind, const Thing* t) {
    switch (kind) {
        case Items::Books:
            return t->thing_class == TCls_Object && book_power_of_model(t->model) != 0 &&
                   !(t->in_use_flags & TF_CARRIED);
        case Items::Crates:
            return t->thing_class == TCls_Object && crate_item_class_of_model(t->model) != 0 &&
                   !(t->motion_flags & TMF_TAKEN);
        case Items::Bodies: return t->thing_class == TCls_DeadCreature && t->body_in_graveyard != 0;
        case Items::Chickens:
            return t->thing_class == TCls_Object &&
                   (t->model == 9 || t->model == 10 || t->model == 40 || t->model == 41 || t->model == 42);
    }
    return false;
}

// What an item's owner loses when it goes, and gains when it is put back.
void item_account(Items kind, s32 model, s32 owner, bool gained) {
    if (kind == Items::Books) {
        if (owner_is_neutral(owner)) return;
        if (gained)
            power_give_to_player(book_power_of_model(model), owner);
        else
            power_take_from_player(book_power_of_model(model), owner);
    } else if (kind == Items::Crates) {
        if (gained)
            workshop_item_add(owner, crate_item_class_of_model(model), crate_kind_of_model(model));
        else
            workshop_item_take(owner, crate_item_class_of_model(model), crate_kind_of_model(model));
    }
}

// Makes a new thing on the middle of the subtile, owned by the room's owner. Null means it could
// not be made, and the caller then keeps the item waiting.
Thing* item_recreate(Items kind, const Remembered& r, Room* room, s32 x, s32 y) {
    MapPosition pos = subtile_centre(x, y);
    if (kind == Items::Bodies) {
        Thing* body = thing_new_dead_creature(&pos, r.model, DEAD_CREATURE_LYING, room->owner, r.level);
        if (thing_is_invalid(body)) return nullptr;
        // Without this mark item_matches would pass over the new body in later counts. Its health
        // starts again from body_decay_turns.
        body->body_in_graveyard = 1;
        body->health = game.body_decay_turns;
        return body;
    }
    Thing* object = thing_new_object(&pos, r.model, room->owner, -1);
    return thing_is_invalid(object) ? nullptr : object;
}

// Counts the items that stand well, takes up those on unusable subtiles and puts them on free
// ones, within total_capacity. A removed item is charged to the owner, and the same amount is
// given back when it is placed again. Items still waiting at the end are gone.
void reposition_items(Room* room, Items kind) {
    const bool garden = kind == Items::Chickens;
    // A subtile is usable only at exactly this column height: 0 in the garden, 1 in the other
    // rooms.
    const s32 usable_height = garden ? 0 : 1;
    room->used_capacity = 0;
    if (kind == Items::Books || kind == Items::Crates) room->stored_amount = 0;
    constexpr int LIST_MAX = 10;
    Remembered list[LIST_MAX] = {};
    int listed = 0;     // entries in use (not for the garden)
    s32 waiting_9 = 0;  // garden: chickens to put back
    s32 waiting_10 = 0; // garden: the other group
    auto waiting = [&] { return garden ? waiting_9 + waiting_10 > 0 : listed > 0; };
    auto remember = [&](const Thing* t) {
        // Chickens are only counted, in two groups, so the list limit does not apply to them.
        // Models 10 and 42 come back as 10, the others as 9.
        if (garden) {
            if (t->model == 10 || t->model == 42)
                waiting_10++;
            else
                waiting_9++;
            return;
        }
        // An item beyond the tenth is reported and not remembered. The caller deletes it all the
        // same, so it does not come back.
        if (listed >= LIST_MAX) {
            report_error(ROOM_MODULE, __LINE__,
                         kind == Items::Bodies ? "BLOODY HELL >10 BODIES TO REPOSITION!!!"
                                               : "BLOODY HELL >10 SPELLS TO REPOSITION!!!");
            return;
        }
        list[listed].model = t->model;
        list[listed].level = t->dead_exp_level;
        if (kind != Items::Bodies) list[listed].level = 0;
        ++listed;
    };
    // Puts the first waiting item back on a free usable subtile.
    auto put_back = [&](s32 x, s32 y) {
        if (garden) {
            // The group of model 9 is placed first, and model 10 only when none of the first is
            // left.
            const Remembered r{static_cast<u8>(waiting_9 > 0 ? 9 : 10), 0};
            if (item_recreate(kind, r, room, x, y) == nullptr) return;
            (waiting_9 > 0 ? waiting_9 : waiting_10)--;
            room->used_capacity++;
            return;
        }
        for (int i = 0; i < listed; ++i) {
            // If one item cannot be made, it stays in the list and the next one is tried for this
            // subtile.
            if (item_recreate(kind, list[i], room, x, y) == nullptr) continue;
            room->used_capacity++;
            item_account(kind, list[i].model, room->owner, true);
            // Closing the gap keeps the order in which the items were taken up.
            for (int j = i + 1; j < listed; ++j) list[j - 1] = list[j];
            --listed;
            return;
        }
    };
    // An item can be taken up after the free subtiles earlier in the walk have been passed. The
    // second pass gives it those places, and it runs only if something waits and the room has
    // space.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && !(waiting() && room->used_capacity < room->total_capacity)) break;
        s32 count = 0;
        for (s32 s = room->first_slab; s != 0 && count < room->slab_count;
             s = slab_entry(s)->next_in_room, ++count) {
            const s32 sx = s % MAP_SLABS, sy = s / MAP_SLABS;
            for (s32 y = 3 * sy; y < 3 * sy + 3; ++y)
                for (s32 x = 3 * sx; x < 3 * sx + 3; ++x) {
                    bool usable = column_height_at(x, y) == usable_height;
                    bool had_item = false;
                    for (u16 n = mapwho_first_thing(x, y), guard = 0; n != 0 && guard < THINGS_COUNT;
                         ++guard) {
                        Thing* t = thing_get(n);
                        // The link is read before the thing can be deleted below.
                        n = t->next_on_subtile;
                        if (!item_matches(kind, t)) continue;
                        if (usable && room->used_capacity < room->total_capacity) {
                            // An item stuck in a wall makes the whole subtile unusable, so it and
                            // the matching things after it here are taken up and moved.
                            if (thing_in_wall_at(t, &t->position)) {
                                usable = false;
                            } else {
                                room->used_capacity++;
                                had_item = true;
                                continue;
                            }
                        } else if (usable) {
                            // The room is full: the item goes.
                            item_account(kind, t->model, room->owner, false);
                            thing_delete(t, 0);
                            continue;
                        }
                        remember(t);
                        item_account(kind, t->model, room->owner, false);
                        thing_delete(t, 0);
                    }
                    // At most one item is put back on a subtile in a pass, and none where a
                    // counted item already stands.
                    if (usable && !had_item && waiting() && room->used_capacity < room->total_capacity)
                        put_back(x, y);
                }
        }
    }
    // This holds the items alone. room_update_capacity adds the workers to used_capacity
    // afterwards, so the two differ once somebody works in the room.
    if (kind == Items::Books || kind == Items::Crates) room->stored_amount = room->used_capacity;
}

void rule_spell_books(Room* room) {
    reposition_items(room, Items::Books);
}
void rule_crates(Room* room) {
    reposition_items(room, Items::Crates);
}
void rule_bodies(Room* room) {
    reposition_items(room, Items::Bodies);
}
void rule_chickens(Room* room) {
    reposition_items(room, Items::Chickens);
}

// Rebuilds the lair counts and the used space from the totems on the middle subtiles of the slabs.
// Each totem leads to its creature, whose kind gives the space it needs.
void rule_lairs(Room* room) {
    std::memset(room->lair_counts, 0, sizeof room->lair_counts);
    room->used_capacity = 0;
    s32 count = 0;
    for (s32 s = room->first_slab; s != 0 && count < room->slab_count;
         s = slab_entry(s)->next_in_room, ++count) {
        const s32 x = 3 * (s % MAP_SLABS) + 1, y = 3 * (s / MAP_SLABS) + 1;
        Thing* totem = nullptr;
        for (u16 n = mapwho_first_thing(x, y), guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
            Thing* t = thing_get(n);
            n = t->next_on_subtile;
            if (object_is_lair_totem(t)) {
                totem = t;
                break;
            }
        }
        if (totem == nullptr) continue;
        Thing* creature = thing_get(lair_totem_creature(totem));
        // A totem whose creature is gone, or whose number now belongs to another class of thing,
        // takes no space.
        if (!(creature->in_use_flags & TF_IN_USE) || creature->thing_class != TCls_Creature) continue;
        const s32 size = game.creature_stats[creature->model % CREATURE_KINDS_COUNT].lair_size;
        // With a capacity of 8 and 6 used, a creature of size 2 still fits, as 8 - 2 = 6 is not
        // below 6. One of size 3 does not, and its totem is removed with an effect. Totems earlier
        // in the slab list therefore keep their place first.
        if (room->total_capacity - size < room->used_capacity) {
            create_keeper_effect(&totem->position, totem->owner);
            lair_totem_delete(totem);
            continue;
        }
        // Written on each count, so the creature points to the right room after a merge too.
        creature_control_get(creature->control_number)->lair_room = room->index;
        room->lair_counts[creature->model % 32]++;
        room->used_capacity = static_cast<u16>(room->used_capacity + size);
    }
}

} // namespace

// ---- Workers ------------------------------------------------------------------------------

void count_workers_in_room(Room* room) {
    s32 seen = 0;
    for (u16 n = room->first_room_worker; n != 0; ++seen) {
        if (seen >= 1000) {
            report_error(ROOM_MODULE, __LINE__, "Infinite loop in count_workers_in_room");
            return;
        }
        room->used_capacity++;
        n = creature_control_get(thing_get(n)->control_number)->next_room_worker;
    }
}

// Puts the creature at the head of the room's worker list and takes one unit of space. It returns
// 1 on success and 0 if refused. A creature that works elsewhere leaves that room first, and stays
// out of it even if this room turns out to be full.
int room_add_creature(Thing* creature, Room* room) {
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    if (cctrl->work_room != 0) {
        report_error(ROOM_MODULE, __LINE__,
                     "Attempt to add creature to room type %d when he is a member of type %d", room->kind,
                     room_get(cctrl->work_room)->kind);
        room_remove_creature(creature);
    }
    // After the removal above this flag is clear, so it is set here only for a creature that has
    // no work room but is still marked as listed. Linking it could damage another list, so it is
    // refused.
    if (cctrl->control_flags & CCF_IN_ROOM_LIST) {
        report_error(ROOM_MODULE, __LINE__,
                     "Attempt to add creature to a room when he is in the list of another");
        return 0;
    }
    if (room->used_capacity + 1 > room->total_capacity) return 0;
    room->used_capacity++;
    cctrl->work_room = room->index;
    cctrl->next_room_worker = room->first_room_worker;
    cctrl->prev_room_worker = 0;
    if (room->first_room_worker != 0)
        creature_control_get(thing_get(room->first_room_worker)->control_number)->prev_room_worker =
            creature->index;
    room->first_room_worker = creature->index;
    cctrl->control_flags |= CCF_IN_ROOM_LIST;
    return 1;
}

// The room passed in must be the one whose list holds the creature, since its head and its used
// space are changed. A creature that is in no list is left alone.
void room_remove_creature_from(Thing* creature, Room* room) {
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    if (cctrl->work_room == 0 || !(cctrl->control_flags & CCF_IN_ROOM_LIST)) return;
    // The counter is unsigned, so taking one from 0 would wrap to a huge value. The creature is
    // unlinked in either case.
    if (room->used_capacity == 0)
        report_error(ROOM_MODULE, __LINE__,
                     "Attempt to remove a creature from room type %d with too little used space", room->kind);
    else
        room->used_capacity--;
    const u16 prev = cctrl->prev_room_worker, next = cctrl->next_room_worker;
    if (prev != 0)
        creature_control_get(thing_get(prev)->control_number)->next_room_worker = next;
    else if (room->first_room_worker == creature->index)
        room->first_room_worker = next;
    if (next != 0) creature_control_get(thing_get(next)->control_number)->prev_room_worker = prev;
    cctrl->next_room_worker = 0;
    cctrl->prev_room_worker = 0;
    // The room just left is noted here before work_room is cleared.
    cctrl->guard_post_room = room->index;
    cctrl->work_room = 0;
    cctrl->control_flags = static_cast<u8>(cctrl->control_flags & ~CCF_IN_ROOM_LIST);
}

void room_remove_creature(Thing* creature) {
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    if (cctrl->work_room == 0) {
        // No room's list can hold it: a stale in-a-room flag is simply cleared.
        cctrl->control_flags = static_cast<u8>(cctrl->control_flags & ~CCF_IN_ROOM_LIST);
        cctrl->next_room_worker = 0;
        cctrl->prev_room_worker = 0;
        return;
    }
    room_remove_creature_from(creature, room_get(cctrl->work_room));
}

// A lair needs the creature's lair size, any other kind one unit. The room may be filled exactly:
// 7 used of 8 leaves space for one unit.
int room_has_space_for_creature(const Room* room, const Thing* creature) {
    if (room->kind == RoK_LAIR) {
        const s32 size = game.creature_stats[creature->model % CREATURE_KINDS_COUNT].lair_size;
        return room->total_capacity >= room->used_capacity + size;
    }
    return room->total_capacity >= room->used_capacity + 1;
}
