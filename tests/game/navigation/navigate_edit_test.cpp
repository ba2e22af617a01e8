// The navigation mesh's edits and checks: point deletion and forced edges, the partial
// update of a box against a whole rebuild of the same map, the consistency check after a
// build and after each of 200 digs of a built-in level, the findings the check makes on a
// broken mesh, the border list, the verbose log, and the dumps written and read back
// (a dump read back equals the mesh; a bad dump is refused and changes nothing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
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

namespace fs = std::filesystem;
// Edge e of a triangle runs from corner e to corner EDIT_NEXT[e], so edge 2 runs from corner 2
// back to corner 0, and neighbours[e] is the triangle across it.
constexpr s32 EDIT_NEXT[3] = {1, 2, 0};

// The reference points into the live point table, so a later edit can change what it shows. The
// triangle must be in use, since the stored corners are followed without a check.
const NavPoint& edit_corner(s32 t, s32 c) {
    return nav_mesh.points[nav_mesh.triangles[t].points[c]];
}

// Every used triangle in the stored corner order and linked back over the same corners.
std::string edit_shape_fault() {
    // ix_Triangles bounds the entries that have been handed out. Freed ones can lie below it,
    // which is why the colour is tested before any corner is read.
    for (s32 t = 0; t < nav_mesh.ix_Triangles; t++) {
        const NavTriangle& T = nav_mesh.triangles[t];
        if (T.colour == NAV_COLOUR_FREE) continue;
        const NavPoint &u = edit_corner(t, 0), &v = edit_corner(t, 1), &w = edit_corner(t, 2);
        // A used triangle has a negative orientation. The test is >= 0 and not > 0, so that a flat
        // triangle with three corners on one line is a fault too.
        if (nav_orient(u.x, u.y, v.x, v.y, w.x, w.y) >= 0) return "triangle " + std::to_string(t) + " is turned over";
        for (s32 e = 0; e < 3; e++) {
            const s32 n = T.neighbours[e];
            if (n < 0) continue;
            // Two triangles walk their shared edge in opposite directions, so the neighbour's edge
            // k must start where edge e of t ends. For e = 2 that is corner 0 of t. Asking for
            // exactly one match catches a missing back link, a link over the wrong edge and a
            // doubled one.
            s32 back = 0;
            for (s32 k = 0; k < 3; k++)
                back += nav_mesh.triangles[n].neighbours[k] == t &&
                        nav_mesh.triangles[n].points[k] == T.points[EDIT_NEXT[e]];
            if (back != 1) return "triangle " + std::to_string(t) + " is not linked back by " + std::to_string(n);
        }
    }
    return "";
}

// The reports made while running f, one text each.
std::vector<std::string> reports_of(const std::function<void()>& f) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's file.
    const fs::path log = fs::temp_directory_path() / ("vorlak-navedit-reports-" + std::to_string(::getpid()));
    // If f reports nothing, a file left over under the same name could otherwise be read as its
    // result.
    fs::remove(log);
    report_error_log_to(log.c_str());
    f();
    // The log is detached before the file is opened for reading and removed, and later reports no
    // longer go to it.
    report_error_log_to(nullptr);
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove(log);
    return lines;
}
// A match anywhere in a report is enough, so callers can pass just the fixed part of a message
// that also carries numbers.
bool edit_has_report(const std::vector<std::string>& reports, const std::string& text) {
    return std::any_of(reports.begin(), reports.end(),
                       [&](const std::string& r) { return r.find(text) != std::string::npos; });
}
std::string edit_joined(const std::vector<std::string>& reports) {
    std::string out;
    for (const std::string& r : reports) out += r + "\n";
    return out;
}

// On success tri and corner name one triangle around the point and the point's place in it, the
// pair that point_degree and delete_point take. Callers use them only after a true result.
s32 edit_point_at(s32 x, s32 y, s32* tri, s32* corner) {
    return point_find(x, y, tri, corner);
}

// ---- Point deletion and forced edges ----------------------------------------------------

TEST(NavEditDelete, PointsOfEachDegreeAreRemovedAndTheMeshStaysWhole) {
    struct Case {
        const char* what;
        std::vector<std::array<s32, 2>> inserts; // the first one is deleted
        // The number of triangles around the first point once all inserts are done. It also sets
        // how many starting positions the inner loop tries.
        s32 degree_before;
    };
    // In the 8 x 8 square (2,2) lies inside the triangle (0,0), (8,0), (0,8) and gets degree 3.
    // Inserting (4,0) splits one of its three triangles, giving degree 4 with (0,0), (4,0), (8,0)
    // on a line. The hole left by the deletion can then be cut only from (4,0) to (0,8), since the
    // other cut would be flat. In the last case (4,4) starts with degree 4, and (4,0) and (8,4)
    // each add one.
    const Case cases[] = {
        {"degree 3: inside a triangle", {{2, 2}}, 3},
        {"degree 4: on the diagonal, convex", {{4, 4}}, 4},
        {"degree 4 with three outer corners on a line", {{2, 2}, {4, 0}}, 4},
        {"degree 6: flipped down first", {{4, 4}, {4, 0}, {8, 4}}, 6},
    };
    for (const Case& c : cases) {
        // Every triangle around the point as the starting one: both diagonals of a join
        // and every turning order are used.
        for (s32 start = 0; start < c.degree_before; start++) {
            // The deletion changes the mesh, so each starting position gets a fresh square with
            // the same inserts.
            triangulation_init(0, 0, 8, 8);
            for (const auto& p : c.inserts) ASSERT_GE(insert_point(p[0], p[1]), 0) << c.what;
            // Taken after all inserts, so the differences checked below come from the deletion
            // alone.
            const s32 points = nav_mesh.points_used, triangles = nav_mesh.triangles_used;
            s32 t, k;
            ASSERT_TRUE(edit_point_at(c.inserts.front()[0], c.inserts.front()[1], &t, &k)) << c.what;
            ASSERT_EQ(point_degree(t, k), c.degree_before) << c.what;
            for (s32 i = 0; i < start; i++) {
                s32 n = nav_mesh.triangles[t].neighbours[k];
                for (s32 j = 0; j < 3; j++)
                    if (nav_mesh.triangles[n].points[j] == nav_mesh.triangles[t].points[k]) k = j;
                t = n;
            }
            // The count must cover delete_point alone, because the test demands a deletion without
            // any report.
            report_error_reset();
            EXPECT_EQ(delete_point(t, k), 1) << c.what << " from triangle " << start;
            EXPECT_EQ(report_error_count(), 0u) << c.what << ": " << report_error_last();
            EXPECT_EQ(nav_mesh.points_used, points - 1) << c.what;
            // A point with d triangles leaves a hole with d sides, and d - 2 triangles fill it.
            // With degree 6, six go and four come back.
            EXPECT_EQ(nav_mesh.triangles_used, triangles - 2) << c.what << ": a point takes two triangles";
            EXPECT_EQ(edit_shape_fault(), "") << c.what << " from triangle " << start;
            // This overwrites t and k. They named the deleted point and are of no use after the
            // deletion.
            EXPECT_FALSE(edit_point_at(c.inserts.front()[0], c.inserts.front()[1], &t, &k)) << c.what;
            EXPECT_EQ(triangulation_diagnostic(), 0) << c.what << ": " << report_error_last();
        }
    }
}

TEST(NavEditDelete, BorderPointsStayAndFreedEntriesAreReused) {
    triangulation_init(0, 0, 8, 8);
    s32 t, k;
    ASSERT_TRUE(edit_point_at(0, 0, &t, &k));
    EXPECT_EQ(make_3or4point(&t, &k), -1) << "a corner of the mesh lies on its border";
    // Reset after the direct call to make_3or4point, so that the text read below was made by
    // delete_point.
    report_error_reset();
    EXPECT_EQ(delete_point(t, k), 0);
    EXPECT_NE(std::string(report_error_last()).find("delete_point : make_3or4point failure"), std::string::npos);
    // The refused deletion must leave the four corners of the initial square in place.
    EXPECT_EQ(nav_mesh.points_used, 4);

    ASSERT_GE(insert_point(2, 2), 0);
    ASSERT_TRUE(edit_point_at(2, 2, &t, &k));
    ASSERT_EQ(delete_point(t, k), 1);
    // Read after the deletion and before the next insert: the high mark and both list heads then
    // show which entries are waiting for reuse.
    const s32 high = nav_mesh.ix_Triangles, free_head = nav_mesh.free_triangle, free_point = nav_mesh.free_point;
    // The corners of the square hold points 0 to 3, so the inserted and deleted point was number
    // 4.
    EXPECT_EQ(free_point, 4) << "the point went back to its free list";
    ASSERT_GE(insert_point(3, 3), 0);
    // A point put inside a triangle needs two more triangles, just what the deletion gave back, so
    // the high mark need not rise.
    EXPECT_EQ(nav_mesh.ix_Triangles, high) << "the freed triangles are taken first";
    EXPECT_NE(nav_mesh.free_triangle, free_head);
}

TEST(NavEditDelete, ForcedEdgesThroughCornersAndExistingEdges) {
    // The ends lie inside the mesh: a forced edge never starts on the mesh border.
    triangulation_init(-8, -8, 16, 16);
    // Five points on the line y = x, so the forced edge from (0,0) to (8,8) has to pass through
    // three of them on its way.
    for (s32 i : {0, 2, 4, 6, 8}) ASSERT_GE(insert_point(i, i), 0);
    // One point on each side of the line gives the mesh corners whose edges may cross the segment
    // and have to be flipped away.
    ASSERT_GE(insert_point(5, 2), 0);
    ASSERT_GE(insert_point(2, 6), 0);
    ASSERT_EQ(make_edge(0, 0, 8, 8), 1);
    s32 t, e;
    // The long edge exists as four pieces, (0,0) to (2,2) up to (6,6) to (8,8), because an edge
    // cannot run through a corner.
    for (s32 i = 0; i < 8; i += 2)
        EXPECT_TRUE(edge_find(i, i, i + 2, i + 2, &t, &e)) << "the segment meets the corner at " << i + 2;
    EXPECT_EQ(edit_shape_fault(), "");
    // A copy of the entries up to the high mark. The comparison is by bytes, so even a triangle
    // rewritten with its corners turned round would count as a change.
    const std::vector<NavTriangle> before(nav_mesh.triangles, nav_mesh.triangles + nav_mesh.ix_Triangles);
    ASSERT_EQ(make_edge(2, 2, 4, 4), 1);
    EXPECT_EQ(std::memcmp(before.data(), nav_mesh.triangles, before.size() * sizeof(NavTriangle)), 0)
        << "an existing edge changes nothing";
}

// ---- The partial update -----------------------------------------------------------------

// Rock with rooms and corridors of whole slabs at random floor levels, from a small LCG.
struct EditRandom {
    u32 seed;
    // Gives 0 to n - 1, and n must not be 0. The multiplication wraps at 32 bits, and the upper
    // half is used because the low bits of such a generator repeat after short periods. From seed
    // 1 the state becomes 1103527590, whose upper half is 16838, so below(10) gives 8.
    u32 below(u32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    }
};
// The same arguments give the same map each time. Rooms may overlap, and the later one then
// overwrites the earlier. Rows follow each other, so subtile (x, y) is at y * MAP_SUBTILES + x. A
// levels value of 3 gives the floor bytes 0, 1 and 2, and it must not be 0.
std::vector<u8> edit_dungeon_map(u32 seed, u32 rooms, u32 levels) {
    std::vector<u8> map(MAP_SUBTILES * MAP_SUBTILES, 15);
    EditRandom r{seed};
    for (u32 i = 0; i < rooms; i++) {
        // The four draws happen in this order, since each declarator is finished before the next
        // begins; reordering them changes the maps of all seeds. Slabs are three subtiles wide:
        // slab 78 with width 6 covers subtiles 234 to 251.
        const u32 sx = 1 + r.below(78), sy = 1 + r.below(78), w = 1 + r.below(6), h = 1 + r.below(6);
        const u8 byte = static_cast<u8>(r.below(levels));
        for (u32 y = sy * 3; y < (sy + h) * 3 && y < 252; y++)
            for (u32 x = sx * 3; x < (sx + w) * 3 && x < 252; x++) map[y * MAP_SUBTILES + x] = byte;
    }
    return map;
}

// What the routes see of a mesh, independent of point and triangle numbering: the colour
// of every subtile and of the surround, and which subtiles are joined through edges of
// walkable triangles (component numbers in order of first appearance).
struct EditCanonical {
    // One entry per sampled subtile, row by row, starting eight subtiles outside the map.
    std::vector<u8> colours;
    // Parallel to colours: -2 where no triangle was found, -1 for a solid colour, otherwise the
    // number of the walkable component.
    std::vector<s32> components;
    bool operator==(const EditCanonical&) const = default;
};
// Samples the mesh at the middle of each subtile and fills the walkable component around a
// triangle the first time a sample lands in it. Triangles that no sample hits do not show up
// themselves but still join their neighbours, so two different triangulations of the same floor
// come out equal.
EditCanonical edit_canonical() {
    EditCanonical out;
    // Indexed by triangle number and sized for the whole table. A value of -1 means not reached
    // yet.
    std::vector<s32> label(NAV_TRIANGLES_MAX, -1);
    s32 labels = 0;
    std::vector<s32> queue;
    auto component_of = [&](s32 t) {
        if (nav_colour_is_solid(nav_mesh.triangles[t].colour)) return -1;
        if (label[t] < 0) {
            label[t] = labels;
            queue.assign(1, t);
            // Entries are taken from the back, so this goes depth first. The order does not
            // matter, because the whole component gets one label.
            while (!queue.empty()) {
                const s32 u = queue.back();
                queue.pop_back();
                for (s32 e = 0; e < 3; e++) {
                    const s32 n = nav_mesh.triangles[u].neighbours[e];
                    if (n < 0 || label[n] >= 0 || nav_colour_is_solid(nav_mesh.triangles[n].colour)) continue;
                    // Labelled when pushed and not when popped, so that a triangle reached from
                    // two sides is queued once.
                    label[n] = labels;
                    queue.push_back(n);
                }
            }
            labels++;
        }
        return label[t];
    };
    std::map<s32, s32> renumber;
    for (s32 y = -8; y < MAP_SUBTILES + 8; y++)
        for (s32 x = -8; x < MAP_SUBTILES + 8; x++) {
            // triangle_find takes 256 units to a subtile, and 128 more gives the middle: subtile 3
            // is asked for at 896. With corners on whole subtiles a middle never falls on a
            // horizontal or vertical edge, so the answer does not depend on which side of a colour
            // border is picked.
            const s32 t = triangle_find(x * 256 + 128, y * 256 + 128);
            if (t < 0) {
                // A pair of values for places outside the mesh, so that a mesh of another extent
                // compares as different.
                out.colours.push_back(NAV_COLOUR_FREE);
                out.components.push_back(-2);
                continue;
            }
            out.colours.push_back(nav_mesh.triangles[t].colour);
            const s32 c = component_of(t);
            // The right side is evaluated before renumber[c] adds its entry, so the first
            // component gets 0, the next 1 and so on.
            if (c >= 0 && !renumber.count(c)) renumber[c] = static_cast<s32>(renumber.size());
            out.components.push_back(c < 0 ? -1 : renumber[c]);
        }
    return out;
}

// The used triangles as corner coordinates and colour, each starting at its least corner,
// sorted: equal for two meshes exactly when they hold the same triangles.
std::vector<std::array<s32, 7>> edit_triangle_set() {
    std::vector<std::array<s32, 7>> out;
    for (s32 t = 0; t < nav_mesh.ix_Triangles; t++) {
        if (nav_mesh.triangles[t].colour == NAV_COLOUR_FREE) continue;
        s32 first = 0;
        // The least corner is the one with the smallest x, then the smallest y. Starting there
        // only turns the triangle and keeps its corner order: (4,0), (0,0), (0,4) becomes (0,0),
        // (0,4), (4,0), the same row however the table stored it.
        for (s32 c = 1; c < 3; c++) {
            const NavPoint &a = edit_corner(t, c), &b = edit_corner(t, first);
            if (a.x < b.x || (a.x == b.x && a.y < b.y)) first = c;
        }
        std::array<s32, 7> row{};
        for (s32 c = 0; c < 3; c++) {
            row[2 * c] = edit_corner(t, (first + c) % 3).x;
            row[2 * c + 1] = edit_corner(t, (first + c) % 3).y;
        }
        row[6] = nav_mesh.triangles[t].colour;
        out.push_back(row);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A dig as the routes module passes it on: the changed block grown by one subtile and
// kept within 2..252.
void edit_dig(std::vector<u8>& map, s32 sx, s32 sy, s32 w, s32 h, u8 byte) {
    for (s32 y = sy; y < sy + h; y++)
        for (s32 x = sx; x < sx + w; x++) map[y * MAP_SUBTILES + x] = byte;
    triangulate_area(map.data(), std::max(sx - 1, 2), std::max(sy - 1, 2), std::min(sx + w, 252),
                     std::min(sy + h, 252));
}

// Both tables whole, free entries included, points first and triangles after them. The counters
// and list heads are not part of it, so a test that cares about those must compare them on their
// own.
std::vector<u8> edit_mesh_bytes() {
    std::vector<u8> out(sizeof nav_mesh.points + sizeof nav_mesh.triangles);
    std::memcpy(out.data(), nav_mesh.points, sizeof nav_mesh.points);
    std::memcpy(out.data() + sizeof nav_mesh.points, nav_mesh.triangles, sizeof nav_mesh.triangles);
    return out;
}

// No point on the box's frame has one colour all around it.
std::string edit_frame_fault(s32 x0, s32 y0, s32 x1, s32 y1) {
    for (s32 p = 0; p < nav_mesh.ix_Points; p++) {
        const NavPoint& P = nav_mesh.points[p];
        // A free point is marked in y, as its x holds the link to the next free one.
        if (P.y == NAV_POINT_FREE) continue;
        const bool on_frame = ((P.x == x0 || P.x == x1) && P.y >= y0 && P.y <= y1) ||
                              ((P.y == y0 || P.y == y1) && P.x >= x0 && P.x <= x1);
        if (!on_frame) continue;
        s32 t, c;
        if (!point_find(P.x, P.y, &t, &c)) return "frame point not found";
        const u8 colour = nav_mesh.triangles[t].colour;
        bool same = true;
        s32 u = t, k = c;
        // Crossing the edge that starts at p leads to the next triangle around p. The turn ends
        // back at the first triangle or at the mesh border, and the limit of 64 steps stops it if
        // the links do not close.
        for (s32 steps = 0; steps < 64; steps++) {
            const s32 n = nav_mesh.triangles[u].neighbours[k];
            if (n < 0) break;
            for (s32 j = 0; j < 3; j++)
                if (nav_mesh.triangles[n].points[j] == p) k = j;
            u = n;
            // The colour is compared before the test for the end of the turn, so the last step
            // compares the first triangle with itself, which changes nothing.
            same = same && nav_mesh.triangles[u].colour == colour;
            if (u == t) break;
        }
        if (same)
            return "frame point " + std::to_string(P.x) + "," + std::to_string(P.y) + " separates nothing";
    }
    return "";
}

TEST(NavEditArea, EarlyExitsWholeLevelRuleSingleCellsAndUniformBoxes) {
    const std::vector<u8> start = edit_dungeon_map(3, 70, 3);
    struct Case {
        const char* what;
        // Passed to triangulate_area as they stand, so they may be negative, empty or in reverse
        // order.
        s32 x0, y0, x1, y1;
        u8 byte;
        // The flag changes tells whether the call may touch the mesh at all, and whole whether the
        // result must equal a full build byte for byte.
        bool changes, whole;
    };
    const Case cases[] = {
        {"x0 of -1 does nothing", -1, 10, 20, 20, 0, false, false},
        {"y0 of -1 does nothing", 10, -1, 20, 20, 0, false, false},
        {"an empty box does nothing", 30, 30, 30, 40, 0, false, false},
        {"a box at the left edge rebuilds the whole level", 0, 30, 9, 40, 1, true, true},
        {"a box past 254 rebuilds the whole level", 240, 30, 255, 40, 1, true, true},
        {"a single cell", 100, 100, 101, 101, 2, true, false},
        {"a uniform box of 3 x 3", 60, 60, 63, 63, 0, true, false},
        {"corners in reverse order", 90, 80, 70, 60, 16, true, false},
        {"a box of a door byte", 120, 120, 126, 123, 33, true, false},
    };
    for (const Case& c : cases) {
        std::vector<u8> map = start;
        // Each case starts from a full build of the unchanged map, so the cases do not depend on
        // their order.
        triangulate_map(map.data());
        const std::vector<u8> before = edit_mesh_bytes();
        // The box is put in ascending order and clipped to the map before the bytes are written.
        // The reversed case 90,80,70,60 becomes x 70 to 89 and y 60 to 79.
        const s32 lx = std::max(std::min(c.x0, c.x1), 0), hx = std::min(std::max(c.x0, c.x1), 256);
        const s32 ly = std::max(std::min(c.y0, c.y1), 0), hy = std::min(std::max(c.y0, c.y1), 256);
        for (s32 y = ly; y < hy; y++)
            for (s32 x = lx; x < hx; x++) map[y * MAP_SUBTILES + x] = c.byte;
        report_error_reset();
        triangulate_area(map.data(), c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(report_error_count(), 0u) << c.what << ": " << report_error_last();
        // In the cases with a -1 the map bytes have changed while the mesh must not, so mesh and
        // map now disagree and no consistency check follows.
        if (!c.changes) {
            EXPECT_TRUE(edit_mesh_bytes() == before) << c.what;
            continue;
        }
        EXPECT_EQ(triangulation_diagnostic(), 0) << c.what << ": " << report_error_last();
        EXPECT_EQ(edit_shape_fault(), "") << c.what;
        // A box of one byte is one inserted box: nothing lies strictly inside it.
        if (!c.whole && std::abs(c.x1 - c.x0) <= 3 && std::abs(c.y1 - c.y0) <= 3) {
            for (s32 p = 0; p < NAV_POINTS_MAX; p++) {
                const NavPoint& P = nav_mesh.points[p];
                if (P.y == NAV_POINT_FREE) continue;
                // The comparisons are strict: points on the sides of the box are allowed.
                EXPECT_FALSE(P.x > lx && P.x < hx && P.y > ly && P.y < hy) << c.what;
            }
        }
        // The full build on the next line overwrites the global mesh, so the result of the update
        // has to be copied first. Updates of a part are not compared by bytes, because their
        // numbering and corners may differ.
        const std::vector<u8> after = edit_mesh_bytes();
        triangulate_map(map.data());
        if (c.whole) {
            EXPECT_TRUE(after == edit_mesh_bytes()) << c.what << ": not the whole build";
        }
    }
}

// Forty blocks of floor or rock are applied to one mesh without a rebuild in between, so points
// left behind by an earlier update are still there for later frames to meet.
TEST(NavEditArea, NoFramePointSeparatesNothingAfterAnUpdate) {
    std::vector<u8> map = edit_dungeon_map(5, 60, 2);
    triangulate_map(map.data());
    EditRandom r{99};
    for (s32 i = 0; i < 40; i++) {
        const s32 x = 3 + static_cast<s32>(r.below(240)), y = 3 + static_cast<s32>(r.below(240));
        const s32 w = 1 + static_cast<s32>(r.below(8)), h = 1 + static_cast<s32>(r.below(8));
        const u8 byte = static_cast<u8>(r.below(2) ? 0 : 15);
        // Here x is at most 242, so 249 - x is at least 7 and the clipped block is never empty. It
        // ends at 249 at the latest.
        edit_dig(map, x, y, std::min(w, 249 - x), std::min(h, 249 - y), byte);
        // The same limits as edit_dig computes, so the frame examined is the side of the box that
        // was just updated. The two have to change together.
        const s32 x0 = std::max(x - 1, 2), y0 = std::max(y - 1, 2);
        const s32 x1 = std::min(x + std::min(w, 249 - x), 252), y1 = std::min(y + std::min(h, 249 - y), 252);
        ASSERT_EQ(edit_frame_fault(x0, y0, x1, y1), "") << "update " << i;
    }
}

// A random block (x, y, width, height, byte) of floor levels, rock, lava or a door.
std::array<s32, 5> edit_random_dig(EditRandom& r) {
    static const u8 bytes[] = {0, 1, 2, 15, 15, 16, 1, 33};
    const s32 x = 3 + static_cast<s32>(r.below(244)), y = 3 + static_cast<s32>(r.below(244));
    const s32 w = std::min(1 + static_cast<s32>(r.below(9)), 249 - x);
    const s32 h = std::min(1 + static_cast<s32>(r.below(9)), 249 - y);
    return {x, y, w, h, bytes[r.below(sizeof bytes)]};
}

// A partly updated mesh against a whole rebuild of the same map, over random digs of
// random bytes (floor levels, rock, lava, doors). The tables cannot be byte-identical:
// a whole build keeps the corners of its own decomposition of the whole map, a partial
// update those of its box; what is compared is everything the routes read of the mesh.
TEST(NavEditArea, PartialUpdatesEqualAWholeRebuildOfTheSameMap) {
    std::vector<u8> map = edit_dungeon_map(21, 90, 3);
    triangulate_map(map.data());
    // On the heap, since the two tables alone take 162000 bytes.
    auto saved = std::make_unique<NavMesh>();
    EditRandom r{1234};
    s32 same_triangles = 0;
    for (s32 i = 0; i < 120; i++) {
        const std::array<s32, 5> d = edit_random_dig(r);
        report_error_reset();
        edit_dig(map, d[0], d[1], d[2], d[3], static_cast<u8>(d[4]));
        // Checked before the diagnostic runs, because the diagnostic makes reports of its own and
        // would blur which of the two failed.
        ASSERT_EQ(report_error_count(), 0u) << "dig " << i << ": " << report_error_last();
        ASSERT_EQ(triangulation_diagnostic(), 0) << "dig " << i << ": " << report_error_last();
        // Both views of the updated mesh are taken before the full build replaces it.
        const EditCanonical partial = edit_canonical();
        const auto partial_set = edit_triangle_set();
        std::memcpy(saved.get(), &nav_mesh, sizeof nav_mesh);
        triangulate_map(map.data());
        ASSERT_TRUE(edit_canonical() == partial) << "dig " << i << " at " << d[0] << "," << d[1];
        same_triangles += edit_triangle_set() == partial_set;
        // The updated mesh is put back, so the next dig works on the outcome of all earlier digs
        // and not on a fresh build. Without this the test would only ever see one update after a
        // build.
        std::memcpy(&nav_mesh, saved.get(), sizeof nav_mesh);
        // This pointer is a separate global that copying the mesh does not cover.
        nav_last_map = map.data();
    }
    // For information only: different triangles are allowed as long as colours and components
    // agree.
    std::printf("[ info ] %d of 120 partly updated meshes hold the very triangles of the whole build\n",
                same_triangles);
}

// Every machine holds the same mesh: the same digs from the same start give the same
// tables and border list, byte for byte, whatever the mesh held before the start.
TEST(NavEditArea, TheSameDigsGiveTheSameTables) {
    std::vector<std::vector<u8>> runs;
    // The second run begins on the mesh that the first one left, which is how the test shows that
    // a full build does not depend on earlier contents. Free entries are compared as well, so
    // leftovers in them would show.
    for (s32 run = 0; run < 2; run++) {
        std::vector<u8> map = edit_dungeon_map(21, 90, 3);
        triangulate_map(map.data());
        EditRandom r{1234};
        for (s32 i = 0; i < 120; i++) {
            const std::array<s32, 5> d = edit_random_dig(r);
            edit_dig(map, d[0], d[1], d[2], d[3], static_cast<u8>(d[4]));
        }
        runs.push_back(edit_mesh_bytes());
        runs.back().push_back(static_cast<u8>(nav_border.count));
        // Each entry is stored as low byte, then high byte, to keep triangle numbers above 255
        // apart.
        for (s32 i = 0; i < nav_border.count; i++) {
            runs.back().push_back(static_cast<u8>(nav_border.triangles[i] & 0xff));
            runs.back().push_back(static_cast<u8>(nav_border.triangles[i] >> 8));
        }
    }
    EXPECT_TRUE(runs[0] == runs[1]) << "two runs of the same digs differ";
}

// Boxes of noise (rock and two floor levels at random) over rooms of three floor levels.
// The inside of a box is emptied before it is refilled box by box; the old colours left
// there must never let a flip cross the side of a box already inserted (map 58, update 29
// showed it: a floor subtile came back as rock).
TEST(NavEditArea, NoisyBoxesKeepEveryColourInPlace) {
    for (u32 seed : {57u, 58u, 59u}) {
        std::vector<u8> map(MAP_SUBTILES * MAP_SUBTILES, 15);
        EditRandom r{seed};
        for (s32 i = 0; i < 30; i++) {
            const u32 x = 3 + r.below(200), y = 3 + r.below(200), w = 1 + r.below(30), h = 1 + r.below(30);
            const u8 byte = static_cast<u8>(r.below(3));
            for (u32 yy = y; yy < y + h && yy < 250; yy++)
                for (u32 xx = x; xx < x + w && xx < 250; xx++) map[yy * MAP_SUBTILES + xx] = byte;
        }
        triangulate_map(map.data());
        // The updates pile up on one mesh: no rebuild comes between them, so each box is emptied
        // and refilled over what earlier ones left.
        for (s32 d = 0; d < 30; d++) {
            const s32 x = 3 + static_cast<s32>(r.below(220)), y = 3 + static_cast<s32>(r.below(220));
            const s32 w = 1 + static_cast<s32>(r.below(20)), h = 1 + static_cast<s32>(r.below(20));
            for (s32 yy = y; yy < y + h; yy++)
                for (s32 xx = x; xx < x + w; xx++)
                    map[yy * MAP_SUBTILES + xx] = static_cast<u8>(r.below(4) == 0 ? 15 : r.below(2));
            report_error_reset();
            // The box needs no clipping here: x is at least 3, and x + w at most 242.
            triangulate_area(map.data(), x - 1, y - 1, x + w, y + h);
            ASSERT_EQ(report_error_count(), 0u) << "map " << seed << " update " << d << ": " << report_error_last();
            // The colours are compared after each update, so a failure names the update that
            // caused it. The full diagnostic runs once per map.
            ASSERT_EQ(map_area_test(map.data(), 0, 0, 0, 0), 0) << "map " << seed << " update " << d;
        }
        EXPECT_EQ(triangulation_diagnostic(), 0) << "map " << seed << ": " << report_error_last();
    }
}

TEST(NavEditArea, AFrameOfMoreThan200StepsIsReportedAndStillSound) {
    // Stripes of floor levels one subtile wide cross the box's top and bottom sides.
    std::vector<u8> map(MAP_SUBTILES * MAP_SUBTILES, 0);
    for (s32 y = 10; y < 200; y++)
        for (s32 x = 10; x < 240; x++) map[y * MAP_SUBTILES + x] = static_cast<u8>(x % 2);
    triangulate_map(map.data());
    for (s32 y = 50; y < 60; y++)
        for (s32 x = 20; x < 230; x++) map[y * MAP_SUBTILES + x] = 15;
    // The box is larger than the rock just written, so its top at y = 40 and its bottom at y = 70
    // still run through stripes. Each is 220 subtiles long and so has more than 200 steps.
    const auto reports = reports_of([&] { triangulate_area(map.data(), 15, 40, 235, 70); });
    EXPECT_TRUE(edit_has_report(reports, "edge_setlock_record:overflow")) << edit_joined(reports);
    // Exactly one report: the overflow may neither repeat for each further step nor set off other
    // errors.
    EXPECT_EQ(reports.size(), 1u) << edit_joined(reports);
    EXPECT_EQ(triangulation_diagnostic(), 0) << report_error_last();
}

TEST(NavEditArea, BorderListFollowsTheOuterSquare) {
    std::vector<u8> map = edit_dungeon_map(8, 30, 2);
    triangulate_map(map.data());
    // An empty list would let the loop below pass without checking anything.
    ASSERT_GT(nav_border.count, 0);
    for (s32 i = 0; i < nav_border.count; i++) {
        const s32 t = nav_border.triangles[i];
        bool open = false;
        // A negative neighbour means that nothing lies across that edge, so the triangle touches
        // the outside.
        for (s32 e = 0; e < 3; e++) open = open || nav_mesh.triangles[t].neighbours[e] < 0;
        EXPECT_TRUE(open) << "entry " << i;
    }
    EXPECT_EQ(nav_border.count, 4) << "one triangle on each side of the outer square";
}

// ---- A built-in level: 200 digs ----------------------------------------------------------

// The built-in level 1, started as the front end starts it; its navigation bytes are the
// byte map the level start filled.
class NavEditLevel : public level_start::LevelOneTest {
  protected:
    NavEditLevel() : LevelOneTest("navedit") {}
    void SetUp() override {
        install("level01", false);
        // A fatal failure inside install leaves only install itself, so it has to be asked for
        // here before the level is started.
        if (HasFatalFailure()) return;
        front_end_start();
        // The tests dig in this copy, and the level's own byte map stays as the start filled it.
        map_.assign(game.nav_map, game.nav_map + MAP_SUBTILES * MAP_SUBTILES);
    }
    void TearDown() override {
        // The flag is global and would otherwise make the next test write a log. It is cleared and
        // the file closed before the base class takes down its part.
        nav_verbose = 0;
        nav_log_close();
        LevelOneTest::TearDown();
    }
    // The next slab to dig: rock with a floor slab beside it, searched from a rotating
    // start so that the digs spread; false when none is left.
    bool next_dig(u32 n, s32* sx, s32* sy) {
        for (s32 i = 0; i < 83 * 83; i++) {
            // The step 2477 shares no factor with 83 * 83 = 6889, so different n below 6889 start
            // at different slabs. For n = 1 the search starts at k = 2477, which is slab (71,30),
            // and for n = 2 at slab (58,60).
            const s32 k = static_cast<s32>((n * 2477u + static_cast<u32>(i)) % (83 * 83));
            const s32 x = 1 + k % 83, y = 1 + k / 83;
            // The middle subtile stands for the whole slab: slab 1 covers subtiles 3 to 5 and is
            // read at 4.
            if (map_[(3 * y + 1) * MAP_SUBTILES + 3 * x + 1] != 15) continue;
            const s32 d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& o : d) {
                const s32 nx = x + o[0], ny = y + o[1];
                if (nx < 1 || ny < 1 || nx > 83 || ny > 83) continue;
                if (map_[(3 * ny + 1) * MAP_SUBTILES + 3 * nx + 1] == 15) continue;
                *sx = x, *sy = y;
                return true;
            }
        }
        return false;
    }
    std::vector<u8> map_;
};

TEST_F(NavEditLevel, TheCheckPassesAfterTheBuildAndAfterEachOf200Digs) {
    report_error_reset();
    triangulate_map(map_.data());
    ASSERT_EQ(triangulation_diagnostic(), 0) << report_error_last();
    ASSERT_EQ(report_error_count(), 0u) << report_error_last();
    auto saved = std::make_unique<NavMesh>();
    for (u32 n = 0; n < 200; n++) {
        s32 sx, sy;
        // The search reads map_, which holds all earlier digs, so dug slabs are skipped and open
        // new neighbours for later ones.
        ASSERT_TRUE(next_dig(n, &sx, &sy)) << "dig " << n;
        // The slab becomes floor of its floor neighbour's level.
        const u8 floor = 0;
        // Slab numbers become subtiles by a factor of 3. Slab 83 covers 249 to 251, and its box
        // then ends exactly at the limit of 252.
        edit_dig(map_, 3 * sx, 3 * sy, 3, 3, floor);
        ASSERT_EQ(triangulation_diagnostic(), 0) << "dig " << n << " at slab " << sx << "," << sy << ": "
                                                 << report_error_last();
        ASSERT_EQ(report_error_count(), 0u) << "dig " << n << ": " << report_error_last();
        // True for n = 19, 39 and so on up to 199, so ten of the 200 meshes are compared with a
        // full build.
        if (n % 20 == 19) {
            const EditCanonical partial = edit_canonical();
            const s32 partial_triangles = nav_mesh.triangles_used;
            std::memcpy(saved.get(), &nav_mesh, sizeof nav_mesh);
            triangulate_map(map_.data());
            EXPECT_TRUE(edit_canonical() == partial) << "dig " << n;
            if (n == 199)
                std::printf("[ info ] after 200 digs: %d triangles updated in part, %d built whole\n",
                            partial_triangles, nav_mesh.triangles_used);
            // The digs go on from the updated mesh, so that errors can add up over all 200 of
            // them.
            std::memcpy(&nav_mesh, saved.get(), sizeof nav_mesh);
            nav_last_map = map_.data();
        }
    }
}

// Each case builds a sound mesh, damages one thing in it and expects the diagnostic to name that
// rule. Further reports are allowed, since one broken entry can violate several rules.
TEST_F(NavEditLevel, TheCheckFindsEachBrokenRule) {
    struct Case {
        const char* message;
        std::function<void(std::vector<u8>&)> spoil;
    };
    // Gives the first used triangle with a neighbour and the edge between them, through pointers
    // so that the position survives the loops. It counts on such an edge existing, as in a built
    // mesh.
    auto first_shared_edge = [](s32* t, s32* e) {
        for (*t = 0; *t < nav_mesh.ix_Triangles; (*t)++)
            for (*e = 0; *e < 3; (*e)++)
                if (nav_mesh.triangles[*t].colour != NAV_COLOUR_FREE && nav_mesh.triangles[*t].neighbours[*e] >= 0)
                    return;
    };
    const Case cases[] = {
        {"diagnostic:map_area_test failed", [](std::vector<u8>& map) { map[100 * MAP_SUBTILES + 100] ^= 0x20; }},
        {"triangulation_diagnostic : link to free",
         [&](std::vector<u8>&) {
             s32 t, e;
             first_shared_edge(&t, &e);
             // Three past the high mark is inside the table but was never handed out.
             nav_mesh.triangles[t].neighbours[e] = static_cast<s16>(nav_mesh.ix_Triangles + 3);
         }},
        {"triangulation_diagnostic : bad link back 1",
         [&](std::vector<u8>&) {
             s32 t, e;
             first_shared_edge(&t, &e);
             const s32 n = nav_mesh.triangles[t].neighbours[e];
             // Only the neighbour's link is cut, and the link from t stays, so the two sides
             // disagree.
             for (s32 k = 0; k < 3; k++)
                 if (nav_mesh.triangles[n].neighbours[k] == t) nav_mesh.triangles[n].neighbours[k] = -1;
         }},
        {"triangulation_diagnostic : point share error",
         [&](std::vector<u8>&) {
             // A second point at the place of a corner.
             const s32 p = point_new();
             s32 t, e;
             first_shared_edge(&t, &e);
             nav_mesh.points[p] = edit_corner(t, e);
             nav_mesh.triangles[t].points[e] = static_cast<u16>(p);
         }},
        {"triangulation_diagnostic : triangle count wrong", [](std::vector<u8>&) { nav_mesh.triangles_used++; }},
        {"triangulation_diagnostic : free list omission",
         [](std::vector<u8>&) {
             // The entry is free and now below the high mark, but it was never put on the free
             // list.
             nav_mesh.triangles[nav_mesh.ix_Triangles].colour = NAV_COLOUR_FREE;
             nav_mesh.ix_Triangles++;
         }},
        {"triangulation_diagnostic : high alloc used",
         [](std::vector<u8>&) { nav_mesh.triangles[NAV_TRIANGLES_MAX - 1].colour = 3; }},
        {"triangulation_diagnostic : free point count", [](std::vector<u8>&) { nav_mesh.ix_Points++; }},
        {"triangulation_diagnostic: diagonal colour change",
         [](std::vector<u8>&) {
             for (s32 t = 0; t < nav_mesh.ix_Triangles; t++)
                 for (s32 e = 0; e < 3; e++) {
                     const NavPoint &a = edit_corner(t, e), &b = edit_corner(t, EDIT_NEXT[e]);
                     // Picks a slanted edge that starts on the map and has a triangle on both
                     // sides. Changing the colour of one side makes the two differ across a
                     // diagonal, while colours may change only along subtile sides.
                     if (a.x != b.x && a.y != b.y && nav_mesh.triangles[t].neighbours[e] >= 0 &&
                         a.x >= 0 && a.y >= 0 && a.x <= 256 && a.y <= 256) {
                         nav_mesh.triangles[t].colour ^= 0x40;
                         return;
                     }
                 }
         }},
        {"edgelen diagnostic:",
         [](std::vector<u8>&) {
             for (s32 t = 0; t < nav_mesh.ix_Triangles; t++)
                 if (nav_colour_is_solid(nav_mesh.triangles[t].colour)) {
                     // Touches the two lowest bits and leaves the region number, which starts at
                     // bit 6.
                     nav_mesh.triangles[t].class_region ^= 0x03;
                     return;
                 }
         }},
        {"region_diagnostic:count", [](std::vector<u8>&) { nav_mesh.regions[7].triangle_count = 2; }},
        {"region_diagnostic:adjacent components",
         [&](std::vector<u8>&) {
             s32 t, e;
             first_shared_edge(&t, &e);
             const s32 n = nav_mesh.triangles[t].neighbours[e];
             // The region number lies above the lowest six bits, so 5 is stored as 320. The low
             // bits are kept, so that the neighbouring triangles merely come to lie in the two
             // regions 5 and 6.
             nav_mesh.triangles[t].class_region = static_cast<u16>((nav_mesh.triangles[t].class_region & 0x3f) | (5 << 6));
             nav_mesh.triangles[n].class_region = static_cast<u16>((nav_mesh.triangles[n].class_region & 0x3f) | (6 << 6));
             nav_mesh.regions[5] = {1, 1};
             nav_mesh.regions[6] = {1, 0};
         }},
    };
    for (const Case& c : cases) {
        // A copy for each case, since spoil may change the map as well. The full build after it
        // clears away the damage of the case before.
        std::vector<u8> map = map_;
        triangulate_map(map.data());
        // Shows that the mesh was sound first, so that the finding below comes from the damage.
        ASSERT_EQ(triangulation_diagnostic(), 0) << c.message;
        c.spoil(map);
        s32 findings = 0;
        const auto reports = reports_of([&] { findings = triangulation_diagnostic(); });
        EXPECT_GT(findings, 0) << c.message;
        EXPECT_TRUE(edit_has_report(reports, c.message)) << c.message << "; reported:\n" << edit_joined(reports);
    }
}

TEST_F(NavEditLevel, TheVerboseLogIsWrittenOnlyWhenAskedFor) {
    triangulate_map(map_.data());
    edit_dig(map_, 30, 30, 3, 3, 0);
    EXPECT_FALSE(fs::exists(root_ / "C" / "VORLAK" / "nav.log")) << "nothing is written while the log is off";
    nav_verbose = 1;
    // The game turn appears in the log as F=, and two different turns keep the two entries apart.
    game.GameTurn = 41;
    triangulate_map(map_.data());
    game.GameTurn = 42;
    edit_dig(map_, 33, 30, 3, 3, 0);
    // Closing the log makes sure that all of it is in the file before it is read.
    nav_log_close();
    std::ifstream in(root_ / "C" / "VORLAK" / "nav.log");
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    EXPECT_NE(log.find("\nF=41 Area 000,000 256,256 T="), std::string::npos) << log;
    // The dig at (33,30) is logged with the box that edit_dig passes on, (32,29) to (36,33), and
    // an empty line stands before the entry.
    EXPECT_NE(log.find("\n\nF=42 Area 032,029 036,033 T="), std::string::npos) << log;
    EXPECT_NE(log.find(" c="), std::string::npos) << log;
}

// ---- Dumps --------------------------------------------------------------------------------

std::vector<u8> edit_read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void edit_write_file(const fs::path& path, const std::vector<u8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(NavEditLevel, ADumpReadBackEqualsTheMesh) {
    triangulate_map(map_.data());
    // Digs free triangles and points, so that the free lists are not in order.
    for (s32 i = 0; i < 12; i++) edit_dig(map_, 12 + 9 * i, 60, 6, 6, i % 2 ? 15 : 0);
    ASSERT_EQ(triangulation_diagnostic(), 0) << report_error_last();
    const std::vector<u8> before = edit_mesh_bytes();
    // These counters are not in the dump's tables, so the load has to work them out again. They
    // are kept here to compare.
    const s32 ix_t = nav_mesh.ix_Triangles, used_t = nav_mesh.triangles_used;
    const s32 ix_p = nav_mesh.ix_Points, used_p = nav_mesh.points_used;
    ASSERT_EQ(triangulation_dump(), 1);
    const fs::path here = root_ / "C" / "VORLAK";
    // 9000 triangles of 16 bytes and, in the other file, 4500 points of 4 bytes: the tables are
    // written whole, free entries included.
    EXPECT_EQ(fs::file_size(here / "default.tr"), 144000u);
    EXPECT_EQ(fs::file_size(here / "default.pt"), 18000u);

    // Replaces the mesh by an empty square, so that what is found after the load came from the
    // files.
    triangulation_init(NAV_MESH_MIN, NAV_MESH_MIN, NAV_MESH_MAX, NAV_MESH_MAX);
    report_error_reset();
    ASSERT_EQ(triangulation_load(), 1) << report_error_last();
    EXPECT_EQ(nav_mesh.ix_Triangles, ix_t);
    EXPECT_EQ(nav_mesh.triangles_used, used_t);
    EXPECT_EQ(nav_mesh.ix_Points, ix_p);
    EXPECT_EQ(nav_mesh.points_used, used_p);
    EXPECT_EQ(nav_mesh.mesh_ready, 1);
    const std::vector<u8> after = edit_mesh_bytes();
    for (s32 p = 0; p < NAV_POINTS_MAX; p++) {
        NavPoint a, b;
        std::memcpy(&a, before.data() + 4 * p, 4);
        std::memcpy(&b, after.data() + 4 * p, 4);
        // A used point must come back under its old number. A free one needs only its mark,
        // because its x is a list link and the load links the free entries in a new order.
        if (a.y != NAV_POINT_FREE) {
            EXPECT_TRUE(a.x == b.x && a.y == b.y) << "point " << p;
        } else {
            EXPECT_EQ(b.y, NAV_POINT_FREE) << "point " << p;
        }
    }
    const size_t at = sizeof nav_mesh.points;
    for (s32 t = 0; t < NAV_TRIANGLES_MAX; t++) {
        NavTriangle a, b;
        std::memcpy(&a, before.data() + at + 16 * t, 16);
        std::memcpy(&b, after.data() + at + 16 * t, 16);
        // All 16 bytes of a used triangle must agree, links and region included. A free one is
        // held to its colour alone, for the same reason as the points.
        if (a.colour != NAV_COLOUR_FREE) {
            EXPECT_EQ(std::memcmp(&a, &b, 16), 0) << "triangle " << t;
        } else {
            EXPECT_EQ(b.colour, NAV_COLOUR_FREE) << "triangle " << t;
        }
    }
    // The free lists run from the lowest free number upward.
    s32 last = -1, listed = 0;
    // Free triangles are linked through neighbours[0], and a negative value ends the list.
    for (s32 t = nav_mesh.free_triangle; t >= 0; t = nav_mesh.triangles[t].neighbours[0], listed++) {
        EXPECT_GT(t, last);
        last = t;
    }
    // Each entry below the high mark is either used or on the list, so the list's length is the
    // difference of the two.
    EXPECT_EQ(listed, ix_t - used_t);
    ASSERT_GT(listed, 0) << "the digs freed triangles";
    last = -1;
    // The points have the same kind of list, linked through x.
    for (s32 p = nav_mesh.free_point; p >= 0; p = nav_mesh.points[p].x) {
        EXPECT_GT(p, last);
        last = p;
    }
    EXPECT_EQ(triangulation_diagnostic(), 0) << report_error_last();
    // The loaded mesh takes further updates.
    edit_dig(map_, 150, 150, 3, 3, 0);
    EXPECT_EQ(triangulation_diagnostic(), 0) << report_error_last();
}

TEST_F(NavEditLevel, BadDumpsAreRefusedAndChangeNothing) {
    triangulate_map(map_.data());
    ASSERT_EQ(triangulation_dump(), 1);
    const fs::path here = root_ / "C" / "VORLAK";
    const std::vector<u8> tr = edit_read_file(here / "default.tr"), pt = edit_read_file(here / "default.pt");
    // Writes the low byte first, as the dump holds its 16-bit values. A negative number goes in as
    // two's complement: -7 becomes f9 ff.
    auto put16 = [](std::vector<u8>& b, size_t at, s32 v) {
        b[at] = static_cast<u8>(v & 0xff);
        b[at + 1] = static_cast<u8>((v >> 8) & 0xff);
    };
    // A used triangle with a neighbour on edge 0, and that neighbour.
    s32 used = -1;
    for (s32 t = 0; t < nav_mesh.ix_Triangles && used < 0; t++)
        if (nav_mesh.triangles[t].colour != NAV_COLOUR_FREE && nav_mesh.triangles[t].neighbours[0] >= 0) used = t;
    ASSERT_GE(used, 0);
    // The byte offset of that triangle's record. Its corners are at 0, 2 and 4, its neighbours at
    // 6, 8 and 10, the colour at 12 and the class and region at 14.
    const size_t u = 16 * static_cast<size_t>(used);
    struct Case {
        const char* what;
        const char* message;
        std::function<void(std::vector<u8>&, std::vector<u8>&)> spoil;
        // When set, the point file is deleted instead of written.
        bool remove_points = false;
    };
    const Case cases[] = {
        {"the points file is missing", "default.pt cannot be read", [](auto&, auto&) {}, true},
        {"a short triangle file", "default.tr has 143999 bytes", [](auto& t, auto&) { t.pop_back(); }},
        {"a long triangle file", "default.tr cannot be read or has more than", [](auto& t, auto&) { t.push_back(0); }},
        {"a short point file", "default.pt has 17996 bytes", [](auto&, auto& p) { p.resize(17996); }},
        {"a corner beyond the point table", "names point 4600",
         [&](auto& t, auto&) { put16(t, u, 4600); }},
        {"a corner that is a free point", "not a used point",
         [&](auto& t, auto&) { put16(t, u, NAV_POINTS_MAX - 1); }},
        {"a neighbour beyond the triangle table", "links to 9001",
         [&](auto& t, auto&) { put16(t, u + 6, 9001); }},
        {"a negative neighbour other than none", "links to -7", [&](auto& t, auto&) { put16(t, u + 6, -7); }},
        {"a neighbour that is free", "not a used triangle",
         [&](auto& t, auto&) { put16(t, u + 6, NAV_TRIANGLES_MAX - 1); }},
        {"a neighbour that does not link back", "do not share edge",
         [&](auto& t, auto&) {
             // The back link is replaced by the neighbour's own number, which is in range and in
             // use. The earlier checks on a link pass, and only the missing link back is left to
             // find.
             const s32 n = t[u + 6] | (t[u + 7] << 8);
             for (s32 k = 0; k < 3; k++)
                 if ((t[16 * n + 6 + 2 * k] | (t[16 * n + 7 + 2 * k] << 8)) == used) put16(t, 16 * n + 6 + 2 * k, n);
         }},
        {"corners in the wrong order", "not in the stored corner order",
         [&](auto& t, auto&) {
             // Exchanging corners 0 and 1 turns the triangle over while its three points remain
             // valid.
             std::swap(t[u], t[u + 2]);
             std::swap(t[u + 1], t[u + 3]);
         }},
        {"a region beyond the region table", "names region 500",
         [&](auto& t, auto&) { put16(t, u + 14, (500 << 6) | (t[u + 14] & 0x3f)); }},
        {"a point outside the mesh", "lies outside the mesh", [&](auto&, auto& p) { put16(p, 4 * 2, 9000); }},
        {"an outer corner moved in", "has no neighbour across edge", [&](auto&, auto& p) { put16(p, 4 * 2 + 2, 500); }},
        {"an inner edge without neighbour", "triangulation_load",
         [&](auto& t, auto&) { put16(t, u + 6, -1); }},
        {"no triangle in use", "no triangle in use",
         [](auto& t, auto&) {
             // Byte 12 of each record is the colour, and this value marks the triangle free.
             for (size_t i = 12; i < t.size(); i += 16) t[i] = 0xff;
         }},
    };
    // Taken once before all cases: no refused load may leave a trace, not even one that a later
    // case would hide.
    const std::vector<u8> mesh = edit_mesh_bytes();
    for (const Case& c : cases) {
        // Each case spoils fresh copies of the good images, and both files are written or removed
        // every time, so no damage carries over to the next case.
        std::vector<u8> t = tr, p = pt;
        c.spoil(t, p);
        edit_write_file(here / "default.tr", t);
        if (c.remove_points)
            fs::remove(here / "default.pt");
        else
            edit_write_file(here / "default.pt", p);
        report_error_reset();
        EXPECT_EQ(triangulation_load(), 0) << c.what;
        // The text must be in the last report, so the load has to end with the reason for its
        // refusal.
        EXPECT_NE(std::string(report_error_last()).find(c.message), std::string::npos)
            << c.what << ": " << report_error_last();
        EXPECT_TRUE(edit_mesh_bytes() == mesh) << c.what << ": the mesh changed";
    }
    // The images as they were are taken.
    edit_write_file(here / "default.tr", tr);
    edit_write_file(here / "default.pt", pt);
    // Loading the unspoiled images from the same place shows that the refusals above came from the
    // changes made to them.
    EXPECT_EQ(triangulation_load(), 1) << report_error_last();
}

} // namespace
