// The pointer sheets: the mouse pointer's sprites, in the four sheets the game loads (the
// 320 x 200 and the 640-wide screens; the full sheets with eight-frame animated pointers,
// the small sheets with one frame of each). The game picks a sprite by its number and sets
// the hotspot itself, so every picture is laid out around the hotspot of its number (in
// sprite pixels, the same in all four sheets):
//   0        empty: the hand thing drawn at the pointer stands in for it
//   1        the arrow                                    (12, 15)
//   2        the open hand (digging, grabbing)            (12, 15)
//   3        selling: a gold coin                         (17, 29)
//   4        query: the arrow with a question mark        (12, 15)
//   5..10    the traps of kinds 1..6                      (12, 38)
//   11..14   the doors of kinds 1..4                      (12, 38)
//   15       forbidden                                    (12, 15)
//   16..24   a power's charge at levels 0..8              (20, 20)
//   25..38   the rooms (kinds 2..16 but the heart)        (12, 38)
//   39       locking a door: the arrow with a padlock     (12, 15)
//   40..     the powers' pointer groups 0..12: eight frames each at (16, 16) in the full
//            sheets, one frame each at (13, 39) in the small sheets. Group 7 is the grabbing
//            hand, which also shows a thing the hand may pick up (96..103, small 47).
// The 320 x 200 sheets draw the same pictures smaller around the same hotspots.
#include "tools/mkdata/fonts.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/palette.h"
#include "tools/mkdata/sprites.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace mkdata {
namespace {

constexpr uint8_t kPointersClear = 255;   // see-through in the run-length code
constexpr uint8_t kPointersEdge = kNight; // the dark outline of every pointer
constexpr int kPointersGroups = 13;
constexpr int kPointersFrames = 8;
constexpr double kPointersPi = 3.14159265358979323846;

uint8_t pointers_shade(uint8_t ramp, int shade) {
    return static_cast<uint8_t>(ramp + std::clamp(shade, 1, 15));
}

void pointers_disc(Canvas& c, double cx, double cy, double r, uint8_t colour) {
    for (int y = static_cast<int>(cy - r) - 1; y <= static_cast<int>(cy + r) + 1; ++y)
        for (int x = static_cast<int>(cx - r) - 1; x <= static_cast<int>(cx + r) + 1; ++x) {
            const double dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy <= r * r) c.set(x, y, colour);
        }
}

void pointers_line(Canvas& c, int x0, int y0, int x1, int y1, int thickness, uint8_t colour) {
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
        const int x = steps ? x0 + (x1 - x0) * i / steps : x0;
        const int y = steps ? y0 + (y1 - y0) * i / steps : y0;
        c.fill_rect(x - thickness / 2, y - thickness / 2, thickness, thickness, colour);
    }
}

// A dark border round every drawn pixel, so a pointer reads over any ground.
void pointers_outline(Canvas& c) {
    const Canvas before = c;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            if (before.get(x, y) != kPointersClear) continue;
            bool next_to_body = false;
            for (int d = 0; d < 4 && !next_to_body; ++d) {
                const int nx = x + (d == 0) - (d == 1), ny = y + (d == 2) - (d == 3);
                const uint8_t n = before.get(nx, ny, kPointersClear);
                next_to_body = n != kPointersClear && n != kPointersEdge;
            }
            if (next_to_body) c.set(x, y, kPointersEdge);
        }
}

// The arrow with its tip at (x, y), `length` pixels long.
void pointers_arrow(Canvas& c, int x, int y, int length, uint8_t ramp) {
    for (int j = 0; j < length; ++j) {
        const int w = j < length * 2 / 3 ? j * 2 / 3 : length - j;
        for (int i = 0; i <= w; ++i) {
            const bool edge = i == 0 || i == w || j == length - 1;
            c.set(x + i, y + j, edge ? pointers_shade(ramp, 6) : pointers_shade(ramp, 14 - j * 6 / length));
        }
    }
    // The tail.
    pointers_line(c, x + length / 3, y + length * 2 / 3, x + length / 2, y + length + length / 5, 2,
                  pointers_shade(ramp, 10));
}

// An open hand whose first fingertip is at (x, y); `closed` 0..3 curls the fingers.
void pointers_hand(Canvas& c, int x, int y, int size, int closed) {
    const uint8_t skin = pointers_shade(kSkin, 11), dark = pointers_shade(kSkin, 7);
    const int finger = std::max(2, size / 6);
    const int palm_top = y + size / 2;
    for (int f = 0; f < 4; ++f) {
        const int fx = x + f * (finger + 1);
        const int top = y + (f == 0 ? 0 : f == 3 ? size / 6 : size / 12) + closed * size / 8;
        c.fill_rect(fx, top, finger, palm_top - top + 1, skin);
        c.set(fx + finger - 1, top, dark);
    }
    const int palm_width = 4 * (finger + 1) - 1;
    c.fill_rect(x, palm_top, palm_width, size / 2, skin);
    c.fill_rect(x, palm_top + size / 2 - 1, palm_width, 1, dark);
    // The thumb, out to the left.
    pointers_line(c, x, palm_top + size / 4, x - size / 4, palm_top - size / 8 + closed * size / 10, finger,
                  skin);
}

// A square tile with a pin whose point is at (x, y): the pointers of what is being placed.
Canvas pointers_pin_tile(int size, uint8_t frame, uint8_t body, const char* label, int x = 12, int y = 38) {
    Canvas c(x + size / 2 + 2, y + 2, kPointersClear);
    const int left = x - size / 2, top = y - 6 - size;
    c.fill_rect(left, top, size, size, frame);
    c.fill_rect(left + 2, top + 2, size - 4, size - 4, body);
    for (int j = 0; j < 7; ++j) c.fill_rect(x - (5 - j) / 2, top + size + j, (5 - j) / 2 * 2 + 1, 1, frame);
    if (label && *label) {
        std::string text = label;
        if (text_width(text, 1) > size - 4) text.resize(1);
        draw_text_centred(c, x, top + (size - 9) / 2, text, pointers_shade(kGrey, 15), 1);
    }
    pointers_outline(c);
    return c;
}

// A door in its frame, on a pin.
Canvas pointers_door(int size, int kind) {
    static const uint8_t ramps[] = {kEarth, kEarth, kGrey, kPurple};
    const uint8_t ramp = ramps[(kind - 1) & 3];
    Canvas c = pointers_pin_tile(size, pointers_shade(kRock, 5), pointers_shade(kRock, 3), "");
    const int left = 12 - size / 2 + 3, top = 38 - 6 - size + 3, w = size - 6, h = size - 3;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int dx = 2 * i - (w - 1);
            if (j < w / 2 && dx * dx + (2 * j - w) * (2 * j - w) > w * w) continue; // the arch
            int shade = 9 + (i % 4 == 0 ? -2 : 0);
            if (kind == 2 && (j == h / 3 || j == 2 * h / 3)) shade = 4; // the braces
            if (kind == 3 && (i + j) % 5 == 0) shade = 13;              // rivets
            if (kind == 4) shade = 8 + (i + j) % 6;                     // the glow
            c.set(left + i, top + j, pointers_shade(ramp, shade));
        }
    return c;
}

// The forbidden sign centred on (12, 15).
Canvas pointers_forbidden(int size) {
    Canvas c(2 * 12 + 1, 2 * 15 + 1, kPointersClear);
    const double r = size / 2.0;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const double dx = x - 12, dy = y - 15, d = std::sqrt(dx * dx + dy * dy);
            const bool ring = d <= r && d >= r - std::max(2.0, r / 4);
            const bool slash = d <= r && std::abs(dx - dy) <= std::max(1.0, r / 6);
            if (ring || slash) c.set(x, y, pointers_shade(kRed, ring ? 12 : 10));
        }
    pointers_outline(c);
    return c;
}

// The charge of a power: a ring of eight segments round (20, 20), `level` of them lit.
Canvas pointers_charge(int size, int level) {
    Canvas c(41, 41, kPointersClear);
    const double outer = size / 2.0, inner = outer * 0.55;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) {
            const double dx = x - 20, dy = y - 20, d = std::sqrt(dx * dx + dy * dy);
            if (d > outer || d < inner) continue;
            // Segments clockwise from the top, with a dark gap between neighbours.
            double a = std::atan2(dx, -dy) / (2 * kPointersPi);
            if (a < 0) a += 1;
            const int segment = static_cast<int>(a * 8) % 8;
            const double within = a * 8 - std::floor(a * 8);
            if (within < 0.08 || within > 0.92) continue;
            const bool lit = segment < level;
            c.set(x, y,
                  lit ? pointers_shade(kOrange, 9 + static_cast<int>(d - inner)) : pointers_shade(kNight, 6));
        }
    pointers_disc(c, 20, 20, inner * 0.45, pointers_shade(kGold, 6 + level));
    pointers_outline(c);
    return c;
}

// The powers' emblems: an orb of the group's colour, a sign of the group inside and a
// spark that circles it, one eighth of a turn a frame.
const uint8_t kPointersGroupRamps[kPointersGroups] = {
    kGold, kPurple, kYellow, kGreen, kOrange, kRed, kCyan, kSkin, kDarkGreen, kBlue, kEarth, kLava, kWater,
};

void pointers_emblem(Canvas& c, int cx, int cy, int radius, int group, int frame) {
    if (group == 7) { // the grabbing hand, opening and closing
        const int curl = frame < 4 ? frame : 7 - frame;
        pointers_hand(c, cx - radius / 2, cy - radius, radius * 2, curl);
        return;
    }
    const uint8_t ramp = kPointersGroupRamps[group];
    pointers_disc(c, cx, cy, radius, pointers_shade(ramp, 7));
    pointers_disc(c, cx - radius / 4.0, cy - radius / 4.0, radius * 0.6, pointers_shade(ramp, 10));
    const uint8_t sign = pointers_shade(ramp, 15);
    const int r = std::max(2, radius / 2);
    switch (group % 4) {
        case 0: // a diamond
            for (int j = -r; j <= r; ++j)
                c.fill_rect(cx - (r - std::abs(j)), cy + j, 2 * (r - std::abs(j)) + 1, 1, sign);
            break;
        case 1: // a cross
            c.fill_rect(cx - r, cy - 1, 2 * r + 1, 2, sign);
            c.fill_rect(cx - 1, cy - r, 2, 2 * r + 1, sign);
            break;
        case 2: // a ring
            pointers_disc(c, cx, cy, r, sign);
            pointers_disc(c, cx, cy, std::max(1, r - 2), pointers_shade(ramp, 9));
            break;
        default: // a bolt
            pointers_line(c, cx + r / 2, cy - r, cx - r / 2, cy, 2, sign);
            pointers_line(c, cx - r / 2, cy, cx + r / 2, cy + r, 2, sign);
            break;
    }
    const double a = frame * 2 * kPointersPi / kPointersFrames;
    pointers_disc(c, cx + std::sin(a) * (radius + 1), cy - std::cos(a) * (radius + 1),
                  std::max(1.5, radius / 5.0), pointers_shade(kYellow, 15));
}

Canvas pointers_power_full(int radius, int group, int frame) {
    Canvas c(33, 33, kPointersClear);
    pointers_emblem(c, 16, 16, radius, group, frame);
    pointers_outline(c);
    return c;
}

// The small sheets' power pointer: the emblem over a stem whose point is at (13, 39).
Canvas pointers_power_small(int radius, int group) {
    Canvas c(27, 41, kPointersClear);
    const int cy = 39 - 8 - radius;
    pointers_line(c, 13, cy + radius, 13, 39, 2, pointers_shade(kGrey, 12));
    pointers_emblem(c, 13, cy, radius, group, 0);
    pointers_outline(c);
    return c;
}

// The arrow with a mark of its own to its lower right.
Canvas pointers_marked_arrow(int length, uint8_t ramp, int mark) {
    Canvas c(64, 64, kPointersClear);
    pointers_arrow(c, 12, 15, length, ramp);
    const int mx = 12 + length * 2 / 3, my = 15 + length / 2;
    if (mark == 4) {
        draw_text(c, mx, my, "?", pointers_shade(kYellow, 15), length >= 20 ? 2 : 1);
    } else if (mark == 39) { // a padlock
        const int s = std::max(6, length / 2);
        c.fill_rect(mx, my + s / 2, s, s * 2 / 3, pointers_shade(kGold, 12));
        c.fill_rect(mx + s / 2 - 1, my + s / 2 + 2, 2, s / 3, pointers_shade(kNight, 2));
        for (int j = 0; j <= s / 2; ++j) {
            c.set(mx + 1, my + j, pointers_shade(kGrey, 12));
            c.set(mx + s - 2, my + j, pointers_shade(kGrey, 12));
        }
        c.fill_rect(mx + 1, my, s - 2, 1, pointers_shade(kGrey, 12));
    }
    pointers_outline(c);
    return c.crop(0, 0, std::min(64, mx + length), std::min(64, my + length), kPointersClear);
}

Canvas pointers_plain_arrow(int length) {
    Canvas c(12 + length + 2, 15 + length + length / 5 + 2, kPointersClear);
    pointers_arrow(c, 12, 15, length, kGrey);
    pointers_outline(c);
    return c;
}

Canvas pointers_open_hand(int size) {
    Canvas c(12 + size + 2, 15 + size + 2, kPointersClear);
    pointers_hand(c, 12, 15, size, 0);
    pointers_outline(c);
    return c;
}

// Selling: a gold coin above the hotspot (17, 29).
Canvas pointers_sell(int size) {
    Canvas c(35, 31, kPointersClear);
    const double r = size / 2.0;
    const double cy = 29 - 3 - r;
    pointers_disc(c, 17, cy, r, pointers_shade(kGold, 9));
    pointers_disc(c, 17 - r / 5, cy - r / 5, r * 0.7, pointers_shade(kGold, 13));
    draw_text_centred(c, 17, static_cast<int>(cy) - 4, "$", pointers_shade(kGold, 5), 1);
    for (int j = 0; j < 3; ++j)
        c.fill_rect(17 - (2 - j), static_cast<int>(cy + r) + j, 2 * (2 - j) + 1, 1, pointers_shade(kGold, 9));
    pointers_outline(c);
    return c;
}

struct PointersRoom {
    int sprite; // 25..38
    const char* label;
    uint8_t ramp;
};
// By sprite: 25 treasury (kind 2), 26 garden (13), 27 library (3), 28 torture (5),
// 29 prison (4), 30 training (6), 31 barracks (12), 32 graveyard (11), 33 temple (10),
// 34 workshop (8), 35 scavenger (9), 36 lair (14), 37 bridge (15), 38 guard post (16).
const PointersRoom kPointersRooms[] = {
    {25, "Tr", kGold},   {26, "Ha", kGreen}, {27, "Li", kBlue},  {28, "To", kRed},    {29, "Pr", kGrey},
    {30, "Tg", kOrange}, {31, "Ba", kEarth}, {32, "Gy", kNight}, {33, "Te", kPurple}, {34, "Wk", kRock},
    {35, "Sc", kCyan},   {36, "La", kSkin},  {37, "Br", kEarth}, {38, "Gp", kYellow},
};
const char* const kPointersTraps[] = {"Bo", "Al", "Ga", "Li", "Wo", "La"}; // kinds 1..6

bool write_pointer_sheet(const std::filesystem::path& data, const char* name, bool full, bool hi_res) {
    // Body sizes: the arrow's length, the tiles, the forbidden sign and the charge ring, the
    // power emblems' radius.
    const int arrow = hi_res ? 20 : 13;
    const int tile = hi_res ? 24 : 16;
    const int sign = hi_res ? 22 : 14;
    const int ring = hi_res ? 38 : 26;
    const int radius = hi_res ? 11 : 7;
    SpriteSheet sheet;
    sheet.add_empty();                                                 // 0
    sheet.add(pointers_plain_arrow(arrow), kPointersClear);            // 1
    sheet.add(pointers_open_hand(hi_res ? 16 : 11), kPointersClear);   // 2
    sheet.add(pointers_sell(hi_res ? 20 : 13), kPointersClear);        // 3
    sheet.add(pointers_marked_arrow(arrow, kGrey, 4), kPointersClear); // 4
    for (int k = 0; k < 6; ++k)                                        // 5..10
        sheet.add(
            pointers_pin_tile(tile, pointers_shade(kRed, 8), pointers_shade(kRed, 4), kPointersTraps[k]),
            kPointersClear);
    for (int k = 1; k <= 4; ++k) sheet.add(pointers_door(tile, k), kPointersClear); // 11..14
    sheet.add(pointers_forbidden(sign), kPointersClear);                            // 15
    for (int level = 0; level <= 8; ++level)
        sheet.add(pointers_charge(ring, level), kPointersClear); // 16..24
    for (const PointersRoom& r : kPointersRooms)                 // 25..38
        sheet.add(pointers_pin_tile(tile, pointers_shade(kGold, 11), pointers_shade(r.ramp, 6), r.label),
                  kPointersClear);
    sheet.add(pointers_marked_arrow(arrow, kGrey, 39), kPointersClear); // 39
    for (int g = 0; g < kPointersGroups; ++g) {                         // 40..
        if (!full) {
            sheet.add(pointers_power_small(radius, g), kPointersClear);
            continue;
        }
        for (int f = 0; f < kPointersFrames; ++f)
            sheet.add(pointers_power_full(radius, g, f), kPointersClear);
    }
    return sheet.write(data / (std::string(name) + ".dat"), data / (std::string(name) + ".tab"));
}

bool write_pointers(const Context& ctx) {
    const auto data = ctx.installed / "DATA";
    return write_pointer_sheet(data, "lpoints", false, false) &&
           write_pointer_sheet(data, "lpointer", true, false) &&
           write_pointer_sheet(data, "hpoints", false, true) &&
           write_pointer_sheet(data, "hpointer", true, true);
}

MKDATA_WRITER("pointers", write_pointers);

} // namespace
} // namespace mkdata
