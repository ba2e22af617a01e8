/*
 * Draws palette-index pictures, codes them as run-length sprites and gathers those into the two
 * files of a sheet. Canvas clips in get and set, so callers may draw partly off its edges.
 * SpriteSheet::add runs a picture through encode_sprite, appends the bytes to the shared data and
 * records where they start; a sprite's number is its position among the records. A picture that is
 * too big clears ok_, which is not set again, and write then refuses the whole sheet.
 */
#include "tools/mkdata/sprites.h"

#include "tools/mkdata/mkdata.h"

#include <algorithm>
#include <cstdio>

namespace mkdata {

// Negative sizes become 0. The pixel count uses the clamped members, which works because they are
// declared before pixels_ and so are initialised first.
Canvas::Canvas(int width, int height, uint8_t fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill) {}

uint8_t Canvas::get(int x, int y, uint8_t outside) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return outside;
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Canvas::set(int x, int y, uint8_t colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = colour;
}

void Canvas::fill(uint8_t colour) {
    std::fill(pixels_.begin(), pixels_.end(), colour);
}

void Canvas::fill_rect(int x, int y, int width, int height, uint8_t colour) {
    for (int j = std::max(y, 0); j < std::min(y + height, height_); ++j)
        for (int i = std::max(x, 0); i < std::min(x + width, width_); ++i)
            pixels_[static_cast<size_t>(j) * width_ + i] = colour;
}

void Canvas::blit(const Canvas& picture, int x, int y, uint8_t transparent) {
    for (int j = 0; j < picture.height(); ++j)
        for (int i = 0; i < picture.width(); ++i) {
            const uint8_t c = picture.get(i, j);
            if (c != transparent) set(x + i, y + j, c);
        }
}

Canvas Canvas::crop(int x, int y, int width, int height, uint8_t fill) const {
    Canvas out(width, height, fill);
    // Walks the new canvas, not the source, so parts of the area outside this picture come out as
    // `fill`.
    for (int j = 0; j < out.height(); ++j)
        for (int i = 0; i < out.width(); ++i) out.set(i, j, get(x + i, y + j, fill));
    return out;
}

Canvas Canvas::scaled(int factor) const {
    factor = std::max(factor, 1);
    Canvas out(width_ * factor, height_ * factor, 0);
    for (int j = 0; j < out.height(); ++j)
        for (int i = 0; i < out.width(); ++i) out.set(i, j, get(i / factor, j / factor));
    return out;
}

std::vector<uint8_t> encode_sprite(const Canvas& picture, uint8_t transparent) {
    std::vector<uint8_t> out;
    for (int y = 0; y < picture.height(); ++y) {
        const uint8_t* row = picture.row(y);
        // A line of only transparent pixels ends at 0 and codes as the single closing zero.
        int end = picture.width();
        while (end > 0 && row[end - 1] == transparent) --end;
        int i = 0;
        while (i < end) {
            int j = i;
            if (row[i] == transparent) {
                while (j < end && row[j] == transparent && j - i < 128) ++j;
                // The caps of 128 and 127 are the limits of a signed byte: a skip of 3 becomes
                // 0xFD, one of 128 becomes 0x80. Longer runs continue in a further control byte.
                // Each run covers at least one pixel, so a control byte of 0 can only mean the
                // line's end.
                out.push_back(static_cast<uint8_t>(-(j - i)));
            } else {
                while (j < end && row[j] != transparent && j - i < 127) ++j;
                out.push_back(static_cast<uint8_t>(j - i));
                out.insert(out.end(), row + i, row + j);
            }
            i = j;
        }
        out.push_back(0);
    }
    return out;
}

size_t SpriteSheet::add(const Canvas& picture, uint8_t transparent) {
    if (picture.width() > 255 || picture.height() > 255) {
        std::fprintf(stderr, "mkdata: a %dx%d picture is too big for a sprite\n", picture.width(),
                     picture.height());
        ok_ = false;
        // The empty record holds the place, so the numbers of later sprites do not shift.
        return add_empty();
    }
    if (picture.width() == 0 || picture.height() == 0) return add_empty();
    const std::vector<uint8_t> code = encode_sprite(picture, transparent);
    // The offset is the data size before this sprite's bytes go in, so the record must come before
    // the insert.
    records_.push_back({static_cast<uint32_t>(data_.size()), static_cast<uint8_t>(picture.width()),
                        static_cast<uint8_t>(picture.height())});
    data_.insert(data_.end(), code.begin(), code.end());
    return records_.size() - 1;
}

size_t SpriteSheet::add_empty() {
    records_.push_back({0, 0, 0});
    return records_.size() - 1;
}

size_t SpriteSheet::add_blank(int width, int height) {
    // Colour 0 is both fill and transparent, so an 8x3 blank costs three zero bytes.
    return add(Canvas(width, height, 0), 0);
}

std::vector<uint8_t> SpriteSheet::table() const {
    std::vector<uint8_t> out;
    out.reserve(records_.size() * 6);
    for (const Record& r : records_) {
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(r.offset >> (8 * b)));
        out.push_back(r.width);
        out.push_back(r.height);
    }
    return out;
}

bool SpriteSheet::write(const std::filesystem::path& data_file,
                        const std::filesystem::path& table_file) const {
    if (!ok_) {
        std::fprintf(stderr, "mkdata: sheet %s has a sprite that is too big\n", data_file.c_str());
        return false;
    }
    // The table is not attempted when the data file fails.
    return write_file(data_file, data_) && write_file(table_file, table());
}

} // namespace mkdata
