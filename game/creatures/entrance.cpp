// Least form until the entrance module lands: the creature pool is kept exactly.
#include "game/creatures/entrance.h"

#include "game/core/structs.h"

void compute_dungeon_attraction_scores() {}
int compute_generation_intervals() {
    return 1;
}

void creature_pool_add(s32 kind, s32 number, u8 keep_unlimited) {
    if (kind < 0 || kind >= CREATURE_KINDS_COUNT) return;
    s32 entry = game.creature_pool[kind];
    if (keep_unlimited && entry == -1) return;
    if (number == -1 || number == 0 || entry == -1) {
        game.creature_pool[kind] = number;
    } else {
        game.creature_pool[kind] = entry + number;
    }
}
