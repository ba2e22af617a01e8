// Sprite sheets for the data set: a plain pixel canvas, the run-length encoder, and the
// writer of a sheet's data file (.DAT) and table file (.TAB).
//
// Run-length data, per line: control bytes read as signed, 1..127 = that many pixel bytes
// follow, -1..-128 = skip that many transparent pixels, 0 = the line ends (trailing
// transparent pixels are not coded). The table file holds one 6-byte record per sprite,
// little-endian: u32 offset of its data in the data file, u8 width, u8 height.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace mkdata {

// A picture of 8-bit palette indices.
class Canvas {
  public:
    Canvas() = default;
    Canvas(int width, int height, uint8_t fill);

    int width() const { return width_; }
    int height() const { return height_; }
    const uint8_t* row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }

    // Pixels outside the canvas read as `outside` and are not written.
    uint8_t get(int x, int y, uint8_t outside = 0) const;
    void set(int x, int y, uint8_t colour);
    void fill(uint8_t colour);
    void fill_rect(int x, int y, int width, int height, uint8_t colour);
    // Copies every pixel of `picture` that is not `transparent` to (x, y).
    void blit(const Canvas& picture, int x, int y, uint8_t transparent);
    Canvas crop(int x, int y, int width, int height, uint8_t fill) const;
    // Every pixel as a factor x factor block.
    Canvas scaled(int factor) const;

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

// The run-length data of a picture whose `transparent` pixels are see-through.
std::vector<uint8_t> encode_sprite(const Canvas& picture, uint8_t transparent);

// A sheet under construction.
class SpriteSheet {
  public:
    // Appends a sprite and returns its record number. A picture over 255 pixels in either
    // direction cannot be a sprite: it is added empty and the sheet is marked bad.
    size_t add(const Canvas& picture, uint8_t transparent);
    // Appends an empty record (width and height 0).
    size_t add_empty();
    // Appends a record of the given size whose every pixel is transparent.
    size_t add_blank(int width, int height);

    size_t count() const { return records_.size(); }
    bool ok() const { return ok_; }
    const std::vector<uint8_t>& data() const { return data_; }
    // The table file's bytes.
    std::vector<uint8_t> table() const;
    // Writes both files; false on failure or for a bad sheet (with a message on stderr).
    bool write(const std::filesystem::path& data_file, const std::filesystem::path& table_file) const;

  private:
    struct Record {
        uint32_t offset;
        uint8_t width, height;
    };
    std::vector<uint8_t> data_;
    std::vector<Record> records_;
    bool ok_ = true;
};

} // namespace mkdata
