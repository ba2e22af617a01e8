// Local input into the packet, view modes and work states.
#pragma once

#include "base/types.h"

struct Player;

void input_fill_local_packet();
void check_greeting_key_sequence();
void become_floating_spirit(s32 player);
// Stores the view mode (Player offset 1106) and selects its camera at player set-up.
void init_player_view_mode(Player* player, s32 view_mode);
void set_player_view_mode(Player* player, s32 view_mode);
void set_player_work_state(Player* player, s32 work_state, s32 parameter);
void leave_query_mode(s32 player);
