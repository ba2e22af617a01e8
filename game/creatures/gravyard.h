// Graveyards.
#pragma once

#include "platform/types.h"

struct Thing;

void graveyard_body_rotted(Thing* body);
