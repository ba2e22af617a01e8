// Least form until training lands: only the test whether a creature may train.
#include "game/creatures/train.h"

#include "game/core/dungeon.h"
#include "game/core/structs.h"
#include "game/core/thing.h"

bool creature_can_be_trained(const Thing* creature) {
    const CreatureStats& stats = game.creature_stats[creature->model % CREATURE_KINDS_COUNT];
    if (stats.training_value == 0) return false;
    if (creature->owner < 0 || creature->owner >= DUNGEONS_COUNT) return false;
    const s32 level = creature_control_get(creature->control_number)->exp_level;
    if (level >= dungeon_get(static_cast<u32>(creature->owner))
                     ->creature_level_limit[creature->model % CREATURE_KINDS_COUNT])
        return false;
    return level < 9 || stats.grow_up_kind != 0;
}
