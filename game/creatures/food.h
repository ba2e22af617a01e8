// Chickens and feeding.
#pragma once

#include "base/types.h"

struct Thing;

void creature_eat_chicken(Thing* creature, Thing* chicken);
void destroy_chicken(Thing* chicken);
// 1 when the chicken was freed from its owner's garden (its place there given back).
int chicken_leave_garden(Thing* chicken);
