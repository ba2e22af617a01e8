#include "platform/png.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace {

u32 be32(const u8* p) {
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3];
}

struct Decoded {
    int width = 0, height = 0;
    std::vector<u8> palette;
    std::vector<u8> pixels;
    std::string error;
};

// A reader for exactly what the writer makes: checks the signature, every chunk's CRC,
// the stored deflate blocks, the Adler-32 and the filter bytes.
Decoded decode(const std::vector<u8>& png) {
    Decoded d;
    static const u8 sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (png.size() < 8 || std::memcmp(png.data(), sig, 8) != 0) return d.error = "signature", d;
    std::vector<u8> z;
    bool ended = false;
    for (size_t at = 8; at < png.size();) {
        if (png.size() - at < 12) return d.error = "short chunk", d;
        const u32 len = be32(&png[at]);
        if (png.size() - at - 12 < len) return d.error = "chunk length", d;
        const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
        const u8* data = &png[at + 8];
        if (png_crc32(&png[at + 4], len + 4) != be32(data + len)) return d.error = "crc of " + type, d;
        if (type == "IHDR") {
            d.width = int(be32(data));
            d.height = int(be32(data + 4));
            if (data[8] != 8 || data[9] != 3 || data[12] != 0) return d.error = "header", d;
        } else if (type == "PLTE") {
            d.palette.assign(data, data + len);
        } else if (type == "IDAT") {
            z.insert(z.end(), data, data + len);
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + len;
    }
    if (!ended) return d.error = "no IEND", d;
    if (z.size() < 6 || ((z[0] << 8) | z[1]) % 31 != 0 || (z[0] & 0x0F) != 8)
        return d.error = "zlib header", d;
    std::vector<u8> raw;
    size_t at = 2;
    for (;;) {
        if (z.size() - at < 5) return d.error = "block header", d;
        const u8 head = z[at];
        if ((head >> 1) != 0) return d.error = "not stored", d;
        const u16 n = u16(z[at + 1] | (z[at + 2] << 8)), nn = u16(z[at + 3] | (z[at + 4] << 8));
        if (u16(~n) != nn) return d.error = "block length check", d;
        at += 5;
        if (z.size() - at < n) return d.error = "block data", d;
        raw.insert(raw.end(), z.begin() + long(at), z.begin() + long(at + n));
        at += n;
        if (head & 1) break;
    }
    if (z.size() - at != 4 || be32(&z[at]) != png_adler32(raw.data(), raw.size()))
        return d.error = "adler", d;
    if (raw.size() != size_t(d.width + 1) * d.height) return d.error = "image size", d;
    for (int y = 0; y < d.height; ++y) {
        const u8* line = &raw[size_t(y) * (d.width + 1)];
        if (line[0] != 0) return d.error = "filter", d;
        d.pixels.insert(d.pixels.end(), line + 1, line + 1 + d.width);
    }
    return d;
}

} // namespace

TEST(Png, ChecksumsMatchTheirStandardValues) {
    const char* text = "123456789";
    EXPECT_EQ(png_crc32(reinterpret_cast<const u8*>(text), 9), 0xCBF43926u);
    const char* wiki = "Wikipedia";
    EXPECT_EQ(png_adler32(reinterpret_cast<const u8*>(wiki), 9), 0x11E60398u);
    // In pieces as at once.
    EXPECT_EQ(
        png_crc32(reinterpret_cast<const u8*>(text) + 4, 5, png_crc32(reinterpret_cast<const u8*>(text), 4)),
        0xCBF43926u);
    std::vector<u8> big(200000, 0xFF); // past the point where the sums must be reduced
    u32 a = 1, b = 0;
    for (u8 v : big) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(png_adler32(big.data(), big.size()), (b << 16) | a);
}

TEST(Png, RoundTripsPicturesOfManySizes) {
    struct Case {
        int w, h, pitch;
    };
    // One pixel; a line; a picture whose data needs several stored blocks (640 x 480);
    // a pitch wider than the picture.
    for (const Case c : {Case{1, 1, 1}, Case{7, 3, 9}, Case{320, 200, 320}, Case{640, 480, 640}}) {
        std::vector<u8> pixels(size_t(c.pitch) * c.h);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = u8(i * 7 + i / 13);
        u8 palette[768];
        for (int i = 0; i < 768; ++i) palette[i] = u8(255 - i);
        const std::vector<u8> png = png_encode_indexed(pixels.data(), c.w, c.h, c.pitch, palette, 256);
        const Decoded d = decode(png);
        ASSERT_EQ(d.error, "") << c.w << "x" << c.h;
        EXPECT_EQ(d.width, c.w);
        EXPECT_EQ(d.height, c.h);
        EXPECT_EQ(d.palette, std::vector<u8>(palette, palette + 768));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(d.pixels[size_t(y) * c.w + x], pixels[size_t(y) * c.pitch + x]);
    }
}

TEST(Png, RefusesWhatItCannotWrite) {
    u8 px[4] = {};
    u8 pal[6] = {};
    EXPECT_TRUE(png_encode_indexed(px, 0, 1, 1, pal, 2).empty());
    EXPECT_TRUE(png_encode_indexed(px, 2, 1, 1, pal, 2).empty()); // pitch below width
    EXPECT_TRUE(png_encode_indexed(nullptr, 1, 1, 1, pal, 2).empty());
    EXPECT_TRUE(png_encode_indexed(px, 1, 1, 1, pal, 0).empty());
    EXPECT_FALSE(png_write_file("/nonexistent-folder/x.png", png_encode_indexed(px, 1, 1, 1, pal, 2)));
}
