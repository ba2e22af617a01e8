// Manufacture in the workshop (see workshop.h).
#include "game/creatures/workshop.h"

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/packet_dungeon.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/creatures/research.h"
#include "game/fabric/effect.h"
#include "game/fabric/event.h"
#include "game/fabric/room.h"
#include "game/fabric/room_internal.h"
#include "game/fabric/trap.h"
#include "game/interface/sound.h"
#include "game/navigation/collision.h"
#include "game/navigation/move.h"

using namespace room_detail;

namespace {

constexpr const char* WORKSHOP_MODULE = "workshop";
// A kind whose made count has reached this is passed over when the next item is chosen. It lies
// below 255, where workshop_add_item stops counting.
constexpr s32 WORKSHOP_MADE_MAX = 199;
constexpr s32 WORKSHOP_ANNOUNCE_TOO_SMALL = 29;
constexpr s32 WORKSHOP_ANNOUNCE_NEW_DOOR = 44;
constexpr s32 WORKSHOP_ANNOUNCE_NEW_TRAP = 45;
constexpr s32 WORKSHOP_EFFECT_CRATE = 56;
constexpr s32 WORKSHOP_SAMPLE_CRATE = 89;
constexpr s32 WORKSHOP_SLAB_KIND = 28;
constexpr u32 WORKSHOP_CHEER_TURNS = 50;
// The work stations of a workshop floor.
constexpr s32 WORKSHOP_STATION_A = 114;
constexpr s32 WORKSHOP_STATION_B = 26;
// Effect kind of each player's crate leaving the dungeon.
constexpr s32 workshop_player_flash_effect[5] = {28, 57, 58, 59, 0};
// Subtile-number steps (x + 256 y) a worker looks along for a new spot; one is no step.
constexpr s32 workshop_spot_steps[8] = {-257, -256, -255, -1, 0, 1, 255, 256};

// Points in 256ths held in the record's 32-bit counters: a work or a sum past their range stops
// at its end.
s32 workshop_points_clamped(s64 points) {
    // The range is the same on both sides, so the lowest 32-bit value is not used: a sum of
    // 3000000000 becomes 2147483647, and -3000000000 becomes -2147483647. The sum must be formed
    // in 64 bits by the caller, as it would already have wrapped otherwise.
    return static_cast<s32>(points > 0x7FFFFFFF ? 0x7FFFFFFF : points < -0x7FFFFFFF ? -0x7FFFFFFF : points);
}

CreatureControl* workshop_control(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

Dungeon* workshop_dungeon(s32 player) {
    // Owners without a dungeon give null, which each caller has to test before it uses the result.
    return owner_has_dungeon(player) ? dungeon_get(static_cast<u32>(player)) : nullptr;
}

const WorkshopItemStats* workshop_item(s32 item_class, s32 kind) {
    // Both classes share one table, traps first and doors after them, so door kind 2 is at
    // TRAP_KINDS_COUNT + 2. The range checks come first because a trap kind that is too high would
    // land on a door's entry.
    if (item_class == TCls_Trap && kind >= 0 && kind < TRAP_KINDS_COUNT)
        return &game.workshop_item_stats[kind];
    if (item_class == TCls_Door && kind >= 0 && kind < DOOR_KINDS_COUNT)
        return &game.workshop_item_stats[TRAP_KINDS_COUNT + kind];
    return nullptr;
}

bool workshop_is_station(const Thing* t, s32 owner) {
    return t->thing_class == TCls_Object &&
           (t->model == WORKSHOP_STATION_A || t->model == WORKSHOP_STATION_B) && t->owner == owner;
}

// The owner's work station on the subtile, or null.
Thing* workshop_station_at(s32 x, s32 y, s32 owner) {
    // The guard ends the walk after THINGS_COUNT steps, so a chain that loops back on itself
    // cannot hang the game.
    for (u16 n = mapwho_first_thing(x, y), guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* t = thing_get(n);
        if (workshop_is_station(t, owner)) return t;
        n = t->next_on_subtile;
    }
    return nullptr;
}

// Another worker of the owner already at a station side (state 45, phase above 1) on the
// subtile.
bool workshop_side_taken(const Thing* creature, s32 x, s32 y) {
    for (u16 n = mapwho_first_thing(x, y), guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        const Thing* t = thing_get(n);
        // The link is read before the tests, since the continue below would otherwise stay on the
        // same thing.
        n = t->next_on_subtile;
        if (t == creature || t->thing_class != TCls_Creature || t->owner != creature->owner ||
            t->active_state != CrSt_MANUFACTURING)
            continue;
        // Phases 0 and 1 mean a worker is only walking about, so one that merely crosses the
        // subtile does not block it.
        if (workshop_control(t)->workshop_phase > 1) return true;
    }
    return false;
}

// The move target becomes the centre of the subtile on its floor: 0 and the creature reset
// when it would stand in a wall there.
int workshop_set_move_target(Thing* creature, s32 x, s32 y) {
    CreatureControl* cctrl = workshop_control(creature);
    MapPosition pos = subtile_centre(x, y);
    pos.z = static_cast<u16>(get_floor_height_at(&pos));
    cctrl->move_target = pos;
    // The target is already stored when this test fails. That does no harm to the walk, because
    // the creature leaves the manufacturing state here and the 0 tells the caller not to move on
    // to the next phase.
    if (thing_in_wall_at(creature, &pos)) {
        report_error(WORKSHOP_MODULE, __LINE__, "Illegal setup to X%d Y%d", static_cast<int>(x),
                     static_cast<int>(y));
        creature_set_start_state(creature);
        return 0;
    }
    return 1;
}

// A subtile of a workshop floor of the owner, open to stand on.
bool workshop_floor_at(s32 x, s32 y, s32 owner) {
    // The bounds are tested before the solid check, so callers may probe past the map edge and get
    // false.
    if (x < 0 || y < 0 || x >= MAP_SUBTILES || y >= MAP_SUBTILES || subtile_is_solid(x, y)) return false;
    const SlabMapEntry* slab = slab_map_entry(x / 3, y / 3);
    // The owner is in the low three bits of the field, and the mask keeps the other bits out of
    // the comparison.
    if ((slab->owner & 7) != owner || slab->room == 0) return false;
    const Room* room = room_get_in_use(slab->room);
    return room != nullptr && room->kind == RoK_WORKSHOP;
}

// A new spot to walk to: along one of the eight steps, the first with at least two
// workshop subtiles in a row.
void workshop_pick_spot(Thing* creature, bool reset_countdown) {
    // Puts the worker back in phase 1 and leaves the old move target in place if no direction has
    // a long enough run. Callers pass false to let the countdown to the next station search run
    // on, and true to start it again at 50.
    CreatureControl* cctrl = workshop_control(creature);
    if (reset_countdown) cctrl->workshop_countdown = 50;
    cctrl->workshop_phase = 1;
    const s32 x = creature->position.x >> 8, y = creature->position.y >> 8;
    // The search starts at a random direction and goes round the table, so workers spread out.
    // Starting at entry 6, it tries 6, 7, 0, 1 and so on, and the ninth try comes back to the
    // first entry.
    s32 entry = static_cast<s32>(game_random(8));
    for (s32 tries = 0; tries < 9; ++tries, entry = (entry + 1) % 8) {
        const s32 step = workshop_spot_steps[entry];
        // Splits a subtile-number step into its x and y parts: 255 is 256 - 1, so one subtile west
        // and one south, and -255 is one east and one north.
        const s32 sx = step == -257 || step == -1 || step == 255 ? -1 : step == -255 || step == 1 ? 1 : 0;
        const s32 sy = step < -1 ? -1 : step > 1 ? 1 : 0;
        s32 count = 0;
        // Counts open workshop subtiles outwards, at most eight, and the last one becomes the
        // target. With the zero step each probe is the worker's own subtile, so on open workshop
        // floor the count reaches 8 and the target is where it already stands.
        while (count < 8 && workshop_floor_at(x + sx * (count + 1), y + sy * (count + 1), creature->owner))
            ++count;
        if (count >= 2) {
            workshop_set_move_target(creature, x + sx * count, y + sy * count);
            return;
        }
    }
}

// The last station of the creature's room found from a random slab becomes the target.
void workshop_find_station(Thing* creature) {
    CreatureControl* cctrl = workshop_control(creature);
    // The room is the one recorded as the creature's work room, which process_manufacturing has
    // compared with the room under its feet earlier in the same turn.
    const Room* room = room_get_in_use(cctrl->work_room);
    // An empty room must be caught here, as the random slab below is drawn from the slab count.
    if (room == nullptr || room->slab_count == 0) {
        workshop_pick_spot(creature, true);
        return;
    }
    s32 slab = nth_slab(room, static_cast<s32>(game_random(room->slab_count)));
    s32 found = -1;
    // Visits as many slabs as the room has, wrapping past the end of its list, so each start sees
    // the whole room. A later find replaces an earlier one, which makes the random start decide
    // between several stations.
    for (s32 k = 0; k < room->slab_count && slab != 0; ++k, slab = next_slab_wrapping(room, slab)) {
        // Stations are looked for on the middle subtile of a slab: slab column 10 has subtiles 30
        // to 32, and 3 * 10 + 1 gives 31.
        const s32 x = 3 * (slab % MAP_SLABS) + 1, y = 3 * (slab / MAP_SLABS) + 1;
        if (workshop_station_at(x, y, creature->owner) != nullptr) found = slab;
    }
    if (found < 0) {
        workshop_pick_spot(creature, true);
        return;
    }
    // The phase stays 1, so the walk to the station uses the same code as the walk to any other
    // spot, and arrival there is what leads on to phase 2.
    workshop_set_move_target(creature, 3 * (found % MAP_SLABS) + 1, 3 * (found / MAP_SLABS) + 1);
}

// Caps a step at 256, the width of one subtile, however fast the creature is: a speed of 300 walks
// at 256 and a speed of 96 stays 96.
s32 workshop_step_speed(const Thing* creature) {
    const s32 speed = workshop_control(creature)->move_speed;
    return speed < 256 ? speed : 256;
}

// The worker's walk between the stations and its hammering.
void workshop_worker_turn(Thing* creature) {
    // The phase runs from 1, wandering or heading for a station, through 2, choosing a side, 3,
    // walking to it, and 4, turning to the station, to 5, hammering. Trouble on the way leads back
    // to phase 1 or out of the state.
    CreatureControl* cctrl = workshop_control(creature);
    const Dungeon* dungeon = workshop_dungeon(creature->owner);
    // For 50 turns after an item is made, each worker cheers on one turn in four, shifted by its
    // index: index 6 qualifies on turn 102, since 108 divides by 4, and next on turn 106. On the
    // turns between it carries on with its work.
    if (dungeon != nullptr && game.GameTurn - dungeon->last_manufacture_turn < WORKSHOP_CHEER_TURNS &&
        (creature->index + game.GameTurn) % 4 == 0) {
        if (cctrl->instance_id == 0) instance_set_on_creature(creature, CrInst_ANIMATE_11, nullptr);
        return;
    }
    // A running instance holds up the walk and both countdowns, so they count only the turns in
    // which the worker is free to act.
    if (cctrl->instance_id != 0) return;
    const s32 sx = (creature->position.x >> 8) / 3, sy = (creature->position.y >> 8) / 3;
    switch (cctrl->workshop_phase) {
        case 1: {
            const s32 countdown = cctrl->workshop_countdown - 1;
            // When the wandering time is up the worker gets a station as its target and does not
            // step this turn. The countdown restarts at 50 in either case, so a station not
            // reached in time leads to a new search.
            if (countdown <= 0) {
                workshop_find_station(creature);
                cctrl->workshop_countdown = 50;
                return;
            }
            cctrl->workshop_countdown = static_cast<u8>(countdown);
            const s32 step =
                creature_step_towards(creature, &cctrl->move_target, workshop_step_speed(creature), 0, 0);
            // A negative result gives up the job, a positive one is taken as arrival, and 0 leaves
            // the worker in this phase to step again next turn.
            if (step < 0) {
                creature_set_start_state(creature);
            } else if (step > 0) {
                // Only the slab underfoot counts, not how the target was picked, so a worker that
                // wanders onto a station's slab by chance starts work there too.
                if (workshop_station_at(3 * sx + 1, 3 * sy + 1, creature->owner) != nullptr) {
                    cctrl->workshop_phase = 2;
                    cctrl->workshop_countdown = 50;
                } else {
                    workshop_pick_spot(creature, false);
                }
            }
            return;
        }
        case 2: {
            // North, east, south, west of the station's slab: the side subtile next to it.
            static constexpr s32 sides[4][4] = {{0, -1, 1, 2}, {1, 0, 0, 1}, {0, 1, 1, 0}, {-1, 0, 2, 1}};
            // The sides are tried in a fixed order and the first usable one wins. A side must be
            // workshop floor of the same owner, must not hold a station itself and must not have a
            // worker on it.
            for (const auto& side : sides) {
                const s32 nx = sx + side[0], ny = sy + side[1];
                if (!slab_is_on_map(nx, ny)) continue;
                const SlabMapEntry* slab = slab_map_entry(nx, ny);
                if (slab->kind != WORKSHOP_SLAB_KIND || (slab->owner & 7) != creature->owner) continue;
                // The chosen subtile touches the station's slab: for a station on slab (10, 10)
                // the north side is slab (10, 9), and subtile 3 * 10 + 1, 3 * 9 + 2 gives (31,
                // 29), just above row 30 where the station's slab begins.
                const s32 x = 3 * nx + side[2], y = 3 * ny + side[3];
                if (workshop_side_taken(creature, x, y)) continue;
                if (workshop_station_at(3 * nx + 1, 3 * ny + 1, creature->owner) != nullptr) continue;
                // The station is remembered now because the worker will stand on the neighbouring
                // slab, and phase 4 needs to know which way to face.
                cctrl->workshop_station_x = static_cast<u8>(3 * sx + 1);
                cctrl->workshop_station_y = static_cast<u8>(3 * sy + 1);
                // If the target lies in a wall the creature has already been reset, so its phase
                // must not advance.
                if (workshop_set_move_target(creature, x, y)) cctrl->workshop_phase = 3;
                return;
            }
            workshop_pick_spot(creature, true);
            return;
        }
        case 3: {
            const s32 step =
                creature_step_towards(creature, &cctrl->move_target, workshop_step_speed(creature), 0, 0);
            if (step < 0) {
                workshop_pick_spot(creature, true);
            } else if (step > 0) {
                // The side is tested again on arrival, since the earlier test sees workers
                // standing there and not those still on their way: two may have set out for the
                // same side, and the later one looks elsewhere.
                if (workshop_side_taken(creature, creature->position.x >> 8, creature->position.y >> 8))
                    workshop_pick_spot(creature, true);
                else
                    cctrl->workshop_phase = 4;
            }
            return;
        }
        case 4: {
            const MapPosition station = subtile_centre(cctrl->workshop_station_x, cctrl->workshop_station_y);
            // The worker goes on turning each turn until the value returned falls below 56, and
            // then gets 75 turns of hammering.
            if (creature_turn_to_face_position(creature, &station) < 56) {
                cctrl->workshop_phase = 5;
                cctrl->workshop_countdown2 = 75;
            }
            return;
        }
        case 5: {
            // From 75 the count strikes at the multiples of 8, which are 72, 64 and so on down to
            // 8, so nine blows in a full stay. At 0 the worker wanders off and gives up the side.
            const s32 countdown = cctrl->workshop_countdown2 - 1;
            cctrl->workshop_countdown2 = static_cast<u8>(countdown > 0 ? countdown : 0);
            if (countdown <= 0)
                workshop_pick_spot(creature, true);
            else if (countdown % 8 == 0)
                instance_set_on_creature(creature, CrInst_MELEE_STRIKE_A, nullptr);
            return;
        }
        default: workshop_pick_spot(creature, true); return;
    }
}

// The player's next item: the allowed door or trap of its workshops' level with the fewest
// made (then the lower level needed, then doors before traps and lower kinds first).
void choose_next_manufacture(s32 player, Dungeon* dungeon) {
    const s32 slabs = count_slabs_of_room_kind(player, RoK_WORKSHOP);
    // The number of slabs sets the level: 9 slabs give level 0, 10 give 1, 17 give 2, 26 give 3,
    // and 37 or more give 4. It is worked out anew at each choice, so a change in size takes
    // effect with the next item.
    dungeon->manufacture_level = slabs < 10 ? 0 : slabs < 17 ? 1 : slabs < 26 ? 2 : slabs < 37 ? 3 : 4;
    s32 best_class = 0, best_kind = 0, best_made = 0, best_level = 0;
    auto consider = [&](s32 item_class, s32 kind, u8 allowed, u8 made) {
        // The item is used without a null test, which holds because both loops below pass only
        // kinds inside their tables.
        const WorkshopItemStats* item = workshop_item(item_class, kind);
        if (!allowed || item->manufacture_level > dungeon->manufacture_level || made >= WORKSHOP_MADE_MAX)
            return;
        // A tie on both made count and level keeps the earlier candidate. With a door and a trap
        // both made 3 times at level 1 the door stays, while a trap made 2 times would replace it.
        if (best_class != 0 &&
            (made > best_made || (made == best_made && item->manufacture_level >= best_level)))
            return;
        best_class = item_class;
        best_kind = kind;
        best_made = made;
        best_level = item->manufacture_level;
    };
    // Doors must be offered before traps for the tie rule to favour them. Kind 0 is left out of
    // both loops.
    for (s32 kind = 1; kind < DOOR_KINDS_COUNT; ++kind)
        consider(TCls_Door, kind, dungeon->door_allowed[kind], dungeon->door_made[kind]);
    for (s32 kind = 1; kind < TRAP_KINDS_COUNT; ++kind)
        consider(TCls_Trap, kind, dungeon->trap_allowed[kind], dungeon->trap_made[kind]);
    if (best_class == 0) return;
    dungeon->manufacture_kind = static_cast<u8>(best_class);
    dungeon->manufacture_model = static_cast<u8>(best_kind);
}

// A crate of the trap (class 8) or door (class 9) kind put in a random workshop of the
// player with space: 1, or 0 and nothing made.
int create_workshop_crate(s32 player, s32 item_class, s32 kind) {
    const Dungeon* dungeon = workshop_dungeon(player);
    s32 model = 0;
    if (item_class == TCls_Trap)
        model = trap_crate_model(kind);
    else if (item_class == TCls_Door)
        model = door_crate_model(kind);
    else
        report_error(WORKSHOP_MODULE, __LINE__, "WHAT THE HELL HAVE WE CREATED?");
    // The crate is first made at the dungeon heart, because the searches for a room and a point
    // take the crate itself. It moves to its place only once both have succeeded, and is deleted
    // if either fails.
    Thing* crate = model != 0 && dungeon != nullptr
                       ? thing_new_object(&dungeon->heart_position, model, player, -1)
                       : nullptr;
    if (thing_is_invalid(crate)) {
        report_error(WORKSHOP_MODULE, __LINE__, "COULD NOT CREATE SPELL");
        return 0;
    }
    Room* room = find_random_room_with_spare_storage(crate, player, RoK_WORKSHOP, 0);
    if (room == nullptr) {
        report_error(WORKSHOP_MODULE, __LINE__, "NO ROOM FOR THING");
        thing_delete(crate, 0);
        return 0;
    }
    MapPosition pos{};
    if (!find_random_point_in_room_for_thing(crate, room, &pos)) {
        report_error(WORKSHOP_MODULE, __LINE__, "Could not find room for thing");
        thing_delete(crate, 0);
        return 0;
    }
    pos.z = static_cast<u16>(get_floor_height_at(&pos));
    thing_set_position(crate, &pos);
    // Room and point are settled by now, so the crate is counted in both room counters, just as
    // room_add_stored_item does. Counting earlier would leave the room with an item it does not
    // hold if a search failed.
    room->used_capacity++;
    room->stored_amount++;
    // This has to be read before the caller marks the kind as available, or the event for a new
    // kind would not be raised.
    const bool known =
        item_class == TCls_Trap ? dungeon->trap_available[kind] != 0 : dungeon->door_available[kind] != 0;
    if (!known)
        event_create(crate->position.x, crate->position.y,
                     item_class == TCls_Trap ? EvK_NEW_TRAP_MADE : EvK_NEW_DOOR_MADE, player, kind);
    create_effect(&crate->position, WORKSHOP_EFFECT_CRATE, player);
    sound_on_thing(crate, WORKSHOP_SAMPLE_CRATE, 100, 0, 3, 0, 2, 256);
    return 1;
}

// The own workshop the creature stands in, or null.
Room* workshop_room_here(const Thing* creature) {
    Room* room = get_room_thing_is_in(creature);
    if (!room_is_of_kind(room, RoK_WORKSHOP, creature) || room->owner != creature->owner) return nullptr;
    return room;
}

} // namespace

int process_player_manufacturing(s32 player) {
    // Runs the player's production: choose an item, wait for the points that process_manufacturing
    // gathers, make the crate, count it, pay for it and choose again. A player without a dungeon
    // or workshop has nothing to do, which is not a failure.
    Dungeon* dungeon = workshop_dungeon(player);
    if (dungeon == nullptr || dungeon->room_kind_first[RoK_WORKSHOP] == 0) return 1;
    // A kind of 0 means nothing is chosen. The choice takes this turn, and the points are looked
    // at from the next one on.
    if (dungeon->manufacture_kind == 0) {
        choose_next_manufacture(player, dungeon);
        return 1;
    }
    const s32 item_class = dungeon->manufacture_kind, kind = dungeon->manufacture_model;
    const WorkshopItemStats* item = workshop_item(item_class, kind);
    if (item == nullptr) {
        report_error(WORKSHOP_MODULE, __LINE__, "INVALID MANUFACTURE");
        // Clearing the choice lets the next turn pick a valid item instead of failing on this one
        // again.
        dungeon->manufacture_kind = 0;
        return 0;
    }
    // Work is in whole points and the counter in 256ths, so an item with work 500 is due at
    // 128000.
    if (dungeon->manufacture_points < static_cast<s64>(item->manufacture_work) * 256) return 1;
    if (find_room_with_spare_storage(player, RoK_WORKSHOP) == nullptr) {
        // Without space the choice is dropped but the points are kept. Workers add nothing while
        // no item is chosen, and the next turn chooses again.
        dungeon->manufacture_kind = 0;
        return 0;
    }
    if (!create_workshop_crate(player, item_class, kind)) {
        report_error(WORKSHOP_MODULE, __LINE__, "COULD NOT CREATE MANUFACTURED ITEM");
        return 0;
    }
    if (item_class == TCls_Door) {
        if (dungeon->door_made[kind] >= WORKSHOP_MADE_MAX) {
            report_error(WORKSHOP_MODULE, __LINE__, "BAD DOOR CHOICE");
            return 0;
        }
        dungeon->door_made[kind]++;
        dungeon->doors_made_total++;
        dungeon->door_available[kind] = 1;
        if (player == my_player_number) announce_play(WORKSHOP_ANNOUNCE_NEW_DOOR, 0, 1);
    } else {
        if (dungeon->trap_made[kind] >= WORKSHOP_MADE_MAX) {
            report_error(WORKSHOP_MODULE, __LINE__, "BAD TRAP CHOICE");
            return 0;
        }
        dungeon->trap_made[kind]++;
        dungeon->traps_made_total++;
        dungeon->trap_available[kind] = 1;
        if (player == my_player_number) announce_play(WORKSHOP_ANNOUNCE_NEW_TRAP, 0, 1);
    }
    // Only the item's work is paid and the rest goes towards the next one: with 130000 points and
    // work 500, 130000 - 128000 leaves 2000.
    dungeon->manufacture_points =
        workshop_points_clamped(s64{dungeon->manufacture_points} - s64{item->manufacture_work} * 256);
    // This turn number is what starts the workers' cheering in workshop_worker_turn.
    dungeon->last_manufacture_turn = game.GameTurn;
    dungeon->items_made_total++;
    choose_next_manufacture(player, dungeon);
    return 1;
}

s32 get_manufacture_cost(s32 item_class, s32 kind) {
    if (item_class != TCls_Trap && item_class != TCls_Door) {
        report_error(WORKSHOP_MODULE, __LINE__, "INVALID TYPE");
        return 0;
    }
    // A kind outside the class's table costs 0 without an error report, unlike a wrong class.
    const WorkshopItemStats* item = workshop_item(item_class, kind);
    return item != nullptr ? item->manufacture_work : 0;
}

void complete_current_manufacture(s32 player) {
    // Only the points are changed here. The crate itself comes from the next
    // process_player_manufacturing call, which still needs storage space.
    Dungeon* dungeon = workshop_dungeon(player);
    if (dungeon == nullptr || dungeon->manufacture_kind == 0) return;
    const WorkshopItemStats* item = workshop_item(dungeon->manufacture_kind, dungeon->manufacture_model);
    // Points already above the item's work are left alone, so no surplus is lost.
    if (item != nullptr && dungeon->manufacture_points < s64{item->manufacture_work} * 256)
        dungeon->manufacture_points = workshop_points_clamped(s64{item->manufacture_work} * 256);
}

int workshop_add_item(s32 player, s32 item_class, s32 kind) {
    Dungeon* dungeon = workshop_dungeon(player);
    if (item_class != TCls_Trap && item_class != TCls_Door) {
        report_error(WORKSHOP_MODULE, __LINE__, "ILLEGAL ITEM CLASS");
        return 0;
    }
    // The kind is checked before it is used as an index into the made and available arrays below.
    if (dungeon == nullptr || workshop_item(item_class, kind) == nullptr) return 0;
    // The made counts are bytes: a count at 255 stays there.
    u8& made = item_class == TCls_Trap ? dungeon->trap_made[kind] : dungeon->door_made[kind];
    if (made < 255) made++;
    (item_class == TCls_Trap ? dungeon->trap_available[kind] : dungeon->door_available[kind]) = 1;
    return 1;
}

int workshop_remove_item(s32 player, s32 item_class, s32 kind) {
    // Only the made count goes down; the crate and the room's counters are left to
    // workshop_remove_crate. A count of 0 is refused, as a byte would wrap to 255.
    Dungeon* dungeon = workshop_dungeon(player);
    if (item_class == TCls_Trap) {
        if (dungeon == nullptr || kind < 0 || kind >= TRAP_KINDS_COUNT || dungeon->trap_made[kind] == 0)
            return 0;
        dungeon->trap_made[kind]--;
        return 1;
    }
    if (item_class == TCls_Door) {
        if (dungeon == nullptr || kind < 0 || kind >= DOOR_KINDS_COUNT || dungeon->door_made[kind] == 0) {
            report_error(WORKSHOP_MODULE, __LINE__, "INVALID DOOR");
            return 0;
        }
        dungeon->door_made[kind]--;
        dungeon->doors_placed_total++;
        return 1;
    }
    report_error(WORKSHOP_MODULE, __LINE__, "INVALID ITEM CLASS");
    return 0;
}

int workshop_remove_crate(s32 player, s32 crate_model) {
    for (u32 n = u32(game.thing_class_lists[TngList_Objects].first), guard = 0;
         n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* crate = thing_get(n);
        n = crate->next_of_class;
        if (crate->model != crate_model || crate->owner != player || (crate->in_use_flags & TF_IN_HAND) ||
            (crate->motion_flags & TMF_OFF_MAP))
            continue;
        // The room is looked up from the crate's position, so its counters have to be lowered
        // before the crate is deleted. A crate lying outside a workshop is reported but still
        // removed.
        Room* room = get_room_at_position(&crate->position);
        if (room != nullptr && room->kind == RoK_WORKSHOP)
            room_remove_stored_item(room);
        else
            report_error(WORKSHOP_MODULE, __LINE__, "CRATE NOT IN A WORKSHOP - ok");
        // The last entry of the table is 0, so player 4's crates vanish without an effect.
        if (player >= 0 && player < 5 && workshop_player_flash_effect[player] != 0)
            create_effect(&crate->position, workshop_player_flash_effect[player], player);
        thing_delete(crate, 0);
        return 1;
    }
    return 0;
}

int room_add_stored_item(Room* room) {
    // Space is checked before either counter changes, so a full room is left exactly as it was.
    if (room->used_capacity >= room->total_capacity) return 0;
    room->used_capacity++;
    room->stored_amount++;
    return 1;
}

int room_remove_stored_item(Room* room) {
    // Both counters must be above 0, since they are lowered together and neither may pass below
    // it.
    if (room->used_capacity == 0 || room->stored_amount == 0) {
        report_error(WORKSHOP_MODULE, __LINE__, "INVALID WORKSHOP CONTENT");
        return 0;
    }
    room->used_capacity--;
    room->stored_amount--;
    return 1;
}

// ---- States 44 and 45 -----------------------------------------------------------------------

s16 process_starting_manufacture(Thing* creature) {
    workshop_control(creature)->target_room = 0;
    Room* room = workshop_room_here(creature);
    // Entry needs a free place, while process_manufacturing only throws a worker out when the room
    // is over its capacity, so those already inside may fill it completely. room_add_creature runs
    // last, after the cheaper tests have passed.
    if (room != nullptr && room->used_capacity < room->total_capacity && room_add_creature(creature, room)) {
        internal_set_creature_state(creature, CrSt_MANUFACTURING);
        // The phase and countdown start afresh here, so nothing from an earlier job in a workshop
        // carries over.
        workshop_pick_spot(creature, true);
        return 1;
    }
    creature_set_start_state(creature);
    return 1;
}

s16 process_manufacturing(Thing* creature) {
    CreatureControl* cctrl = workshop_control(creature);
    Room* room = workshop_room_here(creature);
    // The worker must stand in the very room it was added to; another workshop of the same owner
    // does not count. The capacity can fall below what is in use when a room loses slabs, and then
    // the worker leaves.
    if (room == nullptr || room->index != cctrl->work_room || room->used_capacity > room->total_capacity) {
        if (room != nullptr && room->used_capacity > room->total_capacity && room->owner == my_player_number)
            announce_play(WORKSHOP_ANNOUNCE_TOO_SMALL, 0, 1);
        creature_set_start_state(creature);
        return 0;
    }
    Dungeon* dungeon = workshop_dungeon(creature->owner);
    if (dungeon != nullptr && dungeon->manufacture_kind != 0) {
        const s32 value = game.creature_stats[creature->model % CREATURE_KINDS_COUNT].manufacture_value;
        // The remainder keeps the model inside the stats table. Points are held in 256ths so that
        // small shares of a point are not lost.
        s32 points = creature_value_at_level(value, cctrl->exp_level) * 256;
        points = creature_work_modifiers(creature, points);
        // Efficiency is a share of 256: 2560, or 10 points, at an efficiency of 128 gives 1280, or
        // 5 points. The product is formed in 64 bits so it cannot overflow before the division.
        points = static_cast<s32>(static_cast<s64>(points) * room->efficiency / 256);
        dungeon->manufacture_points = workshop_points_clamped(s64{dungeon->manufacture_points} + points);
        dungeon->manufacture_points_total += static_cast<u32>(points);
    }
    // The points are already credited, so the worker earns the same whether it wanders, hammers or
    // cheers this turn.
    workshop_worker_turn(creature);
    return 1;
}
