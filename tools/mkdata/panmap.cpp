// The side panel's own artwork in the gui2 sheets: the panel background in two pieces (514,
// the top with the mini-map's round recess and the gold count's slot; 515, the rest down to
// the screen's foot), the room status box (303) and the keepers' faces (488..491) shown
// beside their chat messages and on the alliance buttons.
//
// The background is laid out for the 640 x 400 game screen: the panel is 140 units wide, the
// mini-map circle 116 across at (10, 12), the gold digits centred on x 67 at y 134. The
// recess is dark so that ground the keeper has not seen stays dark on the mini-map (its
// colours are drawn over this artwork, some of them see-through).
#include "tools/mkdata/palette.h"
#include "tools/mkdata/sprites.h"

namespace mkdata {

bool panmap_gui2_picture(int n, Canvas* out);

namespace {

constexpr uint8_t kPanmapClear = 255;
constexpr int kPanmapWidth = 140;
constexpr int kPanmapTopHeight = 154;
constexpr int kPanmapBottomHeight = 246;
constexpr int kPanmapCircleX = 10 + 58, kPanmapCircleY = 12 + 58, kPanmapCircleRadius = 58;

uint8_t panmap_shade(uint8_t ramp, int shade) {
    return static_cast<uint8_t>(ramp + (shade < 0 ? 0 : shade > 15 ? 15 : shade));
}

// Carved grey stone in blocks, with a speckle fixed by the position.
void panmap_stone(Canvas& c, int top) {
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const int yy = y + top;
            const bool joint = yy % 24 == 0 || (x + (yy / 24) * 17) % 35 == 0;
            const int speckle = (x * 13 + yy * 7 + ((x * yy) >> 3)) % 4;
            c.set(x, y, panmap_shade(kRock, joint ? 3 : 6 + speckle));
        }
    // The gold trim along the panel's right edge, where the view begins.
    for (int y = 0; y < c.height(); ++y) {
        c.set(kPanmapWidth - 3, y, panmap_shade(kGold, 9));
        c.set(kPanmapWidth - 2, y, panmap_shade(kGold, 13));
        c.set(kPanmapWidth - 1, y, panmap_shade(kGold, 6));
    }
}

// A dark inset with a bevelled gold rim.
void panmap_slot(Canvas& c, int x, int y, int w, int h) {
    c.fill_rect(x, y, w, h, panmap_shade(kGold, 5));
    c.fill_rect(x, y, w, 1, panmap_shade(kGold, 12));
    c.fill_rect(x, y, 1, h, panmap_shade(kGold, 12));
    c.fill_rect(x + 2, y + 2, w - 4, h - 4, panmap_shade(kNight, 2));
}

Canvas panmap_top() {
    Canvas c(kPanmapWidth, kPanmapTopHeight, 0);
    panmap_stone(c, 0);
    // The recess: a dark disc with a faint grid, inside a gold ring two pixels wide.
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const int dx = x - kPanmapCircleX, dy = y - kPanmapCircleY;
            const int d2 = dx * dx + dy * dy;
            const int r = kPanmapCircleRadius;
            if (d2 < r * r)
                c.set(x, y, panmap_shade(kNight, (x % 12 == 0 || y % 12 == 0) ? 3 : 2));
            else if (d2 < (r + 2) * (r + 2))
                c.set(x, y, panmap_shade(kGold, 12));
            else if (d2 < (r + 3) * (r + 3))
                c.set(x, y, panmap_shade(kGold, 6));
        }
    panmap_slot(c, 22, 131, 92, 20);
    return c;
}

Canvas panmap_bottom() {
    Canvas c(kPanmapWidth, kPanmapBottomHeight, 0);
    panmap_stone(c, kPanmapTopHeight);
    return c;
}

// The room status box: a frame with the room's icon place on the left and three full bars
// (used capacity, the second amount, efficiency) at rows 8, 16 and 24, x 32..52.
Canvas panmap_room_status() {
    Canvas c(56, 32, kPanmapClear);
    c.fill_rect(0, 0, 56, 32, panmap_shade(kGold, 6));
    c.fill_rect(1, 1, 54, 30, panmap_shade(kRock, 5));
    c.fill_rect(30, 6, 24, 24, panmap_shade(kNight, 2));
    const uint8_t bars[3] = {kGreen, kCyan, kGold};
    for (int i = 0; i < 3; ++i) c.fill_rect(32, 8 * (i + 1), 20, 4, panmap_shade(bars[i], 12));
    return c;
}

// A keeper's face in the keeper's colour (players 0..3: red, blue, green, yellow): a horned
// head on a dark tile.
Canvas panmap_keeper_face(int player) {
    static const uint8_t kPanmapKeeperRamps[4] = {kRed, kBlue, kGreen, kYellow};
    const uint8_t ramp = kPanmapKeeperRamps[player & 3];
    Canvas c(24, 24, kPanmapClear);
    c.fill_rect(0, 0, 24, 24, panmap_shade(kNight, 2));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const int dx = x - 12, dy = y - 13;
            if (dx * dx * 100 / 49 + dy * dy * 100 / 64 < 100) c.set(x, y, panmap_shade(ramp, 10));
        }
    for (int i = 0; i < 5; ++i) { // horns
        c.set(5 - i / 2, 6 - i, panmap_shade(kGrey, 13));
        c.set(18 + i / 2, 6 - i, panmap_shade(kGrey, 13));
    }
    c.set(9, 12, panmap_shade(kYellow, 15));
    c.set(14, 12, panmap_shade(kYellow, 15));
    for (int x = 9; x <= 14; ++x) c.set(x, 17, panmap_shade(kNight, 1));
    return c;
}

} // namespace

bool panmap_gui2_picture(int n, Canvas* out) {
    switch (n) {
    case 303: *out = panmap_room_status(); return true;
    case 514: *out = panmap_top(); return true;
    case 515: *out = panmap_bottom(); return true;
    default: break;
    }
    if (n >= 488 && n <= 491) {
        *out = panmap_keeper_face(n - 488);
        return true;
    }
    return false;
}

} // namespace mkdata
