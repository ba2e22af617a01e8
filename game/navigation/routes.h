// Routes of the creatures: the route record every creature-control record holds.
#pragma once

#include "base/types.h"

VORLAK_PACKED_BEGIN

// The 102-byte route of a creature, kept inside its CreatureControl record. Its fields
// belong to the route code; until it is written the record is carried as bytes.
struct CreatureRoute {
    u8 bytes[102];
};

VORLAK_PACKED_END

static_assert(sizeof(CreatureRoute) == 102);

// Builds the whole navigation byte map and mesh from the current map.
void nav_map_build();
// Nonzero when the navigation map has the lava bit (0x10) at the subtile.
int nav_subtile_is_lava(s32 stl_x, s32 stl_y);
