// The front end's look: LDATA\FRONT.PAL (the game palette, 768 bytes of 6-bit colours: the
// front-end fonts and pictures use its ramps), LDATA\FRONT.RAW (the 640 x 480 background,
// 307,200 palette indices, row by row) and the front-end sheet LDATA\FRONTBIT.DAT / .TAB.
//
// The sheet's records are fixed indices that the front end's drawing names; their sizes make
// the menus' layout fit:
//   0 empty; 1 the pointer (an arrow, hot spot top-left)
//   2..16 button pieces, five looks of (left 124, middle 124, right 123) x 46: base 14 at rest,
//         bases 11, 8, 5, 2 glowing ever brighter (the hover pulse)
//   21..24 the four players' shields (20 x 20)
//   frame rows, each of six pieces (left 9, four middles 108, right 9): 25..30 top (13 high),
//         33..38 short body (22: one unit), 40..45 tall body (66: three units), 47..52 bottom
//         (13); the scroll column (26 wide): 31 the up arrow (26 x 14; 32 lit), 39 short and
//         46 tall column pieces, 53 the down arrow (54 lit)
//   55..60 value box (left 12, four middles 100, right 12) x 26
//   71..73 and 80..82 long header strips (20, 100, 20) x 26; 74..77 header strips (74 left 20,
//         75 middle 100, 77 a middle with a notch, 76 right 20) x 26
//   78 the slider knob and list thumb (16 x 24; 91 held); 83..85, 87 the alliance grid cells
//   89 the music icon, 90 the sound-effect icon (36 x 32); 92..94 the slider track (40, 110,
//   40) x 32. Every other record is a small plain tile.
#include "tools/mkdata/gui_art.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/palette.h"
#include "tools/mkdata/sprites.h"

#include <cstdio>
#include <cstdlib>

namespace mkdata {
namespace {

constexpr uint8_t kFeClear = 255; // the sheet's see-through index
constexpr int kFeRecords = 100;
constexpr int kFeWidth = 640, kFeHeight = 480;

// A small deterministic noise value 0..n-1 of a position.
int fe_noise(int x, int y, int n) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<int>((h ^ (h >> 16)) % static_cast<unsigned>(n));
}

// ---- The background ---------------------------------------------------------------------------

// A cavern: dark rock fading into the deep, stalactites along the top, a glow of lava along the
// bottom and two braziers on the side walls.
Canvas fe_background() {
    Canvas c(kFeWidth, kFeHeight, 0);
    for (int y = 0; y < kFeHeight; ++y)
        for (int x = 0; x < kFeWidth; ++x) {
            // Rock lit from the middle, darker towards the sides.
            const int dx = std::abs(x - kFeWidth / 2);
            int shade = 6 - dx / 90 + fe_noise(x / 3, y / 3, 3) - 1;
            // Cracks: thin darker veins.
            if ((fe_noise(x / 24, y / 16, 7) == 0) && ((x + y * 3) % 29 < 2)) shade -= 2;
            c.set(x, y, gui_shade(kRock, shade));
        }
    // Stalactites hanging from the roof.
    for (int k = 0; k < 24; ++k) {
        const int x0 = 8 + k * 27 + fe_noise(k, 1, 12);
        const int len = 20 + fe_noise(k, 2, 50);
        const int w = 8 + fe_noise(k, 3, 8);
        for (int y = 0; y < len; ++y) {
            const int half = w * (len - y) / len / 2;
            for (int x = x0 - half; x <= x0 + half; ++x) c.set(x, y, gui_shade(kRock, 3 + (x - x0 + half) * 4 / (2 * half + 1)));
        }
    }
    // Lava glow along the floor.
    for (int y = kFeHeight - 40; y < kFeHeight; ++y)
        for (int x = 0; x < kFeWidth; ++x) {
            const int depth = y - (kFeHeight - 40);
            const int wave = (fe_noise(x / 8, 0, 6) + depth) / 4;
            if (depth + fe_noise(x, y, 4) > 10) c.set(x, y, gui_shade(kLava, 4 + wave));
        }
    // Braziers on the walls: a bowl with a flame.
    for (int side = 0; side < 2; ++side) {
        const int bx = side == 0 ? 40 : kFeWidth - 40;
        const int by = 250;
        c.fill_rect(bx - 14, by, 28, 8, gui_shade(kGold, 6));
        c.fill_rect(bx - 3, by + 8, 6, 30, gui_shade(kGold, 4));
        for (int r = 14; r > 0; r -= 2) gui_disc(c, bx, by - 8 - (14 - r), r / 2 + 2, gui_shade(kOrange, 16 - r));
        gui_disc(c, bx, by - 10, 3, gui_shade(kYellow, 14));
    }
    return c;
}

// ---- The sheet --------------------------------------------------------------------------------

// The pointer: a gold arrow with a dark edge, its tip at the top-left corner.
Canvas fe_pointer() {
    Canvas c(16, 22, kFeClear);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x <= y * 10 / 16; ++x) c.set(x, y, gui_shade(kGold, x == 0 || x == y * 10 / 16 ? 3 : 13 - y / 3));
    for (int y = 12; y < 22; ++y) c.fill_rect(4 + (y - 12) / 3, y, 4, 1, gui_shade(kGold, y == 21 ? 3 : 10));
    return c;
}

// A button piece: carved stone with a gold rim; the rim glows with `glow` 0..4. `which`: 0 left
// (rounded end), 1 middle, 2 right (rounded end).
Canvas fe_button_piece(int which, int glow) {
    const int w = which == 2 ? 123 : 124, h = 46;
    Canvas c(w, h, kFeClear);
    gui_stone(c, 0, 4, w, h - 8, 7);
    const uint8_t rim = glow > 0 ? gui_shade(kYellow, 8 + glow * 2) : gui_shade(kGold, 10);
    const uint8_t rim_dark = glow > 0 ? gui_shade(kOrange, 8 + glow) : gui_shade(kGold, 6);
    c.fill_rect(0, 1, w, 3, rim);
    c.fill_rect(0, h - 4, w, 3, rim_dark);
    // A dark inlay for the text.
    c.fill_rect(0, 9, w, h - 18, gui_shade(kNight, 2 + glow));
    if (which != 1) {
        const int r = h / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < r; ++x) {
                const int dx = r - 1 - x, dy = y - r;
                const int px = which == 0 ? x : w - 1 - x;
                const int d = dx * dx + dy * dy;
                if (d > (r - 1) * (r - 1)) c.set(px, y, kFeClear);
                else if (d > (r - 4) * (r - 4)) c.set(px, y, y < r ? rim : rim_dark);
                else if (d > (r - 9) * (r - 9)) c.set(px, y, gui_shade(kRock, 7 + fe_noise(px, y, 3)));
            }
        // A gem in the end.
        gui_disc(c, which == 0 ? 14 : w - 15, r, 5, gui_shade(kRed, 9 + glow));
        gui_disc(c, which == 0 ? 13 : w - 16, r - 1, 2, gui_shade(kRed, 14));
    }
    return c;
}

// A frame piece of a row: `kind` 0 top, 1 body, 2 bottom; `col` 0 left, 1 middle, 2 right; `w`
// x `h`. The border is gold-edged stone; the inside a dark well for text.
Canvas fe_frame_piece(int kind, int col, int w, int h) {
    Canvas c(w, h, kFeClear);
    c.fill_rect(0, 0, w, h, gui_shade(kNight, 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (fe_noise(x + col * 7, y + kind * 13, 9) == 0) c.set(x, y, gui_shade(kNight, 5));
    if (kind == 0) {
        gui_stone(c, 0, 0, w, 9, 8);
        c.fill_rect(0, 0, w, 1, gui_shade(kGold, 13));
        c.fill_rect(0, 8, w, 1, gui_shade(kGold, 6));
    }
    if (kind == 2) {
        gui_stone(c, 0, h - 9, w, 9, 7);
        c.fill_rect(0, h - 9, w, 1, gui_shade(kGold, 12));
        c.fill_rect(0, h - 1, w, 1, gui_shade(kGold, 5));
    }
    if (col == 0) {
        gui_stone(c, 0, 0, 9, h, 8);
        c.fill_rect(0, 0, 1, h, gui_shade(kGold, 13));
        c.fill_rect(8, kind == 0 ? 8 : 0, 1, kind == 2 ? h - 8 : h - (kind == 0 ? 8 : 0), gui_shade(kGold, 6));
    }
    if (col == 2) {
        gui_stone(c, w - 9, 0, 9, h, 7);
        c.fill_rect(w - 1, 0, 1, h, gui_shade(kGold, 5));
        c.fill_rect(w - 9, kind == 0 ? 8 : 0, 1, kind == 2 ? h - 8 : h - (kind == 0 ? 8 : 0), gui_shade(kGold, 12));
    }
    return c;
}

// A piece of the scroll column (26 wide): a groove between gold rails.
Canvas fe_column_piece(int h) {
    Canvas c(26, h, kFeClear);
    gui_stone(c, 0, 0, 26, h, 6);
    c.fill_rect(8, 0, 10, h, gui_shade(kNight, 2));
    c.fill_rect(7, 0, 1, h, gui_shade(kGold, 7));
    c.fill_rect(18, 0, 1, h, gui_shade(kGold, 11));
    c.fill_rect(25, 0, 1, h, gui_shade(kGold, 5));
    return c;
}

// A scroll arrow (26 x 14) pointing up or down, lit when hovered.
Canvas fe_arrow(bool up, bool lit) {
    Canvas c(26, 14, kFeClear);
    gui_bevel(c, 0, 0, 26, 14, kRock, lit ? 10 : 7);
    for (int j = 0; j < 7; ++j) {
        const int y = up ? 3 + j : 10 - j;
        c.fill_rect(13 - j, y, 2 * j + 1, 1, gui_shade(lit ? kYellow : kGold, lit ? 14 : 11));
    }
    return c;
}

// A header strip piece (26 high): a tab of gold-trimmed stone; `end` -1 left, 0 middle, 1 right,
// `notch` a middle with a carved notch.
Canvas fe_strip_piece(int w, int end, bool notch, uint8_t ramp) {
    Canvas c(w, 26, kFeClear);
    gui_stone(c, 0, 0, w, 26, 8);
    c.fill_rect(0, 0, w, 2, gui_shade(ramp, 13));
    c.fill_rect(0, 24, w, 2, gui_shade(ramp, 6));
    c.fill_rect(0, 5, w, 16, gui_shade(kNight, 3));
    if (end != 0)
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 8 - std::min(y, 8); ++x) c.set(end < 0 ? x : w - 1 - x, y, kFeClear);
    if (notch) gui_shape(c, w / 2 - 6, 7, 12, 12, GuiShape::diamond, ramp);
    return c;
}

// A value box piece (26 high).
Canvas fe_value_piece(int w, int end) {
    Canvas c(w, 26, kFeClear);
    c.fill_rect(0, 0, w, 26, gui_shade(kNight, 2));
    c.fill_rect(0, 0, w, 2, gui_shade(kGold, 7));
    c.fill_rect(0, 24, w, 2, gui_shade(kGold, 12));
    if (end < 0) c.fill_rect(0, 0, 2, 26, gui_shade(kGold, 7));
    if (end > 0) c.fill_rect(w - 2, 0, 2, 26, gui_shade(kGold, 12));
    return c;
}

// The knob (16 x 24): a gold gem, redder while held.
Canvas fe_knob(bool held) {
    Canvas c(16, 24, kFeClear);
    gui_bevel(c, 0, 0, 16, 24, held ? kOrange : kGold, held ? 9 : 8);
    gui_shape(c, 2, 6, 12, 12, GuiShape::diamond, held ? kRed : kYellow);
    return c;
}

// A slider track piece (32 high): a dark groove; the ends rounded.
Canvas fe_track_piece(int w, int end) {
    Canvas c(w, 32, kFeClear);
    gui_stone(c, 0, 6, w, 20, 7);
    c.fill_rect(0, 12, w, 8, gui_shade(kNight, 2));
    c.fill_rect(0, 12, w, 1, gui_shade(kRock, 3));
    c.fill_rect(0, 19, w, 1, gui_shade(kGold, 10));
    c.fill_rect(0, 6, w, 1, gui_shade(kGold, 12));
    c.fill_rect(0, 25, w, 1, gui_shade(kGold, 6));
    if (end != 0) gui_disc(c, end < 0 ? 10 : w - 11, 16, 6, gui_shade(kRed, 10));
    return c;
}

// A player's shield (20 x 20) in the player's colour.
Canvas fe_player_shield(int player) {
    static const uint8_t kRamps[4] = {kRed, kBlue, kGreen, kYellow};
    Canvas c(20, 20, kFeClear);
    c.fill_rect(2, 1, 16, 10, gui_shade(kRamps[player], 10));
    for (int j = 0; j < 8; ++j) c.fill_rect(2 + j, 11 + j, 16 - 2 * j, 1, gui_shade(kRamps[player], 9));
    c.fill_rect(2, 1, 16, 2, gui_shade(kGold, 13));
    c.fill_rect(9, 3, 2, 12, gui_shade(kGold, 12));
    return c;
}

// An alliance grid cell (24 x 24): 83, 84, 85 the grid's looks, 87 a cell marked allied.
Canvas fe_grid_cell(int n) {
    Canvas c(24, 24, kFeClear);
    gui_bevel(c, 0, 0, 24, 24, kRock, n == 85 ? 5 : 7);
    if (n == 87) gui_shape(c, 4, 4, 16, 16, GuiShape::disc, kGreen);
    if (n == 83) gui_shape(c, 6, 6, 12, 12, GuiShape::diamond, kGold);
    return c;
}

// The sound icons (36 x 32): a speaker with waves (sound effects) and a note (music).
Canvas fe_sound_icon(bool music) {
    Canvas c(36, 32, kFeClear);
    const uint8_t ink = gui_shade(kGold, 13), dark = gui_shade(kGold, 6);
    if (music) {
        gui_disc(c, 10, 24, 5, ink);
        gui_disc(c, 26, 20, 5, ink);
        c.fill_rect(14, 4, 2, 20, ink);
        c.fill_rect(30, 2, 2, 18, ink);
        gui_thick_line(c, 15, 5, 31, 2, 3, dark);
    } else {
        c.fill_rect(3, 11, 7, 10, ink);
        for (int j = 0; j < 8; ++j) c.fill_rect(10, 11 - j, 2 + j, 10 + 2 * j, ink);
        for (int r = 0; r < 3; ++r)
            for (int a = -5 - 2 * r; a <= 5 + 2 * r; ++a) c.set(24 + 4 * r - std::abs(a) / 3, 16 + a, dark);
    }
    return c;
}

// A spare record: a small plain tile.
Canvas fe_tile() {
    Canvas c(16, 16, kFeClear);
    gui_bevel(c, 0, 0, 16, 16, kRock, 7);
    return c;
}

SpriteSheet fe_sheet() {
    SpriteSheet sheet;
    auto add = [&](const Canvas& c) { sheet.add(c, kFeClear); };
    for (int n = 0; n < kFeRecords; ++n) {
        if (n == 0) {
            sheet.add_empty();
        } else if (n == 1) {
            add(fe_pointer());
        } else if (n >= 2 && n <= 16) {
            add(fe_button_piece((n - 2) % 3, (14 - (n - 2) / 3 * 3 - 2) / 3));
        } else if (n >= 21 && n <= 24) {
            add(fe_player_shield(n - 21));
        } else if ((n >= 25 && n <= 30) || (n >= 33 && n <= 38) || (n >= 40 && n <= 45) || (n >= 47 && n <= 52)) {
            const int first = n <= 30 ? 25 : n <= 38 ? 33 : n <= 45 ? 40 : 47;
            const int kind = first == 25 ? 0 : first == 47 ? 2 : 1;
            const int h = first == 33 ? 22 : first == 40 ? 66 : 13;
            const int i = n - first;
            add(fe_frame_piece(kind, i == 0 ? 0 : i == 5 ? 2 : 1, i == 0 || i == 5 ? 9 : 108, h));
        } else if (n == 31 || n == 32) {
            add(fe_arrow(true, n == 32));
        } else if (n == 53 || n == 54) {
            add(fe_arrow(false, n == 54));
        } else if (n == 39) {
            add(fe_column_piece(22));
        } else if (n == 46) {
            add(fe_column_piece(66));
        } else if (n >= 55 && n <= 60) {
            add(fe_value_piece(n == 55 || n == 60 ? 12 : 100, n == 55 ? -1 : n == 60 ? 1 : 0));
        } else if ((n >= 71 && n <= 73) || (n >= 80 && n <= 82)) {
            const int i = n <= 73 ? n - 71 : n - 80;
            add(fe_strip_piece(i == 1 ? 100 : 20, i - 1, false, n <= 73 ? kGold : kCyan));
        } else if (n >= 74 && n <= 77) {
            add(fe_strip_piece(n == 74 || n == 76 ? 20 : 100, n == 74 ? -1 : n == 76 ? 1 : 0, n == 77, kGold));
        } else if (n == 78 || n == 91) {
            add(fe_knob(n == 91));
        } else if (n >= 83 && n <= 88 && n != 86 && n != 88) {
            add(fe_grid_cell(n));
        } else if (n == 89 || n == 90) {
            add(fe_sound_icon(n == 89));
        } else if (n >= 92 && n <= 94) {
            add(fe_track_piece(n == 93 ? 110 : 40, n == 92 ? -1 : n == 94 ? 1 : 0));
        } else {
            add(fe_tile());
        }
    }
    return sheet;
}

bool write_frontend(const Context& ctx) {
    const Palette& pal = game_palette();
    if (!write_file(ctx.installed / "LDATA" / "FRONT.PAL", pal.data(), pal.size())) return false;
    const Canvas background = fe_background();
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(kFeWidth) * kFeHeight);
    for (int y = 0; y < kFeHeight; ++y) raw.insert(raw.end(), background.row(y), background.row(y) + kFeWidth);
    if (!write_file(ctx.installed / "LDATA" / "FRONT.RAW", raw)) return false;
    const SpriteSheet sheet = fe_sheet();
    if (sheet.count() != kFeRecords) {
        std::fprintf(stderr, "mkdata: the front-end sheet has %zu records\n", sheet.count());
        return false;
    }
    return sheet.write(ctx.installed / "LDATA" / "FRONTBIT.DAT", ctx.installed / "LDATA" / "FRONTBIT.TAB");
}

} // namespace

MKDATA_WRITER("frontend", write_frontend);

} // namespace mkdata
