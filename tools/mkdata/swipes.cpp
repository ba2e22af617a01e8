// The swipe sheets of the possession view: DATA\swpe00.dat/.tab to swpe29.dat/.tab.
//
// A creature kind's swipe set s (1..6) names the five sheets 5 (s - 1) + f, one for each
// frame f (0..4) of a melee swipe. Every sheet holds seven sprites: record 0 empty, then the
// six tiles of a picture of two rows of three (records 1, 2, 3 above, 4, 5, 6 below) that
// the view draws across the screen's middle. The picture is three claw streaks sweeping
// from the upper left to the lower right: frame f shows the streaks grown to (f + 1) / 5 of
// their length, their older part fading. Each set has its own colour and streak width:
// pale claws, red blades, purple tentacles, steel, a golden sword, fire.
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/palette.h"
#include "tools/mkdata/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace mkdata {
namespace {

constexpr uint8_t kSwipesClear = 255;
constexpr int kSwipeSets = 6;
constexpr int kSwipeFrames = 5;
constexpr int kSwipeTileWidth = 64;
constexpr int kSwipeTileHeight = 56;

struct SwipeStyle {
    uint8_t ramp;
    double width; // of a streak, pixels
};
constexpr SwipeStyle kSwipeStyles[kSwipeSets] = {
    {kGrey, 3.0}, {kRed, 4.0}, {kPurple, 6.0}, {kCyan, 3.5}, {kYellow, 5.0}, {kOrange, 5.5},
};

Canvas swipe_picture(const SwipeStyle& style, int frame) {
    const int w = 3 * kSwipeTileWidth, h = 2 * kSwipeTileHeight;
    Canvas c(w, h, kSwipesClear);
    const double grown = (frame + 1) / static_cast<double>(kSwipeFrames);
    for (int streak = 0; streak < 3; ++streak) {
        // A shallow arc from the upper left to the lower right, the streaks side by side.
        const double offset = (streak - 1) * 18.0;
        const int steps = 400;
        for (int i = 0; i <= steps * grown; ++i) {
            const double t = static_cast<double>(i) / steps;
            const double x = 12 + t * (w - 24) + offset * 0.5;
            const double y = 26 + t * (h - 52) + offset - std::sin(t * 3.14159265358979) * 18;
            // Thickest in the middle of the streak, the oldest part darkest.
            const double r = style.width * (0.35 + 0.65 * std::sin(t * 3.14159265358979));
            const int shade = std::clamp(static_cast<int>(15 - (grown - t) * 14), 3, 15);
            for (int dy = static_cast<int>(-r - 1); dy <= static_cast<int>(r + 1); ++dy)
                for (int dx = static_cast<int>(-r - 1); dx <= static_cast<int>(r + 1); ++dx)
                    if (dx * dx + dy * dy <= r * r)
                        c.set(static_cast<int>(x) + dx, static_cast<int>(y) + dy,
                              static_cast<uint8_t>(style.ramp + shade));
        }
    }
    return c;
}

bool write_swipe_sheets(const Context& ctx) {
    const auto data = ctx.installed / "DATA";
    for (int set = 1; set <= kSwipeSets; ++set)
        for (int frame = 0; frame < kSwipeFrames; ++frame) {
            const Canvas picture = swipe_picture(kSwipeStyles[set - 1], frame);
            SpriteSheet sheet;
            sheet.add_empty();
            for (int row = 0; row < 2; ++row)
                for (int column = 0; column < 3; ++column)
                    sheet.add(picture.crop(column * kSwipeTileWidth, row * kSwipeTileHeight, kSwipeTileWidth,
                                           kSwipeTileHeight, kSwipesClear),
                              kSwipesClear);
            char name[16];
            std::snprintf(name, sizeof name, "swpe%02d", 5 * (set - 1) + frame);
            if (!sheet.write(data / (std::string(name) + ".dat"), data / (std::string(name) + ".tab")))
                return false;
        }
    return true;
}

} // namespace

MKDATA_WRITER("swipe sheets", write_swipe_sheets);

} // namespace mkdata
