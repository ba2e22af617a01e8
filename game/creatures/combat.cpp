// Creature combat: the checks every combat decision rests on, and the fighting and fleeing
// states. The attacker slots and the enemy choice are in combat_attackers.cpp, the
// movement of a fight in combat_move.cpp.
#include <algorithm>
#include "game/creatures/combat.h"

#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/creatures/turning.h"
#include "game/navigation/move.h"
#include "game/navigation/routes.h"
#include "game/navigation/spatial.h"

namespace {

constexpr const char* kCombatChecksModule = "creature";

// The ranged attack instances: the spells and missiles that strike from afar.
constexpr u8 kRangedAttacks[] = {4, 5, 6, 9, 12, 17, 19, 20, 27};
// The angry job's flag: a mad creature fights friends too.
constexpr u8 kStateMad = CSF_ANGRY_JOB;
// The spell flag of a creature that sees invisible things.
constexpr u8 kSpellSeesInvisible = 0x40;

CreatureControl* control_of_thing(const Thing* thing) {
    return creature_control_get(thing->control_number);
}

bool is_neutral(s32 owner) {
    return owner == game.neutral_player_number;
}


bool creature_is_mad(const Thing* creature) {
    return (control_of_thing(creature)->state_flags & kStateMad) != 0;
}

// The hostility of the pair and the target's fitness; friends_too lets a creature fighting to
// the death fight its friends as well.
int can_fight(Thing* creature, Thing* target, bool friends_too) {
    if (thing_is_invalid(target) || target == creature) return 0;
    const s32 a = creature->owner, b = target->owner;
    // Neutrality counts on the target's side only: a neutral target is a friend to everyone, while
    // a neutral creature sees a keeper's creature as hostile, since the alliance test is skipped
    // for it.
    const bool friendly = a == b || is_neutral(b) || (!is_neutral(a) && players_allied_both_ways(a, b));
    // Friends may still fight when the creature fights to the death, when either of the two is
    // mad, or when the target is already attacking this creature, so a victim can hit back.
    if (friendly && !friends_too && !creature_is_mad(creature) && !creature_is_mad(target) &&
        !creature_is_fighting_target(target, creature))
        return 0;
    // Things other than creatures fail here; an attackable heart enters combat through
    // creature_start_object_combat instead.
    if (target->thing_class != TCls_Creature || target->control_number == 0) return 0;
    const CreatureControl* tctrl = control_of_thing(target);
    if (!(tctrl->control_flags & CCF_IN_USE) || (tctrl->control_flags & CCF_AWAY_FROM_HOME)) return 0;
    if ((target->in_use_flags & TF_IN_HAND) || (target->motion_flags & TMF_OFF_MAP)) return 0;
    // An invisible target is hidden only while attack_visibility is 0 or less; above that anyone
    // can fight it. Otherwise the creature needs the sight from its kind or from its spell flag.
    if ((tctrl->spell_flags & CSPF_INVISIBLE) && tctrl->attack_visibility <= 0) {
        const bool sees = creature_stats_of(creature).sees_invisible != 0 ||
                          (control_of_thing(creature)->spell_flags & kSpellSeesInvisible);
        if (!sees) return 0;
    }
    return 1;
}

// The walk to a neighbouring slab counts as fleeing as well, because the creature's active state
// is then walking and only continue_state still says that it flees.
bool is_fleeing(const Thing* creature) {
    return creature->active_state == CrSt_FLEEING ||
           (creature->active_state == CrSt_WALKING_TO_POSITION && creature->continue_state == CrSt_FLEEING);
}

// The fleeing creature walks to a random neighbouring slab and flees on from there.
void flee_to_random_adjacent_slab(Thing* creature) {
    if (creature_move_to_random_adjacent_slab(creature)) creature->continue_state = CrSt_FLEEING;
}

// One step toward the flee position; without a route the creature stays where it is.
void flee_step(Thing* creature, CreatureControl* cctrl) {
    // Without a route the present position becomes the flee position, so the distance to it is 0
    // and fleeing_process takes its arrived branch on the next turn instead of trying the same
    // route again.
    if (creature_step_towards(creature, &cctrl->flee_position, cctrl->move_speed, 0, 0) == -1)
        cctrl->flee_position = creature->position;
}

} // namespace

// True on one game turn in eight, shifted by the thing's index so that the costly checks of many
// creatures spread over the turns. Creature 13 gets turn 3 (16 & 7 is 0), then turn 11.
int creature_combat_turn(const Thing* creature) {
    return ((creature->index + game.GameTurn) & 7) == 0;
}

s32 creature_full_health(const Thing* creature) {
    return creature_max_health_at_level(creature->model, control_of_thing(creature)->exp_level);
}

int creature_has_ranged_attack(Thing* creature) {
    const CreatureControl* cctrl = control_of_thing(creature);
    for (u8 i : kRangedAttacks)
        if (cctrl->instances_available[i]) return 1;
    return 0;
}

int creature_has_ranged_object_attack(Thing* creature) {
    const CreatureControl* cctrl = control_of_thing(creature);
    for (u8 i : kRangedAttacks)
        if (i != 12 && cctrl->instances_available[i]) return 1;
    return 0;
}

// ---- Checks -------------------------------------------------------------------------------

int creature_can_start_combat_now(Thing* creature) {
    return creature_combat_turn(creature) && creature_may_enter_combat(creature);
}

int creature_may_enter_combat(Thing* creature) {
    if (is_fleeing(creature)) return 0;
    return creature_combat_allowed(creature);
}

// Rests on the creature alone, not on an enemy. Fleeing is not tested here, which is what
// creature_may_enter_combat adds. The last word lies with the state change rules for going from
// the active state to fighting.
int creature_combat_allowed(Thing* creature) {
    const CreatureControl* cctrl = control_of_thing(creature);
    if (cctrl->state_flags & CSF_CHICKEN) return 0;
    if (is_neutral(creature->owner)) return 0;
    if (cctrl->control_flags & CCF_AWAY_FROM_HOME) return 0;
    return can_change_creature_state(creature, creature->active_state, CrSt_FIGHTING);
}

// True only in one direction: the thing must hold a combat role and have the target as its enemy,
// whatever the target itself is doing.
int creature_is_fighting_target(const Thing* thing, const Thing* target) {
    if (thing_is_invalid(thing) || thing_is_invalid(target) || thing->thing_class != TCls_Creature ||
        thing->control_number == 0)
        return 0;
    const CreatureControl* cctrl = control_of_thing(thing);
    return cctrl->combat_role != 0 && cctrl->enemy == target->index;
}

int creature_can_fight(Thing* creature, Thing* target) {
    return can_fight(creature, target, false);
}

int creature_can_fight_or_fight_to_death(Thing* creature, Thing* target) {
    return can_fight(creature, target, control_of_thing(creature)->fight_to_death != 0);
}

// Gives the route length, where 0 is a valid answer, so callers must test for 0 or more. No route
// and a route beyond the limit both give -1.
s32 target_reachable_by_route(Thing* creature, Thing* target) {
    const s32 length = creature_route_length(creature, &target->position, 0);
    if (length < 0 || length > COMBAT_ROUTE_LIMIT) return -1;
    return length;
}

// The larger of the two ranges that combat_check_target works with, in map units of 256 to a
// subtile. Vision range 10 gives 11 * 256 - 1 = 2815, the last unit of the tenth subtile; a combat
// sight range of 12 gives 3072 and wins.
s32 combat_check_reach(const Thing* creature) {
    const CreatureStats& stats = creature_stats_of(creature);
    return std::max((s32(stats.vision_range) + 1) * 256 - 1, s32(stats.combat_sight_range) * 256);
}

s32 creature_sees_target_in_range(Thing* creature, Thing* target, s32 distance) {
    if (distance > s32(creature_stats_of(creature).combat_sight_range) * 256) return 0;
    return creature_sees_combat_target(creature, target);
}

// Gives the attack mode open against the target: 0 none, 1 melee, 2 ranged. Within vision range a
// target that can be walked to gives 1, and one that cannot needs both a ranged attack and sight
// for 2. Beyond vision range sight alone decides: a result of 2 needs a ranged attack, another
// positive result gives 1.
s32 combat_check_target(Thing* creature, Thing* target, s32 distance, int use_route, int store) {
    s32 sight = 0;
    if (creature_can_see_distance(creature, distance)) {
        // The two tests differ at zero: a route of length 0 counts as reached, whereas the cheaper
        // slab walk must return more than 0 steps.
        const bool reached = use_route ? target_reachable_by_route(creature, target) >= 0
                                       : slab_walk_steps_to(creature, &target->position, 8) > 0;
        if (reached) return 1;
        if (!creature_has_ranged_attack(creature)) return 0;
        sight = creature_sees_target_in_range(creature, target, distance);
        if (sight <= 0) return 0;
    } else {
        sight = creature_sees_target_in_range(creature, target, distance);
        if (sight <= 0) return 0;
        if (sight != 2) return 1;
        if (!creature_has_ranged_attack(creature)) return 0;
    }
    // Only a ranged answer gets this far, so a melee answer leaves the stored sight check
    // untouched. What is stored spares creature_sight_check_cached a second look in the same turn.
    if (store) {
        CreatureControl* cctrl = control_of_thing(creature);
        cctrl->sight_check_result = u8(sight);
        cctrl->sight_check_target = target->index;
        cctrl->sight_check_turn = game.GameTurn;
    }
    return 2;
}

s32 creature_sight_check_cached(Thing* creature, Thing* target, s32 distance) {
    CreatureControl* cctrl = control_of_thing(creature);
    // The stored result holds for one target and one game turn. The distance is not part of the
    // match, so a second call in the same turn gets the first answer even with another distance.
    if (cctrl->sight_check_turn == game.GameTurn && cctrl->sight_check_target == target->index)
        return cctrl->sight_check_result;
    const s32 sight = creature_sees_target_in_range(creature, target, distance);
    cctrl->sight_check_result = u8(sight);
    cctrl->sight_check_target = target->index;
    cctrl->sight_check_turn = game.GameTurn;
    return sight;
}

// Whether the pair may fight is tested on every call, but reach and sight only on the creature's
// combat turn. In between the current attack mode is returned, which attack_mode_still_valid
// accepts unless it is 0.
s32 creature_recheck_enemy(Thing* creature, Thing* enemy) {
    if (!creature_can_fight_or_fight_to_death(creature, enemy)) return 0;
    if (creature_combat_turn(creature))
        return combat_check_target(creature, enemy, get_combat_distance(creature, enemy), 1, 1);
    return control_of_thing(creature)->attack_mode;
}

// Compares a fresh check with the mode being fought in. A result of 2 ends a melee fight, as the
// enemy can no longer be walked to. A result of 1 ends a ranged fight too, unless the kind prefers
// ranged attacks (preference 2) and has one to use.
int attack_mode_still_valid(Thing* creature, s32 result) {
    const u8 mode = control_of_thing(creature)->attack_mode;
    if (result == 0) return 0;
    if (result == 2) return mode == 2;
    return mode != 2 || (creature_stats_of(creature).attack_preference == 2 && creature_has_ranged_attack(creature));
}

int enemy_has_free_slot(Thing* creature, Thing* enemy, s32 mode) {
    const CreatureControl* ectrl = control_of_thing(enemy);
    if (mode == 2) return ectrl->ranged_attacker_count < COMBAT_SLOTS;
    // A creature that prefers ranged attacks and finds itself in melee reach may take a slot of
    // either sort, so both counts must be full before it is turned away.
    if (creature_stats_of(creature).attack_preference == 2 && creature_has_ranged_attack(creature) &&
        ectrl->ranged_attacker_count < COMBAT_SLOTS)
        return 1;
    return ectrl->melee_attacker_count < COMBAT_SLOTS;
}

int enemy_still_valid(Thing* creature, Thing* enemy) {
    if (thing_is_invalid(enemy) || !(enemy->in_use_flags & TF_IN_USE)) return 0;
    // A thing number can be used again after its thing is gone. The creation turn noted with the
    // enemy tells the old thing from a new one under the same number.
    if (enemy->creation_turn != control_of_thing(creature)->enemy_creation_turn) return 0;
    if (enemy->thing_class == TCls_Creature) return enemy->control_number != 0;
    if (enemy->thing_class == TCls_Object || enemy->thing_class == TCls_Door) return 1;
    report_error(kCombatChecksModule, __LINE__, "NO CONTROL STRUCTURE - C%d M%d GT%d CA%d",
                 enemy->thing_class, enemy->model, s32(game.GameTurn), s32(enemy->creation_turn));
    return 0;
}

// A threshold of 255 is a special case that ignores health: the creature flees if its enemy or an
// attacker in its slots is of another model. For other values health must be at or below the share
// threshold / 256 and the dungeon must have tendency bit 2 set. Threshold 64 with full health 400
// gives 100, so 101 stays and 100 may flee.
int creature_wants_to_flee(Thing* creature, Thing* enemy) {
    const CreatureStats& stats = creature_stats_of(creature);
    if (stats.flee_threshold == 255) {
        if (enemy->model != creature->model) return 1;
        const CreatureControl* cctrl = control_of_thing(creature);
        for (u16 n : cctrl->melee_attackers)
            if (n != 0 && thing_get(n)->model != creature->model) return 1;
        for (u16 n : cctrl->ranged_attackers)
            if (n != 0 && thing_get(n)->model != creature->model) return 1;
        return 0;
    }
    if (creature->health > s32(stats.flee_threshold) * creature_full_health(creature) / 256) return 0;
    // The owner is checked before dungeon_get, as a neutral owner or one outside the dungeon range
    // has no tendencies to read.
    if (is_neutral(creature->owner) || creature->owner < 0 || creature->owner >= DUNGEONS_COUNT) return 0;
    return (dungeon_get(u32(creature->owner))->tendencies & 0x02) != 0;
}

int creature_should_flee(Thing* creature, Thing* enemy) {
    if (thing_is_invalid(enemy)) {
        report_error(kCombatChecksModule, __LINE__, "NULL - ENEMY");
        return 0;
    }
    if (control_of_thing(creature)->fight_to_death) return 0;
    return creature_wants_to_flee(creature, enemy);
}

// A creature already at its flee position has nowhere to run, so it fights on there although it
// would like to flee.
int creature_must_flee(Thing* creature, Thing* enemy) {
    if (!creature_should_flee(creature, enemy)) return 0;
    return get_2d_distance(&creature->position, &control_of_thing(creature)->flee_position) >
           FLEE_ARRIVED_DISTANCE;
}

// ---- State 49 -------------------------------------------------------------------------------

s16 fighting_process(Thing* creature) {
    CreatureControl* cctrl = control_of_thing(creature);
    Thing* enemy = thing_get(cctrl->enemy);
    // This has to come first, since the flee check and the fight routines below read the enemy's
    // model, position and control record.
    if (!enemy_still_valid(creature, enemy)) {
        creature_set_start_state(creature);
        return 0;
    }
    if (creature_must_flee(creature, enemy)) {
        if (external_set_creature_state(creature, CrSt_FLEEING))
            cctrl->flee_start_turn = game.GameTurn;
        else
            report_error(kCombatChecksModule, __LINE__, "CANNOT GET IN FLEE");
        return 0;
    }
    switch (cctrl->fight_kind) {
        case FightK_WAITING: fight_waiting(creature); break;
        case FightK_RANGED: fight_ranged(creature); break;
        case FightK_MELEE: fight_melee(creature); break;
        default:
            report_error(kCombatChecksModule, __LINE__, "NO VALID FIGHT STATE");
            creature_set_start_state(creature);
            break;
    }
    return 1;
}

s16 fighting_cleanup(Thing* creature) {
    creature_leave_all_combat(creature);
    return 1;
}

namespace {

// The ranged and melee routines differ only in their instance choice and movement.
s16 fight_with(Thing* creature, s32 (*choose)(Thing*, s32), s32 (*movement)(Thing*, Thing*, s32, s32)) {
    Thing* enemy = thing_get(control_of_thing(creature)->enemy);
    const s32 distance = get_combat_distance(creature, enemy);
    if (!creature_keeps_enemy(creature, enemy) ||
        !attack_mode_still_valid(creature, creature_recheck_enemy(creature, enemy))) {
        creature_set_start_state(creature);
        return 0;
    }
    const s32 instance = choose(creature, distance);
    // An instance of 0 means there is nothing to fight with and ends the fight. A negative one
    // keeps the creature moving without a strike, and a positive one is used only when the
    // movement routine returns non-zero.
    if (instance == 0) {
        creature_set_start_state(creature);
        return 0;
    }
    if (movement(creature, enemy, distance, CrSt_FIGHTING) && instance > 0)
        instance_set_on_creature(creature, instance, enemy);
    return 1;
}

} // namespace

s16 fight_ranged(Thing* creature) {
    return fight_with(creature, choose_ranged_fight_instance, ranged_fight_movement);
}

s16 fight_melee(Thing* creature) {
    return fight_with(creature, choose_melee_fight_instance, melee_fight_movement);
}

s16 fight_waiting(Thing* creature) {
    // A non-zero answer ends the turn here. The enemy is therefore fetched only afterwards, from
    // the control record as it then stands.
    if (waiting_reevaluate(creature)) return 1;
    // The search for a heart runs on the creature's combat turn only, and imps never take part in
    // it.
    if (creature_combat_turn(creature) && creature->model != CREATURE_MODEL_IMP) {
        Thing* heart = creature_find_attackable_heart(creature);
        if (!thing_is_invalid(heart)) {
            creature_start_object_combat(creature, heart);
            return 1;
        }
    }
    Thing* enemy = thing_get(control_of_thing(creature)->enemy);
    // The same test as in fight_with, but a waiting creature only moves and no instance is chosen
    // for it.
    if (creature_keeps_enemy(creature, enemy) &&
        attack_mode_still_valid(creature, creature_recheck_enemy(creature, enemy))) {
        waiting_fight_movement(creature, enemy, get_combat_distance(creature, enemy), CrSt_FIGHTING);
        return 1;
    }
    creature_set_start_state(creature);
    return 0;
}

// ---- State 87 -------------------------------------------------------------------------------

s16 fleeing_process(Thing* creature) {
    CreatureControl* cctrl = control_of_thing(creature);
    const u32 fled = game.GameTurn - cctrl->flee_start_turn;
    const u32 flee_time = game.flee_time;
    if (get_2d_distance(&creature->position, &cctrl->flee_position) <= FLEE_ARRIVED_DISTANCE) {
        Thing* enemy = nullptr;
        s32 mode = 0;
        // For the first eight turns at the flee position no enemy is looked for. After that one
        // found within 2304 map units (9 subtiles) makes the creature turn and fight to the death.
        if (fled > 8) mode = find_best_enemy_within(creature, &enemy, 2304);
        if (mode > 0) {
            creature_start_fight_to_death(creature, enemy, mode);
            return 1;
        }
        if (fled > flee_time) {
            creature_set_start_state(creature);
            return 1;
        }
        flee_to_random_adjacent_slab(creature);
        return 1;
    }
    // The heal requirement is a share of full health in 256ths: 128 with full health 400 gives a
    // limit of 200, and at 199 the creature still runs.
    const s32 heal_limit = creature_full_health(creature) * creature_stats_of(creature).heal_requirement / 256;
    if (cctrl->melee_attacker_count != 0 || cctrl->ranged_attacker_count != 0 ||
        creature->health < heal_limit) {
        flee_step(creature, cctrl);
        cctrl->flee_start_turn = game.GameTurn;
        return 1;
    }
    // Wandering starts after a quarter of the flee time, but not before 50 turns. With a flee time
    // of 400 the creature heads for its flee position up to turn 100, wanders from 101 to 400 and
    // returns to its start state at 401. With a flee time of 50 or less it never wanders here, as
    // the first test wins.
    const u32 wander_after = flee_time / 4 > 50 ? flee_time / 4 : 50;
    if (fled > flee_time)
        creature_set_start_state(creature);
    else if (fled > wander_after)
        flee_to_random_adjacent_slab(creature);
    else
        flee_step(creature, cctrl);
    return 1;
}
