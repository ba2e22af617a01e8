// The navigation mesh's development aids: the consistency check of the mesh and its
// regions, the verbose log "nav.log", and the dumps of the two tables ("default.tr",
// "default.pt") with their checked reader.
#include "game/navigation/navigate.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <x86intrin.h>

#include "game/core/structs.h"
#include "game/core/tools.h"
#include "library/dos/files.h"

// The dump records are the table records as they lie in memory on this little-endian
// machine; the reader decodes them field by field all the same.
static_assert(offsetof(NavTriangle, points) == 0);
static_assert(offsetof(NavTriangle, neighbours) == 6);
static_assert(offsetof(NavTriangle, colour) == 12);
static_assert(offsetof(NavTriangle, edge_flags) == 13);
static_assert(offsetof(NavTriangle, class_region) == 14);
// The dumps are raw copies of these arrays, while the reader steps by fixed record sizes, so a
// changed field type or table length must stop the build here.
static_assert(sizeof(nav_mesh.triangles) == NAV_TRIANGLE_DUMP_SIZE);
static_assert(sizeof(nav_mesh.points) == NAV_POINT_DUMP_SIZE);

// Nonzero makes nav_log_line write to "nav.log" when no sink is set; nav_log itself does not test
// it.
s32 nav_verbose = 0;

namespace {

constexpr const char* MODULE = "navigate";
// The corner after corner c. Edge e runs from corner e to corner NEXT[e], and neighbours[e] is the
// triangle across it.
constexpr s32 NEXT[3] = {1, 2, 0};

NavMesh& M = nav_mesh;

// ---- The log ---------------------------------------------------------------------------

s32 log_handle = -1;
// Game turn of the latest log output; a change of turn puts a line break in front of the next
// text.
u32 log_turn = 0;

// Negative and too large indices give 0, so a neighbour link of -1 can be passed in without a test
// of its own.
s32 used_triangle(s32 t) {
    return t >= 0 && t < NAV_TRIANGLES_MAX && M.triangles[t].colour != NAV_COLOUR_FREE;
}
const NavPoint& corner_point(s32 t, s32 c) {
    return M.points[M.triangles[t].points[c]];
}

} // namespace

// Opens the log on first use. If that fails, the text is dropped and the next call tries to open
// it again.
void nav_log(const char* format, ...) {
    if (log_handle < 0) {
        log_handle = ZtFileOpen("nav.log", kZtFileNew);
        if (log_handle < 0) return;
        // Taking over the current turn at opening keeps a line break from being written before the
        // first text.
        log_turn = game.GameTurn;
    }
    if (game.GameTurn != log_turn) {
        ZtFileWrite(log_handle, "\n", 1);
        log_turn = game.GameTurn;
    }
    char text[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length <= 0) return;
    // vsnprintf returns the length the whole text would have had, not what it stored. A text of
    // 300 characters is therefore written as the 255 that fit, instead of reading past the buffer.
    ZtFileWrite(log_handle, text, static_cast<u32>(length < static_cast<int>(sizeof text) ? length : sizeof text - 1));
}

void nav_log_close() {
    if (log_handle >= 0) ZtFileClose(log_handle);
    // With the handle back at -1, a second close does nothing and the next nav_log opens the file
    // again.
    log_handle = -1;
}

u32 nav_clock() {
    // Keeps the low 32 bits of the counter. An unsigned difference of two readings stays right
    // across a wrap, provided fewer than 2^32 ticks lie between them.
    return static_cast<u32>(__rdtsc());
}

// ---- Checks -----------------------------------------------------------------------------

s32 map_area_test(const u8* map, s32 x0, s32 y0, s32 x1, s32 y1) {
    for (s32 y = 0; y < MAP_SUBTILES - 1; y++)
        for (s32 x = 0; x < MAP_SUBTILES - 1; x++) {
            if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
            // The subtile's centre: on a sound mesh it lies in the subtile's own triangle
            // (or on an edge between two of one colour).
            const s32 t = triangle_find(x * 256 + 128, y * 256 + 128);
            if (t < 0 || M.triangles[t].colour != map[y * MAP_SUBTILES + x]) return 1;
        }
    return 0;
}

namespace {

// Walking around corner c of t meets a solid triangle or the mesh border.
s32 corner_touches_wall(s32 t, s32 c) {
    const s32 first = t;
    const u16 p = M.triangles[t].points[c];
    // The step limit ends the walk when damaged links form a ring that never returns to the first
    // triangle; such a corner counts as touching a wall.
    for (s32 steps = 0; steps < NAV_TRIANGLES_MAX; steps++) {
        if (nav_colour_is_solid(M.triangles[t].colour)) return 1;
        const s32 n = M.triangles[t].neighbours[c];
        if (!used_triangle(n)) return 1;
        s32 k = -1;
        // The corner is found again by its point index, since the same point can sit in another
        // slot of the neighbour. Crossing that slot's edge next keeps the walk turning the same
        // way.
        for (s32 i = 0; i < 3; i++)
            if (M.triangles[n].points[i] == p) k = i;
        if (k < 0) return 1;
        t = n, c = k;
        if (t == first) return 0;
    }
    return 1;
}

// Edge class from the squared length in mesh points: (1,1) gives 2 and class 1, (2,0) gives 4 and
// (2,2) gives 8, both class 2, (3,0) gives 9 and class 3.
s32 expected_class(s64 dx, s64 dy) {
    const s64 square = dx * dx + dy * dy;
    return square <= 3 ? 1 : (square <= 8 ? 2 : 3);
}

} // namespace

// Recounts the triangles of each region and compares with the stored counts, then looks for
// neighbours in different regions. Returns the number of findings, 0 when all agrees.
s32 region_diagnostic() {
    s32 findings = 0;
    // The region number is the upper 10 bits of the 16-bit class_region, so 1024 counters take any
    // value, even one beyond the region table.
    static s32 counted[1024];
    std::memset(counted, 0, sizeof counted);
    for (s32 t = 0; t < M.ix_Triangles; t++)
        if (used_triangle(t)) counted[M.triangles[t].class_region >> 6]++;
    // Region 0 has no stored count to compare with, so its recount goes straight into the total.
    s32 total = counted[0];
    for (s32 r = 1; r < 1024; r++) {
        // A number beyond the region table has an expected count of 0, so a triangle that carries
        // one is a finding and the table is not read out of range.
        const s32 kept = r < NAV_REGIONS_MAX ? M.regions[r].triangle_count : 0;
        if (counted[r] != kept) {
            report_error(MODULE, __LINE__, "region_diagnostic:count");
            findings++;
        }
        // Adds the stored count rather than the recount, so the total tests the region table
        // itself against triangles_used.
        total += kept;
    }
    if (total != M.triangles_used) {
        report_error(MODULE, __LINE__, "region_diagnostic:total");
        findings++;
    }
    auto valid = [](s32 r) { return r > 0 && r < NAV_REGIONS_MAX && M.regions[r].valid; };
    for (s32 t = 0; t < M.ix_Triangles; t++) {
        if (!used_triangle(t)) continue;
        const s32 a = M.triangles[t].class_region >> 6;
        for (s32 e = 0; e < 3; e++) {
            const s32 n = M.triangles[t].neighbours[e];
            if (!used_triangle(n)) continue;
            const s32 b = M.triangles[n].class_region >> 6;
            // A valid region may border region 0 but no other region. The test is symmetric, so a
            // bad edge linked from both sides is reported twice.
            if (a != b && ((valid(a) && b != 0) || (valid(b) && a != 0))) {
                report_error(MODULE, __LINE__, "region_diagnostic:adjacent components");
                findings++;
            }
        }
    }
    return findings;
}

// Returns the number of findings, 0 for a consistent mesh. Apart from reports it changes no mesh
// table directly, and most checks go on after a finding, so one fault can be counted several
// times.
s32 triangulation_diagnostic() {
    s32 findings = 0;
    auto finding = [&findings](s32 line, const char* text) {
        report_error(MODULE, line, "%s", text);
        findings++;
    };
    // Every subtile of the map (the check's box is empty, so none is left out).
    if (nav_last_map && map_area_test(nav_last_map, 0, 0, 0, 0)) finding(__LINE__, "diagnostic:map_area_test failed");

    s32 used = 0;
    for (s32 t = 0; t < M.ix_Triangles; t++) {
        if (!used_triangle(t)) continue;
        used++;
        const NavTriangle& T = M.triangles[t];
        for (s32 e = 0; e < 3; e++) {
            const s32 n = T.neighbours[e];
            if (n < 0) continue;
            // The link must be tested before the neighbour's record is read; a target at or above
            // ix_Triangles is refused even if its slot looks used.
            if (!used_triangle(n) || n >= M.ix_Triangles) {
                finding(__LINE__, "triangulation_diagnostic : link to free");
                continue;
            }
            const NavTriangle& N = M.triangles[n];
            // k becomes the first edge of n that leads back to t, slots the number of such edges;
            // a sound pair has exactly one.
            s32 k = -1, slots = 0;
            for (s32 i = 0; i < 3; i++)
                if (N.neighbours[i] == t) k = k < 0 ? i : k, slots++;
            if (k < 0) {
                finding(__LINE__, "triangulation_diagnostic : bad link back 1");
                continue;
            }
            if (slots != 1) finding(__LINE__, "triangulation_diagnostic : bad link back 2");
            // Neighbours have the same corner order, so they run along their shared edge in
            // opposite directions: corner e of t is the corner after k in n. This end is compared
            // by point index, the other one below by position.
            if (T.points[e] != N.points[NEXT[k]]) finding(__LINE__, "triangulation_diagnostic : point share error");
            const NavPoint &end = corner_point(t, NEXT[e]), &start = corner_point(n, k);
            if (end.x != start.x) finding(__LINE__, "triangulation_diagnostic : x geometry");
            if (end.y != start.y) finding(__LINE__, "triangulation_diagnostic : y geometry");
            const NavPoint& a = corner_point(t, e);
            // Differently coloured triangles may meet only along a horizontal or vertical edge. An
            // edge from (2,2) to (3,3) between two colours is a finding, one from (2,2) to (5,2)
            // is not.
            if (N.colour != T.colour && a.x != end.x && a.y != end.y)
                finding(__LINE__, "triangulation_diagnostic: diagonal colour change");
        }
    }
    if (used != M.triangles_used) finding(__LINE__, "triangulation_diagnostic : triangle count wrong");

    // Marks the slots met on the free list. It stops the walk if the list loops, and afterwards
    // shows which free slots the list lacks.
    static u8 listed[NAV_TRIANGLES_MAX];
    std::memset(listed, 0, sizeof listed);
    // Free triangles are chained through neighbours[0], and a negative link ends the chain.
    for (s32 t = M.free_triangle, steps = 0; t >= 0 && t < NAV_TRIANGLES_MAX && !listed[t] && steps < NAV_TRIANGLES_MAX;
         t = M.triangles[t].neighbours[0], steps++) {
        listed[t] = 1;
        if (used_triangle(t)) {
            finding(__LINE__, "triangulation_diagnostic : free list in use");
            break;
        }
    }
    // Below ix_Triangles a slot is either in use or on the free list; a slot that is neither could
    // not be found through the list.
    for (s32 t = 0; t < M.ix_Triangles; t++)
        if (!used_triangle(t) && !listed[t]) {
            finding(__LINE__, "triangulation_diagnostic : free list omission");
            break;
        }
    // Slots from ix_Triangles on must be unused. They need not be on the free list.
    for (s32 t = M.ix_Triangles; t < NAV_TRIANGLES_MAX; t++)
        if (used_triangle(t)) {
            finding(__LINE__, "triangulation_diagnostic : high alloc used");
            break;
        }

    static u8 point_listed[NAV_POINTS_MAX];
    std::memset(point_listed, 0, sizeof point_listed);
    s32 free_points = 0;
    // Free points are chained through x, while y holds the free marker, so a listed point without
    // the marker is in use.
    for (s32 p = M.free_point; p >= 0 && p < NAV_POINTS_MAX && !point_listed[p]; p = M.points[p].x) {
        point_listed[p] = 1;
        free_points++;
        if (M.points[p].y != NAV_POINT_FREE) {
            finding(__LINE__, "triangulation_diagnostic : free point in use");
            break;
        }
    }
    // Used and free points together fill the slots below ix_Points: with ix_Points 10 and 7 points
    // in use, the list must hold 3.
    if (free_points + M.points_used != M.ix_Points) finding(__LINE__, "triangulation_diagnostic : free point count");

    for (s32 t = 0; t < M.ix_Triangles; t++) {
        if (!used_triangle(t)) continue;
        for (s32 e = 0; e < 3; e++) {
            // Only an edge with both ends at a wall is held to its length; an edge with an end in
            // the open may carry another class. For a solid triangle both calls return 1 at once,
            // so its edges are all checked.
            if (!corner_touches_wall(t, e) || !corner_touches_wall(t, NEXT[e])) continue;
            const NavPoint &a = corner_point(t, e), &b = corner_point(t, NEXT[e]);
            const s32 want = expected_class(a.x - b.x, a.y - b.y);
            if (nav_edge_class(t, e) == want) continue;
            // Indexed by the expected class, 1 to 3; the empty entry only fills slot 0.
            static const char* const messages[4] = {"", "edgelen diagnostic:1", "edgelen diagnostic:2",
                                                    "edgelen diagnostic:3"};
            finding(__LINE__, messages[want]);
        }
    }

    // Stored points are 16-bit; what must hold of them is that they lie in the mesh's square.
    for (s32 p = 0; p < M.ix_Points; p++) {
        const NavPoint& P = M.points[p];
        // In a free point x is a list link, not a coordinate, so the range does not apply.
        if (P.y == NAV_POINT_FREE) continue;
        if (P.x < NAV_MESH_MIN || P.x > NAV_MESH_MAX || P.y < NAV_MESH_MIN || P.y > NAV_MESH_MAX) {
            report_error(MODULE, __LINE__, "diagnostic:16bit point overflow : %d,%d", P.x, P.y);
            findings++;
        }
    }
    return findings + region_diagnostic();
}

// ---- Dumps ------------------------------------------------------------------------------

s32 triangulation_dump() {
    const s32 a = ZtFileSaveAt("default.tr", M.triangles, NAV_TRIANGLE_DUMP_SIZE);
    const s32 b = ZtFileSaveAt("default.pt", M.points, NAV_POINT_DUMP_SIZE);
    // The second table is written even if the first one failed; 1 is returned only when both calls
    // report the full size.
    return a == NAV_TRIANGLE_DUMP_SIZE && b == NAV_POINT_DUMP_SIZE;
}

namespace {

u16 read_u16(const u8* at) {
    // Low byte first: the bytes 0x34, 0x12 give 0x1234.
    return static_cast<u16>(at[0] | (at[1] << 8));
}
s16 read_s16(const u8* at) {
    // The cast keeps the bits, so 0xFFFF becomes -1, the value of a link without neighbour.
    return static_cast<s16>(read_u16(at));
}

// Reports why a dump is refused; 0.
s32 refuse(s32 line, const char* format, ...) __attribute__((format(printf, 2, 3)));
s32 refuse(s32 line, const char* format, ...) {
    // A reason longer than 159 characters is cut. The result 0 lets callers report and fail in one
    // return statement.
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    report_error(MODULE, line, "triangulation_load : %s", text);
    return 0;
}

} // namespace

// Decodes both images into scratch tables and checks them completely before the first write to the
// mesh, so a refused dump leaves the current mesh as it was. Returns 1 when installed, 0 when
// refused.
s32 triangulation_load_images(const u8* triangles, u32 triangles_length, const u8* points, u32 points_length) {
    if (triangles_length != NAV_TRIANGLE_DUMP_SIZE)
        return refuse(__LINE__, "default.tr has %d bytes, not %d", static_cast<s32>(triangles_length),
                      NAV_TRIANGLE_DUMP_SIZE);
    if (points_length != NAV_POINT_DUMP_SIZE)
        return refuse(__LINE__, "default.pt has %d bytes, not %d", static_cast<s32>(points_length),
                      NAV_POINT_DUMP_SIZE);
    // Static because of their size, and refilled completely on each call that passes the length
    // checks. Two calls must not overlap.
    static NavTriangle tri[NAV_TRIANGLES_MAX];
    static NavPoint pt[NAV_POINTS_MAX];
    for (s32 p = 0; p < NAV_POINTS_MAX; p++) {
        pt[p].x = read_s16(points + 4 * p);
        pt[p].y = read_s16(points + 4 * p + 2);
    }
    for (s32 t = 0; t < NAV_TRIANGLES_MAX; t++) {
        // One record is 16 bytes: points at 0 to 5, neighbours at 6 to 11, then colour, edge flags
        // and the two bytes of class_region.
        const u8* at = triangles + 16 * t;
        for (s32 i = 0; i < 3; i++) {
            tri[t].points[i] = read_u16(at + 2 * i);
            tri[t].neighbours[i] = read_s16(at + 6 + 2 * i);
        }
        tri[t].colour = at[12];
        tri[t].edge_flags = at[13];
        tri[t].class_region = read_u16(at + 14);
    }
    auto point_used = [](s32 p) { return p >= 0 && p < NAV_POINTS_MAX && pt[p].y != NAV_POINT_FREE; };
    auto tri_used = [](s32 t) { return t >= 0 && t < NAV_TRIANGLES_MAX && tri[t].colour != NAV_COLOUR_FREE; };
    // Started the wrong way round so that the first corner read replaces all four. They end as the
    // bounds of the points that triangles use.
    s32 min_x = NAV_MESH_MAX, min_y = NAV_MESH_MAX, max_x = NAV_MESH_MIN, max_y = NAV_MESH_MIN;
    for (s32 p = 0; p < NAV_POINTS_MAX; p++) {
        if (!point_used(p)) continue;
        if (pt[p].x < NAV_MESH_MIN || pt[p].x > NAV_MESH_MAX || pt[p].y < NAV_MESH_MIN || pt[p].y > NAV_MESH_MAX)
            return refuse(__LINE__, "point %d at %d,%d lies outside the mesh", p, pt[p].x, pt[p].y);
    }
    s64 area = 0;
    s32 used = 0;
    for (s32 t = 0; t < NAV_TRIANGLES_MAX; t++) {
        if (!tri_used(t)) continue;
        used++;
        const NavTriangle& T = tri[t];
        for (s32 c = 0; c < 3; c++) {
            // Must come before the corner's coordinates are read, because a stored index can lie
            // beyond the point table.
            if (!point_used(T.points[c])) return refuse(__LINE__, "triangle %d names point %d, not a used point", t, T.points[c]);
            const NavPoint& P = pt[T.points[c]];
            min_x = P.x < min_x ? P.x : min_x, max_x = P.x > max_x ? P.x : max_x;
            min_y = P.y < min_y ? P.y : min_y, max_y = P.y > max_y ? P.y : max_y;
        }
        const NavPoint &u = pt[T.points[0]], &v = pt[T.points[1]], &w = pt[T.points[2]];
        const s64 o = nav_orient(u.x, u.y, v.x, v.y, w.x, w.y);
        // The stored corner order gives a negative orientation. Zero is refused too, so a triangle
        // with its corners on one line does not pass.
        if (o >= 0) return refuse(__LINE__, "triangle %d is not in the stored corner order", t);
        // The orientation is twice the triangle's signed area; the sum is compared with twice the
        // covered area below.
        area -= o;
        // The stored 10 bits can exceed the region table, which is indexed with this number when
        // the counts are taken again.
        if ((T.class_region >> 6) >= NAV_REGIONS_MAX)
            return refuse(__LINE__, "triangle %d names region %d", t, T.class_region >> 6);
    }
    // The search for the first used triangle at the end has no bound and relies on there being
    // one.
    if (used == 0) return refuse(__LINE__, "no triangle in use");
    // The links need a second pass, since the outline is known only after the corners of all used
    // triangles have been seen.
    for (s32 t = 0; t < NAV_TRIANGLES_MAX; t++) {
        if (!tri_used(t)) continue;
        const NavTriangle& T = tri[t];
        for (s32 e = 0; e < 3; e++) {
            const s32 n = T.neighbours[e];
            const NavPoint &a = pt[T.points[e]], &b = pt[T.points[NEXT[e]]];
            // Only -1 means no neighbour; another negative link fails the used test below.
            if (n == -1) {
                // An edge without neighbour lies on the covered square's outline.
                const s32 on_outline = (a.x == b.x && (a.x == min_x || a.x == max_x)) ||
                                       (a.y == b.y && (a.y == min_y || a.y == max_y));
                if (!on_outline) return refuse(__LINE__, "triangle %d has no neighbour across edge %d", t, e);
                continue;
            }
            if (!tri_used(n)) return refuse(__LINE__, "triangle %d links to %d, not a used triangle", t, n);
            // Counts the edges of n that lead back to t and carry the same two point indices in
            // reverse. Exactly one must do so, which refuses one-sided and doubled links alike.
            s32 back = 0;
            for (s32 k = 0; k < 3; k++)
                if (tri[n].neighbours[k] == t)
                    back += tri[n].points[k] == T.points[NEXT[e]] && tri[n].points[NEXT[k]] == T.points[e];
            if (back != 1) return refuse(__LINE__, "triangles %d and %d do not share edge %d", t, n, e);
        }
    }
    // With bounds 0 to 4 in both directions the sum must be 2 * 4 * 4 = 32, as from two triangles
    // of 16 each. A gap makes it smaller and an overlap larger.
    if (area != 2LL * (max_x - min_x) * (max_y - min_y))
        return refuse(__LINE__, "the triangles do not tile the square %d,%d and beyond", min_x, min_y);

    // Accepted: install the tables and rebuild the bookkeeping.
    M.ix_Triangles = 0;
    M.triangles_used = used;
    // Ends as the highest used index plus one: with 0, 1 and 4 in use it is 5, and the free list
    // built below runs 2, 3, end.
    for (s32 t = 0; t < NAV_TRIANGLES_MAX; t++)
        if (tri_used(t)) M.ix_Triangles = t + 1;
    M.free_triangle = -1;
    // Going downwards and putting each free slot at the head leaves the list in ascending order,
    // lowest slot first.
    for (s32 t = NAV_TRIANGLES_MAX - 1; t >= 0; t--) {
        if (tri_used(t)) {
            M.triangles[t] = tri[t];
            continue;
        }
        NavTriangle& F = M.triangles[t];
        F = NavTriangle{};
        F.neighbours[0] = F.neighbours[1] = F.neighbours[2] = -1;
        F.colour = NAV_COLOUR_FREE;
        // Slots beyond the used range stay off the list, which is the division
        // triangulation_diagnostic checks.
        if (t < M.ix_Triangles) {
            F.neighbours[0] = static_cast<s16>(M.free_triangle);
            M.free_triangle = t;
        }
    }
    M.ix_Points = 0;
    M.points_used = 0;
    for (s32 p = 0; p < NAV_POINTS_MAX; p++)
        if (point_used(p)) M.ix_Points = p + 1, M.points_used++;
    M.free_point = -1;
    // The points follow the same scheme, with the link in x. A free point beyond ix_Points keeps x
    // at 0 and is not listed.
    for (s32 p = NAV_POINTS_MAX - 1; p >= 0; p--) {
        if (point_used(p)) {
            M.points[p] = pt[p];
            continue;
        }
        M.points[p].x = 0;
        M.points[p].y = NAV_POINT_FREE;
        if (p < M.ix_Points) {
            M.points[p].x = static_cast<s16>(M.free_point);
            M.free_point = p;
        }
    }
    // The region table is not dumped: the counts are taken again and every region must
    // be filled afresh.
    std::memset(M.regions, 0, sizeof M.regions);
    for (s32 t = 0; t < M.ix_Triangles; t++) {
        const s32 r = M.triangles[t].class_region >> 6;
        // Region 0 gets no count, which matches region_diagnostic. The used test comes first
        // because only used triangles had their region number checked.
        if (tri_used(t) && r != 0) M.regions[r].triangle_count++;
    }
    // A search takes a triangle as visited when its mark equals the search's generation, so marks
    // left from the former mesh could hide triangles from a later search.
    std::memset(M.triangle_marks, 0, sizeof M.triangle_marks);
    M.visit_generation = 0;
    M.mesh_ready = 1;
    s32 first = 0;
    while (!tri_used(first)) first++;
    // Cached triangles of the former mesh may be free slots now, so the whole cache is pointed at
    // the lowest used triangle.
    for (s32& c : M.find_cache) c = first;
    // The dump holds no map to compare with; while this is null, triangulation_diagnostic leaves
    // out its map check.
    nav_last_map = nullptr;
    triangulation_border_init();
    return 1;
}

s32 triangulation_load() {
    static u8 triangles[NAV_TRIANGLE_DUMP_SIZE];
    static u8 points[NAV_POINT_DUMP_SIZE];
    const s32 a = ZtFileLoadAt("default.tr", triangles);
    // A negative result must be caught before the cast to u32 below, which would turn -1 into
    // 4294967295 bytes. A file that is too short passes here and is refused by the length check in
    // triangulation_load_images.
    if (a < 0) return refuse(__LINE__, "default.tr cannot be read or has more than %d bytes", NAV_TRIANGLE_DUMP_SIZE);
    const s32 b = ZtFileLoadAt("default.pt", points);
    if (b < 0) return refuse(__LINE__, "default.pt cannot be read or has more than %d bytes", NAV_POINT_DUMP_SIZE);
    return triangulation_load_images(triangles, static_cast<u32>(a), points, static_cast<u32>(b));
}
