// A small PNG writer for screenshots: 8-bit palette pictures, the image data in stored
// (uncompressed) deflate blocks, with the CRC of every chunk and the zlib Adler-32.
#pragma once

#include "base/types.h"

#include <string>
#include <vector>

namespace platform {

u32 png_crc32(const u8* data, size_t size, u32 crc = 0);
u32 png_adler32(const u8* data, size_t size, u32 adler = 1);

// The PNG file of a width x height picture of palette indices (pitch bytes per line) with
// a palette of `colours` RGB triples of 8 bits (1..256). Empty for a picture of no pixels
// or a size over 16384 either way.
std::vector<u8> png_encode_indexed(const u8* pixels, int width, int height, int pitch, const u8* palette_rgb,
                                   int colours);

// Writes the bytes to the file; false when it cannot.
bool png_write_file(const std::string& path, const std::vector<u8>& bytes);

} // namespace platform
