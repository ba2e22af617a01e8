// The eye lenses' data and the map fades' colour table: the nine 256 x 256 shade patterns
// DATA\frac00.dat .. frac08.dat and DATA\MAPFADEG.DAT (entry [a][b] the palette colour
// nearest to the sum of colours a and b, the table the game would build for itself).
#include "mkdata.h"
#include "palette.h"

#include "library/general/palette.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace mkdata {
namespace {

constexpr int kSide = 256;

// The game's generator formula, on a seed of the pattern's own.
uint32_t pattern_draw(uint32_t& seed, uint32_t range) {
    seed = seed * 9377u + 9439u;
    seed = (seed >> 13) | (seed << 19);
    return range ? seed % range : 0;
}

// A wrapping diamond-square height map of 256 x 256, scaled to lo..hi.
std::vector<uint8_t> shade_pattern(uint32_t seed, int roughness, int lo, int hi) {
    std::vector<int> h(kSide * kSide, 0);
    auto at = [&](int x, int y) -> int& { return h[(y & (kSide - 1)) * kSide + (x & (kSide - 1))]; };
    int amplitude = 4096;
    for (int step = kSide; step > 1; step /= 2) {
        const int half = step / 2;
        auto offset = [&] { return int(pattern_draw(seed, uint32_t(2 * amplitude + 1))) - amplitude; };
        for (int y = 0; y < kSide; y += step)
            for (int x = 0; x < kSide; x += step)
                at(x + half, y + half) =
                    (at(x, y) + at(x + step, y) + at(x, y + step) + at(x + step, y + step)) / 4 + offset();
        for (int y = 0; y < kSide; y += half)
            for (int x = (y / half) % 2 == 0 ? half : 0; x < kSide; x += step)
                at(x, y) = (at(x - half, y) + at(x + half, y) + at(x, y - half) + at(x, y + half)) / 4 + offset();
        amplitude = std::max(1, amplitude * roughness / 100);
    }
    const auto [mn, mx] = std::minmax_element(h.begin(), h.end());
    const int low = *mn, span = std::max(1, *mx - *mn);
    std::vector<uint8_t> out(h.size());
    for (size_t i = 0; i < h.size(); ++i) out[i] = uint8_t(lo + (h[i] - low) * (hi - lo) / span);
    return out;
}

bool write_lenses(const Context& ctx) {
    const auto data = ctx.installed / "DATA";
    // Patterns 0..7 darken (kinds 4..11); pattern 8 (kind 12) is read from the shade table's
    // row 4 on and so may brighten a little.
    struct PatternLook {
        int roughness, lo, hi;
    } looks[9] = {{50, 64, 160}, {60, 48, 144}, {45, 80, 176}, {70, 32, 160},
                  {55, 96, 192}, {40, 64, 192}, {65, 40, 128}, {50, 72, 176}, {55, 96, 255}};
    for (int i = 0; i < 9; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "frac%02d.dat", i);
        const auto pattern = shade_pattern(0x5EED0000u + uint32_t(i) * 7919u, looks[i].roughness, looks[i].lo, looks[i].hi);
        if (!write_file(data / name, pattern)) return false;
    }
    const Palette& pal = game_palette();
    std::vector<uint8_t> table(256 * 256);
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            table[a * 256 + b] = ZtPaletteFindColour(pal.data(), uint8_t(pal[a * 3] + pal[b * 3]),
                                                     uint8_t(pal[a * 3 + 1] + pal[b * 3 + 1]),
                                                     uint8_t(pal[a * 3 + 2] + pal[b * 3 + 2]));
    return write_file(data / "MAPFADEG.DAT", table);
}

MKDATA_WRITER("lenses", write_lenses);

} // namespace
} // namespace mkdata
