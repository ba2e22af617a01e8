// Least form until the computer player module lands: records are cleared, no turn runs.
#include "game/computer/compturn.h"

#include <cstring>

#include "game/core/structs.h"

void computer_player_set_assist_type(s32 /*player*/, s32 /*assist_choice*/) {}
void computer_player_setup(s32 /*player*/, s32 /*computer_type*/) {}
void computer_players_init() {
    std::memset(game.computer_tasks, 0, sizeof(game.computer_tasks));
}
void computer_players_process() {}
void computer_players_restore() {}

int dungeon_toggle_computer_assist(s32 dungeon_number) {
    if (dungeon_number >= 0 && dungeon_number < DUNGEONS_COUNT)
        game.dungeons[dungeon_number].dungeon_flags ^= DGF_COMPUTER_ASSIST;
    return 1;
}
