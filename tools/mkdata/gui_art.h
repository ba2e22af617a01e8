// Drawing helpers shared by the data set's interface pictures (the in-game GUI sheets and the
// front end's sheet and background): shades of the game palette's ramps, bevelled tiles, speckled
// stone, simple pictograms, thick lines and discs, all drawn into a Canvas.
#pragma once

#include "tools/mkdata/palette.h"
#include "tools/mkdata/sprites.h"

#include <algorithm>
#include <cstdlib>

namespace mkdata {

// Shade 1..15 of a ramp.
inline uint8_t gui_shade(uint8_t ramp, int shade) {
    return static_cast<uint8_t>(ramp + std::clamp(shade, 1, 15));
}

// A bevelled tile: light top and left edges, dark bottom and right edges.
inline void gui_bevel(Canvas& c, int x, int y, int w, int h, uint8_t ramp, int face) {
    c.fill_rect(x, y, w, h, gui_shade(ramp, face));
    c.fill_rect(x, y, w, 2, gui_shade(ramp, face + 5));
    c.fill_rect(x, y, 2, h, gui_shade(ramp, face + 4));
    c.fill_rect(x, y + h - 2, w, 2, gui_shade(ramp, face - 4));
    c.fill_rect(x + w - 2, y, 2, h, gui_shade(ramp, face - 5));
}

// Grey stone with a speckle (deterministic in the position).
inline void gui_stone(Canvas& c, int x, int y, int w, int h, int base) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int n = ((x + i) * 7 + (y + j) * 13 + ((x + i) ^ (y + j))) % 5;
            c.set(x + i, y + j, gui_shade(kRock, base + n - 2));
        }
}

// Simple pictograms, filled in one colour ramp, inside a w x h box at (x, y).
enum class GuiShape { disc, diamond, square, triangle };

inline void gui_shape(Canvas& c, int x, int y, int w, int h, GuiShape shape, uint8_t ramp) {
    const int cx = x + w / 2, cy = y + h / 2, r = std::max(2, std::min(w, h) / 2 - 1);
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i) {
            bool in = false;
            switch (shape) {
            case GuiShape::disc: in = i * i + j * j <= r * r; break;
            case GuiShape::diamond: in = std::abs(i) + std::abs(j) <= r; break;
            case GuiShape::square: in = std::abs(i) <= r * 3 / 4 && std::abs(j) <= r * 3 / 4; break;
            case GuiShape::triangle: in = j >= -r && std::abs(i) * 2 <= (j + r); break;
            }
            if (!in) continue;
            const int shade = 13 - (i + j + 2 * r) * 8 / (4 * r + 1);
            c.set(cx + i, cy + j, gui_shade(ramp, shade));
        }
}

// A line `t` pixels thick from (x0, y0) to (x1, y1).
inline void gui_thick_line(Canvas& c, int x0, int y0, int x1, int y1, int t, uint8_t colour) {
    const int steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
    for (int i = 0; i <= steps; ++i)
        c.fill_rect(x0 + (x1 - x0) * i / steps - t / 2, y0 + (y1 - y0) * i / steps - t / 2, t, t, colour);
}

// A filled disc of radius r at (cx, cy) in one colour.
inline void gui_disc(Canvas& c, int cx, int cy, int r, uint8_t colour) {
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i)
            if (i * i + j * j <= r * r) c.set(cx + i, cy + j, colour);
}

} // namespace mkdata
