// The parchment map's pictures: DATA\gmap.raw (320 x 200) and DATA\gmaphi.raw (640 x 400),
// raw bytes of the game palette, one row after another. A sheet of old parchment, mottled
// and darker towards its worn edges, with a faint frame line around the map area
// (150..489 x 56..395 in the 640 x 400 units) and a compass rose in a corner.
#include "mkdata.h"
#include "palette.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mkdata {
namespace {

constexpr int kWide = 640, kHigh = 400;

uint32_t parchment_draw(uint32_t& seed, uint32_t range) {
    seed = seed * 9377u + 9439u;
    seed = (seed >> 13) | (seed << 19);
    return range ? seed % range : 0;
}

// A smooth value noise in 0..1 over a grid of `cell` pixels.
struct ValueNoise {
    int cell, gw, gh;
    std::vector<float> grid;
    ValueNoise(int c, uint32_t seed) : cell(c), gw(kWide / c + 2), gh(kHigh / c + 2), grid(size_t(gw * gh)) {
        for (auto& g : grid) g = float(parchment_draw(seed, 1000)) / 1000.0f;
    }
    float at(int x, int y) const {
        const float fx = float(x) / float(cell), fy = float(y) / float(cell);
        const int ix = int(fx), iy = int(fy);
        const float tx = fx - float(ix), ty = fy - float(iy);
        auto g = [&](int i, int j) { return grid[size_t(std::min(j, gh - 1) * gw + std::min(i, gw - 1))]; };
        const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
        const float a = g(ix, iy) + (g(ix + 1, iy) - g(ix, iy)) * sx;
        const float b = g(ix, iy + 1) + (g(ix + 1, iy + 1) - g(ix, iy + 1)) * sx;
        return a + (b - a) * sy;
    }
};

std::vector<uint8_t> parchment_picture() {
    const Palette& pal = game_palette();
    const ValueNoise coarse(64, 0x9A2C0001u), fine(12, 0x9A2C0002u), grain(3, 0x9A2C0003u);
    std::vector<uint8_t> out(size_t(kWide * kHigh));
    for (int y = 0; y < kHigh; ++y) {
        for (int x = 0; x < kWide; ++x) {
            // Brightness 0..1: mottling, grain and the darkened edges.
            const float edge_x = std::min(x, kWide - 1 - x) / 60.0f, edge_y = std::min(y, kHigh - 1 - y) / 50.0f;
            const float edge = std::min(1.0f, std::min(edge_x, edge_y));
            float light = 0.55f + 0.25f * coarse.at(x, y) + 0.12f * fine.at(x, y) + 0.08f * grain.at(x, y);
            light *= 0.45f + 0.55f * edge;
            // The frame line around the map area.
            const bool frame_x = (x == 146 || x == 493) && y >= 52 && y <= 399 - 1;
            const bool frame_y = (y == 52 || y == 399) && x >= 146 && x <= 493;
            if ((frame_x || frame_y) && y < kHigh) light *= 0.55f;
            // A compass rose at the lower left.
            const float dx = float(x - 75), dy = float(y - 330);
            const float r = std::sqrt(dx * dx + dy * dy);
            if ((r > 38 && r < 40.5f) || (r < 38 && (std::fabs(dx) < 1.2f || std::fabs(dy) < 1.2f)))
                light *= 0.6f;
            const float l = std::clamp(light, 0.0f, 1.0f);
            const int red = int(20 + 38 * l), green = int(14 + 36 * l), blue = int(6 + 24 * l);
            out[size_t(y * kWide + x)] = nearest_colour(pal, std::min(red, 63), std::min(green, 63), std::min(blue, 63));
        }
    }
    return out;
}

bool write_parchment(const Context& ctx) {
    const auto data = ctx.installed / "DATA";
    const std::vector<uint8_t> high = parchment_picture();
    std::vector<uint8_t> low(size_t(320 * 200));
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) low[size_t(y * 320 + x)] = high[size_t(2 * y * kWide + 2 * x)];
    return write_file(data / "gmaphi.raw", high) && write_file(data / "gmap.raw", low);
}

} // namespace
} // namespace mkdata

MKDATA_WRITER("parchment", mkdata::write_parchment);
