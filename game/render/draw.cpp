// Least form until the draw module lands: nothing is found near a position.
#include "game/render/draw.h"

Thing* find_nearest_creature_at(s32 /*map_x*/, s32 /*map_y*/) {
    return nullptr;
}
Thing* find_nearest_creature_at_filtered(s32 /*map_x*/, s32 /*map_y*/, s32 /*filter*/, s32 /*player*/) {
    return nullptr;
}
Thing* find_nearest_heart_at(s32 /*map_x*/, s32 /*map_y*/, s32 /*player*/) {
    return nullptr;
}
Thing* find_nearest_pickable_at(s32 /*map_x*/, s32 /*map_y*/, s32 /*player*/) {
    return nullptr;
}
void chat_message_add(s32 /*player*/, const char* /*text*/) {}
void chat_messages_expire() {}
