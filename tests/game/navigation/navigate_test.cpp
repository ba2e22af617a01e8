// The navigation mesh: the first mesh, edge classes, insertion, flips and their refusals,
// the table limits, and whole builds from maps (built-in level 1 and blocky random maps)
// checked for orientation, links, colours, the shortest-diagonal property and determinism.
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

constexpr s32 N3[3] = {1, 2, 0};

const NavPoint& corner(s32 t, s32 c) {
    return nav_mesh.points[nav_mesh.triangles[t].points[c]];
}
s64 orientation(s32 t) {
    const NavPoint &u = corner(t, 0), &v = corner(t, 1), &w = corner(t, 2);
    return nav_orient(u.x, u.y, v.x, v.y, w.x, w.y);
}
s32 used_triangles() {
    s32 n = 0;
    for (s32 t = 0; t < nav_mesh.ix_Triangles; t++) n += nav_mesh.triangles[t].colour != NAV_COLOUR_FREE;
    return n;
}

// The checks a mesh diagnostic makes, kept small: every used triangle has its corners in
// the stored order, every neighbour refers back over the same two points, colours differ
// only across axis-parallel edges, no walkable edge wants a flip (when asked: a bare
// insertion does not flip; rock is never flipped), and the triangles tile the square. Returns "" or the first
// fault.
std::string mesh_fault(bool flips_done = true) {
    s64 area = 0;
    for (s32 t = 0; t < nav_mesh.ix_Triangles; t++) {
        const NavTriangle& T = nav_mesh.triangles[t];
        if (T.colour == NAV_COLOUR_FREE) continue;
        const std::string at = "triangle " + std::to_string(t);
        if (orientation(t) >= 0) return at + " is not in the stored corner order";
        area -= orientation(t);
        for (s32 e = 0; e < 3; e++) {
            s32 n = T.neighbours[e];
            if (n < 0) continue;
            if (n >= nav_mesh.ix_Triangles || nav_mesh.triangles[n].colour == NAV_COLOUR_FREE)
                return at + " links to a free triangle";
            s32 k = -1;
            for (s32 i = 0; i < 3; i++)
                if (nav_mesh.triangles[n].neighbours[i] == t) k = i;
            if (k < 0) return at + " is not linked back by " + std::to_string(n);
            const NavTriangle& N = nav_mesh.triangles[n];
            if (N.points[k] != T.points[N3[e]] || N.points[N3[k]] != T.points[e])
                return at + " and " + std::to_string(n) + " do not share their edge";
            const NavPoint &a = corner(t, e), &b = corner(t, N3[e]);
            if (N.colour != T.colour && a.x != b.x && a.y != b.y)
                return at + " changes colour across a slanted edge";
            if (flips_done && !nav_colour_is_solid(T.colour) && edge_wants_flip(t, e))
                return at + " edge " + std::to_string(e) + " wants a flip";
        }
    }
    // Points 0 and 2 are the corners of the covered square.
    const s64 w = nav_mesh.points[2].x - nav_mesh.points[0].x,
              h = nav_mesh.points[2].y - nav_mesh.points[0].y;
    if (area != w * h * 2) return "the triangles do not tile the square";
    return "";
}

// Every subtile of the map is covered by a triangle of its byte.
std::string colour_fault(const u8* map) {
    for (s32 y = 0; y < MAP_SUBTILES; y++)
        for (s32 x = 0; x < MAP_SUBTILES; x++) {
            s32 t = triangle_find(x * 256 + 128, y * 256 + 128);
            if (t < 0) return "no triangle at subtile " + std::to_string(x) + "," + std::to_string(y);
            if (nav_mesh.triangles[t].colour != map[y * MAP_SUBTILES + x])
                return "subtile " + std::to_string(x) + "," + std::to_string(y) + " has colour " +
                       std::to_string(nav_mesh.triangles[t].colour) + ", map byte " +
                       std::to_string(map[y * MAP_SUBTILES + x]);
        }
    return "";
}

// The mesh tables and counters, for byte-for-byte comparison of two builds.
std::vector<u8> mesh_bytes() {
    const s32 counters[] = {nav_mesh.ix_Triangles, nav_mesh.triangles_used, nav_mesh.free_triangle,
                            nav_mesh.ix_Points,    nav_mesh.points_used,    nav_mesh.free_point};
    std::vector<u8> out(sizeof nav_mesh.points + sizeof nav_mesh.triangles + sizeof counters);
    u8* at = out.data();
    std::memcpy(at, nav_mesh.points, sizeof nav_mesh.points);
    std::memcpy(at += sizeof nav_mesh.points, nav_mesh.triangles, sizeof nav_mesh.triangles);
    std::memcpy(at + sizeof nav_mesh.triangles, counters, sizeof counters);
    return out;
}

TEST(NavMeshRecords, FirstMeshIsFourCornersAndTwoTriangles) {
    triangulation_init(-256, -256, 512, 512);
    EXPECT_EQ(nav_mesh.points_used, 4);
    EXPECT_EQ(nav_mesh.triangles_used, 2);
    const s32 xy[4][2] = {{-256, -256}, {512, -256}, {512, 512}, {-256, 512}};
    for (s32 p = 0; p < 4; p++) {
        EXPECT_EQ(nav_mesh.points[p].x, xy[p][0]) << "point " << p;
        EXPECT_EQ(nav_mesh.points[p].y, xy[p][1]) << "point " << p;
    }
    const u16 corners[2][3] = {{3, 1, 0}, {1, 3, 2}};
    for (s32 t = 0; t < 2; t++) {
        const NavTriangle& T = nav_mesh.triangles[t];
        for (s32 c = 0; c < 3; c++) EXPECT_EQ(T.points[c], corners[t][c]) << "triangle " << t;
        EXPECT_EQ(T.neighbours[0], 1 - t);
        EXPECT_EQ(T.neighbours[1], -1);
        EXPECT_EQ(T.neighbours[2], -1);
        EXPECT_EQ(T.colour, 15);
        EXPECT_EQ(T.edge_flags, 0x07) << "all edges soft, none locked";
        EXPECT_EQ(nav_triangle_region(t), 0);
    }
    EXPECT_EQ(mesh_fault(), "");
}

TEST(NavMeshRecords, EdgeClassIsTheLimitedChebyshevLength) {
    // The first triangle (3, 1, 0) of a w x h box has edges of (w, h), (w, 0) and (0, h).
    struct Case {
        s32 w, h, class0, class1, class2;
    };
    const Case cases[] = {{1, 1, 1, 1, 1}, {2, 1, 2, 2, 1}, {3, 2, 3, 3, 2},
                          {1, 3, 3, 1, 3}, {2, 2, 2, 2, 2}, {9, 2, 3, 3, 2}};
    for (const Case& c : cases) {
        triangulation_init(0, 0, c.w, c.h);
        EXPECT_EQ(nav_edge_class(0, 0), c.class0) << c.w << "x" << c.h << " slanted edge";
        EXPECT_EQ(nav_edge_class(0, 1), c.class1) << c.w << "x" << c.h << " top edge";
        EXPECT_EQ(nav_edge_class(0, 2), c.class2) << c.w << "x" << c.h << " left edge";
    }
}

TEST(NavMeshRecords, InsertionAtACornerOnAnEdgeAndInside) {
    struct Case {
        const char* what;
        s32 x, y, triangles, points;
    };
    const Case cases[] = {
        {"a corner changes nothing", 4, 4, 2, 4},
        {"on the shared edge splits both triangles", 2, 2, 4, 5},
        {"inside a triangle splits it in three", 1, 1, 4, 5},
        {"on the outer side splits one triangle", 2, 0, 3, 5},
    };
    for (const Case& c : cases) {
        triangulation_init(0, 0, 4, 4);
        s32 p = insert_point(c.x, c.y);
        ASSERT_GE(p, 0) << c.what;
        EXPECT_EQ(nav_mesh.points[p].x, c.x) << c.what;
        EXPECT_EQ(nav_mesh.points[p].y, c.y) << c.what;
        EXPECT_EQ(nav_mesh.triangles_used, c.triangles) << c.what;
        EXPECT_EQ(used_triangles(), c.triangles) << c.what;
        EXPECT_EQ(nav_mesh.points_used, c.points) << c.what;
        EXPECT_EQ(mesh_fault(false), "") << c.what;
        s32 t, k;
        EXPECT_EQ(point_find(c.x, c.y, &t, &k), 1) << c.what;
    }
}

TEST(NavMeshRecords, FlipCriterionAndItsRefusals) {
    // A square: the diagonals are equal, so the criterion keeps it, yet the flip is allowed.
    triangulation_init(0, 0, 4, 4);
    EXPECT_EQ(edge_wants_flip(0, 0), 0) << "equal diagonals";
    EXPECT_EQ(edge_rotateAC(0, 0), 1);
    EXPECT_EQ(mesh_fault(), "");

    // (1, 1) inside the first triangle of an 8 x 8 floor box makes the old diagonal the
    // longer one. The criterion wants the flip; a lock on either side refuses it.
    struct Case {
        const char* what;
        u8 other_colour, locked_near, locked_far, wants, flips;
    };
    const Case cases[] = {{"same colour, soft", 0, 0, 0, 1, 1},
                          {"different colours", 3, 0, 0, 0, 0},
                          {"locked on the near side", 0, 1, 0, 1, 0},
                          {"locked on the far side", 0, 0, 1, 1, 0}};
    for (const Case& c : cases) {
        triangulation_init(0, 0, 8, 8);
        ASSERT_GE(insert_point(1, 1), 0);
        for (s32 t = 0; t < nav_mesh.ix_Triangles; t++) nav_mesh.triangles[t].colour = 0;
        // Triangle 0 is now ((0,8), (8,0), (1,1)); its edge 0 faces triangle 1.
        ASSERT_EQ(nav_mesh.triangles[0].neighbours[0], 1);
        nav_mesh.triangles[1].colour = c.other_colour;
        if (c.locked_near) nav_mesh.triangles[0].edge_flags |= NEF_LOCKED0;
        if (c.locked_far) nav_mesh.triangles[1].edge_flags |= NEF_LOCKED0;
        EXPECT_EQ(edge_wants_flip(0, 0), c.wants) << c.what;
        EXPECT_EQ(delaunay_seeded(0, 0, 8, 8), c.flips) << c.what;
        if (c.flips) {
            EXPECT_EQ(mesh_fault(), "") << c.what;
        }
    }

    // Splitting a square's diagonal at its middle leaves quadrilaterals with three corners
    // on one line: no inner edge can be flipped.
    triangulation_init(0, 0, 4, 4);
    ASSERT_GE(insert_point(2, 2), 0);
    for (s32 t = 0; t < nav_mesh.ix_Triangles; t++)
        for (s32 e = 0; e < 3; e++) EXPECT_EQ(edge_rotateAC(t, e), 0) << "triangle " << t << " edge " << e;
}

TEST(NavMeshRecords, FullTablesReportAndHandOutNothingBeyond) {
    struct Case {
        const char* message;
        s32 (*take)();
        const s32* high_water;
        s32 limit;
    };
    const Case cases[] = {{"tri_new : out of memory", tri_new, &nav_mesh.ix_Triangles, NAV_TRIANGLES_MAX},
                          {"point_new:overflow", point_new, &nav_mesh.ix_Points, NAV_POINTS_MAX}};
    for (const Case& c : cases) {
        triangulation_init(-256, -256, 512, 512);
        report_error_reset();
        while (*c.high_water < c.limit - 1) ASSERT_GE(c.take(), 0) << c.message;
        EXPECT_EQ(report_error_count(), 0u) << c.message;
        EXPECT_EQ(c.take(), c.limit - 1) << c.message << ": the last entry is handed out";
        EXPECT_NE(std::string(report_error_last()).find(c.message), std::string::npos) << c.message;
        EXPECT_EQ(c.take(), -1) << c.message << ": nothing beyond the table";
        EXPECT_EQ(insert_point(10, 10), -1) << c.message << ": no room for the split";
    }
    tri_free(1);
    EXPECT_EQ(tri_new(), 1) << "the free list is used first";
}

TEST(NavMeshRecords, DistanceRootHoldsFarBeyondThirtyTwoBits) {
    struct Case {
        s64 dx, dy;
        u32 root;
    };
    const Case cases[] = {{3, 4, 5}, {46341, 0, 46341}, {65535, 65535, 92680}, {60000, 80000, 100000}};
    for (const Case& c : cases)
        EXPECT_EQ(nav_sqrt64(static_cast<u64>(c.dx * c.dx + c.dy * c.dy)), c.root) << c.dx << "," << c.dy;
}

// Maps for the build: rock with rooms and corridors of whole slabs (3 x 3 subtiles) at
// random floor levels, from a small LCG, as a dungeon has them.
std::vector<u8> dungeon_map(u32 seed, u32 rooms, u32 levels) {
    std::vector<u8> map(MAP_SUBTILES * MAP_SUBTILES, 15);
    auto next = [&seed](u32 below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    for (u32 r = 0; r < rooms; r++) {
        const u32 sx = 1 + next(78), sy = 1 + next(78), w = 1 + next(6), h = 1 + next(6);
        const u8 byte = static_cast<u8>(next(levels));
        for (u32 y = sy * 3; y < (sy + h) * 3 && y < 252; y++)
            for (u32 x = sx * 3; x < (sx + w) * 3 && x < 252; x++) map[y * MAP_SUBTILES + x] = byte;
    }
    return map;
}

TEST(NavMeshBuild, MapsAreCoveredByTheirColoursAndBuildsRepeat) {
    struct Case {
        const char* what;
        std::vector<u8> map;
    };
    std::vector<u8> l_shape(MAP_SUBTILES * MAP_SUBTILES, 0);
    for (s32 i = 10; i < 20; i++) l_shape[10 * MAP_SUBTILES + i] = l_shape[i * MAP_SUBTILES + 10] = 3;
    const Case cases[] = {{"all floor", std::vector<u8>(MAP_SUBTILES * MAP_SUBTILES, 0)},
                          {"an L of one byte", l_shape},
                          {"rock and rooms of one floor", dungeon_map(7, 60, 1)},
                          {"rock and rooms of three floor levels", dungeon_map(11, 80, 3)}};
    for (const Case& c : cases) {
        report_error_reset();
        triangulate_map(c.map.data());
        EXPECT_EQ(report_error_count(), 0u) << c.what << ": " << report_error_last();
        EXPECT_EQ(mesh_fault(), "") << c.what;
        EXPECT_EQ(colour_fault(c.map.data()), "") << c.what;
        const std::vector<u8> first = mesh_bytes();
        triangulate_map(c.map.data());
        EXPECT_TRUE(mesh_bytes() == first) << c.what << ": two builds differ";
    }
    triangulate_map(std::vector<u8>(MAP_SUBTILES * MAP_SUBTILES, 0).data());
    EXPECT_EQ(nav_mesh.points_used, 8) << "a floor map has only the map box and the outer square";
}

// The built-in level 1, started as the front end starts it; the level start fills the
// navigation byte map of the game record.
class NavMeshLevel : public level_start::LevelOneTest {
  protected:
    NavMeshLevel() : LevelOneTest("navmesh") {}
    void SetUp() override {
        install("level01", false);
        if (HasFatalFailure()) return;
        front_end_start();
    }
    std::vector<u8> map_from_columns() {
        return std::vector<u8>(game.nav_map, game.nav_map + MAP_SUBTILES * MAP_SUBTILES);
    }
};

TEST_F(NavMeshLevel, BuiltInLevelOneBuildsAConsistentRepeatableMesh) {
    const std::vector<u8> map = map_from_columns();
    s32 rock = 0;
    for (u8 b : map) rock += b == 15;
    ASSERT_GT(rock, 0);
    ASSERT_LT(rock, MAP_SUBTILES * MAP_SUBTILES) << "the level has floor";
    report_error_reset();
    triangulate_map(map.data());
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    EXPECT_EQ(mesh_fault(), "");
    EXPECT_EQ(colour_fault(map.data()), "");
    EXPECT_GT(nav_mesh.triangles_used, 2);
    const std::vector<u8> first = mesh_bytes();
    triangulate_map(map.data());
    EXPECT_TRUE(mesh_bytes() == first) << "two builds differ";
}

} // namespace
