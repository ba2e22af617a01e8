// The open event message of a player's dungeon (the event buttons are the side panel's,
// panel.h).
#pragma once

#include "base/types.h"

// Closes the message of the dungeon's open event when it is shown and clears the open
// event.
void dungeon_open_event_close(s32 player);
