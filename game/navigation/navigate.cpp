// The navigation mesh: records, point insertion, flips, point location and regions, point
// deletion and forced edges, and the whole build and partial update from the navigation
// byte map.
#include "game/navigation/navigate.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "game/core/structs.h"
#include "game/core/tools.h"

NavMesh nav_mesh;

namespace {

constexpr const char* MODULE = "navigate";
constexpr s32 NEXT[3] = {1, 2, 0};
constexpr s32 PREV[3] = {2, 0, 1};

NavMesh& M = nav_mesh;

NavTriangle& tri_at(s32 t) {
    return M.triangles[t];
}
s32 px(s32 t, s32 c) {
    return M.points[M.triangles[t].points[c]].x;
}
s32 py(s32 t, s32 c) {
    return M.points[M.triangles[t].points[c]].y;
}
// Orientation of point p against the directed edge (a, b), all point numbers.
s64 orient_pts(s32 a, s32 b, s64 x, s64 y) {
    return nav_orient(M.points[a].x, M.points[a].y, M.points[b].x, M.points[b].y, x, y);
}
s32 is_solid(s32 t) {
    return nav_colour_is_solid(M.triangles[t].colour);
}

// Soft and locked bits of one edge, as a pair (bit 0 soft, bit 1 locked).
u8 edge_bits(const NavTriangle& t, s32 e) {
    return static_cast<u8>(((t.edge_flags >> e) & 1) | (((t.edge_flags >> (3 + e)) & 1) << 1));
}
void set_edge_bits(NavTriangle& t, s32 e, u8 bits) {
    t.edge_flags = static_cast<u8>(t.edge_flags & ~((NEF_SOFT0 << e) | (NEF_LOCKED0 << e)));
    t.edge_flags = static_cast<u8>(t.edge_flags | ((bits & 1) << e) | (((bits >> 1) & 1) << (3 + e)));
}
constexpr u8 EDGE_SOFT = 1;
// Sets edge e of a triangle: the neighbour across it and its soft and locked bits.
void set_edge(NavTriangle& t, s32 e, s32 neighbour, u8 bits) {
    t.neighbours[e] = static_cast<s16>(neighbour);
    set_edge_bits(t, e, bits);
}

// Index of the edge of `tri` whose neighbour is `other`, -1 when none.
s32 edge_to(s32 tri, s32 other) {
    for (s32 e = 0; e < 3; e++)
        if (M.triangles[tri].neighbours[e] == other) return e;
    return -1;
}
// Redirects the back reference of `nb` from `from` to `to`.
void redirect(s32 nb, s32 from, s32 to) {
    if (nb < 0) return;
    s32 e = edge_to(nb, from);
    if (e >= 0) M.triangles[nb].neighbours[e] = static_cast<s16>(to);
}
s32 corner_of(s32 tri, s32 point) {
    for (s32 c = 0; c < 3; c++)
        if (M.triangles[tri].points[c] == point) return c;
    return -1;
}

} // namespace

void region_leave(s32 tri) {
    NavTriangle& t = tri_at(tri);
    s32 r = t.class_region >> 6;
    if (r != 0) {
        if (M.regions[r].triangle_count > 0) M.regions[r].triangle_count--;
        M.regions[r].valid = 0;
    }
    t.class_region = static_cast<u16>(t.class_region & 0x3f);
}

namespace {

void set_triangle(s32 tri, s32 u, s32 v, s32 w) {
    NavTriangle& t = tri_at(tri);
    t.points[0] = static_cast<u16>(u);
    t.points[1] = static_cast<u16>(v);
    t.points[2] = static_cast<u16>(w);
}

s32 free_points() {
    return NAV_POINTS_MAX - M.points_used;
}

// Visit marks: a new generation; the marks are cleared when it wraps.
u8 visit_next() {
    M.visit_generation++;
    if (M.visit_generation == 0) {
        std::memset(M.triangle_marks, 0, sizeof M.triangle_marks);
        M.visit_generation = 1;
    }
    return M.visit_generation;
}

// Crossing edge `c` of `tri` (which starts at corner c) turns around that corner: the
// next triangle and the corner's index in it, or -1 at the mesh border.
s32 turn_next(s32 tri, s32 c, s32* corner) {
    s32 n = M.triangles[tri].neighbours[c];
    if (n < 0) return -1;
    *corner = corner_of(n, M.triangles[tri].points[c]);
    return *corner < 0 ? -1 : n;
}

// Splits T at the new point p lying strictly inside; 0 when no room is left.
s32 tri_split3(s32 t, s32 p) {
    s32 a = tri_new();
    if (a < 0) return 0;
    s32 b = tri_new();
    if (b < 0) {
        tri_free(a);
        return 0;
    }
    NavTriangle old = tri_at(t);
    s32 u = old.points[0], v = old.points[1], w = old.points[2];
    region_leave(t);
    set_triangle(t, u, v, p);
    set_triangle(a, p, v, w);
    set_triangle(b, u, p, w);
    NavTriangle& T = tri_at(t);
    NavTriangle& A = tri_at(a);
    NavTriangle& B = tri_at(b);
    T.edge_flags = A.edge_flags = B.edge_flags = 0;
    set_edge(T, 0, old.neighbours[0], edge_bits(old, 0));
    set_edge(T, 1, a, EDGE_SOFT);
    set_edge(T, 2, b, EDGE_SOFT);
    set_edge(A, 0, t, EDGE_SOFT);
    set_edge(A, 1, old.neighbours[1], edge_bits(old, 1));
    set_edge(A, 2, b, EDGE_SOFT);
    set_edge(B, 0, t, EDGE_SOFT);
    set_edge(B, 1, a, EDGE_SOFT);
    set_edge(B, 2, old.neighbours[2], edge_bits(old, 2));
    redirect(old.neighbours[1], t, a);
    redirect(old.neighbours[2], t, b);
    A.colour = B.colour = old.colour;
    edgelen_set_triangle(t);
    edgelen_set_triangle(a);
    edgelen_set_triangle(b);
    return 1;
}

// Splits T along the line from p (on edge e) to the opposite corner: T keeps the half on
// the side of corner e, the new triangle (returned) the half on the side of corner e+1.
s32 tri_split2(s32 t, s32 e, s32 p, s32 h) {
    NavTriangle old = tri_at(t);
    s32 u = old.points[e], v = old.points[NEXT[e]], w = old.points[PREV[e]];
    region_leave(t);
    NavTriangle& T = tri_at(t);
    NavTriangle& H = tri_at(h);
    // T = (U, P, W), H = (P, V, W); slot order follows the split edge's slot.
    s32 pts_t[3], pts_h[3];
    pts_t[e] = u, pts_t[NEXT[e]] = p, pts_t[PREV[e]] = w;
    pts_h[e] = p, pts_h[NEXT[e]] = v, pts_h[PREV[e]] = w;
    set_triangle(t, pts_t[0], pts_t[1], pts_t[2]);
    set_triangle(h, pts_h[0], pts_h[1], pts_h[2]);
    u8 split_bits = edge_bits(old, e);
    T.edge_flags = H.edge_flags = 0;
    // Edge e (U-P / P-V): the neighbour is paired afterwards.
    set_edge_bits(T, e, split_bits);
    set_edge_bits(H, e, split_bits);
    // Edge e+1: T's P-W inner, H's V-W outer.
    T.neighbours[NEXT[e]] = static_cast<s16>(h);
    set_edge_bits(T, NEXT[e], EDGE_SOFT);
    H.neighbours[NEXT[e]] = old.neighbours[NEXT[e]];
    set_edge_bits(H, NEXT[e], edge_bits(old, NEXT[e]));
    redirect(old.neighbours[NEXT[e]], t, h);
    // Edge e+2: T's W-U outer, H's W-P inner.
    T.neighbours[PREV[e]] = old.neighbours[PREV[e]];
    set_edge_bits(T, PREV[e], edge_bits(old, PREV[e]));
    H.neighbours[PREV[e]] = static_cast<s16>(t);
    set_edge_bits(H, PREV[e], EDGE_SOFT);
    H.colour = old.colour;
    edgelen_set_triangle(t);
    edgelen_set_triangle(h);
    return h;
}

// Splits edge e of T, and the neighbour across it, at the new point p.
s32 edge_split(s32 t, s32 e, s32 p) {
    s32 n = M.triangles[t].neighbours[e];
    s32 ht = tri_new();
    if (ht < 0) return 0;
    s32 hn = -1;
    if (n >= 0) {
        hn = tri_new();
        if (hn < 0) {
            tri_free(ht);
            return 0;
        }
    }
    s32 k = n >= 0 ? edge_to(n, t) : -1;
    tri_split2(t, e, p, ht);
    if (n < 0) {
        M.triangles[t].neighbours[e] = -1;
        M.triangles[ht].neighbours[e] = -1;
        return 1;
    }
    tri_split2(n, k, p, hn);
    // T's half on U's side (t) faces N's half on U's side: N's edge runs V -> U, so its
    // half on U's side is the new one (hn); the halves on V's side are ht and n.
    M.triangles[t].neighbours[e] = static_cast<s16>(hn);
    M.triangles[hn].neighbours[k] = static_cast<s16>(t);
    M.triangles[ht].neighbours[e] = static_cast<s16>(n);
    M.triangles[n].neighbours[k] = static_cast<s16>(ht);
    return 1;
}

// Q strictly inside the angle at W between W-U and W-V.
s32 strictly_in_angle(s32 w, s32 u, s32 v, s32 q) {
    const NavPoint& Q = M.points[q];
    return orient_pts(w, u, Q.x, Q.y) < 0 && orient_pts(w, v, Q.x, Q.y) > 0;
}

s64 dist2(s32 a, s32 b) {
    s64 dx = M.points[a].x - M.points[b].x, dy = M.points[a].y - M.points[b].y;
    return dx * dx + dy * dy;
}

// Pushes a triangle for the seeded flip walk when it is unmarked and not solid.
struct SeedStack {
    s32 items[NAV_SEED_STACK_SIZE];
    s32 count = 0;
    u8 generation = 0;
    void push(s32 t) {
        if (t < 0 || M.triangle_marks[t] == generation || is_solid(t)) return;
        if (count >= NAV_SEED_STACK_SIZE) return;
        M.triangle_marks[t] = generation;
        items[count++] = t;
    }
};

void seed_corner(SeedStack& stack, s32 x, s32 y) {
    s32 t = triangle_find(x * 256, y * 256);
    if (t < 0) return;
    stack.push(t);
    for (s32 e = 0; e < 3; e++) stack.push(M.triangles[t].neighbours[e]);
    s32 c = -1;
    for (s32 i = 0; i < 3; i++)
        if (px(t, i) == x && py(t, i) == y) c = i;
    if (c < 0) return;
    s32 cur = t, cc = c;
    for (s32 steps = 0; steps < NAV_TRIANGLES_MAX; steps++) {
        cur = turn_next(cur, cc, &cc);
        if (cur < 0 || cur == t) break;
        stack.push(cur);
    }
}

} // namespace

u32 nav_sqrt64(u64 square) {
    u64 r = 0;
    for (u64 bit = u64{1} << 62; bit != 0; bit >>= 2) {
        if (square >= r + bit) {
            square -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return static_cast<u32>(r);
}

namespace {

// Takes an entry of a table kept as a free list over a high-water mark: the free list
// first. Taking the last entry is reported; with none left the result is -1, reported.
template <class NextFree>
s32 take_entry(s32& free_head, s32& high_water, s32& used, s32 limit, NextFree next_free, const char* full) {
    s32 entry;
    if (free_head >= 0) {
        entry = free_head;
        free_head = next_free(entry);
    } else {
        if (high_water >= limit) {
            report_error(MODULE, __LINE__, "%s", full);
            return -1;
        }
        entry = high_water++;
        if (entry == limit - 1) report_error(MODULE, __LINE__, "%s", full);
    }
    used++;
    return entry;
}

} // namespace

s32 tri_new() {
    s32 t = take_entry(
        M.free_triangle, M.ix_Triangles, M.triangles_used, NAV_TRIANGLES_MAX,
        [](s32 e) { return s32{M.triangles[e].neighbours[0]}; }, "tri_new : out of memory");
    if (t < 0) return -1;
    NavTriangle& n = M.triangles[t];
    n = NavTriangle{};
    n.neighbours[0] = n.neighbours[1] = n.neighbours[2] = -1;
    n.colour = 0;
    return t;
}

void tri_free(s32 tri) {
    NavTriangle& t = M.triangles[tri];
    t = NavTriangle{};
    t.neighbours[0] = static_cast<s16>(M.free_triangle);
    t.neighbours[1] = t.neighbours[2] = -1;
    t.colour = NAV_COLOUR_FREE;
    M.free_triangle = tri;
    M.triangles_used--;
}

s32 point_new() {
    s32 p = take_entry(
        M.free_point, M.ix_Points, M.points_used, NAV_POINTS_MAX, [](s32 e) { return s32{M.points[e].x}; },
        "point_new:overflow");
    if (p < 0) return -1;
    M.points[p].x = 0;
    M.points[p].y = 0;
    return p;
}

void point_free(s32 point) {
    M.points[point].x = static_cast<s16>(M.free_point);
    M.points[point].y = NAV_POINT_FREE;
    M.free_point = point;
    M.points_used--;
}

void edgelen_set_triangle(s32 tri) {
    static constexpr u8 CLASS[4][4] = {{1, 1, 2, 3}, {1, 1, 2, 3}, {2, 2, 2, 3}, {3, 3, 3, 3}};
    NavTriangle& t = M.triangles[tri];
    u16 bits = 0;
    for (s32 e = 0; e < 3; e++) {
        s32 dx = px(tri, e) - px(tri, NEXT[e]), dy = py(tri, e) - py(tri, NEXT[e]);
        dx = dx < 0 ? -dx : dx;
        dy = dy < 0 ? -dy : dy;
        bits = static_cast<u16>(bits | (CLASS[dy > 3 ? 3 : dy][dx > 3 ? 3 : dx] << (2 * e)));
    }
    t.class_region = static_cast<u16>((t.class_region & ~0x3f) | bits);
}

s32 nav_edge_class(s32 tri, s32 edge) {
    return (M.triangles[tri].class_region >> (2 * edge)) & 3;
}
s32 nav_triangle_region(s32 tri) {
    return M.triangles[tri].class_region >> 6;
}

void triangulation_init(s32 x0, s32 y0, s32 x1, s32 y1) {
    nav_last_map = nullptr;
    // Entries never used are free entries too (a dump read back tells them by their y).
    for (NavPoint& p : M.points) p = {0, NAV_POINT_FREE};
    for (NavTriangle& t : M.triangles) {
        t = NavTriangle{};
        t.neighbours[0] = t.neighbours[1] = t.neighbours[2] = -1;
        t.colour = NAV_COLOUR_FREE;
    }
    std::memset(M.triangle_marks, 0, sizeof M.triangle_marks);
    std::memset(M.regions, 0, sizeof M.regions);
    M.visit_generation = 0;
    M.ix_Triangles = M.triangles_used = 0;
    M.ix_Points = M.points_used = 0;
    M.free_triangle = M.free_point = -1;
    const s32 xy[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& c : xy) {
        s32 p = point_new();
        M.points[p].x = static_cast<s16>(c[0]);
        M.points[p].y = static_cast<s16>(c[1]);
    }
    s32 a = tri_new(), b = tri_new();
    set_triangle(a, 3, 1, 0);
    set_triangle(b, 1, 3, 2);
    M.triangles[a].neighbours[0] = static_cast<s16>(b);
    M.triangles[b].neighbours[0] = static_cast<s16>(a);
    for (s32 t : {a, b}) {
        M.triangles[t].colour = 15;
        M.triangles[t].edge_flags = NEF_SOFT0 | (NEF_SOFT0 << 1) | (NEF_SOFT0 << 2);
        M.triangles[t].class_region = 0;
        edgelen_set_triangle(t);
    }
    for (s32& c : M.find_cache) c = a;
}

s32 triangle_find_first_used() {
    for (s32 t = 0; t < M.ix_Triangles; t++)
        if (M.triangles[t].colour != NAV_COLOUR_FREE) return t;
    report_error(MODULE, __LINE__, "triangle_find_first_used:not found!!");
    return -1;
}

namespace {

// Cache cell of a position in map units: 64 x 64 subtiles each, negative giving 0.
s32 cache_cell(s32 x, s32 y) {
    s32 cx = x >> 14, cy = y >> 14;
    cx = cx < 0 ? 0 : (cx > 3 ? 3 : cx);
    cy = cy < 0 ? 0 : (cy > 3 ? 3 : cy);
    return cy * 4 + cx;
}
s32 triangle_is_used(s32 t) {
    return t >= 0 && t < M.ix_Triangles && M.triangles[t].colour != NAV_COLOUR_FREE;
}

} // namespace

s32 triangle_find_cache_get(s32 x, s32 y) {
    const s32 cell = cache_cell(x, y);
    s32 t = M.find_cache[cell];
    if (!triangle_is_used(t)) {
        t = -1;
        // The neighbouring cells left, right, above and below, then the whole cache.
        const s32 cx = cell % 4, cy = cell / 4;
        const s32 near[4][2] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
        for (const auto& n : near) {
            if (n[0] < 0 || n[0] > 3 || n[1] < 0 || n[1] > 3) continue;
            if (triangle_is_used(M.find_cache[n[1] * 4 + n[0]])) {
                t = M.find_cache[n[1] * 4 + n[0]];
                break;
            }
        }
        for (s32 i = 0; i < 16 && t < 0; i++)
            if (triangle_is_used(M.find_cache[i])) t = M.find_cache[i];
        if (t < 0) t = triangle_find_first_used();
    }
    if (t < 0 || t > M.ix_Triangles) {
        report_error(MODULE, __LINE__, "triangle_find_cache_get:overflow");
        return -1;
    }
    M.find_cache[cell] = t;
    return t;
}

u8 nav_visit_next() {
    return visit_next();
}

s32 triangle_find(s32 x, s32 y) {
    s32& cell = M.find_cache[cache_cell(x, y)];
    s32 t = triangle_find_cache_get(x, y);
    if (t < 0) return -1;
    const s64 X = x, Y = y;
    // The walk is bounded: a mesh walk crosses each triangle at most a few times.
    for (s32 steps = 0; steps < 4 * NAV_TRIANGLES_MAX; steps++) {
        s32 out = 0;
        for (s32 e = 0; e < 3; e++) {
            s64 o = nav_orient(X, Y, px(t, e) * 256LL, py(t, e) * 256LL, px(t, NEXT[e]) * 256LL,
                               py(t, NEXT[e]) * 256LL);
            if (o > 0) out |= 1 << e;
        }
        if (out == 0) {
            cell = t;
            return t;
        }
        if (out == 1 || out == 2 || out == 4) {
            s32 e = out == 1 ? 0 : (out == 2 ? 1 : 2);
            t = M.triangles[t].neighbours[e];
            if (t < 0) return -1;
            continue;
        }
        // Turn around a corner to the triangle whose angle there holds the direction to P.
        s32 c = out == 3 ? 1 : (out == 5 ? 0 : 2);
        s32 start = t;
        for (s32 turns = 0;; turns++) {
            s64 vx = px(t, c) * 256LL, vy = py(t, c) * 256LL;
            s64 before = nav_orient(X, Y, vx, vy, px(t, PREV[c]) * 256LL, py(t, PREV[c]) * 256LL);
            s64 after = nav_orient(X, Y, vx, vy, px(t, NEXT[c]) * 256LL, py(t, NEXT[c]) * 256LL);
            if (before > 0 && !(after > 0)) break;
            t = turn_next(t, c, &c);
            if (t < 0) return -1;
            if (t == start || turns > NAV_TRIANGLES_MAX) break;
        }
        // The angle's triangle may itself hold P; otherwise step across its far edge.
        s32 o = nav_orient(X, Y, px(t, NEXT[c]) * 256LL, py(t, NEXT[c]) * 256LL, px(t, PREV[c]) * 256LL,
                           py(t, PREV[c]) * 256LL) > 0;
        if (o) {
            s32 n = M.triangles[t].neighbours[NEXT[c]];
            if (n < 0) return -1;
            t = n;
        }
    }
    report_error(MODULE, __LINE__, "triangle_find : walk does not end");
    return -1;
}

namespace {

// Turns around corner c of triangle t to the triangle whose angle at that corner holds
// the direction toward (X, Y) (the ray to the next corner included, to the previous one
// excluded); *corner is the corner's index there. -1 at the mesh border.
s32 turn_toward(s32 t, s32* corner, s64 X, s64 Y) {
    s32 c = *corner;
    const s32 start = t;
    for (s32 turns = 0; turns <= NAV_TRIANGLES_MAX; turns++) {
        s64 vx = px(t, c) * 256LL, vy = py(t, c) * 256LL;
        s64 before = nav_orient(X, Y, vx, vy, px(t, PREV[c]) * 256LL, py(t, PREV[c]) * 256LL);
        s64 after = nav_orient(X, Y, vx, vy, px(t, NEXT[c]) * 256LL, py(t, NEXT[c]) * 256LL);
        if (before > 0 && !(after > 0)) break;
        t = turn_next(t, c, &c);
        if (t < 0) return -1;
        if (t == start) break;
    }
    *corner = c;
    return t;
}

// The map position every tie goes toward: subtile corner (257, 257).
constexpr s64 TIE_X = 65792, TIE_Y = 65792;

} // namespace

s32 triangle_at(s32 x, s32 y) {
    s32 t = triangle_find(x, y);
    if (t < 0) return -1;
    const s64 X = x, Y = y;
    for (s32 c = 0; c < 3; c++) {
        if (px(t, c) * 256LL != X || py(t, c) * 256LL != Y) continue;
        s32 k = c;
        return turn_toward(t, &k, TIE_X, TIE_Y);
    }
    for (s32 e = 0; e < 3; e++) {
        const s64 ax = px(t, e) * 256LL, ay = py(t, e) * 256LL;
        const s64 bx = px(t, NEXT[e]) * 256LL, by = py(t, NEXT[e]) * 256LL;
        if (nav_orient(ax, ay, bx, by, X, Y) == 0 && nav_orient(ax, ay, bx, by, TIE_X, TIE_Y) > 0) {
            s32 n = M.triangles[t].neighbours[e];
            return n >= 0 ? n : t;
        }
    }
    return t;
}

s32 triangle_find_linear(s32 x, s32 y, s32 strictly) {
    for (s32 t = 0; t < M.ix_Triangles; t++) {
        if (M.triangles[t].colour == NAV_COLOUR_FREE) continue;
        s32 inside = 1;
        for (s32 e = 0; e < 3 && inside; e++) {
            const s64 o = nav_orient(px(t, e) * 256LL, py(t, e) * 256LL, px(t, NEXT[e]) * 256LL,
                                     py(t, NEXT[e]) * 256LL, x, y);
            inside = strictly ? o < 0 : o <= 0;
        }
        if (inside) return t;
    }
    return -1;
}

s32 point_find(s32 x, s32 y, s32* tri, s32* corner) {
    s32 t = triangle_find(x * 256, y * 256);
    if (t < 0) return 0;
    for (s32 c = 0; c < 3; c++)
        if (px(t, c) == x && py(t, c) == y) {
            *tri = t;
            *corner = c;
            return 1;
        }
    return 0;
}

s32 edge_find(s32 x0, s32 y0, s32 x1, s32 y1, s32* tri, s32* edge) {
    s32 t, c;
    if (!point_find(x0, y0, &t, &c)) return 0;
    const s64 dx = x1 - x0, dy = y1 - y0;
    const s32 first = t;
    for (s32 steps = 0; steps < NAV_TRIANGLES_MAX; steps++) {
        s64 ex = px(t, NEXT[c]) - x0, ey = py(t, NEXT[c]) - y0;
        if (ex * dy - ey * dx == 0 && (ex > 0) == (dx > 0) && (ex < 0) == (dx < 0) && (ey > 0) == (dy > 0) &&
            (ey < 0) == (dy < 0)) {
            *tri = t;
            *edge = c;
            return 1;
        }
        t = turn_next(t, c, &c);
        if (t < 0 || t == first) return 0;
    }
    return 0;
}

s32 insert_point(s32 x, s32 y) {
    s32 t = triangle_find(x * 256, y * 256);
    if (t < 0) {
        report_error(MODULE, __LINE__, "insert_point : triangle not found");
        return -1;
    }
    for (s32 c = 0; c < 3; c++)
        if (px(t, c) == x && py(t, c) == y) return M.triangles[t].points[c];
    // Room for the point and two (triangle) or three (edge) triangles, before any change.
    if (free_points() < 1 || NAV_TRIANGLES_MAX - M.triangles_used < 3) {
        if (free_points() < 1)
            report_error(MODULE, __LINE__, "point_new:overflow");
        else
            report_error(MODULE, __LINE__, "tri_new : out of memory");
        return -1;
    }
    s32 p = point_new();
    M.points[p].x = static_cast<s16>(x);
    M.points[p].y = static_cast<s16>(y);
    for (s32 e = 0; e < 3; e++) {
        if (orient_pts(M.triangles[t].points[e], M.triangles[t].points[NEXT[e]], x, y) == 0) {
            edge_split(t, e, p);
            return p;
        }
    }
    tri_split3(t, p);
    return p;
}

s32 edge_rotateAC(s32 tri, s32 edge) {
    s32 n = M.triangles[tri].neighbours[edge];
    if (n < 0) return 0;
    s32 k = edge_to(n, tri);
    if (k < 0) return 0;
    NavTriangle T = M.triangles[tri], N = M.triangles[n];
    if ((edge_bits(T, edge) & 2) || (edge_bits(N, k) & 2)) return 0;
    s32 u = T.points[edge], v = T.points[NEXT[edge]], w = T.points[PREV[edge]];
    s32 q = N.points[PREV[k]];
    if (!strictly_in_angle(w, u, v, q)) return 0;
    // T = (U, V, W) -> (U, Q, W); N = (V, U, Q) -> (V, W, Q). The outer edges: T's V-W
    // (T edge e+1) moves to N, N's U-Q (N edge k+1) moves to T.
    s32 tn_vw = T.neighbours[NEXT[edge]], tn_wu = T.neighbours[PREV[edge]];
    s32 nn_uq = N.neighbours[NEXT[k]], nn_qv = N.neighbours[PREV[k]];
    u8 b_vw = edge_bits(T, NEXT[edge]), b_wu = edge_bits(T, PREV[edge]);
    u8 b_uq = edge_bits(N, NEXT[k]), b_qv = edge_bits(N, PREV[k]);
    u8 diag = static_cast<u8>(edge_bits(T, edge) & EDGE_SOFT);
    set_triangle(tri, u, q, w);
    set_triangle(n, v, w, q);
    NavTriangle& A = M.triangles[tri];
    NavTriangle& B = M.triangles[n];
    A.edge_flags = B.edge_flags = 0;
    set_edge(A, 0, nn_uq, b_uq);
    set_edge(A, 1, n, diag);
    set_edge(A, 2, tn_wu, b_wu);
    set_edge(B, 0, tn_vw, b_vw);
    set_edge(B, 1, tri, diag);
    set_edge(B, 2, nn_qv, b_qv);
    redirect(nn_uq, n, tri);
    redirect(tn_vw, tri, n);
    edgelen_set_triangle(tri);
    edgelen_set_triangle(n);
    return 1;
}

s32 edge_wants_flip(s32 tri, s32 edge) {
    const NavTriangle& T = M.triangles[tri];
    s32 n = T.neighbours[edge];
    if (n < 0) return 0;
    const NavTriangle& N = M.triangles[n];
    s32 k = edge_to(n, tri);
    if (k < 0 || T.colour != N.colour) return 0;
    if (!(edge_bits(T, edge) & EDGE_SOFT) || !(edge_bits(N, k) & EDGE_SOFT)) return 0;
    s32 u = T.points[edge], v = T.points[NEXT[edge]], w = T.points[PREV[edge]];
    s32 q = N.points[PREV[k]];
    if (!strictly_in_angle(w, u, v, q)) return 0;
    return dist2(w, q) < dist2(u, v);
}

s32 delaunay_seeded(s32 x0, s32 y0, s32 x1, s32 y1) {
    static SeedStack stack;
    stack.count = 0;
    stack.generation = visit_next();
    const s32 corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}};
    for (const auto& c : corners) seed_corner(stack, c[0], c[1]);
    s32 flips = 0;
    while (stack.count > 0) {
        s32 t = stack.items[--stack.count];
        for (s32 e = 0; e < 3; e++) {
            if (!edge_wants_flip(t, e) || !edge_rotateAC(t, e)) continue;
            flips++;
            for (s32 i = 0; i < 3; i++) stack.push(M.triangles[t].neighbours[i]);
            if (stack.count > NAV_SEED_STACK_SIZE - 5) {
                report_error(MODULE, __LINE__, "delaunay_seeded:stack full");
                return flips;
            }
        }
    }
    return flips;
}

namespace {

// One pass of make_edge from corner (sx, sy) toward corner (ex, ey). Returns 1 when the
// segment is an edge, 2 when it was split at a corner lying on it (*mx, *my), 0 when a
// crossing edge was flipped or passed over (try again), -1 on failure.
s32 make_edge_pass(s32 sx, s32 sy, s32 ex, s32 ey, s32* mx, s32* my) {
    s32 t, c;
    if (!point_find(ex, ey, &t, &c) || !point_find(sx, sy, &t, &c)) return -1;
    // Turn to the triangle whose angle at the start holds the direction to the end
    // (the ray toward the next corner included, the one toward the previous excluded).
    const s32 first = t;
    for (s32 steps = 0;; steps++) {
        s32 a = M.triangles[t].points[NEXT[c]], b = M.triangles[t].points[PREV[c]];
        s32 v = M.triangles[t].points[c];
        if (orient_pts(v, a, ex, ey) <= 0 && orient_pts(b, v, ex, ey) < 0) break;
        t = turn_next(t, c, &c);
        if (t < 0) {
            report_error(MODULE, __LINE__, "make_edge : border point");
            return -1;
        }
        if (t == first || steps > NAV_TRIANGLES_MAX) return -1;
    }
    s32 a = M.triangles[t].points[NEXT[c]];
    if (M.points[a].x == ex && M.points[a].y == ey) return 1;
    if (orient_pts(M.triangles[t].points[c], a, ex, ey) == 0) {
        *mx = M.points[a].x;
        *my = M.points[a].y;
        return 2;
    }
    // Walk along the segment through the crossed edges; flip the first that can be.
    const s32 s = M.triangles[t].points[c];
    s32 e = NEXT[c];
    for (s32 steps = 0; steps < NAV_TRIANGLES_MAX; steps++) {
        s32 n = M.triangles[t].neighbours[e];
        if (n < 0) return -1;
        s32 k = edge_to(n, t);
        if (edge_rotateAC(t, e)) return 0;
        s32 q = M.triangles[n].points[PREV[k]];
        if (M.points[q].x == ex && M.points[q].y == ey) return 0;
        s64 side = orient_pts(s, q, ex, ey);
        if (side == 0) {
            *mx = M.points[q].x;
            *my = M.points[q].y;
            return 2;
        }
        // Edges of N other than the crossed one: k+1 (U -> Q) and k+2 (Q -> V), where N's
        // edge k runs V -> U. The segment leaves through the one on the far side of Q.
        s32 u = M.triangles[n].points[NEXT[k]];
        e = (orient_pts(s, u, ex, ey) < 0) == (orient_pts(s, q, ex, ey) < 0) ? PREV[k] : NEXT[k];
        t = n;
    }
    return -1;
}

// Passes of one segment before it counts as failed.
constexpr s32 MAKE_EDGE_PASSES = 20000;

} // namespace

s32 make_edge(s32 x0, s32 y0, s32 x1, s32 y1) {
    s32 sx = x0, sy = y0, ex = x1, ey = y1;
    for (s32 pass = 0; pass < MAKE_EDGE_PASSES; pass++) {
        if (sx == ex && sy == ey) return 1;
        s32 mx = 0, my = 0;
        s32 r = make_edge_pass(sx, sy, ex, ey, &mx, &my);
        if (r == 1) return 1;
        if (r == 2) {
            // The corner lies strictly between the ends, so each part is shorter.
            const s64 ahead = s64{mx - sx} * (ex - sx) + s64{my - sy} * (ey - sy);
            const s64 behind = s64{mx - ex} * (sx - ex) + s64{my - ey} * (sy - ey);
            if (ahead <= 0 || behind <= 0) break;
            return make_edge(sx, sy, mx, my) && make_edge(mx, my, ex, ey);
        }
        if (r < 0) break;
        // The two ends swap roles on every pass.
        s32 tx = sx, ty = sy;
        sx = ex, sy = ey, ex = tx, ey = ty;
    }
    report_error(MODULE, __LINE__, "make_edge : failed %d,%d %d,%d", x0, y0, x1, y1);
    return 0;
}

namespace {

s64 doubled_area(s32 t) {
    const NavTriangle& T = M.triangles[t];
    s64 o = orient_pts(T.points[0], T.points[1], M.points[T.points[2]].x, M.points[T.points[2]].y);
    return o < 0 ? -o : o;
}

} // namespace

void make_box(s32 x0, s32 y0, s32 x1, s32 y1, u8 colour) {
    insert_point(x0, y0);
    insert_point(x1, y0);
    insert_point(x1, y1);
    insert_point(x0, y1);
    make_edge(x0, y0, x0, y1); // left side
    make_edge(x0, y1, x1, y1); // bottom
    make_edge(x1, y1, x1, y0); // right side
    make_edge(x1, y0, x0, y0); // top
    const s64 target = 2LL * (x1 - x0) * (y1 - y0);
    s64 sum = 0;
    // The triangles inside the box at its four corners first.
    const s32 sides[4][4] = {{x0, y0, x0, y1}, {x1, y1, x1, y0}, {x1, y0, x0, y0}, {x0, y1, x1, y1}};
    s32 taken[4] = {-1, -1, -1, -1};
    for (s32 i = 0; i < 4; i++) {
        s32 t, e;
        if (!edge_find(sides[i][0], sides[i][1], sides[i][2], sides[i][3], &t, &e)) continue;
        if (t == taken[0] || t == taken[1] || t == taken[2]) continue;
        taken[i] = t;
        M.triangles[t].colour = colour;
        sum += doubled_area(t);
        if (sum == target) return;
    }
    // Else every triangle whose corners all lie within the box, from the highest number.
    sum = 0;
    for (s32 t = M.ix_Triangles - 1; t >= 0 && sum < target; t--) {
        const NavTriangle& T = M.triangles[t];
        if (T.colour == NAV_COLOUR_FREE) continue;
        s32 inside = 1;
        for (s32 c = 0; c < 3; c++) {
            const NavPoint& p = M.points[T.points[c]];
            if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) inside = 0;
        }
        if (!inside) continue;
        M.triangles[t].colour = colour;
        sum += doubled_area(t);
    }
}

// ---- Point deletion ---------------------------------------------------------------------

s32 point_degree(s32 tri, s32 corner) {
    s32 t = tri, c = corner;
    for (s32 n = 1; n <= NAV_TRIANGLES_MAX; n++) {
        t = turn_next(t, c, &c);
        if (t < 0) return -1;
        if (t == tri) return n;
    }
    return -1;
}

s32 make_3or4point(s32* tri, s32* corner) {
    s32 l0 = point_degree(*tri, *corner);
    if (l0 < 0) return -1;
    const s32 p = M.triangles[*tri].points[*corner];
    s32 t = *tri, c = *corner;
    while (l0 > 4) {
        // Once around the point: each edge at it is tried once; a flip takes the edge away
        // and leaves the next edge at the point in the same triangle.
        s32 flips = 0;
        for (s32 tried = 0; tried < l0; tried++) {
            const s32 n = M.triangles[t].neighbours[c];
            if (edge_rotateAC(t, c)) {
                flips++;
                region_leave(t);
                region_leave(n);
                c = corner_of(t, p);
                continue;
            }
            t = turn_next(t, c, &c);
            if (t < 0) return -1;
        }
        const s32 l1 = point_degree(t, c);
        if (l1 != l0 - flips || l1 >= l0) {
            report_error(MODULE, __LINE__, "l0:%02ld n:%02ld l1:%02ld", static_cast<long>(l0),
                         static_cast<long>(flips), static_cast<long>(l1));
            *tri = t, *corner = c;
            return 0;
        }
        l0 = l1;
    }
    *tri = t, *corner = c;
    return l0 >= 3 ? l0 : 0;
}

namespace {

// Sets a remaining triangle of a join: slot `base` gets corner a, the next slot b, the
// previous slot c; each edge its neighbour and soft and locked bits; the triangle's
// outer neighbours are pointed back at it.
struct JoinEdge {
    s32 neighbour;
    u8 bits;
    s32 was; // the triangle that had this edge before the join
};
void join_set(s32 t, s32 base, s32 a, s32 b, s32 c, const JoinEdge& ab, const JoinEdge& bc, const JoinEdge& ca) {
    s32 pts[3];
    pts[base] = a, pts[NEXT[base]] = b, pts[PREV[base]] = c;
    set_triangle(t, pts[0], pts[1], pts[2]);
    NavTriangle& T = M.triangles[t];
    T.edge_flags = 0;
    const JoinEdge* edges[3];
    edges[base] = &ab, edges[NEXT[base]] = &bc, edges[PREV[base]] = &ca;
    for (s32 e = 0; e < 3; e++) {
        set_edge(T, e, edges[e]->neighbour, edges[e]->bits);
        if (edges[e]->was >= 0 && edges[e]->was != t) redirect(edges[e]->neighbour, edges[e]->was, t);
    }
    region_leave(t);
    edgelen_set_triangle(t);
}

void join_free(s32 t) {
    region_leave(t);
    tri_free(t);
}

// The outer edge of triangle t around a point at corner c: the edge opposite the point.
JoinEdge outer_edge(s32 t, s32 c) {
    return {M.triangles[t].neighbours[NEXT[c]], edge_bits(M.triangles[t], NEXT[c]), t};
}

} // namespace

s32 delete_point(s32 tri, s32 corner) {
    s32 t0 = tri, c0 = corner;
    const s32 degree = make_3or4point(&t0, &c0);
    if (degree <= 0) {
        report_error(MODULE, __LINE__, "delete_point : make_3or4point failure");
        return 0;
    }
    const s32 p = M.triangles[t0].points[c0];
    // The triangles around the point in turning order and their outer corners: Ti holds
    // the point, Vi+1 and Vi (V0 being the last one).
    s32 T[4] = {-1, -1, -1, -1}, C[4] = {0, 0, 0, 0}, V[4] = {0, 0, 0, 0};
    T[0] = t0, C[0] = c0;
    for (s32 i = 0; i < degree; i++) {
        V[i] = M.triangles[T[i]].points[NEXT[C[i]]];
        if (i + 1 < degree) {
            T[i + 1] = turn_next(T[i], C[i], &C[i + 1]);
            if (T[i + 1] < 0) break;
        }
    }
    s32 closes = 1;
    for (s32 i = 0; i < degree && closes; i++) {
        const s32 next = i + 1 < degree ? T[i + 1] : T[0];
        closes = T[i] >= 0 && M.triangles[T[i]].neighbours[C[i]] == next &&
                 M.triangles[T[i]].points[PREV[C[i]]] == V[(i + degree - 1) % degree];
    }
    if (!closes) {
        report_error(MODULE, __LINE__, degree == 4 ? "delete_point : 4 fails" : "delete_point : 3 fails");
        return 0;
    }
    // Outer edge i runs from V[i] to V[i-1] (V[0] to V[3] or V[2]).
    JoinEdge O[4];
    for (s32 i = 0; i < degree; i++) O[i] = outer_edge(T[i], C[i]);
    if (degree == 4) {
        const NavPoint &v1 = M.points[V[0]], &v2 = M.points[V[1]], &v3 = M.points[V[2]], &v4 = M.points[V[3]];
        const JoinEdge d13{T[3], EDGE_SOFT, -1}, d31{T[1], EDGE_SOFT, -1};
        const JoinEdge d24{T[2], EDGE_SOFT, -1}, d42{T[0], EDGE_SOFT, -1};
        if (nav_orient(v3.x, v3.y, v2.x, v2.y, v1.x, v1.y) < 0 && nav_orient(v3.x, v3.y, v4.x, v4.y, v1.x, v1.y) > 0) {
            // Diagonal V1-V3: T1 = (V3, V2, V1), T3 = (V1, V4, V3).
            join_set(T[1], C[1], V[2], V[1], V[0], O[2], O[1], d13);
            join_set(T[3], C[3], V[0], V[3], V[2], O[0], O[3], d31);
            join_free(T[0]);
            join_free(T[2]);
        } else {
            // Diagonal V2-V4: T0 = (V2, V1, V4), T2 = (V4, V3, V2).
            join_set(T[0], C[0], V[1], V[0], V[3], O[1], O[0], d24);
            join_set(T[2], C[2], V[3], V[2], V[1], O[3], O[2], d42);
            join_free(T[1]);
            join_free(T[3]);
        }
    } else {
        // Degree 3: T0 = (V2, V1, V3).
        join_set(T[0], C[0], V[1], V[0], V[2], O[1], O[0], O[2]);
        join_free(T[1]);
        join_free(T[2]);
    }
    point_free(p);
    return 1;
}

// ---- The build and the partial update ---------------------------------------------------

NavBorderList nav_border;
const u8* nav_last_map = nullptr;

namespace {

struct FrameRecord {
    s16 x, y; // subtiles
};
FrameRecord frame_records[NAV_FRAME_RECORDS_MAX];
s32 frame_record_count;

u8 map_at(const u8* map, s32 x, s32 y) {
    return map[y * MAP_SUBTILES + x];
}

// Frame points of one side: the line from (sx, sy) in direction (dx, dy) over `length`
// subtiles. The two bytes at a point are those of the subtiles on either side of the line
// just after the point (for a horizontal line the rows above and below, for a vertical one
// the columns left and right).
void frame_side(const u8* map, s32 sx, s32 sy, s32 dx, s32 dy, s32 length) {
    auto pair = [&](s32 x, s32 y) {
        return dy == 0 ? (map_at(map, x, y - 1) << 8 | map_at(map, x, y))
                       : (map_at(map, x - 1, y) << 8 | map_at(map, x, y));
    };
    insert_point(sx, sy);
    s32 previous = pair(sx, sy);
    for (s32 i = 1; i < length; i++) {
        const s32 x = sx + dx * i, y = sy + dy * i, here = pair(x, y);
        if (here == previous) continue;
        insert_point(x, y);
        previous = here;
    }
    insert_point(sx + dx * length, sy + dy * length);
    make_edge(sx, sy, sx + dx * length, sy + dy * length);
}

enum SideWalk { SW_LOCK, SW_UNLOCK };

// Walks a side of the frame edge by edge from (sx, sy) to (ex, ey); the triangle that
// edge_find gives lies outside the box. Locks each edge there, or unlocks it, invalidates
// the triangle's region and records the edge's start point.
s32 side_walk(s32 sx, s32 sy, s32 ex, s32 ey, SideWalk mode, const char* not_found) {
    s32 x = sx, y = sy;
    for (s32 steps = 0; steps <= 2 * MAP_SUBTILES && (x != ex || y != ey); steps++) {
        s32 t, e;
        if (!edge_find(x, y, ex, ey, &t, &e)) {
            report_error(MODULE, __LINE__, "%s", not_found);
            return 0;
        }
        NavTriangle& T = M.triangles[t];
        if (mode == SW_LOCK) {
            set_edge_bits(T, e, static_cast<u8>(edge_bits(T, e) | 2));
        } else {
            set_edge_bits(T, e, static_cast<u8>(edge_bits(T, e) & EDGE_SOFT));
            region_leave(t);
            // edge_setlock_record
            if (frame_record_count < NAV_FRAME_RECORDS_MAX) {
                frame_records[frame_record_count++] = {static_cast<s16>(x), static_cast<s16>(y)};
            } else if (frame_record_count == NAV_FRAME_RECORDS_MAX) {
                report_error(MODULE, __LINE__, "edge_setlock_record:overflow");
                frame_record_count++; // reported once; nothing beyond the table is written
            }
        }
        const NavPoint& next = M.points[T.points[NEXT[e]]];
        x = next.x, y = next.y;
    }
    return 1;
}

// The four sides in the order left (upward), bottom (leftward), right (downward), top.
s32 frame_walk(s32 x0, s32 y0, s32 x1, s32 y1, SideWalk mode) {
    const char* message = mode == SW_LOCK ? "lock_edge : not found" : "border_unlock : not found";
    s32 ok = side_walk(x0, y1, x0, y0, mode, message);
    ok &= side_walk(x1, y1, x0, y1, mode, message);
    ok &= side_walk(x1, y0, x1, y1, mode, message);
    ok &= side_walk(x0, y0, x1, y0, mode, message);
    return ok;
}

// An edge is locked on its far side; an edge without neighbour counts as locked.
s32 outer_locked(s32 tri, s32 edge) {
    const s32 n = M.triangles[tri].neighbours[edge];
    if (n < 0) {
        report_error(MODULE, __LINE__, "outer_locked:border edge");
        return 1;
    }
    const s32 k = edge_to(n, tri);
    return k < 0 || (edge_bits(M.triangles[n], k) & 2) != 0;
}

// Empties the box of every point strictly inside it, walking the triangles inside the
// locked frame from the one at the top side; every triangle passed leaves its region and
// takes the colour `stale`, which no byte of the box has: the old colours inside must not
// let a flip cross the side of a box inserted before them.
void border_internal_points_delete(s32 x0, s32 y0, s32 x1, s32 y1, u8 stale) {
    static s32 stack[NAV_TRIANGLES_MAX];
    for (s32 rounds = 0; rounds <= NAV_POINTS_MAX; rounds++) {
        s32 t, e;
        if (!edge_find(x0, y0, x1, y0, &t, &e) || M.triangles[t].neighbours[e] < 0) {
            report_error(MODULE, __LINE__, "border_internal_points_delete:top not found");
            return;
        }
        const u8 generation = visit_next();
        s32 count = 0;
        const s32 first = M.triangles[t].neighbours[e];
        M.triangle_marks[first] = generation;
        stack[count++] = first;
        s32 victim = -1, victim_corner = -1;
        while (count > 0 && victim < 0) {
            const s32 u = stack[--count];
            region_leave(u);
            M.triangles[u].colour = stale;
            for (s32 c = 0; c < 3 && victim < 0; c++) {
                const s32 x = px(u, c), y = py(u, c);
                if (x > x0 && x < x1 && y > y0 && y < y1) victim = u, victim_corner = c;
            }
            for (s32 k = 0; k < 3 && victim < 0; k++) {
                const s32 n = M.triangles[u].neighbours[k];
                if (outer_locked(u, k) || M.triangle_marks[n] == generation) continue;
                // A broken frame must not let the walk out of the box.
                s32 inside = 1;
                for (s32 c = 0; c < 3; c++) {
                    const s32 x = px(n, c), y = py(n, c);
                    if (x < x0 || x > x1 || y < y0 || y > y1) inside = 0;
                }
                if (!inside) continue;
                M.triangle_marks[n] = generation;
                stack[count++] = n;
            }
        }
        if (victim < 0) return;
        if (!delete_point(victim, victim_corner)) return;
    }
}

// Deletes the recorded frame points, from the last to the first, around which every
// triangle has the same colour: they separate nothing.
void border_points_delete() {
    const s32 records = frame_record_count < NAV_FRAME_RECORDS_MAX ? frame_record_count : NAV_FRAME_RECORDS_MAX;
    for (s32 i = records - 1; i >= 0; i--) {
        s32 t, c;
        if (!point_find(frame_records[i].x, frame_records[i].y, &t, &c)) {
            report_error(MODULE, __LINE__, "border_unlock:point not found");
            continue;
        }
        const u8 colour = M.triangles[t].colour;
        s32 u = t, k = c, same = 1, closes = 0;
        for (s32 steps = 0; steps < NAV_TRIANGLES_MAX && same; steps++) {
            u = turn_next(u, k, &k);
            if (u < 0) break;
            if (M.triangles[u].colour != colour) same = 0;
            if (u == t) {
                closes = 1;
                break;
            }
        }
        if (same && closes) delete_point(t, c);
    }
}

// Decomposes the box into boxes of one byte each (lowest front row first, then the
// leftmost run of columns at it; each box widened to the right, then extended
// downward) and inserts each, followed by flips seeded at its corners.
void insert_decomposition(const u8* map, s32 x0, s32 y0, s32 x1, s32 y1, s32 skip_zero) {
    s32 front[MAP_SUBTILES];
    for (s32 x = x0; x < x1; x++) front[x] = y0;
    for (;;) {
        s32 row = y1, col = -1;
        for (s32 x = x0; x < x1; x++)
            if (front[x] < row) row = front[x], col = x;
        if (col < 0) break;
        s32 run_end = col;
        while (run_end + 1 < x1 && front[run_end + 1] == row) run_end++;
        const u8 byte = map_at(map, col, row);
        s32 right = col;
        while (right + 1 <= run_end && map_at(map, right + 1, row) == byte) right++;
        s32 bottom = row + 1;
        for (; bottom < y1; bottom++) {
            s32 equal = 1;
            for (s32 x = col; x <= right && equal; x++) equal = map_at(map, x, bottom) == byte;
            if (!equal) break;
        }
        for (s32 x = col; x <= right; x++) front[x] = bottom;
        if (skip_zero && byte == 0) continue;
        make_box(col, row, right + 1, bottom, byte);
        delaunay_seeded(col, row, right + 1, bottom);
    }
}

// The lowest colour that no byte of the box has; 254 when the box holds every colour
// (a flip may then cross the side of an earlier box of that colour).
u8 unused_colour(const u8* map, s32 x0, s32 y0, s32 x1, s32 y1) {
    u8 seen[256] = {};
    for (s32 y = y0; y < y1; y++)
        for (s32 x = x0; x < x1; x++) seen[map_at(map, x, y)] = 1;
    for (s32 c = 0; c < NAV_COLOUR_FREE; c++)
        if (!seen[c]) return static_cast<u8>(c);
    return NAV_COLOUR_FREE - 1;
}

// The common byte of a box, or -1 when its bytes differ.
s32 uniform_colour(const u8* map, s32 x0, s32 y0, s32 x1, s32 y1) {
    const u8 first = map_at(map, x0, y0);
    for (s32 y = y0; y < y1; y++)
        for (s32 x = x0; x < x1; x++)
            if (map_at(map, x, y) != first) return -1;
    return first;
}

} // namespace

s32 triangulation_border_init() {
    s32 start = -1, start_edge = -1;
    auto open_edge = [](s32 t) {
        if (t < 0 || t >= M.ix_Triangles || M.triangles[t].colour == NAV_COLOUR_FREE) return -1;
        for (s32 e = 0; e < 3; e++)
            if (M.triangles[t].neighbours[e] < 0) return e;
        return -1;
    };
    for (s32 i = 0; i < nav_border.count && start < 0; i++) {
        const s32 e = open_edge(nav_border.triangles[i]);
        if (e >= 0) start = nav_border.triangles[i], start_edge = e;
    }
    for (s32 t = 0; t < M.ix_Triangles && start < 0; t++) {
        const s32 e = open_edge(t);
        if (e >= 0) start = t, start_edge = e;
    }
    nav_border.count = 0;
    if (start < 0) {
        report_error(MODULE, __LINE__, "triangulation_border_start : not found");
        return 0;
    }
    s32 t = start, e = start_edge;
    for (;;) {
        nav_border.triangles[nav_border.count++] = static_cast<s16>(t);
        if (nav_border.count == NAV_BORDER_MAX) {
            report_error(MODULE, __LINE__, "triangulation_border_init:overflow");
            return 1;
        }
        // To the edge's end corner, then around it to the next edge without neighbour.
        s32 c = NEXT[e];
        for (s32 turns = 0; M.triangles[t].neighbours[c] >= 0; turns++) {
            t = turn_next(t, c, &c);
            if (t < 0 || turns > NAV_TRIANGLES_MAX) {
                report_error(MODULE, __LINE__, "triangulation_border_init : walk does not end");
                return 1;
            }
        }
        e = c;
        if (t == start && e == start_edge) return 1;
    }
}

void triangulate_area(const u8* map, s32 x0, s32 y0, s32 x1, s32 y1) {
    if (x0 == -1 || y0 == -1) return;
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    if (x0 == x1 || y0 == y1) return;
    const s32 whole = x0 < 1 || y0 < 1 || x1 > 254 || y1 > 254;
    if (whole) x0 = y0 = 0, x1 = y1 = MAP_SUBTILES;
    const s32 single = !whole && x1 - x0 == 1 && y1 - y0 == 1;
    u32 started = 0;
    if (nav_verbose) {
        nav_log("\nF=%d Area %03d,%03d %03d,%03d T=%04d", static_cast<s32>(game.GameTurn), x0, y0, x1, y1,
                M.triangles_used);
        started = nav_clock();
    }
    if (!M.mesh_ready) {
        triangulation_init(NAV_MESH_MIN, NAV_MESH_MIN, NAV_MESH_MAX, NAV_MESH_MAX);
        M.mesh_ready = 1;
    }
    s32 colour = -1;
    if (whole) {
        triangulation_init(NAV_MESH_MIN, NAV_MESH_MIN, NAV_MESH_MAX, NAV_MESH_MAX);
        M.mesh_ready = 1;
        nav_last_map = map;
        make_box(x0, y0, x1, y1, 0);
    } else {
        nav_last_map = map;
        frame_side(map, x0, y0, 1, 0, x1 - x0); // top
        frame_side(map, x0, y1, 1, 0, x1 - x0); // bottom
        frame_side(map, x0, y0, 0, 1, y1 - y0); // left
        frame_side(map, x1, y0, 0, 1, y1 - y0); // right
        frame_walk(x0, y0, x1, y1, SW_LOCK);
        if (!single) border_internal_points_delete(x0, y0, x1, y1, unused_colour(map, x0, y0, x1, y1));
        if (single || (x1 - x0 <= 3 && y1 - y0 <= 3)) colour = uniform_colour(map, x0, y0, x1, y1);
    }
    if (colour >= 0) {
        make_box(x0, y0, x1, y1, static_cast<u8>(colour));
    } else {
        insert_decomposition(map, x0, y0, x1, y1, whole);
    }
    delaunay_seeded(x0, y0, x1, y1);
    if (!whole) {
        frame_record_count = 0;
        frame_walk(x0, y0, x1, y1, SW_UNLOCK);
        border_points_delete();
    }
    triangulation_border_init();
    if (nav_verbose) nav_log(" c=%d %s", static_cast<s32>(nav_clock() - started), "");
}

const u8* nav_map_triangulated() {
    return nav_last_map;
}

void triangulate_map(const u8* map) {
    triangulate_area(map, 0, 0, MAP_SUBTILES, MAP_SUBTILES);
}

// ---- Regions ------------------------------------------------------------------------------

namespace {

struct RegionQueue {
    s32 items[NAV_REGION_QUEUE_SIZE];
    s32 read = 0, write = 0, count = 0;
    s32 count_max = 0; // for the region report
};
RegionQueue region_queue;

s32 region_of(s32 t) {
    return M.triangles[t].class_region >> 6;
}

// Moves a triangle to region r: its old region loses it and becomes invalid.
void region_move(s32 t, s32 r) {
    NavTriangle& T = M.triangles[t];
    s32 old = T.class_region >> 6;
    if (old == r) return;
    if (old != 0) {
        if (M.regions[old].triangle_count > 0) M.regions[old].triangle_count--;
        M.regions[old].valid = 0;
    }
    T.class_region = static_cast<u16>((T.class_region & 0x3f) | (r << 6));
    if (r != 0) M.regions[r].triangle_count++;
}

// Raises the edge classes at corner c of triangle t: when the walk around the corner closes
// without meeting rock or the mesh border, every edge at the corner gets class 3 on both
// of its sides (an edge stays narrow only when both its ends touch walls).
void raise_corner(s32 t, s32 c) {
    s32 cur = t, cc = c;
    for (s32 steps = 0;; steps++) {
        if (is_solid(cur) || steps > NAV_TRIANGLES_MAX) return;
        s32 k;
        s32 n = turn_next(cur, cc, &k);
        if (n < 0) return;
        cur = n, cc = k;
        if (cur == t) break;
    }
    cur = t, cc = c;
    for (s32 steps = 0; steps <= NAV_TRIANGLES_MAX; steps++) {
        NavTriangle& T = M.triangles[cur];
        T.class_region = static_cast<u16>(T.class_region | (3 << (2 * cc)) | (3 << (2 * PREV[cc])));
        s32 k;
        cur = turn_next(cur, cc, &k);
        cc = k;
        if (cur == t || cur < 0) break;
    }
}

void raise_corners(s32 t) {
    for (s32 c = 0; c < 3; c++) raise_corner(t, c);
}

} // namespace

void edgelen_set_corners(s32 tri) {
    raise_corners(tri);
}

s32 edgelen_set_edge(s32 x0, s32 y0, s32 x1, s32 y1) {
    s32 x = x0, y = y0;
    for (s32 steps = 0; steps < NAV_POINTS_MAX && (x != x1 || y != y1); steps++) {
        s32 t, e;
        if (!edge_find(x, y, x1, y1, &t, &e)) {
            report_error(MODULE, __LINE__, "edgelen_set_edge:not found");
            return 0;
        }
        raise_corner(t, e);
        x = px(t, NEXT[e]), y = py(t, NEXT[e]);
    }
    return 1;
}

void region_queue_reset() {
    region_queue.read = region_queue.write = region_queue.count = 0;
}

s32 region_put(s32 tri) {
    RegionQueue& q = region_queue;
    if (q.count >= NAV_REGION_QUEUE_SIZE - 1) {
        report_error(MODULE, __LINE__, "region_put:Q overflow");
        return 0;
    }
    q.items[q.write] = tri;
    q.write = (q.write + 1) % NAV_REGION_QUEUE_SIZE;
    q.count++;
    if (q.count > q.count_max) q.count_max = q.count;
    return 1;
}

s32 region_get() {
    RegionQueue& q = region_queue;
    if (q.count == 0) return -1;
    s32 t = q.items[q.read];
    q.read = (q.read + 1) % NAV_REGION_QUEUE_SIZE;
    q.count--;
    return t;
}

s32 region_queue_max() {
    return region_queue.count_max;
}
void region_queue_max_reset() {
    region_queue.count_max = 0;
}

s32 region_alloc() {
    for (s32 r = 1; r < NAV_REGIONS_MAX; r++)
        if (M.regions[r].triangle_count == 0) return r;
    s32 best = -1;
    for (s32 r = 1; r < NAV_REGIONS_MAX; r++)
        if (!M.regions[r].valid && (best < 0 || M.regions[r].triangle_count < M.regions[best].triangle_count))
            best = r;
    if (best < 0) {
        // Every region is complete: the smallest one is emptied all the same; its triangles
        // are refilled when a test needs them again.
        report_error(MODULE, __LINE__, "region_alloc:overflow");
        best = 1;
        for (s32 r = 2; r < NAV_REGIONS_MAX; r++)
            if (M.regions[r].triangle_count < M.regions[best].triangle_count) best = r;
    }
    nav_log_line(" garbage");
    for (s32 t = 0; t < M.ix_Triangles; t++)
        if (M.triangles[t].colour != NAV_COLOUR_FREE && region_of(t) == best)
            M.triangles[t].class_region = static_cast<u16>(M.triangles[t].class_region & 0x3f);
    M.regions[best].triangle_count = 0;
    M.regions[best].valid = 0;
    return best;
}

s32 region_fill(s32 tri) {
    const s32 r = region_alloc();
    M.regions[r].valid = 1;
    region_queue_reset();
    region_move(tri, r);
    s32 complete = region_put(tri);
    raise_corners(tri);
    for (s32 u; (u = region_get()) >= 0;) {
        for (s32 e = 0; e < 3; e++) {
            s32 n = M.triangles[u].neighbours[e];
            if (n < 0 || is_solid(n) || region_of(n) == r) continue;
            raise_corners(n);
            region_move(n, r);
            if (!region_put(n)) complete = 0;
        }
    }
    // A fill that could not queue every triangle is not complete: it never counts as valid.
    if (!complete) M.regions[r].valid = 0;
    return complete;
}

s32 nav_same_component(s32 a, s32 b) {
    if (!triangle_is_used(a) || !triangle_is_used(b) || is_solid(a) || is_solid(b)) return 0;
    const s32 ra = region_of(a), rb = region_of(b);
    if (ra != 0 && M.regions[ra].valid) return rb == ra;
    if (rb != 0 && M.regions[rb].valid) return ra == rb;
    nav_log_line(" fill");
    if (!region_fill(a)) return 1;
    return region_of(a) == region_of(b);
}

s32 nav_connected(s32 x0, s32 y0, s32 x1, s32 y1) {
    const int log = nav_log_on();
    u32 ticks = log ? nav_log_ticks() : 0;
    if (log)
        nav_log_line("\nF=%d Connect %03d,%03d %03d,%03d", game.GameTurn, x0 >> 8, y0 >> 8, x1 >> 8, y1 >> 8);
    s32 a = triangle_at(x0, y0), b = triangle_at(x1, y1);
    if (log) nav_log_line(" c=%d %s", nav_log_ticks() - ticks, " find");
    if (a < 0 || b < 0) {
        report_error(MODULE, __LINE__, "nav_same_component:triangle not found");
        return 0;
    }
    ticks = log ? nav_log_ticks() : 0;
    s32 same = nav_same_component(a, b);
    if (log) nav_log_line(" c=%d %s", nav_log_ticks() - ticks, " connect");
    if (log) nav_log_line("%s", same ? " y" : " n");
    return same;
}

s32 region_report(char* out, s32 size) {
    s32 valid = 0, used = 0;
    for (s32 r = 1; r < NAV_REGIONS_MAX; r++) {
        if (M.regions[r].triangle_count == 0) continue;
        used++;
        valid += M.regions[r].valid != 0;
    }
    s32 at = 0;
    // Appends the last formatted line, cut at the end of the buffer.
    auto advance = [&](int n) {
        if (n > 0) at = at + n < size ? at + n : size - 1;
    };
    if (size <= 0) return 0;
    out[0] = 0;
    advance(std::snprintf(out, static_cast<size_t>(size), "Regions : %d/%d  max %s:%d\n", valid + 1, used + 1,
                          "queue", region_queue.count_max));
    for (s32 r = 1; r < NAV_REGIONS_MAX; r++)
        if (M.regions[r].triangle_count != 0 && at < size - 1)
            advance(std::snprintf(out + at, static_cast<size_t>(size - at), "R%03d Component:%d Tri:%04d\n",
                                  r, M.regions[r].valid, M.regions[r].triangle_count));
    return at;
}
