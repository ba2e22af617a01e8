// Least form until the needs module lands.
#include "game/creatures/moodneed.h"

void process_creature_needs(Thing* /*creature*/) {}
