// Creature instances (timed actions) and player instances.
#pragma once

#include "base/types.h"

struct Thing;
struct Player;

constexpr int CREATURE_INSTANCES_COUNT = 48;

// A row of the creature instance table.
struct CreatureInstanceInfo {
    s32 time;
    s32 time_possessed;
    s32 action_time;
    s32 action_time_possessed;
    s32 reset_time;
    s32 reset_time_possessed;
    u8 animation_slot;
    u8 repeat;
    u16 visible_turns;
    u8 instant;        // fires at once at a target found by the primary target type
    u8 repeating;      // restarts while the button is held
    u8 primary_target; // 1..8
};
extern CreatureInstanceInfo creature_instances[CREATURE_INSTANCES_COUNT];

int creature_has_instance(Thing* creature, s32 instance);
int creature_instance_is_ready(Thing* creature, s32 instance);
void creature_process_instance(Thing* creature);
void instance_set_on_creature(Thing* creature, s32 instance, Thing* target);
void process_player_instance(Player* player);
void set_player_instance(Player* player, s32 instance, u8 forced);
