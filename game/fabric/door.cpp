// Doors: their states and slab frames, locking, destruction, the door lookup and the scan
// of the movers for a door in the way.
#include "game/fabric/door.h"

#include <algorithm>

#include "game/core/ceiling.h"
#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/packet.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/sight.h"
#include "game/fabric/effect.h"
#include "game/fabric/trap.h"
#include "game/interface/panmap.h"
#include "game/interface/sound.h"
#include "game/navigation/collision.h"
#include "game/navigation/routes.h"

// Slab kinds for orientation 0 then 1, health, a zero, opening speed; kind 0 is no door.
DoorKindInfo door_kind_info[DOOR_KINDS_COUNT] = {
    {{{0, 0, 0, 0}, {0, 0, 0, 0}}},             // 0 none
    {{{43, 100, 0, 256}, {42, 100, 0, 256}}},   // 1 WOOD
    {{{45, 200, 0, 256}, {44, 200, 0, 256}}},   // 2 BRACED
    {{{47, 600, 0, 256}, {46, 600, 0, 256}}},   // 3 STEEL
    {{{49, 2000, 0, 256}, {48, 2000, 0, 256}}}, // 4 MAGIC
};

namespace {

constexpr const char* kDoorModule = "door";

constexpr s32 SAMPLE_DOOR_OPENS = 91;
constexpr s32 SAMPLE_DOOR_CLOSES = 92;
constexpr s32 SAMPLE_DOOR_BREAKS = 72; // and the two after it
constexpr s32 EFFECT_FALLING_DEBRIS = 26;
constexpr s32 EFFECT_DOOR_BREAKS = 49;
constexpr s32 DOOR_NEAR_SPIRAL_ENTRIES = 32;
constexpr u16 KEYHOLE_HEIGHT = 4 * 256;

// The orientation of each pattern of solid sides (north 8, east 4, south 2, west 1).
constexpr u8 kOrientationOfPattern[16] = {
    255, 255, 255, 255, 255, 0, 255, 0, 255, 255, 1, 1, 255, 0, 1, 255,
};

s32 door_stl_x(const Thing* door) {
    return door->position.x >> 8;
}
s32 door_stl_y(const Thing* door) {
    return door->position.y >> 8;
}

const DoorKindOrientation& door_row(const Thing* door) {
    // A model outside the table uses row 0, whose values are all zero, and the mask keeps the
    // orientation to the two rows each kind has.
    const s32 kind = door->model < DOOR_KINDS_COUNT ? door->model : 0;
    return door_kind_info[kind].orientation[door->door_orientation & 1];
}

bool side_is_solid(s32 slb_x, s32 slb_y) {
    // Beyond the map edge lies rock.
    if (!slab_is_on_map(slb_x, slb_y)) return true;
    const s32 kind = slab_map_entry(slb_x, slb_y)->kind;
    // Walls are recognised by category, while rock, gold, earth, torch earth and gems are named
    // one by one. Any of them can hold up a door.
    if (slab_kind_category(kind) == SlC_WALL) return true;
    return kind == SlK_ROCK || kind == SlK_GOLD || kind == SlK_EARTH || kind == SlK_TORCH_EARTH ||
           kind == SlK_GEMS;
}

// Calls the visitor for each thing on the subtile until it returns false. The next link is read
// before the visit, and the guard ends a chain that loops back on itself.
template <typename Visit> void for_things_at(s32 x, s32 y, Visit visit) {
    u16 n = mapwho_first_thing(x, y);
    for (s32 guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* t = thing_get(n);
        n = t->next_on_subtile;
        if (!visit(t)) return;
    }
}

// A creature that may pass stands on one of the 32 spiral subtiles around the door.
bool door_creature_near(const Thing* door) {
    // A locked door opens for nobody, so the search around it can be skipped.
    if (door->door_locked) return false;
    const s32 x = door_stl_x(door), y = door_stl_y(door);
    for (s32 i = 0; i < DOOR_NEAR_SPIRAL_ENTRIES; ++i) {
        // Spiral entries past the map edge are pulled back onto it. The same border subtile may
        // then be looked at more than once, which does not change the answer.
        const s32 sx = std::clamp<s32>(x + map_spiral[i].dx, 0, 254);
        const s32 sy = std::clamp<s32>(y + map_spiral[i].dy, 0, 254);
        if (map_element_at(sx, sy)->flags & MAPFL_SOLID) continue;
        bool found = false;
        for_things_at(sx, sy, [&](const Thing* t) {
            // Returning false on the first match ends the walk, so a later thing cannot overwrite
            // the result.
            found = door_opens_for_creature(door, t) != 0;
            return !found;
        });
        if (found) return true;
    }
    return false;
}

void door_sound(Thing* door, s32 sample) {
    sound_on_thing(door, sample, 100, 0, 3, 0, 2, 256);
}

void door_place_frame(const Thing* door) {
    // The opening is held in 256ths of a frame, so a value of 512 shows frame 2. The slab kind
    // comes from the row for the door's kind and orientation.
    place_animating_slab(door_row(door).slab_kind, door->door_opening / 256, door_stl_x(door),
                         door_stl_y(door), door->owner);
}

// The route search and the mini-map learn of a lock change around the door.
void door_lock_changed(const Thing* door) {
    // Called after door_locked has its new value, so whatever reads the lock during these updates
    // sees the door as it now is.
    game.nav_map_changed = 1;
    const s32 x = door_stl_x(door), y = door_stl_y(door);
    nav_map_update_area(x - 1, y - 1, x + 1, y + 1);
    minimap_update_area(x - 1, y - 1, 3, 3);
}

Thing* keyhole_at(s32 x, s32 y) {
    Thing* found = nullptr;
    for_things_at(x, y, [&](Thing* t) {
        // The owner is not compared, so the first keyhole on the subtile is returned. door_destroy
        // relies on this and asks again until none is left.
        if (t->thing_class == TCls_Object && t->model == KEYHOLE_OBJECT_MODEL) found = t;
        return found == nullptr;
    });
    return found;
}

// The debris of a broken door: three pieces falling over each of its subtiles.
void door_debris(const Thing* door) {
    const s32 x = door_stl_x(door), y = door_stl_y(door);
    // The door spans the line between its two solid sides, along x for orientation 0 and along y
    // for 1. A door at (31, 31) with orientation 0 sheds debris over (30, 31), (31, 31) and (32,
    // 31).
    const s32 ax = door->door_orientation == 1 ? 0 : 1, ay = door->door_orientation == 1 ? 1 : 0;
    for (s32 step = -1; step <= 1; ++step) {
        const s32 sx = x + step * ax, sy = y + step * ay;
        if (sx < 0 || sy < 0 || sx >= MAP_SUBTILES || sy >= MAP_SUBTILES) continue;
        // The three heights are 1.5, 2.5 and 3.5 subtiles, so a door well inside the map makes
        // nine pieces.
        for (u16 z : {u16{384}, u16{640}, u16{896}}) {
            const MapPosition p{u16(sx * 256 + 128), u16(sy * 256 + 128), z};
            create_effect(&p, EFFECT_FALLING_DEBRIS, door->owner);
        }
    }
}

// Creatures that their players control look around again when the door was in their sight.
void door_explore_after_destroy(const MapPosition& at) {
    for (u32 p = 0; p < PLAYERS_COUNT; ++p) {
        const Player* player = player_get(p);
        if (!(player->player_flags & PLF_IN_USE) || player->controlled_thing == 0) continue;
        if (player->controlled_thing >= THINGS_COUNT) continue;
        Thing* t = thing_get(player->controlled_thing);
        // The thing is checked in full before use, because the player's number may point at a slot
        // that is free or holds something other than a creature.
        if (!(t->in_use_flags & TF_IN_USE) || t->thing_class != TCls_Creature || t->control_number == 0)
            continue;
        // The radius counts slabs: 768 is 3 subtiles of 256, so a radius of 5 reaches 3840.
        if (get_chessboard_distance(&t->position, &at) > creature_sight_radius(t) * 768) continue;
        creature_explore_from_slab(t, t->position.x >> 8, t->position.y >> 8);
    }
}

// The box scan of the movers: the first door subtile in the leading column or row of the
// square of half side h at (px, py), moving from (kx, ky); -1 when there is none.
s32 door_subtile_in_way(s32 kx, s32 ky, s32 px, s32 py, s32 h, u8 axes) {
    // The edges are cut to the 16-bit range before becoming subtiles. With px 2600 and h 100 the
    // square runs from 2500 to 2700, which is columns 9 to 10.
    const s32 x1 = std::max(px - h, 0) >> 8, x2 = std::min(px + h, 0xFFFF) >> 8;
    const s32 y1 = std::max(py - h, 0) >> 8, y2 = std::min(py + h, 0xFFFF) >> 8;
    if (axes & AXIS_X) {
        // Only the side facing the movement is scanned: going from x 2500 to 2600 that is column
        // 10, going back it is the lower one. No movement along the axis counts as forwards.
        const s32 x = px >= kx ? x2 : x1;
        for (s32 y = y1; y <= y2; ++y)
            if (map_element_at(x, y)->flags & MAPFL_DOOR) return x + 256 * y;
    }
    // Reached only if the x scan found nothing, so a move along both axes reports a door in the
    // leading column first.
    if (axes & AXIS_Y) {
        const s32 y = py >= ky ? y2 : y1;
        for (s32 x = x1; x <= x2; ++x)
            if (map_element_at(x, y)->flags & MAPFL_DOOR) return x + 256 * y;
    }
    return -1;
}

// One remembered door per kind for the "next door" buttons; this machine's own.
u16 local_next_door[DOOR_KINDS_COUNT];

} // namespace

// ---- Lookups -------------------------------------------------------------------------------

Thing* find_door_at(s32 stl_x, s32 stl_y) {
    if (stl_x < 0 || stl_y < 0 || stl_x >= MAP_SUBTILES || stl_y >= MAP_SUBTILES) return nullptr;
    // A door thing stands on the middle subtile of its slab, so any subtile of the slab leads to
    // it: 30, 31 and 32 are all slab 10, whose middle is 31.
    const s32 cx = subtile_to_slab[stl_x] * 3 + 1, cy = subtile_to_slab[stl_y] * 3 + 1;
    if (cx >= MAP_SUBTILES || cy >= MAP_SUBTILES) return nullptr;
    Thing* door = nullptr;
    for_things_at(cx, cy, [&](Thing* t) {
        if (t->thing_class == TCls_Door) door = t;
        return door == nullptr;
    });
    return door;
}

bool door_lets_owner_through(const Thing* door, s32 owner) {
    // Asks for the very same owner. Allies are refused here, although door_opens_for_creature lets
    // them pass.
    return !thing_is_invalid(door) && door->owner == owner && door->door_locked == 0;
}

int door_opens_for_creature(const Thing* door, const Thing* thing) {
    if (door->door_locked || thing->thing_class != TCls_Creature) return 0;
    // Owners are compared before the neutral test, so a neutral creature still passes a neutral
    // door. Beyond that the neutral player counts as nobody's ally, and other players must be
    // allied in both directions.
    if (thing->owner == door->owner) return 1;
    const s32 neutral = game.neutral_player_number;
    if (thing->owner == neutral || door->owner == neutral) return 0;
    return players_allied_both_ways(thing->owner, door->owner) ? 1 : 0;
}

u8 door_orientation_of_sides(s32 slb_x, s32 slb_y) {
    // Builds the index into the orientation table. Solid east and west sides give 4 + 1 = 5,
    // orientation 0; north, south and west give 8 + 2 + 1 = 11, orientation 1; all four give 15,
    // no orientation, since nothing could walk through.
    const s32 pattern = (side_is_solid(slb_x, slb_y - 1) ? 8 : 0) |
                        (side_is_solid(slb_x + 1, slb_y) ? 4 : 0) |
                        (side_is_solid(slb_x, slb_y + 1) ? 2 : 0) | (side_is_solid(slb_x - 1, slb_y) ? 1 : 0);
    return kOrientationOfPattern[pattern];
}

u8 door_orientation_for_slab(s32 player, s32 stl_x, s32 stl_y) {
    if (stl_x < 0 || stl_y < 0 || stl_x >= MAP_SUBTILES || stl_y >= MAP_SUBTILES) return DOOR_NO_ORIENTATION;
    const s32 sx = subtile_to_slab[stl_x], sy = subtile_to_slab[stl_y];
    if (!slab_is_on_map(sx, sy)) return DOOR_NO_ORIENTATION;
    const SlabMapEntry* slab = slab_map_entry(sx, sy);
    // A new door needs the player's own claimed floor. door_update later checks the sides alone,
    // so this rule applies to placing and not to staying up.
    if (slab->kind != SlK_CLAIMED || (slab->owner & 7) != player) return DOOR_NO_ORIENTATION;
    return door_orientation_of_sides(sx, sy);
}

int player_has_door_of_kind(s32 door_kind, s32 player) {
    return thing_of_kind_after(TngList_Doors, door_kind, player, 0) != nullptr ? 1 : 0;
}

void zoom_to_next_door_of_kind(s32 door_kind, s32 player) {
    if (door_kind < 0 || door_kind >= DOOR_KINDS_COUNT || player < 0 || player >= PLAYERS_COUNT) return;
    // The search goes on from the door remembered for this kind, so repeated calls step through
    // the player's doors.
    Thing* next = thing_of_kind_after(TngList_Doors, door_kind, player, local_next_door[door_kind]);
    if (next == nullptr) return;
    // The memory belongs to this machine only. The zoom itself goes out as a packet action,
    // carrying the door's index.
    local_next_door[door_kind] = next->index;
    packet_set_action(player_packet(player_get(u32(player))), 86, next->index, 0);
}

// ---- The class routine ---------------------------------------------------------------------

s32 door_update(Thing* door) {
    const s32 x = door_stl_x(door), y = door_stl_y(door);
    // The sides are tested every turn, so digging away a supporting wall brings the door down.
    // Health must fall below 0 for that; a door at exactly 0 still stands.
    if (door_orientation_of_sides(subtile_to_slab[x], subtile_to_slab[y]) == DOOR_NO_ORIENTATION ||
        door->health < 0) {
        door->health = -1;
        door_destroy(door);
        // The door thing has been deleted by now, so nothing after this point may touch it.
        return 0;
    }
    const s32 speed = door_row(door).opening_speed;
    // Frame and state are taken before the switch, because the redraw test at the end compares
    // with how the turn began, even if the door changed direction meanwhile.
    const s32 frame_before = door->door_opening / 256;
    const u8 state = door->active_state;
    switch (state) {
        case DOOR_OPEN:
            // With no delay left and door_creature_near false for a locked door, the door starts
            // closing in this same turn.
            if (door->door_locked) door->door_open_delay = 0;
            if (door_creature_near(door)) {
                // The delay is filled up again on each turn a creature is near, so it runs down
                // only once they have all gone.
                door->door_open_delay = DOOR_OPEN_DELAY;
            } else {
                if (door->door_open_delay > 0) --door->door_open_delay;
                if (door->door_open_delay == 0) {
                    door->active_state = DOOR_CLOSING;
                    door_sound(door, SAMPLE_DOOR_CLOSES);
                }
            }
            break;
        case DOOR_CLOSED:
            if (door_creature_near(door)) {
                door->active_state = DOOR_OPENING;
                door_sound(door, SAMPLE_DOOR_OPENS);
            }
            break;
        case DOOR_OPENING:
            // The sum is tested before it is stored, so the opening stops exactly at the full
            // value and does not overshoot. The delay is set here too, or the open door could shut
            // at once.
            if (door->door_opening + speed >= DOOR_FULLY_OPEN) {
                door->door_opening = DOOR_FULLY_OPEN;
                door->active_state = DOOR_OPEN;
                door->door_open_delay = DOOR_OPEN_DELAY;
            } else {
                door->door_opening = s16(door->door_opening + speed);
            }
            break;
        case DOOR_CLOSING:
            if (door_creature_near(door)) {
                door->active_state = DOOR_OPENING;
                door_sound(door, SAMPLE_DOOR_OPENS);
            }
            // An opening no larger than one step goes straight to 0, which keeps it from turning
            // negative.
            if (door->door_opening <= speed) {
                door->door_opening = 0;
                door->active_state = DOOR_CLOSED;
            } else {
                door->door_opening = s16(door->door_opening - speed);
            }
            break;
        default: break;
    }
    // The slab is placed again only when the whole frame number changes. At a speed of 128, going
    // from 0 to 128 stays on frame 0 and places nothing, while the next step to 256 shows frame 1.
    if ((state == DOOR_OPENING || state == DOOR_CLOSING) && door->door_opening / 256 != frame_before)
        door_place_frame(door);
    return 1;
}

// ---- Locks ---------------------------------------------------------------------------------

void door_lock(Thing* door) {
    // Locking shuts the door at once, without running through the closing state, so the frame has
    // to be placed here: door_update redraws only doors that are moving.
    door->active_state = DOOR_CLOSED;
    door->door_opening = 0;
    door->door_locked = 1;
    door_place_frame(door);
    door_lock_changed(door);
    // The keyhole sits over the middle of the door's subtile, four subtiles up. The door is
    // already locked at this point and stays so even if the object cannot be made.
    const MapPosition at{u16(door_stl_x(door) * 256 + 128), u16(door_stl_y(door) * 256 + 128),
                         KEYHOLE_HEIGHT};
    if (thing_new_object(&at, KEYHOLE_OBJECT_MODEL, door->owner, -1) == nullptr)
        report_error(kDoorModule, __LINE__, "%s", "");
}

void door_unlock(Thing* door) {
    // The door stays closed for now; door_update opens it when a creature that may pass is near.
    // The lock is cleared before the keyhole is looked for, so a missing keyhole does not keep the
    // door locked.
    door->door_locked = 0;
    door_lock_changed(door);
    Thing* keyhole = keyhole_at(door_stl_x(door), door_stl_y(door));
    if (keyhole == nullptr) {
        report_error(kDoorModule, __LINE__, "Cannot remove keyhole");
        return;
    }
    thing_delete(keyhole, 0);
}

// ---- Destruction ---------------------------------------------------------------------------

void door_destroy(Thing* door) {
    const s32 x = door_stl_x(door), y = door_stl_y(door);
    while (Thing* keyhole = keyhole_at(x, y)) thing_delete(keyhole, 0);
    ceiling_update_area(x - 1, y - 1, x + 2, y + 2);
    door_debris(door);
    // Position and owner are copied because they are needed after the door has been deleted.
    const MapPosition at = door->position;
    const s32 owner = door->owner;
    if (Thing* effect = create_effect(&at, EFFECT_DOOR_BREAKS, owner))
        sound_on_thing(effect, SAMPLE_DOOR_BREAKS + s32(local_random(3)), 100, 0, 3, 0, 2, 256);
    // The neutral player and owners outside the dungeon range have no counts to keep. The number
    // of standing doors is not lowered below 0.
    if (owner >= 0 && owner < DUNGEONS_COUNT && owner != game.neutral_player_number) {
        Dungeon* dungeon = dungeon_get(u32(owner));
        if (dungeon->door_count > 0) --dungeon->door_count;
        ++dungeon->doors_destroyed;
    }
    thing_delete(door, 0);
    const s32 sx = subtile_to_slab[x], sy = subtile_to_slab[y];
    // The slab turns back into claimed floor and keeps the owner it has on the map. This comes
    // before the room update and the exploring, so both work with the doorway already open.
    place_slab_type(SlK_CLAIMED, x, y, slab_map_entry(sx, sy)->owner & 7, 0);
    rooms_update_around_slab(sx, sy);
    door_explore_after_destroy(at);
}

// ---- Doors in the way of a move ------------------------------------------------------------

int door_in_way_of_move(const Thing* thing, const MapPosition* pos, u8 axes) {
    // Answers yes or no without recording anything, so it also serves movers that are not
    // creatures.
    return door_subtile_in_way(thing->position.x, thing->position.y, pos->x, pos->y,
                               thing_collision_half(thing), axes) >= 0
               ? 1
               : 0;
}

int creature_note_blocking_door(Thing* creature, const MovePosition* pos, u8 axes) {
    // The wanted position can lie outside the 16-bit map range and is pulled to its edge before
    // the scan: an x of -40 becomes 0.
    const s32 px = std::clamp<s32>(pos->x, 0, 0xFFFF), py = std::clamp<s32>(pos->y, 0, 0xFFFF);
    const s32 found = door_subtile_in_way(creature->position.x, creature->position.y, px, py,
                                          thing_collision_half(creature), axes);
    if (found < 0) return 0;
    // The subtile is stored as x + 256 * y, so (31, 29) becomes 7455. A mover without a creature
    // record still gets the 1, but nothing is noted for it.
    if (creature->thing_class == TCls_Creature && creature->control_number != 0)
        creature_control_get(creature->control_number)->blocking_door_subtile = u16(found);
    return 1;
}
