// Least form until the hero module lands.
#include "game/creatures/good.h"

#include "game/core/structs.h"
#include "game/creatures/creature.h"

void hero_head_for_player(Thing* /*hero*/, s32 /*player*/, const MapPosition* /*pos*/) {}
void hero_head_for_position(Thing* /*hero*/, const MapPosition* /*pos*/) {}

int knight_is_imprisoned() {
    u32 number = u32(game.thing_class_lists[TngList_Creatures].first);
    for (u32 guard = 0; number != 0 && guard < THINGS_COUNT; guard++) {
        Thing* thing = thing_get(number);
        if (thing->model == CREATURE_MODEL_KNIGHT) {
            u8 state = thing->active_state == 14 ? thing->continue_state : thing->active_state;
            return state == 40 || state == 41;
        }
        number = thing->next_of_class;
    }
    return 0;
}
