// Chickens and feeding.
#pragma once

#include "base/types.h"

struct Thing;

void creature_eat_chicken(Thing* creature, Thing* chicken);
void destroy_chicken(Thing* chicken);
