// Least form until the lair module lands.
#include "game/creatures/lair.h"

void creature_remove_lair_from_room(Thing* /*creature*/, Room* /*room*/) {}
