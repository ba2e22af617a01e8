// Least form until the combat module lands.
#include "game/creatures/combat.h"

int creature_can_start_combat_now(Thing* /*creature*/) {
    return 0;
}
int creature_check_combat_or_flee(Thing* /*creature*/) {
    return 0;
}
int creature_can_fight_from_here(Thing* /*creature*/, Thing* /*target*/) {
    return 0;
}
void creature_start_door_combat(Thing* /*creature*/, Thing* /*door*/) {}
void creature_start_object_combat(Thing* /*creature*/, Thing* /*object*/) {}
