// Level and player start: clearing the world, loading the level `level_number`, setting up
// the hero player and each player with its view, light, cameras and revealed ground, and
// the work after the level files are in. A level is started by, in this order:
// level_start_init, player_setup for every player in the game, level_start_after_load and
// player_wander_points_init_all (netsync_level_start does this for every kind of game).
#pragma once

#include "base/types.h"

struct Player;
struct Thing;

void level_start_init();
void world_reset_for_level();
// The same, except that each player keeps its dungeon number, player kind, in-use flag
// and left flag.
void world_reset_keep_players();
void hero_player_set(s32 player_number);
void hero_heart_find();
void player_heart_find(s32 player_number);
void player_setup(s32 player_number, u8 no_reveal = 0);
void player_light_create(s32 player_number);
void player_reveal_map(s32 player_number);
void level_start_after_load();
// The lobby's computer opponents: every player not in use that owns a dungeon heart
// becomes a computer player of type 0.
void computer_opponents_setup();
void trap_arm_all();
// The first state of a level-placed creature: a prison, torture or guard-post room's own
// state for a creature of a dungeon standing in one, else its start state.
void creature_init_state_by_room(Thing* creature);
// creature_init_state_by_room for every creature.
void creature_first_states_by_room();
void player_wander_points_init_all();
void anim_texture_pointers_init();
void dig_marks_rebuild(s32 player_number);

// The CD track of a level's music: (level - 1) mod 4 + 3, the remainder taking the sign
// of the dividend (level 0 gives 2).
s32 level_music_track_for(s32 level);
// The music table: the disc's audio tracks 2 to 7 hold the music (track 1 is the data
// track). A level's music number (SET_MUSIC) is one of them, or 0 for none.
constexpr s32 LEVEL_MUSIC_FIRST_TRACK = 2;
constexpr s32 LEVEL_MUSIC_LAST_TRACK = 7;
constexpr bool level_music_number_valid(s32 number) {
    return number == 0 || (number >= LEVEL_MUSIC_FIRST_TRACK && number <= LEVEL_MUSIC_LAST_TRACK);
}
// The hand light of a player (Player offset 1120).
u16 player_hand_light(const Player* player);
