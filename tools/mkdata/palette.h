// The game's palettes: 256 colours of 6-bit red, green and blue.
#pragma once

#include <array>
#include <cstdint>

namespace mkdata {

using Palette = std::array<uint8_t, 768>;

// The game palette: 16 ramps of 16 shades, dark to light. Colour 0 is black, colour 144
// the darkest shade used where 0 would be transparent.
const Palette& game_palette();
// The palette with every colour scaled by num / den and tinted towards (r, g, b) by tint / 64.
Palette palette_variant(const Palette& base, int num, int den, int r, int g, int b, int tint);
// Index of the nearest colour of the palette to a 6-bit colour.
uint8_t nearest_colour(const Palette& pal, int r, int g, int b);

// Ramps of the game palette (the first colour of each ramp of 16).
enum Ramp : uint8_t {
    kGrey = 0,
    kEarth = 16,
    kRock = 32,
    kGold = 48,
    kRed = 64,
    kOrange = 80,
    kYellow = 96,
    kGreen = 112,
    kDarkGreen = 128,
    kNight = 144,
    kCyan = 160,
    kBlue = 176,
    kPurple = 192,
    kSkin = 208,
    kLava = 224,
    kWater = 240,
};

} // namespace mkdata
