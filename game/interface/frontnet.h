// The network front end and lobby.
#pragma once

#include "base/types.h"

// Nonzero when the lobby marks the two as allied (or they are the same).
int lobby_players_allied(s32 player_a, s32 player_b);
// Nonzero when the chosen network service is the serial or the modem link.
int net_service_is_serial_or_modem();
// The lobby's computer-players option for free dungeons: 0 off, 1 on, 2 undecided (as
// the lobby's set-up leaves it). Only 1 makes computer opponents at level start.
int lobby_computer_players_option();
void lobby_set_computer_players_option(int option);
