// Creature combat.
#pragma once

#include "base/types.h"

struct Thing;

int creature_can_start_combat_now(Thing* creature);
int creature_check_combat_or_flee(Thing* creature);
// Whether the creature can fight the target from where it stands.
int creature_can_fight_from_here(Thing* creature, Thing* target);
void creature_start_door_combat(Thing* creature, Thing* door);
void creature_start_object_combat(Thing* creature, Thing* object);
