// Least form until the network front end module lands.
#include "game/interface/frontnet.h"

int lobby_players_allied(s32 player_a, s32 player_b) {
    return player_a == player_b;
}
int net_service_is_serial_or_modem() {
    return 0;
}
