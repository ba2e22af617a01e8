// Tunnelling on the built-in level 1. The ground east of the heart room (drawn slab columns
// 11 to 15, rows 2 to 8) is made claimed floor; column 16 stays earth, the portal lies
// beyond it (columns 17 to 19, rows 5 to 7) and gold seams to the south (columns 15 and 16,
// rows 9 and 10). A tunneller digs a slab from beside its centre on the nearest side that
// is not solid; its walk test tells earth it can dig from ground it cannot; through the game
// turn it digs its way through a band of earth to a target beyond.
#include <gtest/gtest.h>

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/navigation/collision.h"
#include "game/navigation/move.h"
#include "game/navigation/tunnel.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

constexpr u8 kTunnellerKind = 8;
constexpr s32 kTunnelHero = 4;

class TunnelLevelOne : public level_start::HeartGridTest {
  protected:
    TunnelLevelOne() : HeartGridTest("tunnels") {}
    void SetUp() override {
        HeartGridTest::SetUp();
        if (HasFatalFailure()) return;
        hold_level_creatures_away();
        for (s32 col = 11; col <= 15; ++col)
            for (s32 row = 2; row <= 8; ++row) place_slab_type(SlK_CLAIMED, stl_x(col), stl_y(row), 0, 0);
    }
    Thing* tunneller(s32 x, s32 y) {
        const MapPosition p = at_subtile(x, y);
        Thing* t = thing_new_creature(&p, kTunnellerKind, kTunnelHero);
        EXPECT_NE(t, nullptr);
        return t != nullptr ? t : thing_get(0);
    }
    u16 centre_subtile(s32 col, s32 row) const { return u16(stl_x(col) + 256 * stl_y(row)); }
    bool solid(s32 col, s32 row) const { return (map_element_at(stl_x(col), stl_y(row))->flags & MAPFL_SOLID) != 0; }
};

struct TunnelDigCase {
    const char* what;
    s32 from_col, from_row; // where the tunneller stands
    s32 dig_col, dig_row;   // the slab to dig
    s32 side_x, side_y;     // the side it digs from (axis direction), or 0, 0 for none
};

TEST_F(TunnelLevelOne, TheDigPointLiesBesideTheSlabOnTheNearestSideThatIsNotSolid) {
    const TunnelDigCase cases[] = {
        {"from the claimed floor west of the earth", 14, 5, 16, 5, -1, 0},
        {"from the portal east of the earth", 18, 5, 16, 5, 1, 0},
        {"earth with claimed floor only to its south", 15, 7, 13, 1, 0, 1},
        {"earth among earth has no side to dig from", 14, 5, 2, 11, 0, 0},
    };
    for (const TunnelDigCase& c : cases) {
        SCOPED_TRACE(c.what);
        Thing* t = tunneller(stl_x(c.from_col), stl_y(c.from_row));
        MapPosition point{1, 2, 3};
        const bool found = tunnel_dig_point(t, centre_subtile(c.dig_col, c.dig_row), &point);
        ASSERT_EQ(found, c.side_x != 0 || c.side_y != 0);
        if (!found) {
            EXPECT_EQ(v(point.x), 1) << "untouched";
            continue;
        }
        const s32 reach = thing_collision_half(t) + 385;
        EXPECT_EQ(v(s32(point.x)), stl_x(c.dig_col) * 256 + 128 + c.side_x * reach);
        EXPECT_EQ(v(s32(point.y)), stl_y(c.dig_row) * 256 + 128 + c.side_y * reach);
    }
}

TEST_F(TunnelLevelOne, TheWalkTestTellsEarthFromGoldAndRock) {
    struct WalkCase {
        const char* what;
        s32 from_col, from_row, to_col, to_row;
        s32 expected;
    } const cases[] = {
        {"claimed floor to claimed floor", 12, 4, 14, 4, TUNNEL_FREE},
        {"into the earth east", 15, 4, 16, 4, TUNNEL_DIGGABLE},
        {"into the gold seam south", 15, 8, 15, 9, TUNNEL_UNDIGGABLE},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        Thing* t = tunneller(stl_x(c.from_col), stl_y(c.from_row));
        const MapPosition start = t->position;
        const MovePosition to = move_position(at_subtile(stl_x(c.to_col), stl_y(c.to_row)));
        EXPECT_EQ(v(thing_tunnel_blocked(t, &to, TUNNEL_UNDIGGABLE_MASK, 1u << kTunnelHero)), v(c.expected));
        EXPECT_EQ(v(t->position.x), v(start.x)) << "the position is restored";
        EXPECT_EQ(v(t->position.y), v(start.y));
    }
}

TEST_F(TunnelLevelOne, ATunnellerDigsThroughTheEarthToItsTarget) {
    // A band of earth across the claimed floor, column 13.
    for (s32 row = 2; row <= 8; ++row) place_slab_type(SlK_EARTH, stl_x(13), stl_y(row), 0, 0);
    ASSERT_TRUE(solid(13, 5));
    Thing* t = tunneller(stl_x(12), stl_y(5));
    const u16 number = t->index;
    creature_tunnel_to_subtile(t, stl_x(14), stl_y(5));
    t->continue_state = CrSt_HERO_ARRIVING;
    ASSERT_EQ(v(t->active_state), CrSt_TUNNELLING_TO_POSITION);
    bool dug_from_beside = false, arrived = false;
    for (s32 turn = 0; turn < 3000 && !arrived; ++turn) {
        game_turn_update();
        const Thing* now = thing_get(number);
        const CreatureControl* c = creature_control_get(now->control_number);
        if (c->instance_id == 33) {
            // Digging: it stands beside the slab of its dig subtile, west of it.
            EXPECT_EQ(v(s32(c->tunnel.dig_subtile)), v(s32(centre_subtile(13, 5))));
            dug_from_beside |= now->position.x / 768 == (stl_x(12) / 3) && now->position.y / 768 == stl_y(5) / 3;
        }
        arrived = now->active_state != CrSt_TUNNELLING_TO_POSITION;
    }
    EXPECT_TRUE(arrived) << "the tunnel step ended its state";
    EXPECT_TRUE(dug_from_beside);
    EXPECT_FALSE(solid(13, 5)) << "the earth slab on the way was dug out";
    EXPECT_TRUE(solid(13, 4)) << "and no other";
    const MapPosition target = at_subtile(stl_x(14), stl_y(5));
    EXPECT_LE(v(get_chessboard_distance(&thing_get(number)->position, &target)), 32);
}

} // namespace
