// Screenshots as PNG files, through libpng: 8-bit palette pictures, the palette as the
// PLTE chunk, the image data compressed. The reader takes back exactly that kind of
// picture (8-bit palette), for the tests and tools that compare frames; any other PNG,
// and a damaged or truncated one, is refused with libpng's message.
#pragma once

#include "base/types.h"

#include <string>
#include <vector>

namespace platform {

// The PNG file of a width x height picture of palette indices (pitch bytes per line) with
// a palette of `colours` RGB triples of 8 bits (1..256). Empty for a picture of no pixels
// or a size over 16384 either way.
std::vector<u8> png_encode_indexed(const u8* pixels, int width, int height, int pitch, const u8* palette_rgb,
                                   int colours);

// Writes the bytes to the file; false when it cannot.
bool png_write_file(const std::string& path, const std::vector<u8>& bytes);

// A palette picture read back: width x height indices (no padding), `palette` holds the
// PLTE chunk's RGB triples. `error` is empty when the file was read.
struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<u8> palette;
    std::vector<u8> pixels;
    std::string error;
};

PngPicture png_decode_indexed(const std::vector<u8>& bytes);

// Reads and decodes the file; `error` says when it cannot be opened.
PngPicture png_read_file(const std::string& path);

} // namespace platform
