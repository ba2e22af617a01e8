// The map screens' pictures: for every map number m (0 the network map, 1..21 one per campaign
// level, showing the land as it stands when that level is the next to play):
//   LDATA\VLMAPmm.RAW  the land, 1280 x 960 palette indices row by row (RNC packed when shorter);
//   LDATA\VLWINDmm.DAT the frame in front of it, 960 x 720: 720 u32 row offsets counted from the
//                      end of the table, then per row runs of u32 n + n pixel bytes and u32 m
//                      (a see-through gap of m pixels), alternately, reaching x 960;
//   LDATA\VLMAPmm.PAL  the map's palette (the game palette, 768 bytes of 6-bit colours).
// And the campaign map's flag sheet LDATA\VLFLAG00.DAT / .TAB, fixed records the map names:
//   0 empty; 1 the pointer (hot spot top-left); 2..5 the flag of levels 1..5 (four frames of
//   a waving banner), 6..9 the same lit (the pointer on it); 10..13 and 14..17 the flag of later
//   levels; 18..21, 22..25 a bonus level's flag; 26..29, 30..33 the full-moon level's flag;
//   34 the moon shown near full moon. Level flags are 24 x 32, bonus flags 18 x 24, all drawn
//   with their bottom-left corner at the map's flag point.
//
// The land: a continent in a dark sea, split into one region per campaign level (each point
// belongs to the nearest level's centre), paths joining the levels in campaign order, each
// level's number by its centre. Regions of levels already won are the keeper's (dark red
// earth), the rest green; the region to play next is lit.
#include "tools/mkdata/fonts.h"
#include "tools/mkdata/gui_art.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/palette.h"
#include "tools/mkdata/sprites.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace mkdata {
namespace {

constexpr int kCmWidth = 1280, kCmHeight = 960;
constexpr int kCmWindowWidth = 960, kCmWindowHeight = 720;
constexpr int kCmMaps = 21;
constexpr uint8_t kCmClear = 255;

struct CmPoint {
    int x, y;
};
// Each level's centre and flag point, index = level number (0 unused).
constexpr CmPoint kCmCentres[21] = {
    {0, 0},     {808, 546}, {927, 524}, {966, 704}, {838, 682}, {717, 617}, {590, 748},
    {469, 688}, {519, 577}, {459, 518}, {403, 458}, {453, 379}, {559, 475}, {651, 550},
    {694, 483}, {558, 397}, {686, 415}, {852, 445}, {929, 357}, {656, 318}, {601, 242},
};

int cm_noise(int x, int y, int n) {
    unsigned h = static_cast<unsigned>(x) * 2246822519u + static_cast<unsigned>(y) * 3266489917u + 374761393u;
    h = (h ^ (h >> 15)) * 668265263u;
    return static_cast<int>((h ^ (h >> 13)) % static_cast<unsigned>(n));
}

// Smooth value noise 0..255 on a grid of `cell` pixels.
int cm_smooth(int x, int y, int cell) {
    const int gx = x / cell, gy = y / cell, fx = x % cell, fy = y % cell;
    const auto at = [](int i, int j) { return cm_noise(i, j * 7 + 3, 256); };
    const int top = at(gx, gy) * (cell - fx) + at(gx + 1, gy) * fx;
    const int bottom = at(gx, gy + 1) * (cell - fx) + at(gx + 1, gy + 1) * fx;
    return (top * (cell - fy) + bottom * fy) / (cell * cell);
}

// The level whose region holds the point (the nearest centre), and whether it is land.
int cm_region(int x, int y, bool* land) {
    int best = 1;
    long best_d = -1;
    for (int level = 1; level <= 20; ++level) {
        const long dx = x - kCmCentres[level].x, dy = y - kCmCentres[level].y;
        const long d = dx * dx + dy * dy;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = level;
        }
    }
    const double ex = (x - 665.0) / 470.0, ey = (y - 495.0) / 360.0;
    const double coast = 1.0 + (cm_smooth(x, y, 48) - 128) / 700.0 + (cm_smooth(x, y, 12) - 128) / 2400.0;
    *land = ex * ex + ey * ey < coast * coast || best_d < 95L * 95L;
    return best;
}

Canvas cm_land(int map) {
    Canvas c(kCmWidth, kCmHeight, 0);
    static int region[kCmHeight][kCmWidth];
    static bool land[kCmHeight][kCmWidth];
    for (int y = 0; y < kCmHeight; ++y)
        for (int x = 0; x < kCmWidth; ++x) region[y][x] = cm_region(x, y, &land[y][x]);
    for (int y = 0; y < kCmHeight; ++y)
        for (int x = 0; x < kCmWidth; ++x) {
            const int hill = cm_smooth(x, y, 24) / 32 + cm_noise(x / 2, y / 2, 3) - 1;
            if (!land[y][x]) {
                const int wave = cm_smooth(x, y * 3, 20) / 64;
                c.set(x, y, gui_shade(kWater, 3 + wave + ((x + y / 3) % 37 == 0 ? 3 : 0)));
                continue;
            }
            const int level = region[y][x];
            uint8_t colour;
            if (map >= 1 && level < map)
                colour = gui_shade(kRed, 3 + hill); // the keeper's land
            else if (level == map)
                colour = gui_shade(kGreen, 7 + hill); // the land to take next
            else
                colour = gui_shade(kDarkGreen, 5 + hill);
            // Region borders and the coast.
            const bool border = (x + 1 < kCmWidth && (region[y][x + 1] != level || !land[y][x + 1])) ||
                                (y + 1 < kCmHeight && (region[y + 1][x] != level || !land[y + 1][x])) ||
                                (x > 0 && !land[y][x - 1]) || (y > 0 && !land[y - 1][x]);
            if (border) colour = gui_shade(kEarth, 3);
            c.set(x, y, colour);
        }
    // Paths in campaign order.
    for (int level = 1; level < 20; ++level) {
        const CmPoint a = kCmCentres[level], b = kCmCentres[level + 1];
        const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        for (int i = 0; i <= steps; i += 6)
            c.fill_rect(a.x + (b.x - a.x) * i / steps - 1, a.y + (b.y - a.y) * i / steps - 1, 3, 3,
                        gui_shade(kGold, map >= 1 && level + 1 < map ? 12 : 7));
    }
    // Each level's place and number.
    for (int level = 1; level <= 20; ++level) {
        const CmPoint p = kCmCentres[level];
        gui_disc(c, p.x, p.y, 5, gui_shade(kGrey, 2));
        gui_disc(c, p.x, p.y, 3, gui_shade(map >= 1 && level < map ? kRed : kYellow, 12));
        draw_text_centred(c, p.x, p.y + 8, std::to_string(level), gui_shade(kYellow, 14), 1);
    }
    return c;
}

// The frame: carved rock round the edge of the window with jagged inner edges; see-through
// inside.
std::vector<uint8_t> cm_window() {
    Canvas c(kCmWindowWidth, kCmWindowHeight, kCmClear);
    for (int y = 0; y < kCmWindowHeight; ++y)
        for (int x = 0; x < kCmWindowWidth; ++x) {
            const int edge = std::min({x, y, kCmWindowWidth - 1 - x, kCmWindowHeight - 1 - y});
            const int depth = 18 + cm_smooth(x + y, x - y + 2000, 16) / 20;
            if (edge >= depth) continue;
            const int shade = edge >= depth - 2 ? 2 : 4 + cm_noise(x / 3, y / 3, 4) + (edge < 3 ? 4 : 0);
            c.set(x, y, gui_shade(kRock, shade));
        }
    std::vector<uint8_t> table(static_cast<size_t>(kCmWindowHeight) * 4), rows;
    const auto put_u32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (int y = 0; y < kCmWindowHeight; ++y) {
        const uint32_t offset = static_cast<uint32_t>(rows.size());
        for (int i = 0; i < 4; ++i) table[static_cast<size_t>(y) * 4 + i] = static_cast<uint8_t>(offset >> (8 * i));
        int x = 0;
        while (x < kCmWindowWidth) {
            int n = 0;
            while (x + n < kCmWindowWidth && c.get(x + n, y) != kCmClear) ++n;
            put_u32(rows, static_cast<uint32_t>(n));
            for (int i = 0; i < n; ++i) rows.push_back(c.get(x + i, y));
            x += n;
            int m = 0;
            while (x + m < kCmWindowWidth && c.get(x + m, y) == kCmClear) ++m;
            // The last gap reaches the row's end.
            put_u32(rows, static_cast<uint32_t>(m));
            x += m;
        }
    }
    table.insert(table.end(), rows.begin(), rows.end());
    return table;
}

// A flag: a pole and a banner waving by the frame.
Canvas cm_flag(int w, int h, uint8_t ramp, int frame, bool lit) {
    Canvas c(w, h, kCmClear);
    c.fill_rect(1, 0, 2, h, gui_shade(kGrey, lit ? 14 : 10));
    const int banner_w = w - 4, banner_h = h / 2;
    for (int x = 0; x < banner_w; ++x) {
        const int lift = static_cast<int>(std::lround(2.0 * std::sin((x + frame * 3) * 0.5)));
        for (int y = 0; y < banner_h; ++y)
            c.set(3 + x, 2 + y + lift, gui_shade(ramp, (lit ? 11 : 7) + (y == 0 ? 3 : 0) - (x + frame) % 5 / 3));
    }
    c.fill_rect(0, h - 2, 5, 2, gui_shade(kEarth, 5));
    return c;
}

Canvas cm_pointer() {
    Canvas c(16, 22, kCmClear);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x <= y * 10 / 16; ++x) c.set(x, y, gui_shade(kYellow, x == 0 || x == y * 10 / 16 ? 4 : 13 - y / 3));
    for (int y = 12; y < 22; ++y) c.fill_rect(4 + (y - 12) / 3, y, 4, 1, gui_shade(kYellow, y == 21 ? 4 : 10));
    return c;
}

Canvas cm_moon() {
    Canvas c(24, 24, kCmClear);
    gui_disc(c, 12, 12, 11, gui_shade(kGrey, 14));
    gui_disc(c, 8, 9, 3, gui_shade(kGrey, 11));
    gui_disc(c, 15, 15, 2, gui_shade(kGrey, 11));
    return c;
}

SpriteSheet cm_flag_sheet() {
    SpriteSheet sheet;
    sheet.add_empty();
    sheet.add(cm_pointer(), kCmClear);
    struct Kind {
        int w, h;
        uint8_t ramp;
    };
    const Kind kinds[4] = {{24, 32, kRed}, {24, 32, kPurple}, {18, 24, kGold}, {18, 24, kCyan}};
    for (const Kind& k : kinds)
        for (int lit = 0; lit < 2; ++lit)
            for (int frame = 0; frame < 4; ++frame) sheet.add(cm_flag(k.w, k.h, k.ramp, frame, lit != 0), kCmClear);
    sheet.add(cm_moon(), kCmClear);
    return sheet;
}

bool write_campaign_map(const Context& ctx) {
    const Palette& pal = game_palette();
    const std::filesystem::path ldata = ctx.installed / "LDATA";
    const std::vector<uint8_t> window = cm_window();
    for (int map = 0; map <= kCmMaps; ++map) {
        char name[32];
        const Canvas land = cm_land(map);
        std::vector<uint8_t> raw;
        raw.reserve(static_cast<size_t>(kCmWidth) * kCmHeight);
        for (int y = 0; y < kCmHeight; ++y) raw.insert(raw.end(), land.row(y), land.row(y) + kCmWidth);
        std::snprintf(name, sizeof name, "VLMAP%02d.RAW", map);
        if (!write_packed(ldata / name, raw)) return false;
        std::snprintf(name, sizeof name, "VLMAP%02d.PAL", map);
        if (!write_file(ldata / name, pal.data(), pal.size())) return false;
        std::snprintf(name, sizeof name, "VLWIND%02d.DAT", map);
        if (!write_file(ldata / name, window)) return false;
    }
    const SpriteSheet sheet = cm_flag_sheet();
    if (sheet.count() != 35) {
        std::fprintf(stderr, "mkdata: the flag sheet has %zu records\n", sheet.count());
        return false;
    }
    return sheet.write(ldata / "VLFLAG00.DAT", ldata / "VLFLAG00.TAB");
}

} // namespace

MKDATA_WRITER("campaign_map", write_campaign_map);

} // namespace mkdata
