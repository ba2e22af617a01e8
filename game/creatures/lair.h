// Lairs.
#pragma once

#include "platform/types.h"

struct Thing;
struct Room;

void creature_remove_lair_from_room(Thing* creature, Room* room);
