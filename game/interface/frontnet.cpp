// Least form until the network front end module lands.
#include "game/interface/frontnet.h"

int lobby_players_allied(s32 player_a, s32 player_b) {
    return player_a == player_b;
}
int net_service_is_serial_or_modem() {
    return 0;
}

namespace {
int computer_players_option = 2;
} // namespace

int lobby_computer_players_option() {
    return computer_players_option;
}
void lobby_set_computer_players_option(int option) {
    computer_players_option = option;
}
