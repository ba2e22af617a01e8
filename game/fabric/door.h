// Doors: the door kind table and the door services the game core calls.
#pragma once

#include "base/types.h"
#include "game/core/dungeon.h" // DOOR_KINDS_COUNT (rows 1..4 used)

struct Thing;

// Per orientation (0 walls east and west, 1 north and south).
struct DoorKindOrientation {
    s16 slab_kind;
    s16 health;
    s16 field_4;
    s16 opening_speed;
};
struct DoorKindInfo {
    DoorKindOrientation orientation[2];
};
extern DoorKindInfo door_kind_info[DOOR_KINDS_COUNT];

void door_destroy(Thing* door);
void door_lock(Thing* door);
void door_unlock(Thing* door);
// 0 walls east and west, 1 walls north and south, 255 when a door cannot stand there.
u8 door_orientation_for_slab(s32 player, s32 stl_x, s32 stl_y);
s32 door_update(Thing* door);
Thing* find_door_at(s32 stl_x, s32 stl_y);
int player_has_door_of_kind(s32 door_kind, s32 player);
void zoom_to_next_door_of_kind(s32 door_kind, s32 player);
