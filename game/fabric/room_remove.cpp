// Rooms: taking slabs out of a room (the rest is built up again, so a room cut in two
// becomes two rooms), what the slab held, and a whole room changing owner.
#include <cstring>

#include "game/core/column.h"
#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/food.h"
#include "game/creatures/lair.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/effect.h"
#include "game/fabric/event.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/fabric/room_internal.h"
#include "game/interface/panmap.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"

using namespace room_detail;

namespace {

// Takes single slabs out of rooms and hands whole rooms to another owner. Removing a slab first
// clears what stands on it, then unlinks it from the room's slab list and lays floor. The slabs
// left over are stripped of their room and added again one by one, so the old Room record is
// replaced by one or more new ones, and its workers are moved across before it is deleted. An
// owner change keeps the same record: it is relinked between the dungeons' room lists, and slabs,
// objects, gold and powers follow. Slab lists end at slab number 0, and loops over linked lists
// carry a counter so that a damaged chain cannot run forever.
constexpr u16 WORKER_MARK = 65535;
constexpr s32 EFFECT_ELEMENT_PRICE = 41;
constexpr s32 EFFECT_ITEM_MOVED = 56;
constexpr s32 EVENT_ROOM_TAKEN = 15;

// A book or crate that must leave the slab: other floor of the same room, else another
// room of the kind with space. 1 when moved.
int move_item_off_slab(Thing* item, Room* room, s32 slab_number) {
    // The other room is looked up only when this room has no point left, so a null pointer later
    // means that the item stayed in its own room. Returning 0 leaves the item untouched, and the
    // caller then deletes it.
    MapPosition pos{};
    Room* other = nullptr;
    if (!find_random_point_in_room_except_slab(item, room, slab_number, &pos)) {
        if (!find_other_room_point_for_thing(item, room, &pos)) return 0;
        other = get_room_at_position(&pos);
    }
    // The point search settles where the item goes on the map; its height is taken from the floor
    // there before the item is placed.
    pos.z = static_cast<u16>(get_thing_floor_height_at(item, &pos));
    thing_set_position(item, &pos);
    create_effect(&pos, EFFECT_ITEM_MOVED, item->owner);
    // A move into another room changes what that room holds, so its contents and workers handlers
    // are run at once. Not every kind has to have both handlers, hence the tests.
    if (other != nullptr) {
        const RoomKindInfo& info = room_kind_info[other->kind];
        if (info.contents) info.contents(other);
        if (info.workers) info.workers(other);
    }
    return 1;
}

// Empties one subtile of the slab: creatures first, for every kind of room, then whatever the kind
// keeps there. The loops read next_on_subtile before they act, because moving or deleting a thing
// breaks its place in the chain.
void clear_subtile(Room* room, s32 owner, s32 x, s32 y, s32 slab_number) {
    for (u16 n = mapwho_first_thing(x, y), guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* t = thing_get(n);
        n = t->next_on_subtile;
        if (t->thing_class != TCls_Creature) continue;
        // Creatures in the middle of a sacrifice die whoever owns them, since the altar goes away
        // under them. Of the others, just those of the room's owner are put back to their start
        // state; foreign creatures carry on.
        if (t->active_state == CrSt_SINKING_INTO_ALTAR || t->active_state == CrSt_BEING_SACRIFICED)
            creature_kill(t, nullptr, -1, 1, 0, 0);
        else if (t->owner == owner)
            creature_set_start_state(t);
    }
    switch (room->kind) {
        case RoK_TREASURE:
            // A hoard is looked for only where the column height is 1.
            if (column_height_at(x, y) != 1) break;
            if (Thing* hoard = gold_hoard_find_at(x, y)) {
                const s32 gold = static_cast<s32>(hoard->gold_amount);
                // The hoard's gold counts both in the room's store and in the owner's total, so
                // both go down before it is dropped as a loose pile. With a hoard of 500, each
                // falls by 500 and a pile of 500 appears. The position is copied first because the
                // hoard is deleted before the pile is made.
                room->stored_amount -= gold;
                if (owner_has_dungeon(owner)) dungeon_get(static_cast<u32>(owner))->gold_total -= gold;
                const MapPosition at = hoard->position;
                thing_delete(hoard, 0);
                gold_pile_drop(gold, &at);
            }
            break;
        case RoK_RESEARCH:
        case RoK_WORKSHOP:
            for (u16 n = mapwho_first_thing(x, y), guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
                Thing* t = thing_get(n);
                n = t->next_on_subtile;
                if (t->thing_class != TCls_Object) continue;
                // Objects that are not power books are passed over, and so are books being
                // carried, which are not lying on the slab. The workshop test below does the same
                // for crates, using the taken flag.
                if (room->kind == RoK_RESEARCH &&
                    (book_power_of_model(t->model) == 0 || (t->in_use_flags & TF_CARRIED)))
                    continue;
                if (room->kind == RoK_WORKSHOP &&
                    (crate_item_class_of_model(t->model) == 0 || (t->motion_flags & TMF_TAKEN)))
                    continue;
                // An item that finds a new place stays in its owner's stock, so nothing more is
                // counted. Only an item with nowhere to go is deleted, and then the player loses
                // the power or the workshop item with it. The model is saved first, as the thing
                // is gone by the time the tables are asked.
                if (move_item_off_slab(t, room, slab_number)) continue;
                const s32 model = t->model;
                thing_delete(t, 0);
                if (room->kind == RoK_RESEARCH) {
                    if (!owner_is_neutral(owner)) power_take_from_player(book_power_of_model(model), owner);
                } else {
                    workshop_item_take(owner, crate_item_class_of_model(model), crate_kind_of_model(model));
                }
            }
            break;
        case RoK_GARDEN:
            for (u16 n = mapwho_first_thing(x, y), guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
                Thing* t = thing_get(n);
                n = t->next_on_subtile;
                if (t->thing_class == TCls_Object &&
                    (t->model == 9 || t->model == 10 || t->model == 40 || t->model == 41 || t->model == 42))
                    thing_delete(t, 0);
            }
            break;
        case RoK_LAIR:
            for (u16 n = mapwho_first_thing(x, y), guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
                Thing* t = thing_get(n);
                n = t->next_on_subtile;
                if (!object_is_lair_totem(t)) continue;
                Thing* creature = thing_get(lair_totem_creature(t));
                // Totem and creature must name each other: the totem gives a creature index, where
                // 0 means none, and that creature's control record must give back this totem. If
                // either half fails, it is reported and no lair is removed.
                if (lair_totem_creature(t) == 0 || !(creature->in_use_flags & TF_IN_USE)) {
                    report_error(ROOM_MODULE, __LINE__, "This lair has no owner!!!");
                } else if (creature_control_get(creature->control_number)->lair_totem != t->index) {
                    report_error(ROOM_MODULE, __LINE__,
                                 "Lair thinks it belongs to a creature, but the creature disagrees.");
                } else {
                    creature_remove_lair_from_room(creature, room);
                }
                // The walk stops at the first totem on the subtile, whether its lair was removed
                // or only reported.
                break;
            }
            break;
        default: break;
    }
}

// Pays back half the room's price for a slab that could not be rebuilt, and shows the sum on a
// price effect. Halving is in whole numbers, so a cost of 125 gives 62. Owners without a dungeon
// get nothing, and the effect may fail to appear without stopping the payment.
void refund_half_cost(s32 owner, s32 kind, s32 sx, s32 sy) {
    if (!owner_has_dungeon(owner) || kind >= ROOM_KINDS_COUNT) return;
    const s32 amount = game.room_stats[kind].cost / 2;
    // A slab is three subtiles of 256 units, so 768 steps one slab and 128 goes to the middle of a
    // subtile. Slab 10 gives 7808, the middle of subtile 30.
    const MapPosition pos{static_cast<u16>(sx * 768 + 128), static_cast<u16>(sy * 768 + 128), 384};
    if (Thing* e = thing_new_effect_element(&pos, EFFECT_ELEMENT_PRICE, owner))
        e->gold_amount = static_cast<u32>(amount);
    Dungeon* d = dungeon_get(static_cast<u32>(owner));
    d->gold_total += amount;
    d->reserve_money += amount;
}

// The slabs of a room's list, in order (a room has at most every slab of the map).
s32 remaining_slabs[MAP_SLABS * MAP_SLABS];

} // namespace

namespace {

// Cuts the slab's tie to its room, then clears its nine subtiles. The room is passed in because
// the slab entry may no longer name it: the rebuild below zeroes the entries before it gets here.
// A null room just leaves the entry at 0.
void clear_slab_of_room(Room* room, s32 owner, s32 slb_x, s32 slb_y) {
    slab_map_entry(slb_x, slb_y)->room = 0;
    if (room == nullptr) return;
    const s32 number = slb_x + MAP_SLABS * slb_y;
    for (s32 y = 3 * slb_y; y < 3 * slb_y + 3; ++y)
        for (s32 x = 3 * slb_x; x < 3 * slb_x + 3; ++x) clear_subtile(room, owner, x, y, number);
}

} // namespace

void room_slab_clear_contents(s32 owner, s32 slb_x, s32 slb_y) {
    // The room is looked up from the slab entry before the call that sets that entry to 0.
    clear_slab_of_room(room_get_in_use(slab_map_entry(slb_x, slb_y)->room), owner, slb_x, slb_y);
}

// Chooses the ground left behind, placed at the slab's middle subtile. A bridge goes back to what
// it was built over, whatever to_path says; other rooms become neutral path or floor claimed by
// the owner, and only the claimed floor adds to the owner's area.
void room_slab_revert_to_floor(Room* room, s32 slb_x, s32 slb_y, s32 owner, u8 to_path) {
    const s32 x = 3 * slb_x + 1, y = 3 * slb_y + 1;
    if (room->kind == RoK_BRIDGE) {
        // Bits 3 and 4 of the slab's owner byte keep what lies under a bridge: 1 is lava, 2 is
        // water. A byte of 10 belongs to owner 2 and has 10 >> 3 = 1, so lava comes back. Other
        // values are reported and turned into water.
        const s32 under = (slab_map_entry(slb_x, slb_y)->owner >> 3) & 3;
        s32 kind = SlK_WATER;
        if (under == 1)
            kind = SlK_LAVA;
        else if (under != 2)
            report_error(ROOM_MODULE, __LINE__, "How come this bridge was placed on path? Hmm?");
        place_slab_type(kind, x, y, game.neutral_player_number, 0);
        return;
    }
    if (to_path) {
        place_slab_type(SlK_PATH, x, y, game.neutral_player_number, 0);
        return;
    }
    place_slab_type(SlK_CLAIMED, x, y, owner, 0);
    dungeon_add_claimed_area(owner, 1);
}

void room_delete_slab(Room* /*room*/, u16 stl_x, u16 stl_y) {
    // The room argument is ignored, because room_remove_slab finds the room from the slab itself.
    // The mask keeps the table index within 0 to 255.
    room_remove_slab(subtile_to_slab[stl_x & 0xFF], subtile_to_slab[stl_y & 0xFF], 0);
}

void room_remove_slab(s32 slb_x, s32 slb_y, u8 to_path) {
    if (!slab_is_on_map(slb_x, slb_y)) return;
    const s32 number = slb_x + MAP_SLABS * slb_y;
    Room* room = room_get_in_use(slab_map_entry(slb_x, slb_y)->room);
    if (room == nullptr) return;
    // Owner and kind are kept in locals because the pieces are built from them further down. The
    // contents are cleared while the slab is still in the room's list.
    const s32 owner = room->owner;
    const u8 kind = static_cast<u8>(room->kind);
    dungeon_remove_room_area(owner, 1);
    room_slab_clear_contents(owner, slb_x, slb_y);
    // The last slab takes the whole room with it, so there is nothing to rebuild. The floor is
    // laid before room_delete, as that step still reads the room's kind.
    if (room->slab_count <= 1) {
        room_delete_room_flag(room);
        room_slab_revert_to_floor(room, slb_x, slb_y, owner, to_path);
        slab_entry(number)->next_in_room = 0;
        room_delete(room);
        rooms_update_around_slab(slb_x, slb_y);
        return;
    }
    // The flag comes down while first_slab still names the departing slab, and goes up again once
    // it names the next one.
    if (room->first_slab == number) {
        room_delete_room_flag(room);
        room->first_slab = slab_entry(number)->next_in_room;
        room_create_room_flag(room);
    } else {
        // Finds the slab whose link points at the departing one and joins it to the one after. In
        // a list 5, 6, 7, removing 6 links 5 to 7; removing 7 leaves 6 at the end, so last_slab
        // must become 6.
        s32 prev = room->first_slab;
        for (s32 guard = 0;
             prev != 0 && slab_entry(prev)->next_in_room != number && guard < MAP_SLABS * MAP_SLABS; ++guard)
            prev = slab_entry(prev)->next_in_room;
        if (prev != 0) {
            slab_entry(prev)->next_in_room = slab_entry(number)->next_in_room;
            if (room->last_slab == number) room->last_slab = static_cast<u16>(prev);
        }
    }
    slab_entry(number)->next_in_room = 0;
    room_slab_revert_to_floor(room, slb_x, slb_y, owner, to_path);
    // Build the pieces again in list order.
    s32 count = 0;
    // The list is copied out before any link is cut, since the walk itself needs next_in_room. The
    // count limit also keeps the writes inside the array.
    for (s32 n = room->first_slab; n != 0 && count < MAP_SLABS * MAP_SLABS; n = slab_entry(n)->next_in_room) {
        remaining_slabs[count++] = n;
        slab_entry(n)->room = 0;
    }
    // Every slab must be free of its old room and links before the first one is added again.
    for (s32 i = 0; i < count; ++i) slab_entry(remaining_slabs[i])->next_in_room = 0;
    for (s32 i = 0; i < count; ++i) {
        // Slab numbers are x + MAP_SLABS * y, so the remainder gives x and the quotient gives y.
        const s32 sx = remaining_slabs[i] % MAP_SLABS, sy = remaining_slabs[i] / MAP_SLABS;
        Room* piece = room_add_slab(kind, static_cast<s8>(owner), static_cast<u16>(3 * sx + 1),
                                    static_cast<u16>(3 * sy + 1));
        // A slab that gets no room is given up: it leaves the owner's room area, its contents are
        // cleared through the old room, it becomes claimed floor and half the price is paid back.
        // The loop then goes on with the other slabs.
        if (piece == nullptr) {
            dungeon_remove_room_area(owner, 1);
            clear_slab_of_room(room, owner, sx, sy);
            room_slab_revert_to_floor(room, sx, sy, owner, 0);
            refund_half_cost(owner, kind, sx, sy);
            continue;
        }
        room_update_efficiency(piece);
        room_update_capacity(piece, 0);
    }
    if (owner_has_dungeon(owner)) {
        // The old room's workers are only marked here, by an otherwise unused room number, while
        // their chain is still whole. The next loop finds them through the list of all creatures,
        // because moving a worker to another room rewrites the links this walk follows.
        for (u16 n = room->first_room_worker, guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
            CreatureControl* cctrl = creature_control_get(thing_get(n)->control_number);
            cctrl->work_room = WORKER_MARK;
            n = cctrl->next_room_worker;
        }
        const ThingList* creatures = thing_class_list_for(TCls_Creature);
        for (s32 n = creatures ? creatures->first : 0, guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
            Thing* creature = thing_get(static_cast<u32>(n));
            n = creature->next_of_class;
            CreatureControl* cctrl = creature_control_get(creature->control_number);
            if (cctrl->work_room != WORKER_MARK) continue;
            Room* under = get_room_thing_is_in(creature);
            // A worker standing in one of the new pieces is transferred to it. One standing on no
            // room, for instance on the slab just removed, has its links wiped by hand and starts
            // over with nothing to do.
            if (under != nullptr && under != room) {
                room_remove_creature_from(creature, room);
                room_add_creature(creature, under);
            } else {
                cctrl->control_flags = static_cast<u8>(cctrl->control_flags & ~CCF_IN_ROOM_LIST);
                cctrl->work_room = 0;
                cctrl->next_room_worker = cctrl->prev_room_worker = 0;
                creature_set_start_state(creature);
            }
        }
    }
    // The old record goes last: its kind, flag, first slab and worker chain were all needed above.
    room_delete(room);
}

// ---- Changing the owner -----------------------------------------------------------------

namespace {

// Moves the room's area, slabs and objects from one owner to the other. It relies on
// room_change_owner for the room's own owner field and list links, so both owners are passed in.
void room_change_owner_contents(Room* room, s32 old_owner, s32 new_owner) {
    dungeon_remove_room_area(old_owner, room->slab_count);
    dungeon_add_room_area(new_owner, room->slab_count);
    s32 count = 0;
    for (s32 s = room->first_slab; s != 0 && count < room->slab_count;
         s = slab_entry(s)->next_in_room, ++count) {
        const s32 sx = s % MAP_SLABS, sy = s / MAP_SLABS;
        if (owner_has_dungeon(new_owner)) reveal_slab_to_player(new_owner, sx, sy);
        SlabMapEntry* e = slab_entry(s);
        // Only the low three bits name the owner; the rest must survive, as they include what lies
        // under a bridge. A byte of 18 passing from owner 2 to owner 0 becomes 16, and its bits 3
        // and 4 still read 2.
        e->owner = static_cast<u8>((e->owner & ~7) | (new_owner & 7));
        for (s32 y = 3 * sy; y < 3 * sy + 3; ++y)
            for (s32 x = 3 * sx; x < 3 * sx + 3; ++x)
                for (u16 n = mapwho_first_thing(x, y), guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
                    Thing* t = thing_get(n);
                    n = t->next_on_subtile;
                    if (t->thing_class != TCls_Object) continue;
                    // Models 115 to 119 differ by owner, so the object is replaced instead of
                    // recoloured: owner 3 gets model 118. The position is copied before the old
                    // object is deleted.
                    if (room->kind == RoK_GUARDPOST && t->model >= 115 && t->model <= 119) {
                        const MapPosition at = t->position;
                        thing_delete(t, 0);
                        if (new_owner >= 0 && new_owner <= 4)
                            thing_new_object(&at, 115 + new_owner, new_owner, s);
                        continue;
                    }
                    // Objects whose parent is this slab simply change hands. Past this point only
                    // those with parent 65535 are handled, and the rest keep their owner.
                    if (t->parent == s) {
                        t->owner = static_cast<s8>(new_owner);
                        continue;
                    }
                    if (t->parent != 0xFFFF) continue;
                    if (room->kind == RoK_RESEARCH && book_power_of_model(t->model) != 0) {
                        // A carried book is not moved between the libraries, yet it still gets the
                        // new owner at the end of the loop. Taken crates are treated alike below.
                        if (!(t->in_use_flags & TF_CARRIED)) {
                            power_take_from_player(book_power_of_model(t->model), old_owner);
                            power_give_to_player(book_power_of_model(t->model), new_owner);
                        }
                    } else if (room->kind == RoK_WORKSHOP && crate_item_class_of_model(t->model) != 0) {
                        if (!(t->motion_flags & TMF_TAKEN)) {
                            workshop_item_take(old_owner, crate_item_class_of_model(t->model),
                                               crate_kind_of_model(t->model));
                            workshop_item_add(new_owner, crate_item_class_of_model(t->model),
                                              crate_kind_of_model(t->model));
                        }
                    } else if (room->kind == RoK_TREASURE && thing_is_gold_hoard(t)) {
                        // The gold stays in the room, so only the two players' totals change; a
                        // side without a dungeon is skipped.
                        const s32 gold = static_cast<s32>(t->gold_amount);
                        if (owner_has_dungeon(old_owner))
                            dungeon_get(static_cast<u32>(old_owner))->gold_total -= gold;
                        if (owner_has_dungeon(new_owner))
                            dungeon_get(static_cast<u32>(new_owner))->gold_total += gold;
                    } else if (room->kind == RoK_LAIR && object_is_lair_totem(t)) {
                        Thing* creature = thing_get(lair_totem_creature(t));
                        // The old owner's creature loses its lair here instead of the totem being
                        // handed over, so the loop moves on without setting an owner.
                        if (lair_totem_creature(t) == 0 || !(creature->in_use_flags & TF_IN_USE))
                            report_error(ROOM_MODULE, __LINE__, "This lair has no owner!!!");
                        else if (creature_control_get(creature->control_number)->lair_totem != t->index)
                            report_error(ROOM_MODULE, __LINE__,
                                         "Lair thinks it belongs to a creature, but the creature disagrees.");
                        else
                            creature_remove_lair_from_room(creature, room);
                        continue;
                    } else if (t->model < OBJECT_MODELS_COUNT && object_model_info[t->model].object_category == 2) {
                        if (t->model == 10)
                            destroy_chicken(t);
                        else
                            thing_delete(t, 0);
                        continue;
                    }
                    t->owner = static_cast<s8>(new_owner);
                }
        minimap_update_area(3 * sx, 3 * sy, 3, 3);
    }
}

// Does the work for both ways of gaining a room and returns 1. With take_over set, the workers are
// turned out and the room leaves the old owner's list; both are skipped when a neutral room is
// claimed.
int room_change_owner(Room* room, Thing* taker, bool take_over) {
    const s32 old_owner = room->owner, new_owner = taker->owner;
    if (take_over) {
        for (u16 n = room->first_room_worker, guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
            Thing* worker = thing_get(n);
            // The next worker is read before this one is removed, since removal changes the chain.
            n = creature_control_get(worker->control_number)->next_room_worker;
            creature_set_start_state(worker);
            room_remove_creature_from(worker, room);
        }
        if (owner_has_dungeon(old_owner)) {
            Dungeon* d = dungeon_get(static_cast<u32>(old_owner));
            const u16 prev = room->prev_of_kind, next = room->next_of_kind;
            // The head of the list has no previous room, so the dungeon's first entry must move on
            // to the next; elsewhere the two neighbours are joined. The links are then zeroed,
            // ready for the new owner's list.
            if (d->room_kind_first[room->kind] == room->index) {
                d->room_kind_first[room->kind] = next;
                if (next != 0) room_get(next)->prev_of_kind = 0;
            } else {
                if (prev != 0) room_get(prev)->next_of_kind = next;
                if (next != 0) room_get(next)->prev_of_kind = prev;
            }
            room->prev_of_kind = room->next_of_kind = 0;
            if (d->rooms_of_kind[room->kind] > 0) d->rooms_of_kind[room->kind]--;
        }
    }
    room->owner = static_cast<s8>(new_owner);
    room->capacity_units = static_cast<u16>(room->slab_count * game.room_slab_capacity);
    if (owner_has_dungeon(new_owner)) {
        Dungeon* d = dungeon_get(static_cast<u32>(new_owner));
        // The room goes in at the head of the new owner's list, and the old head, if there is one,
        // points back to it.
        const u16 head = d->room_kind_first[room->kind];
        room->prev_of_kind = 0;
        room->next_of_kind = head;
        if (head != 0) room_get(head)->prev_of_kind = room->index;
        d->room_kind_first[room->kind] = room->index;
        d->rooms_of_kind[room->kind]++;
    }
    room_change_owner_contents(room, old_owner, new_owner);
    s32 count = 0;
    for (s32 s = room->first_slab; s != 0 && count < room->slab_count;
         s = slab_entry(s)->next_in_room, ++count) {
        const s32 sx = s % MAP_SLABS, sy = s / MAP_SLABS;
        for (s32 y = 3 * sy; y < 3 * sy + 3; ++y)
            for (s32 x = 3 * sx; x < 3 * sx + 3; ++x) {
                // Columns are set again for the new owner once all slabs have changed hands; a
                // subtile with column number 0 is left alone.
                const s32 column = static_cast<s32>(map_element_at(x, y)->data & MAPEL_COLUMN_MASK);
                if (column != 0) set_subtile_column_for_owner(-column, x, y);
            }
    }
    count = 0;
    for (s32 s = room->first_slab; s != 0 && count < room->slab_count;
         s = slab_entry(s)->next_in_room, ++count)
        unreinforce_unsupported_walls(new_owner, s % MAP_SLABS, s / MAP_SLABS);
    // The room centre is in subtiles, so it is scaled by 256 and moved to the middle of the
    // subtile.
    event_create_or_refresh_near(room->centre_x * 256 + 128, room->centre_y * 256 + 128, EVENT_ROOM_TAKEN,
                                 new_owner, room->kind);
    room_update_efficiency(room);
    room_update_capacity(room, 0);
    if (!take_over) sound_on_thing(taker, 116, 100, 0, 3, 0, 2, 256);
    const s32 me = my_player_number;
    // Losing or gaining an entrance is announced to either side. For other kinds only the new
    // owner hears something, and the message depends on whether the room was neutral before.
    if (room->kind == RoK_ENTRANCE) {
        if (me == old_owner)
            announce_play(38, 0, 1);
        else if (me == new_owner)
            announce_play(37, 0, 1);
    } else if (me == new_owner) {
        announce_play(owner_is_neutral(old_owner) ? 18 : 17, 0, 1);
    }
    return 1;
}

} // namespace

int room_claim_neutral(Room* room, Thing* claimer) {
    // Only a neutral room can be claimed, and only by a creature that is not neutral itself.
    if (!owner_is_neutral(room->owner) || owner_is_neutral(claimer->owner)) return 0;
    return room_change_owner(room, claimer, false);
}

int room_take_over(Room* room, Thing* taker) {
    // Neutral creatures cannot take rooms, and a room already held by the taker's side is refused.
    if (room->owner == taker->owner || owner_is_neutral(taker->owner)) return 0;
    return room_change_owner(room, taker, true);
}
