// The triangle drawer: culling, the edge walk into the scan-line table and the drawing
// state shared by every triangle routine.
#include "game/render/poly.h"

#include <algorithm>

PolyTarget poly_target = {nullptr, 0, 0, 0};
const u8* poly_texture = nullptr;
PolyRenderMode poly_render_mode = PRM_FLAT;
u8 poly_colour = 0;
s32 poly_span_variant = 0;
PolyScanline poly_scanlines[POLY_SCANLINES];

void poly_set_target(u8* screen, const u8* texture, s32 pitch, s32 width, s32 height) {
    if (screen) poly_target.screen = screen;
    if (texture) poly_texture = texture;
    if (pitch) poly_target.pitch = pitch;
    if (width) poly_target.width = width;
    if (height) poly_target.height = height;
}

void poly_set_screen(u8* screen, s32 width, s32 height, s32 pitch) {
    poly_target = {screen, pitch, width, height};
}

void poly_select_span_variant(s32 flag) {
    poly_span_variant = (flag & 1) ? 64 : 0;
}

namespace {

// 32-bit arithmetic that wraps as the edge walk's registers do.
s32 wrap_add(s32 a, s32 b) {
    return s32(u32(a) + u32(b));
}
s32 wrap_mul(s32 count, s32 step) {
    return s32(u32(count) * u32(step));
}
s32 fixed(s32 x) {
    return s32(u32(x) << 16);
}
// A 16.16 difference spread over n (n > 0), truncated toward zero.
s32 per(s64 difference, s64 n) {
    return s32(difference / n);
}

// The three attributes a vertex carries along an edge.
struct Attributes {
    s32 u, v, s;
};
Attributes attributes_of(const PolyVertex* p) {
    return {p->u, p->v, p->shade};
}
Attributes attributes_step(const PolyVertex* upper, const PolyVertex* lower) {
    const s32 rows = lower->y - upper->y;
    if (rows <= 0) return {0, 0, 0};
    return {per(s64(lower->u) - upper->u, rows), per(s64(lower->v) - upper->v, rows),
            per(s64(lower->shade) - upper->shade, rows)};
}
void advance(Attributes& a, const Attributes& step, s32 count) {
    a.u = wrap_add(a.u, wrap_mul(count, step.u));
    a.v = wrap_add(a.v, wrap_mul(count, step.v));
    a.s = wrap_add(a.s, wrap_mul(count, step.s));
}

s32 slope(const PolyVertex* upper, const PolyVertex* lower) {
    const s32 rows = lower->y - upper->y;
    if (rows <= 0) return 0;
    return s32((s64(lower->x - upper->x) * 65536) / rows);
}

} // namespace

// The triangle is named top, mid, bottom with mid's side of the long edge (top to bottom).
// A flat top takes its right top vertex as mid, a flat bottom its right bottom vertex, so
// every triangle walks as an upper part (long edge and top-to-mid) and a lower part (long
// edge and mid-to-bottom), either of which may have no rows.
void poly_draw_triangle(const PolyVertex* p, const PolyVertex* q, const PolyVertex* r) {
    const PolyVertex* v[3] = {p, q, r};
    if (p->y == q->y && q->y == r->y) return;
    int t = 0, b = 0;
    for (int i = 1; i < 3; ++i) {
        if (v[i]->y < v[t]->y) t = i;
        if (v[i]->y > v[b]->y) b = i;
    }
    const PolyVertex *top, *mid, *bottom;
    bool mid_right = true;
    enum { GENERAL, FLAT_TOP, FLAT_BOTTOM } shape;
    if (v[(b + 1) % 3]->y == v[(b + 2) % 3]->y) {
        // Flat top: the upper vertex before the bottom one in P, Q, R must lie to the right.
        shape = FLAT_TOP;
        mid = v[(b + 2) % 3];
        top = v[(b + 1) % 3];
        bottom = v[b];
        if (mid->x <= top->x) return;
    } else if (v[(t + 1) % 3]->y == v[(t + 2) % 3]->y) {
        // Flat bottom: the lower vertex after the top one must lie to the right.
        shape = FLAT_BOTTOM;
        top = v[t];
        mid = v[(t + 1) % 3];
        bottom = v[(t + 2) % 3];
        if (mid->x <= bottom->x) return;
    } else {
        shape = GENERAL;
        top = v[t];
        bottom = v[b];
        const int m = 3 - t - b;
        mid = v[m];
        const s32 s_long = slope(top, bottom), s_mid = slope(top, mid);
        mid_right = m == (t + 1) % 3;
        if (mid_right ? s_mid <= s_long : s_long <= s_mid) return;
    }

    const s32 height = poly_target.height;
    if (top->y >= height || bottom->y <= 0) return;

    // Steps across a row.
    PolySteps steps = {0, 0, 0};
    if (shape == GENERAL) {
        const s32 t16 = s32((s64(mid->y - top->y) * 65536) / (bottom->y - top->y));
        const s64 along = s64(bottom->x - top->x) * t16;
        s32 x_long = top->x + s32(along >> 16);
        if (mid_right && (along & 0xffff) != 0) ++x_long; // rounded toward mid
        const s32 w = mid_right ? mid->x - x_long : x_long - mid->x;
        if (w < 0) return;
        if (w > 0) {
            auto across = [&](s32 top_value, s32 mid_value, s32 bottom_value) {
                const s64 long_value = top_value + (s64(bottom_value) - top_value) * t16 / 65536;
                const s64 difference = mid_right ? mid_value - long_value : long_value - mid_value;
                return per(difference, s64(w) + 1);
            };
            steps = {across(top->u, mid->u, bottom->u), across(top->v, mid->v, bottom->v),
                     across(top->shade, mid->shade, bottom->shade)};
        }
    } else {
        const PolyVertex* left = shape == FLAT_TOP ? top : bottom;
        const s32 w = mid->x - left->x;
        steps = {per(s64(mid->u) - left->u, w), per(s64(mid->v) - left->v, w),
                 per(s64(mid->shade) - left->shade, w)};
    }

    // The edges and the attributes down the left edge.
    const s32 s_long = slope(top, bottom), s_upper = slope(top, mid), s_lower = slope(mid, bottom);
    s32 long_x = fixed(top->x), short_x = fixed(top->x), short_slope = s_upper;
    Attributes left_values = attributes_of(top);
    const Attributes step_long = attributes_step(top, bottom);
    const Attributes step_upper = attributes_step(top, mid), step_lower = attributes_step(mid, bottom);
    Attributes left_step = mid_right ? step_long : step_upper;

    const s32 first = std::max(top->y, 0), end = std::min(bottom->y, height);
    const s32 skipped = first - top->y;
    if (skipped > 0) {
        long_x = wrap_add(long_x, wrap_mul(skipped, s_long));
        if (first > mid->y) {
            short_x = wrap_add(fixed(mid->x), wrap_mul(first - mid->y, s_lower));
            short_slope = s_lower;
        } else {
            short_x = wrap_add(short_x, wrap_mul(skipped, s_upper));
        }
        if (mid_right) {
            advance(left_values, step_long, skipped);
        } else {
            const s32 upper_rows = std::min(skipped, mid->y - top->y);
            advance(left_values, step_upper, upper_rows);
            advance(left_values, step_lower, skipped - upper_rows);
            if (first > mid->y) left_step = step_lower;
        }
    }

    PolyScanline* line = poly_scanlines;
    for (s32 y = first; y < end; ++y, ++line) {
        if (y == mid->y) {
            short_x = fixed(mid->x);
            short_slope = s_lower;
            if (!mid_right) left_step = step_lower;
        }
        line->left = mid_right ? long_x : short_x;
        line->right = mid_right ? short_x : long_x;
        line->u = left_values.u;
        line->v = left_values.v;
        line->shade = left_values.s;
        long_x = wrap_add(long_x, s_long);
        short_x = wrap_add(short_x, short_slope);
        advance(left_values, left_step, 1);
    }
    const s32 rows = end - first;
    if (rows <= 0) return;
    poly_fill_spans(poly_render_mode, poly_scanlines, rows,
                    poly_target.screen + s64(first) * poly_target.pitch, steps);
}
