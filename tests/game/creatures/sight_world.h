// A small world made in code for the turning, sight and visibility tests: slabs drawn as
// text (their kinds and owners in the slab map, and for the line tests the columns of the
// subtiles), creatures made on it with their control records and kind statistics.
#pragma once

#include "game/core/column.h"
#include "game/core/inits.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/place.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tables.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/navigation/routes.h"
#include "tests/game/core/installed_tree.h"
#include "tests/game/core/map_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace sight_world {

constexpr u8 KIND_DOOR = 42;

// Every slab rock owned by the neutral player, every subtile a floor of one cube under a
// ceiling of 8; the data tables file of data/ read through the game's reader.
inline void reset() {
    map_test::world_reset();
    columns_reset();
    pools_clear();
    my_player_number = 0;
    graphic_remap_tables_init();
    map_test::fill_slabs(SlK_ROCK, 5);
    for (s32 y = 0; y < MAP_SUBTILES; ++y)
        for (s32 x = 0; x < MAP_SUBTILES; ++x) {
            map_test::put_column(x, y, {1});
            map_element_set_ceiling(map_element_at(x, y), 8);
        }
    const std::string tables = installed_tree::source("creature.txt");
    data_tables_parse(reinterpret_cast<const u8*>(tables.data()), static_cast<u32>(tables.size()));
}

// The byte map of routes, filled from the map as it stands (the lava bits of the walks).
inline void fill_nav_map() {
    for (s32 y = 0; y < MAP_SUBTILES; ++y)
        for (s32 x = 0; x < MAP_SUBTILES; ++x) game.nav_map[y * MAP_SUBTILES + x] = nav_map_value_at(x, y);
}

// The slab kind and owner of a drawn character:
//   # rock  . earth  $ gold  , path  = lava  ~ water  a b claimed ground of player 0 / 1
//   A B wall of player 0 / 1  0 heart floor of player 0  D E door of player 0 / 1
inline void kind_of(char c, u8* kind, u8* owner) {
    *owner = 5;
    switch (c) {
        case '#': *kind = SlK_ROCK; break;
        case '.': *kind = SlK_EARTH; break;
        case '$': *kind = SlK_GOLD; break;
        case ',': *kind = SlK_PATH; break;
        case '=': *kind = SlK_LAVA; break;
        case '~': *kind = SlK_WATER; break;
        case 'a':
            *kind = SlK_CLAIMED;
            *owner = 0;
            break;
        case 'b':
            *kind = SlK_CLAIMED;
            *owner = 1;
            break;
        case 'A':
            *kind = SlK_WALL_A;
            *owner = 0;
            break;
        case 'B':
            *kind = SlK_WALL_A;
            *owner = 1;
            break;
        case '0':
            *kind = 26;
            *owner = 0;
            break; // the heart's floor
        case 'D':
            *kind = KIND_DOOR;
            *owner = 0;
            break;
        case 'E':
            *kind = KIND_DOOR;
            *owner = 1;
            break;
        default: *kind = SlK_ROCK; break;
    }
}

// Writes the rows into the slab map with their top-left character at slab (x0, y0). The
// subtiles get the columns of their kinds, and the map flags placement gives them: rock,
// earth, gold and walls stand 5 cubes high, lava is one cube of lava, the rest a floor of
// one cube.
inline void draw(s32 x0, s32 y0, const std::vector<std::string>& rows) {
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const s32 sx = x0 + static_cast<s32>(c), sy = y0 + static_cast<s32>(r);
            u8 kind = 0, owner = 0;
            kind_of(rows[r][c], &kind, &owner);
            SlabMapEntry* slab = slab_map_entry(sx, sy);
            slab->kind = kind;
            slab->owner = owner;
            const u8 flags = slab_kind_raised_flags(kind);
            for (s32 y = 3 * sy; y < 3 * sy + 3; ++y)
                for (s32 x = 3 * sx; x < 3 * sx + 3; ++x) {
                    if (kind == SlK_LAVA)
                        map_test::put_column(x, y, {CUBE_LAVA_A});
                    else if (flags & 0x29)
                        map_test::put_column(x, y, {1, 1, 1, 1, 1});
                    else
                        map_test::put_column(x, y, {1});
                    MapElement* e = map_element_at(x, y);
                    e->flags = slab_subtile_flags(kind, map_element_column(e));
                    map_element_set_ceiling(e, 8);
                }
        }
}

// The centre of a subtile on the floor of one cube.
inline MapPosition subtile_centre(s32 x, s32 y, s32 z = 256) {
    return MapPosition{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), static_cast<u16>(z)};
}

// A creature of the kind and owner at the position, on the map, in its owner's list and
// in its start state.
inline Thing* creature(u8 model, s8 owner, const MapPosition& at) {
    Thing* t = thing_alloc(0);
    CreatureControl* cctrl = creature_control_alloc();
    if (t == nullptr || cctrl == nullptr) return nullptr;
    t->in_use_flags |= TF_IN_USE;
    t->thing_class = TCls_Creature;
    t->owner = owner;
    t->model = model;
    t->control_number = cctrl->index;
    t->footprint = 128;
    t->height = 256;
    t->collision_width = 128;
    t->collision_height = 256;
    t->position = at;
    mapwho_place_thing(t);
    t->floor_height = static_cast<u16>(get_floor_height_at(&t->position));
    add_creature_to_corvo_list(t);
    creature_set_start_state(t);
    return t;
}

inline bool slab_revealed(s32 sx, s32 sy, s32 player) {
    return subtile_revealed_to(3 * sx, 3 * sy, player);
}

} // namespace sight_world
