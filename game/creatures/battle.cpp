// Least form until the battle module lands.
#include "game/creatures/battle.h"

#include <cstring>

#include "game/core/structs.h"

void battle_clear_all() {
    std::memset(game.battles, 0, sizeof(game.battles));
}
void battle_zoom_to(Player* /*player*/, s32 /*battle_number*/) {}
void battle_add_fighters(Thing* /*fighter*/, Thing* /*enemy*/) {}
void battle_leave(Thing* /*fighter*/) {}
void battle_leave_if_in_one(Thing* /*fighter*/) {}
