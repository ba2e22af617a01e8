// The span fillers of the 27 render modes: one row loop with the same clipping for all,
// and per mode the formula that turns the texel, the light level, the colour byte and the
// pixel on the screen into the pixel written. Each mode is its own instance of the loop,
// so no pixel loop tests the mode.
#include "game/core/setup.h"
#include "game/render/poly.h"

#include <algorithm>

namespace {

u8 shade(u32 level, u8 colour) {
    return fade_table[(level << 8) | colour];
}
u8 ghost(u8 one_third, u8 two_thirds) {
    return ghost_table[(u32(one_third) << 8) | two_thirds];
}

// What a mode interpolates and how it writes a pixel. T the texel, S the light level, K
// poly_colour, D the pixel on the screen.
struct Flat {
    static constexpr bool texel = false, lit = false, keyed = false, shade_8_bits = false;
    static u8 pixel(u8, u8, u8 k, u8) { return k; }
};
struct ShadeIndex {
    static constexpr bool texel = false, lit = true, keyed = false, shade_8_bits = false;
    static u8 pixel(u8, u8 s, u8, u8) { return s; }
};
template <bool Keyed> struct Texture {
    static constexpr bool texel = true, lit = false, keyed = Keyed, shade_8_bits = false;
    static u8 pixel(u8 t, u8, u8, u8) { return t; }
};
struct FlatLit {
    static constexpr bool texel = false, lit = true, keyed = false, shade_8_bits = false;
    static u8 pixel(u8, u8 s, u8 k, u8) { return shade(s, k); }
};
template <bool Keyed, bool EightBits> struct TextureLit {
    static constexpr bool texel = true, lit = true, keyed = Keyed, shade_8_bits = EightBits;
    static u8 pixel(u8 t, u8 s, u8, u8) { return shade(s, t); }
};
template <bool Keyed> struct TextureLevel {
    static constexpr bool texel = true, lit = false, keyed = Keyed, shade_8_bits = false;
    static u8 pixel(u8 t, u8, u8 k, u8) { return shade(k, t); }
};
struct TexelLightsScreen {
    static constexpr bool texel = true, lit = false, keyed = true, shade_8_bits = false;
    static u8 pixel(u8 t, u8, u8, u8 d) { return shade(t, d); }
};
struct LevelLightsScreen {
    static constexpr bool texel = true, lit = false, keyed = true, shade_8_bits = false;
    static u8 pixel(u8, u8, u8 k, u8 d) { return shade(k, d); }
};
struct GhostTexelColour {
    static constexpr bool texel = true, lit = false, keyed = false, shade_8_bits = false;
    static u8 pixel(u8 t, u8, u8 k, u8) { return ghost(t, k); }
};
struct GhostColourTexel {
    static constexpr bool texel = true, lit = false, keyed = false, shade_8_bits = false;
    static u8 pixel(u8 t, u8, u8 k, u8) { return ghost(k, t); }
};
struct GhostColourScreen {
    static constexpr bool texel = false, lit = false, keyed = false, shade_8_bits = false;
    static u8 pixel(u8, u8, u8 k, u8 d) { return ghost(k, d); }
};
struct GhostScreenColour {
    static constexpr bool texel = false, lit = false, keyed = false, shade_8_bits = false;
    static u8 pixel(u8, u8, u8 k, u8 d) { return ghost(d, k); }
};
struct GhostLitScreen {
    static constexpr bool texel = false, lit = true, keyed = false, shade_8_bits = false;
    static u8 pixel(u8, u8 s, u8 k, u8 d) { return ghost(shade(s, k), d); }
};
struct GhostScreenLit {
    static constexpr bool texel = false, lit = true, keyed = false, shade_8_bits = false;
    static u8 pixel(u8, u8 s, u8 k, u8 d) { return ghost(d, shade(s, k)); }
};
template <bool Keyed> struct GhostTexelScreen {
    static constexpr bool texel = true, lit = false, keyed = Keyed, shade_8_bits = false;
    static u8 pixel(u8 t, u8, u8, u8 d) { return ghost(t, d); }
};
template <bool Keyed> struct GhostScreenTexel {
    static constexpr bool texel = true, lit = false, keyed = Keyed, shade_8_bits = false;
    static u8 pixel(u8 t, u8, u8, u8 d) { return ghost(d, t); }
};
template <bool Keyed> struct GhostLitTexelScreen {
    static constexpr bool texel = true, lit = true, keyed = Keyed, shade_8_bits = false;
    static u8 pixel(u8 t, u8 s, u8, u8 d) { return ghost(shade(s, t), d); }
};
template <bool Keyed> struct GhostScreenLitTexel {
    static constexpr bool texel = true, lit = true, keyed = Keyed, shade_8_bits = false;
    static u8 pixel(u8 t, u8 s, u8, u8 d) { return ghost(d, shade(s, t)); }
};
// Solid above texel 12, blended at the low texels that mark a surface's soft edge.
struct TextureLitEdgeGhost {
    static constexpr bool texel = true, lit = true, keyed = false, shade_8_bits = true;
    static u8 pixel(u8 t, u8 s, u8, u8 d) { return t > 12 ? shade(s, t) : ghost(d, shade(s, t)); }
};

u8 texel_at(const u8* texture, u32 u, u32 v) {
    return texture[((v >> 8) & 0xff00) | ((u >> 16) & 0xff)];
}

template <class Mode> void fill(const PolyScanline* lines, s32 rows, u8* row, const PolySteps& steps) {
    const s32 width = poly_target.width, pitch = poly_target.pitch;
    const u8 k = poly_colour;
    const u8* texture = poly_texture;
    // The 8-bit integer parts wrap: u32 sums keep them exactly.
    const u32 du = u32(steps.du), dv = u32(steps.dv);
    const u32 ds = Mode::shade_8_bits ? u32(steps.ds >> 8) : u32(steps.ds);
    for (s32 n = 0; n < rows; ++n, row += pitch) {
        const PolyScanline& line = lines[n];
        const s32 xl = line.left >> 16, xr = line.right >> 16;
        s32 start = xl, count;
        u32 u = u32(line.u), v = u32(line.v), s = u32(line.shade);
        if (xl < 0) {
            if (xr <= 0) continue;
            const u32 skip = u32(-xl);
            u += skip * u32(steps.du);
            v += skip * u32(steps.dv);
            s += skip * u32(steps.ds);
            start = 0;
            count = std::min(xr, width);
        } else {
            count = std::min(xr, width) - xl;
            if (count <= 0) continue;
        }
        if (Mode::shade_8_bits) s = u32(s32(s) >> 8);
        u8* out = row + start;
        for (s32 i = 0; i < count; ++i) {
            const u8 t = Mode::texel ? texel_at(texture, u, v) : 0;
            const u8 level = Mode::shade_8_bits ? u8(s >> 8) : u8(s >> 16);
            if (!Mode::keyed || t != 0) out[i] = Mode::pixel(t, level, k, out[i]);
            if (Mode::texel) {
                u += du;
                v += dv;
            }
            if (Mode::lit) s += ds;
        }
    }
}

using Filler = void (*)(const PolyScanline*, s32, u8*, const PolySteps&);

// Modes 7 and 11: the texture at the constant level K, the plain texture at level 32.
void fill_texture_level(const PolyScanline* lines, s32 rows, u8* row, const PolySteps& steps) {
    if (poly_colour == 32)
        fill<Texture<false>>(lines, rows, row, steps);
    else
        fill<TextureLevel<false>>(lines, rows, row, steps);
}

constexpr Filler fillers[PRM_COUNT] = {
    fill<Flat>,                       // 0 K
    fill<ShadeIndex>,                 // 1 S
    fill<Texture<false>>,             // 2 T
    fill<Texture<true>>,              // 3 T keyed
    fill<FlatLit>,                    // 4 shade(S, K)
    fill<TextureLit<false, true>>,    // 5 shade(S, T), 8 shade fraction bits
    fill<TextureLit<true, false>>,    // 6 shade(S, T) keyed
    fill_texture_level,               // 7 shade(K, T)
    fill<TextureLevel<true>>,         // 8 shade(K, T) keyed
    fill<TexelLightsScreen>,          // 9 shade(T, D) keyed
    fill<LevelLightsScreen>,          // 10 shade(K, D) keyed
    fill_texture_level,               // 11 as 7
    fill<GhostTexelColour>,           // 12 ghost(T, K)
    fill<GhostColourTexel>,           // 13 ghost(K, T)
    fill<GhostColourScreen>,          // 14 ghost(K, D)
    fill<GhostScreenColour>,          // 15 ghost(D, K)
    fill<GhostLitScreen>,             // 16 ghost(shade(S, K), D)
    fill<GhostScreenLit>,             // 17 ghost(D, shade(S, K))
    fill<GhostTexelScreen<false>>,    // 18 ghost(T, D)
    fill<GhostScreenTexel<false>>,    // 19 ghost(D, T)
    fill<GhostLitTexelScreen<false>>, // 20 ghost(shade(S, T), D)
    fill<GhostScreenLitTexel<false>>, // 21 ghost(D, shade(S, T))
    fill<GhostTexelScreen<true>>,     // 22 ghost(T, D) keyed
    fill<GhostScreenTexel<true>>,     // 23 ghost(D, T) keyed
    fill<GhostLitTexelScreen<true>>,  // 24 ghost(shade(S, T), D) keyed
    fill<GhostScreenLitTexel<true>>,  // 25 ghost(D, shade(S, T)) keyed
    fill<TextureLitEdgeGhost>,        // 26 solid above texel 12, else blended
};

} // namespace

void poly_fill_spans(PolyRenderMode mode, const PolyScanline* lines, s32 rows, u8* first_row,
                     const PolySteps& steps) {
    if (mode >= PRM_COUNT) return;
    fillers[mode](lines, rows, first_row, steps);
}
