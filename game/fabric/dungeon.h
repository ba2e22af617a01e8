// The dungeons of the keepers: the per-turn dungeon update (who has won and who has lost,
// the timed powers, creature generation, pay day and the creatures held in the hands),
// each dungeon's ground counters, the taking of gold from a dungeon, a random place in it,
// the dungeon that heroes head for, camera proximity and revealing the whole map.
//
// The dungeon heart (object model 5) beats faster as it loses health and regenerates; with
// its health gone it plays its destruction, the dungeon's creatures flee or die, the heart
// room crumbles, and the dungeon falls: its claimed ground reverts to neutral path ring by
// ring around where the heart stood.
#pragma once

#include "base/types.h"
#include "game/core/position.h"
// What a keeper sees of the map (reveal_area_reachable_from at level start).
#include "game/fabric/visibility.h"

struct Thing;

// Once a turn, after the rooms. Its steps, in order: the win check (network games), the
// loss check, the fall of the dungeons whose heart was destroyed, the timed powers and the
// end of Armageddon, creature generation, pay day, the hand.
void dungeons_update();

// A random place of the player's explored (explored 1) or unexplored (0) wander points,
// at the corner of the point's subtile (z not set): 1 when found, 0 for an empty list. The
// neutral player has none: reported, 0.
int dungeon_random_position(s32 player, u8 explored, Thing* thing, MapPosition* out_pos);
// Takes gold from the dungeon, its reserve first, then the hoards of its treasure rooms in
// list order: the amount taken, 0 for an amount of 0. Short of gold: -1 when the gold must
// be afforded, else all there is. Hoards that hold less than the books say: reported, -1,
// and what was taken stays taken. The local keeper hears that its gold fell below 1000.
s32 dungeon_take_gold(s32 player, s32 amount, u8 must_afford);
// The wage of one of the dungeon's creatures: its kind's pay raised by 35 % a level (to the
// top level), halved while the dungeon tortures its kind.
s32 dungeon_creature_wage(const Dungeon* dungeon, const Thing* creature);

// The ground counters. TOTAL_AREA (claimed_area) counts the claimed and the room slabs of
// the dungeon, room_area its room slabs; neither goes below 0 and nothing changes for the
// neutral player. Removing room ground removes claimed ground too.
void dungeons_count_area();
void dungeon_add_claimed_area(s32 player, s32 n);
void dungeon_remove_claimed_area(s32 player, s32 n);
void dungeon_add_room_area(s32 player, s32 n);
void dungeon_remove_room_area(s32 player, s32 n);

// The player (0..4) whose dungeon heroes and tunnellers head for: the first other player
// in use whose rating is the greatest (a positive rating counts as 0), -1 when there is no
// other player in use.
s32 find_appropriate_dungeon(Thing* hero);

// Nonzero for levels 100 to 105.
int is_bonus_level(s32 level_number);
// 1 when the camera of a human player in the game is within 6144 units (chessboard).
int position_near_any_player_camera(const MapPosition* pos);
// Nonzero when the player's camera is within 11520 units (chessboard).
int position_near_player_camera(s32 player, const MapPosition* pos);
// reveal_map_to_player: specials.h.

// ---- The heart and the fall ------------------------------------------------------------

// The heart object's routine (the object model table's row 5): its health, regeneration
// and size, its destruction once the health is gone, and its beat. 1, or 0 when the heart
// was deleted (the end of its destruction).
s32 object_update_dungeon_heart(Thing* heart);
// The beat's step count k of a sweep for the heart's health: 18 at full health down to 4
// at none, and never below 1 (health below 0 or above the maximum included).
s32 dungeon_heart_beat_steps(s32 health, s32 max_health);
// Once a turn from the dungeon update: on even turns every falling dungeon's ring grows and
// the claimed ground of its new ring reverts to neutral path.
void fallen_dungeons_update();
// One falling dungeon's ring step (the player's fall_ring not 0), even turns only.
void fallen_dungeon_update(s32 player);
// One slab of the fall: on the map and owned by the player, its door is destroyed; claimed
// ground becomes neutral path, with the walls it held up, its traps and its area.
void dungeon_revert_slab(s32 slb_x, s32 slb_y, s32 player);
