// Least form until the graveyard module lands.
#include "game/creatures/gravyard.h"

void graveyard_body_rotted(Thing* /*body*/) {}
