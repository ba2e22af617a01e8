// Regions and the route search over meshes built from maps: the tie-break of point
// location, connection across rock and floor steps, refills after an edit, the region
// table when every region is taken, routes through corridors by size class, around rock
// and over floor steps, routes of many waypoints, large meshes (queue and heap), the
// nearest reachable position, gate routes, the built-in level 1 and the log hook.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/navigation/navigate.h"
#include "tests/game/core/installed_tree.h"
#include "tests/game/core/level_start.h"

namespace {

// A byte's low four bits hold the floor level, so rock reads as level 15, the value floor_level
// returns when it finds no floor.
constexpr u8 ROCK = 15;

// A navigation byte map drawn by rectangles of subtiles, [x0, x1) x [y0, y1).
struct RouteMap {
    // The whole square starts as rock, so a test draws just its floor, and what it leaves out
    // closes its rooms.
    std::vector<u8> bytes = std::vector<u8>(MAP_SUBTILES * MAP_SUBTILES, ROCK);
    // Later calls overwrite earlier ones, so a pillar or wall must be drawn after the room that
    // holds it. The rectangle must lie inside the map, since the index is not checked. Returning
    // the object lets calls be chained.
    RouteMap& fill(s32 x0, s32 y0, s32 x1, s32 y1, u8 byte) {
        for (s32 y = y0; y < y1; y++)
            for (s32 x = x0; x < x1; x++) bytes[y * MAP_SUBTILES + x] = byte;
        return *this;
    }
    // Positions outside the map read as rock, which lets floor_level look at the subtile left of
    // or above the first one without a check of its own.
    u8 at(s32 x, s32 y) const {
        if (x < 0 || y < 0 || x >= MAP_SUBTILES || y >= MAP_SUBTILES) return ROCK;
        return bytes[y * MAP_SUBTILES + x];
    }
    // Builds the mesh; the map must outlive the routes asked of it.
    void build() const {
        // Clearing the reports first means that a later count of 0 covers the triangulation as
        // well as the queries made after it.
        report_error_reset();
        triangulate_map(bytes.data());
    }
};

// Centre of a subtile, map units.
s32 mid(s32 subtile) {
    // A subtile is 256 map units wide, so mid(15) is 15 * 256 + 128 = 3968. A centre keeps test
    // positions off the subtile borders, where location needs a tie-break.
    return subtile * 256 + 128;
}

// radius_index counts from 0, while nav_creature_radius_set takes classes from 1, so index 0 asks
// for class 1. path_init8 expects the mode before the radius index, the reverse of the order here.
NavPath route(s32 x0, s32 y0, s32 x1, s32 y1, s32 radius_index = 0, s32 mode = NAV_MODE_SHORTEST) {
    NavPath path;
    path_init8(&path, x0, y0, x1, y1, mode, radius_index);
    return path;
}

// Floor level at a position: the lowest level of the floor subtiles it touches (a point
// on the border between rock and floor touches the floor); 15 when it touches only rock.
s32 floor_level(const RouteMap& map, s64 x, s64 y) {
    // Shifting by 8 gives the subtile, and a remainder of 0 means the position lies on the line
    // between two of them. For x = 2560 that is sx = 10 with on_x set, so subtiles 9 and 10 are
    // both looked at.
    const s32 sx = static_cast<s32>(x >> 8), sy = static_cast<s32>(y >> 8);
    const bool on_x = (x & 255) == 0, on_y = (y & 255) == 0;
    s32 level = 15;
    // An inner point looks at one subtile, a point on a border line at two and a point on a corner
    // at four.
    for (s32 dy = on_y ? -1 : 0; dy <= 0; dy++)
        for (s32 dx = on_x ? -1 : 0; dx <= 0; dx++)
            if (!nav_colour_is_solid(map.at(sx + dx, sy + dy)))
                level = std::min(level, map.at(sx + dx, sy + dy) & 15);
    return level;
}

// "" when the route runs from its start to its end without touching rock and without
// climbing more than one floor level per step of 1/16 subtile, else the first fault.
std::string route_fault(const RouteMap& map, const NavPath& path) {
    // A refused or failed search shows as a waypoint count of 0. This test also has to come first
    // because the next line indexes the last waypoint.
    if (path.waypoint_count < 1) return "no route";
    const NavWaypoint& last = path.waypoints[path.waypoint_count - 1];
    if (last.x != path.end_x || last.y != path.end_y) return "the last waypoint is not the end";
    s64 px = path.start_x, py = path.start_y;
    for (s32 i = 0; i < path.waypoint_count; i++) {
        const s64 qx = path.waypoints[i].x, qy = path.waypoints[i].y;
        // The first waypoint is compared with the start, so a route that lists its own start
        // position is a fault too.
        if (qx == px && qy == py) return "waypoint " + std::to_string(i) + " repeats the one before";
        // The longer axis sets the number of samples, so neither coordinate moves more than 16
        // units per sample. With d = 256 there are n = 17 steps of about 15 units. The added 1
        // keeps n above zero for segments shorter than 16 units.
        const s64 d = std::max(std::abs(qx - px), std::abs(qy - py));
        const s64 n = d / 16 + 1;
        s32 before = floor_level(map, px, py);
        for (s64 k = 0; k <= n; k++) {
            const s64 x = px + (qx - px) * k / n, y = py + (qy - py) * k / n;
            const s32 level = floor_level(map, x, y);
            const std::string at = " at " + std::to_string(x) + "," + std::to_string(y);
            if (level == 15) return "segment " + std::to_string(i) + " crosses rock" + at;
            // Only climbing is limited, so a drop of any depth passes. The level before is the
            // previous sample's, not the segment's first: levels 0, 1, 2 in turn are accepted,
            // while a direct change from 0 to 2 is a fault.
            if (level > before + 1)
                return "segment " + std::to_string(i) + " climbs more than one level" + at;
            before = level;
        }
        // The end of this segment is the start of the next, so the samples cover the route without
        // a gap.
        px = qx, py = qy;
    }
    return "";
}

// Region table consistency: each region's count is the number of triangles naming it.
std::string region_fault() {
    // Recounts from the triangles themselves, so a fill or an edit that forgets to update the
    // table shows up as a difference.
    std::vector<s32> counts(NAV_REGIONS_MAX, 0);
    for (s32 t = 0; t < nav_mesh.ix_Triangles; t++) {
        // Unused triangle slots are skipped, since their region field says nothing about the mesh.
        if (nav_mesh.triangles[t].colour == NAV_COLOUR_FREE) continue;
        const s32 r = nav_triangle_region(t);
        // This bound has to be tested before the number is used as an index into counts.
        if (r >= NAV_REGIONS_MAX)
            return "triangle " + std::to_string(t) + " names region " + std::to_string(r);
        // Rock may carry region 0 and no other, so a fill that leaks through a wall is caught
        // here.
        if (r != 0 && nav_colour_is_solid(nav_mesh.triangles[t].colour))
            return "a rock triangle has a region";
        counts[r]++;
    }
    // Region 0 is left out of the comparison because it stands for triangles without a region,
    // rock among them.
    for (s32 r = 1; r < NAV_REGIONS_MAX; r++)
        if (counts[r] != nav_mesh.regions[r].triangle_count)
            return "region " + std::to_string(r) + " counts " +
                   std::to_string(nav_mesh.regions[r].triangle_count) + ", triangles " +
                   std::to_string(counts[r]);
    return "";
}

// Looks for a part of the text, so a caller can give the fixed beginning of a message whose rest
// varies. It sees just the latest report.
bool last_report_is(const char* text) {
    return std::string(report_error_last()).find(text) != std::string::npos;
}

// A point on a shared edge touches two or more triangles, and location must choose the same side
// each time. The four rooms carry different levels, so the colour of the triangle found tells
// which side won.
TEST(NavRegionLocation, EdgesAndCornersBelongToTheTriangleTowardIncreasingXAndY) {
    // Four floor levels meet at the corner (10, 10).
    RouteMap map;
    map.fill(5, 5, 10, 10, 0).fill(10, 5, 15, 10, 1).fill(5, 10, 10, 15, 2).fill(10, 10, 15, 15, 3);
    map.build();
    struct Case {
        const char* what;
        s32 x, y;
        u8 colour;
    };
    // At (10, 8) the vertical line separates levels 0 and 1, and the larger x wins, giving 1. At
    // (7, 10) the horizontal line separates 0 and 2, and the larger y wins, giving 2. At (10, 10)
    // both rules apply and give 3.
    const Case cases[] = {
        {"the shared corner", 10 * 256, 10 * 256, 3},
        {"the vertical edge above the corner", 10 * 256, 8 * 256, 1},
        {"the vertical edge below the corner", 10 * 256, 12 * 256 + 77, 3},
        {"the horizontal edge left of the corner", 7 * 256 + 3, 10 * 256, 2},
        {"the horizontal edge right of the corner", 12 * 256, 10 * 256, 3},
        {"the top-left corner of the map's area", 5 * 256, 5 * 256, 0},
        {"inside a subtile", mid(6), mid(13), 2},
    };
    for (const Case& c : cases) {
        const s32 t = triangle_at(c.x, c.y);
        // A failed lookup has to stop the test here, because the next line uses the result as an
        // index.
        ASSERT_GE(t, 0) << c.what;
        EXPECT_EQ(nav_mesh.triangles[t].colour, c.colour) << c.what;
    }
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
}

// A cached triangle number may outlive its triangle. The lookup has to notice that the slot is
// dead, return a live triangle and write that one back to the cell.
TEST(NavRegionLocation, AStaleCacheEntryIsRepaired) {
    RouteMap map;
    map.fill(20, 20, 40, 40, 0);
    map.build();
    for (s32& cell : nav_mesh.find_cache) cell = 8000; // never used
    nav_mesh.find_cache[5] = 8001;
    const s32 t = triangle_find_cache_get(mid(90), mid(90)); // cell 5
    EXPECT_GE(t, 0);
    EXPECT_NE(nav_mesh.triangles[t].colour, NAV_COLOUR_FREE);
    EXPECT_EQ(nav_mesh.find_cache[5], t);
    // Location must still be right after the cache was filled with dead numbers. The linear scan,
    // begun at triangle 1, gives a second answer to compare with.
    const s32 found = triangle_at(mid(30), mid(30));
    ASSERT_GE(found, 0);
    EXPECT_EQ(nav_mesh.triangles[found].colour, 0);
    EXPECT_EQ(triangle_find_linear(mid(30), mid(30), 1), found) << "the scan finds the same triangle";
    EXPECT_EQ(triangle_find_linear(-70000, 0, 0), -1) << "outside the mesh";
}

// The class of the edge between two corners in subtiles (-1 when there is none).
s32 edge_class_between(s32 x0, s32 y0, s32 x1, s32 y1) {
    s32 t, e;
    // t and e are read only after edge_find has reported success.
    if (!edge_find(x0, y0, x1, y1, &t, &e)) return -1;
    return nav_edge_class(t, e);
}

// An edge between two rock corners limits what can pass, but an edge with an end in the open does
// not, since a creature can go round that end. The fill therefore raises the class of such edges
// from their plain length.
TEST(NavRegionConnection, AFillRaisesTheEdgesWhoseCornersLieInTheOpen) {
    // A checkerboard of two floor levels in rock: edges of length 1 everywhere.
    RouteMap map;
    // Adjoining subtiles differ in level, so the sides between them stay in the mesh as edges of
    // length 1. The square runs from corner 10 to 16: (12, 12) has floor on its four sides, and
    // (10, 12) lies on the left wall.
    for (s32 y = 10; y < 16; y++)
        for (s32 x = 10; x < 16; x++) map.fill(x, y, x + 1, y + 1, static_cast<u8>((x + y) & 1));
    struct Case {
        const char* what;
        s32 x0, y0, x1, y1, before, after;
    };
    const Case cases[] = {
        {"both corners in the open", 12, 12, 13, 12, 1, 3},
        {"one corner on the wall", 10, 12, 11, 12, 1, 3},
        {"both corners on the wall", 10, 12, 10, 13, 1, 1},
    };
    map.build();
    for (const Case& c : cases) EXPECT_EQ(edge_class_between(c.x0, c.y0, c.x1, c.y1), c.before) << c.what;
    // The connection test is what triggers the fill, so the classes have to be read once before it
    // and again after it.
    ASSERT_EQ(nav_connected(mid(10), mid(10), mid(15), mid(15)), 1);
    for (const Case& c : cases)
        EXPECT_EQ(edge_class_between(c.x0, c.y0, c.x1, c.y1), c.after) << c.what << ", filled";
    // The same raising along a chain of edges, without a fill.
    map.build();
    // A fresh build puts the classes back to 1. The chain from (11, 12) to (14, 12) starts edges
    // at x = 11, 12 and 13, so the edge that starts at 14 keeps its class.
    EXPECT_EQ(edgelen_set_edge(11, 12, 14, 12), 1);
    EXPECT_EQ(edge_class_between(12, 12, 13, 12), 3);
    EXPECT_EQ(edge_class_between(14, 12, 15, 12), 1) << "the chain's last corner is not a start corner";
    report_error_reset();
    // The end now lies one row lower, so no straight chain of edges leads to it. The call answers
    // 0 and files a report.
    EXPECT_EQ(edgelen_set_edge(11, 12, 14, 13), 0);
    EXPECT_TRUE(last_report_is("edgelen_set_edge:not found"));
}

// Regions join floor of whatever level, so connection is necessary for a route but not sufficient.
// The test keeps both answers side by side for the step of five levels.
TEST(NavRegionConnection, RockSeparatesAndFloorStepsDoNot) {
    RouteMap map;
    map.fill(10, 10, 20, 20, 0).fill(30, 10, 40, 20, 0); // two rooms, rock between
    map.fill(10, 40, 20, 50, 0).fill(20, 40, 30, 50, 5); // a room and a step of five levels
    map.fill(50, 10, 60, 20, 0).fill(60, 14, 70, 16, 0).fill(70, 10, 80, 20, 1); // a corridor
    map.build();
    struct Case {
        const char* what;
        s32 x0, y0, x1, y1, connected;
    };
    const Case cases[] = {
        {"one room", 11, 11, 18, 17, 1},
        {"two rooms of floor 0 across rock", 15, 15, 35, 15, 0},
        {"a step of five floor levels", 15, 45, 25, 45, 1},
        {"a corridor to a room one level up", 52, 12, 75, 18, 1},
        {"a position in rock", 25, 15, 15, 15, 0},
        {"rock to rock", 25, 15, 26, 15, 0},
    };
    // Regions have no direction, so swapping the two ends must give the same answer, unlike
    // routes, which may go down a step they cannot climb.
    for (const Case& c : cases) {
        EXPECT_EQ(nav_connected(mid(c.x0), mid(c.y0), mid(c.x1), mid(c.y1)), c.connected) << c.what;
        EXPECT_EQ(nav_connected(mid(c.x1), mid(c.y1), mid(c.x0), mid(c.y0)), c.connected)
            << c.what << ", reversed";
    }
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    EXPECT_EQ(region_fault(), "");
    // Connected in the region sense, yet no route climbs five levels; stepping down is fine.
    EXPECT_EQ(route(mid(15), mid(45), mid(25), mid(45)).waypoint_count, 0);
    EXPECT_EQ(route_fault(map, route(mid(25), mid(45), mid(15), mid(45))), "");
    // Rock inside the mesh answers 0 in silence, but a position outside the mesh also files a
    // report. For that reason this call comes after the check that no report was made.
    EXPECT_EQ(nav_connected(-100000, 0, mid(15), mid(15)), 0);
    EXPECT_TRUE(last_report_is("nav_same_component:triangle not found"));
}

// Region numbers are kept between queries, so an edit of the mesh has to invalidate the regions it
// touches. Otherwise the next query would repeat the old answer.
TEST(NavRegionConnection, AnEditBetweenTwoRoomsIsSeenByTheNextTest) {
    RouteMap map;
    map.fill(10, 10, 20, 20, 0).fill(30, 10, 40, 20, 0);
    map.build();
    ASSERT_EQ(nav_connected(mid(15), mid(15), mid(35), mid(15)), 0);
    // Asking about the right room by itself makes sure that its region is filled too. The
    // comparisons below need both regions valid.
    ASSERT_EQ(nav_connected(mid(35), mid(15), mid(35), mid(15)), 1);
    const s32 left = nav_triangle_region(triangle_at(mid(15), mid(15)));
    const s32 right = nav_triangle_region(triangle_at(mid(35), mid(15)));
    ASSERT_NE(left, 0);
    ASSERT_NE(right, 0);
    EXPECT_NE(left, right);
    EXPECT_TRUE(nav_mesh.regions[left].valid && nav_mesh.regions[right].valid);
    // A corridor of floor is put into the rock between the rooms, as the map build does.
    map.fill(20, 14, 30, 16, 0);
    make_box(20, 14, 30, 16, 0);
    delaunay_seeded(20, 14, 30, 16);
    // It is enough that one of the two regions lost its validity, since that alone forces the next
    // query to fill again.
    EXPECT_FALSE(nav_mesh.regions[left].valid && nav_mesh.regions[right].valid) << "the edit touched a room";
    EXPECT_EQ(nav_connected(mid(15), mid(15), mid(35), mid(15)), 1);
    EXPECT_EQ(route_fault(map, route(mid(15), mid(15), mid(35), mid(15))), "");
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    EXPECT_EQ(region_fault(), "");
}

// When the table is full, a new fill takes over the region of another pocket. The triangles of
// that pocket must lose their number, or two separate pockets would seem connected.
TEST(NavRegionConnection, WhenEveryRegionIsValidTheSmallestIsEmptiedAndAnswersStayRight) {
    // 17 x 18 = 306 single-subtile pockets of floor in rock: more than the 299 regions.
    RouteMap map;
    std::vector<std::pair<s32, s32>> pockets;
    for (s32 j = 0; j < 18; j++)
        for (s32 i = 0; i < 17; i++) {
            // Pockets are 4 subtiles apart and 1 wide, which leaves 3 subtiles of rock between
            // neighbours in a row or column, so each pocket is a region of its own.
            map.fill(3 + 4 * i, 3 + 4 * j, 4 + 4 * i, 4 + 4 * j, 0);
            pockets.emplace_back(3 + 4 * i, 3 + 4 * j);
        }
    map.build();
    // The limit is 300 and region 0 is not handed out, so p runs from 0 to 298 and these 299
    // queries use up the table without a report.
    for (size_t p = 0; p + 1 < NAV_REGIONS_MAX; p++)
        ASSERT_EQ(nav_connected(mid(pockets[p].first), mid(pockets[p].second), mid(pockets[p].first),
                                mid(pockets[p].second)),
                  1);
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    for (s32 r = 1; r < NAV_REGIONS_MAX; r++) ASSERT_TRUE(nav_mesh.regions[r].valid) << "region " << r;
    const auto& next = pockets[NAV_REGIONS_MAX - 1];
    // This is the 300th pocket. It still gets a right answer, and the report tells that a region
    // had to be emptied for it.
    EXPECT_EQ(nav_connected(mid(next.first), mid(next.second), mid(next.first), mid(next.second)), 1);
    EXPECT_TRUE(last_report_is("region_alloc:overflow"));
    EXPECT_EQ(nav_connected(mid(next.first), mid(next.second), mid(pockets[0].first), mid(pockets[0].second)),
              0);
    // The pockets whose region was emptied are filled again on demand.
    for (size_t p = 0; p < pockets.size(); p++) {
        const auto& a = pockets[p];
        const auto& b = pockets[(p + 1) % pockets.size()];
        EXPECT_EQ(nav_connected(mid(a.first), mid(a.second), mid(a.first), mid(a.second)), 1)
            << "pocket " << p;
        EXPECT_EQ(nav_connected(mid(a.first), mid(a.second), mid(b.first), mid(b.second)), 0)
            << "pocket " << p;
    }
    EXPECT_EQ(region_fault(), "");
    char report[64 * NAV_REGIONS_MAX];
    region_report(report, sizeof report);
    // The 300 is made up of region 0 and the 299 regions in use. A pocket is one square subtile,
    // cut into two triangles, hence the count of 2 for region 1.
    EXPECT_EQ(std::string(report).substr(0, 18), "Regions : 300/300 ");
    EXPECT_NE(std::string(report).find("R001 Component:1 Tri:0002\n"), std::string::npos) << report;
}

// A checkerboard of floor levels 0 and 1 over a large square: a mesh of some 7,000
// triangles, all in one region, whose search fronts are wider than 255 triangles.
RouteMap checkerboard() {
    RouteMap map;
    // The square holds 60 x 60 = 3600 subtiles of alternating level, which cannot merge, so the
    // floor alone gives 7200 triangles, above the 6000 that the fill test asks for.
    for (s32 y = 10; y < 70; y++)
        for (s32 x = 10; x < 70; x++) map.fill(x, y, x + 1, y + 1, static_cast<u8>((x + y) & 1));
    return map;
}

TEST(NavRegionConnection, AFillOfALargeMeshIsCompleteAndValid) {
    const RouteMap map = checkerboard();
    map.build();
    ASSERT_GT(nav_mesh.triangles_used, 6000);
    EXPECT_EQ(nav_connected(mid(40), mid(40), mid(69), mid(69)), 1);
    // The corner (10, 10) was not part of the query. Finding a valid region there shows that the
    // fill went on to the far side of the floor instead of stopping once the two positions were
    // joined.
    const s32 r = nav_triangle_region(triangle_at(mid(10), mid(10)));
    EXPECT_TRUE(nav_mesh.regions[r].valid);
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    EXPECT_EQ(region_fault(), "");
    char report[200];
    region_report(report, sizeof report);
    // One floor region and region 0 make up the 2. A fill that broke off and began anew under
    // another number would raise it.
    EXPECT_EQ(std::string(report).substr(0, 16), "Regions : 2/2  m") << report;
}

// In the worst case a fill queues the whole mesh, so the queue has to take NAV_TRIANGLES_MAX
// entries. One more is refused with 0 and a report, and the entries come out in the order they
// went in.
TEST(NavRegionConnection, TheRegionQueueHoldsEveryTriangleOfTheLargestMesh) {
    report_error_reset();
    region_queue_reset();
    region_queue_max_reset();
    for (s32 t = 0; t < NAV_TRIANGLES_MAX; t++) ASSERT_EQ(region_put(t), 1) << t;
    EXPECT_EQ(report_error_count(), 0u);
    EXPECT_EQ(region_queue_max(), NAV_TRIANGLES_MAX);
    // The refused entry must not overwrite the oldest one. The loop below would then read a wrong
    // number, and the final -1 shows that nothing extra was stored.
    EXPECT_EQ(region_put(0), 0);
    EXPECT_TRUE(last_report_is("region_put:Q overflow"));
    for (s32 t = 0; t < NAV_TRIANGLES_MAX; t++) ASSERT_EQ(region_get(), t) << "nothing was overwritten";
    EXPECT_EQ(region_get(), -1);
}

TEST(NavRoute, StartAndEndInOneTriangleGiveTheEnd) {
    RouteMap map;
    map.fill(10, 10, 20, 20, 0);
    map.build();
    const s32 t = triangle_at(mid(12), mid(11));
    // The case depends on both positions sharing a triangle, so this is asserted before the route
    // is asked for.
    ASSERT_EQ(triangle_at(mid(12) + 40, mid(11) + 20), t);
    const NavPath path = route(mid(12), mid(11), mid(12) + 40, mid(11) + 20);
    // The waypoints leave out the start, which is kept in start_x and start_y, so the shortest
    // possible route holds just its end.
    ASSERT_EQ(path.waypoint_count, 1);
    EXPECT_EQ(path.waypoints[0].x, mid(12) + 40);
    EXPECT_EQ(path.waypoints[0].y, mid(11) + 20);
    EXPECT_EQ(path.start_x, mid(12));
    EXPECT_EQ(path.end_y, mid(11) + 20);
}

TEST(NavRoute, RockBetweenTheEndsGivesNoRouteAndAPillarIsWalkedAround) {
    RouteMap map;
    map.fill(10, 10, 20, 20, 0).fill(30, 10, 40, 20, 0);
    map.fill(50, 10, 80, 40, 0).fill(60, 20, 70, 30, ROCK); // a pillar in a room
    map.build();
    EXPECT_EQ(route(mid(15), mid(15), mid(35), mid(15)).waypoint_count, 0);
    EXPECT_EQ(report_error_count(), 0u) << "different regions are refused without a report";
    const NavPath path = route(mid(55), mid(25), mid(75), mid(25));
    EXPECT_EQ(route_fault(map, path), "");
    // The pillar covers rows 20 to 29 and both ends are at row 25, so the straight line is
    // blocked. The route bends at two corners on the same side of it.
    EXPECT_EQ(path.waypoint_count, 3) << "two corners of the pillar, then the end";
    // The waypoints at the pillar's corners stand one map unit off them, to the open side.
    for (s32 i = 0; i + 1 < path.waypoint_count; i++) {
        const NavWaypoint& w = path.waypoints[i];
        // Rounds to the nearest subtile corner: w.x = 15359 gives (15359 + 128) / 256 = 60, so cx
        // = 15360, and the waypoint stands 1 unit away from it.
        const s32 cx = (w.x + 128) / 256 * 256, cy = (w.y + 128) / 256 * 256;
        EXPECT_EQ(std::abs(w.x - cx), 1) << "waypoint " << i;
        EXPECT_EQ(std::abs(w.y - cy), 1) << "waypoint " << i;
        EXPECT_TRUE(cx == 60 * 256 || cx == 70 * 256) << "waypoint " << i;
        EXPECT_TRUE(cy == 20 * 256 || cy == 30 * 256) << "waypoint " << i;
        // Off the corner means out of the pillar's square.
        EXPECT_FALSE(w.x > 60 * 256 && w.x < 70 * 256 && w.y > 20 * 256 && w.y < 30 * 256)
            << "waypoint " << i;
    }
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
}

TEST(NavRoute, CorridorWidthsAdmitTheSizeClassesThatFit) {
    // Rooms joined by a corridor of 1, 2 or 3 subtiles: a creature of radius class r fits
    // through a corridor at least r wide.
    struct Case {
        s32 width;
        s32 fits[3];
    };
    // The columns of fits are radius classes 1 to 3. A corridor of width 2 admits classes 1 and 2
    // and refuses 3.
    const Case cases[] = {{1, {1, 0, 0}}, {2, {1, 1, 0}}, {3, {1, 1, 1}}};
    for (const Case& c : cases) {
        RouteMap map;
        map.fill(10, 10, 30, 30, 0).fill(30, 18, 60, 18 + c.width, 0).fill(60, 10, 80, 30, 0);
        map.build();
        for (s32 r = 0; r < 3; r++) {
            const NavPath path = route(mid(15), mid(15), mid(75), mid(25), r);
            EXPECT_EQ(path.waypoint_count > 0, c.fits[r] == 1)
                << "width " << c.width << ", radius class " << r + 1;
            if (c.fits[r]) {
                EXPECT_EQ(route_fault(map, path), "") << "width " << c.width << ", radius class " << r + 1;
            }
        }
        // Refusing a creature that is too wide is an ordinary answer, so it must not leave a
        // report.
        EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    }
}

TEST(NavRoute, FitsThroTakesTheEdgeClassAgainstTheRadiusClass) {
    // A bare box of 2 by 1 subtiles gives known edge classes without a map, so fits_thro can be
    // tested apart from the search.
    triangulation_init(0, 0, 2, 1); // triangle 0: edges of class 2, 2 and 1
    struct Case {
        s32 radius_class, edge, fits;
    };
    const Case cases[] = {{1, 0, 1}, {1, 2, 1}, {2, 0, 1}, {2, 1, 1}, {2, 2, 0}, {3, 0, 0}, {3, 2, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(nav_creature_radius_set(c.radius_class), 1);
        EXPECT_EQ(fits_thro(0, c.edge), c.fits) << "class " << c.radius_class << " edge " << c.edge;
    }
    // The edge classes take two bits each, so the low six bits, 0x3f, set the three edges of the
    // triangle to class 3. The short edge that refused class 2 above now admits class 3.
    nav_mesh.triangles[0].class_region |= 0x3f;
    ASSERT_EQ(nav_creature_radius_set(3), 1);
    EXPECT_EQ(fits_thro(0, 2), 1) << "raised to class 3";
    report_error_reset();
    // A refused class leaves no usable radius behind: fits_thro then answers 0 and files its own
    // report, even for an edge raised to class 3 just above.
    EXPECT_EQ(nav_creature_radius_set(4), 0);
    EXPECT_TRUE(last_report_is("nav.creature_radius_set : only radius 1..3 allowed"));
    EXPECT_EQ(fits_thro(0, 0), 0);
    EXPECT_TRUE(last_report_is("fits_thro:table err"));
}

// The low four bits are the level and 0x10 marks lava. The answer is 0 for refused, 1 for passable
// and 2 for passable onto lava, while the strict test also turns lava down.
TEST(NavRoute, TheDefaultEdgeTestClimbsOneLevelStepsDownAnyAndCountsLava) {
    struct Case {
        u8 left, entered;
        s32 result, strict;
    };
    // From 2 to 0x13 is a climb of one level onto lava, so 2. From 1 to 0x13 climbs two, so 0
    // whatever the lava. From 0x10 to 0 gives 1, since lava counts when it is entered, not when it
    // is left.
    const Case cases[] = {{0, 0, 1, 1},   {0, 1, 1, 1},    {0, 2, 0, 0},    {5, 0, 1, 1},    {0, 15, 0, 0},
                          {14, 15, 1, 0}, {0, 0x10, 2, 0}, {2, 0x13, 2, 0}, {0x10, 0, 1, 1}, {1, 0x13, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(nav_edge_test_default(c.left, c.entered), c.result)
            << int(c.left) << " -> " << int(c.entered);
        EXPECT_EQ(nav_edge_test_strict(c.left, c.entered), c.strict)
            << int(c.left) << " -> " << int(c.entered);
    }
    // An installed test decides: one that refuses every crossing leaves only one-triangle routes.
    RouteMap map;
    map.fill(10, 10, 30, 30, 0);
    map.build();
    nav_edge_test_set([](u8, u8) { return s32{0}; });
    EXPECT_EQ(route(mid(11), mid(11), mid(28), mid(28)).waypoint_count, 0);
    // The installed test is shared state, so the default has to be put back, or the routes of
    // later tests would be refused as well.
    nav_edge_test_set(nullptr);
    EXPECT_EQ(route_fault(map, route(mid(11), mid(11), mid(28), mid(28))), "");
}

TEST(NavRoute, StepsUpOneLevelAtATimeAreRoutable) {
    // A staircase of floor levels 0..4, then back down to 0 beyond a drop.
    RouteMap map;
    // The steps are 6 subtiles wide: level 0 starts at column 10, level 1 at 16 and level 4 at 34.
    // At column 40 the floor falls straight back to 0.
    for (s32 i = 0; i < 5; i++) map.fill(10 + 6 * i, 10, 16 + 6 * i, 20, static_cast<u8>(i));
    map.fill(40, 10, 50, 20, 0);
    map.build();
    const NavPath up = route(mid(11), mid(15), mid(48), mid(15));
    EXPECT_EQ(route_fault(map, up), "");
    EXPECT_EQ(route(mid(48), mid(15), mid(11), mid(15)).waypoint_count, 0)
        << "the drop of four cannot be climbed";
}

TEST(NavRoute, ALargeMeshKeepsItsRoutes) {
    // A wall across the checkerboard with a gap at its right end: the greedy search
    // floods the lower half before it finds the gap.
    RouteMap map = checkerboard();
    // The wall fills row 40 from column 10 to 66, and the floor ends after column 69, so the gap
    // is three subtiles wide. Both routes below cross that row and have to use it.
    map.fill(10, 40, 67, 41, ROCK);
    map.build();
    const NavPath path = route(mid(12), mid(60), mid(12), mid(20));
    EXPECT_EQ(route_fault(map, path), "");
    const NavPath across = route(mid(69), mid(10), mid(10), mid(69), 0);
    EXPECT_EQ(route_fault(map, across), "");
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
}

TEST(NavRoute, LavaCostsSixteenTimesItsDistanceEstimate) {
    // A pillar in a room, nearer the bottom wall: the way over the top is wider. With lava
    // above the pillar the route takes the way below it.
    for (const bool lava : {false, true}) {
        RouteMap map;
        map.fill(10, 10, 40, 30, 0).fill(20, 18, 30, 26, ROCK);
        // The lava fills the passage from the room's top wall down to the pillar and reaches two
        // subtiles past it on both sides, so no way over the top avoids it. Its level is 0, so
        // height plays no part in the choice.
        if (lava) map.fill(18, 10, 32, 18, 0x10);
        map.build();
        const NavPath path = route(mid(12), mid(22), mid(38), mid(22));
        ASSERT_EQ(route_fault(map, path), "") << (lava ? "lava" : "floor");
        // With a single waypoint the first would be the end itself, which tells nothing about the
        // side taken.
        ASSERT_GT(path.waypoint_count, 1);
        const bool over = path.waypoints[0].y < 22 * 256;
        EXPECT_EQ(over, !lava) << (lava ? "lava above the pillar" : "floor above the pillar");
    }
}

TEST(NavRoute, TheOtherSearchesFindChainsOfNeighbours) {
    RouteMap map;
    map.fill(50, 10, 80, 40, 0).fill(60, 20, 70, 30, ROCK);
    map.build();
    const s32 a = triangle_at(mid(55), mid(25)), b = triangle_at(mid(75), mid(25));
    ASSERT_EQ(nav_connected(mid(55), mid(25), mid(75), mid(25)), 1);
    // The two searches take no radius argument, so the class in force has to be set beforehand,
    // whatever an earlier test left there.
    ASSERT_EQ(nav_creature_radius_set(1), 1);
    static s32 chain[NAV_CHAIN_MAX];
    // A chain of n steps holds n + 1 triangles, from chain[0] to chain[steps]. Being static, the
    // array can be read by this lambda without a capture, and the second search overwrites the
    // first one's result.
    auto chain_fault = [](s32 steps, s32 goal, s32 start) -> std::string {
        if (steps < 1) return "no chain";
        if (chain[0] != goal || chain[steps] != start)
            return "the chain does not run from the goal to the start";
        for (s32 i = 0; i < steps; i++) {
            const NavTriangle& T = nav_mesh.triangles[chain[i]];
            if (T.neighbours[0] != chain[i + 1] && T.neighbours[1] != chain[i + 1] &&
                T.neighbours[2] != chain[i + 1])
                return "step " + std::to_string(i) + " is no neighbour";
        }
        return "";
    };
    // In both searches the chain begins with the first triangle argument and ends with the second,
    // which is why the expected ends are swapped between the two checks.
    EXPECT_EQ(chain_fault(dfs_search(b, a, chain, mid(75), mid(25)), b, a), "") << "depth first";
    EXPECT_EQ(chain_fault(uniform_cost_search(a, b, chain, mid(75), mid(25), mid(55), mid(25)), a, b), "")
        << "uniform cost";
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    s32 x, y;
    triangle_reppoint(a, &x, &y);
    EXPECT_EQ(report_error_count(), 0u) << "the representative point lies in its triangle";
    triangle_nearest_point(a, x, y, &x, &y);
    // Corners lie on multiples of 256 and midpoints of edges on multiples of 128. This looks at
    // one coordinate only, so it is a loose check.
    EXPECT_EQ(std::min(x % 128, y % 128), 0) << "a corner or an edge midpoint";
    struct Case {
        s32 ax, ay, bx, by, px, py, fraction;
    };
    // The fraction is scaled to 256 for the whole line: 500 of 1000 gives 128, and 512 of 512
    // gives 256. A point before the start gives a negative value, -250 of 1000 being -64, so the
    // result is not clamped. The sideways offset has no effect.
    const Case cases[] = {
        {0, 0, 1000, 0, 500, 77, 128}, {0, 0, 1000, 0, -250, 0, -64}, {0, 0, 0, 512, 9, 512, 256}};
    for (const Case& c : cases)
        EXPECT_EQ(project_point_to_line(c.ax, c.ay, c.bx, c.by, c.px, c.py), c.fraction);
    // A line of zero length has no direction to project on. The answer is 0, with a report in
    // place of a division by zero.
    EXPECT_EQ(project_point_to_line(5, 5, 5, 5, 0, 0), 0);
    EXPECT_TRUE(last_report_is("project_point_to_line:degenerate"));
}

// A serpentine of one-subtile corridors between one-subtile walls in two bands joined at
// the right: every wall end costs two waypoints.
struct Serpentine {
    RouteMap map;
    s32 sx, sy, ex, ey;
};
Serpentine serpentine(s32 walls_top, s32 walls_bottom) {
    Serpentine s;
    const s32 h = 12;
    // A wall and the corridor beside it take two columns, so the band with more walls sets the
    // width of both.
    const s32 right = 2 + 2 * std::max(walls_top, walls_bottom);
    // With h = 12 the bands cover rows 1 to 12 and 15 to 26. Two rows of rock lie between them,
    // pierced by a single subtile column at the right end.
    s.map.fill(1, 1, right, 1 + h, 0)
        .fill(1, 3 + h, right, 3 + 2 * h, 0)
        .fill(right - 1, 1 + h, right, 3 + h, 0);
    // Even walls leave a gap at the band's last row and odd walls at its first, so the route has
    // to go up and down the full height between walls.
    for (s32 i = 0; i < walls_top; i++)
        s.map.fill(2 + 2 * i, i % 2 ? 2 : 1, 3 + 2 * i, i % 2 ? 1 + h : h, ROCK);
    for (s32 i = 0; i < walls_bottom; i++)
        s.map.fill(2 + 2 * i, i % 2 ? 4 + h : 3 + h, 3 + 2 * i, i % 2 ? 3 + 2 * h : 2 + 2 * h, ROCK);
    s.sx = mid(1), s.sy = mid(1), s.ex = mid(1), s.ey = mid(2 + 2 * h);
    return s;
}

TEST(NavRoute, RoutesKeepUpTo256Waypoints) {
    struct Case {
        s32 walls_top, walls_bottom, waypoints;
    };
    // Two waypoints per wall, the end included, give 2 * (63 + 64) = 254 and 2 * (64 + 64) = 256,
    // the limit. With 64 + 65 walls 258 would be needed.
    const Case cases[] = {{10, 10, 40}, {63, 64, 254}, {64, 64, 256}, {64, 65, 0}};
    for (const Case& c : cases) {
        const Serpentine s = serpentine(c.walls_top, c.walls_bottom);
        s.map.build();
        const NavPath path = route(s.sx, s.sy, s.ex, s.ey);
        EXPECT_EQ(path.waypoint_count, c.waypoints) << c.walls_top << " and " << c.walls_bottom << " walls";
        if (c.waypoints) {
            EXPECT_EQ(route_fault(s.map, path), "") << c.walls_top << " and " << c.walls_bottom << " walls";
            EXPECT_EQ(report_error_count(), 0u) << report_error_last();
        } else {
            // A route that is too long is dropped as a whole instead of being cut short: the count
            // is 0 and the report names the reason.
            EXPECT_TRUE(last_report_is("rtp:Exceeded max path length (i:")) << report_error_last();
        }
    }
}

TEST(NavNearest, TheTargetWhenReachableElseTheNearestCornerOffTheWalls) {
    // A room, a one-subtile corridor to a second room, and rock to the right of both.
    RouteMap map;
    map.fill(10, 10, 20, 20, 0).fill(20, 14, 30, 15, 0).fill(30, 10, 40, 20, 0);
    map.build();
    struct Case {
        const char* what;
        s32 r, x0, y0, x1, y1, x, y;
    };
    // The second column is the radius index, so 1 means class 2, which the one-subtile corridor
    // stops. The fallback lies half a subtile inside the corner: 20 * 256 - 128 = 4992 and 15 *
    // 256 - 128 = 3712.
    const Case cases[] = {
        {"start and target in one triangle", 0, mid(11), mid(11), mid(11) + 9, mid(11) + 5, mid(11) + 9,
         mid(11) + 5},
        {"a target across the room", 0, mid(11), mid(11), mid(18), mid(19), mid(18), mid(19)},
        {"a target through the corridor", 0, mid(11), mid(11), mid(35), mid(15), mid(35), mid(15)},
        // The room's corner (20, 20) is nearest; rock lies right of and below it.
        {"a target in rock below the first room", 1, mid(11), mid(11), mid(22), mid(40), 20 * 256 - 128,
         20 * 256 - 128},
        // The corridor's mouth corner (20, 15) is nearest; rock lies right of and below it.
        {"a target in the far room, too narrow a corridor", 1, mid(11), mid(11), mid(35), mid(15),
         20 * 256 - 128, 15 * 256 - 128},
    };
    for (const Case& c : cases) {
        // No expected position is negative, so a search that leaves its outputs unwritten fails
        // the comparison.
        s32 x = -1, y = -1;
        nearest_search(c.r, c.x0, c.y0, c.x1, c.y1, &x, &y);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
}

TEST(NavNearest, SetNearpointStepsHalfASubtileAwayFromRock) {
    // Corners of a room of floor with a rock pillar: each corner moves away from the rock
    // subtiles around it.
    RouteMap map;
    map.fill(10, 10, 30, 30, 0).fill(15, 15, 20, 20, ROCK);
    map.build();
    struct Case {
        s32 x, y, dx, dy;
    };
    // The room's corner (10, 10) has rock to the left and above, so the point moves right and
    // down. At the pillar's corner (15, 15) the rock lies right and below, so it moves left and
    // up.
    const Case cases[] = {{10, 10, 128, 128},  {30, 10, -128, 128},  {30, 30, -128, -128},
                          {10, 30, 128, -128}, {15, 15, -128, -128}, {20, 20, 128, 128},
                          {20, 15, 128, -128}, {15, 20, -128, 128}};
    for (const Case& c : cases) {
        s32 t, k;
        // set_nearpoint takes a triangle and one of its corners, not a position, so the corner has
        // to be looked up first.
        ASSERT_EQ(point_find(c.x, c.y, &t, &k), 1) << c.x << "," << c.y;
        s32 x, y;
        set_nearpoint(t, k, &x, &y);
        EXPECT_EQ(x, c.x * 256 + c.dx) << c.x << "," << c.y;
        EXPECT_EQ(y, c.y * 256 + c.dy) << c.x << "," << c.y;
    }
}

TEST(NavGateRoute, GatesAreCrossedAtTheAskedFraction) {
    RouteMap map;
    map.fill(50, 10, 80, 40, 0).fill(60, 20, 70, 30, ROCK);
    map.build();
    report_error_reset();
    // The random mode is refused here with a report and an empty route, so the caller has to
    // choose a number itself and pass that as the mode.
    EXPECT_EQ(route(mid(55), mid(25), mid(75), mid(25), 0, NAV_MODE_RANDOM).waypoint_count, 0);
    EXPECT_TRUE(last_report_is("path_init8 : implement random externally"));
    report_error_reset();
    // A plain number as mode selects the place on a gate: 0 is one end, and 8192 lies about midway
    // to 16383. The reports were cleared just before, so the count at the end covers these routes
    // alone.
    for (s32 mode : {0, 8192, 16383}) {
        const NavPath path = route(mid(55), mid(25), mid(75), mid(25), 0, mode);
        ASSERT_GT(path.waypoint_count, 1) << "mode " << mode;
        EXPECT_EQ(route_fault(map, path), "") << "mode " << mode;
        if (mode == 0) {
            // At a gate's end: a mesh corner.
            for (s32 i = 0; i + 1 < path.waypoint_count; i++) {
                // Unlike the shortest mode, which keeps one unit off, these waypoints lie exactly
                // on the corner. route_fault still accepts them, because a point on a border
                // counts as touching the floor.
                EXPECT_EQ(path.waypoints[i].x % 256, 0) << "waypoint " << i;
                EXPECT_EQ(path.waypoints[i].y % 256, 0) << "waypoint " << i;
            }
        }
    }
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
}

TEST(NavRoute, SizeClassesByFootprint) {
    struct Case {
        s32 footprint;
        u8 size_class;
    };
    // Each pair stands on the two sides of a limit. The limits 207, 463 and 719 are 256 apart, so
    // a class covers one more subtile of footprint.
    const Case cases[] = {{0, 1}, {206, 1}, {207, 2}, {462, 2}, {463, 3}, {718, 3}, {719, 4}, {768, 4}};
    for (const Case& c : cases) EXPECT_EQ(size_class_table[c.footprint], c.size_class) << c.footprint;
}

// The sink below captures nothing, so the text it collects has to live outside the test.
std::string nav_route_log_text;

TEST(NavRoute, TheLogHookWritesOnlyWhileASinkIsInstalled) {
    RouteMap map;
    map.fill(10, 10, 20, 20, 0).fill(30, 10, 40, 20, 0);
    map.build();
    nav_route_log_text.clear();
    route(mid(11), mid(11), mid(18), mid(18));
    EXPECT_EQ(nav_log_on(), 0);
    nav_log_sink_set([](const char* text) { nav_route_log_text += text; });
    // The turn appears in the log lines as F=42. It is global state and is set back to 0 before
    // the checks.
    game.GameTurn = 42;
    route(mid(11), mid(11), mid(18), mid(18));
    route(mid(11), mid(11), mid(35), mid(15));
    nav_connected(mid(11), mid(11), mid(35), mid(15));
    nav_log_sink_set(nullptr);
    // The sink is already gone, so this route must leave no trace. The last check relies on it by
    // looking for a path line after the connection line.
    route(mid(11), mid(11), mid(18), mid(18));
    game.GameTurn = 0;
    const std::string& log = nav_route_log_text;
    EXPECT_EQ(log.find("\nF=42 Path    011,011 018,018"), 0u) << log;
    EXPECT_NE(log.find(" route="), std::string::npos) << log;
    EXPECT_NE(log.find(" way="), std::string::npos) << log;
    // The two rooms are not joined, so the search is turned down early and the line ends in a
    // return code instead of a route. Positions are logged in subtiles, with three digits.
    EXPECT_NE(log.find("\nF=42 Path    011,011 035,015 retC"), std::string::npos) << log;
    EXPECT_NE(log.find("\nF=42 Connect 011,011 035,015 c="), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 2), " n") << log;
    EXPECT_EQ(log.find("F=42 Path", log.rfind("Connect")), std::string::npos)
        << "nothing after the sink is gone";
}

// The built-in level 1, started as the front end starts it, with the navigation bytes
// the level start filled.
class NavRouteLevel : public level_start::LevelOneTest {
  protected:
    NavRouteLevel() : LevelOneTest("navroute") {}
    void SetUp() override {
        install("level01", false);
        // A fatal failure inside install returns from install alone, so SetUp has to check for it
        // before starting a level that may not be there.
        if (HasFatalFailure()) return;
        front_end_start();
        // The bytes are copied, so the mesh and route_fault work from the same snapshot even if
        // the game's own map changes.
        map_.bytes.assign(game.nav_map, game.nav_map + MAP_SUBTILES * MAP_SUBTILES);
    }
    RouteMap map_;
};

TEST_F(NavRouteLevel, RoutesOnTheBuiltInLevelOneAvoidRockAndClimbOneLevelAtATime) {
    map_.build();
    ASSERT_EQ(report_error_count(), 0u) << report_error_last();
    // Floor subtiles spread over the level, in a fixed order.
    std::vector<std::pair<s32, s32>> floor;
    // Taking one subtile in three along both axes keeps about a ninth of the floor, which still
    // spreads the samples over the whole level.
    for (s32 y = 1; y < MAP_SUBTILES; y += 3)
        for (s32 x = 1; x < MAP_SUBTILES; x += 3)
            if (!nav_colour_is_solid(map_.at(x, y))) floor.emplace_back(x, y);
    ASSERT_GT(floor.size(), 20u);
    s32 routes = 0, connected = 0, longest = 0;
    for (size_t i = 0; i < floor.size(); i++)
        for (size_t j = i + 1; j < floor.size(); j += 3) {
            const auto& a = floor[i];
            const auto& b = floor[j];
            const s32 linked = nav_connected(mid(a.first), mid(a.second), mid(b.first), mid(b.second));
            connected += linked;
            for (s32 r = 0; r < 3; r++) {
                const NavPath path = route(mid(a.first), mid(a.second), mid(b.first), mid(b.second), r);
                // A missing route is no fault here, even between connected places, since a narrow
                // passage or a high step may rule it out for this class.
                if (path.waypoint_count == 0) continue;
                // The reverse must hold: a route found between two different regions would mean
                // that the region table is wrong.
                EXPECT_EQ(linked, 1) << "a route between places not connected";
                EXPECT_EQ(route_fault(map_, path), "") << a.first << "," << a.second << " to " << b.first
                                                       << "," << b.second << ", radius class " << r + 1;
                routes++;
                longest = std::max(longest, path.waypoint_count);
            }
        }
    // Without these lower bounds the test would also pass if no route were ever found, as the
    // checks inside the loop would not run.
    EXPECT_GT(routes, 0);
    EXPECT_GT(connected, 0);
    EXPECT_GT(longest, 1) << "some route turns a corner";
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    EXPECT_EQ(region_fault(), "");
}

} // namespace
