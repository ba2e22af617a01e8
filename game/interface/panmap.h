// The panel map.
#pragma once

#include "base/types.h"

// Recomputes the panel map's colours over a rectangle of subtiles.
void minimap_update_area(s32 x, s32 y, s32 width, s32 height);
