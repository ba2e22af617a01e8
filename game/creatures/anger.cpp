// Least form until the anger module lands.
#include "game/creatures/anger.h"

#include "game/core/structs.h"
#include "game/core/thing.h"

void creature_change_anger(Thing* /*creature*/, s32 /*anger_kind*/, s32 /*amount*/) {}
int creature_is_angry(Thing* /*creature*/) {
    return 0;
}
// Every anger level set to the level (0 in every use): no longer angry, no longer counted
// among its dungeon's annoyed creatures. Least form until the levels' thresholds land.
void creature_clear_anger(Thing* creature, s32 level) {
    CreatureControl* cctrl = creature_control_get(creature->control_number);
    if ((cctrl->anger_flags & 0x01) && creature->owner >= 0 && creature->owner < 5) {
        Dungeon* dungeon = dungeon_get(static_cast<u32>(creature->owner));
        if (dungeon->creatures_annoyed > 0) dungeon->creatures_annoyed = static_cast<u16>(dungeon->creatures_annoyed - 1);
    }
    for (s32 kind = 0; kind < 4; ++kind) cctrl->anger_levels[kind] = static_cast<u32>(level < 0 ? 0 : level);
    cctrl->anger_flags = 0;
}
