// Creature needs.
#pragma once

#include "base/types.h"

struct Thing;

void process_creature_needs(Thing* creature);
