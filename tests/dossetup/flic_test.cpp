// The FLIC player: frames decoded in order, random access from the key frame, colour maps,
// and every refusal of a bad file; and the filled triangle.
#include "dossetup/flic.h"
#include "dossetup/triangle.h"
#include "library/general/log.h"
#include "tests/dossetup/fixture.h"
#include "tools/mkdata/setup_writers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using setup_fixture::Drive;

// Makes 16 x 8 FLIC files in memory, writes them to a temporary drive C and plays them back,
// comparing pixels, colours and the current frame with what went in. animation() gives well-formed
// files out of picture() and ramp(), which also supply the expected results; handmade() gives
// small files whose sizes and contents can be made wrong. Deltas build on the picture before, so a
// test passes the same Buffers from call to call. The triangle tests draw into a buffer of their
// own through the global ztDisplay, which has to point at it first.
constexpr int kW = 16, kH = 8, kFrames = 8;

// Frame f of the test animation: a moving bar over a pattern, so that line deltas skip
// lines, repeat words and copy words.
std::vector<uint8_t> picture(int f) {
    std::vector<uint8_t> p(kW * kH);
    // The background stays within 0..6, so the bar's 200 stands out. With 8 rows and 8 frames the
    // bar visits each row once.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p[y * kW + x] = static_cast<uint8_t>(y == f % kH ? 200 : (x * 3 + y) % 7);
    // Frames 2 and 5 also change the very last pixel, to 92 and 95 instead of the background's 3,
    // so a delta has to reach the end of the last line and the next frame has to undo it.
    if (f % 3 == 2) p[kW * kH - 1] = static_cast<uint8_t>(90 + f);
    return p;
}

mkdata::RgbPalette ramp() {
    mkdata::RgbPalette p{};
    // The three components of an entry are equal: entry 0 is 255, 255, 255 and entry 255 is 0, 0,
    // 0.
    for (int i = 0; i < 768; ++i) p[i] = static_cast<uint8_t>(255 - i / 3);
    return p;
}

std::vector<uint8_t> animation(bool key_at_4) {
    mkdata::FlicWriter w(kW, kH, 70);
    const mkdata::RgbPalette p = ramp();
    for (int f = 0; f < kFrames; ++f) {
        const std::vector<uint8_t> pixels = picture(f);
        // The colour map goes in with frame 0 alone, so later frames must keep what frame 0 set.
        w.add_frame(pixels.data(), f == 0 ? &p : nullptr, f == 0 || (key_at_4 && f == 4));
    }
    return w.bytes();
}

struct Buffers {
    // 0xEE occurs in no test picture, so a pixel that frame 0 fails to write shows up in the
    // comparison.
    std::vector<u8> pixels = std::vector<u8>(kW * kH, 0xEE);
    std::vector<u8> work = std::vector<u8>(4096);
};

TEST(SetupFlic, FramesAreDecodedInOrder) {
    Drive drive;
    const std::string name = drive.write("T.FLC", animation(false));
    ZkFlic f;
    ASSERT_EQ(ZtFlicLoad(name.c_str(), 1, &f), 1);
    EXPECT_EQ(f.frames, kFrames);
    EXPECT_EQ(f.width, kW);
    EXPECT_EQ(f.height, kH);
    // Loading decodes nothing: -1 stands for "before frame 0", and the first ZtFlicNextFrame then
    // gives frame 0.
    EXPECT_EQ(f.current_frame, -1);
    ASSERT_NE(f.palette, nullptr);
    // The colour map lies in frame 0, so it is not reported before that frame is decoded.
    EXPECT_EQ(f.palette->changed, 0u);
    for (int i = 0; i < kFrames; ++i) EXPECT_EQ(f.index[i].key, i == 0 ? 1u : 0u) << "frame " << i;
    Buffers b;
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_EQ(ZtFlicNextFrame(&f, b.pixels.data(), b.work.data(), b.work.size()), 1) << "frame " << i;
        EXPECT_EQ(b.pixels, picture(i)) << "frame " << i;
        EXPECT_EQ(f.current_frame, i);
    }
    // The colour map (a count byte of 0: all 256 entries) stays reported until cleared.
    EXPECT_EQ(f.palette->changed, 1u);
    const mkdata::RgbPalette p = ramp();
    EXPECT_EQ(std::memcmp(f.palette->colours, p.data(), 768), 0);
    // Past the last frame: refused, the current frame stays.
    EXPECT_EQ(ZtFlicNextFrame(&f, b.pixels.data(), b.work.data(), b.work.size()), -1);
    EXPECT_EQ(f.current_frame, kFrames - 1);
    // Random access decodes from the key frame up: frame 5 over a blank buffer, then 6 only.
    std::fill(b.pixels.begin(), b.pixels.end(), 0);
    // The player stands at frame 7 and the buffer was just blanked, so picture(5) can only come
    // from starting again at key frame 0 and applying frames 1 to 5.
    ASSERT_EQ(ZtFlicFrame(&f, 5, b.pixels.data(), b.work.data(), b.work.size()), 1);
    EXPECT_EQ(b.pixels, picture(5));
    EXPECT_EQ(f.palette->changed, 1u) << "frame 0's colour map was decoded again";
    ASSERT_EQ(ZtFlicNextFrame(&f, b.pixels.data(), b.work.data(), b.work.size()), 1);
    EXPECT_EQ(b.pixels, picture(6));
    // The buffer still holds frame 6 here. The step back must restore the background in row 6,
    // draw the bar in row 5 and set the last pixel to 95.
    ASSERT_EQ(ZtFlicPrevFrame(&f, b.pixels.data(), b.work.data(), b.work.size()), 1);
    EXPECT_EQ(b.pixels, picture(5));
    // Valid frames are 0..7. Both neighbours of that range are refused, and the current frame
    // checked below has not moved.
    EXPECT_EQ(ZtFlicFrame(&f, kFrames, b.pixels.data(), b.work.data(), b.work.size()), -1);
    EXPECT_EQ(ZtFlicFrame(&f, -1, b.pixels.data(), b.work.data(), b.work.size()), -1);
    EXPECT_EQ(f.current_frame, 5);
    EXPECT_EQ(ZtFlicUnload(&f), 1);
    EXPECT_EQ(f.frames, 0);
    EXPECT_EQ(f.index, nullptr);
}

TEST(SetupFlic, RandomAccessStartsAtTheNearestKeyFrame) {
    Drive drive;
    const std::string name = drive.write("K.FLC", animation(true));
    ZkFlic f;
    ASSERT_EQ(ZtFlicLoad(name.c_str(), 0, &f), 1);
    EXPECT_EQ(f.palette, nullptr) << "opened without palettes";
    // The index already knows the key frames after loading, before a frame has been decoded.
    EXPECT_EQ(f.index[4].key, 1u);
    Buffers b;
    std::fill(b.pixels.begin(), b.pixels.end(), 0);
    // Nothing has been decoded yet and the buffer is blank. Frame 4 is a whole picture, so
    // decoding 4, 5 and 6 is enough to reach the result.
    ASSERT_EQ(ZtFlicFrame(&f, 6, b.pixels.data(), b.work.data(), b.work.size()), 1);
    EXPECT_EQ(b.pixels, picture(6));
    ZtFlicUnload(&f);
}

// A FLIC file put together chunk by chunk, for the cases the writer never makes.
struct Chunk {
    uint16_t type;
    std::vector<uint8_t> data;
    // With -4 an empty chunk claims 2 bytes, less than its own 6-byte header; with 50 it claims 56
    // and runs out of its frame.
    int size_change = 0; // added to the chunk's size field
};

using mkdata::put16;
using mkdata::put32;

// Lays out a 128-byte file header, a 16-byte frame header and then the chunks. The size changes
// alter only the size fields, never the bytes present, so a field can disagree with the data.
std::vector<uint8_t> handmade(const std::vector<Chunk>& chunks, uint16_t frame_type = 0xF1FA,
                              int frame_size_change = 0, uint16_t frames = 1) {
    // The header's 16 bytes are reserved first and filled in below, once the chunks have given the
    // frame its length.
    std::vector<uint8_t> frame(16, 0);
    for (const Chunk& c : chunks) {
        // A chunk's size counts its own header, 4 bytes of size and 2 of type: 4 data bytes give
        // 10.
        put32(frame, static_cast<uint32_t>(6 + c.data.size() + c.size_change));
        put16(frame, c.type);
        frame.insert(frame.end(), c.data.begin(), c.data.end());
    }
    // One empty chunk makes the frame 16 + 6 = 22 bytes long, so a change of -22 stores 0 and one
    // of 1000 stores 1022.
    const uint32_t size = static_cast<uint32_t>(static_cast<int>(frame.size()) + frame_size_change);
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<uint8_t>(size >> (8 * i));
    frame[4] = static_cast<uint8_t>(frame_type);
    frame[5] = static_cast<uint8_t>(frame_type >> 8);
    frame[6] = static_cast<uint8_t>(chunks.size());
    std::vector<uint8_t> file(128 + frame.size(), 0);
    std::copy(frame.begin(), frame.end(), file.begin() + 128);
    // Only the low byte is written, here and for the width and height, so values must stay below
    // 256.
    file[6] = static_cast<uint8_t>(frames);
    file[8] = kW;
    file[10] = kH;
    // Byte 80 starts the field with the first frame's offset; it must match the 128 at which the
    // frame was copied in.
    file[80] = 128;
    // The total is the true length, 150 bytes for one empty chunk. A frame claiming 1022 bytes
    // therefore runs past the file.
    const uint32_t total = static_cast<uint32_t>(file.size());
    for (int i = 0; i < 4; ++i) file[i] = static_cast<uint8_t>(total >> (8 * i));
    return file;
}

std::vector<uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int x : list) v.push_back(static_cast<uint8_t>(x));
    return v;
}

TEST(SetupFlic, AColourMapSkipLeavesTheSkippedEntries) {
    Drive drive;
    // The colour map holds one packet: skip 10 entries, then set 2, which puts 1, 2, 3 into entry
    // 10 and 4, 5, 6 into entry 11. The chunk of type 13 has no data.
    const std::string name =
        drive.write("C.FLC", handmade({{4, bytes({1, 0, 10, 2, 1, 2, 3, 4, 5, 6})}, {13, {}}}));
    ZkFlic f;
    ASSERT_EQ(ZtFlicLoad(name.c_str(), 1, &f), 1);
    Buffers b;
    ASSERT_EQ(ZtFlicNextFrame(&f, b.pixels.data(), b.work.data(), b.work.size()), 1);
    EXPECT_EQ(f.palette->colours[10 * 3], 1);
    EXPECT_EQ(f.palette->colours[11 * 3 + 2], 6);
    // The neighbours on both sides, entries 9 and 12, still hold the zeros they had after loading.
    EXPECT_EQ(f.palette->colours[9 * 3 + 2], 0);
    EXPECT_EQ(f.palette->colours[12 * 3], 0);
    EXPECT_EQ(b.pixels, std::vector<u8>(kW * kH, 0)) << "BLACK clears the picture";
    ZtFlicUnload(&f);
}

TEST(SetupFlic, BadFilesAreRefusedWithAReport) {
    Drive drive;
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        // True where the frame count, a frame header or a chunk's size is wrong, which loading
        // finds. Wrong chunk contents, or a chunk type that is not known, come out only when the
        // frame is decoded.
        bool at_load;
        const char* report;
        // Only the last case lowers this: its chunk has 64 bytes of data, and a work buffer of 32
        // cannot take them.
        u32 work_size = 4096;
    } cases[] = {
        {"no frames", handmade({{13, {}}}, 0xF1FA, 0, 0), true, "0 frames"},
        {"frame type", handmade({{13, {}}}, 0x1234), true, "0xF1FA"},
        {"frame size 0", handmade({{13, {}}}, 0xF1FA, -22), true, "shorter than its header"},
        {"frame past the file", handmade({{13, {}}}, 0xF1FA, 1000), true, "past the file"},
        {"chunk below its header", handmade({{13, {}, -4}}), true, "shorter than its header"},
        {"chunk past its frame", handmade({{13, {}, 50}}), true, "past its frame"},
        {"unknown chunk", handmade({{99, bytes({0, 0})}}), false, "unknown sub-chunk"},
        {"colour map past 256", handmade({{4, bytes({1, 0, 250, 10})}}), false, "past entry 255"},
        {"colour map cut short", handmade({{4, bytes({1, 0, 0, 2, 1, 2})}}), false, "past its chunk"},
        {"delta skip past the picture", handmade({{7, bytes({1, 0, 0xF7, 0xFF, 0, 0})}}), false,
         "skips past"},
        {"delta line past the last", handmade({{7, bytes({1, 0, 0xF8, 0xFF, 0, 0})}}), false,
         "past the last line"},
        {"delta lines past its data", handmade({{7, bytes({3, 0, 0, 0})}}), false, "past its chunk"},
        {"delta column past the line", handmade({{7, bytes({1, 0, 1, 0, 15, 1, 7, 7})}}), false,
         "line's end"},
        {"delta run past the line", handmade({{7, bytes({1, 0, 1, 0, 0, 0xF0, 7, 7})}}), false, "line's end"},
        {"byte delta lines past the last", handmade({{12, bytes({6, 0, 3, 0})}}), false,
         "past the last line"},
        {"byte delta column past the line", handmade({{12, bytes({0, 0, 1, 0, 1, 14, 3, 1, 2, 3})}}), false,
         "line's end"},
        {"byte run past the line", handmade({{15, bytes({0, 17, 5})}}), false, "byte run past the line"},
        {"byte run cut short", handmade({{15, bytes({0, 16, 5})}}), false, "byte run past its chunk"},
        {"copy cut short", handmade({{16, std::vector<uint8_t>(kW * kH - 1)}}), false, "short FLI_COPY"},
        {"chunk over the work buffer", handmade({{15, std::vector<uint8_t>(64)}}), false, "work buffer", 32},
    };
    for (const auto& c : cases) {
        // The same name serves each case; the writer truncates the file, so nothing of a longer
        // predecessor stays behind.
        const std::string name = drive.write("BAD.FLC", c.file);
        ZkFlic f;
        const s32 loaded = ZtFlicLoad(name.c_str(), 1, &f);
        if (c.at_load) {
            EXPECT_EQ(loaded, -1) << c.what;
            // A refused load leaves no index, and the test does not unload in this branch.
            EXPECT_EQ(f.index, nullptr) << c.what;
        } else {
            ASSERT_EQ(loaded, 1) << c.what << ": " << setup_last_report();
            Buffers b;
            // The buffer is exactly as large as the size passed on, as the decoder relies on that
            // number.
            b.work.resize(c.work_size);
            EXPECT_EQ(ZtFlicNextFrame(&f, b.pixels.data(), b.work.data(), c.work_size), -1) << c.what;
            // A frame that fails to decode does not count as shown.
            EXPECT_EQ(f.current_frame, -1) << c.what;
            ZtFlicUnload(&f);
        }
        EXPECT_NE(std::strstr(setup_last_report(), c.report), nullptr)
            << c.what << ": " << setup_last_report();
    }
    ZkFlic f;
    EXPECT_EQ(ZtFlicLoad("C:\\MISSING.FLC", 1, &f), -1);
    // 60 bytes do not even fill the 128-byte file header.
    EXPECT_EQ(ZtFlicLoad(drive.write("SHORT.FLC", std::vector<uint8_t>(60)).c_str(), 1, &f), -1);
}

// ---- The filled triangle --------------------------------------------------------------

class SetupTriangle : public ::testing::Test {
  protected:
    void SetUp() override {
        ztDisplay.work_screen = pixels_.data();
        ztDisplay.work_width = 32;
        ztDisplay.work_height = 32;
        ZtScreenSetGraphicsWindow(0, 0, 32, 32);
    }
    void TearDown() override {
        // ztDisplay is global and outlives the fixture. Its pointers go back to null because the
        // pixels, and the table a test may have set, are gone afterwards.
        ztDisplay.work_screen = nullptr;
        ztDisplay.draw_flags = 0;
        ztDisplay.ghost_table_ptr = nullptr;
        ZtScreenSetGraphicsWindow(0, 0, 0, 0);
    }
    // Counts colour 5 only, so tests that use this or row() must draw in 5.
    int filled() const { return static_cast<int>(std::count(pixels_.begin(), pixels_.end(), 5)); }
    // The first and one-past-last filled columns of a row (0, 0 when none).
    std::pair<int, int> row(int y) const {
        // A hole inside a row would not show in the result; the tests compare filled() as well to
        // catch one.
        int first = -1, last = -1;
        for (int x = 0; x < 32; ++x)
            if (pixels_[y * 32 + x] == 5) {
                if (first < 0) first = x;
                last = x + 1;
            }
        return first < 0 ? std::pair{0, 0} : std::pair{first, last};
    }
    std::vector<u8> pixels_ = std::vector<u8>(32 * 32, 0);
};

TEST_F(SetupTriangle, OnlyClockwiseCornersFill) {
    ZtDrawTriangleFilled(0, 0, 0, 10, 10, 0, 5);
    EXPECT_EQ(filled(), 0) << "anticlockwise";
    ZtDrawTriangleFilled(0, 0, 10, 10, 20, 20, 5);
    EXPECT_EQ(filled(), 0) << "on one line";
    // The same corners as in the first call, with the last two exchanged. Row y is filled from
    // column 0 up to, but not including, 10 - y.
    ZtDrawTriangleFilled(0, 0, 10, 0, 0, 10, 5);
    EXPECT_EQ(filled(), 55) << "rows 0..9, 10 down to 1 pixels; the bottom corner's row is not filled";
    EXPECT_EQ(row(0), (std::pair{0, 10}));
    EXPECT_EQ(row(9), (std::pair{0, 1}));
    EXPECT_EQ(row(10), (std::pair{0, 0}));
}

TEST_F(SetupTriangle, AFlatTopOneRowHighFillsOnlyItsTopRow) {
    ZtDrawTriangleFilled(2, 5, 8, 5, 4, 6, 5);
    EXPECT_EQ(row(5), (std::pair{2, 8}));
    EXPECT_EQ(filled(), 6);
    // A single top corner fills nothing in its own row.
    std::fill(pixels_.begin(), pixels_.end(), 0);
    // Both edges move one column a row away from x = 10, so row 4 covers columns 9 and 10.
    ZtDrawTriangleFilled(10, 3, 14, 7, 6, 7, 5);
    EXPECT_EQ(row(3), (std::pair{0, 0}));
    EXPECT_EQ(row(4), (std::pair{9, 11}));
}

TEST_F(SetupTriangle, RowsAboveTheWindowAreSteppedOver) {
    ZtDrawTriangleFilled(0, 0, 10, 0, 0, 10, 5);
    std::vector<std::pair<int, int>> inside;
    // Rows 4 to 9 of the unclipped triangle are the model: 6 + 5 + 4 + 3 + 2 + 1 = 21 pixels.
    // Moved up by 4, the triangle must show the same spans in rows 0 to 5, so the edges have to
    // advance through the hidden rows too.
    for (int y = 4; y < 10; ++y) inside.push_back(row(y));
    std::fill(pixels_.begin(), pixels_.end(), 0);
    ZtDrawTriangleFilled(0, -4, 10, -4, 0, 6, 5);
    for (int y = 0; y < 6; ++y) EXPECT_EQ(row(y), inside[y]) << "row " << y;
    EXPECT_EQ(filled(), 21);
    std::fill(pixels_.begin(), pixels_.end(), 0);
    ZtDrawTriangleFilled(0, -20, 10, -20, 0, -10, 5);
    ZtDrawTriangleFilled(0, 40, 10, 40, 0, 50, 5);
    EXPECT_EQ(filled(), 0) << "wholly above or below";
}

TEST_F(SetupTriangle, TranslucentFillsGoThroughTheTable) {
    std::vector<u8> table(65536);
    // The shift binds tighter than the comparison: entries 1280 to 1535, those with a high byte of
    // 5, hold 77 and the others 99.
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<u8>(i >> 8 == 5 ? 77 : 99);
    ztDisplay.ghost_table_ptr = table.data();
    ztDisplay.draw_flags = ZT_DRAW_GHOST; // entry colour x 256 + pixel
    ZtDrawTriangleFilled(0, 0, 10, 0, 0, 10, 5);
    EXPECT_EQ(pixels_[0], 77);
    ztDisplay.draw_flags = ZT_DRAW_GHOST_REVERSE; // entry pixel x 256 + colour
    // The pixel is 77 by now, so the entry is 77 x 256 + 5 and gives 99. Without the reversal the
    // high byte would be 5 and the result 77 again.
    ZtDrawTriangleFilled(0, 0, 10, 0, 0, 10, 5);
    EXPECT_EQ(pixels_[0], 99);
}

} // namespace
