/*
 * Checks the indexed PNG encoder and decoder against each other and at their limits. Pictures and
 * palettes are made in code, encoded to bytes in memory and decoded again, so that size, palette
 * and pixels can be compared. Source rows lie pitch bytes apart, while decoded rows are packed at
 * the width. Failures come back as values: an empty vector from the encoder, an error text and no
 * pixels from the decoder.
 */
#include "platform/png.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// A picture of flat areas and some detail, as a game frame is: bands, a box, a pattern.
std::vector<u8> frame_like_picture(int w, int h, int pitch) {
    std::vector<u8> pixels(static_cast<size_t>(pitch) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < pitch; ++x) {
            u8 c = static_cast<u8>(y / 16);
            // For 320 x 200 the box covers x 81 to 159 and y 51 to 99, and the pattern, with
            // values 0 to 31, starts at y 151.
            if (x > w / 4 && x < w / 2 && y > h / 4 && y < h / 2) c = 200;
            if (y > h * 3 / 4) c = static_cast<u8>((x * 7 + y * 3) & 0x1F);
            pixels[static_cast<size_t>(y) * pitch + x] = c;
        }
    return pixels;
}

std::vector<u8> test_palette(int colours) {
    std::vector<u8> palette(static_cast<size_t>(colours) * 3);
    // Values wrap below 0, so colour 85 is 0, 255, 254. As 3 and 256 share no factor, even 256
    // colours all differ, and entries that change places are noticed.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<u8>(255 - i);
    return palette;
}

} // namespace

TEST(Png, RoundTripsThroughLibpng) {
    struct Case {
        const char* what;
        int w, h, pitch, colours;
    };
    const Case cases[] = {
        {"one pixel", 1, 1, 1, 2},
        {"a pitch wider than the picture", 7, 3, 9, 256},
        {"a low-resolution frame", 320, 200, 320, 256},
        {"a high-resolution frame", 640, 480, 640, 256},
        {"a short palette", 16, 16, 16, 20},
    };
    for (const Case& c : cases) {
        std::vector<u8> pixels = frame_like_picture(c.w, c.h, c.pitch);
        // Indexes must lie within the palette: with 20 colours the pattern's 31 becomes 11.
        for (u8& p : pixels) p = static_cast<u8>(p % c.colours);
        const std::vector<u8> palette = test_palette(c.colours);
        const PngPicture d = png_decode_indexed(
            png_encode_indexed(pixels.data(), c.w, c.h, c.pitch, palette.data(), c.colours));
        ASSERT_EQ(d.error, "") << c.what;
        EXPECT_EQ(d.width, c.w) << c.what;
        EXPECT_EQ(d.height, c.h) << c.what;
        EXPECT_EQ(d.palette, palette) << c.what;
        // This must end the test on failure, because the loop below indexes by this size. In the
        // 7-wide picture, pixel (0, 1) is decoded byte 7 but source byte 9.
        ASSERT_EQ(d.pixels.size(), static_cast<size_t>(c.w) * c.h) << c.what;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ(d.pixels[static_cast<size_t>(y) * c.w + x],
                          pixels[static_cast<size_t>(y) * c.pitch + x])
                    << c.what << " at " << x << "," << y;
    }
}

TEST(Png, FramesAreCompressed) {
    // A 640x480 frame of flat areas takes a small part of its 300 KB of pixels.
    const std::vector<u8> pixels = frame_like_picture(640, 480, 640);
    const std::vector<u8> palette = test_palette(256);
    const std::vector<u8> png = png_encode_indexed(pixels.data(), 640, 480, 640, palette.data(), 256);
    ASSERT_FALSE(png.empty());
    // The 307200 pixels must come to fewer than 30720 bytes, palette included.
    EXPECT_LT(png.size(), pixels.size() / 10);
}

TEST(Png, RefusesWhatItCannotWriteOrRead) {
    // Four pixels and two colours are enough, since a refusal must come before pixels are read:
    // the 16385-wide case passes these same four bytes.
    u8 px[4] = {};
    u8 pal[6] = {};
    EXPECT_TRUE(png_encode_indexed(px, 0, 1, 1, pal, 2).empty());
    EXPECT_TRUE(png_encode_indexed(px, 2, 1, 1, pal, 2).empty()); // pitch below width
    EXPECT_TRUE(png_encode_indexed(nullptr, 1, 1, 1, pal, 2).empty());
    EXPECT_TRUE(png_encode_indexed(px, 1, 1, 1, pal, 0).empty());
    EXPECT_TRUE(png_encode_indexed(px, 16385, 1, 16385, pal, 2).empty());
    EXPECT_FALSE(png_write_file("/nonexistent-folder/x.png", png_encode_indexed(px, 1, 1, 1, pal, 2)));

    const std::vector<u8> pixels = frame_like_picture(64, 64, 64);
    const std::vector<u8> palette = test_palette(256);
    const std::vector<u8> good = png_encode_indexed(pixels.data(), 64, 64, 64, palette.data(), 256);
    // The whole file must decode first, or the refusals below would prove nothing.
    ASSERT_EQ(png_decode_indexed(good).error, "");
    std::vector<u8> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<u8> damaged = good;
    damaged[good.size() / 2] ^= 0x55; // inside the image data: its chunk's CRC no longer holds
    struct Case {
        const char* what;
        std::vector<u8> bytes;
    };
    const Case cases[] = {
        {"no bytes", {}},
        {"not a PNG file", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}},
        {"a truncated file", truncated},
        {"a damaged file", damaged},
    };
    for (const Case& c : cases) {
        const PngPicture d = png_decode_indexed(c.bytes);
        EXPECT_NE(d.error, "") << c.what;
        // A failed decode must not hand out the part it managed to read.
        EXPECT_TRUE(d.pixels.empty()) << c.what;
    }
    EXPECT_EQ(png_read_file("/nonexistent-folder/x.png").error, "cannot open /nonexistent-folder/x.png");
}
