// Least form until the trap module lands.
#include "game/fabric/trap.h"

TrapKindInfo trap_kind_info[TRAP_KINDS_COUNT];

Thing* find_trap_on_slab(s32 /*slb_x*/, s32 /*slb_y*/) {
    return nullptr;
}
Thing* find_trap_at(s32 /*stl_x*/, s32 /*stl_y*/) {
    return nullptr;
}
void trap_delete(Thing* /*trap*/) {}
void trap_update(Thing* /*trap*/) {}
int trap_is_ready(const Thing* /*trap*/) {
    return 0;
}
