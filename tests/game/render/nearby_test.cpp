// Things near a map position: the fixed tie-breaks, the map's edges and the filters the
// packet actions pass, on a map built in code.
#include "game/render/nearby.h"

#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/creatures/creature.h"
#include "game/fabric/object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

class NearbySearch : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        game.neutral_player_number = 5;
        game.hero_player_number = 4;
        next_ = 1;
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }

    // A thing at (x, y) in map units, put at the head of its subtile's chain.
    Thing* put(u8 thing_class, u8 model, s8 owner, s32 x, s32 y) {
        Thing* t = &game.things[next_];
        t->index = u16(next_++);
        t->in_use_flags = TF_IN_USE;
        t->thing_class = thing_class;
        t->model = model;
        t->owner = owner;
        t->position = MapPosition{u16(x), u16(y), 0};
        mapwho_place_thing(t);
        return t;
    }
    Thing* creature(s8 owner, s32 x, s32 y, u8 model = 1) { return put(TCls_Creature, model, owner, x, y); }

    u16 next_ = 1;
};

TEST_F(NearbySearch, TiesGoToTheCentreThenTheNeighbourOrderThenTheChain) {
    // The position lies on the corner of subtile (10, 10): x = 2560, y = 2560.
    const s32 px = 10 * 256, py = 10 * 256;
    struct Case {
        const char* what;
        s32 first_x, first_y;   // placed first (later in its subtile's chain)
        s32 second_x, second_y; // placed second (earlier in its chain)
        bool first_wins;
    } cases[] = {
        {"centre before the neighbour (-1, 0) at the same distance", px + 40, py, px - 40, py, true},
        {"centre before the neighbour (0, -1) at the same distance", px, py + 40, px, py - 40, true},
        {"neighbour (0, -1) before (-1, 0)", px - 40, py, px, py - 40, false},
        {"neighbour (0, -1) before (-1, -1)", px + 3, py - 40, px - 3, py - 40, true},
        {"same subtile: the one earlier in the chain", px + 30, py + 10, px + 10, py + 30, false},
        {"a nearer thing wins whatever the order", px - 10, py - 10, px + 30, py + 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Thing* first = creature(0, c.first_x, c.first_y);
        Thing* second = creature(0, c.second_x, c.second_y);
        EXPECT_EQ(find_nearest_creature_at(px, py), c.first_wins ? first : second);
    }
}

// Each pair of neighbours next to each other in the visiting order, at the same distance
// from the middle of subtile (10, 10): the one visited first wins, whichever was placed
// first (so any two neighbours swapped in the order fail one case).
TEST_F(NearbySearch, EachNeighbourBeforeTheNextInTheOrder) {
    constexpr s32 kOrder[9][2] = {{0, 0},   {0, -1}, {1, 0},  {0, 1}, {-1, 0},
                                  {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const s32 px = 10 * 256 + 128, py = 10 * 256 + 128;
    // A point of the neighbour at distance d: along the axis for a side, half and half for
    // a corner, split over both axes for the centre.
    auto point = [&](const s32* offset, s32 d) {
        if (offset[0] == 0 && offset[1] == 0) return std::pair<s32, s32>{px + d / 2, py + d - d / 2};
        if (offset[0] == 0 || offset[1] == 0)
            return std::pair<s32, s32>{px + offset[0] * d, py + offset[1] * d};
        return std::pair<s32, s32>{px + offset[0] * (d / 2), py + offset[1] * (d - d / 2)};
    };
    for (s32 i = 0; i + 1 < 9; ++i) {
        SCOPED_TRACE(i);
        SetUp();
        auto is_corner = [](const s32* o) { return o[0] != 0 && o[1] != 0; };
        const s32 d = is_corner(kOrder[i]) || is_corner(kOrder[i + 1]) ? 300 : 200;
        const auto [ex, ey] = point(kOrder[i], d);
        const auto [lx, ly] = point(kOrder[i + 1], d);
        ASSERT_EQ(ex / 256 - 10, kOrder[i][0]);
        ASSERT_EQ(ey / 256 - 10, kOrder[i][1]);
        ASSERT_EQ(lx / 256 - 10, kOrder[i + 1][0]);
        ASSERT_EQ(ly / 256 - 10, kOrder[i + 1][1]);
        for (const bool later_placed_first : {true, false}) {
            SetUp();
            if (later_placed_first) creature(0, lx, ly);
            Thing* earlier = creature(0, ex, ey);
            if (!later_placed_first) creature(0, lx, ly);
            EXPECT_EQ(find_nearest_creature_at(px, py), earlier) << later_placed_first;
        }
    }
}

TEST_F(NearbySearch, NoWrapAtTheMapsEdges) {
    // Subtile (255, 9) is where column -1 of row 10 would land with a wrapped index, and it is
    // nearer to (5, 2565) than the search's limit.
    creature(0, 255 * 256 + 10, 9 * 256 + 250);
    EXPECT_EQ(find_nearest_creature_at(5, 10 * 256 + 5), nullptr);
    // Column 255's right neighbour is not column 0 of the same row.
    creature(0, 10, 255 * 256 + 10);
    EXPECT_EQ(find_nearest_creature_at(255 * 256 + 250, 255 * 256 + 10), nullptr);
    // Positions outside the map find nothing.
    EXPECT_EQ(find_nearest_creature_at(-1, 10), nullptr);
    EXPECT_EQ(find_nearest_creature_at(10, 65536), nullptr);
    // A thing on column 0 is found from column 1.
    Thing* near_edge = creature(0, 200, 10 * 256 + 5);
    EXPECT_EQ(find_nearest_creature_at(256 + 5, 10 * 256 + 5), near_edge);
}

TEST_F(NearbySearch, ADamagedChainEndsTheWalk) {
    Thing* a = creature(0, 3000, 3000);
    Thing* b = creature(0, 3010, 3010); // b, then a in the chain
    a->next_on_subtile = a->index;      // a loop
    EXPECT_EQ(find_nearest_creature_at(3005, 3005), b);
    a->next_on_subtile = 4000; // past the things
    EXPECT_EQ(find_nearest_creature_at(2995, 2995), a);
}

TEST_F(NearbySearch, ClassesFiltersAndOwners) {
    const s32 px = 20 * 256 + 128, py = 20 * 256 + 128;
    struct Case {
        const char* what;
        u8 thing_class, model;
        s8 owner;
        u8 state, continue_state;
        u8 slab_owner; // of the slab under the thing
        s32 search;    // -1 any creature, -2 heart, -3 pickable, else the filter
        s32 player;
        bool found;
    } cases[] = {
        {"any creature", TCls_Creature, 1, 2, 0, 0, 0, -1, 0, true},
        {"an object is no creature", TCls_Object, 1, 2, 0, 0, 0, -1, 0, false},
        {"own", TCls_Creature, 1, 0, 0, 0, 5, NEAREST_OWN_OR_CAPTIVE, 0, true},
        {"foreign, free", TCls_Creature, 1, 1, 0, 0, 0, NEAREST_OWN_OR_CAPTIVE, 0, false},
        {"foreign, imprisoned on own ground", TCls_Creature, 1, 1, 41, 0, 0, NEAREST_OWN_OR_CAPTIVE, 0, true},
        {"foreign, tortured on own ground", TCls_Creature, 1, 1, 43, 0, 0, NEAREST_OWN_OR_CAPTIVE, 0, true},
        {"foreign, walking on into prison", TCls_Creature, 1, 1, CrSt_WALKING_TO_POSITION, 40, 0,
         NEAREST_OWN_OR_CAPTIVE, 0, true},
        {"foreign, imprisoned on another's ground", TCls_Creature, 1, 1, 41, 0, 1, NEAREST_OWN_OR_CAPTIVE, 0,
         false},
        {"foreign, state 44", TCls_Creature, 1, 1, 44, 0, 0, NEAREST_OWN_OR_CAPTIVE, 0, false},
        {"foreign fighter", TCls_Creature, 1, 1, 0, 0, 0, NEAREST_OTHER_PLAYER_NOT_WORKER, 0, true},
        {"foreign worker", TCls_Creature, CREATURE_MODEL_IMP, 1, 0, 0, 0, NEAREST_OTHER_PLAYER_NOT_WORKER, 0,
         false},
        {"own fighter is not foreign", TCls_Creature, 1, 0, 0, 0, 0, NEAREST_OTHER_PLAYER_NOT_WORKER, 0,
         false},
        {"own fighter, not a worker", TCls_Creature, 1, 0, 0, 0, 0, NEAREST_NOT_WORKER, 0, true},
        {"own worker", TCls_Creature, CREATURE_MODEL_IMP, 0, 0, 0, 0, NEAREST_NOT_WORKER, 0, false},
        {"a filter number past the list", TCls_Creature, 1, 0, 0, 0, 0, 3, 0, false},
        {"the player's heart", TCls_Object, ObM_DUNGEON_HEART, 2, 0, 0, 0, -2, 2, true},
        {"another player's heart", TCls_Object, ObM_DUNGEON_HEART, 1, 0, 0, 0, -2, 2, false},
        {"a chicken can be picked up", TCls_Object, ObM_CHICKEN, 5, 0, 0, 0, -3, 0, true},
        {"a gold pile cannot", TCls_Object, GOLD_PILE_MODEL, 0, 0, 0, 0, -3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Thing* t = put(c.thing_class, c.model, c.owner, px, py);
        t->active_state = c.state;
        t->continue_state = c.continue_state;
        slab_map_entry(20 / 3, 20 / 3)->owner = c.slab_owner;
        Thing* found = c.search == -1   ? find_nearest_creature_at(px, py)
                       : c.search == -2 ? find_nearest_heart_at(px, py, c.player)
                       : c.search == -3 ? find_nearest_pickable_at(px, py, c.player)
                                        : find_nearest_creature_at_filtered(px, py, c.search, c.player);
        EXPECT_EQ(found, c.found ? t : nullptr);
    }
}

} // namespace
