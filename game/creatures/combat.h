// Creature combat: whom a creature may fight and whom it fights, the fighting and fleeing
// states (49 and 87), the attacker slots of every creature (at most 4 melee and 4 ranged
// attackers at a time, the rest wait or take the slot of a weaker attacker), the choice of
// the attack instance for a distance, and the movement of a fight: keeping the fighting
// distance, spreading melee attackers around their target, backing away and returning to
// a guard post.
//
// Distances are get_combat_distance: the chessboard distance of the two positions minus
// half the sum of the two footprints. The costly checks (the enemy search, the full target
// check) run on every 8th turn per creature, when (thing number + GameTurn) mod 8 is 0.
// An enemy is held as its thing number and creation turn: a different creation turn means
// the enemy is gone.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

// CreatureControl::combat_role.
enum : u8 {
    CombR_MELEE = 0x01,
    CombR_RANGED = 0x02,
    CombR_WAITING = 0x04,
    CombR_OBJECT = 0x08,
    CombR_DOOR = 0x10,
};

// CreatureControl::fight_kind against a creature.
enum : u8 {
    FightK_WAITING = 1,
    FightK_RANGED = 2,
    FightK_MELEE = 3,
};

// Slots against one creature, of each kind.
constexpr int COMBAT_SLOTS = 4;
// Route lengths beyond this count as out of reach.
constexpr s32 COMBAT_ROUTE_LIMIT = 5375;
// Within this distance of its flee position a fleeing creature has arrived.
constexpr s32 FLEE_ARRIVED_DISTANCE = 1536;

// 1 on the creature's every 8th turn: (thing number + GameTurn) mod 8 = 0.
int creature_combat_turn(const Thing* creature);

// ---- Checks -------------------------------------------------------------------------------

// On the creature's 8th turn, when it may enter combat.
int creature_can_start_combat_now(Thing* creature);
// Not while fleeing (state 87, or walking on to it), else creature_combat_allowed.
int creature_may_enter_combat(Thing* creature);
// Not a chicken, not of the neutral player, not held away from home, and the state machine
// lets it into state 49 from where it is.
int creature_combat_allowed(Thing* creature);
// The thing holds a combat role and fights the target.
int creature_is_fighting_target(const Thing* thing, const Thing* target);
// Hostility (owners and alliances; a mad creature, or a target already fighting it, may be
// fought by a friend) and the target's fitness: in use, in play, not in a hand, not hidden
// off the map, and not unseen while invisible.
int creature_can_fight(Thing* creature, Thing* target);
// The same, where a creature fighting to the death may also fight friends.
int creature_can_fight_or_fight_to_death(Thing* creature, Thing* target);
// The route length to the target; -1 when there is none or it is longer than 5375.
s32 target_reachable_by_route(Thing* creature, Thing* target);
// 0 when the distance is beyond the kind's combat sight range, else the combat sight test
// (0 unseen, 1 seen, 2 seen only across lava: ranged attacks only).
// The greatest combat distance at which combat_check_target can pass for this creature: beyond
// it the creature neither sees the target close enough to walk to it nor in its combat sight.
s32 combat_check_reach(const Thing* creature);
s32 creature_sees_target_in_range(Thing* creature, Thing* target, s32 distance);
// 0 may not fight, 1 fight within reach, 2 fight by ranged attacks. With use_route the
// reach within the kind's vision is a route of at most 5375, else an 8-step slab walk;
// with store a ranged result leaves its sight test in the one-turn cache.
s32 combat_check_target(Thing* creature, Thing* target, s32 distance, int use_route, int store);
// The sight test of this turn for the target, from the cache when it holds it.
s32 creature_sight_check_cached(Thing* creature, Thing* target, s32 distance);
// The target check of the current enemy: full on the 8th turn, else the kept attack_mode.
s32 creature_recheck_enemy(Thing* creature, Thing* enemy);
int attack_mode_still_valid(Thing* creature, s32 result);
int enemy_has_free_slot(Thing* creature, Thing* enemy, s32 mode);
// The enemy thing is the one the creature took: in use, same creation turn, and a creature
// with its control record, an object or a door.
int enemy_still_valid(Thing* creature, Thing* enemy);
// The creature has any ranged attack instance.
int creature_has_ranged_attack(Thing* creature);
// The same without instance 12: the ranged attacks of object and door fights.
int creature_has_ranged_object_attack(Thing* creature);
// Full health of the creature at its level.
s32 creature_full_health(const Thing* creature);

int creature_wants_to_flee(Thing* creature, Thing* enemy);
int creature_should_flee(Thing* creature, Thing* enemy);
// Should flee and is not yet within 1536 of its flee position.
int creature_must_flee(Thing* creature, Thing* enemy);

// ---- States 49 and 87 (rows of the creature state table) ------------------------------------

s16 fighting_process(Thing* creature);
s16 fighting_cleanup(Thing* creature);
s16 fleeing_process(Thing* creature);

// The routines of state 49 by fight kind.
s16 fight_waiting(Thing* creature);
s16 fight_ranged(Thing* creature);
s16 fight_melee(Thing* creature);

// ---- Attackers and enemy choice -------------------------------------------------------------

s32 get_combat_distance(const Thing* a, const Thing* b);
s32 combat_score(Thing* creature, Thing* target, s32 mode, s32 distance);
// The best attacker of the creature to turn on: its check result, the attacker and score.
s32 best_attacker_to_fight(Thing* creature, Thing** attacker, s32* score);
s32 best_attacker_within(Thing* creature, Thing** attacker, s32* score, s32 limit);
// The enemy to fight and its check result (1 reach, 2 ranged), 0 and null when none.
s32 find_best_enemy(Thing* creature, Thing** enemy);
// The same among targets closer than the limit.
s32 find_best_enemy_within(Thing* creature, Thing** enemy, s32 limit);
// 1 ranged-only waiting, 2 ranged slot, 3 melee slot.
s32 combat_slot_kind(Thing* creature, Thing* enemy, s32 mode);
// On the 8th turn: enters combat (1) or begins to flee (1), else 0.
int creature_check_combat_or_flee(Thing* creature);
void creature_enter_combat(Thing* creature, Thing* enemy, s32 mode);
int creature_start_fight_to_death(Thing* creature, Thing* enemy, s32 mode);
void creature_join_enemy(Thing* creature, Thing* enemy, s32 mode);
void creature_change_enemy(Thing* creature, Thing* enemy, s32 mode);
int add_melee_attacker(Thing* creature, Thing* enemy);
int add_ranged_attacker(Thing* creature, Thing* enemy);
int add_waiting_attacker(Thing* creature, Thing* enemy);
void remove_melee_attacker(Thing* creature, Thing* enemy);
void remove_ranged_attacker(Thing* creature, Thing* enemy);
void remove_waiting_attacker(Thing* creature, Thing* enemy);
// Gives up the creature's own role against the enemy.
void creature_leave_combat(Thing* creature, Thing* enemy);
// Gives up its role and throws out every attacker it has (they go to their start states).
void creature_leave_all_combat(Thing* creature);
s32 creature_take_weakest_slot(Thing* creature, Thing* enemy, s32 mode);
s32 waiting_reevaluate(Thing* creature);
// Still worth fighting: unless another attacker of the creature scores far better.
int creature_keeps_enemy(Thing* creature, Thing* enemy);
int find_flee_position(Thing* creature);
void creature_set_flee_position(Thing* creature);

// Attack instances: a number > 0 that may start now, -i for a suitable instance i that may
// not start now (not ready or out of its distance band), 0 when it has none.
s32 choose_self_spell_instance(Thing* creature);
s32 choose_ranged_fight_instance(Thing* creature, s32 distance);
s32 choose_melee_fight_instance(Thing* creature, s32 distance);
s32 choose_object_ranged_instance(Thing* creature, s32 distance);
s32 choose_object_melee_instance(Thing* creature, s32 distance);
s32 choose_job_attack_instance(Thing* creature);

// A row of an attack instance table: the instance and the band of distances it is used in.
struct FightInstance {
    u8 instance;
    s32 min_distance;
    s32 max_distance;
};

// ---- Combat movement: 1 when the creature faces its target closely enough to attack ---------

s32 ranged_fight_movement(Thing* creature, Thing* target, s32 distance, s32 state);
s32 melee_fight_movement(Thing* creature, Thing* target, s32 distance, s32 state);
s32 waiting_fight_movement(Thing* creature, Thing* target, s32 distance, s32 state);
// Backs away from the target; always 1.
s32 creature_back_away(Thing* creature, Thing* target, s32 state, int step_away);
// 1 when the creature was sent to a new spot around the target.
s32 check_melee_position(Thing* creature, Thing* target, s32 reach, s32 state);
s32 find_melee_position(Thing* creature, Thing* target, s32 reach, s32 state);
// 1 when a guard was sent back to its guard post.
s32 creature_return_to_guard_post(Thing* creature, s32 state);

// ---- Object and door fights (combat_objects.cpp) --------------------------------------------
// A creature attacks an enemy dungeon heart in state 78 and an enemy door in its way in state
// 86, with the attacks of object fights, taking no attacker slot and joining no battle. A
// door fight ends when the door opens or is gone, or the fighter is hit by a shot.

// CreatureControl::fight_kind in an object or door fight.
enum : u8 {
    ObjFightK_MELEE = 1,
    ObjFightK_RANGED = 2,
};

// Whether the creature can fight the target from where it stands: the reach test of the
// enemy choice (a slab walk, or a ranged attack that sees it).
int creature_can_fight_from_here(Thing* creature, Thing* target);
// Into state 78 (86 for a door) with the thing as its enemy: 1, or 0 when the state machine
// refuses the change.
s32 creature_start_object_combat(Thing* creature, Thing* object);
s32 creature_start_door_combat(Thing* creature, Thing* door);
void set_object_enemy(Thing* creature, Thing* object);
void set_door_enemy(Thing* creature, Thing* door);

// States 78 and 86 (rows of the creature state table).
s16 fighting_object_process(Thing* creature);
s16 fighting_object_cleanup(Thing* creature);
s16 fighting_door_process(Thing* creature);
s16 fighting_door_cleanup(Thing* creature);
// The routines of the two states by fight kind (slot 0 none).
s16 object_fight_melee(Thing* creature);
s16 object_fight_ranged(Thing* creature);
s16 door_fight_melee(Thing* creature);
s16 door_fight_ranged(Thing* creature);
