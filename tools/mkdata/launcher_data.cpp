// The launcher's bitmaps, in the folder VLSPLASH2.RES beside VLSPLASH2.EXE at the root of
// the disc: 8-bit BMP files named by the dialog's captions plus U (up) or D (down):
//   IDB_BUTTON_BACKDROP_U.BMP           the backdrop, 640 x 478 (the whole dialog)
//   RUN_, UNINST_, EXIT_, INST_ + ENG_, GER_, FRE_, SPA_, DUT_, SWE_, POL_, ITA_ + U, D
//                                       the buttons, 200 x 40, their word in the language
#include "tools/mkdata/fonts.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/palette.h"
#include "tools/mkdata/setup_writers.h"
#include "tools/mkdata/sprites.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace mkdata {
namespace {

constexpr int kButtonWidth = 200;
constexpr int kButtonHeight = 40;

struct Words {
    const char* language; // the caption's language part
    const char* run;
    const char* uninstall;
    const char* exit;
    const char* install;
};

constexpr Words kWords[] = {
    {"ENG", "Run", "Uninstall", "Exit", "Install"},
    {"GER", "Starten", "Deinstallieren", "Beenden", "Installieren"},
    {"FRE", "Jouer", "Desinstaller", "Quitter", "Installer"},
    {"SPA", "Jugar", "Desinstalar", "Salir", "Instalar"},
    {"DUT", "Spelen", "Verwijderen", "Afsluiten", "Installeren"},
    {"SWE", "Spela", "Avinstallera", "Avsluta", "Installera"},
    {"POL", "Graj", "Odinstaluj", "Wyjdz", "Instaluj"},
    {"ITA", "Gioca", "Disinstalla", "Esci", "Installa"},
};

RgbPalette palette_8_bit() {
    RgbPalette p{};
    const Palette& six = game_palette();
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(six[i] * 255 / 63);
    return p;
}

bool write_bitmap(const std::filesystem::path& path, const Canvas& c) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < c.height(); ++y) pixels.insert(pixels.end(), c.row(y), c.row(y) + c.width());
    return write_file(path, bmp8_image(c.width(), c.height(), pixels.data(), palette_8_bit()));
}

uint8_t launcher_data_shade(uint8_t ramp, int s) {
    return static_cast<uint8_t>(ramp + std::clamp(s, 0, 15));
}

// A button: a bevelled stone plate with its word centred; pressed, the bevel turns over
// and the word moves a pixel down and right.
Canvas button(const std::string& word, uint8_t ramp, bool down) {
    Canvas c(kButtonWidth, kButtonHeight, launcher_data_shade(ramp, 6));
    const int light = down ? 3 : 11;
    const int dark = down ? 11 : 2;
    for (int i = 0; i < 3; ++i) {
        c.fill_rect(i, i, kButtonWidth - 2 * i, 1, launcher_data_shade(ramp, light - i));
        c.fill_rect(i, i, 1, kButtonHeight - 2 * i, launcher_data_shade(ramp, light - i));
        c.fill_rect(i, kButtonHeight - 1 - i, kButtonWidth - 2 * i, 1, launcher_data_shade(ramp, dark + i));
        c.fill_rect(kButtonWidth - 1 - i, i, 1, kButtonHeight - 2 * i, launcher_data_shade(ramp, dark + i));
    }
    c.fill_rect(0, 0, kButtonWidth, 1, 0);
    c.fill_rect(0, kButtonHeight - 1, kButtonWidth, 1, 0);
    c.fill_rect(0, 0, 1, kButtonHeight, 0);
    c.fill_rect(kButtonWidth - 1, 0, 1, kButtonHeight, 0);
    const int scale = text_width(word, 2) <= kButtonWidth - 16 ? 2 : 1;
    const int shift = down ? 1 : 0;
    const int y = (kButtonHeight - 9 * scale) / 2 + shift;
    draw_text_centred(c, kButtonWidth / 2 + shift, y, word, launcher_data_shade(kYellow, 14), scale);
    return c;
}

// The backdrop: a night sky over a wall of stone blocks, the dungeon heart glowing in a
// doorway, the title on the right; a dark plate behind the buttons on the left.
Canvas launcher_data_backdrop() {
    Canvas c(640, 478, 0);
    for (int y = 0; y < c.height(); ++y)
        c.fill_rect(0, y, c.width(), 1, launcher_data_shade(kNight, 1 + y * 5 / c.height()));
    // The wall: blocks of 40 x 20, every other row shifted by half a block.
    for (int row = 0; row * 20 < 478; ++row) {
        const int y = 200 + row * 20;
        if (y >= 478) break;
        const int offset = (row % 2) * 20;
        for (int x = -offset; x < 640; x += 40) {
            const int tone = 4 + (std::abs(x * 7 + row * 13) % 4);
            c.fill_rect(x + 1, y + 1, 38, 18, launcher_data_shade(kRock, tone));
            c.fill_rect(x + 1, y + 1, 38, 1, launcher_data_shade(kRock, tone + 3));
        }
    }
    // The doorway and the heart in it.
    const int door_x = 400, door_w = 120, door_top = 250;
    c.fill_rect(door_x, door_top, door_w, 478 - door_top, launcher_data_shade(kNight, 0));
    for (int y = -30; y <= 30; ++y)
        for (int x = -30; x <= 30; ++x) {
            const int d = std::abs(x) + std::abs(y);
            if (d <= 30) c.set(door_x + door_w / 2 + x, 380 + y, launcher_data_shade(kRed, 15 - d * 12 / 30));
        }
    // The title.
    draw_text_centred(c, 460, 70, "VORLAK", launcher_data_shade(kGold, 14), 8);
    draw_text_centred(c, 460, 160, "Welcome - Willkommen - Bienvenue", launcher_data_shade(kGrey, 13), 1);
    // The plate behind the buttons (they lie at 30,30 / 30,80 / 30,130, 200 x 40 each).
    c.fill_rect(18, 18, 224, 164, launcher_data_shade(kNight, 0));
    c.fill_rect(20, 20, 220, 160, launcher_data_shade(kEarth, 3));
    return c;
}

bool write_launcher(const Context& ctx) {
    const std::filesystem::path folder = ctx.disc / "VLSPLASH2.RES";
    if (!write_bitmap(folder / "IDB_BUTTON_BACKDROP_U.BMP", launcher_data_backdrop())) return false;
    for (const Words& w : kWords) {
        const std::pair<const char*, const char*> kinds[] = {
            {"RUN_", w.run}, {"UNINST_", w.uninstall}, {"EXIT_", w.exit}, {"INST_", w.install}};
        for (const auto& [prefix, word] : kinds) {
            const std::string stem = std::string(prefix) + w.language + "_";
            if (!write_bitmap(folder / (stem + "U.BMP"), button(word, kRock, false)) ||
                !write_bitmap(folder / (stem + "D.BMP"), button(word, kRock, true)))
                return false;
        }
    }
    return true;
}

} // namespace

MKDATA_WRITER("launcher", write_launcher);

} // namespace mkdata
