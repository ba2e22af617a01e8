// Lairs.
#pragma once

#include "base/types.h"

struct Thing;
struct Room;

void creature_remove_lair_from_room(Thing* creature, Room* room);
