/*
 * Turns 8-bit palette pictures into PNG bytes in memory and back through libpng, with separate
 * functions that move those bytes to and from files. One PngIo on the caller's stack is given to
 * libpng both as error pointer and as stream pointer, so the callbacks can find the byte vector
 * and leave a message. A libpng error jumps back to the setjmp of the encoder or decoder, which
 * destroys the libpng structures and gives up partial results. The encoder reports failure by an
 * empty vector, the decoder by the error text of its picture.
 */
#include "platform/png.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

// Limits both directions: the encoder refuses larger sizes itself, the decoder passes the limit to
// libpng.
constexpr int kMaxSide = 16384;

// What libpng's callbacks reach: the bytes written or read, and the message of the error
// that ended the work. libpng reports errors by a long jump back to the setjmp of the
// calling function, so everything that must outlive one is made before it.
struct PngIo {
    std::vector<u8>* out = nullptr;
    const std::vector<u8>* in = nullptr;
    size_t at = 0;
    char message[160] = {};
};

// libpng requires that an error handler does not return, hence the jump. The message is copied
// first, cut to 159 characters if longer, because the caller reads it after the jump.
[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
    std::snprintf(io->message, sizeof io->message, "%s", message);
    png_longjmp(png, 1);
}

// Replaces libpng's default handler, which would print warnings to stderr.
void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, size_t size) {
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    io->out->insert(io->out->end(), data, data + size);
}

// The bytes go straight into a vector, so there is nothing to flush.
void on_flush(png_structp) {}

void on_read(png_structp png, png_bytep data, size_t size) {
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    // at moves only after this test has passed, so it never exceeds the size and the subtraction
    // cannot wrap. png_error does not return, so the copy below is reached only with enough bytes.
    if (io->in->size() - io->at < size) png_error(png, "the file ends early");
    std::memcpy(data, io->in->data() + io->at, size);
    io->at += size;
}

} // namespace

std::vector<u8> png_encode_indexed(const u8* pixels, int width, int height, int pitch, const u8* palette_rgb,
                                   int colours) {
    std::vector<u8> out;
    // The pitch may exceed the width; the extra bytes at the end of each line are not written.
    if (!pixels || !palette_rgb || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        pitch < width || colours < 1 || colours > 256)
        return out;
    PngIo io;
    io.out = &out;
    std::array<png_color, 256> plte{};
    for (int i = 0; i < colours; ++i)
        plte[i] = {palette_rgb[i * 3], palette_rgb[i * 3 + 1], palette_rgb[i * 3 + 2]};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, on_error, on_warning);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    // Reached a second time, with a non-zero value, when a later libpng call fails. Bytes already
    // appended by on_write are then dropped, so a caller never gets half a file.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &io, on_write, on_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, plte.data(), colours);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE); // palette indices compress best unfiltered
    png_write_info(png, info);
    // The row offset is computed in size_t, since height times pitch can exceed an int.
    for (int y = 0; y < height; ++y) png_write_row(png, pixels + static_cast<size_t>(y) * pitch);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool png_write_file(const std::string& path, const std::vector<u8>& bytes) {
    if (bytes.empty()) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered bytes may fail to reach the disk only at that point.
    return std::fclose(f) == 0 && ok;
}

PngPicture png_decode_indexed(const std::vector<u8>& bytes) {
    PngPicture picture;
    PngIo io;
    io.in = &bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, on_error, on_warning);
    if (!png) return picture.error = "out of memory", picture;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        // Drops the size, palette and pixels filled in before the error, so a failed picture holds
        // only its message.
        picture = PngPicture{};
        picture.error = io.message[0] ? io.message : "out of memory";
        return picture;
    }
    png_set_read_fn(png, &io, on_read);
    // Must come before png_read_info, which then refuses an oversized header before any pixel
    // memory is reserved.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
    // No conversions are requested, so a row is exactly width bytes only for this kind of picture;
    // the reads below depend on it.
    if (type != PNG_COLOR_TYPE_PALETTE || depth != 8 || interlace != PNG_INTERLACE_NONE)
        png_error(png, "not an 8-bit palette picture");
    png_colorp plte = nullptr;
    int colours = 0;
    if (!png_get_PLTE(png, info, &plte, &colours)) png_error(png, "no palette");
    // The entries belong to libpng's info structure and go away with it, so they are copied here:
    // 2 colours become 6 bytes.
    for (int i = 0; i < colours; ++i)
        picture.palette.insert(picture.palette.end(), {plte[i].red, plte[i].green, plte[i].blue});
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.resize(static_cast<size_t>(width) * height);
    for (png_uint_32 y = 0; y < height; ++y)
        png_read_row(png, picture.pixels.data() + static_cast<size_t>(y) * width, nullptr);
    // Reads on to the closing chunk, so a file cut off after its last row is refused as well.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return picture;
}

PngPicture png_read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        PngPicture picture;
        picture.error = "cannot open " + path;
        return picture;
    }
    // An empty file gives an empty vector, which the decoder then refuses as ending early.
    const std::vector<u8> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return png_decode_indexed(bytes);
}

} // namespace platform
