// Writers of the installer's picture formats: Windows BMP images (8 bits a pixel with a
// colour table, or 24 bits) and FLIC animations (FLC: a colour map, BYTE_RUN key frames and
// DELTA_FLC line deltas). The data builder, the installer's tests and the FLIC reader's fuzz
// seeds make their files with them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace mkdata {

using RgbPalette = std::array<uint8_t, 768>; // 8-bit red, green, blue

// Little-endian words appended to a file image.
void put16(std::vector<uint8_t>& bytes, uint32_t value);
void put32(std::vector<uint8_t>& bytes, uint32_t value);

// An 8-bit BMP of width x height palette indices given top row first; the rows are stored
// bottom first and padded to 4 bytes, the colour table holds all 256 colours.
std::vector<uint8_t> bmp8_image(int width, int height, const uint8_t* pixels, const RgbPalette& palette);
// A 24-bit BMP of width x height red, green, blue triples given top row first.
std::vector<uint8_t> bmp24_image(int width, int height, const uint8_t* rgb);

// A sound driver image as this machine's drivers are laid out (platform/sound_install.h):
// "AIL3DIG" or "AIL3MDI", the version, the common IO configurations (port, IRQ, 8-bit and
// 16-bit DMA each), the card it drives and, from version 0x112, the device name at 0xBA.
struct DriverConfiguration {
    int16_t port, irq, dma_8_bit, dma_16_bit;
};
std::vector<uint8_t> driver_image(bool digital, uint32_t version, const char* device_name, uint8_t card,
                                  const std::vector<DriverConfiguration>& configurations);

class FlicWriter {
  public:
    FlicWriter(int width, int height, uint32_t speed_ms);
    // Appends a frame (width x height indices, top row first). A key frame is coded whole
    // (BYTE_RUN), any other as a line delta (DELTA_FLC) from the frame before; the first
    // frame is always a key frame. A palette (8 bits a channel, as COLOR_256 stores it)
    // adds a colour map chunk in front.
    void add_frame(const uint8_t* pixels, const RgbPalette* palette, bool key);
    std::vector<uint8_t> bytes() const;

  private:
    int width_, height_;
    uint32_t speed_;
    std::vector<std::vector<uint8_t>> frames_; // each frame chunk whole
    std::vector<uint8_t> previous_;
};

} // namespace mkdata
