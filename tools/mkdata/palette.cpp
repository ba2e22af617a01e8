/*
 * Computes the game's 256 colours as 16 ramps of 16 shades and derives tinted, brightened and
 * faded palettes from them. Components stay in the 6-bit range 0..63 throughout. The base palette
 * is built once and shared, and the variants are computed from it on request, both for the palette
 * files written here and for the movie fades. A registered writer stores the results in the
 * installed DATA folder.
 */
#include "tools/mkdata/palette.h"

#include "tools/mkdata/mkdata.h"

#include <algorithm>
#include <string>

namespace mkdata {
namespace {

struct RampColour {
    int r, g, b;
};

// The full-strength colour of each ramp (6-bit); shades run from near black up to the
// colour and, in the last few shades, towards white.
constexpr RampColour kRamps[16] = {
    {63, 63, 63}, // grey
    {40, 26, 14}, // earth
    {34, 32, 30}, // rock
    {63, 50, 10}, // gold
    {58, 8, 6},   // red
    {63, 32, 4},  // orange
    {63, 60, 16}, // yellow
    {20, 56, 16}, // green
    {8, 34, 12},  // dark green
    {20, 20, 30}, // night
    {12, 52, 56}, // cyan
    {10, 20, 60}, // blue
    {44, 14, 54}, // purple
    {60, 42, 32}, // skin
    {63, 24, 0},  // lava
    {8, 30, 46},  // water
};

// A colour's index is ramp * 16 + shade, and its three bytes start at three times that. Red at
// shade 5 is colour 69, with components 58 * 6 / 13 = 26, 3 and 2.
Palette build_game_palette() {
    Palette p{};
    for (int ramp = 0; ramp < 16; ++ramp) {
        const RampColour c = kRamps[ramp];
        for (int s = 0; s < 16; ++s) {
            int r, g, b;
            // Shade 12 multiplies by 13 / 13 and so gives the table's colour exactly.
            if (s < 13) {
                r = c.r * (s + 1) / 13;
                g = c.g * (s + 1) / 13;
                b = c.b * (s + 1) / 13;
            } else {
                // Shade 15 goes three quarters of the way to white: the green part of red becomes
                // 8 + 55 * 3 / 4 = 49.
                const int w = s - 12; // 1..3 towards white
                r = c.r + (63 - c.r) * w / 4;
                g = c.g + (63 - c.g) * w / 4;
                b = c.b + (63 - c.b) * w / 4;
            }
            // Grey replaces both formulas with an even ramp from 0 to 63, which makes colour 0
            // true black and colour 15 full white.
            if (ramp == 0) r = g = b = s * 63 / 15;
            const int i = (ramp * 16 + s) * 3;
            p[i] = static_cast<uint8_t>(r);
            p[i + 1] = static_cast<uint8_t>(g);
            p[i + 2] = static_cast<uint8_t>(b);
        }
    }
    // The darkest shade that is not colour 0.
    p[kNight * 3] = p[kNight * 3 + 1] = p[kNight * 3 + 2] = 1;
    return p;
}

} // namespace

const Palette& game_palette() {
    static const Palette p = build_game_palette();
    return p;
}

// Scales by num / den, then moves tint / 64 of the way to the target, so tint 0 ignores the target
// and 64 reaches it. Clamping comes last: 63 at 5 / 4 is 78, a tint of 20 towards 63 brings it to
// 74, and it is stored as 63. den must not be 0.
Palette palette_variant(const Palette& base, int num, int den, int r, int g, int b, int tint) {
    Palette out{};
    const int target[3] = {r, g, b};
    for (int i = 0; i < 768; ++i) {
        int v = base[i] * num / den;
        v += (target[i % 3] - v) * tint / 64;
        out[i] = static_cast<uint8_t>(std::clamp(v, 0, 63));
    }
    return out;
}

// Compares squared distances, so r, g and b must be on the palette's own 6-bit scale. Among
// equally near colours the lowest index wins.
uint8_t nearest_colour(const Palette& pal, int r, int g, int b) {
    int best = 0;
    long best_d = -1;
    for (int i = 0; i < 256; ++i) {
        const long dr = pal[i * 3] - r, dg = pal[i * 3 + 1] - g, db = pal[i * 3 + 2] - b;
        const long d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

namespace {

bool write_palettes(const Context& ctx) {
    const Palette& game = game_palette();
    const auto data = ctx.installed / "DATA";
    struct Variant {
        const char* name;
        Palette pal;
    } variants[] = {
        {"palette.dat", game},
        {"bluepal.dat", palette_variant(game, 1, 1, 8, 16, 63, 24)},
        {"redpall.dat", palette_variant(game, 1, 1, 63, 4, 4, 24)},
        {"lightng.pal", palette_variant(game, 5, 4, 63, 63, 63, 20)},
        {"dogpal.pal", palette_variant(game, 1, 1, 40, 30, 10, 40)},
        {"vampal.pal", palette_variant(game, 3, 4, 50, 0, 10, 32)},
    };
    for (const auto& v : variants)
        if (!write_file(data / v.name, v.pal.data(), v.pal.size())) return false;
    // Brightness levels 0 (the plain palette) to 4 (brightest).
    for (int level = 0; level <= 4; ++level) {
        char name[16];
        std::snprintf(name, sizeof name, "pal%05d.dat", level);
        // Level 0 scales by 16 / 16 with no tint and so reproduces the game palette. Level 4
        // scales by 20 / 16 with tint 8: a component of 40 becomes 50, then 51.
        const Palette p = palette_variant(game, 16 + level, 16, 63, 63, 63, level * 2);
        if (!write_file(data / name, p.data(), p.size())) return false;
    }
    return true;
}

MKDATA_WRITER("palettes", write_palettes);

} // namespace
} // namespace mkdata
