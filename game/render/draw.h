// Things near a map position, and the on-screen chat messages.
#pragma once

#include "base/types.h"

struct Thing;

// Filters of find_nearest_creature_at_filtered.
enum : u8 {
    NEAREST_OWN_OR_CAPTIVE = 0,
    NEAREST_OTHER_PLAYER_NOT_WORKER = 1,
    NEAREST_NOT_WORKER = 2,
};

Thing* find_nearest_creature_at(s32 map_x, s32 map_y);
Thing* find_nearest_creature_at_filtered(s32 map_x, s32 map_y, s32 filter, s32 player);
Thing* find_nearest_heart_at(s32 map_x, s32 map_y, s32 player);
Thing* find_nearest_pickable_at(s32 map_x, s32 map_y, s32 player);
void chat_message_add(s32 player, const char* text);
void chat_messages_expire();
