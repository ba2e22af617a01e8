// The data tables file is outside input: any text is read or refused whole, never
// overrun, and the statistics corrections and scores take whatever it stored.
#include "game/core/inits.h"
#include "game/core/structs.h"
#include "game/core/tables.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= DATA_TABLES_BUFFER_SIZE) return 0;
    static u8 before[sizeof(CreatureStats) * CREATURE_KINDS_COUNT];
    std::memcpy(before, game.creature_stats, sizeof before);
    const int r = data_tables_parse(data, static_cast<u32>(size));
    if (r != 0 && r != 1) std::abort();
    // A refused text changes no table.
    if (r == 0 && std::memcmp(before, game.creature_stats, sizeof before) != 0) std::abort();
    creature_stats_fix();
    creature_scores_init();
    for (const CreatureStats& s : game.creature_stats) {
        if (s.grow_up_kind > 30 || s.rebirth_level > 10 || s.sleep_until_health < s.heal_requirement) std::abort();
        for (int i = 0; i < 10; ++i)
            if ((s.learned_instance[i] != 0) != (s.learned_at_level[i] >= 1 && s.learned_at_level[i] <= 10))
                std::abort();
    }
    // Research lists only grow within their bounds.
    for (const Dungeon& d : game.dungeons)
        if (d.research_count > RESEARCH_ITEMS_MAX) std::abort();
    return 0;
}
