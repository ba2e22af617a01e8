/*
 * Scaled sprite drawing is checked here pixel by pixel against a slow reference model, against the
 * unscaled draw and against results worked out by hand. A test encodes a picture into a set-up
 * sprite, builds a screen, sets flags and tables in the global ztDisplay, draws, and compares
 * screen pixels with the wanted ones. Building a screen clears ztDisplay, so flags and tables must
 * be set after it. The model starts from the current pixels, so expected() has to run before the
 * draw it predicts.
 */
#include "library/general/ssprite.h"

#include "library/general/sprite.h"

#include "tests/library/general/sprite_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sprite_fixture::encode;
using sprite_fixture::kBackground;
using sprite_fixture::Picture;

// One picture as a set-up sheet of one sprite.
struct OneSprite {
    // Set-up turns the record's offset into an address inside this buffer, so the vector must not
    // grow or move until the destructor has reset the record.
    std::vector<u8> data;
    ZkSprite record{};
    Picture picture;
    // The picture needs at least one row, because the width comes from pic[0], and both sides must
    // fit in a byte.
    explicit OneSprite(const Picture& pic) : data(encode(pic)), picture(pic) {
        record = {0, static_cast<u8>(pic[0].size()), static_cast<u8>(pic.size())};
        // A constructor cannot use ASSERT_EQ, which returns from the function on failure, so a
        // failed set-up is reported and the test runs on.
        EXPECT_EQ(ZtSpriteSetup(&record, &record + 1, data.data(), data.data() + data.size()), 1);
    }
    ~OneSprite() { ZtSpriteReset(&record, &record + 1, data.data(), data.data() + data.size()); }
    // Lets a test write &sprite wherever a draw call wants the record, at the price that the
    // address of the OneSprite itself is not reachable that way.
    const ZkSprite* operator&() const { return &record; }
};

// Owns the pixels and points the global ztDisplay at them. With two screens alive, ztDisplay
// describes the one built last, and window() overwrites the window of the other; destroying either
// clears the display for both.
struct SspriteScreen {
    std::vector<u8> pixels;
    s32 width, height;
    SspriteScreen(s32 w, s32 h) : pixels(static_cast<size_t>(w * h), kBackground), width(w), height(h) {
        ztDisplay = {};
        ztDisplay.work_screen = pixels.data();
        ztDisplay.work_width = ztDisplay.screen_width = w;
        ztDisplay.work_height = ztDisplay.screen_height = h;
        window(0, 0, w, h);
    }
    ~SspriteScreen() { ztDisplay = {}; }
    void window(s32 x, s32 y, s32 w, s32 h) {
        ztDisplay.window_x = x;
        ztDisplay.window_y = y;
        ztDisplay.window_width = w;
        ztDisplay.window_height = h;
        ztDisplay.window_ptr = pixels.data() + y * width + x;
    }
    // Takes work screen coordinates, not window ones, and does not check them: x equal to width
    // reads the first pixel of the next row.
    u8 at(s32 x, s32 y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    // The window as text, for failure messages.
    std::string dump() const {
        std::string out = "\n";
        // Goes over the whole work screen, so pixels that landed outside the window show up in the
        // message too.
        for (s32 y = 0; y < height; ++y) {
            for (s32 x = 0; x < width; ++x)
                out += at(x, y) == kBackground ? '.' : static_cast<char>(at(x, y));
            out += '\n';
        }
        return out;
    }
};

// Source pixel i of a sprite of n pixels at `pos` scaled to `target` covers destination
// [from, to): the fixed-point rule with the half-step rounding, cut to 0 .. limit.
void span(s32 pos, s32 n, s32 target, s32 limit, s32 i, s32& from, s32& to) {
    // 16.16 fixed point in 64 bits. Two pixels scaled to 4 give a step of 2.0 and, at pos 0, a
    // base of 1.0, so pixel 0 covers [1, 3) and pixel 1 covers [3, 5).
    const s64 step = static_cast<s64>(target) * 65536 / n;
    const s64 base = static_cast<s64>(pos) * 65536 + (step >> 1);
    // The shift rounds towards minus infinity, so a span that starts left of the window goes
    // negative and is then raised to 0; a span wholly outside ends up with from equal to to.
    auto cut = [&](s64 v) { return static_cast<s32>(std::min<s64>(std::max<s64>(v >> 16, 0), limit)); };
    // The end of pixel i is computed just like the start of pixel i + 1, so neighbouring spans
    // neither overlap nor leave a gap. When shrinking, both ends can fall on the same number and
    // the pixel vanishes.
    from = cut(base + i * step);
    to = cut(base + (i + 1) * step);
}

// The pixels a scaled draw must give: each opaque source pixel as the block of its spans,
// passed through rule(pixel, screen).
template <class Rule>
std::vector<u8> expected(const SspriteScreen& s, const Picture& pic, s32 x, s32 y, s32 tw, s32 th, u16 flags,
                         Rule rule) {
    std::vector<u8> out = s.pixels;
    const s32 h = static_cast<s32>(pic.size());
    const s32 w = static_cast<s32>(pic[0].size());
    for (s32 i = 0; i < h; ++i) {
        for (s32 j = 0; j < w; ++j) {
            if (pic[i][j] == '.') continue;
            // Mirroring walks the column entries backwards: pixel j takes entry w - 1 - j.
            const s32 cj = (flags & ZT_DRAW_MIRROR) ? w - 1 - j : j;
            const s32 ri = (flags & ZT_DRAW_FLIP) ? h - 1 - i : i;
            s32 c0, c1, r0, r1;
            // Spans are relative to the window and cut to its size; the window's origin is added
            // only when the pixel is addressed. The window must therefore already be set in
            // ztDisplay.
            span(x, w, tw, ztDisplay.window_width, cj, c0, c1);
            span(y, h, th, ztDisplay.window_height, ri, r0, r1);
            for (s32 r = r0; r < r1; ++r)
                for (s32 c = c0; c < c1; ++c) {
                    u8& p =
                        out[static_cast<size_t>((ztDisplay.window_y + r) * s.width + ztDisplay.window_x + c)];
                    // Spans do not overlap, so each screen pixel is visited at most once and p
                    // still holds the value from before the draw, as a translucent rule needs.
                    p = rule(static_cast<u8>(pic[i][j]), p);
                }
        }
    }
    return out;
}

const Picture kSprite = {
    "ab..c",
    ".de.f",
    "..g..",
};

// The rule of an opaque draw: the sprite's pixel replaces whatever was on the screen.
auto plain = [](u8 p, u8) { return p; };

TEST(ScaledSprite, OwnSizeMatchesPlainDraw) {
    OneSprite sprite(kSprite);
    for (const u16 flags : {0, 1, 2, 3}) {
        for (const auto& pos : {std::pair{2, 1}, {-2, 0}, {6, 3}, {1, -2}, {0, 5}}) {
            SspriteScreen a(12, 9), b(12, 9);
            a.window(1, 1, 9, 6);
            b.window(1, 1, 9, 6);
            ztDisplay.draw_flags = flags;
            // Only work_screen is switched between the two draws. window_ptr keeps pointing into
            // b, so the plain draw has to reach a through work_screen.
            ztDisplay.work_screen = a.pixels.data();
            ZtSpriteDraw(pos.first, pos.second, &sprite);
            ztDisplay.work_screen = b.pixels.data();
            // 5 by 3 is the picture's own size: the step is 1.0 and the added half is lost in
            // rounding down, so pixel i lands on pos + i, as in the plain draw.
            ZtSpriteDrawScaled(pos.first, pos.second, &sprite, 5, 3);
            EXPECT_EQ(a.pixels, b.pixels) << pos.first << "," << pos.second << " flags " << flags << b.dump();
        }
    }
}

TEST(ScaledSprite, DoublingAndHalvingByHand) {
    {
        // Doubled, the half-step rounding moves every block one pixel right and down.
        OneSprite sprite({"a.", ".b"});
        SspriteScreen s(6, 6);
        ZtSpriteDrawScaled(0, 0, &sprite, 4, 4);
        const Picture want = {"......", ".aa...", ".aa...", "...bb.", "...bb.", "......"};
        Picture got;
        for (s32 y = 0; y < 6; ++y) {
            got.emplace_back();
            for (s32 x = 0; x < 6; ++x)
                got.back() += s.at(x, y) == kBackground ? '.' : static_cast<char>(s.at(x, y));
        }
        EXPECT_EQ(got, want);
    }
    {
        // Halved, every second column and line is kept: the odd ones.
        OneSprite sprite({"abcd", "efgh", "ijkl", "mnop"});
        SspriteScreen s(4, 4);
        // The step is 0.5 and the base 0.25, so the pixel boundaries are 0.25, 0.75, 1.25, 1.75
        // and 2.25. Only pixels 1 and 3 cross a whole number and get a span, [0, 1) and [1, 2).
        ZtSpriteDrawScaled(0, 0, &sprite, 2, 2);
        EXPECT_EQ(s.at(0, 0), 'f');
        EXPECT_EQ(s.at(1, 0), 'h');
        EXPECT_EQ(s.at(0, 1), 'n');
        EXPECT_EQ(s.at(1, 1), 'p');
        EXPECT_EQ(s.at(2, 0), kBackground);
        EXPECT_EQ(s.at(0, 2), kBackground);
    }
}

TEST(ScaledSprite, SizesEdgesAndOrientations) {
    OneSprite sprite(kSprite);
    // Besides the picture's own size there are enlarged and reduced ones, fractional steps such as
    // 7 / 5, and 4 by 8, which shrinks the columns while it stretches the rows.
    const s32 sizes[][2] = {{5, 3}, {10, 6}, {15, 9}, {3, 2},  {2, 1},
                            {1, 1}, {7, 3},  {4, 8},  {11, 4}, {23, 13}};
    const s32 positions[][2] = {{3, 2},  {-4, 1}, {-12, 2}, {14, 3},   {18, 2},
                                {2, -5}, {2, 9},  {1, 12},  {-30, -30}};
    for (const u16 flags : {0, 1, 2, 3}) {
        for (const auto& size : sizes) {
            for (const auto& pos : positions) {
                SspriteScreen s(24, 16);
                s.window(2, 1, 19, 12);
                ztDisplay.draw_flags = flags;
                const auto want = expected(s, kSprite, pos[0], pos[1], size[0], size[1], flags, plain);
                EXPECT_EQ(ZtSpriteDrawScaled(pos[0], pos[1], &sprite, size[0], size[1]), 1);
                // A mismatch stops the test at once; otherwise one mistake could print a screen
                // dump for each of the 360 combinations.
                ASSERT_EQ(s.pixels, want) << size[0] << "x" << size[1] << " at " << pos[0] << "," << pos[1]
                                          << " flags " << flags << s.dump();
            }
        }
    }
}

TEST(ScaledSprite, LastSpanNeverPassesTheWindow) {
    // One column stretched to 10: with the half-step rounding it would cover x + 5 .. x + 14,
    // past x + 10; a sprite ending just inside the window still stays inside it.
    OneSprite sprite({"z"});
    SspriteScreen s(30, 3);
    // The screen is wider than the window, so the columns 20 to 23 that the uncut span would reach
    // are real pixels, and drawing into them would be seen.
    s.window(0, 0, 20, 3);
    ZtSpriteDrawScaled(9, 0, &sprite, 10, 1);
    // The base is 9 + 5 = 14 and the step 10, so the span [14, 24) is cut to [14, 20).
    for (s32 x = 0; x < 30; ++x) EXPECT_EQ(s.at(x, 0), x >= 14 && x < 20 ? 'z' : kBackground) << x;
}

TEST(ScaledSprite, NothingForEmptyTargets) {
    OneSprite sprite(kSprite);
    SspriteScreen s(10, 10);
    const std::vector<u8> before = s.pixels;
    for (const auto& size : {std::pair{0, 3}, {5, 0}, {-5, 3}, {5, -3}}) {
        ZtSpriteDrawScaled(1, 1, &sprite, size.first, size.second);
        ZtSpriteDrawFadedScaled(1, 1, &sprite, nullptr, size.first, size.second);
    }
    ZtSpriteDrawScaled(1, 1, nullptr, 5, 5);
    EXPECT_EQ(s.pixels, before);
}

TEST(ScaledSprite, MirroredEnlargedAtTheLeftEdge) {
    OneSprite sprite(kSprite);
    // At x -7 the step is about 2.6 and the column entries 0 and 1 are cut to nothing, while entry
    // 2 keeps [0, 2). Mirrored, those lost entries belong to pixels 4 and 3, so the cut at the
    // left takes away the picture's right side.
    for (const s32 x : {-1, -3, -7, 0}) {
        SspriteScreen s(20, 10);
        s.window(3, 1, 14, 8);
        ztDisplay.draw_flags = ZT_DRAW_MIRROR;
        const auto want = expected(s, kSprite, x, 0, 13, 7, ZT_DRAW_MIRROR, plain);
        ZtSpriteDrawScaled(x, 0, &sprite, 13, 7);
        EXPECT_EQ(s.pixels, want) << x << s.dump();
    }
}

// The weights 3 and 7 differ so that swapped indices are noticed: entry (1, 2) is 3 + 14 + 1 = 18,
// but entry (2, 1) is 6 + 7 + 1 = 14.
std::vector<u8> make_ssprite_ghost() {
    std::vector<u8> g(65536);
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            g[static_cast<size_t>(a * 256 + b)] = static_cast<u8>(a * 3 + b * 7 + 1);
    return g;
}

TEST(ScaledSprite, TranslucentBlocksReadTheirOwnScreenPixels) {
    OneSprite sprite(kSprite);
    std::vector<u8> ghost = make_ssprite_ghost();
    for (const u16 flags :
         {u16{ZT_DRAW_GHOST}, u16{ZT_DRAW_GHOST_REVERSE}, u16{ZT_DRAW_GHOST | ZT_DRAW_GHOST_REVERSE},
          u16{ZT_DRAW_GHOST | ZT_DRAW_MIRROR | ZT_DRAW_FLIP}}) {
        SspriteScreen s(24, 12);
        // Neighbouring rows differ by 24 * 13 = 312, which wraps to 56, so blending one row of a
        // block and copying it downwards would give wrong pixels.
        for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = static_cast<u8>(i * 13);
        ztDisplay.ghost_table_ptr = ghost.data();
        ztDisplay.draw_flags = flags;
        auto rule = [&](u8 p, u8 old) -> u8 {
            return (flags & ZT_DRAW_GHOST) ? ghost[p * 256u + old] : ghost[old * 256u + p];
        };
        // Column entry 1 covers x 3 to 5 and row entry 0 covers y 2 to 4, so (3, 2) and (3, 3),
        // compared below, lie in the same block.
        const auto want = expected(s, kSprite, -1, 1, 16, 9, flags, rule);
        ZtSpriteDrawScaled(-1, 1, &sprite, 16, 9);
        EXPECT_EQ(s.pixels, want) << flags;
        // The rows of one block differ: each went through its own screen pixel.
        EXPECT_NE(s.at(3, 2), s.at(3, 3));
    }
}

TEST(ScaledSprite, RemapThroughFadeTableAndGivenTable) {
    OneSprite sprite(kSprite);
    // 64 tables of 256 colours one after the other; table n adds n to the colour, so the result
    // tells which table was used.
    std::vector<u8> fade(64 * 256);
    for (int step = 0; step < 64; ++step)
        for (int c = 0; c < 256; ++c) fade[static_cast<size_t>(step * 256 + c)] = static_cast<u8>(c + step);
    std::vector<u8> ghost = make_ssprite_ghost();
    {
        SspriteScreen s(24, 12);
        ztDisplay.fade_table = fade.data();
        ztDisplay.fade_step = 64 + 5; // only the low six bits count
        ztDisplay.ghost_table_ptr = ghost.data();
        ztDisplay.draw_flags = ZT_DRAW_REMAP | ZT_DRAW_GHOST; // the remap wins over translucency
        const auto want =
            expected(s, kSprite, 2, 1, 10, 6, 0, [](u8 p, u8) { return static_cast<u8>(p + 5); });
        ZtSpriteDrawScaled(2, 1, &sprite, 10, 6);
        EXPECT_EQ(s.pixels, want) << s.dump();
        // The draw leaves the table it chose in ztSpriteReMapPtr: step 69 keeps its low six bits,
        // 5, hence the offset 5 * 256.
        EXPECT_EQ(ztSpriteReMapPtr, fade.data() + 5 * 256);
    }
    {
        SspriteScreen s(24, 12);
        std::vector<u8> table(256);
        // Flipping this bit swaps the case of a letter, 'a' (0x61) becoming 'A' (0x41), so a pixel
        // that missed the table stands out in the dump.
        for (int c = 0; c < 256; ++c) table[static_cast<size_t>(c)] = static_cast<u8>(c ^ 0x20);
        ztDisplay.draw_flags = ZT_DRAW_FLIP;
        const auto want = expected(s, kSprite, 4, 2, 7, 5, ZT_DRAW_FLIP, [&](u8 p, u8) { return table[p]; });
        ZtSpriteDrawFadedScaled(4, 2, &sprite, table.data(), 7, 5);
        EXPECT_EQ(s.pixels, want) << s.dump();
        EXPECT_EQ(ztDisplay.draw_flags, ZT_DRAW_FLIP); // the flags are put back
    }
}

TEST(ScaledSprite, SecondSetDrawsTinted) {
    // Pixel values are tint table numbers; 41 and above are not drawn.
    const Picture pic = {std::string{1, 2, 40, 41, 3}, std::string{5, '.', 6, 7, '.'}};
    // '.' is 46, a transparent marker here only because encode() treats it so.
    OneSprite sprite(pic);
    std::vector<u8> tint(kZtTintTables * 256);
    for (int t = 0; t < kZtTintTables; ++t)
        for (int c = 0; c < 256; ++c) tint[static_cast<size_t>(t * 256 + c)] = static_cast<u8>(t * 2 + c / 8);
    ztSpriteTintTables = tint.data();
    std::vector<u8> ghost = make_ssprite_ghost();
    // The second combination also asks for translucency and remapping, with a ghost table in
    // place. The rule below ignores both: the tinted draw must heed only mirroring and flipping.
    for (const u16 flags : {u16{0}, u16{ZT_DRAW_MIRROR | ZT_DRAW_GHOST | ZT_DRAW_REMAP}, u16{ZT_DRAW_FLIP}}) {
        SspriteScreen s(20, 10);
        for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = static_cast<u8>(i * 7);
        ztDisplay.ghost_table_ptr = ghost.data();
        ztDisplay.draw_flags = flags;
        auto rule = [&](u8 p, u8 old) -> u8 { return p < kZtTintTables ? tint[p * 256u + old] : old; };
        const auto want = expected(s, pic, 1, 1, 12, 6, flags & (ZT_DRAW_MIRROR | ZT_DRAW_FLIP), rule);
        // The draw below takes position and size from the tables filled here, so this call must
        // come first and its source size must match the picture, 5 by 2.
        sprite_set_scaling_data2(1, 1, 5, 2, 12, 6);
        EXPECT_EQ(sprite_scaling_data2.enlarge, 1);
        EXPECT_EQ(sprite_draw_using_scaling_data2(0, 0, &sprite), 1);
        EXPECT_EQ(s.pixels, want) << flags;
    }
    // The pointer is a global outside ztDisplay, so the screen's destructor does not clear it, and
    // it would outlive the local vector it points into.
    ztSpriteTintTables = nullptr;
}

TEST(ScaledSprite, TablesAndFirstEntries) {
    SspriteScreen s(40, 20);
    ZtSpriteSetScalingData(3, 2, 4, 2, 8, 2);
    // Only the width grows here, 4 to 8, while the height stays 2; growth in one direction is
    // enough to set enlarge.
    EXPECT_EQ(ztSpriteScalingData.enlarge, 1);
    // The step is 2.0 and the base 3 + 1 = 4, so the four columns start at 4, 6, 8 and 10, two
    // pixels wide.
    const s32 want_cols[][2] = {{4, 2}, {6, 2}, {8, 2}, {10, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ztSpriteScalingData.columns[i].start, want_cols[i][0]) << i;
        EXPECT_EQ(ztSpriteScalingData.columns[i].size, want_cols[i][1]) << i;
    }
    EXPECT_EQ(ztSpriteScalingData.rows[0].start, 2);
    EXPECT_EQ(ztSpriteScalingData.rows[1].size, 1);
    // The entry after the last source column has size 0.
    EXPECT_EQ(ztSpriteScalingData.columns[4].size, 0);
    ZtSpriteSetScalingData(0, 0, 4, 4, 4, 4);
    EXPECT_EQ(ztSpriteScalingData.enlarge, 0);
    // Drawing from a later first entry shifts the sprite along the table.
    OneSprite sprite({"ab"});
    // The table is made for six columns at their own size, though the sprite has two: starting
    // from entry 3 puts 'a' at x 3 and 'b' at x 4.
    ZtSpriteSetScalingData(0, 0, 6, 1, 6, 1);
    ZtSpriteDrawUsingScalingData(3, 0, &sprite);
    EXPECT_EQ(s.at(3, 0), 'a');
    EXPECT_EQ(s.at(4, 0), 'b');
    EXPECT_EQ(s.at(0, 0), kBackground);
    // Entries past the table draw nothing.
    ZtSpriteDrawUsingScalingData(255, 0, &sprite);
    ZtSpriteDrawUsingScalingData(-1, 0, &sprite);
}

} // namespace
