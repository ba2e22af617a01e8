// The installer's own data on the disc: D:\VORLAK\DOSSETUP, the folder `setup` runs in.
//   DATA\palet0-0.dat           the palette (768 bytes, 6-bit)
//   DATA\font0-0 .. font0-4     the five fonts (.dat / .tab sheets of 225 records)
//   DATA\pointer, DATA\hspr0-0  the pointer sheet and the interface sprites
//   SOUND\dspwdie2.wav          the sound card's test sample
//   SOUND\ail<xx>.lst           the driver list of each language, naming the drivers
//   SOUND\*.DIG, *.MDI          the sound drivers (platform/sound_install.h)
//   ART\back.bmp, instlogo.bmp  the backdrop (640 x 480) and the logo (8 bits, with the palette)
//   ART\kboxinpt.bmp            the path entry's input box (24 bits)
//   ART\flag1.bmp .. flag8.bmp  the language page's flags (8 bits), English to Dutch
//   ART\gilo.flc                the copy screen's animation (FLC, 96 x 96)
// All of it in the game palette, so the interface sprites and fonts draw as they are over
// the backdrop.
#include "tools/mkdata/fonts.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/palette.h"
#include "tools/mkdata/setup_writers.h"
#include "tools/mkdata/sound_synth.h"
#include "tools/mkdata/sprites.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

namespace mkdata {
namespace {

constexpr uint8_t kSetupDataClear = 255;
constexpr int kAnimationSize = 96;
constexpr int kAnimationFrames = 24;

uint8_t setup_data_shade(uint8_t ramp, int s) {
    return static_cast<uint8_t>(ramp + std::clamp(s, 0, 15));
}

// The game palette at 8 bits a channel, as BMP and FLC files store it.
RgbPalette palette8() {
    RgbPalette p{};
    const Palette& six = game_palette();
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(six[i] * 255 / 63);
    return p;
}

bool write_bmp8(const std::filesystem::path& path, const Canvas& c) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < c.height(); ++y) pixels.insert(pixels.end(), c.row(y), c.row(y) + c.width());
    return write_file(path, bmp8_image(c.width(), c.height(), pixels.data(), palette8()));
}

// A frame of carved stone: a bevelled band `w` pixels wide inside the rectangle.
void stone_frame(Canvas& c, int x, int y, int width, int height, int w) {
    for (int i = 0; i < w; ++i) {
        const uint8_t light = setup_data_shade(kRock, 11 - i), dark = setup_data_shade(kRock, 3 + i / 2);
        c.fill_rect(x + i, y + i, width - 2 * i, 1, light);
        c.fill_rect(x + i, y + i, 1, height - 2 * i, light);
        c.fill_rect(x + i, y + height - 1 - i, width - 2 * i, 1, dark);
        c.fill_rect(x + width - 1 - i, y + i, 1, height - 2 * i, dark);
    }
}

// A red gem, the sign of the dungeon heart.
void gem(Canvas& c, int cx, int cy, int r) {
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            const int d = std::abs(x) + std::abs(y);
            if (d <= r) c.set(cx + x, cy + y, setup_data_shade(kRed, 15 - d * 11 / r - (x > 0 ? 2 : 0)));
        }
}

Canvas setup_data_backdrop() {
    Canvas c(640, 480, 0);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // Rough rock: a gradient with a fixed grain.
            const int grain = ((x * 37 + y * 91 + (x * y) % 7) % 11) / 5;
            c.set(x, y, setup_data_shade(kNight, 1 + y * 4 / 480 + grain));
        }
    stone_frame(c, 0, 0, 640, 480, 8);
    stone_frame(c, 120, 112, 400, 256, 4);
    c.fill_rect(124, 116, 392, 248, setup_data_shade(kNight, 1));
    draw_text_centred(c, 320, 22, "VORLAK", setup_data_shade(kGold, 14), 5);
    draw_text_centred(c, 320, 78, "Setup", setup_data_shade(kGold, 11), 2);
    gem(c, 90, 50, 26);
    gem(c, 550, 50, 26);
    // The pedestal the animation plays on.
    stone_frame(c, 514, 354, 108, 108, 6);
    draw_text_centred(c, 568, 464, "Gilo", setup_data_shade(kGrey, 10), 1);
    draw_text(c, 24, 454, "Made by the Vorlak project", setup_data_shade(kGrey, 8), 1);
    return c;
}

Canvas logo() {
    // An odd width, so that the file's rows carry padding.
    Canvas c(197, 60, setup_data_shade(kNight, 2));
    stone_frame(c, 0, 0, c.width(), c.height(), 3);
    draw_text_centred(c, c.width() / 2, 12, "VORLAK", setup_data_shade(kGold, 14), 4);
    return c;
}

constexpr int kFlagWidth = 96, kFlagHeight = 64;

// The flag of a language (1 English ... 8 Dutch), framed in dark rock.
Canvas flag(int language) {
    const uint8_t white = setup_data_shade(kGrey, 15), red = setup_data_shade(kRed, 11),
                  blue = setup_data_shade(kBlue, 8), black = setup_data_shade(kGrey, 1),
                  gold = setup_data_shade(kYellow, 13), green = setup_data_shade(kGreen, 8);
    const int w = kFlagWidth, h = kFlagHeight;
    Canvas c(w, h, white);
    auto stripes = [&c](bool across, std::initializer_list<uint8_t> colours) {
        const int n = static_cast<int>(colours.size());
        int i = 0;
        for (uint8_t colour : colours) {
            if (across)
                c.fill_rect(0, kFlagHeight * i / n, kFlagWidth,
                            kFlagHeight * (i + 1) / n - kFlagHeight * i / n, colour);
            else
                c.fill_rect(kFlagWidth * i / n, 0, kFlagWidth * (i + 1) / n - kFlagWidth * i / n, kFlagHeight,
                            colour);
            ++i;
        }
    };
    switch (language) {
        case 1: // a red cross on white
            c.fill_rect(w / 2 - 6, 0, 12, h, red);
            c.fill_rect(0, h / 2 - 6, w, 12, red);
            break;
        case 2: stripes(false, {blue, white, red}); break;
        case 3: stripes(true, {black, red, gold}); break;
        case 4: stripes(false, {green, white, red}); break;
        case 5: stripes(true, {red, gold, gold, red}); break;
        case 6: // a yellow cross on blue, its upright nearer the staff
            c.fill_rect(0, 0, w, h, blue);
            c.fill_rect(30, 0, 12, h, gold);
            c.fill_rect(0, h / 2 - 6, w, 12, gold);
            break;
        case 7: stripes(true, {white, red}); break;
        default: stripes(true, {red, white, blue}); break;
    }
    stone_frame(c, 0, 0, w, h, 2);
    return c;
}

std::vector<uint8_t> input_box() {
    const int w = 460, h = 20;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = edge ? 150 : 24;
            p[1] = edge ? 110 : 20;
            p[2] = edge ? 60 : 16;
        }
    return bmp24_image(w, h, rgb.data());
}

// Gilo, the little imp of the copy screen: a round body that bobs and turns, with eyes
// that look round, over a flickering fire.
Canvas animation_frame(int f) {
    const int n = kAnimationSize;
    Canvas c(n, n, setup_data_shade(kNight, 1));
    const double t = f * 2.0 * 3.14159265358979 / kAnimationFrames;
    for (int y = 70; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int flame =
                static_cast<int>(10 + 6 * std::sin(x * 0.4 + t * 3) + 4 * std::sin(x * 0.9 - t * 5));
            const int h = y - (n - flame - 4);
            if (h >= 0) c.set(x, y, setup_data_shade(h < 4 ? kYellow : kOrange, 15 - (n - y) / 3));
        }
    const int cx = n / 2, cy = 42 + static_cast<int>(std::lround(5 * std::sin(t)));
    const double turn = std::cos(t);
    const int rx = 18 + static_cast<int>(std::lround(4 * std::fabs(turn))), ry = 22;
    for (int y = -ry; y <= ry; ++y)
        for (int x = -rx; x <= rx; ++x) {
            const double d = static_cast<double>(x * x) / (rx * rx) + static_cast<double>(y * y) / (ry * ry);
            if (d <= 1.0)
                c.set(cx + x, cy + y,
                      setup_data_shade(kGreen, 14 - static_cast<int>(d * 8) - (x + y > 8 ? 3 : 0)));
        }
    // Horns.
    for (int i = 0; i < 8; ++i) {
        c.fill_rect(cx - 14 + i / 2, cy - ry - 7 + i, 3, 1, setup_data_shade(kGrey, 14));
        c.fill_rect(cx + 12 - i / 2, cy - ry - 7 + i, 3, 1, setup_data_shade(kGrey, 14));
    }
    const int look = static_cast<int>(std::lround(4 * std::sin(t)));
    for (int side = -1; side <= 1; side += 2) {
        const int ex = cx + side * 8 + look, ey = cy - 6;
        c.fill_rect(ex - 3, ey - 3, 7, 7, setup_data_shade(kGrey, 15));
        c.fill_rect(ex - 1 + look / 2, ey - 1, 3, 3, setup_data_shade(kRed, 13));
    }
    c.fill_rect(cx - 6 + look, cy + 9, 13, 2, setup_data_shade(kNight, 0));
    return c;
}

std::vector<uint8_t> animation() {
    FlicWriter w(kAnimationSize, kAnimationSize, 70);
    const RgbPalette p = palette8();
    for (int f = 0; f < kAnimationFrames; ++f) {
        const Canvas c = animation_frame(f);
        std::vector<uint8_t> pixels;
        for (int y = 0; y < c.height(); ++y) pixels.insert(pixels.end(), c.row(y), c.row(y) + c.width());
        w.add_frame(pixels.data(), f == 0 ? &p : nullptr, f == 0);
    }
    return w.bytes();
}

SpriteSheet pointer_sheet() {
    // A claw-tipped arrow, 20 pixels tall.
    Canvas arrow(14, 20, kSetupDataClear);
    for (int y = 0; y < 20; ++y) {
        const int w = y < 13 ? y * 2 / 3 + 1 : (y < 17 ? 3 : 2);
        for (int x = 0; x <= w && x < 14; ++x) {
            const bool edge = x == 0 || x == w || y == 19;
            arrow.set(x + (y >= 13 ? 3 : 0), y,
                      edge ? setup_data_shade(kNight, 0) : setup_data_shade(kGold, 13 - y / 4));
        }
    }
    SpriteSheet sheet;
    sheet.add_empty();
    sheet.add(arrow, kSetupDataClear);
    return sheet;
}

SpriteSheet interface_sheet() {
    SpriteSheet sheet;
    sheet.add_empty();
    const uint8_t ramps[5] = {kRock, kRock, kRed, kGold, kGreen};
    for (uint8_t ramp : ramps) { // records 1 and 2 corner studs, 3 to 5 the copy bar's gems
        Canvas g(9, 11, kSetupDataClear);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 9; ++x) {
                const int d = std::abs(x - 4) * 5 / 4 + std::abs(y - 5);
                if (d <= 5)
                    g.set(x, y, d == 5 ? setup_data_shade(kNight, 0) : setup_data_shade(ramp, 14 - d * 2));
            }
        sheet.add(g, kSetupDataClear);
    }
    return sheet;
}

std::vector<uint8_t> test_sample() {
    std::vector<double> signal;
    constexpr int kRate = 11025;
    for (int i = 0; i < kRate / 2; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = 880.0 - 900.0 * t;
        signal.push_back(std::sin(2 * 3.14159265358979 * f * t) * std::exp(-4 * t));
    }
    sound::normalise(signal);
    return sound::wav_pcm16(sound::to_pcm(signal), kRate);
}

// The sound cards this machine offers: the card numbers are platform/sound_install.h's
// (1 Sound Blaster, 2 MPU-401, 3 AWE32).
bool write_sound_drivers(const std::filesystem::path& sound) {
    const struct {
        const char* file;
        bool digital;
        const char* device;
        uint8_t card;
        std::vector<DriverConfiguration> configurations;
    } drivers[] = {
        {"SB16.DIG", true, "Sound Blaster 16", 1, {{0x220, 5, 1, 5}}},
        {"SBPRO.DIG", true, "Sound Blaster Pro", 1, {{0x220, 7, 1, -1}}},
        {"MPU401.MDI", false, "General MIDI (MPU-401)", 2, {{0x330, -1, -1, -1}}},
        {"AWE32.MDI", false, "Sound Blaster AWE32", 3, {{0x620, -1, -1, -1}}},
    };
    for (const auto& d : drivers)
        if (!write_file(sound / d.file, driver_image(d.digital, 0x112, d.device, d.card, d.configurations)))
            return false;
    // The installer lists the drivers in the reverse order of the file. Sound Blaster 16
    // takes its settings from BLASTER, the Pro from the driver itself. Each language's list
    // names it and tells of BLASTER in that language (code page 437).
    const struct {
        const char* language;
        const char* name;
        const char* special_text;
    } lists[] = {
        {"en", "Sound Blaster 16 or AWE32 (digital)", "Set BLASTER to the card's settings before you start."},
        {"fr", "Sound Blaster 16 ou AWE32 (num\x82rique)",
         "R\x82glez BLASTER selon les param\x8atres de la carte avant de commencer."},
        {"ge", "Sound Blaster 16 oder AWE32 (digital)",
         "Setzen Sie BLASTER vor dem Start auf die Einstellungen der Karte."},
        {"it", "Sound Blaster 16 o AWE32 (digitale)",
         "Imposta BLASTER sui valori della scheda prima di iniziare."},
        {"sp", "Sound Blaster 16 o AWE32 (digital)",
         "Ajuste BLASTER a los valores de la tarjeta antes de empezar."},
        {"sw", "Sound Blaster 16 eller AWE32 (digital)",
         "St\x84ll in BLASTER efter kortets inst\x84llningar innan du b\x94rjar."},
        {"po", "Sound Blaster 16 lub AWE32 (cyfrowa)",
         "Ustaw BLASTER zgodnie z ustawieniami karty przed startem."},
        {"du", "Sound Blaster 16 of AWE32 (digitaal)",
         "Stel BLASTER in op de instellingen van de kaart voordat u begint."},
    };
    for (const auto& l : lists) {
        const std::string list = std::string("; Sound drivers offered by the installer\n"
                                             "[AWE32.MDI]\n.IOD\n"
                                             "[MPU401.MDI]\n.IOD\n"
                                             "[SBPRO.DIG]\n.IOD\n.IOL\n"
                                             "[SB16.DIG]\n.NAME\n") +
                                 l.name + "\n.IOB\n.HIGH_DMA_PAIRS\n.SPECIAL_TEXT\n" + l.special_text +
                                 "\n.END_SPECIAL_TEXT\n";
        if (!write_text(sound / ("ail" + std::string(l.language) + ".lst"), list)) return false;
    }
    return true;
}

bool write_flags(const std::filesystem::path& art) {
    for (int language = 1; language <= 8; ++language)
        if (!write_bmp8(art / ("flag" + std::to_string(language) + ".bmp"), flag(language))) return false;
    return true;
}

bool write_setup_data(const Context& ctx) {
    const auto root = ctx.disc / "VORLAK" / "DOSSETUP";
    const auto data = root / "DATA";
    const auto art = root / "ART";
    const Palette& pal = game_palette();
    if (!write_file(data / "palet0-0.dat", pal.data(), pal.size())) return false;
    const struct {
        const char* name;
        FontStyle style;
    } fonts[] = {
        {"font0-0", {"setup menu hovered", 2, kOrange, 15, 10, false, 0}},
        {"font0-1", {"setup menu", 2, kGold, 15, 8, false, 0}},
        {"font1-0", {"setup list hovered", 1, kYellow, 15, 11, false, 0}},
        {"font1-1", {"setup list", 1, kGrey, 15, 10, false, 0}},
        {"font0-4", {"setup small", 1, kGold, 14, 10, false, 0}},
    };
    for (const auto& f : fonts) {
        const std::string name = f.name;
        if (!build_font(f.style).write(data / (name + ".dat"), data / (name + ".tab"))) return false;
    }
    return pointer_sheet().write(data / "pointer.dat", data / "pointer.tab") &&
           interface_sheet().write(data / "hspr0-0.dat", data / "hspr0-0.tab") &&
           write_file(root / "SOUND" / "dspwdie2.wav", test_sample()) &&
           write_sound_drivers(root / "SOUND") && write_bmp8(art / "back.bmp", setup_data_backdrop()) &&
           write_bmp8(art / "instlogo.bmp", logo()) && write_file(art / "kboxinpt.bmp", input_box()) &&
           write_file(art / "gilo.flc", animation()) && write_flags(art);
}

} // namespace

MKDATA_WRITER("setup", write_setup_data);

} // namespace mkdata
