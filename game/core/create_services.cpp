#include "game/core/create_services.h"

#include "game/core/structs.h"

// ---- Renderer -----------------------------------------------------------------------

u8 active_sprite_set;
