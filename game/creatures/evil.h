// What a keeper's creature does when nobody tells it anything: the activity choice of state
// 17 (a lair, the job its owner dropped it at, its kind's main job, its lair or sleep, one
// of the other jobs its kind likes, exploring, and wandering about when nothing works),
// and the states it runs on its own initiative or on a general call rather than at a
// room's work place: collecting its pay (waiting at a locked door on the way), the call to
// arms and alarms, the hold-audience gathering, roaming in anger, hunting enemies,
// destroying an enemy room, exploring, and the spells it casts on itself.
//
// A creature's job preferences (CreatureStats::job_primary, a single flag, and
// job_others, a mask) are CreatureJob flags. The step stamps of state 17 survive state
// changes, so a step that failed is not tried again for 128 turns (200 for sleep).
#pragma once

#include "base/types.h"

struct Thing;
struct Room;

// Job preference flags. 0x0001, 0x0002 and 0 are no job (an attempt fails); 0x0400 and
// 0x0800 are not valid preferences.
enum CreatureJob : u16 {
    JOB_NULL = 0x0000,
    JOB_RESEARCH = 0x0004,
    JOB_TRAIN = 0x0008,
    JOB_MANUFACTURE = 0x0010,
    JOB_SCAVENGE = 0x0020,
    JOB_TORTURE = 0x0040,
    JOB_FIGHT = 0x0080,
    JOB_HUNT = 0x0100,
    JOB_GUARD = 0x0200,
    JOB_TEMPLE = 0x1000,
    JOB_ATTACK_PRISONERS = 0x2000,
    JOB_EXPLORE = 0x4000,
};

// 1 when the job is the creature kind's main job or one of its other jobs.
int creature_likes_job(const Thing* creature, u32 job);
// One attempt at a job: 1 when the creature now does it (walks to it, or is in its state).
// A job that is no valid preference is reported, the creature's assigned job forgotten,
// and 0.
int creature_try_job(Thing* creature, u32 job);
// Walks the creature to a random free point of the TREASURE room along a route that doors
// do not bar, to take its pay on arrival (continue state 76, target_room the room): 1 when
// the walk started, 0 and nothing changed otherwise.
int walk_to_pay_room_ignoring_doors(Thing* creature, const Room* room);
// Starts destroying the enemy room on the slab of the subtile (not a portal, heart or
// bridge): the creature walks to the room's first free point and then wears its slabs down
// (state 135); the room's owner hears of it. 1 when the walk started.
int creature_try_destroy_room_at(Thing* creature, s32 stl_x, s32 stl_y);
// A door of another owner on one of the four slabs beside the creature's (tried from a
// direction drawn from game_seed, north, east, south, west in turn) or else on its own
// slab; null when none.
Thing* creature_find_enemy_door_nearby(Thing* creature);
// The same for the rooms of the four neighbouring slabs, from a random one of them.
int creature_try_destroy_adjacent_room(Thing* creature);
// The spell the creature would cast on itself now (an instance number), 0 none.
s32 creature_choose_self_spell(Thing* creature);
// creature_cast_self_spell (creature.h): once a turn before its state runs, the creature
// casts the spell creature_choose_self_spell gives, unless it is possessed, unconscious,
// frozen, idle (a state of category 0) or already busy with an instance.

// ---- The states (rows of creature_states) ----------------------------------------------
s16 process_choosing_activity(Thing* creature);      // 17
s16 process_answering_call_to_arms(Thing* creature); // 39
s16 process_attending_audience(Thing* creature);     // 52
s16 cleanup_attending_audience(Thing* creature);     // 52
s16 process_seeking_pay(Thing* creature);            // 75
s16 process_taking_pay(Thing* creature);             // 76
s16 check_taking_pay(Thing* creature);               // 76, on each step of the walk there
s16 process_answering_alarm(Thing* creature);        // 99
s16 process_waiting_at_locked_door(Thing* creature); // 108
s16 process_roaming_angrily(Thing* creature);        // 111
s16 process_hunting_enemies(Thing* creature);        // 115
s16 cleanup_hunting_enemies(Thing* creature);        // 115
s16 process_call_to_arms_arrived(Thing* creature);   // 116
s16 process_wandering_aimlessly(Thing* creature);    // 123
s16 process_destroying_enemy_room(Thing* creature);  // 135
s16 process_exploring_dungeon(Thing* creature);      // 137
