// Things near a map position: the nearest thing of a sort on the 3 x 3 subtiles around it.
#include "game/render/nearby.h"

#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/creatures/creature.h"
#include "game/creatures/hand.h"
#include "game/fabric/object.h"

#include <cstdlib>

namespace {

// The order the neighbours are visited in: it breaks ties between equal distances.
constexpr s32 kNearbyOffsets[9][2] = {{0, 0},   {0, -1}, {1, 0},  {0, 1}, {-1, 0},
                                      {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
// Any thing found beats this start value: its subtile is at most one step away, so each axis adds
// less than 512 map units as long as things lie in the subtile that lists them.
constexpr s32 kNearbyFar = 65535;
constexpr s32 kNearbyMapUnits = MAP_SUBTILES * 256;

template <typename Accepts> Thing* nearby_search(s32 map_x, s32 map_y, Accepts accepts) {
    // The range is tested before the division because integer division rounds toward zero: -1 /
    // 256 is 0, so a place just off the map would otherwise search around subtile 0.
    if (map_x < 0 || map_y < 0 || map_x >= kNearbyMapUnits || map_y >= kNearbyMapUnits) return nullptr;
    const s32 cx = map_x / 256, cy = map_y / 256;
    Thing* best = nullptr;
    s32 best_distance = kNearbyFar;
    for (const auto& offset : kNearbyOffsets) {
        const s32 sx = cx + offset[0], sy = cy + offset[1];
        if (sx < 0 || sy < 0 || sx >= MAP_SUBTILES || sy >= MAP_SUBTILES) continue;
        // A damaged chain (a loop, a number past the things) ends the walk.
        u32 n = mapwho_first_thing(sx, sy);
        for (s32 guard = 0; n != 0 && n < THINGS_COUNT && guard < THINGS_COUNT; ++guard) {
            Thing* t = thing_get(n);
            // The next number is taken before the filter runs, so the `continue` below still moves
            // along the chain.
            n = t->next_on_subtile;
            if (!accepts(t)) continue;
            const s32 d = std::abs(map_x - s32(t->position.x)) + std::abs(map_y - s32(t->position.y));
            // Strictly nearer, so on a tie the thing met first stays. With `<=` the last one would
            // win and the order of kNearbyOffsets would work backwards.
            if (d < best_distance) {
                best = t;
                best_distance = d;
            }
        }
    }
    return best;
}

bool nearby_is_creature(const Thing* t) {
    return t->thing_class == TCls_Creature;
}

} // namespace

s32 creature_is_own_or_held_captive(const Thing* creature, s32 player) {
    if (creature->owner == player) return 1;
    // A captive on its way somewhere has the walking state as its active one, so the state it will
    // resume is tested instead.
    const u8 state = creature->active_state == CrSt_WALKING_TO_POSITION ? creature->continue_state
                                                                        : creature->active_state;
    // The test relies on the captive states being consecutive in the enum; a state inserted
    // between these two would count as captivity as well.
    if (state < CrSt_STARTING_IMPRISONMENT || state > CrSt_BEING_TORTURED) return 0;
    // A slab is 3 x 3 subtiles, so subtile 10 lies on slab 3. Only the low three bits of the
    // slab's owner field are compared with the player.
    const SlabMapEntry* slab = slab_map_entry(thing_stl_x(creature) / 3, thing_stl_y(creature) / 3);
    return (slab->owner & 7) == player ? 1 : 0;
}

s32 creature_is_foreign_non_worker(const Thing* creature, s32 player) {
    return creature->owner != player && creature->model != CREATURE_MODEL_IMP ? 1 : 0;
}

s32 creature_is_non_worker(const Thing* creature) {
    return creature->model != CREATURE_MODEL_IMP ? 1 : 0;
}

Thing* find_nearest_creature_at(s32 map_x, s32 map_y) {
    return nearby_search(map_x, map_y, nearby_is_creature);
}

// The filter chooses the predicate once, before the search. Each predicate tests the class first,
// so the creature rules are asked only about creatures.
Thing* find_nearest_creature_at_filtered(s32 map_x, s32 map_y, s32 filter, s32 player) {
    switch (filter) {
        case NEAREST_OWN_OR_CAPTIVE:
            return nearby_search(map_x, map_y, [player](const Thing* t) {
                return nearby_is_creature(t) && creature_is_own_or_held_captive(t, player) != 0;
            });
        case NEAREST_OTHER_PLAYER_NOT_WORKER:
            return nearby_search(map_x, map_y, [player](const Thing* t) {
                return nearby_is_creature(t) && creature_is_foreign_non_worker(t, player) != 0;
            });
        case NEAREST_NOT_WORKER:
            return nearby_search(map_x, map_y, [](const Thing* t) {
                return nearby_is_creature(t) && creature_is_non_worker(t) != 0;
            });
        default: return nullptr;
    }
}

Thing* find_nearest_heart_at(s32 map_x, s32 map_y, s32 player) {
    return nearby_search(map_x, map_y, [player](const Thing* t) {
        return t->thing_class == TCls_Object && t->model == ObM_DUNGEON_HEART && t->owner == player;
    });
}

Thing* find_nearest_pickable_at(s32 map_x, s32 map_y, s32 player) {
    // No class is tested here: which things count rests wholly with thing_is_pickable_by_player.
    return nearby_search(map_x, map_y,
                         [player](Thing* t) { return thing_is_pickable_by_player(t, player) != 0; });
}
