#include "library/general/text.h"

#include "library/general/sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr u8 kTextBackground = 0xEE;
constexpr u8 kFill = 2;   // every glyph column but the first
constexpr s32 kSpace = 3; // space width
constexpr s32 kLine = 5;  // line height
constexpr s32 kGlyphRows = 4;

// Glyph b is 2 + b % 3 pixels wide and 4 rows tall: its first column in colour b (so a
// screen row tells which glyph starts where), the others in kFill.
s32 gw(u8 b) {
    return 2 + b % 3;
}

struct Font {
    std::vector<u8> data;
    std::vector<ZkSprite> table;
    explicit Font(int records = 225) {
        table.push_back({0, 0, 0});
        table.push_back({static_cast<u32>(data.size()), kSpace, kLine});
        for (int r = 0; r < kLine; ++r) data.push_back(0);
        for (int index = 2; index < records; ++index) {
            const u8 b = static_cast<u8>(index + 31);
            table.push_back({static_cast<u32>(data.size()), static_cast<u8>(gw(b)), kGlyphRows});
            for (int r = 0; r < kGlyphRows; ++r) {
                data.push_back(static_cast<u8>(gw(b)));
                data.push_back(b);
                for (int c = 1; c < gw(b); ++c) data.push_back(kFill);
                data.push_back(0);
            }
        }
        EXPECT_EQ(
            ZtSpriteSetup(table.data(), table.data() + table.size(), data.data(), data.data() + data.size()),
            1);
        ztFontPtr = table.data();
    }
    ~Font() {
        ZtSpriteReset(table.data(), table.data() + table.size(), data.data(), data.data() + data.size());
        ztFontPtr = nullptr;
    }
};

struct TextScreen {
    std::vector<u8> pixels;
    s32 width, height;
    TextScreen(s32 w, s32 h) : pixels(static_cast<size_t>(w * h), kTextBackground), width(w), height(h) {
        ztDisplay = {};
        ztDisplay.work_screen = pixels.data();
        ztDisplay.work_width = ztDisplay.screen_width = w;
        ztDisplay.work_height = ztDisplay.screen_height = h;
        ztDisplay.window_width = w;
        ztDisplay.window_height = h;
        ztDisplay.window_ptr = pixels.data();
        ZtTextSetWindow(0, 0, w, h);
    }
    ~TextScreen() { ztDisplay = {}; }
    u8 at(s32 x, s32 y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    // The glyphs whose first column lies on row y: (x, byte) pairs, left to right.
    std::vector<std::pair<s32, char>> glyphs(s32 y) const {
        std::vector<std::pair<s32, char>> out;
        for (s32 x = 0; x < width; ++x) {
            const u8 v = at(x, y);
            if (v >= 33 && v < 127) out.emplace_back(x, static_cast<char>(v));
        }
        return out;
    }
};

using Glyphs = std::vector<std::pair<s32, char>>;

TEST(TextMeasure, WidthsAndHeights) {
    TextScreen s(64, 32);
    {
        Font font;
        EXPECT_EQ(ZtTextStringWidth("ab c"), gw('a') + gw('b') + kSpace + gw('c'));
        EXPECT_EQ(ZtTextStringWidth("a\tb"), gw('a') + 4 * kSpace + gw('b'));
        ztSpacesPerTab = 2;
        EXPECT_EQ(ZtTextStringWidth("a\tb"), gw('a') + 2 * kSpace + gw('b'));
        ztSpacesPerTab = 4;
        EXPECT_EQ(ZtTextStringWidth("ab\nabcabc\nc"), 2 * (gw('a') + gw('b') + gw('c')));
        EXPECT_EQ(ZtTextStringWidth("abcabc\nab"), 2 * (gw('a') + gw('b') + gw('c')));
        EXPECT_EQ(ZtTextStringWidth(""), 0);
        // Control bytes add nothing, but the colour value after byte 14 counts as a glyph.
        EXPECT_EQ(ZtTextStringWidth("a\x01\x0c"
                                    "b"),
                  gw('a') + gw('b'));
        EXPECT_EQ(ZtTextStringWidth("a\x0e"
                                    "Ab"),
                  gw('a') + gw('A') + gw('b'));
        EXPECT_EQ(ZtTextWordWidth("ab cd"), gw('a') + gw('b'));
        EXPECT_EQ(ZtTextWordWidth("ab\tcd"), gw('a') + gw('b'));
        EXPECT_EQ(ZtTextWordWidth("ab\ncd"), gw('a') + gw('b'));
        EXPECT_EQ(ZtTextWordWidth("a\x0b"
                                  "b"),
                  gw('a') + gw('b'));
        EXPECT_EQ(ZtTextWordWidth(" ab"), 0);
        EXPECT_EQ(ZtTextStringHeight("abc"), kLine);
        EXPECT_EQ(ZtTextStringHeight("\n"), 2 * kLine);
        EXPECT_EQ(ZtTextStringHeight("a\nb\nc"), 3 * kLine);
        EXPECT_EQ(ZtTextStringHeight(nullptr), 0);
        EXPECT_EQ(ZtTextStringWidth(nullptr), 0);
    }
    // Without a font everything measures 0 and nothing is drawn.
    EXPECT_EQ(ZtTextStringWidth("abc"), 0);
    EXPECT_EQ(ZtTextWordWidth("abc"), 0);
    EXPECT_EQ(ZtTextStringHeight("abc"), 0);
    const std::vector<u8> before = s.pixels;
    EXPECT_EQ(ZtTextDraw(0, 0, "abc"), 1);
    EXPECT_EQ(s.pixels, before);
}

TEST(TextMeasure, ShortFontHasNoGlyphsPastItsEnd) {
    TextScreen s(64, 16);
    Font font(40); // records up to 39: bytes up to 70 ('F')
    EXPECT_EQ(ZtTextStringWidth("FG"), gw('F'));
    ZtTextDraw(0, 0, "GF");
    EXPECT_EQ(s.glyphs(0), (Glyphs{{0, 'F'}}));
}

// Six words of "ab" (7 pixels each) in a 20-pixel window: two words to a line.
constexpr const char* kSix = "ab ab ab ab ab ab";

TEST(TextLayout, Justification) {
    const s32 a = gw('a'), ab = gw('a') + gw('b');
    ASSERT_EQ(ab, 7);
    struct Case {
        const char* what;
        u16 flags;
        s32 first_line_x[4]; // where the glyphs of "ab ab" start on each of lines 1 and 2
        s32 last_line_x[4];
    } cases[] = {
        {"left", ZT_DRAW_TEXT_LEFT, {0, a, 10, 10 + a}, {0, a, 10, 10 + a}},
        {"right", ZT_DRAW_TEXT_RIGHT, {3, 3 + a, 13, 13 + a}, {3, 3 + a, 13, 13 + a}},
        {"centre", ZT_DRAW_TEXT_CENTRE, {1, 1 + a, 11, 11 + a}, {1, 1 + a, 11, 11 + a}},
        {"both edges", ZT_DRAW_TEXT_JUSTIFY, {0, a, 13, 13 + a}, {0, a, 10, 10 + a}},
    };
    for (const auto& c : cases) {
        TextScreen s(40, 20);
        Font font;
        ZtTextSetWindow(0, 0, 20, 20);
        ztDisplay.draw_flags = c.flags;
        EXPECT_EQ(ZtTextDraw(0, 0, kSix), 1);
        for (s32 line = 0; line < 3; ++line) {
            const s32* x = line < 2 ? c.first_line_x : c.last_line_x;
            EXPECT_EQ(s.glyphs(line * kLine), (Glyphs{{x[0], 'a'}, {x[1], 'b'}, {x[2], 'a'}, {x[3], 'b'}}))
                << c.what << " line " << line;
        }
        EXPECT_TRUE(s.glyphs(3 * kLine).empty()) << c.what;
        // No glyph of a right-justified or stretched line passes the window's right edge.
        for (s32 y = 0; y < 20; ++y)
            for (s32 x = 20; x < 40; ++x) EXPECT_EQ(s.at(x, y), kTextBackground) << c.what;
    }
}

TEST(TextLayout, WithoutJustificationALongLineRunsOnAndIsClipped) {
    TextScreen s(40, 20);
    Font font;
    ZtTextSetWindow(0, 0, 20, 20);
    ZtTextSetClipWindow(0, 0, 30, 20);
    ZtTextDraw(0, 0, kSix);
    const Glyphs row = s.glyphs(0);
    ASSERT_EQ(row.size(), 6u); // "ab ab ab" up to x 29: a 0, b 3, a 10, b 13, a 20, b 23
    EXPECT_EQ(row.back(), (std::pair<s32, char>{23, 'b'}));
    for (s32 y = 0; y < 20; ++y)
        for (s32 x = 30; x < 40; ++x) EXPECT_EQ(s.at(x, y), kTextBackground);
    EXPECT_TRUE(s.glyphs(kLine).empty());
}

TEST(TextLayout, LineBreaksAndTabs) {
    TextScreen s(60, 30);
    Font font;
    ZtTextSetWindow(0, 0, 60, 30);
    const std::vector<u8> before = s.pixels;
    ZtTextDraw(0, 0, "\n");
    EXPECT_EQ(s.pixels, before);
    ZtTextDraw(2, 1, "ab\n\tc");
    EXPECT_EQ(s.glyphs(1), (Glyphs{{2, 'a'}, {2 + gw('a'), 'b'}}));
    EXPECT_EQ(s.glyphs(1 + kLine), (Glyphs{{2 + 4 * kSpace, 'c'}}));
    // Centred lines of different widths, each on its own.
    TextScreen t(60, 30);
    ZtTextSetWindow(0, 0, 20, 30);
    ztDisplay.draw_flags = ZT_DRAW_TEXT_CENTRE;
    ZtTextDraw(0, 0, "c\nabc");
    EXPECT_EQ(t.glyphs(0), (Glyphs{{(20 - gw('c')) / 2, 'c'}}));
    EXPECT_EQ(t.glyphs(kLine)[0].first, (20 - (gw('a') + gw('b') + gw('c'))) / 2);
}

TEST(TextLayout, JustificationBytesInTheString) {
    {
        // A toggle within the line: the whole line takes the new justification.
        TextScreen s(40, 20);
        Font font;
        ZtTextSetWindow(0, 0, 20, 20);
        ZtTextDraw(0, 0,
                   "ab\x07"
                   "ca");
        const s32 width = gw('a') + gw('b') + gw('c') + gw('a');
        EXPECT_EQ(s.glyphs(0)[0], (std::pair<s32, char>{20 - width, 'a'}));
        EXPECT_EQ(ztDisplay.draw_flags, ZT_DRAW_TEXT_RIGHT); // stays in force
    }
    {
        // A toggle past the window's edge first ends the line.
        TextScreen s(60, 20);
        Font font;
        ZtTextSetWindow(0, 0, 10, 20);
        ZtTextSetClipWindow(0, 0, 60, 20);
        ZtTextDraw(0, 0,
                   "abcab\x07"
                   "c");
        EXPECT_EQ(s.glyphs(0).size(), 5u);
        EXPECT_EQ(s.glyphs(0)[0].first, 0);
        EXPECT_EQ(s.glyphs(kLine), (Glyphs{{10 - gw('c'), 'c'}}));
    }
    {
        // Wrapping switched on by byte 6.
        TextScreen s(40, 20);
        Font font;
        ZtTextSetWindow(0, 0, 20, 20);
        ZtTextDraw(0, 0,
                   "\x06"
                   "ab ab ab");
        EXPECT_EQ(s.glyphs(0).size(), 4u);
        EXPECT_EQ(s.glyphs(kLine), (Glyphs{{0, 'a'}, {gw('a'), 'b'}}));
    }
}

TEST(TextDraw, ColourUnderlineAndEffects) {
    std::vector<u8> ghost(65536);
    for (int i = 0; i < 65536; ++i)
        ghost[static_cast<size_t>(i)] = static_cast<u8>((i >> 8) * 3 + (i & 255) * 7 + 1);
    {
        // Byte 14 sets the colour and draws nothing for its value, not even a line break.
        TextScreen s(40, 20);
        Font font;
        ZtTextDraw(0, 0,
                   "\x0e\n\x0c"
                   "ab");
        EXPECT_EQ(ztDisplay.draw_colour, '\n');
        EXPECT_EQ(ztDisplay.draw_flags, ZT_DRAW_TEXT_ONE_COLOUR);
        for (s32 x = 0; x < gw('a') + gw('b'); ++x) EXPECT_EQ(s.at(x, 0), '\n') << x;
        EXPECT_EQ(s.at(gw('a') + gw('b'), 0), kTextBackground);
        EXPECT_TRUE(s.glyphs(kLine).empty());
    }
    {
        // Underline: from the pen to the pen plus the advance, on the row a line height down.
        TextScreen s(40, 20);
        Font font;
        ztDisplay.draw_colour = 9;
        ZtTextDraw(1, 0,
                   "\x0b"
                   "a b");
        const s32 end = 1 + gw('a') + kSpace + gw('b');
        for (s32 x = 0; x < 40; ++x) EXPECT_EQ(s.at(x, kLine), x >= 1 && x <= end ? 9 : kTextBackground) << x;
        for (s32 x = 0; x < 40; ++x) EXPECT_EQ(s.at(x, kLine - 1), kTextBackground) << x;
        EXPECT_EQ(ztDisplay.draw_flags, ZT_DRAW_TEXT_UNDERLINE);
    }
    {
        // Mirrored glyphs: the first column lands at the glyph's right.
        TextScreen s(40, 20);
        Font font;
        ZtTextDraw(0, 0,
                   "\x04"
                   "a\x04"
                   "b");
        EXPECT_EQ(s.glyphs(0), (Glyphs{{gw('a') - 1, 'a'}, {gw('a'), 'b'}}));
        EXPECT_EQ(ztDisplay.draw_flags, 0);
    }
    {
        // Flipped glyphs in a font whose glyphs are shorter than the line.
        TextScreen s(40, 20);
        Font font;
        ZtTextDraw(0, 0,
                   "\x05"
                   "a");
        EXPECT_EQ(s.at(0, kGlyphRows - 1), 'a');
        EXPECT_EQ(s.at(0, kGlyphRows), kTextBackground);
    }
    for (const auto& [byte, flag] : {std::pair{'\x01', ZT_DRAW_GHOST}, {'\x02', ZT_DRAW_GHOST_REVERSE}}) {
        TextScreen s(40, 20);
        Font font;
        ztDisplay.ghost_table_ptr = ghost.data();
        const std::string text = std::string(1, byte) + "a";
        ZtTextDraw(0, 0, text.c_str());
        const u8 want =
            flag == ZT_DRAW_GHOST ? ghost['a' * 256 + kTextBackground] : ghost[kTextBackground * 256 + 'a'];
        EXPECT_EQ(s.at(0, 0), want);
        EXPECT_EQ(ztDisplay.draw_flags, flag);
    }
    {
        TextScreen s(10, 10);
        Font font;
        ZtTextDraw(0, 0, "\x03");
        EXPECT_EQ(ztDisplay.draw_flags, ZT_DRAW_OUTLINE);
    }
}

TEST(TextDraw, WindowsAndClipping) {
    TextScreen s(50, 30);
    Font font;
    ztDisplay.window_x = 1;
    ztDisplay.window_y = 2;
    ztDisplay.window_width = 7;
    ztDisplay.window_height = 8;
    ztDisplay.window_ptr = s.pixels.data() + 2 * 50 + 1;
    // Text placed by the justification window, clipped to the clip window.
    ZtTextSetJustifyWindow(5, 2, 30);
    ZtTextSetClipWindow(3, 1, 10, 20);
    ZtTextDraw(1, 0, "abab");
    EXPECT_EQ(s.glyphs(2), (Glyphs{{6, 'a'}, {6 + gw('a'), 'b'}}));
    for (s32 y = 0; y < 30; ++y)
        for (s32 x = 13; x < 50; ++x) EXPECT_EQ(s.at(x, y), kTextBackground) << x << "," << y;
    // The graphics window is back as it was.
    EXPECT_EQ(ztDisplay.window_x, 1);
    EXPECT_EQ(ztDisplay.window_y, 2);
    EXPECT_EQ(ztDisplay.window_width, 7);
    EXPECT_EQ(ztDisplay.window_height, 8);
    EXPECT_EQ(ztDisplay.window_ptr, s.pixels.data() + 2 * 50 + 1);

    struct Case {
        s32 x, y, w, h, want_x, want_y, want_w, want_h;
    } cases[] = {
        {-5, -5, 10, 10, 0, 0, 5, 5},
        {10, 10, -4, -6, 6, 4, 4, 6},
        {45, 25, 20, 20, 45, 25, 5, 5},
        {60, 40, 5, 5, 50, 30, 0, 0},
    };
    for (const auto& c : cases) {
        ZtTextSetClipWindow(c.x, c.y, c.w, c.h);
        EXPECT_EQ(ztTextClipWindow.x, c.want_x);
        EXPECT_EQ(ztTextClipWindow.y, c.want_y);
        EXPECT_EQ(ztTextClipWindow.width, c.want_w);
        EXPECT_EQ(ztTextClipWindow.height, c.want_h);
        EXPECT_EQ(ztTextClipWindow.ptr, s.pixels.data() + c.want_y * 50 + c.want_x);
    }
    // The justification window is not clamped.
    ZtTextSetJustifyWindow(-4, 3, 100);
    EXPECT_EQ(ztTextJustifyWindow.x, -4);
    EXPECT_EQ(ztTextJustifyWindow.width, 100);
    // Text in a clip window cut to nothing draws nothing.
    const std::vector<u8> before = s.pixels;
    ZtTextSetClipWindow(60, 40, 5, 5);
    ZtTextDraw(0, 0, "abc");
    EXPECT_EQ(s.pixels, before);
}

TEST(TextDraw, BytesAboveTheAsciiRange) {
    TextScreen s(40, 10);
    Font font;
    const char text[] = {'a', static_cast<char>(200), 0};
    EXPECT_EQ(ZtTextStringWidth(text), gw('a') + gw(200));
    ZtTextDraw(0, 0, text);
    EXPECT_EQ(s.at(gw('a'), 0), 200);
}

TEST(CheapText, GlyphsAndPlacement) {
    // 'A': middle; left and right; all three; left and right; left and right; none.
    const u8 a_rows[6] = {0b010, 0b101, 0b111, 0b101, 0b101, 0b000};
    for (int r = 0; r < 6; ++r) EXPECT_EQ(ZtCheapTextRow('A', r), a_rows[r]) << r;
    EXPECT_EQ(ZtCheapTextRow('0', 0), 0b111);
    EXPECT_EQ(ZtCheapTextRow(' ', 2), 0);
    EXPECT_EQ(ZtCheapTextRow(127, 5), 0b111);
    EXPECT_EQ(ZtCheapTextRow(128, 0), 0);

    TextScreen s(20, 12);
    ztDisplay.window_x = 2;
    ztDisplay.window_y = 1;
    ztDisplay.window_width = 3; // not clipped to the window
    ztDisplay.window_height = 3;
    ztDisplay.window_ptr = s.pixels.data() + 1 * 20 + 2;
    EXPECT_EQ(ZtDrawCheapText(1, 2, "AA", 7), 1);
    for (int glyph = 0; glyph < 2; ++glyph)
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 3; ++c) {
                const bool on = (a_rows[r] >> (2 - c)) & 1;
                EXPECT_EQ(s.at(3 + 4 * glyph + c, 3 + r), on ? 7 : kTextBackground)
                    << glyph << " " << r << " " << c;
            }
    // Pixels off the work screen are not drawn, and nothing wraps onto the next row.
    TextScreen t(10, 4);
    EXPECT_EQ(ZtDrawCheapText(8, 1, "AAAA", 7), 1);
    EXPECT_EQ(t.at(8, 1), kTextBackground); // middle pixel of the first 'A' row is at x 9
    EXPECT_EQ(t.at(9, 1), 7);
    for (s32 y = 0; y < 4; ++y) EXPECT_EQ(t.at(0, y), kTextBackground);
    EXPECT_EQ(ZtDrawCheapText(-8, -3, "AAAA", 7), 1);
}

TEST(AssertForm, DrawnOnTheScreenInTheBuiltInFont) {
    TextScreen s(400, 100);
    ztDisplay.screen_width = 320; // the work screen is wider than the mode
    ztDisplay.window_ptr = s.pixels.data() + 10 * 400 + 10;
    ZtTextDrawAssertForm("It broke", "thing.cpp", 42);
    EXPECT_EQ(ztDisplay.window_ptr, s.pixels.data() + 10 * 400 + 10);
    // Colour 0 over the top 72 rows of the screen's width, nothing else.
    EXPECT_EQ(s.at(319, 71), 0);
    EXPECT_EQ(s.at(320, 0), kTextBackground);
    EXPECT_EQ(s.at(0, 72), kTextBackground);
    // The lines in colour 1 at x 0: 'W' at row 12, 'I' at 24, 'I' at 36, 'l' at 42, 'E' at 48.
    const std::pair<char, s32> starts[] = {{'W', 12}, {'I', 24}, {'I', 36}, {'l', 42}, {'E', 48}};
    for (const auto& [c, row] : starts)
        for (int r = 0; r < 6; ++r)
            for (int col = 0; col < 3; ++col) {
                const bool on = (ZtCheapTextRow(static_cast<u8>(c), r) >> (2 - col)) & 1;
                EXPECT_EQ(s.at(col, row + r), on ? 1 : 0) << c << " " << r << " " << col;
            }
    // "line : 42": the '4' is the eighth character.
    for (int r = 0; r < 6; ++r)
        for (int col = 0; col < 3; ++col) {
            const bool on = (ZtCheapTextRow('4', r) >> (2 - col)) & 1;
            EXPECT_EQ(s.at(7 * 4 + col, 42 + r), on ? 1 : 0);
        }
}

} // namespace
