// The network map's sprite sheets (its picture is map 00 of the campaign map's writer):
//   LDATA\NETFLAG.DAT / .TAB: 0 empty; 1 a small pennant whose width sets how far apart the
//     hands of one level's voters stand; 2..4 empty; 5, 7, 9 the flag of a level for 2, 3 and
//     4 players (one pip a player), 6, 8, 10 the same lit. Flags are 24 x 32, drawn top-left
//     at the level's point.
//   LDATA\NETFONT.DAT / .TAB: the label font (the records of a font sheet).
//   LDATA\MAPHAND.DAT / .TAB: 0 empty; 1..8 a pointing hand bobbing; 9..16 a slap (the hand
//     raised, swung down and back); 17..20 a hand resting on a chosen flag; 21 a hand pushed
//     away. A hand is drawn at its point - (18, 25): the fingertip of the pointing hand stands
//     on the point.
#include "tools/mkdata/fonts.h"
#include "tools/mkdata/gui_art.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/palette.h"
#include "tools/mkdata/sprites.h"

#include <cmath>
#include <cstdio>

namespace mkdata {
namespace {

constexpr uint8_t kNmClear = 255;
constexpr int kNmHandW = 40, kNmHandH = 44;

Canvas nm_pennant() {
    Canvas c(20, 12, kNmClear);
    c.fill_rect(0, 0, 2, 12, gui_shade(kGrey, 12));
    for (int y = 0; y < 8; ++y) c.fill_rect(2, y, 14 - std::abs(4 - y) * 3, 1, gui_shade(kGold, 10));
    return c;
}

Canvas nm_flag(int players, bool lit) {
    Canvas c(24, 32, kNmClear);
    c.fill_rect(1, 0, 2, 32, gui_shade(kGrey, lit ? 15 : 11));
    const uint8_t ramp = players == 2 ? kBlue : players == 3 ? kPurple : kRed;
    for (int x = 0; x < 20; ++x) {
        const int lift = static_cast<int>(std::lround(1.5 * std::sin(x * 0.45)));
        for (int y = 0; y < 16; ++y) c.set(3 + x, 2 + y + lift, gui_shade(ramp, (lit ? 12 : 8) + (y == 0 ? 3 : 0)));
    }
    for (int p = 0; p < players; ++p) gui_disc(c, 7 + p * 5, 10, 1, gui_shade(kYellow, lit ? 15 : 12));
    c.fill_rect(0, 30, 6, 2, gui_shade(kEarth, 5));
    return c;
}

// A hand whose fingertip is at (tx, ty), the arm coming from below right, the finger pointing
// up-left; `spread` opens the fingers (a slap).
void nm_hand(Canvas& c, int tx, int ty, bool open) {
    const uint8_t skin = gui_shade(kSkin, 11), dark = gui_shade(kSkin, 6), cuff = gui_shade(kRed, 7);
    gui_thick_line(c, tx + 14, ty + 14, tx + 24, ty + 30, 7, cuff); // sleeve
    gui_disc(c, tx + 12, ty + 12, 7, skin);                           // palm
    if (open) {
        for (int f = 0; f < 4; ++f) gui_thick_line(c, tx + 12, ty + 12, tx + f * 5 - 3, ty + 2 - f, 2, skin);
    } else {
        gui_thick_line(c, tx + 10, ty + 10, tx, ty, 2, skin); // the pointing finger
        gui_disc(c, tx + 16, ty + 8, 3, skin);                // folded fingers
    }
    gui_disc(c, tx + 12, ty + 12, 2, dark);
}

Canvas nm_pointing(int frame) {
    Canvas c(kNmHandW, kNmHandH, kNmClear);
    const int bob = static_cast<int>(std::lround(1.5 * std::sin(frame * 0.785)));
    nm_hand(c, 18, 25 + bob - 10, false);
    return c;
}

Canvas nm_slap(int frame) {
    // Raised over the first frames, down on frame 13 (index 4), back up after it.
    static const int kLift[8] = {-10, -14, -16, -8, 2, -4, -8, -10};
    Canvas c(kNmHandW, kNmHandH, kNmClear);
    nm_hand(c, 14, 25 + kLift[frame] - 6, true);
    return c;
}

Canvas nm_chosen(int frame) {
    Canvas c(kNmHandW, kNmHandH, kNmClear);
    nm_hand(c, 18, 22 + (frame % 2), false);
    return c;
}

Canvas nm_pushed() {
    Canvas c(kNmHandW, kNmHandH, kNmClear);
    nm_hand(c, 12, 14, true);
    return c;
}

bool write_network_map(const Context& ctx) {
    const std::filesystem::path ldata = ctx.installed / "LDATA";
    SpriteSheet flags;
    flags.add_empty();
    flags.add(nm_pennant(), kNmClear);
    for (int i = 2; i <= 4; ++i) flags.add_empty();
    for (int players = 2; players <= 4; ++players)
        for (int lit = 0; lit < 2; ++lit) flags.add(nm_flag(players, lit != 0), kNmClear);
    SpriteSheet hands;
    hands.add_empty();
    for (int f = 0; f < 8; ++f) hands.add(nm_pointing(f), kNmClear);
    for (int f = 0; f < 8; ++f) hands.add(nm_slap(f), kNmClear);
    for (int f = 0; f < 4; ++f) hands.add(nm_chosen(f), kNmClear);
    hands.add(nm_pushed(), kNmClear);
    if (flags.count() != 11 || hands.count() != 22 || !flags.ok() || !hands.ok()) {
        std::fprintf(stderr, "mkdata: the network map sheets have %zu and %zu records\n", flags.count(), hands.count());
        return false;
    }
    const SpriteSheet font = build_font({"network map label", 1, kYellow, 15, 11, false, 0});
    return flags.write(ldata / "NETFLAG.DAT", ldata / "NETFLAG.TAB") &&
           font.write(ldata / "NETFONT.DAT", ldata / "NETFONT.TAB") &&
           hands.write(ldata / "MAPHAND.DAT", ldata / "MAPHAND.TAB");
}

} // namespace

MKDATA_WRITER("network_map", write_network_map);

} // namespace mkdata
