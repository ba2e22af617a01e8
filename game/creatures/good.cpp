// Least form until the hero module lands.
#include "game/creatures/good.h"

#include "game/core/structs.h"
#include "game/creatures/creature.h"

void hero_head_for_player(Thing* /*hero*/, s32 /*player*/, const MapPosition* /*pos*/) {}
void hero_head_for_position(Thing* /*hero*/, const MapPosition* /*pos*/) {}
