// Feeds any bytes to the level-script loader as the text of LEVELS\map%05d.txt, then runs
// the script for a few turns over a small world, so that every store the parser filled
// is worked through by the run time. Nothing may reach outside a store.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/core/script.h"
#include "game/core/structs.h"

namespace {

void world_init() {
    std::memset(&game, 0, sizeof game);
    for (int i = 0; i < THINGS_USABLE; ++i) game.thing_free_list[i] = static_cast<u16>(i + 1);
    game.hero_player_number = 4;
    game.neutral_player_number = 5;
    for (int p = 0; p < PLAYERS_COUNT; ++p) game.players[p].player_number = static_cast<u8>(p);
    game.players[0].player_flags = PLF_IN_USE;
    for (u16 a = 1; a <= 4; ++a) {
        ActionPoint& apt = game.action_points[a];
        apt.flags = APF_IN_USE;
        apt.x = static_cast<u16>(a * 2560);
        apt.y = static_cast<u16>(a * 2560);
        apt.range = 768;
        apt.index = a;
    }
    Thing* gate = thing_alloc(0);
    gate->thing_class = TCls_Object;
    gate->model = 49;
    gate->object_number = 1;
    gate->position = MapPosition{12000, 12000, 0};
    thing_add_to_class_list(gate, thing_class_list_for(TCls_Object));
    Thing* heart = thing_alloc(0);
    heart->thing_class = TCls_Object;
    heart->model = 5;
    heart->position = MapPosition{20000, 20000, 0};
    thing_add_to_class_list(heart, thing_class_list_for(TCls_Object));
    game.dungeons[0].heart_thing = heart->index;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 70000) return 0;
    world_init();
    script_stores_reset();
    load_level_script_text(reinterpret_cast<const char*>(data), static_cast<s32>(size));
    for (int turn = 0; turn < 40; ++turn) {
        game.GameTurn = static_cast<u32>(turn);
        // Some variables change so that conditions come true.
        game.dungeons[0].gold_total = turn * 100;
        if (turn == 20) game.players[0].victory_state = 0;
        script_process_turn_body();
        action_points_update_body();
    }
    return 0;
}
