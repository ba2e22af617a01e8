// Stand-ins for services that thing creation and the shared tools need and that no
// other module provides yet. Each block names the module it belongs to; move it there
// when that module is written (and delete it here).
#pragma once

#include "base/types.h"
#include "game/core/game.h"
#include "game/core/position.h"
#include "game/core/setup.h"

struct Thing;

// The remap tables and object model defaults live in the game-data initialisation, the
// creature statistics view and the gold constants in the data tables module.
#include "game/core/inits.h"
#include "game/core/tables.h"

// ---- Belongs to the renderer ------------------------------------------------------------

// The active sprite set (chosen by the view kind); sets 2 and 3 use the second remap table.
extern u8 active_sprite_set;

// The map model, map occupancy, slab placement and the ceiling heights that thing
// creation uses live in their own modules.
#include "game/core/ceiling.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/slab.h"
