// The event buttons of a dungeon and the open event message of a player's dungeon.
#pragma once

#include "base/types.h"

struct Dungeon;

// Closes the message of the dungeon's open event when it is shown and clears the open
// event.
void dungeon_open_event_close(s32 player);
// Moves each of the dungeon's event buttons with an empty slot in front of it one slot
// toward slot 0.
void event_buttons_settle_step(Dungeon* dungeon);
