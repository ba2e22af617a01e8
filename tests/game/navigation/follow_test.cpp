// Route following on small maps built in code, walked through the game's own creature
// update: round pillars and walls the mesh knows and walls it does not, through doors by
// owner and lock, planning again when the map changes under the walker, and the route
// record's own rules (one waypoint for a walk to where it stands, ten waypoints kept of a
// longer route, a new plan after straying, after a change of speed).
#include "game/navigation/follow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/column.h"
#include "game/core/map.h"
#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/creatures/creature.h"
#include "game/navigation/collision.h"
#include "game/navigation/move.h"
#include "game/navigation/navigate.h"
#include "game/navigation/routes.h"
#include "tests/game/core/map_fixture.h"

namespace {

template <class T> T fv(T v) {
    return v;
}

constexpr u8 FOLLOW_MODEL = 16;

s32 follow_centre(s32 s) {
    return s * 256 + 128;
}

MapPosition follow_at(s32 x, s32 y) {
    return MapPosition{static_cast<u16>(follow_centre(x)), static_cast<u16>(follow_centre(y)), 0};
}

void follow_rock(s32 x, s32 y) {
    map_test::put_column(x, y, {1, 1, 1, 1, 1});
    map_element_at(x, y)->flags |= MAPFL_SOLID;
}

// An open map: floor 0, ceiling 8 cubes, every slab a path, rock only at the edges.
void follow_world_reset() {
    map_test::world_reset();
    columns_reset();
    for (s32 y = 0; y < MAP_SUBTILES; ++y)
        for (s32 x = 0; x < MAP_SUBTILES; ++x) map_element_set_ceiling(map_element_at(x, y), 8);
    map_test::fill_slabs(10, 0);
    game.creature_stats[FOLLOW_MODEL].turn_rate = 128;
    // A frame of rock round the map, as every level has.
    for (s32 y = 0; y < MAP_SUBTILES; ++y)
        for (s32 x = 0; x < MAP_SUBTILES; ++x)
            if (x < 3 || y < 3 || x > 251 || y > 251) follow_rock(x, y);
}

void follow_rock_box(s32 x1, s32 y1, s32 x2, s32 y2) {
    for (s32 y = y1; y <= y2; ++y)
        for (s32 x = x1; x <= x2; ++x) follow_rock(x, y);
}

// A walker of the given footprint with control record 1, its move speed 128.
Thing* follow_creature(s32 x, s32 y, s8 owner = 0, u16 footprint = 100) {
    Thing* t = &game.things[1];
    std::memset(t, 0, sizeof *t);
    t->in_use_flags = TF_IN_USE | TF_ON_MAP;
    t->index = 1;
    t->parent = 1;
    t->thing_class = TCls_Creature;
    t->model = FOLLOW_MODEL;
    t->owner = owner;
    t->footprint = footprint;
    t->height = 256;
    t->collision_width = footprint;
    t->collision_height = 256;
    t->control_number = 1;
    t->position = follow_at(x, y);
    mapwho_place_thing(t);
    t->floor_height = static_cast<u16>(get_thing_floor_height_at(t, &t->position));
    CreatureControl* c = &game.creature_controls[1];
    std::memset(c, 0, sizeof *c);
    c->index = 1;
    c->control_flags = CCF_IN_USE;
    c->move_speed = 128;
    return t;
}

// A door of the owner on the slab holding the subtile: its subtiles flagged (and, for a
// shut door, solid), the door thing on the slab's centre subtile.
Thing* follow_door(s32 stl_x, s32 stl_y, s8 owner, u8 locked, bool shut = false) {
    const s32 sx = stl_x / 3, sy = stl_y / 3;
    for (s32 y = 3 * sy; y < 3 * sy + 3; ++y)
        for (s32 x = 3 * sx; x < 3 * sx + 3; ++x) {
            if (shut) follow_rock(x, y);
            map_element_at(x, y)->flags |= MAPFL_DOOR;
        }
    Thing* d = &game.things[2];
    std::memset(d, 0, sizeof *d);
    d->in_use_flags = TF_IN_USE | TF_ON_MAP;
    d->index = 2;
    d->thing_class = TCls_Door;
    d->owner = owner;
    d->door_locked = locked;
    d->position = follow_at(3 * sx + 1, 3 * sy + 1);
    mapwho_place_thing(d);
    return d;
}

bool follow_touches_rock(const Thing* t) {
    const s32 half = thing_collision_half(t);
    const s32 x0 = (t->position.x - half) >> 8, x1 = (t->position.x + half) >> 8;
    const s32 y0 = (t->position.y - half) >> 8, y1 = (t->position.y + half) >> 8;
    for (s32 y = y0; y <= y1; ++y)
        for (s32 x = x0; x <= x1; ++x)
            if (map_element_at(x, y)->flags & MAPFL_SOLID) return true;
    return false;
}

struct FollowWalk {
    bool arrived = false;
    s32 turns = 0;
    bool touched_rock = false;
    u8 manoeuvres = 0; // bit 1 << manoeuvre for each manoeuvre seen after a turn
    std::vector<MapPosition> trail;
    std::string reports;
};

// One game turn of the walker: the creature update of the game core (its state, the move
// vector, the mover), then the end of the turn.
void follow_turn(Thing* t) {
    update_thing(t);
    game.nav_map_changed = 0;
    ++game.GameTurn;
}

// Walks the creature in its move state until it leaves it or the turns run out.
FollowWalk follow_walk(Thing* t, s32 max_turns) {
    FollowWalk w;
    report_error_reset();
    while (w.turns < max_turns) {
        if (t->active_state != CrSt_WALKING_TO_POSITION) {
            w.arrived = true;
            break;
        }
        follow_turn(t);
        ++w.turns;
        w.trail.push_back(t->position);
        w.manoeuvres = static_cast<u8>(w.manoeuvres | (1 << (creature_control_get(1)->route.manoeuvre & 7)));
        if (follow_touches_rock(t)) w.touched_rock = true;
    }
    if (!w.arrived && t->active_state != CrSt_WALKING_TO_POSITION) w.arrived = true;
    if (report_error_count() != 0) w.reports = report_error_last();
    return w;
}

bool follow_trail_crosses(const FollowWalk& w, s32 x1, s32 y1, s32 x2, s32 y2) {
    for (const MapPosition& p : w.trail) {
        const s32 x = p.x >> 8, y = p.y >> 8;
        if (x >= x1 && x <= x2 && y >= y1 && y <= y2) return true;
    }
    return false;
}

class RouteFollowing : public ::testing::Test {
  protected:
    void SetUp() override { follow_world_reset(); }
    void TearDown() override { std::memset(&game, 0, sizeof game); }
};

// ---- Round obstacles ----------------------------------------------------------------------

TEST_F(RouteFollowing, WalkersGoRoundPillarsAndWallsKnownOrNotToTheMesh) {
    struct Case {
        const char* what;
        s32 x1, y1, x2, y2; // rock
        bool known;         // the navigation map built after the rock
        u16 footprint;
        s32 max_turns;
        u8 manoeuvres; // those seen on the way
    };
    constexpr u8 STRAIGHT = 1 << ROUTE_MANOEUVRE_STRAIGHT;
    constexpr u8 ROUND = STRAIGHT | 1 << ROUTE_MANOEUVRE_WALL | 1 << ROUTE_MANOEUVRE_INTERMEDIATE;
    const Case cases[] = {
        {"a pillar on the mesh", 19, 19, 21, 21, true, 100, 200, STRAIGHT},
        {"a pillar on the mesh, a big walker", 19, 19, 21, 21, true, 300, 200, STRAIGHT},
        {"a pillar the mesh does not know", 19, 19, 21, 21, false, 100, 300, ROUND},
        {"a pillar the mesh does not know, a big walker", 19, 19, 21, 21, false, 300, 300, ROUND},
        {"a wall the mesh does not know", 20, 15, 20, 25, false, 100, 400, ROUND},
        {"a thick wall the mesh does not know", 19, 17, 22, 23, false, 100, 400, ROUND},
        {"a wall on the mesh", 20, 5, 20, 35, true, 100, 400, STRAIGHT},
    };
    for (const Case& c : cases) {
        follow_world_reset();
        if (c.known) follow_rock_box(c.x1, c.y1, c.x2, c.y2);
        nav_map_build();
        if (!c.known) follow_rock_box(c.x1, c.y1, c.x2, c.y2);
        Thing* t = follow_creature(12, 20, 0, c.footprint);
        ASSERT_EQ(creature_move_to_subtile(t, 28, 20, 0), 1) << c.what;
        const FollowWalk w = follow_walk(t, c.max_turns);
        EXPECT_TRUE(w.arrived) << c.what << ": still walking at " << t->position.x << ", " << t->position.y;
        EXPECT_EQ(fv(t->position.x), follow_centre(28)) << c.what;
        EXPECT_EQ(fv(t->position.y), follow_centre(20)) << c.what;
        EXPECT_FALSE(w.touched_rock) << c.what;
        EXPECT_EQ(w.reports, "") << c.what;
        EXPECT_EQ(w.manoeuvres, c.manoeuvres) << c.what;
    }
}

// A wall across the map with a gap far to the south: the planned route goes through the
// gap, and the walker arrives on the other side.
TEST_F(RouteFollowing, AWallWithAGapIsPassedThroughTheGap) {
    for (s32 y = 3; y < 252; ++y)
        if (y < 40 || y > 41) follow_rock(20, y);
    nav_map_build();
    Thing* t = follow_creature(12, 20);
    ASSERT_EQ(creature_move_to_subtile(t, 28, 20, 0), 1);
    const FollowWalk w = follow_walk(t, 1000);
    EXPECT_TRUE(w.arrived);
    EXPECT_EQ(fv(t->position.x) >> 8, 28);
    EXPECT_EQ(fv(t->position.y) >> 8, 20);
    EXPECT_TRUE(follow_trail_crosses(w, 20, 40, 20, 41));
    EXPECT_FALSE(w.touched_rock);
}

// ---- Doors --------------------------------------------------------------------------------

// A wall across the map with a door slab in it near the walker and an open gap far away.
// The door here stands open (its subtiles are floor): which way the walker takes is the
// route search's choice by the door's owner and lock.
TEST_F(RouteFollowing, DoorsLetThroughByOwnerLockAndRouteFlags) {
    struct Case {
        const char* what;
        s8 door_owner;
        u8 locked;
        u8 route_flags;
        bool through_door;
    };
    const Case cases[] = {
        {"its owner's door, unlocked", 0, 0, 0, true},
        {"its owner's door, locked: the way round", 0, 1, 0, false},
        {"its owner's door, locked, route flags set", 0, 1, 1, true},
        {"another's door, locked: open to the search", 1, 1, 0, true},
        {"another's door, unlocked", 1, 0, 0, true},
    };
    for (const Case& c : cases) {
        follow_world_reset();
        for (s32 y = 3; y < 252; ++y)
            if ((y < 18 || y > 20) && (y < 60 || y > 62)) follow_rock_box(21, y, 23, y);
        follow_door(22, 19, c.door_owner, c.locked);
        nav_map_build();
        Thing* t = follow_creature(12, 19);
        ASSERT_EQ(creature_move_to_subtile(t, 30, 19, c.route_flags), 1) << c.what;
        const FollowWalk w = follow_walk(t, 1200);
        EXPECT_TRUE(w.arrived) << c.what;
        EXPECT_EQ(fv(t->position.x) >> 8, 30) << c.what;
        EXPECT_EQ(fv(t->position.y) >> 8, 19) << c.what;
        EXPECT_EQ(follow_trail_crosses(w, 21, 18, 23, 20), c.through_door) << c.what;
        EXPECT_EQ(follow_trail_crosses(w, 21, 60, 23, 62), !c.through_door) << c.what;
        EXPECT_FALSE(w.touched_rock) << c.what;
    }
    // Another's door shut and locked: the route leads through it, and the walker stands at
    // it rather than taking the way round (its creatures break such doors): stopped there,
    // it leaves its walk for a door fight, which this walker without attacks gives up.
    {
        follow_world_reset();
        for (s32 y = 3; y < 252; ++y)
            if ((y < 18 || y > 20) && (y < 60 || y > 62)) follow_rock_box(21, y, 23, y);
        follow_door(22, 19, 1, 1, true);
        nav_map_build();
        Thing* t = follow_creature(12, 19);
        ASSERT_EQ(creature_move_to_subtile(t, 30, 19, 0), 1);
        const FollowWalk w = follow_walk(t, 600);
        EXPECT_LT(w.turns, 600) << "the walk ends at the door";
        EXPECT_NE(w.reports.find("HAS NO MELEE INSTANCE IN FIGHT"), std::string::npos) << w.reports;
        EXPECT_FALSE(follow_trail_crosses(w, 21, 3, 23, 251)) << "neither through the door nor round";
        EXPECT_EQ(fv(t->position.x) >> 8, 20) << "at the door";
        EXPECT_EQ(fv(t->position.y) >> 8, 19);
        EXPECT_FALSE(w.touched_rock);
    }
    // With no way round, its owner's locked door leaves no route: the order is refused.
    follow_world_reset();
    for (s32 y = 3; y < 252; ++y)
        if (y < 18 || y > 20) follow_rock_box(21, y, 23, y);
    follow_door(22, 19, 0, 1);
    nav_map_build();
    Thing* t = follow_creature(12, 19);
    t->active_state = CrSt_NEUTRAL_WANDERING;
    EXPECT_EQ(creature_move_to_subtile(t, 30, 19, 0), 0);
    EXPECT_EQ(fv(t->active_state), CrSt_NEUTRAL_WANDERING);
    EXPECT_EQ(creature_move_to_subtile(t, 30, 19, 1), 1);
}

// A door subtile of solid rock on the straight line, unknown to the mesh: the leg goes
// straight at the door instead of sliding along it.
TEST_F(RouteFollowing, ADoorInTheWayWinsOverSliding) {
    nav_map_build();
    follow_rock_box(15, 9, 17, 11);
    Thing* t = follow_creature(14, 10);
    CreatureRoute& r = creature_control_get(1)->route;
    const MapPosition target = follow_at(20, 10);
    t->facing = ANGLE_EAST;
    // Without a door the blocked straight line slides: manoeuvre 3 or wall-following.
    ASSERT_EQ(ariadne_init_route(t, &target, 256, 0), 0);
    MapPosition step{};
    EXPECT_EQ(ariadne_step(t, &target, 256, &step, 0), ROUTE_UNDER_WAY);
    EXPECT_EQ(fv(r.manoeuvre), ROUTE_MANOEUVRE_INTERMEDIATE);
    follow_door(16, 10, 1, 1);
    ASSERT_EQ(ariadne_init_route(t, &target, 256, 0), 0);
    EXPECT_EQ(fv(r.manoeuvre), ROUTE_MANOEUVRE_STRAIGHT);
    EXPECT_EQ(ariadne_step(t, &target, 256, &step, 0), ROUTE_UNDER_WAY);
    EXPECT_EQ(fv(r.manoeuvre), ROUTE_MANOEUVRE_STRAIGHT);
    EXPECT_EQ(fv(step.x), follow_centre(15));
    EXPECT_EQ(fv(step.y), follow_centre(10));
}

// ---- Map changes ----------------------------------------------------------------------------

void follow_wall_appears() {
    for (s32 y = 3; y < 252; ++y)
        if (y < 40 || y > 41) follow_rock(20, y);
    nav_map_update_area(20, 3, 20, 251);
    game.nav_map_changed = 1;
}

// A wall rises across the walker's way while it walks, the navigation map following: it
// plans again on that turn and arrives through the only gap.
TEST_F(RouteFollowing, AWalkerPlansAgainWhenTheMapChangesUnderIt) {
    nav_map_build();
    Thing* t = follow_creature(12, 20);
    ASSERT_EQ(creature_move_to_subtile(t, 28, 20, 0), 1);
    const CreatureRoute& r = creature_control_get(1)->route;
    EXPECT_EQ(fv(r.waypoints_total), 1) << "a straight route over open floor";
    // Straight on until the new wall blocks the next step: then a new plan, not a slide.
    const u16 first_start_x = r.start.x;
    bool planned_again = false;
    for (s32 turn = 0; turn < 100 && !planned_again; ++turn) {
        if (turn == 10) follow_wall_appears();
        follow_turn(t);
        planned_again = r.start.x != first_start_x;
        if (!planned_again) {
            ASSERT_EQ(fv(r.manoeuvre), ROUTE_MANOEUVRE_STRAIGHT) << "turn " << turn;
        }
    }
    EXPECT_TRUE(planned_again);
    EXPECT_GT(fv(r.waypoints_total), 1) << "the new route turns through the gap";
    const FollowWalk w = follow_walk(t, 1000);
    EXPECT_TRUE(w.arrived);
    EXPECT_EQ(fv(t->position.x) >> 8, 28);
    EXPECT_EQ(fv(t->position.y) >> 8, 20);
    EXPECT_TRUE(follow_trail_crosses(w, 20, 40, 20, 41));
    EXPECT_FALSE(w.touched_rock);
}

// ---- The route record -----------------------------------------------------------------------

TEST_F(RouteFollowing, AWalkToWhereItStandsKeepsOneWaypointAndArrivesOnTheNextStep) {
    nav_map_build();
    Thing* t = follow_creature(12, 20);
    const CreatureRoute& r = creature_control_get(1)->route;
    const MapPosition here = t->position;
    ASSERT_EQ(ariadne_init_route(t, &here, 128, 0), 0);
    EXPECT_EQ(fv(r.waypoints_kept), 1);
    EXPECT_EQ(fv(r.waypoints_total), 1);
    EXPECT_EQ(fv(r.waypoints[0].x), here.x);
    EXPECT_EQ(fv(r.destination.x), here.x);
    MapPosition step{};
    EXPECT_EQ(ariadne_step(t, &here, 128, &step, 0), ROUTE_ARRIVED);
    EXPECT_EQ(fv(step.x), here.x);
    EXPECT_EQ(fv(step.y), here.y);
    EXPECT_EQ(fv(r.destination.x), 0) << "arrival clears the destination";
    // Nowhere to go: a destination inside a ring of rock.
    follow_rock_box(40, 40, 42, 42);
    map_element_at(41, 41)->flags = 0;
    map_test::put_column(41, 41, {});
    nav_map_build();
    const MapPosition boxed = follow_at(41, 41);
    EXPECT_EQ(ariadne_init_route(t, &boxed, 128, 0), ROUTE_NO_ROUTE);
    EXPECT_EQ(creature_route_step(t, &boxed, &step, 128, 0), ROUTE_LOST);
}

// A serpentine corridor gives a route of many corners: ten waypoints are kept,
// the rest planned again from the tenth, and the walker arrives.
TEST_F(RouteFollowing, ALongRouteKeepsTenWaypointsAndPlansTheRestFromTheTenth) {
    // A serpentine: walls across the map alternately open at the north and south ends.
    for (s32 k = 0; k < 8; ++k) {
        const s32 x = 20 + 4 * k;
        for (s32 y = 10; y <= 30; ++y)
            if (k % 2 == 0 ? y > 11 : y < 29) follow_rock(x, y);
    }
    follow_rock_box(16, 9, 52, 9);
    follow_rock_box(16, 31, 52, 31);
    follow_rock_box(16, 9, 16, 31);
    follow_rock_box(52, 9, 52, 31);
    nav_map_build();
    Thing* t = follow_creature(18, 20);
    ASSERT_EQ(creature_move_to_subtile(t, 50, 20, 0), 1);
    const CreatureRoute& r = creature_control_get(1)->route;
    EXPECT_GT(fv(r.waypoints_total), ROUTE_WAYPOINTS_KEPT);
    EXPECT_EQ(fv(r.waypoints_kept), ROUTE_WAYPOINTS_KEPT);
    const u16 first_start_x = r.start.x;
    bool planned_again = false;
    report_error_reset();
    s32 turns = 0;
    for (; turns < 3000 && t->active_state == CrSt_WALKING_TO_POSITION; ++turns) {
        follow_turn(t);
        if (r.start.x != first_start_x && r.destination.x != 0) planned_again = true;
        ASSERT_FALSE(follow_touches_rock(t)) << "turn " << turns;
    }
    EXPECT_TRUE(planned_again);
    EXPECT_NE(fv(t->active_state), CrSt_WALKING_TO_POSITION) << "arrived within " << turns << " turns";
    EXPECT_EQ(fv(t->position.x) >> 8, 50);
    EXPECT_EQ(fv(t->position.y) >> 8, 20);
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
}

// A ring of rock round the destination that the mesh does not know: the walker follows it
// round, and on coming back across where it began to follow it plans again rather than
// circling on.
TEST_F(RouteFollowing, AWallFollowerBackAtItsStartPlansAgain) {
    nav_map_build();
    follow_rock_box(28, 18, 32, 22);
    map_test::put_column(30, 20, {});
    map_element_at(30, 20)->flags = 0;
    Thing* t = follow_creature(20, 20);
    ASSERT_EQ(creature_move_to_subtile(t, 30, 20, 0), 1);
    const CreatureRoute& r = creature_control_get(1)->route;
    MapPosition wall_start{};
    bool following = false;
    s32 plans_at_wall_start = 0;
    MapPosition last_start = r.start;
    report_error_reset();
    for (s32 turn = 0; turn < 1500 && t->active_state == CrSt_WALKING_TO_POSITION; ++turn) {
        follow_turn(t);
        ASSERT_FALSE(follow_touches_rock(t)) << "turn " << turn;
        if (r.start.x != last_start.x || r.start.y != last_start.y) {
            if (following && get_2d_distance(&r.start, &wall_start) <= 256) ++plans_at_wall_start;
            last_start = r.start;
            following = false;
        }
        if (r.manoeuvre == ROUTE_MANOEUVRE_WALL) {
            if (!following) wall_start = r.wall_start;
            following = true;
        }
    }
    EXPECT_GT(plans_at_wall_start, 0);
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
}

// Straying more than 1024 beyond the nearest it came, or a new speed, plans anew from
// where the walker stands; a small push does not.
TEST_F(RouteFollowing, StrayingFarOrANewSpeedPlansAnew) {
    struct Case {
        const char* what;
        s32 push;  // map units the walker is pushed away from its aim
        s32 speed; // speed of the next step
        bool planned_again;
    };
    const Case cases[] = {
        {"a push of 1000 units", 1000, 128, false},
        {"a push of 1100 units", 1100, 128, true},
        {"a push of 256 units and a new speed", 256, 96, true},
    };
    for (const Case& c : cases) {
        follow_world_reset();
        nav_map_build();
        Thing* t = follow_creature(30, 20);
        const CreatureRoute& r = creature_control_get(1)->route;
        const MapPosition target = follow_at(50, 20);
        ASSERT_EQ(ariadne_init_route(t, &target, 128, 0), 0) << c.what;
        MapPosition step{};
        ASSERT_EQ(ariadne_step(t, &target, 128, &step, 0), ROUTE_UNDER_WAY) << c.what;
        MapPosition pushed = t->position;
        pushed.x = static_cast<u16>(pushed.x - c.push);
        thing_set_position(t, &pushed);
        EXPECT_EQ(ariadne_step(t, &target, c.speed, &step, 0), ROUTE_UNDER_WAY) << c.what;
        EXPECT_EQ(r.start.x == pushed.x, c.planned_again) << c.what;
        EXPECT_EQ(fv(r.speed), c.speed) << c.what;
    }
}

} // namespace
