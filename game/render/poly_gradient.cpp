// The gradient triangle drawer: textured, lit triangles (render mode 5) whose steps across
// a row come once per triangle from its plane, walked half by half without a scan-line
// table.
#include "game/core/setup.h"
#include "game/render/poly.h"

#include <algorithm>
#include <array>

namespace {

constexpr s32 kMaxReciprocal = 0x7fffffff;

constexpr std::array<s32, 256> make_reciprocals() {
    std::array<s32, 256> table{};
    for (s32 n = 1; n < 256; ++n) table[size_t(n)] = kMaxReciprocal / n;
    return table;
}
constexpr std::array<std::array<s32, 64>, 32> make_edge_slopes() {
    std::array<std::array<s32, 64>, 32> table{};
    for (s32 dy = 1; dy < 32; ++dy)
        for (s32 dx = -32; dx < 32; ++dx) table[size_t(dy)][size_t(dx + 32)] = (dx * 65536) / dy;
    return table;
}
constexpr std::array<s32, 256> reciprocals = make_reciprocals();
constexpr std::array<std::array<s32, 64>, 32> edge_slopes = make_edge_slopes();

s32 reciprocal(s32 n) {
    if (n >= 0 && n < 256) return reciprocals[size_t(n)];
    return kMaxReciprocal / n;
}

// Bits 16 to 47 of 2 x n x rcp, plus 1 when negative: n / (the reciprocal's divisor), 16.16.
s32 scaled(s64 n, s32 rcp) {
    const __int128 product = __int128(2) * n * rcp;
    s32 result = s32(u32(u64(product >> 16)));
    if (result < 0) ++result;
    return result;
}

// The integer part of a 16.16 vertex value, taken unsigned.
s32 whole(s32 value) {
    return s32(u32(value) >> 16);
}

struct Values {
    s32 u, v, s;
};

// One span of mode 5: u, v and shade carried with 8-bit integer parts (u and v with 16
// fraction bits, the shade with 8). The two loops differ only in how the look-up index is
// assembled; they write the same pixels.
// The light level stays within the 64 levels of the shade table: a span whose level runs
// outside them (a face brighter than level 63, or a value stepped just past a vertex at
// level 0) takes the nearest level instead of a row past the table.
void span_clamped(u8* out, s32 count, u32 u, u32 v, u32 s, u32 du, u32 dv, u32 ds, const u8* texture) {
    s64 level = s64(s32(s)) >> 8;
    const s64 step = s64(s32(ds)) >> 8;
    for (s32 i = 0; i < count; ++i) {
        const s64 whole_level = std::clamp<s64>(level >> 8, 0, 63);
        const u8 uu = u8(u >> 16), vv = u8(v >> 16);
        out[i] = fade_table[(u32(whole_level) << 8) | texture[(u32(vv) << 8) | uu]];
        u += du;
        v += dv;
        level += step;
    }
}

template <bool WholeWords>
void span(u8* out, s32 count, u32 u, u32 v, u32 s, u32 du, u32 dv, u32 ds, const u8* texture) {
    {
        const s64 first = s64(s32(s)) >> 8, last = first + (s64(s32(ds)) >> 8) * (count - 1);
        constexpr s64 kTop = (64 << 8) - 1;
        if (first < 0 || last < 0 || first > kTop || last > kTop) {
            span_clamped(out, count, u, v, s, du, dv, ds, texture);
            return;
        }
    }
    s >>= 8;
    ds = u32(s32(ds) >> 8);
    for (s32 i = 0; i < count; ++i) {
        u32 index;
        if (WholeWords) {
            const u32 t = texture[((v >> 8) & 0xff00) | ((u >> 16) & 0xff)];
            index = (s & 0xff00) | t;
        } else {
            const u8 uu = u8(u >> 16), vv = u8(v >> 16), level = u8(s >> 8);
            index = (u32(level) << 8) | texture[(u32(vv) << 8) | uu];
        }
        out[i] = fade_table[index];
        u += du;
        v += dv;
        s += ds;
    }
}

} // namespace

const s32* const reciprocal_table = reciprocals.data();
const s32 (*const edge_slope_table)[64] = reinterpret_cast<const s32 (*)[64]>(edge_slopes.data());

s32 poly_edge_slope(s32 dx, s32 dy) {
    if (dy == 0) return 0;
    if (dy > 0 && dy < 32 && dx >= -32 && dx < 32) return edge_slopes[size_t(dy)][size_t(dx + 32)];
    return s32((s64(dx) * 65536) / dy);
}

void poly_draw_triangle_gradient(const PolyVertex* p, const PolyVertex* q, const PolyVertex* r) {
    if (poly_render_mode != PRM_TEXTURE_LIT) return;
    constexpr s32 kRange = 16383;
    const PolyVertex* v[3] = {p, q, r};
    for (int i = 0; i < 3; ++i) {
        const PolyVertex* a = v[i];
        const PolyVertex* b = v[(i + 1) % 3];
        if (std::abs(a->x - b->x) > kRange || std::abs(a->y - b->y) > kRange) return;
    }
    if ((q->x - p->x) * (r->y - p->y) - (q->y - p->y) * (r->x - p->x) <= 0) return;
    const s32 width = poly_target.width, height = poly_target.height;
    bool clipped = false;
    for (const PolyVertex* a : v)
        if (a->x < 0 || a->x > width) clipped = true;

    const PolyVertex *top = p, *mid = q, *bottom = r;
    if (mid->y < top->y) std::swap(top, mid);
    if (bottom->y < top->y) std::swap(top, bottom);
    if (bottom->y < mid->y) std::swap(mid, bottom);
    if (top->y == bottom->y) return;
    if (top->y > height) return;

    const s32 s_long = poly_edge_slope(bottom->x - top->x, bottom->y - top->y);
    const s32 s_upper = poly_edge_slope(mid->x - top->x, mid->y - top->y);
    const s32 s_lower = poly_edge_slope(bottom->x - mid->x, bottom->y - mid->y);
    const s64 offset = (s64(top->x) * 65536 + s64(s_long) * (mid->y - top->y)) - s64(mid->x) * 65536;
    const bool mid_left = offset >= 0;

    const Values top_values = {whole(top->u), whole(top->v), whole(top->shade)};
    const Values mid_values = {whole(mid->u), whole(mid->v), whole(mid->shade)};
    const Values bottom_values = {whole(bottom->u), whole(bottom->v), whole(bottom->shade)};

    // Steps across a row, with mid moved one pixel away from the long edge.
    const s32 mid_x = mid->x + (mid_left ? -1 : 1);
    const s64 d = s64(mid->y - top->y) * (bottom->x - top->x) - s64(bottom->y - top->y) * (mid_x - top->x);
    Values across = {0, 0, 0};
    if (d != 0 && d >= -kMaxReciprocal && d <= kMaxReciprocal) {
        const s32 rcp = s32(kMaxReciprocal / d);
        auto gradient = [&](s32 t, s32 m, s32 b) {
            return scaled(s64(b - t) * (mid->y - top->y) - s64(m - t) * (bottom->y - top->y), rcp);
        };
        across = {gradient(top_values.u, mid_values.u, bottom_values.u),
                  gradient(top_values.v, mid_values.v, bottom_values.v),
                  gradient(top_values.s, mid_values.s, bottom_values.s)};
    }

    // Steps down each piece of the left edge.
    auto edge_steps = [](const Values& upper, const Values& lower, s32 rows) {
        const s32 rcp = reciprocal(rows);
        return Values{scaled(s64(lower.u) - upper.u, rcp), scaled(s64(lower.v) - upper.v, rcp),
                      scaled(s64(lower.s) - upper.s, rcp)};
    };
    const Values long_steps = edge_steps(top_values, bottom_values, bottom->y - top->y);
    const Values upper_steps = edge_steps(top_values, mid_values, mid->y - top->y);
    const Values lower_steps = edge_steps(mid_values, bottom_values, bottom->y - mid->y);

    u8* const screen = poly_target.screen;
    const s32 pitch = poly_target.pitch;
    const u8* texture = poly_texture;
    const bool whole_words = poly_span_variant != 0;

    // Walks rows [from, to) with the given edges and left-edge values, drawing rows >= 0.
    auto walk = [&](s32 from, s32 to, s32& left, s32 left_slope, s32& right, s32 right_slope, Values& at,
                    const Values& step) {
        const s32 end = std::min(to, height);
        if (from < 0) {
            const s32 skip = std::min(0, end) - from;
            left = s32(u32(left) + u32(skip) * u32(left_slope));
            right = s32(u32(right) + u32(skip) * u32(right_slope));
            at.u = s32(u32(at.u) + u32(skip) * u32(step.u));
            at.v = s32(u32(at.v) + u32(skip) * u32(step.v));
            at.s = s32(u32(at.s) + u32(skip) * u32(step.s));
            from += skip;
        }
        for (s32 y = from; y < end; ++y) {
            s32 xl = left >> 16;
            s32 xr = right >> 16;
            u32 u = u32(at.u), vv = u32(at.v), s = u32(at.s);
            if (clipped) {
                const s32 first = std::max(xl, 0);
                const u32 skip = u32(first - xl);
                u += skip * u32(across.u);
                vv += skip * u32(across.v);
                s += skip * u32(across.s);
                xl = first;
                xr = std::min(xr, width);
            }
            if (xr > xl) {
                u8* out = screen + s64(y) * pitch + xl;
                if (whole_words)
                    span<true>(out, xr - xl, u, vv, s, u32(across.u), u32(across.v), u32(across.s), texture);
                else
                    span<false>(out, xr - xl, u, vv, s, u32(across.u), u32(across.v), u32(across.s), texture);
            }
            left = s32(u32(left) + u32(left_slope));
            right = s32(u32(right) + u32(right_slope));
            at.u = s32(u32(at.u) + u32(step.u));
            at.v = s32(u32(at.v) + u32(step.v));
            at.s = s32(u32(at.s) + u32(step.s));
        }
    };

    // Both halves start from top; the lower half restarts mid's edge at mid, and the
    // left-edge values too when mid is on the left.
    auto fixed = [](s32 x) { return s32(u32(x) << 16); };
    auto values_at = [&](const Values& base, const Values& step, s32 rows) {
        return Values{s32(u32(fixed(base.u)) + u32(rows) * u32(step.u)),
                      s32(u32(fixed(base.v)) + u32(rows) * u32(step.v)),
                      s32(u32(fixed(base.s)) + u32(rows) * u32(step.s))};
    };
    const s32 upper_rows = mid->y - top->y;
    if (upper_rows > 0) {
        s32 long_x = fixed(top->x), short_x = fixed(top->x);
        Values at = values_at(top_values, long_steps, 0);
        if (mid_left)
            walk(top->y, mid->y, short_x, s_upper, long_x, s_long, at, upper_steps);
        else
            walk(top->y, mid->y, long_x, s_long, short_x, s_upper, at, long_steps);
    }
    if (bottom->y > mid->y && mid->y < height) {
        s32 long_x = s32(u32(fixed(top->x)) + u32(upper_rows) * u32(s_long));
        s32 short_x = fixed(mid->x);
        if (mid_left) {
            Values at = values_at(mid_values, lower_steps, 0);
            walk(mid->y, bottom->y, short_x, s_lower, long_x, s_long, at, lower_steps);
        } else {
            Values at = values_at(top_values, long_steps, upper_rows);
            walk(mid->y, bottom->y, long_x, s_long, short_x, s_lower, at, long_steps);
        }
    }
}
