// The network front end and lobby.
#pragma once

#include "base/types.h"

// Nonzero when the lobby marks the two as allied (or they are the same).
int lobby_players_allied(s32 player_a, s32 player_b);
// Nonzero when the chosen network service is the serial or the modem link.
int net_service_is_serial_or_modem();
