// The route search over the navigation mesh: fit tables, the edge test, the double
// best-first search with its heap, the funnel and the nudging of waypoints, the nearest
// reachable position and gate routes; and the hook of the verbose log.
#include <array>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <x86intrin.h>

#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/turn_watch.h"
#include "game/navigation/navigate.h"

namespace {

constexpr const char* MODULE = "navigate";
constexpr s32 NEXT[3] = {1, 2, 0};
constexpr s32 PREV[3] = {2, 0, 1};

NavMesh& M = nav_mesh;

// Corner c of triangle t, map units.
s64 cx(s32 t, s32 c) {
    return M.points[M.triangles[t].points[c]].x * 256LL;
}
s64 cy(s32 t, s32 c) {
    return M.points[M.triangles[t].points[c]].y * 256LL;
}
u8 colour_of(s32 t) {
    return M.triangles[t].colour;
}
s32 solid(s32 t) {
    return nav_colour_is_solid(M.triangles[t].colour);
}
s32 edge_toward(s32 tri, s32 other) {
    for (s32 e = 0; e < 3; e++)
        if (M.triangles[tri].neighbours[e] == other) return e;
    return -1;
}
s32 corner_index(s32 tri, s32 point) {
    for (s32 c = 0; c < 3; c++)
        if (M.triangles[tri].points[c] == point) return c;
    return -1;
}
// A triangle on the outer border of the mesh (an edge without neighbour): no search
// enters it.
s32 on_outer_border(s32 t) {
    const NavTriangle& T = M.triangles[t];
    return T.neighbours[0] < 0 || T.neighbours[1] < 0 || T.neighbours[2] < 0;
}
s64 cross(s64 ax, s64 ay, s64 bx, s64 by) {
    return ax * by - ay * bx;
}
// Distance between two positions in map units, from a 64-bit square.
s64 distance(s64 x0, s64 y0, s64 x1, s64 y1) {
    const s64 dx = x1 - x0, dy = y1 - y0;
    return nav_sqrt64(static_cast<u64>(dx * dx + dy * dy));
}
s32 sign(s64 v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

constexpr s32 SENTINEL = NAV_TRIANGLES_MAX;
// The forcing masks of the edges: the other two edges' class fields set to 3.
constexpr u8 EDGE_MASK[3] = {60, 51, 15};

struct RouteSearch {
    s32 priority[NAV_TRIANGLES_MAX + 1]; // the last entry is the heap's sentinel
    s32 parent[NAV_TRIANGLES_MAX];
    s32 heap[NAV_HEAP_MAX + 2]; // slot 0 and the slot after the last hold the sentinel
    s32 heap_count;
    s32 heap_max;
    s32 chains[3][NAV_CHAIN_MAX]; // backward result, forward result, kept route
    s32 start_x, start_y, end_x, end_y;
    s32 start_tri, end_tri;
    u8 start_colour, end_colour;
    NavPath candidates[2];
    s32 portals[NAV_WAYPOINTS_MAX]; // per waypoint, the portal at which the funnel made it
    u8 fit_tables[3][64];
    u8 fit_made;
    const u8* fit; // selected table, nullptr none
    NavEdgeTest edge_test;
    s32 module_radius;
    NavGate gates[NAV_GATES_MAX];
};
RouteSearch S = {};

NavLogSink log_sink = nullptr;

void make_fit_tables() {
    for (s32 i = 0; i < 64; i++) {
        S.fit_tables[0][i] = 1;
        S.fit_tables[1][i] = (i & 0x2a) == 0x2a;
        S.fit_tables[2][i] = i == 0x3f;
    }
    S.fit_made = 1;
}

NavEdgeTest edge_test() {
    return S.edge_test ? S.edge_test : nav_edge_test_default;
}

// ---- The heap: a min-heap of triangles by priority, slots 1..count -------------------------

s32 heap_add(s32 t) {
    if (S.heap_count >= NAV_HEAP_MAX) {
        report_error(MODULE, __LINE__, "navigate.heap_add : heap overflow");
        return 0;
    }
    const s32 p = S.priority[t];
    S.priority[SENTINEL] = -1;
    S.heap[0] = SENTINEL;
    s32 i = ++S.heap_count;
    if (S.heap_count > S.heap_max) S.heap_max = S.heap_count;
    // Among equal priorities the newest rises above.
    while (S.priority[S.heap[i >> 1]] >= p) {
        S.heap[i] = S.heap[i >> 1];
        i >>= 1;
    }
    S.heap[i] = t;
    return 1;
}

s32 heap_take() {
    const s32 top = S.heap[1];
    const s32 last = S.heap[S.heap_count--];
    if (S.heap_count == 0) return top;
    const s32 p = S.priority[last];
    S.priority[SENTINEL] = INT_MAX;
    S.heap[S.heap_count + 1] = SENTINEL;
    s32 i = 1;
    for (;;) {
        s32 child = 2 * i;
        if (child > S.heap_count) break;
        if (S.priority[S.heap[child + 1]] < S.priority[S.heap[child]]) child++;
        if (p < S.priority[S.heap[child]]) break;
        S.heap[i] = S.heap[child];
        i = child;
    }
    S.heap[i] = last;
    return top;
}

// ---- The best-first search ------------------------------------------------------------------

// An exit of triangle u across edge e that a search may take: a neighbour not visited in
// this generation, not rock, not on the mesh border, that the creature fits into and may
// cross into; the edge test's answer (1 or 2), else 0.
s32 exit_allowed(s32 u, s32 e, u8 generation, bool backward) {
    const s32 n = M.triangles[u].neighbours[e];
    if (n < 0 || M.triangle_marks[n] == generation) return 0;
    if (solid(n) || on_outer_border(n) || !fits_thro(u, e)) return 0;
    return backward ? edge_test()(colour_of(n), colour_of(u)) : edge_test()(colour_of(u), colour_of(n));
}

// Smallest squared distance in subtiles from a corner of t to the target, at most 2^24 - 1.
s32 distance_estimate(s32 t, s32 target_x, s32 target_y) {
    const s64 tx = target_x >> 8, ty = target_y >> 8;
    s64 best = 16777215;
    for (s32 c = 0; c < 3; c++) {
        const s64 dx = M.points[M.triangles[t].points[c]].x - tx,
                  dy = M.points[M.triangles[t].points[c]].y - ty;
        if (dx * dx + dy * dy < best) best = dx * dx + dy * dy;
    }
    return static_cast<s32>(best);
}

// Expands a triangle: every exit it may take gets its distance estimate (16 times over
// lava), the triangle as its parent, a mark, and a place in the heap. `backward` asks the
// edge test in the walking direction of a search that runs from the route's end.
void expand(s32 u, u8 generation, s32 target_x, s32 target_y, bool backward) {
    for (s32 e = 0; e < 3; e++) {
        const s32 crossing = exit_allowed(u, e, generation, backward);
        if (crossing == 0) continue;
        const s32 n = M.triangles[u].neighbours[e];
        s32 h = distance_estimate(n, target_x, target_y);
        if (crossing == 2) h *= 16;
        S.priority[n] = h;
        S.parent[n] = u;
        M.triangle_marks[n] = generation;
        if (!heap_add(n)) return;
    }
}

// Greedy best-first search from `start` to `goal` with priorities toward the target. The
// chain goal, parent, ... start is written to `list`; the number of steps, -1 not found.
s32 best_first_search(s32 goal, s32 start, s32* list, s32 target_x, s32 target_y, bool backward) {
    const u8 generation = nav_visit_next();
    S.heap_count = 0;
    S.priority[start] = 1;
    S.parent[start] = start;
    M.triangle_marks[start] = generation;
    heap_add(start);
    for (;;) {
        if (S.heap_count == 0) return -1;
        if (S.heap[1] == goal) break;
        const s32 first = heap_take();
        s32 second = -1;
        if (S.heap_count > 0) {
            if (S.heap[1] == goal) break;
            second = heap_take();
        }
        expand(first, generation, target_x, target_y, backward);
        if (second >= 0) expand(second, generation, target_x, target_y, backward);
    }
    return tree_to_route(goal, start, list);
}

// ---- The funnel -----------------------------------------------------------------------------

struct Funnel {
    s64 apex_x, apex_y, lx, ly, rx, ry;
    s32 li, ri;
    bool beyond_left(s64 x, s64 y) const {
        return cross(lx - apex_x, ly - apex_y, x - apex_x, y - apex_y) < 0;
    }
    bool beyond_right(s64 x, s64 y) const {
        return cross(rx - apex_x, ry - apex_y, x - apex_x, y - apex_y) > 0;
    }
};

void portal_ends(const s32* chain, s32 e, s64* lx, s64* ly, s64* rx, s64* ry) {
    s32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    edge_points(chain[e], chain[e + 1], &x0, &y0, &x1, &y1);
    *lx = x0, *ly = y0, *rx = x1, *ry = y1;
}

// The funnel over a chain of steps + 1 triangles from (sx, sy) to (ex, ey): the waypoints
// into `path` (their portals into `portals` when given) and the length; the waypoint
// count, or -1 when the route needs more than 256 waypoints (reported).
s32 rtp(s32 sx, s32 sy, s32 ex, s32 ey, const s32* chain, s32 steps, NavPath* path, s32* portals,
        s64* length) {
    path->start_x = sx, path->start_y = sy, path->end_x = ex, path->end_y = ey;
    path->waypoint_count = 0;
    *length = 0;
    Funnel f{sx, sy, 0, 0, 0, 0, 0, 0};
    auto add = [&](s64 x, s64 y, s32 portal, const char* side) {
        if (path->waypoint_count >= NAV_WAYPOINTS_MAX) {
            if (side)
                report_error(MODULE, __LINE__, "rtp:Exceeded max path length (i:%d,%s:%d) (%d,%d)->(%d,%d)",
                             portal, side, steps + 1, sx, sy, ex, ey);
            else
                report_error(MODULE, __LINE__, "rtp:Exceeded max path length - gate_route_to_coords");
            return false;
        }
        *length += distance(f.apex_x, f.apex_y, x, y);
        const s32 i = path->waypoint_count++;
        path->waypoints[i] = NavWaypoint{static_cast<s32>(x), static_cast<s32>(y)};
        if (portals) portals[i] = portal;
        return true;
    };
    // The funnel starts again at portal p with the apex at the side point on it.
    auto restart = [&](s32 p) {
        portal_ends(chain, p, &f.lx, &f.ly, &f.rx, &f.ry);
        f.li = f.ri = p;
    };
    if (steps > 0) {
        restart(0);
        for (s32 e = 1;;) {
            if (e >= steps) {
                // The end position, after the last portal.
                const bool left = f.beyond_left(ex, ey), right = f.beyond_right(ex, ey);
                if (!left && !right) break;
                const s32 p = left ? f.li : f.ri;
                const s64 wx = left ? f.lx : f.rx, wy = left ? f.ly : f.ry;
                if (!add(wx, wy, p, left ? "L" : "R")) return -1;
                f.apex_x = wx, f.apex_y = wy;
                restart(p);
                e = p + 1;
                continue;
            }
            s64 nlx, nly, nrx, nry;
            portal_ends(chain, e, &nlx, &nly, &nrx, &nry);
            const bool left_in = !f.beyond_left(nlx, nly) && !f.beyond_right(nlx, nly);
            const bool right_in = !f.beyond_left(nrx, nry) && !f.beyond_right(nrx, nry);
            if (left_in) f.lx = nlx, f.ly = nly, f.li = e;
            if (right_in) f.rx = nrx, f.ry = nry, f.ri = e;
            if (f.beyond_left(nrx, nry) || f.beyond_right(nlx, nly)) {
                const bool left = f.beyond_left(nrx, nry);
                const s32 p = left ? f.li : f.ri;
                const s64 wx = left ? f.lx : f.rx, wy = left ? f.ly : f.ry;
                if (!add(wx, wy, p, left ? "L" : "R")) return -1;
                f.apex_x = wx, f.apex_y = wy;
                restart(p);
                e = p + 1;
                continue;
            }
            e++;
        }
    }
    if (!add(ex, ey, steps, nullptr)) return -1;
    return path->waypoint_count;
}

// Moves each waypoint but the last one map unit off the wall corner it turns around, to
// the open side: the two triangles of its portal give the corner, the turns around it in
// both directions (as far as the edge test lets a creature walk) give the far corners S1
// and S2 of the open fan, and the step is (sign(S1.y - S2.y), sign(S2.x - S1.x)).
void path_out_a_bit(NavPath* path, const s32* chain, const s32* portals) {
    const NavEdgeTest test = edge_test();
    for (s32 i = 0; i + 1 < path->waypoint_count; i++) {
        NavWaypoint& w = path->waypoints[i];
        const s32 a = chain[portals[i]], b = chain[portals[i] + 1];
        const s32 ea = edge_toward(a, b), eb = edge_toward(b, a);
        s32 tri = -1, c = -1;
        if (ea >= 0 && cx(a, ea) == w.x && cy(a, ea) == w.y) {
            tri = a, c = ea;
        } else if (eb >= 0 && cx(b, eb) == w.x && cy(b, eb) == w.y) {
            tri = b, c = eb;
        } else {
            report_error(MODULE, __LINE__, "path_out_a_bit: waypoint mismatch");
            continue;
        }
        const s32 corner_point = M.triangles[tri].points[c];
        s64 far[2][2];
        for (s32 way = 0; way < 2; way++) {
            s32 cur = tri, cc = c;
            for (s32 steps = 0; steps < NAV_TRIANGLES_MAX; steps++) {
                // Way 0 crosses the edge that starts at the corner, way 1 the one ending there.
                const s32 n = M.triangles[cur].neighbours[way == 0 ? cc : PREV[cc]];
                if (n < 0 || n == tri || solid(n) || test(colour_of(cur), colour_of(n)) == 0) break;
                const s32 k = corner_index(n, corner_point);
                if (k < 0) break;
                cur = n, cc = k;
            }
            const s32 fc = way == 0 ? NEXT[cc] : PREV[cc];
            far[way][0] = cx(cur, fc);
            far[way][1] = cy(cur, fc);
        }
        w.x += sign(far[0][1] - far[1][1]);
        w.y += sign(far[1][0] - far[0][0]);
    }
}

// The double search from the request's start triangle to its end triangle: the kept
// chain (walking order) in chains[2] and its step count, -1 when there is none.
s32 double_search() {
    s32* backward = S.chains[0];
    s32* forward = S.chains[1];
    // Backward: from the end triangle to the start, toward the start position; its chain
    // (goal first) is already in walking order.
    const s32 steps1 = best_first_search(S.start_tri, S.end_tri, backward, S.start_x, S.start_y, true);
    if (steps1 < 0) return -1;
    s64 length1 = 0, length2 = 0;
    const s32 ways1 =
        rtp(S.start_x, S.start_y, S.end_x, S.end_y, backward, steps1, &S.candidates[0], nullptr, &length1);
    // Forward: from the start triangle to the end, toward the end position; its chain runs
    // from the end, so its funnel runs from the end position to the start position.
    const s32 steps2 = best_first_search(S.end_tri, S.start_tri, forward, S.end_x, S.end_y, false);
    if (steps2 < 0) return -1;
    const s32 ways2 =
        rtp(S.end_x, S.end_y, S.start_x, S.start_y, forward, steps2, &S.candidates[1], nullptr, &length2);
    // The shorter wins, the forward one on equal lengths; a candidate with too many
    // waypoints loses.
    s32* kept = S.chains[2];
    if (ways1 > 0 && (ways2 < 0 || length1 < length2)) {
        for (s32 i = 0; i <= steps1; i++) kept[i] = backward[i];
        return steps1;
    }
    for (s32 i = 0; i <= steps2; i++) kept[i] = forward[steps2 - i];
    return steps2;
}

// Fills a path from gates: one waypoint per gate but the last, at fraction mode / 16384
// from the first end (side mark 0) or from the second; the end position last.
void gates_to_path(NavPath* path, s32 count, s32 mode) {
    for (s32 g = 0; g + 1 < count; g++) {
        NavGate& G = S.gates[g];
        const s32 from = G.side == 0 ? 0 : 1;
        const s64 fx = G.x[from], fy = G.y[from], tx = G.x[1 - from], ty = G.y[1 - from];
        G.cross_x = static_cast<s32>(fx + ((tx - fx) * mode) / 16384);
        G.cross_y = static_cast<s32>(fy + ((ty - fy) * mode) / 16384);
        path->waypoints[g] = NavWaypoint{G.cross_x, G.cross_y};
    }
    path->waypoints[count - 1] = NavWaypoint{path->end_x, path->end_y};
    path->waypoint_count = count;
}

s64 octagonal(s64 dx, s64 dy) {
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    return dx > dy ? dx + dy / 2 : dy + dx / 2;
}

} // namespace

// ---- The log hook -----------------------------------------------------------------------------

void nav_log_sink_set(NavLogSink sink) {
    log_sink = sink;
}
int nav_log_on() {
    return log_sink != nullptr || nav_verbose;
}
void nav_log_line(const char* format, ...) {
    if (!nav_log_on()) return;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (log_sink)
        log_sink(text);
    else
        nav_log("%s", text);
}
u32 nav_log_ticks() {
    return nav_clock();
}

// ---- Tables and tests -------------------------------------------------------------------------

namespace {

constexpr std::array<u8, NAV_FOOTPRINT_MAX + 1> size_classes() {
    std::array<u8, NAV_FOOTPRINT_MAX + 1> table{};
    for (s32 f = 0; f <= NAV_FOOTPRINT_MAX; f++)
        table[f] = static_cast<u8>(f <= 206 ? 1 : f <= 462 ? 2 : f <= 718 ? 3 : 4);
    return table;
}

} // namespace

const std::array<u8, NAV_FOOTPRINT_MAX + 1> size_class_table = size_classes();

s32 nav_edge_test_default(u8 left, u8 entered) {
    if ((entered & 0x0f) > (left & 0x0f) + 1) return 0;
    if (entered & 0x10) return 2;
    return 1;
}

s32 nav_edge_test_strict(u8 left, u8 entered) {
    return left != 15 && entered != 15 && entered < left + 2 ? 1 : 0;
}

void nav_edge_test_set(NavEdgeTest test) {
    S.edge_test = test;
}

s32 nav_creature_radius_set(s32 radius_class) {
    if (!S.fit_made) make_fit_tables();
    if (radius_class < 1 || radius_class > 3) {
        report_error(MODULE, __LINE__, "nav.creature_radius_set : only radius 1..3 allowed");
        S.fit = nullptr;
        return 0;
    }
    S.fit = S.fit_tables[radius_class - 1];
    return 1;
}

s32 fits_thro(s32 tri, s32 edge) {
    if (!S.fit_made) {
        report_error(MODULE, __LINE__, "fits_thro:uninit");
        return 0;
    }
    if (!S.fit) {
        report_error(MODULE, __LINE__, "fits_thro:table err");
        return 0;
    }
    const s32 index = (M.triangles[tri].class_region & 0x3f) | EDGE_MASK[edge];
    if (index > 63) {
        report_error(MODULE, __LINE__, "edgebits:overflow");
        return 0;
    }
    return S.fit[index];
}

s32 edge_points(s32 tri, s32 neighbour, s32* x0, s32* y0, s32* x1, s32* y1) {
    const s32 e = edge_toward(tri, neighbour);
    if (e < 0) {
        report_error(MODULE, __LINE__, "edge_points : edge not found %d->%d", tri, neighbour);
        *x0 = *y0 = *x1 = *y1 = 0;
        return 0;
    }
    *x0 = static_cast<s32>(cx(tri, NEXT[e]));
    *y0 = static_cast<s32>(cy(tri, NEXT[e]));
    *x1 = static_cast<s32>(cx(tri, e));
    *y1 = static_cast<s32>(cy(tri, e));
    return 1;
}

s32 nav_heap_max() {
    return S.heap_max;
}
void nav_heap_max_reset() {
    S.heap_max = 0;
}

// ---- Route requests ---------------------------------------------------------------------------

void path_init8(NavPath* path, s32 x0, s32 y0, s32 x1, s32 y1, s32 mode, s32 radius_index) {
    const TurnStageNested watched(TST_ROUTES, &turn_watch_route_searches);
    const int log = nav_log_on();
    const u32 ticks = log ? nav_log_ticks() : 0;
    if (log)
        nav_log_line("\nF=%d Path    %03d,%03d %03d,%03d", game.GameTurn, x0 >> 8, y0 >> 8, x1 >> 8, y1 >> 8);
    *path = NavPath{};
    path->start_x = x0, path->start_y = y0, path->end_x = x1, path->end_y = y1;
    S.start_x = x0, S.start_y = y0, S.end_x = x1, S.end_y = y1;
    S.start_tri = triangle_at(x0, y0);
    S.end_tri = triangle_at(x1, y1);
    if (S.start_tri < 0 || S.end_tri < 0) {
        report_error(MODULE, __LINE__, "path_init8:triangle not found");
        return;
    }
    if (!nav_same_component(S.start_tri, S.end_tri)) {
        if (log) nav_log_line(" retC");
        return;
    }
    if (!nav_creature_radius_set(radius_index + 1)) return;
    S.start_colour = colour_of(S.start_tri);
    S.end_colour = colour_of(S.end_tri);
    if (mode != NAV_MODE_SHORTEST) {
        if (mode == NAV_MODE_RANDOM) {
            report_error(MODULE, __LINE__, "path_init8 : implement random externally");
            return;
        }
        if (mode < 0 || mode > 16383) return;
        if (log) nav_log_line(" gate");
        const s32 steps = double_search();
        if (steps < 0) return;
        const s32 count = gate_route_to_coords(x0, y0, x1, y1, S.chains[2], steps, S.gates, NAV_GATE_WIDTH);
        if (count > 0) gates_to_path(path, count, mode);
        return;
    }
    const s32 steps = double_search();
    if (log) nav_log_line(" route=%d", steps);
    if (steps < 0) return;
    s64 length = 0;
    if (rtp(x0, y0, x1, y1, S.chains[2], steps, path, S.portals, &length) < 0) {
        path->waypoint_count = 0;
        return;
    }
    path_out_a_bit(path, S.chains[2], S.portals);
    if (log) nav_log_line(" way=%d", path->waypoint_count);
    if (log) nav_log_line(" c=%d %s", nav_log_ticks() - ticks, "");
}

void nav_module_radius_set(s32 radius_index) {
    S.module_radius = radius_index;
}

void path_init8_module_radius(NavPath* path, s32 x0, s32 y0, s32 x1, s32 y1, s32 mode) {
    path_init8(path, x0, y0, x1, y1, mode, S.module_radius);
}

// ---- The nearest reachable position -----------------------------------------------------------

void set_nearpoint(s32 tri, s32 corner, s32* out_x, s32* out_y) {
    static constexpr s32 DX[16] = {0,    128, -128, 0,    128, 128, 128,  128,
                                   -128, 128, -128, -128, 0,   128, -128, 0};
    static constexpr s32 DY[16] = {0,    128,  128, 128, -128, 0,    128,  128,
                                   -128, -128, 0,   128, -128, -128, -128, 0};
    const u8* map = nav_map_triangulated();
    if (!map) map = game.nav_map;
    const NavPoint& V = M.points[M.triangles[tri].points[corner]];
    const NavPoint& N = M.points[M.triangles[tri].points[NEXT[corner]]];
    // Subtiles outside the map count as rock.
    auto rock = [map](s32 x, s32 y) {
        if (x < 0 || y < 0 || x >= MAP_SUBTILES || y >= MAP_SUBTILES) return 1;
        return nav_colour_is_solid(map[y * MAP_SUBTILES + x]);
    };
    s32 mask =
        rock(V.x - 1, V.y - 1) | rock(V.x, V.y - 1) << 1 | rock(V.x - 1, V.y) << 2 | rock(V.x, V.y) << 3;
    if (mask == 6)
        mask = N.x < V.x || N.y < V.y ? 14 : 7;
    else if (mask == 9)
        mask = N.x < V.x || N.y > V.y ? 11 : 13;
    else if (mask == 15)
        report_error(MODULE, __LINE__, "set_nearpoint:solid");
    *out_x = V.x * 256 + DX[mask];
    *out_y = V.y * 256 + DY[mask];
}

void nearest_search(s32 r, s32 x0, s32 y0, s32 x1, s32 y1, s32* out_x, s32* out_y) {
    *out_x = x0, *out_y = y0;
    if (!nav_creature_radius_set(r + 1)) return;
    const s32 from = triangle_at(x0, y0), to = triangle_at(x1, y1);
    if (from < 0) return;
    // The edge classes in the open are raised by a region fill: make sure the start's
    // region had one, as a route request does, so the answer does not depend on it.
    nav_same_component(from, from);
    const u8 generation = nav_visit_next();
    region_queue_reset();
    region_put(from);
    M.triangle_marks[from] = generation;
    if (from == to) {
        *out_x = x1, *out_y = y1;
        return;
    }
    auto measure = [x1, y1](s32 t, s32 c) {
        const s64 dx = (cx(t, c) - x1) >> 5, dy = (cy(t, c) - y1) >> 5;
        return dx * dx + dy * dy;
    };
    s32 best_tri = from, best_corner = 0;
    s64 best = measure(from, 0);
    for (s32 c = 1; c < 3; c++)
        if (measure(from, c) < best) best = measure(from, c), best_corner = c;
    for (s32 u; (u = region_get()) >= 0;) {
        for (s32 e = 0; e < 3; e++) {
            const s32 n = M.triangles[u].neighbours[e];
            if (n < 0 || M.triangle_marks[n] == generation || solid(n) || !fits_thro(u, e)) continue;
            M.triangle_marks[n] = generation;
            region_put(n);
            if (n == to) {
                *out_x = x1, *out_y = y1;
                return;
            }
            for (s32 c = 0; c < 3; c++)
                if (measure(n, c) < best) best = measure(n, c), best_tri = n, best_corner = c;
        }
    }
    if (solid(best_tri)) report_error(MODULE, __LINE__, "nearest_search:non navigable found");
    set_nearpoint(best_tri, best_corner, out_x, out_y);
}

// ---- Gate routes -------------------------------------------------------------------------------

s32 gate_route_to_coords(s32 sx, s32 sy, s32 ex, s32 ey, const s32* chain, s32 steps, NavGate* gates,
                         s32 width) {
    s32 count = 0;
    auto add = [&](s64 ax, s64 ay, s64 bx, s64 by, s32 portal) {
        if (count >= NAV_GATES_MAX) {
            report_error(MODULE, __LINE__, "grtc:Exceeded max path length (i:%d,rl:%d)", portal, steps + 1);
            return false;
        }
        NavGate& g = gates[count++];
        g.x[0] = static_cast<s32>(ax), g.y[0] = static_cast<s32>(ay);
        g.x[1] = static_cast<s32>(bx), g.y[1] = static_cast<s32>(by);
        g.cross_x = g.x[0], g.cross_y = g.y[0];
        g.side = -1;
        return true;
    };
    // One funnel from each end of the last gate, narrowed portal by portal. When a portal
    // has an end outside either funnel, the last portal seen whole from both ends becomes
    // the next gate: every point of a gate then sees every point of the next one through
    // the portals between them.
    Funnel from[2] = {};
    if (steps > 0) {
        s64 lx, ly, rx, ry;
        auto open_at = [&](s32 p) {
            for (s32 k = 0; k < 2; k++)
                from[k] = Funnel{gates[count - 1].x[k], gates[count - 1].y[k], lx, ly, rx, ry, p, p};
        };
        auto outside = [&](s64 x, s64 y) {
            for (const Funnel& f : from)
                if (f.beyond_left(x, y) || f.beyond_right(x, y)) return true;
            return false;
        };
        portal_ends(chain, 0, &lx, &ly, &rx, &ry);
        if (!add(lx, ly, rx, ry, 0)) return -1;
        bool open = false;
        for (s32 p = 1; p < steps; p++) {
            portal_ends(chain, p, &lx, &ly, &rx, &ry);
            if (open && (outside(lx, ly) || outside(rx, ry))) {
                s64 gx0, gy0, gx1, gy1;
                portal_ends(chain, p - 1, &gx0, &gy0, &gx1, &gy1);
                if (!add(gx0, gy0, gx1, gy1, p - 1)) return -1;
            }
            open_at(p);
            open = true;
        }
        if (open && outside(ex, ey)) {
            portal_ends(chain, steps - 1, &lx, &ly, &rx, &ry);
            if (count == 0 || gates[count - 1].x[0] != lx || gates[count - 1].y[0] != ly)
                if (!add(lx, ly, rx, ry, steps - 1)) return -1;
        }
    }
    if (!add(ex, ey, ex, ey, steps)) return -1;
    // Narrowing: a gate of octagonal length `width` or more keeps the end nearer to the
    // straight route (by octagonal distance to both ends) and is shortened toward it.
    for (s32 g = 0; g + 1 < count; g++) {
        NavGate& G = gates[g];
        const s64 dx = G.x[1] - G.x[0], dy = G.y[1] - G.y[0];
        const s64 len = octagonal(dx, dy);
        if (len < width || len == 0) continue;
        G.side = 2;
        const s64 d0 = octagonal(G.x[0] - sx, G.y[0] - sy) + octagonal(G.x[0] - ex, G.y[0] - ey);
        const s64 d1 = octagonal(G.x[1] - sx, G.y[1] - sy) + octagonal(G.x[1] - ex, G.y[1] - ey);
        const s32 keep = d1 < d0 ? 1 : 0;
        const s64 ux = (dx * 16384) / len, uy = (dy * 16384) / len; // 14-bit fixed point, first to second
        const s32 sgn = keep == 0 ? 1 : -1;
        G.x[1 - keep] = static_cast<s32>(G.x[keep] + sgn * ((ux * width) >> 14));
        G.y[1 - keep] = static_cast<s32>(G.y[keep] + sgn * ((uy * width) >> 14));
        G.side = static_cast<s8>(keep);
    }
    return count;
}

// ---- Other searches, kept beside the route requests ---------------------------------------------

s32 tree_to_route(s32 goal, s32 start, s32* list) {
    s32 n = 0;
    for (s32 t = goal;; t = S.parent[t]) {
        if (n >= NAV_CHAIN_MAX || t < 0 || t >= NAV_TRIANGLES_MAX) {
            report_error(MODULE, __LINE__, "tree_to_route : overflow");
            return -1;
        }
        list[n++] = t;
        if (t == start) break;
    }
    return n - 1;
}

s32 dfs_search(s32 goal, s32 start, s32* list, s32 target_x, s32 target_y) {
    struct Entry {
        s32 tri;
        s8 exits[3]; // edges in the order of the distance estimate of their neighbours
        s8 count, next;
    };
    static Entry stack[NAV_DFS_STACK_SIZE];
    const u8 generation = nav_visit_next();
    s32 depth = 0;
    auto push = [&](s32 t) {
        if (depth >= NAV_DFS_STACK_SIZE) {
            report_error(MODULE, __LINE__, "dfs_visit : overflow");
            return false;
        }
        M.triangle_marks[t] = generation;
        Entry& en = stack[depth++];
        en.tri = t, en.count = 0, en.next = 0;
        s32 h[3];
        for (s32 e = 0; e < 3; e++) {
            if (!exit_allowed(t, e, generation, false)) continue;
            const s32 n = M.triangles[t].neighbours[e];
            const s32 here = distance_estimate(n, target_x, target_y);
            s32 i = en.count++;
            while (i > 0 && h[i - 1] > here) en.exits[i] = en.exits[i - 1], h[i] = h[i - 1], i--;
            en.exits[i] = static_cast<s8>(e), h[i] = here;
        }
        return true;
    };
    if (!push(start)) return -1;
    while (depth > 0) {
        Entry& top = stack[depth - 1];
        if (top.tri == goal) {
            for (s32 i = 0; i < depth; i++) list[i] = stack[depth - 1 - i].tri;
            return depth - 1;
        }
        if (top.next >= top.count) {
            depth--; // backtrack
            continue;
        }
        const s32 e = top.exits[top.next++];
        const s32 n = M.triangles[top.tri].neighbours[e];
        if (M.triangle_marks[n] == generation) continue;
        if (!push(n)) return -1;
    }
    return -1;
}

void triangle_reppoint(s32 tri, s32* x, s32* y) {
    s64 sx = 0, sy = 0, count = 0;
    for (s32 e = 0; e < 3; e++) {
        const s32 n = M.triangles[tri].neighbours[e];
        if (n < 0 || solid(n)) continue;
        sx += (cx(tri, e) + cx(tri, NEXT[e])) / 2;
        sy += (cy(tri, e) + cy(tri, NEXT[e])) / 2;
        count++;
    }
    if (count == 0) {
        sx = (cx(tri, 0) + cx(tri, 1) + cx(tri, 2)) / 3;
        sy = (cy(tri, 0) + cy(tri, 1) + cy(tri, 2)) / 3;
        count = 1;
    }
    *x = static_cast<s32>(sx / count);
    *y = static_cast<s32>(sy / count);
    for (s32 e = 0; e < 3; e++)
        if (nav_orient(cx(tri, e), cy(tri, e), cx(tri, NEXT[e]), cy(tri, NEXT[e]), *x, *y) > 0) {
            report_error(MODULE, __LINE__, "triangle_reppoint:outside triangle");
            break;
        }
}

void triangle_nearest_point(s32 tri, s32 x, s32 y, s32* out_x, s32* out_y) {
    s64 best = -1;
    for (s32 k = 0; k < 6; k++) {
        // Corners 0, 1, 2, then the midpoints of edges 0, 1, 2.
        const s32 e = k % 3;
        const s64 px = k < 3 ? cx(tri, e) : (cx(tri, e) + cx(tri, NEXT[e])) / 2;
        const s64 py = k < 3 ? cy(tri, e) : (cy(tri, e) + cy(tri, NEXT[e])) / 2;
        const s64 d = (px - x) * (px - x) + (py - y) * (py - y);
        if (best < 0 || d < best) best = d, *out_x = static_cast<s32>(px), *out_y = static_cast<s32>(py);
    }
}

s32 project_point_to_line(s32 ax, s32 ay, s32 bx, s32 by, s32 px, s32 py) {
    const s64 dx = bx - ax, dy = by - ay;
    const s64 square = dx * dx + dy * dy;
    if (square == 0) {
        report_error(MODULE, __LINE__, "project_point_to_line:degenerate");
        return 0;
    }
    return static_cast<s32>(((s64{px - ax} * dx + s64{py - ay} * dy) * 256) / square);
}

namespace {

// The decrease-key heap of the uniform-cost search: triangles by cost, with each
// triangle's slot so that a cheaper way can move it up.
struct CostHeap {
    s32 items[NAV_HEAP_MAX + 1];
    s32 slot[NAV_TRIANGLES_MAX]; // 0: not in the heap
    s64 cost[NAV_TRIANGLES_MAX];
    s32 count;
    void place(s32 i, s32 t) {
        items[i] = t;
        slot[t] = i;
    }
    void up(s32 i) {
        const s32 t = items[i];
        while (i > 1 && cost[items[i >> 1]] > cost[t]) place(i, items[i >> 1]), i >>= 1;
        place(i, t);
    }
    void down(s32 i) {
        const s32 t = items[i];
        for (;;) {
            s32 c = 2 * i;
            if (c > count) break;
            if (c + 1 <= count && cost[items[c + 1]] < cost[items[c]]) c++;
            if (cost[t] <= cost[items[c]]) break;
            place(i, items[c]), i = c;
        }
        place(i, t);
    }
    bool insert_or_lower(s32 t, s64 c) {
        if (slot[t] != 0) {
            if (c < cost[t]) cost[t] = c, up(slot[t]);
            return true;
        }
        if (count >= NAV_HEAP_MAX) {
            report_error(MODULE, __LINE__, "navigate.heap_add : heap overflow");
            return false;
        }
        cost[t] = c;
        place(++count, t);
        up(count);
        return true;
    }
    s32 remove() {
        if (count == 0) {
            report_error(MODULE, __LINE__, "pq_remove : empty Q");
            return -1;
        }
        const s32 top = items[1];
        slot[top] = 0;
        const s32 last = items[count--];
        if (count > 0) place(1, last), down(1);
        return top;
    }
};
CostHeap cost_heap;
s32 cost_chain[NAV_CHAIN_MAX];

} // namespace

s32 uniform_cost_search(s32 goal, s32 start, s32* list, s32 end_x, s32 end_y, s32 target_x, s32 target_y) {
    CostHeap& H = cost_heap;
    std::memset(H.slot, 0, sizeof H.slot);
    H.count = 0;
    const u8 generation = nav_visit_next(); // marks the triangles taken from the heap
    S.parent[start] = start;
    H.insert_or_lower(start, 0);
    while (H.count > 0) {
        const s32 u = H.remove();
        M.triangle_marks[u] = generation;
        if (u == goal) return tree_to_route(goal, start, list);
        for (s32 e = 0; e < 3; e++) {
            if (!exit_allowed(u, e, generation, true)) continue;
            const s32 n = M.triangles[u].neighbours[e];
            // The funnel length from n's representative point to the end, along n's way
            // back to the search's start, plus the distance estimate toward the target.
            cost_chain[0] = n;
            const s32 back = tree_to_route(u, start, cost_chain + 1);
            if (back < 0) return -1;
            s32 rx, ry;
            triangle_reppoint(n, &rx, &ry);
            s64 length = 0;
            if (rtp(rx, ry, end_x, end_y, cost_chain, back + 1, &S.candidates[0], nullptr, &length) < 0)
                continue;
            const s64 c = length + distance_estimate(n, target_x, target_y);
            if (H.slot[n] == 0 || c < H.cost[n]) S.parent[n] = u;
            if (!H.insert_or_lower(n, c)) return -1;
        }
    }
    return -1;
}
