// The start-up pictures and the installed tree's folders, which the game
// needs before its first data lists.
#include "tools/mkdata/fonts.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/palette.h"
#include "tools/mkdata/sprites.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace mkdata {
namespace {

// A vertical gradient through a ramp, with a darker frame.
void screens_backdrop(Canvas& c, uint8_t ramp, int shades) {
    for (int y = 0; y < c.height(); ++y) {
        // The integer division cuts the height into equal bands. With 480 rows and 4 shades, each
        // band is 120 rows deep, from ramp + 1 at the top to ramp + 4 at row 479.
        const int shade = 1 + y * shades / c.height();
        c.fill_rect(0, y, c.width(), 1, static_cast<uint8_t>(ramp + shade));
    }
}

// The dungeon-heart emblem: a glowing red diamond with a dark core.
void screens_emblem(Canvas& c, int cx, int cy, int r) {
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            // The sum of the two distances makes the shape a diamond. Shade falls with it from 15
            // at the centre to 3 at the rim: for r = 60, a pixel at d = 30 gets 15 - 6 = 9. r must
            // not be 0, as it divides.
            const int d = std::abs(x) + std::abs(y);
            if (d > r) continue;
            const int shade = 15 - d * 12 / r;
            c.set(cx + x, cy + y, static_cast<uint8_t>(kRed + std::clamp(shade, 1, 15)));
        }
    // The core overwrites the brightest middle of the diamond, so it has to be drawn second.
    for (int y = -r / 4; y <= r / 4; ++y)
        for (int x = -r / 4; x <= r / 4; ++x)
            if (std::abs(x) + std::abs(y) <= r / 4) c.set(cx + x, cy + y, static_cast<uint8_t>(kNight + 1));
}

// Stores bare palette indexes, top row first, with no header or row padding. A reader must know
// the size beforehand: 640 x 480 gives 307,200 bytes.
bool write_raw(const std::filesystem::path& path, const Canvas& c) {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < c.height(); ++y) bytes.insert(bytes.end(), c.row(y), c.row(y) + c.width());
    return write_file(path, bytes);
}

bool write_pictures(const Context& ctx) {
    const auto data = ctx.installed / "DATA";
    const Palette& pal = game_palette();

    Canvas legal(640, 480, 0);
    screens_backdrop(legal, kNight, 4);
    screens_emblem(legal, 320, 130, 60);
    draw_text_centred(legal, 320, 230, "VORLAK", static_cast<uint8_t>(kGold + 14), 4);
    draw_text_centred(legal, 320, 300, "A game of dungeons and their keepers.",
                      static_cast<uint8_t>(kGrey + 13), 1);
    draw_text_centred(legal, 320, 340, "Every picture and sound of this game is made by its own code.",
                      static_cast<uint8_t>(kGrey + 11), 1);
    draw_text_centred(legal, 320, 420, "Press a key to go on", static_cast<uint8_t>(kGrey + 8), 1);
    // The pixels are only indexes, so each picture goes out with a palette file of its own, even
    // though both hold the same colours.
    if (!write_raw(data / "LEGAL.RAW", legal) || !write_file(data / "LEGAL.PAL", pal.data(), pal.size()))
        return false;

    Canvas loading(320, 200, 0);
    screens_backdrop(loading, kEarth, 5);
    screens_emblem(loading, 160, 80, 36);
    draw_text_centred(loading, 160, 140, "Loading", static_cast<uint8_t>(kGold + 13), 2);
    return write_raw(data / "LOADING.RAW", loading) &&
           write_file(data / "LOADING.PAL", pal.data(), pal.size());
}

bool write_tree(const Context& ctx) {
    std::error_code ec;
    // Folders that already exist are no error here, so the tool can run again over an installed
    // tree.
    for (const char* folder : {"DATA", "LDATA", "LEVELS", "SOUND", "SAVE"})
        std::filesystem::create_directories(ctx.installed / folder, ec);
    return !ec;
}

MKDATA_WRITER("tree", write_tree);
MKDATA_WRITER("pictures", write_pictures);

} // namespace
} // namespace mkdata
