// Collision with the map and with things, on a small map built in code: the square a
// thing takes up, floors, ceilings and the solid flag, the walk test over steps of one
// and two cubes and through corners, blocked axes, slides at walls and at the map's
// edges, bounces, and things running into things.
#include "game/navigation/collision.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/column.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "tests/game/core/map_fixture.h"

namespace {

template <class T> T cv(T v) {
    return v;
}

// An open map: floor 0, ceiling 8 cubes everywhere, nothing solid.
void collision_world_reset() {
    map_test::world_reset();
    columns_reset();
    for (s32 y = 0; y < MAP_SUBTILES; ++y)
        for (s32 x = 0; x < MAP_SUBTILES; ++x) map_element_set_ceiling(map_element_at(x, y), 8);
}

void collision_rock(s32 x, s32 y) {
    map_test::put_column(x, y, {1, 1, 1, 1, 1});
    map_element_at(x, y)->flags |= MAPFL_SOLID;
}

void collision_floor(s32 x, s32 y, int cubes) {
    if (cubes == 1) map_test::put_column(x, y, {1});
    if (cubes == 2) map_test::put_column(x, y, {1, 1});
    if (cubes == 3) map_test::put_column(x, y, {1, 1, 1});
}

// A thing of the class on the map at the position (thing number n).
Thing* collision_thing(u16 n, u8 thing_class, u16 footprint, s32 x, s32 y, s32 z = 0) {
    Thing* t = &game.things[n];
    std::memset(t, 0, sizeof *t);
    t->in_use_flags = TF_IN_USE;
    t->index = n;
    t->parent = n;
    t->thing_class = thing_class;
    t->footprint = footprint;
    t->height = 256;
    t->collision_width = footprint;
    t->collision_height = 256;
    t->position = MapPosition{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(z)};
    mapwho_place_thing(t);
    return t;
}

class Collision : public ::testing::Test {
  protected:
    void SetUp() override { collision_world_reset(); }
    void TearDown() override { std::memset(&game, 0, sizeof game); }
};

TEST_F(Collision, TheSquareOfACreatureComesFromTheFootprintTable) {
    collision_rock(12, 10);
    // A footprint of 100 is a square of 206 for a creature, of 100 for an object.
    Thing* creature = collision_thing(1, TCls_Creature, 100, 12 * 256 - 104, 10 * 256 + 128);
    Thing* object = collision_thing(2, TCls_Object, 100, 12 * 256 - 104, 10 * 256 + 128);
    EXPECT_EQ(thing_collision_half(creature), 103);
    EXPECT_EQ(thing_collision_half(object), 50);
    EXPECT_FALSE(thing_in_wall_at(creature, &creature->position));
    MapPosition nearer = creature->position;
    nearer.x = static_cast<u16>(nearer.x + 1); // the leading edge reaches 3072, the rock
    EXPECT_TRUE(thing_in_wall_at(creature, &nearer));
    EXPECT_FALSE(thing_in_wall_at(object, &nearer));
}

TEST_F(Collision, FloorsCeilingsAndTheSolidFlag) {
    Thing* t = collision_thing(1, TCls_Object, 100, 20 * 256 + 128, 20 * 256 + 128);
    MapPosition p = t->position;
    // A top exactly at the ceiling fits; one unit more does not.
    p.z = 8 * 256 - 256;
    EXPECT_FALSE(thing_in_wall_at(t, &p));
    p.z = static_cast<u16>(p.z + 1);
    EXPECT_TRUE(thing_in_wall_at(t, &p));
    // A floor above z is a wall; z on the floor fits.
    collision_floor(20, 20, 1);
    p.z = 255;
    EXPECT_TRUE(thing_in_wall_at(t, &p));
    p.z = 256;
    EXPECT_FALSE(thing_in_wall_at(t, &p));
    // The solid flag alone is a wall, and map_position_is_solid reads cube levels only.
    map_element_at(20, 20)->flags |= MAPFL_SOLID;
    EXPECT_TRUE(thing_in_wall_at(t, &p));
    EXPECT_FALSE(map_position_is_solid(&p));
    p.z = 100;
    EXPECT_TRUE(map_position_is_solid(&p));
    p.z = 8 * 256;
    EXPECT_TRUE(map_position_is_solid(&p));
}

TEST_F(Collision, SquaresReachingPastTheMapEdgeAreInTheWall) {
    Thing* t = collision_thing(1, TCls_Creature, 100, 128, 128);
    MapPosition p = t->position;
    EXPECT_FALSE(thing_in_wall_at(t, &p)); // 25..231 on both axes
    p.x = 102;                             // reaches -1
    EXPECT_TRUE(thing_in_wall_at(t, &p));
    p = MapPosition{128, 102, 0};
    EXPECT_TRUE(thing_in_wall_at(t, &p));
    p = MapPosition{65535 - 103, 128, 0};
    EXPECT_FALSE(thing_in_wall_at(t, &p));
    const MovePosition past{65536 - 103, 128, 0};
    EXPECT_TRUE(thing_in_wall_at(t, &past));
    const MovePosition below{-5, 128, 0};
    EXPECT_TRUE(thing_in_wall_at_radius(t, &below, 0));
}

// The walk test from a creature standing at subtile (10, 10) toward the east.
TEST_F(Collision, WalkTestStepsUpOneCubeNotTwoAndDownAnyAmount) {
    struct Case {
        const char* what;
        int start_floor; // cubes under the walker
        int next_floor;  // cubes of subtile (11, 10)
        int blocked;
    };
    const Case cases[] = {
        {"level floor", 0, 0, 0},     {"one cube up", 0, 1, 0},   {"two cubes up", 0, 2, 1},
        {"three cubes up", 1, 3, 1},  {"one cube down", 1, 0, 0}, {"two cubes down", 2, 0, 0},
        {"one up from one", 1, 2, 0},
    };
    for (const Case& c : cases) {
        collision_world_reset();
        collision_floor(10, 10, c.start_floor);
        collision_floor(11, 10, c.next_floor);
        Thing* t =
            collision_thing(1, TCls_Creature, 100, 10 * 256 + 128, 10 * 256 + 128, c.start_floor * 256);
        const MovePosition target{11 * 256 + 128, 10 * 256 + 128, c.start_floor * 256};
        EXPECT_EQ(thing_step_blocked(t, &target), c.blocked) << c.what;
        EXPECT_EQ(cv(t->position.x), 10 * 256 + 128) << c.what << ": the walker was not put back";
    }
}

TEST_F(Collision, WalkTestAlsoFailsUnderALowCeiling) {
    collision_floor(11, 10, 1);
    map_element_set_ceiling(map_element_at(11, 10), 1); // floor 1, ceiling 1: no room
    Thing* t = collision_thing(1, TCls_Creature, 100, 10 * 256 + 128, 10 * 256 + 128);
    const MovePosition target{11 * 256 + 128, 10 * 256 + 128, 0};
    EXPECT_TRUE(thing_step_blocked(t, &target));
}

TEST_F(Collision, ADiagonalWalkCrossesTheEdgeTheLineMeetsFirst) {
    // Only the subtile the x-first path enters is rock: (11, 10).
    collision_rock(11, 10);
    // From (10, 10) low in its subtile toward (11, 11): x comes first when the x edge is
    // nearer along the line.
    Thing* t = collision_thing(1, TCls_Object, 2, 10 * 256 + 250, 10 * 256 + 100);
    const MovePosition x_first{11 * 256 + 40, 11 * 256 + 40, 0};
    const MovePosition from = move_position(t->position);
    ASSERT_TRUE(crosses_x_edge_first(&from, &x_first));
    EXPECT_TRUE(thing_step_blocked(t, &x_first));
    // From near the y edge the line enters (10, 11) first and misses the rock.
    t->position = MapPosition{10 * 256 + 100, 10 * 256 + 250, 0};
    const MovePosition y_first{11 * 256 + 40, 11 * 256 + 40, 0};
    const MovePosition from2 = move_position(t->position);
    ASSERT_TRUE(crosses_y_edge_first(&from2, &y_first));
    EXPECT_FALSE(thing_step_blocked(t, &y_first));
    // Exactly through the corner neither edge comes first.
    const MovePosition a{10 * 256 + 128, 10 * 256 + 128, 0}, b{11 * 256 + 128, 11 * 256 + 128, 0};
    EXPECT_FALSE(crosses_x_edge_first(&a, &b));
    EXPECT_FALSE(crosses_y_edge_first(&a, &b));
}

// Blocked axes and the slide of a creature (half side 103) moving from (x, y) by (dx, dy).
TEST_F(Collision, BlockedMovesSlideToTheLastUnitBeforeTheWall) {
    struct Case {
        const char* what;
        s32 x, y, dx, dy;
        u8 mask;
        s32 slid_x, slid_y;
    };
    // Rock fills column 4 (x 1024..1279) for rows 0..20, and row 30 (y 7680..7935).
    const Case cases[] = {
        {"east into the column", 900, 2000, 100, 0, AXIS_X, 920, 2000},
        {"east and south: slides south along it", 900, 2000, 100, 60, AXIS_X, 920, 2060},
        {"west into the column", 1400, 2000, -100, 0, AXIS_X, 1383, 2000},
        {"south into the row", 3000, 7500, 0, 200, AXIS_Y, 3000, 7576},
        {"north away from the row", 3000, 7500, 0, -200, 0, 3000, 7300},
        {"free move", 3000, 3000, 150, -150, 0, 3150, 2850},
    };
    for (const Case& c : cases) {
        collision_world_reset();
        for (s32 y = 0; y <= 20; ++y) collision_rock(4, y);
        for (s32 x = 0; x < 40; ++x) collision_rock(x, 30);
        Thing* t = collision_thing(1, TCls_Creature, 100, c.x, c.y);
        MovePosition p{c.x + c.dx, c.y + c.dy, 0};
        const u8 mask = thing_blocked_axes(t, &p);
        EXPECT_EQ(mask, c.mask) << c.what;
        thing_slide_against_walls(t, &p, mask);
        EXPECT_EQ(p.x, c.slid_x) << c.what;
        EXPECT_EQ(p.y, c.slid_y) << c.what;
        EXPECT_FALSE(thing_in_wall_at(t, &p)) << c.what << ": the slide ends inside the wall";
    }
}

TEST_F(Collision, AMoveAcrossTheMapEdgeSlidesToTheEdgeAndNeverWraps) {
    struct Case {
        const char* what;
        s32 x, y, dx, dy;
        s32 slid_x, slid_y;
    };
    const Case cases[] = {
        {"west edge", 128, 5000, -200, 0, 103, 5000},
        {"north edge", 5000, 128, 0, -256, 5000, 103},
        {"north-west corner", 110, 110, -256, -256, 103, 103},
        {"east edge", 255 * 256 + 128, 5000, 256, 0, 65536 - 104, 5000},
        {"south edge", 5000, 255 * 256 + 128, 0, 200, 5000, 65536 - 104},
    };
    for (const Case& c : cases) {
        Thing* t = collision_thing(1, TCls_Creature, 100, c.x, c.y);
        MovePosition p{c.x + c.dx, c.y + c.dy, 0};
        thing_slide_against_walls(t, &p, thing_blocked_axes(t, &p));
        EXPECT_EQ(p.x, c.slid_x) << c.what;
        EXPECT_EQ(p.y, c.slid_y) << c.what;
        EXPECT_TRUE(move_position_on_map(p)) << c.what;
        EXPECT_FALSE(thing_in_wall_at(t, &p)) << c.what;
        mapwho_remove_thing(t);
    }
}

TEST_F(Collision, BlockedAxesAskTheWholeMoveWhenNoSingleAxisIsBlocked) {
    // Rock only at the diagonal neighbour (11, 11): neither axis alone reaches it.
    collision_rock(11, 11);
    Thing* t = collision_thing(1, TCls_Creature, 100, 10 * 256 + 128, 10 * 256 + 128);
    MovePosition p{11 * 256 + 20, 11 * 256 + 20, 0};
    EXPECT_EQ(thing_blocked_axes(t, &p), AXIS_ALL);
    // The z axis: a fall through the floor is blocked on z alone and lands on it.
    collision_floor(30, 30, 1);
    Thing* falling = collision_thing(2, TCls_Object, 100, 30 * 256 + 128, 30 * 256 + 128, 300);
    MovePosition down{30 * 256 + 128, 30 * 256 + 128, 200};
    const u8 mask = thing_blocked_axes(falling, &down);
    EXPECT_EQ(mask, AXIS_Z);
    thing_slide_against_walls(falling, &down, mask);
    EXPECT_EQ(down.z, 256);
    // Rising into the ceiling stops one unit under it.
    falling->position.z = 1700;
    MovePosition up{30 * 256 + 128, 30 * 256 + 128, 1850};
    EXPECT_EQ(thing_blocked_axes(falling, &up), AXIS_Z);
    EXPECT_EQ(thing_slide_height(falling, &up), 8 * 256 - 256 - 1);
}

TEST_F(Collision, BouncesReflectTheBlockedAxesAndDampSomeFreeOnes) {
    struct Case {
        u8 mask;
        s16 vx, vy, vz; // afterwards, from (100, -60, 40)
    };
    // bounce_factor 64 halves and reverses; floor_decay 64 keeps three quarters.
    const Case cases[] = {
        {AXIS_X, -50, -45, 30},           {AXIS_Y, 75, 30, 30},
        {AXIS_X | AXIS_Y, -50, 30, 40},   {AXIS_Z, 75, -45, -20},
        {AXIS_X | AXIS_Z, -50, -60, -20}, {AXIS_Y | AXIS_Z, 75, 30, -20},
        {AXIS_ALL, -50, 30, -20},
    };
    for (const Case& c : cases) {
        Thing* t = collision_thing(1, TCls_Object, 100, 5000, 5000, 500);
        t->bounce_factor = 64;
        t->floor_decay = 64;
        t->base_velocity = Vector3{100, -60, 40};
        MovePosition p{5100, 4940, 540};
        thing_bounce_off_walls(t, &p, c.mask);
        EXPECT_EQ(cv(t->base_velocity.x), c.vx) << "mask " << int(c.mask);
        EXPECT_EQ(cv(t->base_velocity.y), c.vy) << "mask " << int(c.mask);
        EXPECT_EQ(cv(t->base_velocity.z), c.vz) << "mask " << int(c.mask);
        EXPECT_EQ(p.x, (c.mask & AXIS_X) ? 5000 : 5100);
        EXPECT_EQ(p.y, (c.mask & AXIS_Y) ? 5000 : 4940);
        EXPECT_EQ(p.z, (c.mask & AXIS_Z) ? 500 : 540);
        mapwho_remove_thing(t);
    }
    // Reflection truncates toward zero.
    Thing* t = collision_thing(1, TCls_Object, 100, 5000, 5000);
    t->bounce_factor = 100;
    t->base_velocity = Vector3{-3, 0, 0};
    MovePosition p{4997, 5000, 0};
    thing_bounce_off_walls(t, &p, AXIS_X);
    EXPECT_EQ(cv(t->base_velocity.x), 2);
}

TEST_F(Collision, ThingsRunIntoThingsButNeverIntoTheirOwnParentsKin) {
    Thing* mover = collision_thing(1, TCls_Shot, 50, 5000, 5000, 100);
    mover->model = 3;
    Thing* near = collision_thing(2, TCls_Creature, 100, 5060, 5000, 0);
    // Boxes: widths 50 and 100 overlap closer than 75; heights 256 around z + 128.
    MapPosition at = mover->position;
    EXPECT_TRUE(things_overlap(mover, &at, near));
    at.x = 5060 - 75;
    EXPECT_FALSE(things_overlap(mover, &at, near));
    at = mover->position;
    at.z = 255;
    EXPECT_TRUE(things_overlap(mover, &at, near));
    at.z = 256;
    EXPECT_FALSE(things_overlap(mover, &at, near)) << "a box on top of another touches it only";
    near->parent = mover->parent;
    at = mover->position;
    EXPECT_FALSE(things_overlap(mover, &at, near));
    near->parent = 2;
    // The searches: any thing; only objects; the same kind nearby.
    EXPECT_EQ(find_colliding_thing_near(mover, &at, thing_filter_class_model, -1, -1), near);
    EXPECT_EQ(find_colliding_thing_near(mover, &at, thing_filter_class_model, TCls_Object, -1), nullptr);
    EXPECT_EQ(find_colliding_same_kind(mover, &at), nullptr);
    Thing* same = collision_thing(3, TCls_Shot, 200, 5300, 5000, 100); // subtile 20
    same->model = 3;
    at.x = 5386; // subtile 21, 86 from it: the boxes overlap closer than 125
    EXPECT_EQ(find_colliding_same_kind(mover, &at), same);
    EXPECT_EQ(find_colliding_thing_in_square(mover, &at, 2, thing_filter_class_model, TCls_Shot, 3), nullptr)
        << "a square of 2 holds only the subtile of the position";
    EXPECT_EQ(find_colliding_thing_in_square(mover, &at, 300, thing_filter_class_model, TCls_Shot, 3), same);
}

TEST_F(Collision, TheEnemyHeartFilterAndTheFirstBlockingSubtile) {
    Thing* heart = collision_thing(1, TCls_Object, 100, 5000, 5000);
    heart->model = 5;
    heart->owner = 1;
    Thing* shooter = collision_thing(2, TCls_Creature, 300, 6000, 6000); // a square of 462
    shooter->owner = 0;
    EXPECT_TRUE(thing_filter_enemy_heart(heart, shooter, 0, 0));
    shooter->owner = 1;
    EXPECT_FALSE(thing_filter_enemy_heart(heart, shooter, 0, 0));
    // Subtiles row by row: the wall of a slab owned by player 2 lets player 2's mask by.
    map_test::fill_slabs(10, 0);
    map_element_at(11, 10)->flags = MAPFL_WALL;
    map_element_at(9, 11)->flags = MAPFL_SOLID;
    slab_map_entry(3, 3)->owner = 2;
    MapPosition at{10 * 256 + 128, 10 * 256 + 128, 0};
    EXPECT_EQ(thing_first_blocking_subtile(shooter, &at, MAPFL_WALL | MAPFL_SOLID, 0), 10 * 256 + 11);
    EXPECT_EQ(thing_first_blocking_subtile(shooter, &at, MAPFL_WALL | MAPFL_SOLID, 1u << 2), 11 * 256 + 9);
    EXPECT_EQ(thing_first_blocking_subtile(shooter, &at, MAPFL_DOOR, 0), -1);
}

} // namespace
