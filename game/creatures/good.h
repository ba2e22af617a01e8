// Heroes.
#pragma once

#include "base/types.h"
#include "game/core/position.h"

struct Thing;

void hero_head_for_player(Thing* hero, s32 player, const MapPosition* pos);
void hero_head_for_position(Thing* hero, const MapPosition* pos);
