// Graveyards.
#pragma once

#include "base/types.h"

struct Thing;

void graveyard_body_rotted(Thing* body);
