// Fights with objects and doors: a creature attacks an enemy dungeon heart (state 78) or an
// enemy door that stopped it (state 86) with the attacks of object fights and the movement of
// creature fights, taking no attacker slot and joining no battle.
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/creatures/instance.h"
#include "game/creatures/sight.h"
#include "game/fabric/door.h"

namespace {

// Runs both fights along one path. A start function changes the state first and records the enemy
// second; each turn the process routine of the state checks the role flag and the enemy, then
// picks the melee or ranged routine by fight_kind. That routine chooses an instance, lets the
// combat movement place the creature, and starts the instance once the movement returns 1. The
// clean-up routine takes back the enemy and the role flag, on which the process routine and the
// movement both rely.
constexpr const char* kObjectFightModule = "creature";
constexpr u8 kDestroyedHeartState = 3;

CreatureControl* fighter_control(const Thing* creature) {
    return creature_control_get(creature->control_number);
}

bool object_fighter_flees(const Thing* creature) {
    // The flight may be under way as a walk, with fleeing kept as the continue state; both forms
    // count.
    return creature->active_state == CrSt_FLEEING ||
           (creature->active_state == CrSt_WALKING_TO_POSITION && creature->continue_state == CrSt_FLEEING);
}

// The enemy and the kind of the fight; role is 0x08 for an object, 0x10 for a door.
void set_thing_enemy(Thing* creature, Thing* enemy, u8 role) {
    // The index and the creation turn together name the enemy, since a later thing may stand under
    // the same index. The kind of fight is settled here and not weighed again each turn: a
    // creature with preference 2 but no ranged object attack fights in melee.
    CreatureControl* cctrl = fighter_control(creature);
    cctrl->enemy = enemy->index;
    cctrl->melee_position_held = 0;
    cctrl->enemy_creation_turn = enemy->creation_turn;
    cctrl->combat_role = u8(cctrl->combat_role | role);
    const bool ranged = game.creature_stats[creature->model % CREATURE_KINDS_COUNT].attack_preference == 2 &&
                        creature_has_ranged_object_attack(creature);
    cctrl->fight_kind = ranged ? ObjFightK_RANGED : ObjFightK_MELEE;
}

Thing* fight_enemy(const Thing* creature) {
    return thing_get(fighter_control(creature)->enemy);
}

// Melee: no melee instance ends the fight; in reach and facing, the instance starts.
s16 thing_fight_melee(Thing* creature, s32 state) {
    Thing* enemy = fight_enemy(creature);
    const s32 distance = get_combat_distance(creature, enemy);
    const s32 instance = choose_object_melee_instance(creature, distance);
    if (instance == 0) {
        report_error(kObjectFightModule, __LINE__, "CREATURE %d HAS NO MELEE INSTANCE IN FIGHT",
                     creature->model);
        creature_set_start_state(creature);
        return 0;
    }
    // The movement call stands first so that it runs whatever the instance is: a negative one only
    // holds back the attack, while the creature goes on closing in or turning.
    if (melee_fight_movement(creature, enemy, distance, state) == 1 && instance > 0)
        instance_set_on_creature(creature, instance, enemy);
    return 1;
}

// Ranged: a creature with no instance at all keeps moving in the fight.
s16 thing_fight_ranged(Thing* creature, s32 state) {
    Thing* enemy = fight_enemy(creature);
    const s32 distance = get_combat_distance(creature, enemy);
    const s32 instance = choose_object_ranged_instance(creature, distance);
    if (ranged_fight_movement(creature, enemy, distance, state) == 1 && instance > 0)
        instance_set_on_creature(creature, instance, enemy);
    return 1;
}

using ThingFightRoutine = s16 (*)(Thing* creature);
// fight_kind is the index. Entry 0 is empty, so kind 0 finds no routine, and fight_routine_of
// gives the same null for 3 and above.
constexpr ThingFightRoutine object_fight_routines[3] = {nullptr, object_fight_melee, object_fight_ranged};
constexpr ThingFightRoutine door_fight_routines[3] = {nullptr, door_fight_melee, door_fight_ranged};

ThingFightRoutine fight_routine_of(const ThingFightRoutine (&table)[3], u8 fight_kind) {
    return fight_kind < 3 ? table[fight_kind] : nullptr;
}

} // namespace

// The target must be checked before its distance is measured. The search for an attackable heart
// uses this test too.
int creature_can_fight_from_here(Thing* creature, Thing* target) {
    if (thing_is_invalid(target)) return 0;
    return combat_check_target(creature, target, get_combat_distance(creature, target), 0, 0) > 0;
}

void set_object_enemy(Thing* creature, Thing* object) {
    set_thing_enemy(creature, object, CombR_OBJECT);
}

void set_door_enemy(Thing* creature, Thing* door) {
    set_thing_enemy(creature, door, CombR_DOOR);
}

// The state change runs the clean-up of the old state, which may clear the enemy and a role flag,
// so the enemy is stored only afterwards. If the change is refused, the old enemy stays and the
// result is 0.
s32 creature_start_object_combat(Thing* creature, Thing* object) {
    if (!external_set_creature_state(creature, CrSt_FIGHTING_OBJECT)) return 0;
    set_object_enemy(creature, object);
    return 1;
}

s32 creature_start_door_combat(Thing* creature, Thing* door) {
    if (!external_set_creature_state(creature, CrSt_FIGHTING_DOOR)) return 0;
    set_door_enemy(creature, door);
    return 1;
}

void creature_leave_door_fight(Thing* creature) {
    if (creature->thing_class != TCls_Creature) {
        report_error(kObjectFightModule, __LINE__, "INVALID THING FOR THIS CHECK");
        return;
    }
    if (creature->control_number == 0) return;
    // A fleeing creature is left alone, because a start state would break off its flight.
    if ((fighter_control(creature)->combat_role & CombR_DOOR) && !object_fighter_flees(creature))
        creature_set_start_state(creature);
}

// ---- State 78 ------------------------------------------------------------------------------

s16 fighting_object_process(Thing* creature) {
    const CreatureControl* cctrl = fighter_control(creature);
    if (!(cctrl->combat_role & CombR_OBJECT)) {
        report_error(kObjectFightModule, __LINE__, "NOT IN OBJECT COMBAT BUT SHOULD BE");
        creature_set_start_state(creature);
        return 0;
    }
    Thing* enemy = fight_enemy(creature);
    if (enemy_still_valid(creature, enemy) && enemy->active_state != kDestroyedHeartState) {
        if (ThingFightRoutine fight = fight_routine_of(object_fight_routines, cctrl->fight_kind)) {
            // The routine's own result is dropped: the process returns 1 even when the routine has
            // just ended the fight.
            fight(creature);
        } else {
            report_error(kObjectFightModule, __LINE__, "Invalid fight object state");
            creature_set_start_state(creature);
        }
        return 1;
    }
    creature_set_start_state(creature);
    return 0;
}

// Takes off the object flag alone and leaves other role flags. While the flag is set, the movement
// code holds the creature back from stepping away and from shooting on its approach.
s16 fighting_object_cleanup(Thing* creature) {
    CreatureControl* cctrl = fighter_control(creature);
    cctrl->enemy = 0;
    cctrl->combat_role = u8(cctrl->combat_role & ~CombR_OBJECT);
    return 1;
}

s16 object_fight_melee(Thing* creature) {
    return thing_fight_melee(creature, CrSt_FIGHTING_OBJECT);
}

s16 object_fight_ranged(Thing* creature) {
    return thing_fight_ranged(creature, CrSt_FIGHTING_OBJECT);
}

// ---- State 86 ------------------------------------------------------------------------------

s16 fighting_door_process(Thing* creature) {
    const CreatureControl* cctrl = fighter_control(creature);
    if (!(cctrl->combat_role & CombR_DOOR)) {
        report_error(kObjectFightModule, __LINE__, "NOT IN DOOR COMBAT BUT SHOULD BE");
        creature_set_start_state(creature);
        return 0;
    }
    Thing* door = fight_enemy(creature);
    // An open door no longer bars the way, so the fight ends. A bad fight_kind is reported and
    // then leaves by the same exit below.
    if (enemy_still_valid(creature, door) && door->active_state != DOOR_OPEN) {
        if (ThingFightRoutine fight = fight_routine_of(door_fight_routines, cctrl->fight_kind)) {
            fight(creature);
            return 1;
        }
        report_error(kObjectFightModule, __LINE__, "No valid fight door state");
    }
    creature_explore_from_slab(creature, creature->position.x >> 8, creature->position.y >> 8);
    creature_set_start_state(creature);
    return 0;
}

s16 fighting_door_cleanup(Thing* creature) {
    CreatureControl* cctrl = fighter_control(creature);
    cctrl->enemy = 0;
    cctrl->combat_role = u8(cctrl->combat_role & ~CombR_DOOR);
    return 1;
}

s16 door_fight_melee(Thing* creature) {
    return thing_fight_melee(creature, CrSt_FIGHTING_DOOR);
}

s16 door_fight_ranged(Thing* creature) {
    return thing_fight_ranged(creature, CrSt_FIGHTING_DOOR);
}
