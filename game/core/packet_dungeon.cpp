// The dungeon-control actions by work state: least form until they land (the pointer in
// the dungeon view does nothing yet).
#include "game/core/packet.h"

void packet_dungeon_actions(s32 /*player_number*/) {}
