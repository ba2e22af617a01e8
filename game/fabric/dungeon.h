// Dungeon services of the keepers: gold, areas, the per-turn dungeon update, camera
// proximity and revealing the whole map.
#pragma once

#include "base/types.h"
#include "game/core/position.h"
// What a keeper sees of the map (reveal_area_reachable_from at level start).
#include "game/fabric/visibility.h"

struct Thing;

int dungeon_random_position(s32 player, u8 explored, Thing* thing, MapPosition* out_pos);
// 0 for an amount of 0; short of gold: -1 with the strict flag, else all there is.
s32 dungeon_take_gold(s32 player, s32 amount, u8 strict);
void dungeons_count_area();
// A keeper's claimed area (TOTAL_AREA) grows or shrinks by n slabs, never below 0; nothing
// for the neutral player.
void dungeon_add_claimed_area(s32 player, s32 n);
void dungeon_remove_claimed_area(s32 player, s32 n);
void dungeons_update();
s32 find_appropriate_dungeon(Thing* hero);
// Nonzero for levels 100 to 105.
int is_bonus_level(s32 level_number);
// 1 when the camera of a human player in the game is within 6144 units (chessboard).
int position_near_any_player_camera(const MapPosition* pos);
// Nonzero when the player's camera is within 11520 units (chessboard).
int position_near_player_camera(s32 player, const MapPosition* pos);
void reveal_map_to_player(s32 player);
