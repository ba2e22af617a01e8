// Scavenging: the scavengers, the victim, the transfer and the creature pool's share.
#include "game/creatures/scavenge.h"

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/creatures/entrance.h"
#include "game/creatures/hand.h"
#include "game/creatures/research.h"
#include "game/fabric/dungeon.h"
#include "game/fabric/effect.h"
#include "game/fabric/event.h"
#include "game/fabric/room.h"
#include "game/interface/sound.h"
#include "game/interface/sound3d.h"
#include "game/navigation/move.h"

namespace {

// Lets creatures in a scavenger room win creatures of their own kind for their owner. Points and
// the current victim are kept per kind in the owner's dungeon, so all its scavengers of one kind
// pull at the same victim. Each work turn adds points, and once they exceed the victim's worth the
// victim passes through a short countdown, changes owner and arrives in the room. When there is no
// victim, the points can bring a new creature out of the pool instead.
constexpr const char* SCAVENGE_MODULE = "scavenge";

constexpr s32 SCAVENGE_ANNOUNCE_CANNOT = 88;  // the owner cannot pay its scavengers
constexpr s32 SCAVENGE_ANNOUNCE_VICTIM = 61;  // one of the local player's creatures is lured
constexpr s32 SCAVENGE_ANNOUNCE_LOST = 62;    // ... and has gone over
constexpr s32 SCAVENGE_ANNOUNCE_DELAY = 500;
constexpr s32 SCAVENGE_EVENT = 10;
constexpr s32 SCAVENGE_SAMPLE_DRAWN = 156;
constexpr s32 SCAVENGE_EFFECT_ELEMENT_PRICE = 41;
constexpr u8 SCAVENGE_CHANGE_TURNS = 8;
// The countdown starts at 8 and is lowered before it is tested, so the effect appears on the first
// call of process_changing_sides and the transfer follows on the eighth.
constexpr u8 SCAVENGE_EFFECT_TURN = 7;
// The effect of a creature going over or arriving, by player.
constexpr s32 scavenge_effect_kind[6] = {60, 61, 62, 63, 64, 64};

CreatureControl* scav_cctrl(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

// Gives null for a player number outside the dungeon table, so callers must test the result before
// they use it.
Dungeon* scav_dungeon(s32 player) {
    return player >= 0 && player < DUNGEONS_COUNT ? dungeon_get(u32(player)) : nullptr;
}

// Numbers outside the table share its last entry, which keeps the index in range for whatever
// owner a record holds.
s32 scav_effect_of(s32 player) {
    return scavenge_effect_kind[player >= 0 && player < 6 ? player : 5];
}

bool scav_is_neutral(s32 player) {
    return player == game.neutral_player_number;
}

// The state the creature is judged by: its state, or its continue state while it walks.
s32 scav_aim_state(const Thing* creature) {
    return creature->active_state == CrSt_WALKING_TO_POSITION ? creature->continue_state : creature->active_state;
}

// The scavenger room of the creature's owner that it stands in, or null.
Room* scav_own_room_here(const Thing* creature) {
    Room* room = get_room_thing_is_in(creature);
    return room != nullptr && room->kind == RoK_SCAVENGER && room->owner == creature->owner ? room : nullptr;
}

// Points x 256 needed to take a creature of the kind at the level.
s32 scav_worth(s32 kind, s32 level) {
    const s32 w = game.creature_stats[kind % CREATURE_KINDS_COUNT].scavenge_worth;
    // Each level adds 35 percent of the base worth: worth 100 at level 4 is 100 + 140 = 240
    // points, held as 61440. The division drops fractions, so a very small worth may not rise at
    // the first levels.
    return (w + w * level * 35 / 100) * 256;
}

// The victim tests that hold whatever the stored victim is. The alliance test applies to the
// stored victim only: the scan for a new victim leaves it out.
bool scav_may_be_taken(const Thing* victim, const Thing* scavenger, bool test_alliance) {
    // Tested first because the dungeon stores its victim by number only, and that thing may since
    // have been deleted or its number given to something else.
    if (!(victim->in_use_flags & TF_IN_USE) || victim->thing_class != TCls_Creature) return false;
    if (victim->model != scavenger->model || victim->owner == scavenger->owner) return false;
    // Allied dungeons do not lure each other's creatures (tested unless one is neutral).
    if (test_alliance && !scav_is_neutral(victim->owner) && !scav_is_neutral(scavenger->owner) &&
        players_allied_both_ways(victim->owner, scavenger->owner))
        return false;
    if ((victim->in_use_flags & TF_IN_HAND) || (victim->motion_flags & TMF_OFF_MAP)) return false;
    if (creature_is_possessed_by_owner(victim)) return false;
    if (victim->owner >= game.hero_player_number && victim->owner < PLAYERS_COUNT &&
        player_get(u32(victim->owner))->controlled_thing == victim->index)
        return false;
    const s32 state = scav_aim_state(victim);
    // Relies on the order of the state numbers: everything from the start of imprisonment to
    // torture is excluded. Because the aim state is used, a prisoner walking about its cell is
    // covered as well.
    if (state >= CrSt_STARTING_IMPRISONMENT && state <= CrSt_BEING_TORTURED) return false;
    const CreatureControl* cctrl = scav_cctrl(victim);
    // A recent temple visit protects the creature. With a protection of 500 and a visit on turn
    // 1000, it can first be taken on turn 1501. The 64-bit difference cannot wrap.
    return s64(game.GameTurn) - s64(cctrl->last_temple_visit) > s64(game.temple_scavenge_protection);
}

// The owner pays the scavenger when its interval has passed.
void scav_pay(Thing* scavenger) {
    CreatureControl* cctrl = scav_cctrl(scavenger);
    // The value before the increment is compared. With an interval of 100 the first payment comes
    // on call 102; the counter then drops from 102 to 2, so later payments follow every 100 calls.
    const u32 before = cctrl->state_turn++;
    if (s64(before) <= s64(game.scavenge_pay_interval)) return;
    cctrl->state_turn = u32(s64(cctrl->state_turn) - game.scavenge_pay_interval);
    const s32 cost = creature_stats_of(scavenger).scavenge_cost;
    // scavenge_work_turn has already checked that the owner has more gold than this cost, so a
    // failure here is reported as an error. The price figure is shown either way.
    if (dungeon_take_gold(scavenger->owner, cost, 1) < 0)
        report_error(SCAVENGE_MODULE, __LINE__, "CANNOT TAKE MONEY I AM SUPPOSED TO BE ABLE TO AFFORD FROM DUNGEON");
    if (Thing* figure = thing_new_effect_element(&scavenger->position, SCAVENGE_EFFECT_ELEMENT_PRICE, scavenger->owner))
        figure->gold_amount = u32(cost);
}

// A new victim for the kind: the points start again, the old victim goes back to its life,
// its owner hears of it.
void scav_new_victim(Dungeon* dungeon, s32 kind, Thing* victim, s32 points) {
    // The points are replaced, not added to: what was gathered against the old victim is lost and
    // the new one starts with this turn's points.
    dungeon->scavenge_points[kind] = points;
    const u16 old_number = dungeon->scavenge_victim[kind];
    if (old_number != 0 && old_number < THINGS_COUNT) {
        Thing* old = thing_get(old_number);
        // The old victim is released only if its number still names a creature of this kind that
        // is being lured. Otherwise the number may have been reused, or the creature has moved on
        // to another state that must not be broken off.
        if ((old->in_use_flags & TF_IN_USE) && old->thing_class == TCls_Creature && old->model == kind &&
            scav_aim_state(old) == CrSt_BEING_SCAVENGED)
            creature_set_start_state(old);
    }
    dungeon->scavenge_victim[kind] = victim->index;
    if (victim->owner == my_player_number) announce_play(SCAVENGE_ANNOUNCE_VICTIM, SCAVENGE_ANNOUNCE_DELAY, 1);
    event_create(victim->position.x, victim->position.y, SCAVENGE_EVENT, victim->owner, victim->index);
}

} // namespace

// The gold must exceed the cost: at a cost of 50 the owner needs at least 51. An owner without a
// dungeon cannot scavenge.
int creature_can_scavenge(const Thing* creature) {
    const Dungeon* dungeon = scav_dungeon(creature->owner);
    return dungeon != nullptr && s32(creature_stats_of(creature).scavenge_cost) < dungeon->gold_total ? 1 : 0;
}

Thing* creature_choose_scavenge_victim(Thing* scavenger) {
    const s32 kind = scavenger->model % CREATURE_KINDS_COUNT;
    const Dungeon* dungeon = scav_dungeon(scavenger->owner);
    if (dungeon == nullptr) return nullptr;
    // The stored victim is kept for as long as it may be taken, even if a cheaper one turns up,
    // because changing it would throw away the points gathered so far.
    const u16 stored = dungeon->scavenge_victim[kind];
    if (stored != 0 && stored < THINGS_COUNT && scav_may_be_taken(thing_get(stored), scavenger, true))
        return thing_get(stored);
    Thing* best = nullptr;
    s32 best_worth = 0;
    u32 n = u32(game.thing_class_lists[TngList_Creatures].first);
    // The guard ends the walk after as many steps as there can be things, should the list ever run
    // in a circle.
    for (u32 guard = 0; n != 0 && guard < THINGS_COUNT; ++guard) {
        Thing* t = thing_get(n);
        n = t->next_of_class;
        // Only a creature of the scavenger's own kind can be lured (tested first: most are not).
        if (t->model != scavenger->model || !scav_may_be_taken(t, scavenger, false)) continue;
        const s32 worth = scav_worth(kind, scav_cctrl(t)->exp_level);
        // The cheapest creature wins, and on a tie the one found first stays.
        if (best == nullptr || worth < best_worth) {
            best = t;
            best_worth = worth;
        }
    }
    return best;
}

int scavenge_take_victim(Thing* victim, Thing* scavenger) {
    Room* room = get_room_thing_is_in(scavenger);
    if (room == nullptr) {
        report_error(SCAVENGE_MODULE, __LINE__, "SCAVENEGER NOT ON SCAVENGER ROOM");
        return 0;
    }
    if (room->kind != RoK_SCAVENGER || room->owner != scavenger->owner) return 0;
    MapPosition pos{};
    // The place is found before anything is changed, so a failure leaves both dungeons' totals and
    // the victim as they were.
    if (!find_random_point_in_room(victim, room, &pos)) {
        report_error(SCAVENGE_MODULE, __LINE__, "COULD NOT FIND VALID POSITION FOR THING");
        return 0;
    }
    const s32 kind = victim->model % CREATURE_KINDS_COUNT;
    if (Dungeon* gainer = scav_dungeon(scavenger->owner)) {
        gainer->scavenged_gained = u16(gainer->scavenged_gained + 1);
        gainer->scavenged_by_kind[kind] = u16(gainer->scavenged_by_kind[kind] + 1);
    }
    if (!scav_is_neutral(victim->owner))
        if (Dungeon* loser = scav_dungeon(victim->owner)) loser->scavenged_lost = u16(loser->scavenged_lost + 1);
    // The victim still belongs to its old owner here. The fields below carry the transfer to
    // process_changing_sides, which completes it when the countdown runs out.
    initialise_creature_state(victim, CrSt_CHANGING_SIDES);
    CreatureControl* cctrl = scav_cctrl(victim);
    cctrl->scavenge_countdown = SCAVENGE_CHANGE_TURNS;
    cctrl->scavenge_new_owner = u8(scavenger->owner);
    cctrl->scavenge_old_owner = u8(victim->owner);
    cctrl->scavenge_dest_x = u8(pos.x >> 8);
    cctrl->scavenge_dest_y = u8(pos.y >> 8);
    return 1;
}

int scavenge_take_from_pool(Thing* scavenger) {
    Room* room = scav_own_room_here(scavenger);
    if (room == nullptr) {
        report_error(SCAVENGE_MODULE, __LINE__, "SCAVENEGER NOT ON SCAVENGER ROOM");
        return 0;
    }
    const s32 kind = scavenger->model % CREATURE_KINDS_COUNT;
    if (game.creature_pool[kind] == 0) {
        report_error(SCAVENGE_MODULE, __LINE__, "CREATURE NOT IN POOL");
        return 0;
    }
    MapPosition pos{};
    // The scavenger stands in for the newcomer in this search: the new creature does not exist
    // yet, but it will be of the same kind.
    if (!find_random_point_in_room(scavenger, room, &pos)) {
        report_error(SCAVENGE_MODULE, __LINE__, "COULD NOT FIND VALID POSITION");
        return 0;
    }
    // The creature is made before the pool is lowered, so a failed creation costs the pool
    // nothing.
    Thing* made = thing_new_creature(&pos, kind, scavenger->owner);
    if (thing_is_invalid(made)) {
        report_error(SCAVENGE_MODULE, __LINE__, "COULD NOT CREATE CREATURE");
        return 0;
    }
    if (!creature_pool_remove(kind)) {
        report_error(SCAVENGE_MODULE, __LINE__, "COULD REMOVE CREATURE FROM POOL");
        return 0;
    }
    if (Dungeon* dungeon = scav_dungeon(scavenger->owner)) dungeon->scavenged_gained = u16(dungeon->scavenged_gained + 1);
    initialise_creature_state(made, CrSt_ARRIVED_BY_SCAVENGING);
    // A creature from the pool had no keeper, so the neutral number is recorded as its old owner
    // and process_arrived_by_scavenging takes its effect from that.
    scav_cctrl(made)->scavenge_old_owner = u8(game.neutral_player_number);
    return 1;
}

s16 process_starting_scavenging(Thing* creature) {
    Room* room = scav_own_room_here(creature);
    if (room != nullptr) {
        if (!creature_can_scavenge(creature)) {
            if (creature->owner == my_player_number)
                announce_play(SCAVENGE_ANNOUNCE_CANNOT, SCAVENGE_ANNOUNCE_DELAY, 1);
        } else if (room_add_creature(creature, room)) {
            internal_set_creature_state(creature, CrSt_SCAVENGING);
            // The pay counter starts at 0, so the first payment falls due only after a full
            // interval of work.
            scav_cctrl(creature)->state_turn = 0;
            return 1;
        }
    }
    creature_set_start_state(creature);
    return 0;
}

s16 process_scavenging(Thing* creature) {
    const CreatureControl* cctrl = scav_cctrl(creature);
    Room* room = scav_own_room_here(creature);
    // Standing in some scavenger room of its owner is not enough; it must be the one the creature
    // was added to.
    if (room == nullptr || room->index != cctrl->work_room) {
        creature_set_start_state(creature);
        return 0;
    }
    // The work comes first. A result of 1 means the creature has already been sent to its start
    // state, and a new walk would override that.
    if (scavenge_work_turn(creature) == 0 && creature_move_within_room(creature, room))
        creature->continue_state = CrSt_SCAVENGING;
    return 1;
}

// Also usable in the middle of a walk, so it takes the room from work_room and not from the
// creature's position. It returns 1 only when the creature was reset; a turn without any gain
// still returns 0.
s16 scavenge_work_turn(Thing* creature) {
    CreatureControl* cctrl = scav_cctrl(creature);
    const Room* room = cctrl->work_room != 0 ? room_get(cctrl->work_room) : nullptr;
    if (room == nullptr || !(room->room_flags & RoF_IN_USE) || room->kind != RoK_SCAVENGER) {
        creature_set_start_state(creature);
        return 1;
    }
    if (!creature_can_scavenge(creature)) {
        if (creature->owner == my_player_number) announce_play(SCAVENGE_ANNOUNCE_CANNOT, SCAVENGE_ANNOUNCE_DELAY, 1);
        creature_set_start_state(creature);
        return 1;
    }
    // This cannot be null: creature_can_scavenge has just refused owners without a dungeon.
    Dungeon* dungeon = scav_dungeon(creature->owner);
    const s32 kind = creature->model % CREATURE_KINDS_COUNT;
    // The first scavenger to work in a turn clears the per-kind counts for its dungeon; those
    // after it find the stamp current and add to them.
    if (dungeon->scavenge_turn_stamp != game.GameTurn) {
        for (u8& n : dungeon->scavengers_this_turn) n = 0;
        dungeon->scavenge_turn_stamp = game.GameTurn;
    }
    const CreatureStats& stats = creature_stats_of(creature);
    // Points are in 256ths. Level 3 with a scavenge value of 10 gives 4 * 10 * 256 = 10240, and
    // without modifiers a room efficiency of 128 halves that to 5120.
    s32 points = (cctrl->exp_level + 1) * stats.scavenge_value * 256;
    points = creature_work_modifiers(creature, points);
    points = record_counter_clamped(s64{points} * room->efficiency / 256);
    dungeon->scavenging_this_turn++;
    if (Thing* victim = creature_choose_scavenge_victim(creature)) {
        bool blocked = false;
        if (!scav_is_neutral(victim->owner)) {
            const u8 before = dungeon->scavengers_this_turn[kind];
            dungeon->scavengers_this_turn[kind] = u8(before + 1);
            const Dungeon* victims = scav_dungeon(victim->owner);
            // Each creature of the kind in the victim's owner's temple cancels two scavengers a
            // turn. With three there, the first six add nothing and the seventh is the first to
            // count.
            if (victims != nullptr && before < 2 * victims->kind_in_temple_count[kind]) blocked = true;
        }
        if (!blocked) {
            if (dungeon->scavenge_victim[kind] == victim->index)
                dungeon->scavenge_points[kind] =
                    record_counter_clamped(s64{dungeon->scavenge_points[kind]} + points);
            else
                scav_new_victim(dungeon, kind, victim, points);
            // The state is set only when the victim is not yet in it, so that its walk is not
            // started anew by each scavenger. Neutral creatures are not sent into it at all.
            if (!scav_is_neutral(victim->owner) && scav_aim_state(victim) != CrSt_BEING_SCAVENGED)
                external_set_creature_state(victim, CrSt_BEING_SCAVENGED);
            const s32 worth = scav_worth(kind, scav_cctrl(victim)->exp_level);
            // The sum must be greater than the worth, and the worth is deducted only if the take
            // succeeds. The surplus stays with the kind; after a failure all points stay and a
            // later turn tries again.
            if (worth < dungeon->scavenge_points[kind] && scavenge_take_victim(victim, creature))
                dungeon->scavenge_points[kind] -= worth;
        }
    } else if (game.creature_pool[kind] != 0 && s32(dungeon->creature_count) < dungeon->max_creatures) {
        dungeon->scavenge_points[kind] = record_counter_clamped(s64{dungeon->scavenge_points[kind]} + points);
        // A pool creature has no level yet, so the scavenger's own level sets the price:
        // experienced scavengers need more points for each newcomer.
        const s32 worth = scav_worth(kind, cctrl->exp_level);
        if (worth < dungeon->scavenge_points[kind] && scavenge_take_from_pool(creature))
            dungeon->scavenge_points[kind] -= worth;
    } else {
        if (stats.scavenge_counted_fail)
            dungeon->scavenge_idle_turns = record_counter_clamped(s64{dungeon->scavenge_idle_turns} + 1);
        // Leaves before the payment: a scavenger with nothing to lure costs its owner nothing this
        // turn.
        return 0;
    }
    // Reached also when the temple blocked the work, so the owner pays for that turn although it
    // brought no points.
    scav_pay(creature);
    return 0;
}

s16 process_being_scavenged(Thing* creature) {
    const Dungeon* dungeon = scav_dungeon(creature->owner);
    // An empty list must be caught here, because the count is the range of the random pick below.
    if (dungeon == nullptr || dungeon->creature_count == 0) return 0;
    const u32 pick = game_random(dungeon->creature_count);
    u16 n = dungeon->creature_list;
    // Follows the owner's creature list for the picked number of steps. The test for 0 ends it if
    // the list is shorter than the count says.
    for (u32 k = 0; k < pick && n != 0; ++k) n = scav_cctrl(thing_get(n))->next_creature;
    if (n == 0) return 0;
    const Thing* toward = thing_get(n);
    if (!creature_move_to_position(creature, &toward->position, 0)) return 0;
    // On arrival the state runs again and picks another creature, so the victim keeps roaming
    // until it is taken or released.
    creature->continue_state = CrSt_BEING_SCAVENGED;
    if (!emitter_sample_playing(creature->sound_emitter, SCAVENGE_SAMPLE_DRAWN, 0))
        sound_on_thing(creature, SCAVENGE_SAMPLE_DRAWN, 100, 0, 3, 0, 2, 256);
    return 1;
}

s16 process_changing_sides(Thing* creature) {
    CreatureControl* cctrl = scav_cctrl(creature);
    if (cctrl->scavenge_countdown > 0) cctrl->scavenge_countdown = u8(cctrl->scavenge_countdown - 1);
    if (cctrl->scavenge_countdown == SCAVENGE_EFFECT_TURN)
        create_effect(&creature->position, scav_effect_of(cctrl->scavenge_new_owner), cctrl->scavenge_new_owner);
    if (cctrl->scavenge_countdown > 0) return 0;
    const s32 x = cctrl->scavenge_dest_x, y = cctrl->scavenge_dest_y;
    // The room is looked up again from the stored subtile, as it may have been removed or replaced
    // during the countdown.
    Room* room = get_room_at_subtile(x, y);
    MapPosition pos{};
    const s32 new_owner = cctrl->scavenge_new_owner;
    if (room == nullptr || room->kind != RoK_SCAVENGER || !find_random_point_in_room(creature, room, &pos) ||
        !(new_owner < PLAYERS_COUNT || scav_is_neutral(new_owner))) {
        report_error(SCAVENGE_MODULE, __LINE__, "Scavenged room disappeared or no valid position???");
        // With no room to arrive in, or an owner number that is not valid, the creature is killed
        // instead of being returned to its old owner. The -1 sets this end apart from the 0 of
        // waiting and the 1 of success.
        creature_kill(creature, nullptr, -1, 0, 0, 1);
        return -1;
    }
    thing_set_position(creature, &pos);
    creature_clear_anger(creature, 0);
    // Read before change_creature_owner overwrites it; both the announcement to the loser and the
    // arrival effect need the former owner.
    const s32 old_owner = creature->owner;
    if (old_owner == my_player_number) announce_play(SCAVENGE_ANNOUNCE_LOST, 0, 1);
    change_creature_owner(creature, new_owner);
    initialise_creature_state(creature, CrSt_ARRIVED_BY_SCAVENGING);
    cctrl->scavenge_old_owner = u8(old_owner);
    return 1;
}

s16 process_arrived_by_scavenging(Thing* creature) {
    const s32 old_owner = scav_cctrl(creature)->scavenge_old_owner;
    // The effect on arrival is that of the old owner, while the one shown on leaving was that of
    // the new owner.
    create_effect(&creature->position, scav_effect_of(old_owner), old_owner);
    creature_set_start_state(creature);
    return 0;
}
