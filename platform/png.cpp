#include "platform/png.h"

#include <array>
#include <cstdio>

namespace platform {
namespace {

const std::array<u32, 256>& crc_table() {
    static const std::array<u32, 256> table = [] {
        std::array<u32, 256> t{};
        for (u32 n = 0; n < 256; ++n) {
            u32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

void put32be(std::vector<u8>& out, u32 v) {
    out.push_back(static_cast<u8>(v >> 24));
    out.push_back(static_cast<u8>(v >> 16));
    out.push_back(static_cast<u8>(v >> 8));
    out.push_back(static_cast<u8>(v));
}

void chunk(std::vector<u8>& out, const char type[4], const std::vector<u8>& data) {
    put32be(out, static_cast<u32>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32be(out, png_crc32(out.data() + start, out.size() - start));
}

} // namespace

u32 png_crc32(const u8* data, size_t size, u32 crc) {
    const auto& t = crc_table();
    u32 c = crc ^ 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = t[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

u32 png_adler32(const u8* data, size_t size, u32 adler) {
    u32 a = adler & 0xFFFF, b = adler >> 16;
    while (size > 0) {
        const size_t n = size < 5552 ? size : 5552; // no overflow before the modulo
        for (size_t i = 0; i < n; ++i) {
            a += data[i];
            b += a;
        }
        a %= 65521;
        b %= 65521;
        data += n;
        size -= n;
    }
    return (b << 16) | a;
}

std::vector<u8> png_encode_indexed(const u8* pixels, int width, int height, int pitch, const u8* palette_rgb,
                                   int colours) {
    std::vector<u8> out;
    if (!pixels || !palette_rgb || width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        pitch < width || colours < 1 || colours > 256)
        return out;
    static constexpr u8 kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    out.assign(kSignature, kSignature + 8);

    std::vector<u8> header;
    put32be(header, static_cast<u32>(width));
    put32be(header, static_cast<u32>(height));
    header.push_back(8); // bit depth
    header.push_back(3); // palette colour
    header.push_back(0); // deflate
    header.push_back(0); // adaptive filters (every line uses none)
    header.push_back(0); // not interlaced
    chunk(out, "IHDR", header);

    chunk(out, "PLTE", std::vector<u8>(palette_rgb, palette_rgb + colours * 3));

    // The filtered lines: a filter byte 0 before each.
    std::vector<u8> raw;
    raw.reserve(static_cast<size_t>(width + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const u8* line = pixels + static_cast<size_t>(y) * pitch;
        raw.insert(raw.end(), line, line + width);
    }
    std::vector<u8> z;
    z.reserve(raw.size() + raw.size() / 65535 * 5 + 16);
    z.push_back(0x78); // deflate, 32 KB window
    z.push_back(0x01); // no preset dictionary, fastest; 0x7801 is a multiple of 31
    size_t at = 0;
    do {
        const size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0); // stored block
        z.push_back(static_cast<u8>(n));
        z.push_back(static_cast<u8>(n >> 8));
        z.push_back(static_cast<u8>(~n));
        z.push_back(static_cast<u8>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    put32be(z, png_adler32(raw.data(), raw.size()));
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

bool png_write_file(const std::string& path, const std::vector<u8>& bytes) {
    if (bytes.empty()) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace platform
