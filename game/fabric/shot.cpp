// Least form until the shot module lands.
#include "game/fabric/shot.h"

ShotKindInfo shot_kind_info[SHOT_KINDS_COUNT];

Thing* shot_fire(Thing* /*firing*/, Thing* /*target*/, s32 /*shot_kind*/, s32 /*level*/, s32 /*hit_type*/) {
    return nullptr;
}
void shot_alarm_call_creatures(Thing* /*shot*/) {}
s32 shot_boulder_update(Thing* /*shot*/) {
    return 0;
}
void shot_find_zap_target(Thing* /*shot*/) {}
void shot_lightning_strike_bolts(Thing* /*shot*/) {}
void shot_lightning_zap_update(Thing* /*shot*/) {}
void shot_null_update(Thing* /*shot*/) {}
void shot_push_things_away(Thing* /*shot*/) {}
