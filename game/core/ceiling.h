// Ceiling heights: the parameters that shape the roof over open ground.
#pragma once

#include "platform/types.h"

// Sets maximum, minimum and step (and the search distance and offsets they give); 1, or 0
// with a report and nothing changed when they are not usable.
int ceiling_set_params(s32 maximum, s32 minimum, s32 step);
