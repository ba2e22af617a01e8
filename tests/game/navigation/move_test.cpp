// Thing movement: the movers on a small map built in code (floor steps of one and two
// cubes, rock, the map's edges), 1,000 random moves that never end inside rock, the move
// orders and the adjacent-slab walk, and the built-in level 1 run with its workers on the
// floor, a dropped pot of gold settling and a walk ordered across the dungeon.
#include "game/navigation/move.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "game/core/ceiling.h"
#include "game/core/column.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/packet.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tables.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/navigation/routes.h"
#include "platform/clock.h"
#include "tests/game/core/installed_tree.h"
#include "tests/game/core/level_start.h"
#include "tests/game/core/map_fixture.h"

namespace {

template <class T> T mv(T v) {
    return v;
}

constexpr s32 CENTRE = 128;

s32 at_subtile(s32 s) {
    return s * 256 + CENTRE;
}

// An open map: floor 0, ceiling 8 cubes, nothing solid, every slab a path.
void move_world_reset() {
    map_test::world_reset();
    columns_reset();
    for (s32 y = 0; y < MAP_SUBTILES; ++y)
        for (s32 x = 0; x < MAP_SUBTILES; ++x) map_element_set_ceiling(map_element_at(x, y), 8);
    map_test::fill_slabs(10, 0);
}

void move_rock(s32 x, s32 y) {
    map_test::put_column(x, y, {1, 1, 1, 1, 1});
    map_element_at(x, y)->flags |= MAPFL_SOLID;
}

void move_floor(s32 x, s32 y, int cubes) {
    if (cubes == 1) map_test::put_column(x, y, {1});
    if (cubes == 2) map_test::put_column(x, y, {1, 1});
}

// A creature of footprint 100 (a square of 206) with control record 1, on the map.
Thing* move_creature(s32 x, s32 y, s32 z = 0, u16 footprint = 100) {
    Thing* t = &game.things[1];
    std::memset(t, 0, sizeof *t);
    t->in_use_flags = TF_IN_USE;
    t->index = 1;
    t->parent = 1;
    t->thing_class = TCls_Creature;
    t->model = 16;
    t->owner = 0;
    t->footprint = footprint;
    t->height = 256;
    t->collision_width = footprint;
    t->collision_height = 256;
    t->control_number = 1;
    t->position = MapPosition{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(z)};
    mapwho_place_thing(t);
    t->floor_height = static_cast<u16>(get_thing_floor_height_at(t, &t->position));
    CreatureControl* c = &game.creature_controls[1];
    std::memset(c, 0, sizeof *c);
    c->index = 1;
    c->control_flags = CCF_IN_USE;
    return t;
}

Thing* move_object(u16 n, s32 x, s32 y, s32 z) {
    Thing* t = &game.things[n];
    std::memset(t, 0, sizeof *t);
    t->in_use_flags = TF_IN_USE;
    t->index = n;
    t->parent = 0xFFFF;
    t->thing_class = TCls_Object;
    t->model = 1;
    t->footprint = 100;
    t->height = 100;
    t->position = MapPosition{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(z)};
    mapwho_place_thing(t);
    return t;
}

void move_by(Thing* t, s32 dx, s32 dy, s32 dz) {
    t->turn_velocity = Vector3{static_cast<s16>(dx), static_cast<s16>(dy), static_cast<s16>(dz)};
}

bool on_subtile_list(const Thing* t) {
    for (u16 n = mapwho_first_thing(t->position.x >> 8, t->position.y >> 8); n != 0;
         n = thing_get(n)->next_on_subtile)
        if (n == t->index) return true;
    return false;
}

// The thing's square touches a solid subtile or leaves the map.
bool square_touches_rock(const Thing* t) {
    const s32 half = thing_collision_half(t);
    const s32 x0 = (t->position.x - half) >> 8, x1 = (t->position.x + half) >> 8;
    const s32 y0 = (t->position.y - half) >> 8, y1 = (t->position.y + half) >> 8;
    if (x0 < 0 || y0 < 0 || x1 > 255 || y1 > 255) return true;
    for (s32 y = y0; y <= y1; ++y)
        for (s32 x = x0; x <= x1; ++x)
            if (map_element_at(x, y)->flags & MAPFL_SOLID) return true;
    return false;
}

class Movement : public ::testing::Test {
  protected:
    void SetUp() override { move_world_reset(); }
    void TearDown() override { std::memset(&game, 0, sizeof game); }
};

// One turn of a walking creature at subtile (10, 10) moving by (dx, dy, dz), with a
// step, rock or nothing in subtile (11, 10) east of it.
TEST_F(Movement, ACreatureSlidesStepsUpOneCubeAndIsStoppedByTwo) {
    struct Case {
        const char* what;
        int start_floor; // cubes under the creature
        int east;        // subtile (11, 10): cubes of floor, or -1 rock
        s32 dx, dy, dz;
        s32 x, y, z; // where it ends
    };
    const s32 x0 = at_subtile(10), y0 = at_subtile(10);
    const Case cases[] = {
        {"free walk", 0, 0, 200, 0, 0, x0 + 200, y0, 0},
        {"one cube up is climbed", 0, 1, 200, 0, 0, x0 + 200, y0, 256},
        {"two cubes up stop it at the edge", 0, 2, 200, 0, 0, 11 * 256 - 104, y0, 0},
        {"rock stops it at the edge", 0, -1, 200, 0, 0, 11 * 256 - 104, y0, 0},
        {"at rock it slides along the wall", 0, -1, 200, 90, 0, 11 * 256 - 104, y0 + 90, 0},
        {"down a cube it walks on, above the floor", 1, 0, 200, 0, 0, x0 + 200, y0, 256},
        {"gravity lands it on the floor", 0, 0, 0, 0, -60, x0, y0, 0},
        {"gravity lands it on a step", 1, 1, 10, 0, -100, x0 + 10, y0, 256},
    };
    for (const Case& c : cases) {
        move_world_reset();
        move_floor(10, 10, c.start_floor);
        if (c.east < 0)
            move_rock(11, 10);
        else
            move_floor(11, 10, c.east);
        Thing* t = move_creature(x0, y0, c.start_floor * 256);
        move_by(t, c.dx, c.dy, c.dz);
        EXPECT_EQ(creature_move_by_velocity(t), 1);
        EXPECT_EQ(mv(t->position.x), c.x) << c.what;
        EXPECT_EQ(mv(t->position.y), c.y) << c.what;
        EXPECT_EQ(mv(t->position.z), c.z) << c.what;
        EXPECT_TRUE(on_subtile_list(t)) << c.what << ": not in its subtile's thing list";
        EXPECT_FALSE(thing_in_wall_at(t, &t->position)) << c.what;
    }
}

TEST_F(Movement, DisplacementsAreLimitedToOneSubtileExceptForBodies) {
    Thing* t = move_creature(at_subtile(50), at_subtile(50));
    move_by(t, 300, -300, 0);
    creature_move_by_velocity(t);
    EXPECT_EQ(mv(t->position.x), at_subtile(51));
    EXPECT_EQ(mv(t->position.y), at_subtile(49));
    Thing* o = move_object(2, at_subtile(60), at_subtile(60), 0);
    move_by(o, 300, 0, 0);
    object_move_by_velocity(o);
    EXPECT_EQ(mv(o->position.x), at_subtile(61));
    o->thing_class = TCls_Effect;
    effect_move_by_velocity(o);
    EXPECT_EQ(mv(o->position.x), at_subtile(62));
    o->thing_class = TCls_DeadCreature;
    dead_creature_move_by_velocity(o);
    EXPECT_EQ(mv(o->position.x), at_subtile(62) + 300);
    EXPECT_TRUE(on_subtile_list(o));
}

TEST_F(Movement, AThingAtTheMapEdgeNeverPassesIt) {
    struct Case {
        const char* what;
        s32 x, y, dx, dy;
        s32 end_x, end_y;
    };
    const Case cases[] = {
        {"west", 128, 9000, -256, 0, 103, 9000},
        {"north", 9000, 110, 0, -256, 9000, 103},
        {"north-west", 120, 120, -200, -200, 103, 103},
        {"east", at_subtile(255), 9000, 256, 0, 65536 - 104, 9000},
        {"south", 9000, at_subtile(255), 0, 256, 9000, 65536 - 104},
    };
    for (const Case& c : cases) {
        move_world_reset();
        Thing* t = move_creature(c.x, c.y);
        for (int turn = 0; turn < 3; ++turn) {
            move_by(t, c.dx, c.dy, 0);
            creature_move_by_velocity(t);
        }
        EXPECT_EQ(mv(t->position.x), c.end_x) << c.what;
        EXPECT_EQ(mv(t->position.y), c.end_y) << c.what;
        // The same for an object, which slides the same way and stops on the blocked axis.
        Thing* o = move_object(2, c.x, c.y, 0);
        o->base_velocity = Vector3{static_cast<s16>(c.dx), static_cast<s16>(c.dy), 0};
        move_by(o, c.dx, c.dy, 0);
        object_move_by_velocity(o);
        EXPECT_FALSE(square_touches_rock(o)) << c.what;
        EXPECT_TRUE(mv(o->base_velocity.x) == 0 || c.dx == 0) << c.what;
    }
}

TEST_F(Movement, ACreatureInsideAWallIsMovedOutAndItsWalkSpeedCountsTheJump) {
    move_rock(20, 20);
    Thing* t = move_creature(at_subtile(20), at_subtile(20));
    CreatureControl* c = creature_control_get(1);
    c->move_vector = Vector3{0, -10, 0}; // heading 0, the way it faces
    creature_move_by_velocity(t);
    EXPECT_FALSE(thing_in_wall_at(t, &t->position));
    EXPECT_TRUE(mv(c->control_flags) & CCF_STUCK_IN_WALL);
    // The first free subtile of the spiral: (19, 19).
    EXPECT_EQ(mv(t->position.x), at_subtile(19));
    EXPECT_EQ(mv(t->position.y), at_subtile(19));
    EXPECT_EQ(mv(c->walk_speed),
              get_2d_distance_xy(at_subtile(20), at_subtile(20), at_subtile(19), at_subtile(19)));
    EXPECT_TRUE(on_subtile_list(t));
    // Free again: the flag clears. A move vector 400 units off its facing is a walk
    // forwards, 600 units off a walk backwards.
    t->facing = 1024 - 400;
    c->move_vector = Vector3{0, 50, 0}; // heading 1024
    move_by(t, 0, 50, 0);
    creature_move_by_velocity(t);
    EXPECT_FALSE(mv(c->control_flags) & CCF_STUCK_IN_WALL);
    EXPECT_EQ(mv(c->walk_speed), 50);
    t->facing = 1024 - 600;
    move_by(t, 0, 50, 0);
    creature_move_by_velocity(t);
    EXPECT_EQ(mv(c->walk_speed), -50);
}

TEST_F(Movement, ATunnellerRemembersTheLastFiveSubtilesItLeft) {
    Thing* t = move_creature(at_subtile(30), at_subtile(30));
    t->model = 8;
    for (int i = 0; i < 6; ++i) {
        move_by(t, 256, 0, 0);
        creature_move_by_velocity(t);
    }
    const CreatureControl* c = creature_control_get(1);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(mv(c->subtile_history[k]), 30 * 256 + 35 - k) << "entry " << k;
}

TEST_F(Movement, AThousandRandomMovesNeverEndInsideRock) {
    std::mt19937 rng(20261217);
    auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // A field of 40 x 40 subtiles at the north-west corner: rock, steps of one and two cubes.
    for (s32 y = 0; y < 40; ++y)
        for (s32 x = 0; x < 40; ++x) {
            const int r = draw(0, 9);
            if (r == 0)
                move_rock(x, y);
            else if (r <= 2)
                move_floor(x, y, 1);
            else if (r == 3)
                move_floor(x, y, 2);
        }
    const u16 footprints[3] = {100, 300, 500};
    int moved = 0;
    for (int round = 0; round < 10; ++round) {
        Thing* t = move_creature(at_subtile(draw(0, 39)), at_subtile(draw(0, 39)), 0, footprints[round % 3]);
        if (round % 2) t->movement_flags |= TMV_FLYING;
        thing_move_out_of_wall(t);
        Thing* o = move_object(2, t->position.x, t->position.y, t->position.z);
        thing_move_out_of_wall(o);
        for (int i = 0; i < 100; ++i) {
            const MapPosition was = t->position;
            move_by(t, draw(-256, 256), draw(-256, 256), draw(-80, 20));
            const Vector3 vel = t->turn_velocity;
            creature_move_by_velocity(t);
            move_by(o, draw(-256, 256), draw(-256, 256), draw(-120, 60));
            object_move_by_velocity(o);
            const std::string move = "move " + std::to_string(i) + " of a creature of footprint " +
                                     std::to_string(t->footprint) + (round % 2 ? " (flying)" : "") +
                                     " from " + std::to_string(was.x) + ", " + std::to_string(was.y) + ", " +
                                     std::to_string(was.z) + " by " + std::to_string(vel.x) + ", " +
                                     std::to_string(vel.y) + ", " + std::to_string(vel.z);
            ASSERT_FALSE(square_touches_rock(t)) << move;
            ASSERT_FALSE(thing_in_wall_at(t, &t->position)) << move;
            ASSERT_FALSE(square_touches_rock(o)) << "object, " << move;
            ASSERT_TRUE(on_subtile_list(t) && on_subtile_list(o)) << "move " << i;
            ++moved;
        }
        mapwho_remove_thing(t);
        mapwho_remove_thing(o);
    }
    EXPECT_EQ(moved, 1000);
}

TEST_F(Movement, MoveOrdersRefuseRockAndSetTheWalk) {
    move_rock(12, 10);
    nav_map_build();
    Thing* t = move_creature(at_subtile(10), at_subtile(10));
    t->active_state = CrSt_NEUTRAL_WANDERING;
    EXPECT_EQ(creature_move_to_subtile(t, 12, 10, 0), 0);
    EXPECT_EQ(mv(t->active_state), CrSt_NEUTRAL_WANDERING);
    EXPECT_EQ(creature_move_to_subtile(t, -1, 10, 0), 0);
    EXPECT_EQ(creature_move_to_subtile(t, 10, 256, 0), 0);
    move_floor(14, 10, 1);
    nav_map_build();
    EXPECT_EQ(creature_move_to_subtile(t, 14, 10, 3), 1);
    const CreatureControl* c = creature_control_get(1);
    EXPECT_EQ(mv(t->active_state), CrSt_WALKING_TO_POSITION);
    EXPECT_EQ(mv(c->move_target.x), at_subtile(14));
    EXPECT_EQ(mv(c->move_target.y), at_subtile(10));
    EXPECT_EQ(mv(c->move_target.z), 256);
    EXPECT_EQ(mv(c->move_route_flags), 3);
    EXPECT_EQ(creature_move_backwards_to_subtile(t, 9, 10, 0), 1);
    EXPECT_EQ(mv(t->active_state), CrSt_BACKING_TO_POSITION);
    creature_tunnel_to_subtile(t, 20, 21);
    EXPECT_EQ(mv(t->active_state), CrSt_TUNNELLING_TO_POSITION);
    EXPECT_EQ(mv(c->move_target.x), at_subtile(20));
    // Near a rock subtile: the nearest reachable point, half a subtile off the rock's corner.
    EXPECT_EQ(creature_move_near_subtile(t, 12, 10, 0), 1);
    EXPECT_EQ(mv(c->move_target.x), at_subtile(11));
    EXPECT_EQ(mv(c->move_target.y), at_subtile(11));
    EXPECT_FALSE(thing_in_wall_at(t, &c->move_target));
}

TEST_F(Movement, AStepTowardsAPointTurnsFirstThenWalks) {
    game.creature_stats[16].turn_rate = 256;
    nav_map_build();
    Thing* t = move_creature(at_subtile(10), at_subtile(10));
    t->facing = 0;
    const MapPosition east{static_cast<u16>(at_subtile(13)), static_cast<u16>(at_subtile(10)), 0};
    CreatureControl* c = creature_control_get(1);
    EXPECT_EQ(creature_step_towards(t, &east, 100, 0, 0), 0);
    EXPECT_EQ(mv(t->facing), 256);
    EXPECT_EQ(mv(c->speed_this_turn), 0);
    EXPECT_EQ(creature_step_towards(t, &east, 100, 0, 0), 0);
    EXPECT_EQ(mv(t->facing), 512);
    EXPECT_EQ(mv(c->speed_this_turn), 100);
    EXPECT_TRUE(mv(c->control_flags2) & CCF2_VECTOR_SET);
    EXPECT_EQ(mv(c->move_vector.x), 100);
    EXPECT_EQ(mv(c->move_vector.y), 0);
    // Backwards: the back turns toward the point (half a turn, the positive way first).
    EXPECT_EQ(creature_step_towards(t, &east, 100, 0, 1), 0);
    EXPECT_EQ(mv(t->facing), 768);
    EXPECT_EQ(mv(c->speed_this_turn), 0);
    for (int i = 0; i < 3; ++i) creature_step_towards(t, &east, 100, 0, 1);
    EXPECT_EQ(mv(t->facing), 1536);
    EXPECT_EQ(mv(c->speed_this_turn), -100);
    // At the point: arrived. Inside a ring of rock: no route, speed 0.
    t->position = east;
    EXPECT_EQ(creature_step_towards(t, &east, 100, 0, 0), 1);
    for (s32 y = 9; y <= 11; ++y)
        for (s32 x = 14; x <= 16; ++x)
            if (x != 15 || y != 10) move_rock(x, y);
    nav_map_build();
    const MapPosition beyond{static_cast<u16>(at_subtile(15)), static_cast<u16>(at_subtile(10)), 0};
    t->facing = 512;
    EXPECT_EQ(creature_step_towards(t, &beyond, 256, 0, 0), -1);
    EXPECT_EQ(mv(c->speed_this_turn), 0);
}

// The creature in slab (84, 10), the east edge: every slab around is rock but the one
// whose slab number follows its own (slab (0, 11) on the west edge). Slab neighbours by
// coordinates never reach across the map, so the walk stays in its own slab.
TEST_F(Movement, TheAdjacentSlabWalkNeverWrapsAcrossTheMap) {
    map_test::fill_slabs(0, 0);
    game.SlabMap[10 * MAP_SLABS + 84].kind = 10;
    game.SlabMap[11 * MAP_SLABS + 0].kind = 10;
    nav_map_build();
    game.game_seed = 12345;
    Thing* t = move_creature(at_subtile(253), at_subtile(31));
    for (int i = 0; i < 20; ++i) {
        t->active_state = CrSt_NEUTRAL_WANDERING;
        ASSERT_EQ(creature_move_to_random_adjacent_slab(t), 1);
        const CreatureControl* c = creature_control_get(1);
        EXPECT_EQ(mv(c->move_target.x) / 768, 84);
        EXPECT_EQ(mv(c->move_target.y) / 768, 10);
    }
    // With a passable slab to the west it goes there, always to a subtile of that slab.
    game.SlabMap[10 * MAP_SLABS + 83].kind = 10;
    int west = 0;
    for (int i = 0; i < 20; ++i) {
        creature_move_to_random_adjacent_slab(t);
        west += creature_control_get(1)->move_target.x / 768 == 83;
    }
    EXPECT_EQ(west, 20);
}

// The creature in slab (10, 10); slab (11, 10) east of it is passable ground whose nine
// subtiles are all refused (solid), slab (9, 10) west of it is free; the rest is rock.
// Refused ground ends the search with nothing, unless it is lava: then the next direction
// is tried.
TEST_F(Movement, RefusedGroundEndsTheAdjacentSlabSearchButLavaDoesNot) {
    for (const u8 refused_kind : {u8{10}, u8{12}}) {
        move_world_reset();
        map_test::fill_slabs(0, 0);
        game.SlabMap[10 * MAP_SLABS + 10].kind = 10;
        game.SlabMap[10 * MAP_SLABS + 9].kind = 10;
        game.SlabMap[10 * MAP_SLABS + 11].kind = refused_kind;
        for (s32 y = 30; y < 33; ++y)
            for (s32 x = 33; x < 36; ++x) move_rock(x, y);
        nav_map_build();
        Thing* t = move_creature(at_subtile(31), at_subtile(31));
        int none = 0, west = 0;
        for (u32 seed = 1; seed <= 40; ++seed) {
            game.game_seed = seed * 7919;
            t->active_state = CrSt_NEUTRAL_WANDERING;
            if (creature_move_to_random_adjacent_slab(t)) {
                EXPECT_EQ(mv(creature_control_get(1)->move_target.x) / 768, 9);
                ++west;
            } else {
                ++none;
            }
        }
        if (refused_kind == 12) {
            EXPECT_EQ(none, 0) << "past lava the search goes on";
        } else {
            EXPECT_GT(none, 0) << "refused ground first ends the search";
            EXPECT_GT(west, 0);
        }
    }
}

TEST_F(Movement, ShotsOfHitType9DestroyEachOtherAndShotsSlideAlongTheMap) {
    Thing* a = move_object(2, at_subtile(40), at_subtile(40), 300);
    Thing* b = move_object(3, at_subtile(40) + 120, at_subtile(40), 300);
    for (Thing* s : {a, b}) {
        s->thing_class = TCls_Shot;
        s->model = 7;
        s->hit_type = 9;
        s->health = 30;
        s->collision_width = 64;
        s->collision_height = 64;
        s->parent = s->index;
    }
    move_by(a, 100, 0, 0);
    EXPECT_EQ(shot_move_by_velocity(a), 0);
    EXPECT_EQ(mv(a->health), -1);
    EXPECT_EQ(mv(b->health), -1);
    // A shot of another hit type flies on and, of a kind that does not end on rock (17),
    // slides at rock instead of entering it.
    move_rock(41, 40);
    b->model = 17;
    b->hit_type = 1;
    b->health = 30;
    const MapPosition back{static_cast<u16>(at_subtile(40)), static_cast<u16>(at_subtile(40)), 300};
    thing_set_position(b, &back);
    move_by(b, 200, 0, 0);
    EXPECT_EQ(shot_move_by_velocity(b), 1);
    EXPECT_FALSE(square_touches_rock(b));
    EXPECT_EQ(mv(b->position.x) + 103, 41 * 256 - 1);
}

// ---- The built-in level 1 ------------------------------------------------------------------

namespace fs = std::filesystem;

class MoveLevelOne : public level_start::LevelOneTest {
  protected:
    MoveLevelOne() : LevelOneTest("move") {}
    // Whether a door stands in the slab of thing `t`.
    static bool door_in_slab_of(const Thing* t) {
        for (u16 n = 1; n < THINGS_COUNT; ++n) {
            const Thing* d = thing_get(n);
            if (!(d->in_use_flags & TF_IN_USE) || d->thing_class != TCls_Door) continue;
            if (d->position.x / 768 == t->position.x / 768 && d->position.y / 768 == t->position.y / 768)
                return true;
        }
        return false;
    }
    // "" or the first thing on the map that lies in rock.
    static std::string thing_in_rock() {
        for (u16 n = 1; n < THINGS_COUNT; ++n) {
            const Thing* t = thing_get(n);
            if (!(t->in_use_flags & TF_IN_USE) || !(t->in_use_flags & TF_ON_MAP)) continue;
            if (t->motion_flags & TMF_OFF_MAP) continue;
            // The keeper's hand object is made at 0, 0 and is never a thing of the map (its
            // taking off the map is still a least form).
            if (t->thing_class == TCls_Object && t->model == 37) continue;
            // A locked door's keyhole (model 44) is made over the door's centre, in the door's
            // slab, and stays there: it lies in no rock but the door's own.
            if (t->thing_class == TCls_Object && t->model == 44 && door_in_slab_of(t)) continue;
            if (t->thing_class != TCls_Creature && t->thing_class != TCls_Object &&
                t->thing_class != TCls_DeadCreature)
                continue;
            const bool rock =
                (map_element_at(t->position.x >> 8, t->position.y >> 8)->flags & MAPFL_SOLID) != 0;
            if (rock || (t->thing_class == TCls_Creature && square_touches_rock(t)))
                return "thing " + std::to_string(n) + " of class " + std::to_string(t->thing_class) + " at " +
                       std::to_string(t->position.x) + ", " + std::to_string(t->position.y);
        }
        return "";
    }
};

TEST_F(MoveLevelOne, ThingsStayOutOfRockAndWorkersStandOnTheFloor) {
    // The built data set gives the big kinds their footprints.
    EXPECT_EQ(mv(game.creature_stats[6].footprint), 300);
    EXPECT_EQ(mv(game.creature_stats[22].footprint), 500);
    // A pot of gold dropped from above a worker's place settles on the floor.
    const u16 first_worker = game.dungeons[0].worker_list;
    ASSERT_NE(first_worker, 0);
    MapPosition drop = thing_get(first_worker)->position;
    drop.z = static_cast<u16>(drop.z + 700);
    Thing* gold = gold_pile_drop(100, &drop);
    ASSERT_NE(gold, nullptr);
    gold->position.z = drop.z;
    const u16 gold_number = gold->index;
    for (u32 turn = 0; turn < 1200; ++turn) {
        game_turn_update();
        ASSERT_EQ(thing_in_rock(), "") << "turn " << turn;
        if (turn < 50) continue;
        for (u16 n = game.dungeons[0].worker_list; n != 0;
             n = creature_control_get(thing_get(n)->control_number)->next_creature) {
            const Thing* w = thing_get(n);
            ASSERT_EQ(mv(w->position.z), mv(w->floor_height)) << "worker " << n << ", turn " << turn;
            ASSERT_LE(std::abs(mv(w->base_velocity.z)), 256) << "worker " << n << ", turn " << turn;
        }
    }
    const Thing* settled = thing_get(gold_number);
    ASSERT_TRUE(settled->in_use_flags & TF_IN_USE);
    EXPECT_EQ(mv(settled->position.z), mv(settled->floor_height));
    EXPECT_EQ(mv(settled->position.z), get_thing_floor_height_at(settled, &settled->position));
}

TEST_F(MoveLevelOne, AWorkerOrderedAcrossTheDungeonWalksThereAndTakesItsNextState) {
    Thing* w = thing_get(game.dungeons[0].worker_list);
    const s32 sx = w->position.x >> 8, sy = w->position.y >> 8;
    // The nearest free subtile three to six subtiles away along a row.
    s32 tx = -1;
    for (s32 dx = 3; dx <= 6 && tx < 0; ++dx) {
        for (s32 x : {sx + dx, sx - dx}) {
            bool clear = true;
            for (s32 k = std::min(x, sx); k <= std::max(x, sx); ++k) {
                MapPosition p{static_cast<u16>(k * 256 + 128), static_cast<u16>(w->position.y),
                              w->position.z};
                if (thing_in_wall_at(w, &p)) clear = false;
            }
            if (clear) {
                tx = x;
                break;
            }
        }
    }
    ASSERT_GE(tx, 0) << "no free row near the worker";
    ASSERT_EQ(creature_move_to_subtile(w, tx, sy, 0), 1);
    w->continue_state = CrSt_WORKER_SEEKING_JOB;
    int turns = 0;
    while (w->active_state == CrSt_WALKING_TO_POSITION && turns < 400) {
        game_turn_update();
        ++turns;
    }
    EXPECT_LT(turns, 400);
    EXPECT_EQ(mv(w->position.x) >> 8, tx);
    EXPECT_EQ(mv(w->position.y) >> 8, sy);
    EXPECT_NE(mv(w->active_state), CrSt_WALKING_TO_POSITION);
}

} // namespace
