// Dialogs in a window of our own, headless: BMP bitmaps read and refused, and bitmap buttons
// pressed by mouse events that the input script plays, with the frames they show.
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/input_script.h"
#include "platform/png.h"
#include "platform/pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

void put16le(std::vector<u8>& b, u32 v) {
    b.push_back(static_cast<u8>(v));
    b.push_back(static_cast<u8>(v >> 8));
}
void put32le(std::vector<u8>& b, u32 v) {
    put16le(b, v & 0xFFFF);
    put16le(b, v >> 16);
}

// A BMP file: 8 bits a pixel with the given colour table (r, g, b triples), or 24 bits when
// the table is empty; pixel(x, y) gives the index or the packed 0xRRGGBB colour.
template <typename Pixel>
std::vector<u8> bmp_file(int width, int height, bool top_first, const std::vector<u8>& table, Pixel pixel) {
    const bool paletted = !table.empty();
    const int bytes_per_pixel = paletted ? 1 : 3;
    const u32 stride = (static_cast<u32>(width) * bytes_per_pixel + 3) & ~3u;
    const u32 colours = static_cast<u32>(table.size() / 3);
    const u32 offset = 54 + colours * 4;
    std::vector<u8> b = {'B', 'M'};
    put32le(b, offset + stride * height);
    put32le(b, 0);
    put32le(b, offset);
    put32le(b, 40);
    put32le(b, static_cast<u32>(width));
    put32le(b, static_cast<u32>(top_first ? -height : height));
    put16le(b, 1);
    put16le(b, paletted ? 8 : 24);
    put32le(b, 0);
    put32le(b, stride * height);
    put32le(b, 2835);
    put32le(b, 2835);
    put32le(b, colours);
    put32le(b, 0);
    for (u32 i = 0; i < colours; ++i) {
        b.push_back(table[i * 3 + 2]);
        b.push_back(table[i * 3 + 1]);
        b.push_back(table[i * 3 + 0]);
        b.push_back(0);
    }
    for (int row = 0; row < height; ++row) {
        const int y = top_first ? row : height - 1 - row;
        for (int x = 0; x < width; ++x) {
            const u32 p = pixel(x, y);
            if (paletted) {
                b.push_back(static_cast<u8>(p));
            } else {
                b.push_back(static_cast<u8>(p));
                b.push_back(static_cast<u8>(p >> 8));
                b.push_back(static_cast<u8>(p >> 16));
            }
        }
        for (u32 pad = static_cast<u32>(width) * bytes_per_pixel; pad < stride; ++pad) b.push_back(0);
    }
    return b;
}

std::vector<u8> solid_bmp(int width, int height, u32 rgb) {
    return bmp_file(width, height, false, {}, [rgb](int, int) { return rgb; });
}

TEST(DialogBitmapFile, ReadsPalettedAndTrueColourRowsInEitherOrder) {
    const std::vector<u8> table = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    auto index = [](int x, int y) { return static_cast<u32>((x + y) % 3); };
    auto rgb = [](int x, int y) { return static_cast<u32>(x * 0x10 << 16 | y * 0x20 << 8 | 0x33); };
    for (bool top_first : {false, true}) {
        platform::DialogBitmap b;
        std::string error;
        ASSERT_TRUE(platform::bitmap_decode(bmp_file(5, 3, top_first, table, index), &b, &error)) << error;
        ASSERT_EQ(b.width, 5);
        ASSERT_EQ(b.height, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(b.rgb[(y * 5 + x) * 3 + c], table[index(x, y) * 3 + c]) << x << "," << y;
        ASSERT_TRUE(platform::bitmap_decode(bmp_file(3, 2, top_first, {}, rgb), &b, &error)) << error;
        EXPECT_EQ(b.rgb[(1 * 3 + 2) * 3 + 0], 0x20);
        EXPECT_EQ(b.rgb[(1 * 3 + 2) * 3 + 1], 0x20);
        EXPECT_EQ(b.rgb[(1 * 3 + 2) * 3 + 2], 0x33);
    }
}

TEST(DialogBitmapFile, RefusesWhatItCannotShow) {
    const std::vector<u8> table = {255, 0, 0, 0, 255, 0};
    const std::vector<u8> good = bmp_file(4, 4, false, table, [](int, int) { return 1u; });
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        const char* why;
    } cases[] = {
        {"cut short", std::vector<u8>(good.begin(), good.end() - 3), "pixels cut short"},
        {"header only", std::vector<u8>(good.begin(), good.begin() + 30), "not a BMP file"},
        {"index past the table", bmp_file(4, 4, false, table, [](int, int) { return 2u; }),
         "pixel beyond the colour table"},
        {"too wide", bmp_file(1025, 1, false, {}, [](int, int) { return 0u; }), "size out of range"},
        {"no pixels", bmp_file(0, 4, false, {}, [](int, int) { return 0u; }), "size out of range"},
    };
    std::vector<u8> compressed = good;
    compressed[30] = 1;
    std::vector<u8> four_bits = good;
    four_bits[28] = 4;
    std::vector<u8> not_bmp = good;
    not_bmp[0] = 'X';
    for (const Case& c : cases) {
        platform::DialogBitmap b;
        std::string error;
        EXPECT_FALSE(platform::bitmap_decode(c.bytes, &b, &error)) << c.what;
        EXPECT_EQ(error, c.why) << c.what;
    }
    platform::DialogBitmap b;
    std::string error;
    EXPECT_FALSE(platform::bitmap_decode(compressed, &b, &error));
    EXPECT_EQ(error, "compressed BMP");
    EXPECT_FALSE(platform::bitmap_decode(four_bits, &b, &error));
    EXPECT_EQ(error, "only 8 and 24 bits a pixel");
    EXPECT_FALSE(platform::bitmap_decode(not_bmp, &b, &error));
    EXPECT_EQ(error, "not a BMP file");
}

// A dialog of 200 x 150 units: a disabled backdrop (10), a button with bitmaps (11) at
// pixels 20,20 (60 x 20), a button without bitmaps (12) at 20,80 (80 x 20 from the
// template), a disabled button with bitmaps (13) at 20,140, and, over button 11, a later
// button without bitmaps (14), which shows nothing and so takes no click from 11.
constexpr platform::DialogControl kProbeControls[] = {
    {10, "BACK_", 0, 0, 30, 30, platform::kControlNoTabStop},
    {11, "ONE_", 10, 10, 40, 10, 0},
    {12, "TWO_", 10, 40, 40, 10, 0},
    {13, "GONE_", 10, 70, 40, 10, 0},
    {14, "HIDDEN_", 10, 10, 40, 10, 0},
};
constexpr platform::DialogTemplate kProbeTemplate = {0, 0, 200, 150, kProbeControls, 5};

class ProbeDialog : public platform::Dialog {
  public:
    using platform::Dialog::Dialog;
    std::vector<u16> commands;

  protected:
    bool on_init_dialog() override {
        EXPECT_TRUE(attach_bitmaps(10));
        enable(10, false);
        EXPECT_TRUE(attach_bitmaps(11));
        EXPECT_FALSE(attach_bitmaps(12)); // it has none
        EXPECT_TRUE(attach_bitmaps(13));
        enable(13, false);
        return true;
    }
    void on_command(u16 id) override {
        commands.push_back(id);
        end(id);
    }
};

class DialogRun : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("vorlak-dialog-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "shots");
        write(folder_ / "back_u.bmp", solid_bmp(400, 300, 0x0000C0));
        write(folder_ / "ONE_U.BMP", solid_bmp(60, 20, 0xC00000));
        write(folder_ / "ONE_D.BMP", solid_bmp(60, 20, 0x00C000));
        write(folder_ / "GONE_U.BMP", solid_bmp(60, 20, 0xC0C000));
        platform::clock_use_virtual(true);
        platform::clock_set_micros(0);
        platform::input_reset();
        platform::clear_quit_request();
        platform::headless_set_screenshot_folder("");
    }
    void TearDown() override {
        ::unsetenv("VORLAK_FRAMES");
        platform::headless_set_screenshot_folder("");
        platform::input_script_play({});
        platform::clear_quit_request();
        fs::remove_all(folder_);
    }
    static void write(const fs::path& p, const std::vector<u8>& bytes) {
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    }
    // Plays the script (times from now) and runs the dialog.
    int run(ProbeDialog& dialog, const std::string& script) {
        std::vector<platform::InputScriptEvent> events;
        std::string error;
        EXPECT_TRUE(platform::input_script_parse(script, &events, &error)) << error;
        platform::input_script_play(events);
        return dialog.run_modal();
    }
    fs::path folder_;
};

// The pointer starts in the middle of the 640 x 480 screen: these moves put it over the
// centres of the buttons.
constexpr const char* kToOne = "100 move -270 -210\n";
constexpr const char* kToTwo = "100 move -260 -150\n";
constexpr const char* kToGone = "100 move -270 -90\n";

TEST_F(DialogRun, AClickOnAButtonReachesItsHandler) {
    struct Case {
        std::string script;
        int result;
        std::vector<u16> commands;
    } cases[] = {
        {std::string(kToOne) + "200 button left click\n", 11, {11}},
        // Beside 11 but inside the larger template size of 14, which lies over it: 14.
        {"100 move -228 -210\n200 button left click\n", 14, {14}},
        {std::string(kToTwo) + "200 button left click\n", 12, {12}}, // no bitmaps, still a button
        // Pressed on the button, released beside it: no click.
        {std::string(kToOne) + "200 button left down\n300 move 200 0\n400 button left up\n500 key esc press\n", 2, {}},
        // Pressed beside it, released on it: no click either.
        {"100 move -270 -250\n200 button left down\n300 move 0 30\n400 button left up\n500 key esc press\n", 2, {}},
        {std::string(kToGone) + "200 button left click\n300 key esc press\n", 2, {}}, // disabled
        {"100 button left click\n200 quit\n", 2, {}},                                 // on the disabled backdrop
    };
    for (const Case& c : cases) {
        platform::clock_set_micros(0);
        ProbeDialog dialog(kProbeTemplate, folder_.string());
        EXPECT_EQ(run(dialog, c.script), c.result) << c.script;
        EXPECT_EQ(dialog.commands, c.commands) << c.script;
        platform::clear_quit_request();
    }
}

TEST_F(DialogRun, TheFramesShowTheButtonUpThenDown) {
    platform::headless_set_screenshot_folder((folder_ / "shots").string());
    const u32 before = platform::headless_frames_written();
    ProbeDialog dialog(kProbeTemplate, folder_.string());
    EXPECT_EQ(run(dialog, std::string(kToOne) + "200 button left down\n300 button left up\n"), 11);
    std::vector<fs::path> frames;
    for (const auto& e : fs::directory_iterator(folder_ / "shots")) frames.push_back(e.path());
    std::sort(frames.begin(), frames.end());
    ASSERT_GE(frames.size(), 3u);
    EXPECT_GT(platform::headless_frames_written(), before);
    // The colour shown at a pixel, as 0xRRGGBB.
    auto colour_at = [](const platform::PngPicture& p, int x, int y) {
        const u8* rgb = &p.palette[p.pixels[static_cast<size_t>(y) * p.width + x] * 3u];
        return static_cast<u32>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
    };
    const platform::PngPicture first = platform::png_read_file(frames.front().string());
    ASSERT_TRUE(first.error.empty()) << first.error;
    EXPECT_EQ(first.width, 640);
    EXPECT_EQ(first.height, 480);
    EXPECT_EQ(colour_at(first, 25, 25), 0xC30000u);  // the button, up
    EXPECT_EQ(colour_at(first, 5, 5), 0x0000C3u);    // the backdrop
    EXPECT_EQ(colour_at(first, 25, 145), 0xC3C300u); // the disabled button still shows
    EXPECT_EQ(colour_at(first, 450, 5), 0x000000u);  // outside the dialog
    bool saw_down = false;
    for (const fs::path& f : frames) {
        const platform::PngPicture p = platform::png_read_file(f.string());
        if (colour_at(p, 25, 25) == 0x00C300u) saw_down = true;
    }
    EXPECT_TRUE(saw_down);
    // The dialog closed: the screen went back to text mode (black) after its last frame.
    const platform::PngPicture last = platform::png_read_file(frames.back().string());
    EXPECT_EQ(colour_at(last, 25, 25), 0x000000u);
}

TEST_F(DialogRun, HeadlessItEndsAfterTheFramesItIsGiven) {
    ::setenv("VORLAK_FRAMES", "30", 1);
    ProbeDialog dialog(kProbeTemplate, folder_.string());
    EXPECT_EQ(run(dialog, ""), 2);
    // 30 frames at 60 a second.
    EXPECT_GE(platform::clock_millis(), 450u);
    EXPECT_LE(platform::clock_millis(), 520u);
}

} // namespace
