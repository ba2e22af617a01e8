// Creature needs.
#pragma once

#include "platform/types.h"

struct Thing;

void process_creature_needs(Thing* creature);
