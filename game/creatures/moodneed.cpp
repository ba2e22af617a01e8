// Creature needs: rest, pay, food, anger, training and the reaction to enemy bodies.
#include "game/creatures/moodneed.h"

#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/creatures/evil.h"
#include "game/creatures/lair.h"
#include "game/creatures/train.h"
#include "game/fabric/event.h"
#include "game/fabric/room.h"
#include "game/interface/sound.h"

namespace {

constexpr const char* NEEDS_MODULE = "creature";
// Turns between two tries of a lair and of a meal; between two reactions to a body.
constexpr u32 NEEDS_RETRY_TURNS = 128;
constexpr u32 NEEDS_BODY_TURNS = 200;
constexpr u16 NEEDS_BODY_REACTION_TURNS = 50;
// Critical rest: below 32/256 of full health.
constexpr s32 NEEDS_CRITICAL_SHARE = 32;
// The announcements of the hatcheries (repeat delay 500, queued) and the event of a
// creature that found no food.
constexpr s32 NEEDS_ANNOUNCE_DELAY = 500;
constexpr s32 NEEDS_ANNOUNCE_GARDEN_EMPTY = 22;
constexpr s32 NEEDS_ANNOUNCE_NO_FOOD = 34;
constexpr s32 NEEDS_ANNOUNCE_NO_GARDEN = 41;
constexpr s32 NEEDS_EVENT_NO_FOOD = 23;
// Route flag: doors do not bar the way.
constexpr u8 NEEDS_ROUTE_IGNORE_DOORS = 1;

CreatureControl* needs_control(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

bool needs_owner_is_local(const Thing* creature) {
    return creature->owner == my_player_number;
}

// Critical and ordinary rest: the one rule below a health limit.
int needs_rest_below(Thing* creature, const CreatureStats& stats, s32 share) {
    // A kind with no heal requirement or no lair space never rests, not even at critical health.
    if (stats.heal_requirement == 0 || stats.lair_size == 0) return 0;
    CreatureControl* cctrl = needs_control(creature);
    const s32 full = creature_max_health_at_level(creature->model, cctrl->exp_level);
    // Health exactly at the limit is still enough: with full health 400 and share 32 the limit is
    // 400 * 32 / 256 = 50, so 49 goes on and 50 returns 0.
    if (creature->health >= full * share / 256) return 0;
    // The effective state is used so that a creature still walking towards one of these states
    // counts as resting already and is not sent again.
    switch (creature_effective_state(creature)) {
        case CrSt_GOING_TO_SLEEP:
        case CrSt_ARRIVED_TO_SLEEP:
        case CrSt_CHOOSING_LAIR:
        case CrSt_MAKING_LAIR:
        case CrSt_HEADING_FOR_LAIR:
        case CrSt_SENT_TO_LAIR_ROOM:
        case CrSt_MOVING_LAIR: return 1;
        default: break;
    }
    if (creature->active_state == CrSt_SLEEPING) return 1;
    if (!creature_can_go_to_sleep(creature)) return 0;
    // A creature that already has a lair skips the room search. The difference must exceed 128, so
    // a try at turn 1000 allows the next at turn 1129.
    if (game.GameTurn - cctrl->sleep_try_turn > NEEDS_RETRY_TURNS &&
        (cctrl->lair_room != 0 || choose_lair_room(creature) != nullptr)) {
        // The turn is stamped only when the state change is refused, which holds back the next
        // try; this path leaves the anger alone.
        if (external_set_creature_state(creature, CrSt_GOING_TO_SLEEP)) return 1;
        cctrl->sleep_try_turn = game.GameTurn;
        return 0;
    }
    creature_change_anger(creature, stats.rest_anger, ANGER_LAIR);
    cctrl->sleep_try_turn = game.GameTurn;
    return 0;
}

} // namespace

// A walking creature is judged by what it will do on arrival, so the checks below see its purpose
// and not just the walk.
s32 creature_effective_state(const Thing* creature) {
    return creature->active_state == CrSt_WALKING_TO_POSITION ? creature->continue_state
                                                              : creature->active_state;
}

// Returns 1 once the creature is past its kind's eating interval. With eats 1000 the 1000th
// counted turn still gives 0 and the 1001st gives 1. A frozen creature's counter stands still.
int creature_count_hunger(Thing* creature) {
    const CreatureStats& stats = game.creature_stats[creature->model % CREATURE_KINDS_COUNT];
    CreatureControl* cctrl = needs_control(creature);
    if (stats.eats == 0 || (cctrl->immobile_flags & CIF_FROZEN)) return 0;
    ++cctrl->hunger_turns;
    if (static_cast<s64>(cctrl->hunger_turns) <= stats.eats) return 0;
    // An interval of 0 in the data tables would divide by zero: then no starving blows.
    const u32 interval = game.starve_interval;
    // Adding the thing number spreads the blows over different turns: with an interval of 100,
    // creature 7 is hit at turns 93, 193 and so on, but only while it is hungry.
    if (interval != 0 && (creature->index + game.GameTurn) % interval == 0)
        creature_damage_unarmoured(creature, game.starve_damage);
    return 1;
}

int creature_can_go_to_eat(const Thing* creature) {
    const CreatureControl* cctrl = needs_control(creature);
    if (cctrl->slap_turns != 0 || (cctrl->state_flags & (CSF_NO_ANGER_RISE | CSF_CHICKEN))) return 0;
    return can_change_creature_state(creature, creature->active_state, CrSt_GOING_TO_EAT);
}

int creature_needs_critical_rest(Thing* creature, const CreatureStats& stats) {
    return needs_rest_below(creature, stats, NEEDS_CRITICAL_SHARE);
}

// Same rule as critical rest, with the limit taken from the kind's table: a heal requirement of
// 128 means below half of full health.
int creature_needs_rest(Thing* creature, const CreatureStats& stats) {
    return needs_rest_below(creature, stats, stats.heal_requirement);
}

// Tries three ways in turn: a reachable treasure room with something in it, one behind doors, then
// any reachable one while the owner still has gold. If none of these applies, one owed payday is
// given up.
int creature_needs_pay(Thing* creature, const CreatureStats& stats) {
    CreatureControl* cctrl = needs_control(creature);
    if (stats.pay == 0 || cctrl->paydays_owed == 0) return 0;
    // Already on the way or collecting, so nothing is restarted. Taking pay is looked up through
    // the effective state because the last way below walks there with it as the continue state.
    if (creature->active_state == CrSt_SEEKING_PAY || creature_effective_state(creature) == CrSt_TAKING_PAY)
        return 1;
    if (!can_change_creature_state(creature, creature->active_state, CrSt_SEEKING_PAY)) return 0;
    const s32 owner = creature->owner;
    if (find_nearest_room_with_min_used(creature, owner, RoK_TREASURE, 0, 1) != nullptr) {
        if (!external_set_creature_state(creature, CrSt_SEEKING_PAY)) return 0;
        creature_change_anger(creature, stats.pay_anger, ANGER_PAY);
        return 1;
    }
    if (Room* behind_doors =
            find_nearest_room_with_min_used(creature, owner, RoK_TREASURE, NEEDS_ROUTE_IGNORE_DOORS, 1)) {
        // The old state is cleaned up before the walk is tried, so on failure there is nothing to
        // go back to and the creature must be given its start state.
        cleanup_creature_state(creature);
        if (walk_to_pay_room_ignoring_doors(creature, behind_doors)) return 1;
        report_error(NEEDS_MODULE, __LINE__,
                     "Shit, could not get to treasure room door and I've cleaned up my old state");
        creature_set_start_state(creature);
        return 0;
    }
    // The owner is range-checked first because it indexes the dungeons.
    if (owner >= 0 && owner < DUNGEONS_COUNT && dungeon_get(static_cast<u32>(owner))->gold_total >= 1) {
        if (Room* room = find_nearest_room_for_thing(creature, owner, RoK_TREASURE, 0)) {
            cleanup_creature_state(creature);
            if (creature_move_to_room(creature, room, 0)) {
                // Set after the move has started, so that arrival leads to taking pay and the next
                // needs check recognises the walk.
                creature->continue_state = CrSt_TAKING_PAY;
                cctrl->target_room = room->index;
                return 1;
            }
            report_error(NEEDS_MODULE, __LINE__,
                         "Shit, could not get to treasure room and I've cleaned up my old state");
            creature_set_start_state(creature);
            return 0;
        }
    }
    // No treasure room to be had: the payday is lost.
    cctrl->paydays_owed = static_cast<u8>(cctrl->paydays_owed - 1);
    creature_change_anger(creature, stats.anger_no_treasury, ANGER_PAY);
    return 0;
}

// Returns 1 only when the creature is eating or on its way to eat. Hunger is read from the counter
// that creature_count_hunger advances, so that must run first.
int creature_needs_food(Thing* creature, const CreatureStats& stats) {
    CreatureControl* cctrl = needs_control(creature);
    if (stats.eats == 0 || static_cast<s64>(cctrl->hunger_turns) <= stats.eats) return 0;
    const s32 state = creature_effective_state(creature);
    if (state == CrSt_GOING_TO_EAT || state == CrSt_ARRIVED_AT_GARDEN ||
        creature->active_state == CrSt_EATING)
        return 1;
    if (!creature_can_go_to_eat(creature)) return 0;
    if (cctrl->extra_chickens >= stats.chickens_per_meal) {
        cctrl->extra_chickens = static_cast<u8>(cctrl->extra_chickens - stats.chickens_per_meal);
        cctrl->last_meal_try_turn = game.GameTurn;
        return 0;
    }
    const s32 owner = creature->owner;
    if (count_rooms_of_kind(owner, RoK_GARDEN) > 0) {
        if (game.GameTurn - cctrl->last_meal_try_turn > NEEDS_RETRY_TURNS) {
            // A garden with at least one unit in use is preferred. Failing that, a random
            // reachable garden is taken, so the creature may still set off for an empty one.
            Room* garden = find_nearest_room_with_min_used(creature, owner, RoK_GARDEN, 0, 1);
            if (garden == nullptr) {
                cctrl->last_meal_try_turn = game.GameTurn;
                garden = find_random_room_for_thing(creature, owner, RoK_GARDEN, 0);
                if (needs_owner_is_local(creature))
                    announce_play(garden ? NEEDS_ANNOUNCE_GARDEN_EMPTY : NEEDS_ANNOUNCE_NO_FOOD,
                                  NEEDS_ANNOUNCE_DELAY, 1);
            }
            if (garden != nullptr && external_set_creature_state(creature, CrSt_GOING_TO_EAT)) {
                s32 owed = stats.chickens_per_meal;
                if (cctrl->extra_chickens != 0) {
                    // Chickens eaten in advance shorten the meal: 3 per meal with 1 extra leaves 2
                    // owed. A surplus covering the whole meal has already returned above, so owed
                    // should stay above 0 here.
                    owed = stats.chickens_per_meal - cctrl->extra_chickens;
                    if (owed <= 0) {
                        report_error(NEEDS_MODULE, __LINE__, "This shouldn't happen");
                        owed = 1;
                    }
                }
                cctrl->chickens_owed = static_cast<u8>(owed);
                cctrl->extra_chickens = 0;
                return 1;
            }
            // Reached when no garden could be reached or the state change was refused. Unlike the
            // announcements, the event is raised for whichever player owns the creature.
            event_create_or_refresh_near(0, 0, NEEDS_EVENT_NO_FOOD, owner, 0);
        }
    } else if (needs_owner_is_local(creature)) {
        announce_play(NEEDS_ANNOUNCE_NO_GARDEN, NEEDS_ANNOUNCE_DELAY, 1);
    }
    // Hunger anger also applies between tries, while the retry wait is still running.
    creature_change_anger(creature, stats.hunger_anger, ANGER_HUNGER);
    return 0;
}

// Returns 0 on every path; its effect is the anger. The counter pauses during training without
// being cleared, and starts again from 0 after each dose of anger.
int creature_needs_training(Thing* creature, const CreatureStats& stats) {
    if (stats.untrained_anger == 0 || !creature_can_be_trained(creature) ||
        creature_effective_state(creature) == CrSt_TRAINING)
        return 0;
    CreatureControl* cctrl = needs_control(creature);
    ++cctrl->untrained_turns;
    if (static_cast<s64>(cctrl->untrained_turns) >= stats.training_interval) {
        creature_change_anger(creature, stats.untrained_anger, ANGER_ANNOYANCE);
        cctrl->untrained_turns = 0;
    }
    return 0;
}

int creature_reacts_to_body(Thing* creature, const CreatureStats& stats) {
    CreatureControl* cctrl = needs_control(creature);
    const u16 number = cctrl->body_under_creature;
    // The number is checked before the lookup because 0 means no body and a larger one would fall
    // outside the things table.
    if (number == 0 || number >= THINGS_COUNT || !stats.reacts_to_bodies) return 0;
    const Thing* body = thing_get(number);
    // The remembered number may no longer name a corpse, so the slot must be in use and hold a
    // dead creature of another owner.
    if (!(body->in_use_flags & TF_IN_USE) || body->thing_class != TCls_DeadCreature ||
        body->owner == creature->owner)
        return 0;
    if (game.GameTurn - cctrl->last_body_reaction_turn <= NEEDS_BODY_TURNS) return 0;
    if (!external_set_creature_state(creature, CrSt_REACTING_TO_ENEMY_BODY)) return 0;
    // The timer and the turn are set only once the state is accepted, so a refused reaction can be
    // tried again at the next call.
    cctrl->state_timer = NEEDS_BODY_REACTION_TURNS;
    cctrl->last_body_reaction_turn = game.GameTurn;
    return 1;
}

void process_creature_needs(Thing* creature) {
    if (creature->owner < 0 || creature->owner >= game.hero_player_number ||
        creature->model == CREATURE_MODEL_IMP)
        return;
    const s32 state = creature_effective_state(creature);
    // A range test on the state numbers: it depends on their order, and a state inserted between
    // these two would be skipped as well. Hunger is not counted for these creatures either.
    if (state >= CrSt_STARTING_IMPRISONMENT && state <= CrSt_BEING_TORTURED) return;
    const CreatureStats& stats = game.creature_stats[creature->model % CREATURE_KINDS_COUNT];
    creature_count_hunger(creature);
    // The order is the priority: the first need that returns 1 stops the chain, so ordinary rest
    // comes last. Training and the body reaction below run whatever was chosen here.
    if (!creature_needs_critical_rest(creature, stats) && !creature_needs_pay(creature, stats) &&
        !creature_needs_food(creature, stats) && !anger_decision(creature, stats))
        creature_needs_rest(creature, stats);
    creature_needs_training(creature, stats);
    creature_reacts_to_body(creature, stats);
}
