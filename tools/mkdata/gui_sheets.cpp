// The in-game interface sheets: data\gui (hi-res guihi), data\gui2-0-0 (hi-res gui2-0-1) and
// the 64 x 64 panel texture data\slab0-0.dat (hi-res slab0-1.dat).
//
// Every picture is drawn once at the size it takes on the 640 x 400 game screen (one pixel a
// unit: the hi-res sheets) and halved for the 320 x 200 sheets. The look: carved grey stone
// with gold trim for bars, frames and dialogs; bevelled tiles for buttons, each kind of icon
// told apart by its colour, its shape and a short label.
#include "tools/mkdata/fonts.h"
#include "tools/mkdata/gui_art.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/palette.h"
#include "tools/mkdata/sprites.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace mkdata {

// The side panel's own pictures (panmap.cpp); false for other numbers.
bool panmap_gui2_picture(int n, Canvas* out);

namespace {

constexpr uint8_t kGuiClear = 255;
constexpr int kGuiSheetCount = 256;  // records of gui / guihi
constexpr int kGui2SheetCount = 516; // records of gui2-0-0 / gui2-0-1 (514, 515: the panel background)

// A label in the middle of the picture.
void gui_label(Canvas& c, const std::string& text, uint8_t colour) {
    draw_text_centred(c, c.width() / 2, c.height() / 2 - 4, text, colour, 1);
}

// The colour ramps icons cycle through (not the stone grey nor the night ramp).
const uint8_t kGuiIconRamps[] = {kRed, kGreen, kBlue, kGold, kPurple, kCyan, kOrange, kEarth, kLava, kWater, kYellow, kSkin};

// A generic icon of a record number: a bevelled tile of its colour with a shape; the odd
// records (the "other state" of a button pair) are darker.
Canvas gui_icon(int number, int w, int h) {
    Canvas c(w, h, kGuiClear);
    const int pair = number / 2;
    const uint8_t ramp = kGuiIconRamps[pair % 12];
    const bool other = number % 2 != 0;
    gui_bevel(c, 0, 0, w, h, kRock, other ? 5 : 7);
    gui_shape(c, 3, 3, w - 6, h - 6, static_cast<GuiShape>((pair / 12) % 4), ramp);
    if (other) c.fill_rect(2, h - 4, w - 4, 2, gui_shade(kGold, 12));
    return c;
}

// A picture at half size for the 320 x 200 sheets: each 2 x 2 block takes its top-left pixel,
// unless that is clear and another is not.
Canvas gui_halve(const Canvas& c) {
    const int w = std::max(1, c.width() / 2), h = std::max(1, c.height() / 2);
    Canvas out(w, h, kGuiClear);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t p = c.get(2 * x, 2 * y, kGuiClear);
            for (int k = 1; k < 4 && p == kGuiClear; ++k) p = c.get(2 * x + (k & 1), 2 * y + (k >> 1), kGuiClear);
            out.set(x, y, p);
        }
    return out;
}

// ---- gui: bars, frames, dialog buttons -------------------------------------------------------

// A bar piece (32 x 32): stone face with gold rims; the ends rounded.
Canvas gui_bar_piece(int which) {
    Canvas c(32, 32, kGuiClear);
    gui_stone(c, 0, 3, 32, 26, 8);
    c.fill_rect(0, 1, 32, 3, gui_shade(kGold, 12));
    c.fill_rect(0, 28, 32, 3, gui_shade(kGold, 7));
    if (which != 1) {
        // Round the end: clear the corner pixels outside a half disc.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x) {
                const int dx = 15 - x, dy = y - 16;
                const int px = which == 0 ? x : 31 - x;
                if (dx * dx + dy * dy > 15 * 15) c.set(px, y, kGuiClear);
                else if (dx * dx + dy * dy > 12 * 12) c.set(px, y, gui_shade(kGold, which == 0 ? 12 : 8));
            }
    }
    return c;
}

// The slider groove (32 x 12): a dark channel.
Canvas gui_groove_piece(int which) {
    Canvas c(32, 12, kGuiClear);
    c.fill_rect(0, 2, 32, 8, gui_shade(kNight, 2));
    c.fill_rect(0, 2, 32, 1, gui_shade(kRock, 3));
    c.fill_rect(0, 9, 32, 1, gui_shade(kRock, 11));
    if (which == 0) c.fill_rect(0, 2, 2, 8, gui_shade(kRock, 4));
    if (which == 2) c.fill_rect(30, 2, 2, 8, gui_shade(kRock, 10));
    return c;
}

// The pressed rim (left and middle 32 x 44, right 38 x 44): a glow the bar covers but its edge.
Canvas gui_rim_piece(int which) {
    Canvas c(which == 2 ? 38 : 32, 44, kGuiClear);
    c.fill_rect(0, 0, c.width(), 44, gui_shade(kYellow, 12));
    c.fill_rect(0, 2, c.width(), 40, gui_shade(kYellow, 9));
    return c;
}

// The dialog frame pieces: a gold-edged stone border.
Canvas gui_frame_edge(int w, int h, bool horizontal) {
    Canvas c(w, h, kGuiClear);
    gui_stone(c, 0, 0, w, h, 6);
    if (horizontal) {
        c.fill_rect(0, 0, w, 1, gui_shade(kGold, 13));
        c.fill_rect(0, h - 1, w, 1, gui_shade(kGold, 6));
    } else {
        c.fill_rect(0, 0, 1, h, gui_shade(kGold, 13));
        c.fill_rect(w - 1, 0, 1, h, gui_shade(kGold, 6));
    }
    return c;
}

// A corner (size x size) whose border runs along the two outer sides of the corner `which`
// (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right), `thick` wide, with a gold stud.
Canvas gui_frame_corner(int size, int thick, int which) {
    Canvas c(size, size, kGuiClear);
    const bool right = which == 1 || which == 3, bottom = which >= 2;
    const int bx = right ? size - thick : 0, by = bottom ? size - thick : 0;
    gui_stone(c, 0, by, size, thick, 6);
    gui_stone(c, bx, 0, thick, size, 6);
    const int sx = right ? size - thick - 2 : 2, sy = bottom ? size - thick - 2 : 2;
    gui_shape(c, std::max(0, std::min(sx, size - 10)), std::max(0, std::min(sy, size - 10)), 10, 10, GuiShape::diamond,
              kGold);
    return c;
}

// The ornaments of a dialog: a horned bracket of gold (10, on the top) and a claw (11, at the
// bottom), each drawn for the left side and mirrored for the right.
Canvas gui_ornament_top() {
    Canvas c(128, 40, kGuiClear);
    for (int x = 0; x < 60; ++x) {
        const int y = 30 - (x * x) / 130;
        for (int t = 0; t < 5; ++t) c.set(x, y + t, gui_shade(kGold, 14 - t * 2));
    }
    gui_shape(c, 24, 2, 24, 24, GuiShape::diamond, kRed);
    return c;
}
Canvas gui_ornament_bottom() {
    Canvas c(126, 96, kGuiClear);
    for (int y = 0; y < 80; ++y) {
        const int x = (y * y) / 200;
        for (int t = 0; t < 5; ++t) c.set(x + t, y, gui_shade(kGold, 14 - t * 2));
    }
    gui_shape(c, 4, 70, 24, 24, GuiShape::disc, kRed);
    return c;
}

// A dialog button (46 x 64 or 46 x 32): bevelled stone with a label; `pressed` lights it.
Canvas gui_dialog_button(int w, int h, const std::string& label, uint8_t ramp, bool pressed) {
    Canvas c(w, h, kGuiClear);
    gui_bevel(c, 0, 0, w, h, kRock, pressed ? 10 : 7);
    if (h >= 48) gui_shape(c, 8, 6, w - 16, h - 30, GuiShape::disc, ramp);
    draw_text_centred(c, w / 2, h >= 48 ? h - 20 : h / 2 - 4, label, gui_shade(kGold, pressed ? 15 : 13), 1);
    return c;
}

// The tiled box's frame: thin gold-edged pieces (corners 18 x 18, edges 16 x 6 and 6 x 16).
Canvas gui_tiled_corner(int which) {
    return gui_frame_corner(18, 6, which);
}

// A number picture, in the font at twice its size so that the halved sheets keep whole strokes;
// the digits' feet on the picture's last rows.
Canvas gui_digit(int number, int w, int h, uint8_t ramp) {
    Canvas c(w, h, kGuiClear);
    draw_text_centred(c, w / 2, 0, std::to_string(number), gui_shade(ramp, 14), 2);
    return c;
}

// ---- gui: the status flower over a creature in the view ------------------------------------

// The bubble the state and mood icons float in (70): a pale disc with a dark rim and a tail
// pointing down to the creature. The icons are drawn into the same box.
constexpr int kGuiBubble = 36;
constexpr int kGuiBubbleX = 18, kGuiBubbleY = 16;
Canvas gui_flower_bubble() {
    Canvas c(kGuiBubble, kGuiBubble, kGuiClear);
    for (int j = 0; j < 7; ++j) c.fill_rect(kGuiBubbleX - 6 + j, 28 + j, 12 - 2 * j, 1, gui_shade(kNight, 2));
    gui_disc(c, kGuiBubbleX, kGuiBubbleY, 15, gui_shade(kNight, 2));
    gui_disc(c, kGuiBubbleX, kGuiBubbleY, 13, gui_shade(kGrey, 14));
    for (int j = 0; j < 4; ++j) c.fill_rect(kGuiBubbleX - 3 + j, 29 + j, 6 - 2 * j, 1, gui_shade(kGrey, 14));
    return c;
}

// A state or mood icon: a pictogram inside the bubble's disc.
Canvas gui_flower_icon(int n) {
    Canvas c(kGuiBubble, kGuiBubble, kGuiClear);
    const int x = kGuiBubbleX, y = kGuiBubbleY;
    auto text = [&](const char* t, uint8_t ramp) { draw_text_centred(c, x, y - 8, t, gui_shade(ramp, 12), 2); };
    switch (n) {
    case 50: // guarding: a shield
        c.fill_rect(x - 7, y - 8, 14, 9, gui_shade(kBlue, 10));
        gui_shape(c, x - 8, y - 2, 16, 12, GuiShape::triangle, kBlue);
        for (int j = 0; j < 8; ++j) c.fill_rect(x - 7 + j, y + 1 + j, 14 - 2 * j, 1, gui_shade(kBlue, 10));
        c.fill_rect(x - 1, y - 7, 2, 14, gui_shade(kGold, 13));
        break;
    case 51: // fighting: crossed swords
        gui_thick_line(c, x - 8, y - 8, x + 8, y + 8, 3, gui_shade(kGrey, 6));
        gui_thick_line(c, x + 8, y - 8, x - 8, y + 8, 3, gui_shade(kGrey, 6));
        gui_thick_line(c, x + 4, y + 8, x + 8, y + 4, 2, gui_shade(kGold, 12));
        gui_thick_line(c, x - 4, y + 8, x - 8, y + 4, 2, gui_shade(kGold, 12));
        break;
    case 52: // pay: a gold coin
        gui_disc(c, x, y, 10, gui_shade(kGold, 8));
        gui_disc(c, x, y, 8, gui_shade(kGold, 13));
        text("$", kEarth);
        break;
    case 53: // fleeing: two chevrons running away
        for (int k = 0; k < 2; ++k) {
            gui_thick_line(c, x - 8 + 8 * k, y - 7, x - 1 + 8 * k, y, 3, gui_shade(kCyan, 8));
            gui_thick_line(c, x - 1 + 8 * k, y, x - 8 + 8 * k, y + 7, 3, gui_shade(kCyan, 8));
        }
        break;
    case 54: text("Z", kBlue); break;   // sleeping; tired of its lair
    case 55: text("!", kRed); break;    // sulking; annoyed
    case 56: // researching: an open book
        c.fill_rect(x - 10, y - 6, 9, 13, gui_shade(kPurple, 11));
        c.fill_rect(x + 1, y - 6, 9, 13, gui_shade(kPurple, 9));
        for (int r = 0; r < 3; ++r) {
            c.fill_rect(x - 8, y - 3 + 3 * r, 5, 1, gui_shade(kGrey, 14));
            c.fill_rect(x + 3, y - 3 + 3 * r, 5, 1, gui_shade(kGrey, 14));
        }
        break;
    case 57: // training: a dumbbell
        c.fill_rect(x - 8, y - 1, 16, 3, gui_shade(kGrey, 5));
        c.fill_rect(x - 11, y - 6, 5, 13, gui_shade(kGrey, 3));
        c.fill_rect(x + 6, y - 6, 5, 13, gui_shade(kGrey, 3));
        break;
    case 58: // making a lair: a nest
        for (int j = 0; j < 8; ++j) c.fill_rect(x - 10 + j / 2, y + j - 2, 20 - j, 1, gui_shade(kEarth, 8 + (j & 1) * 3));
        gui_disc(c, x - 3, y - 4, 3, gui_shade(kGrey, 14));
        gui_disc(c, x + 3, y - 4, 3, gui_shade(kGrey, 12));
        break;
    case 59: // eating; hungry: a drumstick
        gui_disc(c, x - 3, y - 3, 7, gui_shade(kOrange, 9));
        gui_thick_line(c, x + 2, y + 2, x + 8, y + 8, 3, gui_shade(kGrey, 14));
        gui_disc(c, x + 9, y + 9, 2, gui_shade(kGrey, 14));
        break;
    case 61: // leaving: an arrow out
        gui_thick_line(c, x - 8, y + 7, x + 6, y - 7, 3, gui_shade(kOrange, 10));
        c.fill_rect(x - 1, y - 9, 9, 3, gui_shade(kOrange, 10));
        c.fill_rect(x + 5, y - 9, 3, 9, gui_shade(kOrange, 10));
        break;
    case 62: // answering a call: a banner
        c.fill_rect(x - 8, y - 10, 2, 21, gui_shade(kEarth, 6));
        c.fill_rect(x - 6, y - 10, 14, 9, gui_shade(kRed, 10));
        break;
    case 63: // barracks: a helmet
        gui_disc(c, x, y, 9, gui_shade(kGrey, 6));
        c.fill_rect(x - 10, y + 1, 21, 9, kGuiClear);
        c.fill_rect(x - 11, y, 23, 3, gui_shade(kGrey, 9));
        c.fill_rect(x - 1, y - 1, 3, 8, gui_shade(kGrey, 4));
        break;
    case 65: // being tortured: a spiked wheel
        for (int k = 0; k < 8; ++k) {
            const int dx[8] = {0, 7, 10, 7, 0, -7, -10, -7}, dy[8] = {-10, -7, 0, 7, 10, 7, 0, -7};
            gui_thick_line(c, x, y, x + dx[k], y + dy[k], 2, gui_shade(kGrey, 8));
        }
        gui_disc(c, x, y, 6, gui_shade(kRed, 8));
        gui_disc(c, x, y, 2, gui_shade(kNight, 2));
        break;
    case 66: // imprisoned: bars
        for (int k = 0; k < 4; ++k) c.fill_rect(x - 9 + 6 * k, y - 10, 2, 21, gui_shade(kGrey, 4));
        c.fill_rect(x - 10, y - 10, 21, 2, gui_shade(kGrey, 6));
        c.fill_rect(x - 10, y + 9, 21, 2, gui_shade(kGrey, 6));
        break;
    case 67: // manufacturing: a hammer
        gui_thick_line(c, x - 7, y + 8, x + 3, y - 2, 3, gui_shade(kEarth, 9));
        gui_thick_line(c, x, y - 9, x + 9, y, 5, gui_shade(kGrey, 5));
        break;
    case 68: // praying: a flame
        gui_disc(c, x, y + 3, 6, gui_shade(kOrange, 10));
        gui_shape(c, x - 6, y - 11, 12, 14, GuiShape::triangle, kYellow);
        gui_disc(c, x, y + 4, 3, gui_shade(kYellow, 14));
        break;
    default: // 69, scavenging: an eye
        for (int j = -5; j <= 5; ++j) c.fill_rect(x - 11 + std::abs(j), y + j, 23 - 2 * std::abs(j), 1, gui_shade(kGrey, 14));
        gui_disc(c, x, y, 5, gui_shade(kCyan, 8));
        gui_disc(c, x, y, 2, gui_shade(kNight, 1));
        break;
    }
    return c;
}

// The health flower of a player colour (81 + 8 x colour .. 88 + 8 x colour): eight petals
// around a dark heart that the experience level is drawn on; each frame after the first has
// one petal fewer lit.
constexpr uint8_t kGuiPlayerRamps[] = {kRed, kBlue, kGreen, kYellow, kGrey};
constexpr int kGuiFlower = 40;
Canvas gui_health_flower(int colour, int frame) {
    Canvas c(kGuiFlower, kGuiFlower, kGuiClear);
    const int m = kGuiFlower / 2;
    const int px[8] = {0, 10, 14, 10, 0, -10, -14, -10}, py[8] = {-14, -10, 0, 10, 14, 10, 0, -10};
    for (int k = 0; k < 8; ++k) {
        const bool lit = k < 8 - frame;
        gui_disc(c, m + px[k], m + py[k], 5, gui_shade(kNight, 2));
        gui_disc(c, m + px[k], m + py[k], 4, lit ? gui_shade(kGuiPlayerRamps[colour], 11) : gui_shade(kNight, 5));
    }
    gui_disc(c, m, m, 12, gui_shade(kGold, 8));
    gui_disc(c, m, m, 10, gui_shade(kNight, 2));
    return c;
}

// The labels of the dialog buttons of the game menu, the option menus and the questions.
struct GuiDialogLabel {
    int sprite;
    int count; // records from `sprite` (cycle values), each pair pressed-free
    const char* label;
    uint8_t ramp;
};
const GuiDialogLabel kGuiDialogLabels[] = {
    {22, 1, "SAVE", kBlue},  {23, 1, "LOAD", kGreen},   {24, 1, "SOUND", kCyan}, {25, 1, "OPTS", kPurple},
    {26, 1, "QUIT", kRed},   {27, 5, "VIEW", kOrange}, {32, 2, "WALL", kEarth}, {36, 4, "LIGHT", kYellow},
    {40, 1, "MUSIC", kBlue}, {41, 1, "SFX", kCyan},     {42, 2, "TURN", kGreen}, {44, 2, "INV", kSkin},
};

Canvas gui_sheet_picture(int n) {
    if (n >= 1 && n <= 3) return gui_bar_piece(n - 1);
    if (n >= 4 && n <= 6) return gui_groove_piece(n - 4);
    if (n >= 7 && n <= 9) return gui_rim_piece(n - 7);
    if (n == 10) return gui_ornament_top();
    if (n == 11) return gui_ornament_bottom();
    switch (n) {
    case 12: return gui_frame_corner(32, 8, 0);
    case 14: return gui_frame_corner(32, 8, 1);
    case 17: return gui_frame_corner(32, 4, 2);
    case 19: return gui_frame_corner(32, 4, 3);
    case 13: return gui_frame_edge(32, 8, true);
    case 18: return gui_frame_edge(32, 4, true);
    case 15: return gui_frame_edge(8, 32, false);
    case 16: return gui_frame_edge(4, 32, false);
    case 20:
    case 21: {
        Canvas c(16, 20, kGuiClear);
        gui_bevel(c, 0, 0, 16, 20, kGold, n == 20 ? 9 : 12);
        return c;
    }
    case 46:
    case 47: return gui_dialog_button(46, 32, "NO", kRed, n == 47);
    case 48:
    case 49: return gui_dialog_button(46, 32, "YES", kGreen, n == 49);
    case 175: {
        Canvas c(32, 32, kGuiClear);
        for (int i = 2; i < 30; ++i)
            for (int t = 0; t < 3; ++t) {
                c.set(i, i + t - 1, gui_shade(kGrey, 14));
                c.set(31 - i, i + t - 1, gui_shade(kGrey, 12));
            }
        return c;
    }
    case 206: return gui_tiled_corner(0);
    case 207: return gui_tiled_corner(1);
    case 208: return gui_tiled_corner(2);
    case 209: return gui_tiled_corner(3);
    case 210:
    case 211: return gui_frame_edge(16, 6, true);
    case 212:
    case 213: return gui_frame_edge(6, 16, false);
    default: break;
    }
    for (const GuiDialogLabel& d : kGuiDialogLabels)
        if (n >= d.sprite && n < d.sprite + d.count) {
            const std::string label = d.count > 1 ? d.label + std::to_string(n - d.sprite + 1) : d.label;
            return gui_dialog_button(46, 64, label, d.ramp, false);
        }
    if (n >= 71 && n <= 80) return gui_digit(n - 71, 14, 15, kGold);
    if (n >= 184 && n <= 193) return gui_digit(n - 183, 24, 15, kYellow);
    if (n == 70) return gui_flower_bubble();
    if (n >= 81 && n <= 120) return gui_health_flower((n - 81) / 8, (n - 81) % 8);
    if (n >= 50 && n <= 69 && n != 60 && n != 64) return gui_flower_icon(n);
    if (n >= 176 && n <= 183) { // the flash: a ring that grows and shrinks
        Canvas c(32, 32, kGuiClear);
        const int r = 8 + std::abs(((n - 176) % 8) - 4) * 2;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const int d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
                if (d <= r * r && d >= (r - 2) * (r - 2)) c.set(x, y, gui_shade(kYellow, 15));
            }
        return c;
    }
    return gui_icon(n, 32, 32);
}

// ---- gui2: the panel's pictures --------------------------------------------------------------

// The message box pieces.
Canvas gui2_message_piece(int n) {
    switch (n) {
    case 241: return gui_frame_corner(34, 4, 0);
    case 243: return gui_frame_corner(34, 4, 1);
    case 247: return gui_frame_corner(34, 4, 2);
    case 249: return gui_frame_corner(34, 4, 3);
    case 242:
    case 248: return gui_frame_edge(26, 4, true);
    default: return gui_frame_edge(4, 20, false); // 244, 246
    }
}

// A frame of a panel readout (w x h): a dark inset with a gold edge, and the bar's gauge
// (the fill bar's picture, its unfilled part covered in the bar colour when drawn).
Canvas gui2_readout_frame(int w, int h, int gauge_x, int gauge_y, int gauge_w, int gauge_h) {
    Canvas c(w, h, kGuiClear);
    gui_bevel(c, 0, 0, w, h, kRock, 5);
    c.fill_rect(2, 2, w - 4, h - 4, gui_shade(kNight, 3));
    if (gauge_w > 0) {
        for (int i = 0; i < gauge_w; ++i)
            c.fill_rect(gauge_x + i, gauge_y, 1, gauge_h, gui_shade(kGreen, 6 + i * 8 / std::max(1, gauge_w)));
    }
    return c;
}

// A mood face (16 x 16): 0 happy green to 4 furious red.
Canvas gui2_mood(int m) {
    Canvas c(16, 16, kGuiClear);
    const uint8_t ramps[] = {kGreen, kYellow, kOrange, kRed, kLava};
    gui_shape(c, 0, 0, 16, 16, GuiShape::disc, ramps[std::clamp(m, 0, 4)]);
    c.set(5, 5, gui_shade(kNight, 1));
    c.set(10, 5, gui_shade(kNight, 1));
    for (int x = 4; x < 12; ++x) c.set(x, m < 2 ? 11 - (x == 4 || x == 11) : 10 + (x == 4 || x == 11), gui_shade(kNight, 1));
    return c;
}

// ---- gui2: the side panel's pictures (its tabs' items, the creature kind icons) ------------

// A large picture of a tab's item, drawn by the info box at (x - 4, y - 32): 44 x 60, the
// item's 40 x 48 tile standing on the box's 28-row frame and rising above it (clear around).
// The "other" record of each pair (the item unaffordable) is the same tile in dull stone with
// a red bar.
Canvas gui2_large_item(const std::string& label, uint8_t ramp, GuiShape shape, bool unaffordable) {
    Canvas c(44, 60, kGuiClear);
    const int x = 2, y = 10;
    const uint8_t face = unaffordable ? uint8_t(kRock) : ramp;
    gui_bevel(c, x, y, 40, 48, kRock, unaffordable ? 4 : 8);
    c.fill_rect(x + 3, y + 3, 34, 42, gui_shade(face, unaffordable ? 3 : 4));
    gui_shape(c, x + 5, y + 4, 30, 28, shape, face);
    draw_text_centred(c, x + 20, y + 34, label, gui_shade(unaffordable ? uint8_t(kRock) : uint8_t(kGold), 14), 1);
    if (unaffordable) c.fill_rect(x + 3, y + 43, 34, 2, gui_shade(kRed, 10));
    return c;
}

// The large pictures: room kinds at 29..56 (pairs from 29), powers at 85..106 and 306..313
// (pairs from 85 and 306), workshop items at 130..149 (pairs from 130); false for other numbers.
bool gui2_panel_large(int n, Canvas* out) {
    struct Item {
        int first;
        const char* label;
        uint8_t ramp;
        GuiShape shape;
    };
    static const Item kItems[] = {
        {29, "GOLD", kGold, GuiShape::diamond},   {31, "BOOK", kBlue, GuiShape::square},
        {33, "JAIL", kRock, GuiShape::square},    {35, "PAIN", kRed, GuiShape::triangle},
        {37, "TRAIN", kOrange, GuiShape::disc},   {39, "WORK", kEarth, GuiShape::square},
        {41, "SCAV", kPurple, GuiShape::diamond}, {43, "TEMPL", kCyan, GuiShape::triangle},
        {45, "GRAVE", kNight, GuiShape::square},  {47, "BARR", kSkin, GuiShape::square},
        {49, "FOOD", kGreen, GuiShape::disc},     {51, "LAIR", kDarkGreen, GuiShape::triangle},
        {53, "BRIDG", kLava, GuiShape::square},   {55, "GUARD", kYellow, GuiShape::triangle},
        {85, "SIGHT", kCyan, GuiShape::disc},     {87, "HEAL", kGreen, GuiShape::diamond},
        {89, "HOLD", kPurple, GuiShape::disc},    {91, "POSS", kRed, GuiShape::triangle},
        {93, "CALL", kOrange, GuiShape::triangle}, {95, "IMP", kSkin, GuiShape::disc},
        {97, "CAVE", kEarth, GuiShape::square},   {99, "SPEED", kYellow, GuiShape::triangle},
        {101, "BOLT", kBlue, GuiShape::diamond},  {103, "SHLD", kGold, GuiShape::square},
        {105, "HIDE", kNight, GuiShape::disc},    {306, "CHICK", kYellow, GuiShape::disc},
        {308, "WALLS", kRock, GuiShape::square},  {310, "PLAGU", kDarkGreen, GuiShape::diamond},
        {312, "ARMA", kLava, GuiShape::triangle}, {130, "BOULD", kRock, GuiShape::disc},
        {132, "ALARM", kYellow, GuiShape::triangle}, {134, "GAS", kGreen, GuiShape::disc},
        {136, "LIGHT", kCyan, GuiShape::diamond}, {138, "WORD", kPurple, GuiShape::disc},
        {140, "LAVA", kLava, GuiShape::square},   {142, "WOOD", kEarth, GuiShape::square},
        {144, "BRACE", kOrange, GuiShape::square}, {146, "STEEL", kBlue, GuiShape::square},
        {148, "MAGIC", kRed, GuiShape::square},
    };
    for (const Item& item : kItems)
        if (n == item.first || n == item.first + 1) {
            *out = gui2_large_item(item.label, item.ramp, item.shape, n == item.first + 1);
            return true;
        }
    return false;
}

// A creature kind's panel icon (creature_graphics slot 20) at 176 + kind (177..207): a 22 x 22
// tile of the kind's colour with a short name.
bool gui2_creature_icon(int n, Canvas* out) {
    static const char* const kNames[] = {"WIZ", "BAR", "ARC", "MNK", "DWF", "KNT", "AVT", "TUN",
                                         "WCH", "GNT", "FRY", "THF", "SAM", "HRN", "SKL", "TRL",
                                         "DRG", "DSP", "FLY", "MIS", "SOR", "BIL", "IMP", "BUG",
                                         "VMP", "SPD", "HND", "GHO", "TEN", "ORC", "SPR"};
    const int kind = n - 176;
    if (kind < 1 || kind > 31) return false;
    Canvas c(22, 22, kGuiClear);
    const uint8_t ramp = kGuiIconRamps[kind % 12];
    gui_bevel(c, 0, 0, 22, 22, kRock, 7);
    c.fill_rect(2, 2, 18, 18, gui_shade(ramp, 5));
    gui_shape(c, 4, 2, 14, 11, static_cast<GuiShape>(kind % 4), ramp);
    draw_text_centred(c, 11, 12, kNames[kind - 1], gui_shade(kGold, 14), 1);
    *out = c;
    return true;
}

Canvas gui2_sheet_picture(int n) {
    {
        Canvas panel_picture(1, 1, kGuiClear);
        if (panmap_gui2_picture(n, &panel_picture) || gui2_panel_large(n, &panel_picture) ||
            gui2_creature_icon(n, &panel_picture))
            return panel_picture;
    }
    if (n >= 241 && n <= 249 && n != 245) return gui2_message_piece(n);
    if (n >= 468 && n <= 472) return gui2_mood(n - 468);
    switch (n) {
    case 23: return gui2_readout_frame(128, 28, 72, 12, 42, 6);
    case 26: return gui2_readout_frame(128, 28, 0, 0, 0, 0);
    case 24: {
        Canvas c(32, 36, kGuiClear);
        gui_bevel(c, 0, 0, 32, 36, kRock, 4);
        c.fill_rect(3, 3, 26, 30, gui_shade(kNight, 2));
        return c;
    }
    case 25: { // the disabled cover: a dark hatch
        Canvas c(32, 36, kGuiClear);
        for (int y = 2; y < 34; ++y)
            for (int x = 2; x < 30; ++x)
                if ((x + y) % 4 == 0) c.set(x, y, gui_shade(kNight, 1));
        return c;
    }
    case 27: {
        Canvas c(32, 36, kGuiClear);
        gui_shape(c, 22, 2, 8, 8, GuiShape::diamond, kGold);
        return c;
    }
    case 458: return gui2_readout_frame(134, 22, 4, 4, 126, 14);
    case 459: return gui2_readout_frame(60, 24, 0, 0, 0, 0);
    case 462:
    case 463: return gui2_readout_frame(64, 24, 24, 8, 32, 8);
    case 464: return gui2_readout_frame(132, 12, 0, 0, 0, 0);
    default: break;
    }
    // Button pairs of the panel and the message bar by their sizes in the menus.
    if (n >= 237 && n <= 240) return gui_icon(n, 26, 64);
    if (n >= 272 && n <= 281) return gui_icon(n, 30, 24);
    if (n >= 486 && n <= 487) return gui_icon(n, 30, 24);
    if (n >= 304 && n <= 305) return gui_icon(n, 30, 30);
    if (n >= 492 && n <= 495) return gui_icon(n, 16, 68);
    if (n >= 499 && n <= 500) {
        Canvas c = gui_icon(n, 68, 16);
        gui_label(c, "MENU", gui_shade(kGold, 14));
        return c;
    }
    if (n >= 501 && n <= 502) return gui_dialog_button(46, 64, "AUTO", kCyan, n == 502);
    if (n >= 7 && n <= 16) return gui_icon(n, 28, 34);
    if (n >= 488 && n <= 498) return gui_icon(n, 24, 24);
    return gui_icon(n, 32, 36);
}

// ---- The sheets ------------------------------------------------------------------------------

bool gui_write_sheet(const std::filesystem::path& data, const std::string& name, int count, bool hi_res,
                     Canvas (*picture)(int)) {
    SpriteSheet sheet;
    sheet.add_empty();
    for (int n = 1; n < count; ++n) {
        const Canvas c = picture(n);
        sheet.add(hi_res ? c : gui_halve(c), kGuiClear);
    }
    return sheet.write(data / (name + ".dat"), data / (name + ".tab"));
}

// The 64 x 64 panel texture: rough stone blocks with darker joints.
Canvas gui_panel_texture() {
    Canvas texture(64, 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool joint = y % 32 == 0 || (x + (y / 32) * 16) % 32 == 0;
            const int n = (x * 7 + y * 13 + (x ^ y)) % 5;
            texture.set(x, y, gui_shade(kRock, joint ? 2 : 4 + n));
        }
    return texture;
}

bool write_gui(const Context& ctx) {
    const auto data = ctx.installed / "DATA";
    struct Set {
        const char* gui;
        const char* gui2;
        const char* slab;
        bool hi_res;
    } sets[] = {{"gui", "gui2-0-0", "slab0-0.dat", false}, {"guihi", "gui2-0-1", "slab0-1.dat", true}};
    const Canvas texture = gui_panel_texture();
    std::vector<uint8_t> texture_bytes;
    for (int y = 0; y < 64; ++y) texture_bytes.insert(texture_bytes.end(), texture.row(y), texture.row(y) + 64);
    for (const Set& s : sets) {
        if (!gui_write_sheet(data, s.gui, kGuiSheetCount, s.hi_res, gui_sheet_picture)) return false;
        if (!gui_write_sheet(data, s.gui2, kGui2SheetCount, s.hi_res, gui2_sheet_picture)) return false;
        if (!write_file(data / s.slab, texture_bytes)) return false;
    }
    return true;
}

MKDATA_WRITER("gui", write_gui);

} // namespace
} // namespace mkdata
