// Computer tools: the routines that the computer player's processes, checks, reactions and
// tasks share. Where a new room goes and how its digging is queued; how the computer's hand
// picks a creature up and drops it (the one way besides game actions in which the computer
// acts on the world); which creature to send to a room, a fight or a position; which room or
// enemy to aim at; and the counts and money tests behind those decisions.
//
// Creature choices look only at the player's own creature and worker lists; a creature on
// its way somewhere (state 14) is judged by the state it heads for. The lists come from the
// game record, so every walk stops after as many steps as there are things.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct ComputerPlayer;
struct ComputerTask;
struct Room;
struct Thing;

constexpr int ROOM_KIND_BUILD_ORDER_COUNT = 18;
// The entry of room_kind_build_order that stands for the rooms still being built.
constexpr s8 ROOM_BUILD_ORDER_TASKS = 17;
// Free capacity of a kind without a measure.
constexpr s32 COMPUTER_NO_MEASURE = 9999;

// Room kinds in the order the room placement looks for neighbours (17: the room tasks).
extern const s8 room_kind_build_order[ROOM_KIND_BUILD_ORDER_COUNT];
// The entry of room_kind_build_order holding the kind, -1 when none.
s32 room_kind_build_order_position(s32 room_kind);

// ---- Room placement ------------------------------------------------------------------------

// Finds a place for a room of the kind (width x height slabs) beside the rooms named by the
// neighbour position of room_kind_build_order (-1: a random start) and queues its
// DIG_ROOM_PASSAGE task: the task, or null when no place was found or the pool is full.
ComputerTask* computer_place_room(ComputerPlayer* comp, s32 room_kind, s32 width, s32 height, s32 neighbour);
// The search distances of a room size: first and one past the last.
void computer_room_distances(s32 width, s32 height, s32* first, s32* end);
// One try of the placement from an anchor (subtiles), strict or loose: the task or null.
ComputerTask* computer_try_room_at(ComputerPlayer* comp, s32 anchor_x, s32 anchor_y, s32 room_kind, s32 width,
                                   s32 height, s32 distance, int strict);

// ---- The hand ------------------------------------------------------------------------------

// The drop point near a target subtile: 1 with the subtile, 0 when none.
int computer_drop_point(ComputerPlayer* comp, s32 stl_x, s32 stl_y, s32* out_x, s32* out_y);
// Takes the creature into the computer's hand for a drop near the target: 1 when done (the
// turn's action is used), else 0.
s32 computer_pick_up(ComputerPlayer* comp, Thing* thing, const MapPosition* target);
// Drops the held creature near the target: 1 when done (the turn's action is used), else 0.
s32 computer_drop(ComputerPlayer* comp, Thing* thing, const MapPosition* target);

// ---- Creature choices -----------------------------------------------------------------------

// The fighting strength of a creature by kind and experience level.
s32 computer_creature_strength(const Thing* creature);
Thing* computer_best_fighter_for(ComputerPlayer* comp, const MapPosition* target);
Thing* computer_best_creature_for_room(ComputerPlayer* comp, Room* room);
s32 computer_count_defenders(ComputerPlayer* comp);
Thing* computer_best_defender(ComputerPlayer* comp);
// Gives up to n workers a MOVE_CREATURE_TO_POS task to the position.
void computer_send_workers(ComputerPlayer* comp, s32 n, const MapPosition* target);
Thing* computer_worker_for_job(ComputerPlayer* comp, s32 stl_x, s32 stl_y);
// The strongest of the player's creatures in a fight; without_spell (a spell kind, 0 any)
// skips those under that spell.
Thing* computer_strongest_fighter(ComputerPlayer* comp, s32 without_spell);
Thing* computer_first_creature_in_fight(ComputerPlayer* comp);
Thing* computer_creature_for_call_to_arms(ComputerPlayer* comp, int by_strength);

// ---- Counts and tests ------------------------------------------------------------------------

s32 computer_gold_after_pay(ComputerPlayer* comp);
// -1 never given the power, 4 none held now, 1 the gold after pay exceeds times x the cost
// at the level, else 0.
s32 computer_can_afford_power(ComputerPlayer* comp, s32 power, s32 level, s32 times);
// The cost computer_can_afford_power tests.
s32 computer_power_cost(ComputerPlayer* comp, s32 power, s32 level, s32 times);
// 0 the level does not allow the kind, 1 researched, else 4.
s32 computer_room_availability(ComputerPlayer* comp, s32 room_kind);
// Capacity minus use over the kind's rooms; COMPUTER_NO_MEASURE for a garden or a kind
// whose rooms have no capacity.
s32 computer_free_capacity(ComputerPlayer* comp, s32 room_kind);
// 1 no call to arms active or none holding, -1 a holding one used over a tenth of its
// duration, else 0.
s32 computer_call_to_arms_state(ComputerPlayer* comp);
// Creatures answering a call to arms (states 39 or 116), or only those at the banner (116).
s32 computer_count_answering_call(ComputerPlayer* comp, int at_banner_only);
s32 computer_count_creatures_can_walk_to(ComputerPlayer* comp, const MapPosition* target);
s32 computer_creatures_count(ComputerPlayer* comp);
s32 computer_workers_count(ComputerPlayer* comp);

// ---- Targets and memory ------------------------------------------------------------------------

Room* computer_best_room_to_send(ComputerPlayer* comp);
Room* computer_attack_target_room(ComputerPlayer* comp, s32 enemy);
// Players 0..4 by hate (highest first) with each one's target position: the count of
// players written to order.
s32 computer_players_by_hate(ComputerPlayer* comp, s32 order[5], MapPosition targets[5], s32 has_target[5]);
// Queues a DIG_TO_ATTACK task from the own room nearest the target: 1, or 0 when no room or
// no free task.
int computer_create_dig_to_attack(ComputerPlayer* comp, const MapPosition* target, s32 enemy, s32 slot);
void computer_remember_enemy_places(ComputerPlayer* comp, s32 stl_x, s32 stl_y, s32 side);
// Writes the position into the first empty trap place: 1, or 0 when all 20 are taken.
int computer_add_trap_place(ComputerPlayer* comp, const MapPosition* pos);

// The dungeon's creature reference count (the LAIR size and the attack plan's measure): its
// counted creatures.
s32 computer_creature_reference_count(ComputerPlayer* comp);
// Walkable ground of the player at the subtile's slab: its own, neither blocking nor liquid.
int computer_is_walkable_ground(s32 stl_x, s32 stl_y, s32 player);
// Appends a MOVE_CREATURE_TO_POS task for the creature: the task, or null when the pool is
// full.
ComputerTask* computer_task_move_creature_to_pos(ComputerPlayer* comp, Thing* creature,
                                                 const MapPosition* target);
