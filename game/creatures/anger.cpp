// Least form until the anger module lands.
#include "game/creatures/anger.h"

void creature_change_anger(Thing* /*creature*/, s32 /*anger_kind*/, s32 /*amount*/) {}
int creature_is_angry(Thing* /*creature*/) {
    return 0;
}
