// Least form until the temple module lands: what the temple gives for an object is not yet
// counted.
#include "game/creatures/temple.h"

void temple_absorb_object(Thing* /*object*/, s32 /*temple_owner*/) {}
