// Creature anger: the four levels and their flags, the per-turn anger decision and the
// anger jobs with their states.
#include "game/creatures/anger.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/setup.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/group.h"
#include "game/creatures/instance.h"
#include "game/creatures/moodneed.h"
#include "game/fabric/door.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/event.h"
#include "game/fabric/room.h"
#include "game/interface/sound.h"
#include "game/navigation/move.h"
#include "game/navigation/routes.h"
#include "game/navigation/spatial.h"

namespace {

// Keeps four anger levels for each creature and turns them into two flags, angry from the
// creature's threshold and very angry from twice that. The level changes here end in
// creature_set_anger_level, which rebuilds the flags and keeps the dungeon's count of annoyed
// creatures in step. The decision announces the anger, then tries a job for a very angry creature,
// then the temple, then the lair. A job start puts the creature into a state and on its way, and
// the process and check functions at the end carry it on through continue_state. They hand data to
// each other in the control record: job_counter, wall_target and target_room.
constexpr const char* ANGER_MODULE = "creature";
// The event of a creature that has just become angry.
constexpr s32 ANGER_EVENT_ANNOYED = 16;
// The anger announcements (repeat delay 500) and those of the jobs.
constexpr s32 ANGER_ANNOUNCE_DELAY = 500;
constexpr s32 ANGER_ANNOUNCE_NO_TEMPLE = 31;
constexpr s32 ANGER_ANNOUNCE_VANDAL = 5;
// Turns between two tries of the temple and of the lair.
constexpr u32 ANGER_RETRY_TURNS = 128;
// A very angry creature tries a job on every 64th turn, staggered by thing number.
constexpr u32 ANGER_JOB_PERIOD = 64;
// The band job needs a level above this (levels counted from 0).
constexpr s32 ANGER_BAND_LEVEL = 5;
constexpr s32 ANGER_BAND_MAX = 5;
// The heart object's destroyed state.
constexpr s32 ANGER_HEART_DESTROYED = 3;
// The floating figure of an amount of gold.
constexpr s32 ANGER_EFFECT_GOLD_FIGURE = 41;
// Route flag: doors do not bar the way.
constexpr u8 ANGER_ROUTE_IGNORE_DOORS = 1;
// A list cannot hold more things than exist, so a walk that gets this far has met a loop and is
// cut off.
constexpr u32 ANGER_LIST_GUARD = THINGS_COUNT;

CreatureControl* anger_control(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

// Kinds count from 1 and the array from 0, so kind must be from pay to annoyance; 0 would read
// before the array.
s32 anger_level(const Thing* creature, s32 kind) {
    // A saved or resent record may hold any value: read as at most the highest level.
    const u32 level = anger_control(creature)->anger_levels[kind - 1]; // a packed field: copied
    // The cap is applied while the value is still unsigned, so a huge stored value becomes the
    // maximum and not a negative level.
    return static_cast<s32>(std::min<u32>(level, ANGER_LEVEL_MAX));
}

bool anger_owner_is_local(const Thing* creature) {
    return creature->owner == my_player_number;
}

bool anger_may_change_to(const Thing* creature, s32 state) {
    return can_change_creature_state(creature, creature->active_state, state) != 0;
}

// The creature of the owner's creature list `steps` steps from its head; null when the list
// ends sooner.
Thing* anger_creature_of_list(s32 owner, u32 steps) {
    u32 n = dungeon_get(static_cast<u32>(owner))->creature_list;
    for (u32 i = 0; n != 0 && n < THINGS_COUNT && i < ANGER_LIST_GUARD; ++i) {
        Thing* t = thing_get(n);
        if (i == steps) return t;
        n = creature_control_get(t->control_number)->next_creature;
    }
    return nullptr;
}

// Must hold before the owner is used as an index for dungeon_get; an owner outside the range has
// no dungeon record to read or count in.
bool anger_owner_has_dungeon(const Thing* creature) {
    return creature->owner >= 0 && creature->owner < DUNGEONS_COUNT;
}

// States 59 and 119: a walk to a creature drawn from the owner's creature list, then the
// state again. 1 when the walk started.
bool anger_walk_to_random_fellow(Thing* creature, s32 state) {
    if (!anger_owner_has_dungeon(creature)) return false;
    const Dungeon* dungeon = dungeon_get(static_cast<u32>(creature->owner));
    if (dungeon->creature_count < 2) return false;
    // The dungeon's count bounds the draw, but the list itself may be shorter, hence the null test
    // that follows.
    const Thing* fellow = anger_creature_of_list(creature->owner, game_random(dungeon->creature_count));
    if (fellow == nullptr) return false;
    if (!creature_move_to_position(creature, &fellow->position, 0)) return false;
    creature->continue_state = static_cast<u8>(state);
    return true;
}

// Calls visit(thing) for the things on the nine subtiles of the creature's slab, row by
// row, until it returns true; that thing, or null.
template <class F> Thing* anger_find_on_own_slab(const Thing* creature, F&& visit) {
    // Positions have 256 units to a subtile. An x of 2688 is subtile 10, which lies in slab 3, so
    // the search covers subtiles 9 to 11 in that direction.
    const s32 sx = (creature->position.x >> 8) / SLAB_SUBTILES,
              sy = (creature->position.y >> 8) / SLAB_SUBTILES;
    for (s32 k = 0; k < 9; ++k) {
        const s32 x = sx * SLAB_SUBTILES + k % 3, y = sy * SLAB_SUBTILES + k / 3;
        if (x >= MAP_SUBTILES || y >= MAP_SUBTILES) continue;
        u32 n = mapwho_first_thing(x, y);
        for (u32 guard = 0; n != 0 && n < THINGS_COUNT && guard < ANGER_LIST_GUARD; ++guard) {
            Thing* t = thing_get(n);
            // The successor is read before the visit, so the walk goes on correctly even if the
            // visitor changes the thing's links.
            n = t->next_on_subtile;
            if (visit(t)) return t;
        }
    }
    return nullptr;
}

// The wall a creature damages: a solid centre subtile of a wall slab of its owner.
bool anger_is_own_wall(const Thing* creature, s32 stl_x, s32 stl_y) {
    // Callers may pass neighbours beyond the map's edge, so the range is tested before the map is
    // read.
    if (stl_x < 0 || stl_y < 0 || stl_x >= MAP_SUBTILES || stl_y >= MAP_SUBTILES) return false;
    if (!(map_element_at(stl_x, stl_y)->flags & 0x10)) return false;
    const SlabMapEntry* slab = slab_map_entry(stl_x / SLAB_SUBTILES, stl_y / SLAB_SUBTILES);
    // Only the low three bits of the slab's owner field are compared, so a creature whose owner is
    // outside 0 to 7 matches no wall.
    return (slab->owner & 7) == creature->owner && slab_kind_category(slab->kind) == SlC_WALL;
}

// The sides of a slab: north, east, south, west.
constexpr s8 anger_sides[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};

// A stand point two subtiles out from the wall's centre, first on the side facing the
// creature: 1 and the subtile written when a route to it was set up.
bool anger_wall_stand_point(Thing* creature, s32 cx, s32 cy, s32* out_x, s32* out_y) {
    // The offset from wall to creature, in subtiles; its longer axis picks the first side, and a
    // tie goes to north or south. With the wall centre at 10,10 and the creature at 13,11 the
    // offset is 3,1, so east comes first and the point tried is 12,10.
    const s32 dx = (creature->position.x >> 8) - cx, dy = (creature->position.y >> 8) - cy;
    s32 first;
    if (std::abs(dx) > std::abs(dy))
        first = dx > 0 ? 1 : 3;
    else
        first = dy > 0 ? 2 : 0;
    for (s32 i = 0; i < 4; ++i) {
        const s32 side = (first + i) % 4;
        // The wall slab reaches one subtile from its centre, so two steps land on the nearest
        // subtile of the neighbouring slab.
        const s32 x = cx + 2 * anger_sides[side][0], y = cy + 2 * anger_sides[side][1];
        if (!slab_walkable_for(creature, x, y)) continue;
        MapPosition at{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), 0};
        // The height is looked up from x and y, so these must be filled in first; the added 128
        // puts them in the middle of the subtile.
        at.z = static_cast<u16>(get_floor_height_at(&at));
        // A side without a route is passed over and the next one tried; the outputs stay untouched
        // if all four fail.
        if (!creature_setup_route(creature, &at, 0)) continue;
        *out_x = x;
        *out_y = y;
        return true;
    }
    return false;
}

// ---- The anger jobs: 1 when the job started --------------------------------------------

bool anger_job_fight_fellows(Thing* creature) {
    if (!anger_may_change_to(creature, CrSt_PICKING_FIGHT_WITH_FELLOWS)) return false;
    return external_set_creature_state(creature, CrSt_PICKING_FIGHT_WITH_FELLOWS) != 0;
}

// Vandalising and stealing want a room, a point in it and a route (doors no bar) first.
bool anger_room_point_reachable(Thing* creature, const Room* room) {
    // The point serves only for this test. The later walk is given the room and not this point.
    MapPosition pos{};
    if (!find_random_point_in_room(creature, room, &pos)) return false;
    return creature_can_navigate_to(creature, &pos, ANGER_ROUTE_IGNORE_DOORS) != 0;
}

// Into the state and on the way into the room, the state holding the room; false (the
// creature in its start state) when the walk would not start.
bool anger_send_into_room(Thing* creature, Room* room, s32 state, s32 continue_state) {
    // The state is entered before the walk is set up. If the walk then fails the former state is
    // already gone, so the creature is put in its start state and not left waiting in a job it
    // cannot reach.
    if (!external_set_creature_state(creature, state)) return false;
    if (!creature_move_to_room(creature, room, ANGER_ROUTE_IGNORE_DOORS)) {
        creature_set_start_state(creature);
        return false;
    }
    creature->continue_state = static_cast<u8>(continue_state);
    anger_control(creature)->target_room = room->index;
    return true;
}

bool anger_job_vandalise_room(Thing* creature) {
    if (!anger_may_change_to(creature, CrSt_VANDALISING_ROOM)) return false;
    // The portal and the heart are left out of the search, so neither can become the target.
    Room* room = find_nearest_room_except_kinds(creature, creature->owner, RoK_ENTRANCE, RoK_DUNGEON_HEART,
                                                ANGER_ROUTE_IGNORE_DOORS);
    // Room and route are tested before any state change, so a refusal here leaves the creature
    // doing what it did and lets the next job be tried.
    if (room == nullptr || !anger_room_point_reachable(creature, room)) return false;
    if (!anger_send_into_room(creature, room, CrSt_VANDALISING_ROOM, CrSt_VANDALISING_ROOM)) return false;
    if (anger_owner_is_local(creature)) announce_play(ANGER_ANNOUNCE_VANDAL, ANGER_ANNOUNCE_DELAY, 1);
    return true;
}

bool anger_job_leave(Thing* creature) {
    if (!anger_may_change_to(creature, CrSt_LEAVING_THROUGH_PORTAL)) return false;
    return creature_leave_through_portal(creature) != 0;
}

bool anger_job_steal_gold(Thing* creature) {
    if (!anger_may_change_to(creature, CrSt_STEALING_GOLD)) return false;
    // A creature already carrying all it can hold has nothing to gain, and the job is refused
    // before the room search.
    if (creature->gold_carried >= creature_stats_of(creature).gold_hold) return false;
    Room* room =
        find_nearest_room_with_min_used(creature, creature->owner, RoK_TREASURE, ANGER_ROUTE_IGNORE_DOORS, 1);
    if (room == nullptr || !anger_room_point_reachable(creature, room)) return false;
    // The job passes through the stealing state twice: first as the state of the walk to the room,
    // then, after the seeking state has picked a hoard, as the state that takes the gold.
    return anger_send_into_room(creature, room, CrSt_STEALING_GOLD, CrSt_SEEKING_GOLD_HOARD);
}

bool anger_job_damage_walls(Thing* creature) {
    // The permission is asked for the job's last state, although the creature enters the seeking
    // state first and only reaches this one once a wall is found.
    if (!anger_may_change_to(creature, CrSt_DAMAGING_WALL)) return false;
    MapPosition pos{};
    // The position is drawn before the state changes, so a failed draw costs the creature nothing.
    if (!dungeon_random_position(creature->owner, 1, creature, &pos)) return false;
    if (!external_set_creature_state(creature, CrSt_SEEKING_WALL_TO_DAMAGE)) return false;
    if (!creature_move_to_position(creature, &pos, 0)) {
        creature_set_start_state(creature);
        return false;
    }
    creature->continue_state = CrSt_SEEKING_WALL_TO_DAMAGE;
    if (anger_owner_is_local(creature)) announce_play(ANGER_ANNOUNCE_VANDAL, ANGER_ANNOUNCE_DELAY, 1);
    return true;
}

bool anger_job_roam(Thing* creature) {
    if (!anger_may_change_to(creature, CrSt_ROAMING_ANGRILY)) return false;
    if (!external_set_creature_state(creature, CrSt_ROAMING_ANGRILY)) return false;
    CreatureControl* cctrl = anger_control(creature);
    // The flag and the counter are written only once the state has been entered, so a refused
    // change leaves both as they were.
    cctrl->state_flags = static_cast<u8>(cctrl->state_flags | CSF_ANGRY_JOB);
    cctrl->job_counter = 0;
    return true;
}

bool anger_job_desert_with_band(Thing* creature) {
    CreatureControl* cctrl = anger_control(creature);
    if (cctrl->exp_level > ANGER_BAND_LEVEL && anger_may_change_to(creature, CrSt_GATHERING_DESERTERS) &&
        anger_owner_has_dungeon(creature)) {
        const s32 count = dungeon_get(static_cast<u32>(creature->owner))->creature_count;
        if (count > 0) {
            // The number of recruits wanted, from 1 to the smaller of 5 and the creature count.
            // With 3 creatures the draw gives 0 to 2 and the band 1 to 3.
            const u32 band = game_random(static_cast<u32>(std::min(ANGER_BAND_MAX, count))) + 1;
            if (external_set_creature_state(creature, CrSt_GATHERING_DESERTERS)) {
                // Counts the recruits still missing. check_gathering_deserters lowers it, and
                // process_gathering_deserters leaves the dungeon when it reaches 0.
                cctrl->job_counter = static_cast<u8>(band);
                return true;
            }
        }
    }
    // A creature of too low a level, or one that cannot start gathering, leaves alone, so this job
    // can still succeed without a band.
    return anger_job_leave(creature);
}

// Takes the first player in number order, not the nearest, whose heart still stands and can be
// reached. The route is asked for without the flag that ignores doors, unlike the routes for
// vandalising and stealing.
bool anger_job_defect(Thing* creature) {
    for (s32 player = 0; player < DUNGEONS_COUNT; ++player) {
        if (player == creature->owner) continue;
        const Player* p = player_get(static_cast<u32>(player));
        if (!(p->player_flags & PLF_IN_USE) || p->player_kind != 1) continue;
        const u16 heart_number = dungeon_get(static_cast<u32>(player))->heart_thing;
        if (heart_number == 0) continue;
        const Thing* heart = thing_get(heart_number);
        if (!(heart->in_use_flags & TF_IN_USE) || heart->active_state == ANGER_HEART_DESTROYED) continue;
        if (!creature_can_navigate_to(creature, &heart->position, 0)) continue;
        change_creature_owner(creature, player);
        creature_clear_anger(creature, 0);
        return true;
    }
    return false;
}

// The job is a single bit of the job mask; a value with no bit or several bits set matches no case
// and starts nothing.
bool anger_start_job(Thing* creature, u8 job) {
    switch (job) {
        case AngerJob_FIGHT_FELLOWS: return anger_job_fight_fellows(creature);
        case AngerJob_VANDALISE_ROOM: return anger_job_vandalise_room(creature);
        case AngerJob_LEAVE: return anger_job_leave(creature);
        case AngerJob_STEAL_GOLD: return anger_job_steal_gold(creature);
        case AngerJob_DAMAGE_WALLS: return anger_job_damage_walls(creature);
        case AngerJob_ROAM: return anger_job_roam(creature);
        case AngerJob_DESERT_WITH_BAND: return anger_job_desert_with_band(creature);
        case AngerJob_DEFECT: return anger_job_defect(creature);
        default: return false;
    }
}

// The announcement of a main anger kind (0 none).
s32 anger_announcement(const Thing* creature, s32 kind) {
    switch (kind) {
        case ANGER_PAY: return 3;
        case ANGER_HUNGER: return 4;
        // A creature that has a lair totem gets the same announcement as for annoyance; 2 is kept
        // for one without.
        case ANGER_LAIR: return anger_control(creature)->lair_totem != 0 ? 1 : 2;
        case ANGER_ANNOYANCE: return 1;
        default: return 0;
    }
}

} // namespace

// ---- Levels --------------------------------------------------------------------------------

void creature_set_anger_level(Thing* creature, s32 level, AngerKind kind) {
    if (game.anger_off || kind < ANGER_PAY || kind > ANGER_ANNOYANCE) return;
    const s32 threshold = creature_stats_of(creature).anger_threshold;
    // Without a positive threshold the creature cannot become angry, and its levels and flags stay
    // as they are. A threshold of 0 would otherwise make every level count as very angry.
    if (threshold <= 0) return;
    CreatureControl* cctrl = anger_control(creature);
    // The clamp lets callers pass plain sums and differences that run below 0 or above the
    // maximum.
    cctrl->anger_levels[kind - 1] = static_cast<u32>(std::clamp<s32>(level, 0, ANGER_LEVEL_MAX));
    const bool was_angry = (cctrl->anger_flags & CAF_ANGRY) != 0;
    // Both flags are worked out afresh from all the levels, because another kind may still hold
    // the creature angry when this one has fallen.
    u8 flags = static_cast<u8>(cctrl->anger_flags & ~(CAF_ANGRY | CAF_VERY_ANGRY));
    for (s32 k = 0; k < ANGER_KINDS_COUNT; ++k) {
        const s32 value = static_cast<s32>(cctrl->anger_levels[k]);
        if (value >= threshold) flags |= CAF_ANGRY;
        // With a threshold of 1000, a level of 999 sets nothing, 1000 sets angry and 2000 sets
        // both. The search can stop here, as no further level could add a flag.
        if (value >= 2 * threshold) {
            flags |= CAF_VERY_ANGRY;
            break;
        }
    }
    cctrl->anger_flags = flags;
    const bool angry = (flags & CAF_ANGRY) != 0;
    // Only a change of the angry flag goes on to the dungeon's count, so each creature is counted
    // once however many kinds are high. Turning very angry is no new event.
    if (angry == was_angry || !anger_owner_has_dungeon(creature)) return;
    Dungeon* dungeon = dungeon_get(static_cast<u32>(creature->owner));
    if (angry) {
        dungeon->creatures_annoyed = static_cast<u16>(dungeon->creatures_annoyed + 1);
        event_create_or_refresh_near(creature->position.x, creature->position.y, ANGER_EVENT_ANNOYED,
                                     creature->owner, creature->index);
    } else if (dungeon->creatures_annoyed == 0) {
        // The count is unsigned, so lowering it from 0 would wrap to 65535; the mismatch is
        // reported and the count left alone.
        report_error(ANGER_MODULE, __LINE__, "REMOVING ANNOYED CREATURE - NON TO Remove");
    } else {
        dungeon->creatures_annoyed = static_cast<u16>(dungeon->creatures_annoyed - 1);
    }
}

void creature_change_anger(Thing* creature, s32 amount, AngerKind kind) {
    if (creature_stats_of(creature).anger_threshold == 0 || amount == 0) return;
    // Falls are handled before the tests for combat and blocked rises, so anger can be soothed
    // even when it may not grow.
    if (amount < 0) {
        creature_set_anger_level(creature, anger_level(creature, kind) + amount, kind);
        if (kind != ANGER_ANNOYANCE) return;
        // One eighth of the fall, rounded down: an annoyance change of -100 takes 3200 / 256 = 12
        // off each of the other three levels. A fall smaller than 8 gives them nothing.
        const s32 share = -amount * 32 / 256;
        for (AngerKind k : {ANGER_PAY, ANGER_LAIR, ANGER_HUNGER})
            creature_set_anger_level(creature, anger_level(creature, k) - share, k);
        return;
    }
    const CreatureControl* cctrl = anger_control(creature);
    if (cctrl->combat_role != 0 || (cctrl->state_flags & CSF_NO_ANGER_RISE)) return;
    creature_set_anger_level(creature, anger_level(creature, kind) + amount, kind);
    // A rise in pay, lair or hunger anger also feeds annoyance with an eighth, so 100 adds 12. A
    // rise of annoyance itself does not spread.
    if (kind != ANGER_ANNOYANCE)
        creature_set_anger_level(creature, anger_level(creature, ANGER_ANNOYANCE) + amount * 32 / 256,
                                 ANGER_ANNOYANCE);
}

// Applies the amount as it stands to each level, with no eighth shares and no exemption for a
// creature in combat.
void creature_change_all_anger(Thing* creature, s32 amount) {
    for (AngerKind k : {ANGER_ANNOYANCE, ANGER_PAY, ANGER_LAIR, ANGER_HUNGER})
        creature_set_anger_level(creature, anger_level(creature, k) + amount, k);
}

// Sets all four levels to the given value, so 0 is what clears them. They change one at a time,
// and the angry flag goes only when the last level at or above the threshold has dropped.
void creature_clear_anger(Thing* creature, s32 level) {
    for (AngerKind k : {ANGER_PAY, ANGER_HUNGER, ANGER_LAIR, ANGER_ANNOYANCE})
        creature_set_anger_level(creature, level, k);
}

int creature_make_angry(Thing* creature, AngerKind kind) {
    const s32 threshold = creature_stats_of(creature).anger_threshold;
    // The creature is not angry past this point, so raising the level to exactly the threshold
    // makes it angry without making it very angry.
    if (threshold <= 0 || creature_is_angry(creature)) return 0;
    creature_set_anger_level(creature, threshold, kind);
    return 1;
}

void dungeon_make_creatures_angry(s32 player) {
    if (player < 0 || player >= DUNGEONS_COUNT) return;
    u32 n = dungeon_get(static_cast<u32>(player))->creature_list;
    for (u32 guard = 0; n != 0 && n < THINGS_COUNT && guard < ANGER_LIST_GUARD; ++guard) {
        Thing* t = thing_get(n);
        // The next number is taken before the creature is changed, so the walk does not depend on
        // what that change does.
        n = creature_control_get(t->control_number)->next_creature;
        creature_make_angry(t, ANGER_ANNOYANCE);
    }
}

// ---- Queries -------------------------------------------------------------------------------

int creature_is_angry(const Thing* creature) {
    // Reads the flag as last worked out and not the levels, so a changed threshold shows only
    // after the next level is set.
    return (anger_control(creature)->anger_flags & CAF_ANGRY) ? 1 : 0;
}

int creature_is_very_angry(const Thing* creature) {
    return (anger_control(creature)->anger_flags & CAF_VERY_ANGRY) ? 1 : 0;
}

s32 creature_main_anger_kind(const Thing* creature) {
    if (!creature_is_angry(creature)) return 0;
    s32 best = ANGER_PAY;
    // Only a strictly higher level replaces the best, so a tie goes to the earlier kind, with pay
    // first.
    for (s32 k = ANGER_HUNGER; k <= ANGER_ANNOYANCE; ++k)
        if (anger_level(creature, k) > anger_level(creature, best)) best = k;
    // The flag and the levels can disagree, for instance after the threshold was raised; no motive
    // is then given.
    return anger_level(creature, best) >= creature_stats_of(creature).anger_threshold ? best : 0;
}

int creature_anger_for_gui(const Thing* creature, s32* out_kind, s32* out_level) {
    *out_kind = 0;
    *out_level = 0;
    const s32 threshold = creature_stats_of(creature).anger_threshold;
    if (threshold <= 0) return 0;
    s32 best = ANGER_PAY;
    for (s32 k = ANGER_HUNGER; k <= ANGER_ANNOYANCE; ++k)
        if (anger_level(creature, k) > anger_level(creature, best)) best = k;
    const s32 level = anger_level(creature, best);
    // Unlike the main kind, this reports anger still below the threshold, and only an all-zero
    // record returns 0. The level shown is scaled so that 256 means very angry: with a threshold
    // of 1000, a level of 500 gives 64 and 1000 gives 128.
    if (level == 0) return 0;
    *out_kind = best;
    *out_level = std::clamp(level, 0, 2 * threshold) * 256 / (2 * threshold);
    return 1;
}

int creature_can_act_on_anger(const Thing* creature) {
    const CreatureControl* cctrl = anger_control(creature);
    if (cctrl->state_flags & (CSF_NO_ANGER_RISE | CSF_CHICKEN)) return 0;
    if (anger_owner_has_dungeon(creature) &&
        dungeon_get(static_cast<u32>(creature->owner))->obey_start_turn != 0)
        return 0;
    if ((creature->in_use_flags & TF_IN_HAND) || (creature->motion_flags & TMF_OFF_MAP)) return 0;
    // The controlled flag alone is not enough: it stops the creature only when its own player's
    // controlled thing is this creature.
    if ((creature->in_use_flags & TF_CONTROLLED) && creature->owner >= 0 && creature->owner < PLAYERS_COUNT &&
        player_get(static_cast<u32>(creature->owner))->controlled_thing == creature->index)
        return 0;
    return 1;
}

int creature_can_see_distance(const Thing* creature, s32 distance) {
    // The distance is cut down to whole subtiles, so with a range of 10 everything up to 2815
    // units still counts as seen.
    return distance / 256 <= static_cast<s32>(creature_stats_of(creature).vision_range) ? 1 : 0;
}

// ---- The decision ---------------------------------------------------------------------------

u8 creature_choose_anger_job(Thing* creature, s32 jobs_mask) {
    const u32 jobs = static_cast<u32>(jobs_mask) & 0xFF;
    // An empty mask must leave here, as the search for the highest bit below would never end.
    if (jobs == 0) return 0;
    s32 highest = 7;
    while (!(jobs & (1u << highest))) --highest;
    // The r-th set bit from bit 0 up, counting on round the bit positions.
    u32 r = game_random(static_cast<u32>(highest + 1)) + 1;
    s32 start = 0;
    // The draw runs up to the highest bit's position plus one, not up to the number of set bits,
    // so the count may go round several times. For mask 0x14 r is 1 to 5: 1, 3 and 5 end on bit 2,
    // and 2 and 4 on bit 4. The lower job is thus likelier here.
    for (s32 bit = 0;; bit = (bit + 1) % 32) {
        if ((jobs & (1u << bit)) && --r == 0) {
            start = bit;
            break;
        }
    }
    // The drawn job is only where the trying begins. If it cannot start, the other permitted jobs
    // follow in bit order, wrapping after bit 7, and the first that starts is returned as its bit.
    for (s32 i = 0; i < 8; ++i) {
        const u8 job = static_cast<u8>(1u << ((start + i) % 8));
        if ((jobs & job) && anger_start_job(creature, job)) return job;
    }
    return 0;
}

int anger_decision(Thing* creature, const CreatureStats& stats) {
    if (stats.anger_threshold <= 0 || !creature_can_act_on_anger(creature) || !creature_is_angry(creature))
        return 0;
    CreatureControl* cctrl = anger_control(creature);
    // Stands before the test for an angry state, so the player keeps being told while a job is
    // under way.
    if (anger_owner_is_local(creature)) {
        const s32 announcement = anger_announcement(creature, creature_main_anger_kind(creature));
        if (announcement != 0)
            announce_play(announcement, ANGER_ANNOUNCE_DELAY, 1);
        else
            report_error(ANGER_MODULE, __LINE__,
                         "Hurrah, mental instability error - creature has a psychosis. It is angry but has "
                         "no motive.");
    }
    // A creature already busy with an angry state is left to it; otherwise the steps below could
    // break off its job.
    if (get_creature_state_info(creature)->category == CrStC_ANGRY) return 0;
    // Thing 10 gets its try on turns 54, 118 and so on. The choice comes last in the condition
    // because it starts the job as it answers, so it must run only when the other tests have
    // passed.
    if (creature_is_very_angry(creature) && (creature->index + game.GameTurn) % ANGER_JOB_PERIOD == 0 &&
        creature_choose_anger_job(creature, stats.anger_jobs) != 0)
        return 1;
    const s32 owner = creature->owner;
    if (stats.temple_anger < 0 && count_rooms_of_kind(owner, RoK_TEMPLE) > 0 &&
        game.GameTurn - cctrl->last_temple_try_turn > ANGER_RETRY_TURNS) {
        const s32 state = creature_effective_state(creature);
        // Praying already counts as dealing with the anger. The turn of the last try is not
        // touched, so the temple may be tried again soon after the prayer ends.
        if (state == CrSt_STARTING_PRAYER || state == CrSt_PRAYING) return 1;
        // Noted before the search, so a failed try also waits out the interval and the search is
        // not repeated each turn.
        cctrl->last_temple_try_turn = game.GameTurn;
        Room* temple = find_nearest_room_with_spare_capacity(creature, owner, RoK_TEMPLE, 0, 1);
        if (temple != nullptr) {
            if (creature_accepts_room_job(creature, temple) &&
                anger_may_change_to(creature, CrSt_STARTING_PRAYER)) {
                // The old state must be cleaned up before the creature is sent away. After that
                // there is no state to fall back on, so a failed send needs the start state, and
                // the lair may still be tried below.
                cleanup_creature_state(creature);
                if (creature_send_to_room(creature, temple)) return 1;
                creature_set_start_state(creature);
                report_error(ANGER_MODULE, __LINE__,
                             "Tried sending creature to Temple, could not get there. Cleaned up old state.");
            }
        } else if (anger_owner_is_local(creature)) {
            // Reached only when no temple with a free place was found; a temple the creature will
            // not or cannot work in gives no announcement.
            announce_play(ANGER_ANNOUNCE_NO_TEMPLE, ANGER_ANNOUNCE_DELAY, 1);
        }
    }
    if (cctrl->lair_room != 0 && stats.lair_size > 0 &&
        game.GameTurn - cctrl->last_lair_try_turn > ANGER_RETRY_TURNS) {
        cctrl->last_lair_try_turn = game.GameTurn;
        // Anger about the lair sends the creature to sleep there, and any other main kind sends it
        // to sulk.
        const s32 state = creature_main_anger_kind(creature) == ANGER_LAIR ? CrSt_GOING_TO_SLEEP
                                                                           : CrSt_GOING_TO_SULK_IN_LAIR;
        if (external_set_creature_state(creature, state)) return 1;
    }
    return 0;
}

// ---- The anger jobs' states -------------------------------------------------------------------

s16 process_picking_fight_with_fellows(Thing* creature) {
    if (anger_walk_to_random_fellow(creature, CrSt_PICKING_FIGHT_WITH_FELLOWS)) return 1;
    // A walk that fails to start does not end the job. The creature keeps its state for another
    // try unless its dungeon holds no second creature.
    if (!anger_owner_has_dungeon(creature) ||
        dungeon_get(static_cast<u32>(creature->owner))->creature_count < 2)
        creature_set_start_state(creature);
    return 0;
}

s16 check_picking_fight_with_fellows(Thing* creature) {
    s32 mode = 0;
    Thing* fellow = anger_find_on_own_slab(creature, [&](Thing* t) {
        if (t == creature || t->thing_class != TCls_Creature || t->model == CREATURE_MODEL_IMP) return false;
        // The search stops at the first positive answer, so when a creature is found, mode still
        // holds the answer for that one and is passed on to the fight.
        mode = combat_check_target(creature, t, get_combat_distance(creature, t), 0, 0);
        return mode > 0;
    });
    if (fellow == nullptr) return 0;
    return creature_start_fight_to_death(creature, fellow, mode) ? 1 : 0;
}

// The middle step of a theft: from somewhere in the room to a hoard that can be reached. With no
// room, no hoard or no walk, the theft ends in the start state.
s16 process_seeking_gold_hoard(Thing* creature) {
    Room* room = get_room_thing_is_in(creature);
    if (room != nullptr) {
        Thing* hoard = room_find_reachable_gold_hoard(creature, room);
        if (hoard != nullptr && creature_move_to_position(creature, &hoard->position, 0)) {
            creature->continue_state = CrSt_STEALING_GOLD;
            return 1;
        }
    }
    creature_set_start_state(creature);
    return 0;
}

s16 process_stealing_gold(Thing* creature) {
    Room* room = get_room_thing_is_in(creature);
    if (room != nullptr && room->kind == RoK_TREASURE) {
        // The centre subtile of the creature's slab, where the hoard is looked for: subtile 11
        // gives 11 / 3 * 3 + 1 = 10.
        const s32 x = (creature->position.x >> 8) / SLAB_SUBTILES * SLAB_SUBTILES + 1;
        const s32 y = (creature->position.y >> 8) / SLAB_SUBTILES * SLAB_SUBTILES + 1;
        Thing* hoard = gold_hoard_find_at(x, y);
        const s32 room_for = static_cast<s32>(creature_stats_of(creature).gold_hold) - creature->gold_carried;
        if (!thing_is_invalid(hoard) && room_for > 0) {
            // The creature asks for as much as it can still carry, but the amount added is what
            // the hoard returns, which also goes into the floating figure.
            const s32 taken = gold_hoard_take(hoard, room, room_for);
            creature->gold_carried += taken;
            if (Thing* figure =
                    thing_new_effect_element(&creature->position, ANGER_EFFECT_GOLD_FIGURE, creature->owner))
                figure->gold_amount = static_cast<u32>(taken);
        }
    }
    // Reached whether or not gold was taken, so one start of the job robs one hoard at most.
    creature_set_start_state(creature);
    return 0;
}

s16 process_vandalising_room(Thing* creature) {
    CreatureControl* cctrl = anger_control(creature);
    // The creature has arrived, so the room noted by anger_send_into_room is let go; from here on
    // the room it stands in counts.
    cctrl->target_room = 0;
    const Room* room = get_room_thing_is_in(creature);
    if (room == nullptr) {
        creature_set_start_state(creature);
        return 0;
    }
    if (room->kind == RoK_ENTRANCE || room->kind == RoK_DUNGEON_HEART || room->kind == RoK_BRIDGE) return 0;
    // A new blow starts only when no instance is running, so one in progress is not started over.
    if (cctrl->instance_id == 0) instance_set_on_creature(creature, CrInst_DAMAGE_ROOM, nullptr);
    return 1;
}

s16 check_anger_job_door(Thing* creature) {
    const u16 at = anger_control(creature)->blocking_door_subtile;
    if (at == 0) return 0;
    // The door's place is packed into one number, x in the low byte and y in the high byte: 0x2A15
    // means x 21, y 42. A value of 0 means no door is in the way.
    Thing* door = find_door_at(at & 0xFF, at >> 8);
    if (!thing_is_invalid(door)) creature_start_door_combat(creature, door);
    return 1;
}

// Each call sends the creature to another random place, while check_seeking_wall_to_damage looks
// for a wall beside it.
s16 process_seeking_wall_to_damage(Thing* creature) {
    MapPosition pos{};
    if (dungeon_random_position(creature->owner, 1, creature, &pos) &&
        creature_move_to_position(creature, &pos, 0)) {
        creature->continue_state = CrSt_SEEKING_WALL_TO_DAMAGE;
        return 1;
    }
    creature_set_start_state(creature);
    return 0;
}

s16 check_seeking_wall_to_damage(Thing* creature) {
    const s32 sx = (creature->position.x >> 8) / SLAB_SUBTILES,
              sy = (creature->position.y >> 8) / SLAB_SUBTILES;
    for (const auto& side : anger_sides) {
        // The centre of the neighbouring slab. At the map's edge it falls outside, for example -2
        // for slab -1, and anger_is_own_wall turns it down.
        const s32 cx = (sx + side[0]) * SLAB_SUBTILES + 1, cy = (sy + side[1]) * SLAB_SUBTILES + 1;
        if (!anger_is_own_wall(creature, cx, cy)) continue;
        s32 x = 0, y = 0;
        // The first own wall found decides: if it has no stand point the check gives up for this
        // call and does not look at the remaining sides.
        if (!anger_wall_stand_point(creature, cx, cy, &x, &y)) return 0;
        if (!creature_move_to_subtile(creature, x, y, 0)) return 0;
        creature->continue_state = CrSt_DAMAGING_WALL;
        // Both coordinates share one number for process_damaging_wall to split again: 10 and 4
        // give 10 + 1024 = 1034.
        anger_control(creature)->wall_target = static_cast<u16>(cx | (cy << 8));
        return 1;
    }
    return 0;
}

s16 process_damaging_wall(Thing* creature) {
    CreatureControl* cctrl = anger_control(creature);
    const s32 x = cctrl->wall_target & 0xFF, y = cctrl->wall_target >> 8;
    // Tested on each call, because the wall may have fallen or changed owner since it was chosen,
    // and the job then ends.
    if (!anger_is_own_wall(creature, x, y)) {
        creature_set_start_state(creature);
        return 0;
    }
    if (cctrl->instance_id != 0) return 0;
    const MapPosition target{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128),
                             creature->position.z};
    // The blow waits until the turn reports nothing left to turn, so the creature faces the wall
    // when it strikes.
    if (creature_turn_to_face_position(creature, &target) == 0)
        instance_set_on_creature(creature, CrInst_DAMAGE_WALL, nullptr);
    return 1;
}

s16 process_gathering_deserters(Thing* creature) {
    CreatureControl* cctrl = anger_control(creature);
    // While recruits are missing and other creatures remain, the leader walks from one to the
    // next. With the band complete or nobody left to ask, it leaves with those it has.
    if (cctrl->job_counter != 0 && anger_owner_has_dungeon(creature) &&
        dungeon_get(static_cast<u32>(creature->owner))->creature_count > 1)
        return anger_walk_to_random_fellow(creature, CrSt_GATHERING_DESERTERS) ? 1 : 0;
    return group_leave_dungeon(creature) ? 1 : 0;
}

s16 check_gathering_deserters(Thing* creature) {
    CreatureControl* cctrl = anger_control(creature);
    if (cctrl->job_counter == 0) return 0;
    // A creature that belongs to a group without leading it must break that tie first, so that the
    // band can form round it.
    if ((cctrl->group_next || cctrl->group_prev || cctrl->group_leader) &&
        !creature_is_group_leader(creature))
        disband_group(creature);
    // Recruits join until the band is whole: the count never passes below 0.
    anger_find_on_own_slab(creature, [&](Thing* t) {
        if (t == creature || t->thing_class != TCls_Creature || t->owner != creature->owner ||
            t->model == CREATURE_MODEL_IMP)
            return false;
        // Worked out again for each recruit, as the one before may have changed the creature's
        // group links.
        const bool leads_or_alone =
            creature_is_group_leader(creature) ||
            (cctrl->group_next == 0 && cctrl->group_prev == 0 && cctrl->group_leader == 0);
        // The recruit gives up its former group before it joins, so it is not linked into two at
        // once.
        creature_remove_from_group(t);
        if (leads_or_alone)
            creature_add_to_group(t, creature);
        else
            creature_add_to_group_as_leader(t, creature);
        cctrl->job_counter = static_cast<u8>(cctrl->job_counter - 1);
        // Returning true ends the search. With 2 still wanted and three fellows on the slab, two
        // join and the third is left alone.
        return cctrl->job_counter == 0;
    });
    return 0;
}
