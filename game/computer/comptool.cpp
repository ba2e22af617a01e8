// Least form until the computer tools module lands.
#include "game/computer/comptool.h"

#include "game/core/tools.h"

s32 apply_game_action(s32 /*player*/, s32 action, s32 /*param1*/, s32 /*param2*/, s32 /*param3*/) {
    if (action < 1 || action > 26) {
        report_error("comptool", __LINE__, "UNKNOWN GAME ACTION -%d", int(action));
        return 0;
    }
    return 0;
}
