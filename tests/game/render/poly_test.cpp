// The triangle drawers: fill rules, clipping, the span fillers of every render mode, the
// gradient drawer's tables, tiles, lines and sprite masks.
#include <gtest/gtest.h>

#include "game/core/setup.h"
#include "game/render/poly.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pixels = std::set<std::pair<int, int>>; // (x, y)

// Light level s of colour k: k + s - 32 (row 32 shows colours unchanged). Translucency:
// an asymmetric mix, so that the operand order shows.
u8 test_shade(u32 s, u32 k) {
    // The sum is unsigned and keeps its low eight bits, so dark levels wrap instead of stopping at
    // 0: level 20 on colour 5 gives -7, stored as 249. Expected values go through this same
    // function and wrap alike.
    return u8(k + s - 32);
}
u8 test_ghost(u32 a, u32 b) {
    // Swapping the operands changes the result: (1, 2) gives 3 + 14 + 1 = 18, while (2, 1) gives 6
    // + 7 + 1 = 14. A mode that looks the table up the wrong way round therefore fails.
    return u8(a * 3 + b * 7 + 1);
}

// A target of its own with shade and ghost tables of known content.
class Drawer : public ::testing::Test {
  protected:
    // Width and height differ, so mixing the two up shows in the results.
    static constexpr int kWidth = 32, kHeight = 24;
    std::vector<u8> screen;
    std::vector<u8> texture;

    // The tables and the poly_ variables are globals that outlive a test, and some tests overwrite
    // them (one replaces the whole ghost table). Filling everything again here keeps the tests
    // independent of their order.
    void SetUp() override {
        for (u32 s = 0; s < 64; ++s)
            for (u32 k = 0; k < 256; ++k) fade_table[s * 256 + k] = test_shade(s, k);
        for (u32 a = 0; a < 256; ++a)
            for (u32 b = 0; b < 256; ++b) ghost_table[a * 256 + b] = test_ghost(a, b);
        // One page of 256 by 256 texels. Each texel holds its own column, so a drawn pixel reveals
        // the u it was sampled at; v has no effect on the colour. It must be filled before
        // target() hands out its address.
        texture.assign(65536, 0);
        for (u32 v = 0; v < 256; ++v)
            for (u32 u = 0; u < 256; ++u) texture[v * 256 + u] = u8(u);
        target(kWidth, kHeight);
        poly_render_mode = PRM_FLAT;
        poly_colour = 7;
        poly_span_variant = 0;
    }
    // Assigning to the vector may move its storage, so the drawer gets the new pointer each time.
    // The pitch equals the width, and the screen starts as all zeros, which drawn() reads as
    // untouched.
    void target(int width, int height) {
        screen.assign(size_t(width * height), 0);
        poly_set_screen(screen.data(), width, height, width);
        poly_texture = texture.data();
    }
    // A pixel counts as drawn when it is not 0, so a test that uses this must draw in colours
    // other than 0. Offsets are taken from the start of `screen`, so poly_target has to begin
    // there too.
    Pixels drawn() const {
        Pixels out;
        for (int y = 0; y < poly_target.height; ++y)
            for (int x = 0; x < poly_target.width; ++x)
                if (screen[size_t(y * poly_target.pitch + x)] != 0) out.insert({x, y});
        return out;
    }
    // The vertices are copies because the drawer takes their addresses, which lets callers pass
    // temporaries. The screen is cleared first, so the result holds the pixels of this triangle
    // alone.
    Pixels triangle(PolyVertex a, PolyVertex b, PolyVertex c) {
        std::fill(screen.begin(), screen.end(), 0);
        poly_draw_triangle(&a, &b, &c);
        return drawn();
    }
    u8 at(int x, int y) const { return screen[size_t(y * poly_target.pitch + x)]; }
};

// The attributes stay 0, which is enough for PRM_FLAT, the mode SetUp selects.
PolyVertex xy(s32 x, s32 y) {
    return {x, y, 0, 0, 0};
}

// The set is ordered by x, then y, so equal sets give equal strings and a failed comparison prints
// readable coordinates.
std::string describe(const Pixels& pixels) {
    std::string s;
    for (auto [x, y] : pixels) s += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    return s;
}

// The cases pin the fill rule: a row runs from its left edge up to but not including its right
// edge, and the bottom vertex's row is left out. In the second case the right edge moves two
// columns a row, so row 1 has 2 pixels, row 2 has 4 and row 3 has 2 again.
TEST_F(Drawer, SmallTrianglesFillExactlyTheirPixels) {
    struct Case {
        const char* what;
        PolyVertex p, q, r;
        Pixels pixels;
    };
    const Case cases[] = {
        {"flat top: rows shrink toward the bottom vertex, its row not drawn",
         xy(0, 0),
         xy(3, 0),
         xy(0, 3),
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}}},
        {"general, mid on the right: empty top row, the right edge restarts at mid",
         xy(0, 0),
         xy(4, 2),
         xy(0, 4),
         {{0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {0, 3}, {1, 3}}},
        {"general, mid on the left: the left edge restarts at mid",
         xy(4, 0),
         xy(4, 4),
         xy(0, 2),
         {{2, 1}, {3, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {2, 3}, {3, 3}}},
        {"a single-row sliver", xy(0, 0), xy(4, 1), xy(0, 1), {}},
        {"flat bottom two rows high", xy(0, 0), xy(2, 2), xy(0, 2), {{0, 1}}},
    };
    // Each case lists its vertices clockwise on a screen whose y grows downward; the opposite
    // order would draw nothing.
    for (const Case& c : cases) EXPECT_EQ(describe(triangle(c.p, c.q, c.r)), describe(c.pixels)) << c.what;
}

// The long edge is x = y, so row k holds the k pixels 0 to k - 1, and 0 + 1 + .. + 9 = 45. Row 0
// is empty because both edges start at the same vertex.
TEST_F(Drawer, TheWorkedExampleDrawsFortyFivePixelsAndNothingBackwards) {
    const Pixels pixels = triangle(xy(0, 0), xy(10, 10), xy(0, 10));
    EXPECT_EQ(pixels.size(), 45u);
    for (int k = 0; k < 10; ++k)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(pixels.count({x, k}), x < k ? 1u : 0u) << "row " << k << " column " << x;
    EXPECT_EQ(at(0, 9), 7);
    // The same three corners with the last two swapped run counter-clockwise and are culled.
    EXPECT_TRUE(triangle(xy(0, 0), xy(0, 10), xy(10, 10)).empty());
}

TEST_F(Drawer, OrderDecidesAndRotationKeepsThePixels) {
    // The shapes take the different paths through the drawer: the middle vertex on the right, a
    // flat top, a flat bottom, and twice the middle vertex on the left.
    const PolyVertex shapes[][3] = {
        {xy(1, 1), xy(20, 6), xy(7, 19)},  {xy(5, 2), xy(9, 2), xy(2, 15)},
        {xy(3, 3), xy(28, 17), xy(1, 17)}, {xy(30, 0), xy(31, 23), xy(0, 9)},
        {xy(2, 5), xy(25, 1), xy(17, 22)},
    };
    for (const auto& s : shapes) {
        // Rotating the vertices keeps their winding, so the drawer must find the top vertex
        // wherever it stands in the list. Swapping two of them reverses the winding, and nothing
        // may be drawn.
        const Pixels clockwise = triangle(s[0], s[1], s[2]);
        EXPECT_FALSE(clockwise.empty());
        EXPECT_EQ(triangle(s[1], s[2], s[0]), clockwise);
        EXPECT_EQ(triangle(s[2], s[0], s[1]), clockwise);
        EXPECT_TRUE(triangle(s[0], s[2], s[1]).empty()) << "counter-clockwise " << s[0].x << "," << s[0].y;
        EXPECT_TRUE(triangle(s[2], s[1], s[0]).empty());
    }
}

// All five have zero area. They matter because a drawer that divides by a row's width or an edge's
// height would meet a zero in them.
TEST_F(Drawer, DegenerateTrianglesDrawNothing) {
    const PolyVertex cases[][3] = {
        {xy(0, 5), xy(9, 5), xy(20, 5)},  // one row
        {xy(4, 0), xy(4, 0), xy(2, 9)},   // flat top, both top vertices at one x
        {xy(4, 0), xy(7, 9), xy(7, 9)},   // flat bottom, both lower vertices at one x
        {xy(0, 0), xy(5, 5), xy(10, 10)}, // mid on the long edge
        {xy(0, 0), xy(10, 10), xy(5, 5)}, // the same, other order
    };
    for (const auto& c : cases) EXPECT_TRUE(triangle(c[0], c[1], c[2]).empty()) << c[1].x << "," << c[1].y;
}

// Triangles that share an edge draw its pixels once: a fan and two squares split along a
// diagonal cover their area exactly.
TEST_F(Drawer, SharedEdgesAreDrawnOnce) {
    struct Tiling {
        const char* what;
        // Each inner array is one triangle, listed clockwise like its neighbours so that none of
        // the tiling is culled.
        std::vector<std::array<PolyVertex, 3>> triangles;
        int area;
    };
    const PolyVertex c = xy(13, 11);
    const Tiling tilings[] = {
        {"square split down its main diagonal",
         {{xy(2, 2), xy(12, 2), xy(12, 12)}, {xy(2, 2), xy(12, 12), xy(2, 12)}},
         100},
        {"square split down its other diagonal",
         {{xy(2, 2), xy(12, 2), xy(2, 12)}, {xy(12, 2), xy(12, 12), xy(2, 12)}},
         100},
        {"a fan of four round an inner point",
         {{xy(1, 1), xy(30, 1), c},
          {xy(30, 1), xy(30, 22), c},
          {xy(30, 22), xy(1, 22), c},
          {xy(1, 22), xy(1, 1), c}},
         29 * 21},
    };
    // This mode looks up the row of the screen pixel and the column of the colour. With the table
    // replaced below, each write adds one to the pixel, so after all triangles of a tiling it
    // holds the number of times it was drawn.
    poly_render_mode = PRM_GHOST_SCREEN_COLOUR;
    for (u32 a = 0; a < 256; ++a)
        for (u32 b = 0; b < 256; ++b) ghost_table[a * 256 + b] = u8(a + 1); // counts the writes
    for (const Tiling& t : tilings) {
        // The screen is cleared once per tiling, not per triangle, which is why this loop calls
        // the drawer directly instead of going through triangle().
        std::fill(screen.begin(), screen.end(), 0);
        for (auto tri : t.triangles) poly_draw_triangle(&tri[0], &tri[1], &tri[2]);
        int covered = 0;
        for (u8 pixel : screen) {
            // A 2 would mean that two triangles both claimed a pixel. The limit of 1 rules out
            // overlaps, and the sum below then rules out gaps: 100 for the squares, 29 * 21 = 609
            // for the fan.
            EXPECT_LE(pixel, 1) << t.what;
            covered += pixel;
        }
        EXPECT_EQ(covered, t.area) << t.what;
    }
}

TEST_F(Drawer, ClippingKeepsThePixelsOfTheUnclippedWalk) {
    // The same triangles into a tall target and into a window of it that starts lower.
    const PolyVertex shapes[][3] = {
        {xy(3, -9), xy(30, 6), xy(5, 40)},
        {xy(12, -30), xy(31, -2), xy(0, 50)},
        {xy(-6, -4), xy(40, 3), xy(8, 29)},
    };
    // Each shape is drawn 40 rows lower into an 80-row target, then unshifted into a window whose
    // row 0 is buffer row 40. Both draws should meet in the same buffer rows, so clipping at the
    // top must step the edges forward just as walking the rows would.
    for (const auto& s : shapes) {
        target(kWidth, 80);
        PolyVertex shifted[3];
        for (int i = 0; i < 3; ++i) shifted[i] = {s[i].x, s[i].y + 40, 0, 0, 0};
        const Pixels whole = triangle(shifted[0], shifted[1], shifted[2]);
        // The second draw reuses this buffer, so the first result is copied before it is cleared.
        std::vector<u8> tall = screen;
        // The window begins inside the buffer, with spare rows on both sides. A write above or
        // below it lands in memory the test can inspect.
        poly_set_screen(screen.data() + 40 * kWidth, kWidth, kHeight, kWidth);
        std::fill(screen.begin(), screen.end(), 0);
        poly_draw_triangle(&s[0], &s[1], &s[2]);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = y >= 40 && y < 40 + kHeight;
                // Rows outside the window must still be 0, so this checks both that the clipped
                // pixels match and that nothing was written beyond the window.
                EXPECT_EQ(screen[size_t(y * kWidth + x)], inside ? tall[size_t(y * kWidth + x)] : 0)
                    << "row " << y - 40 << " column " << x << " of the triangle from " << s[0].y;
            }
        EXPECT_FALSE(whole.empty());
    }
    // The drawer still points at the window, 40 rows into the old buffer. drawn() reads from the
    // start of `screen`, so the normal target has to be set again before triangle() is used.
    target(kWidth, kHeight);
    // Through the whole target: every row 0..height-1.
    std::set<int> rows;
    // At row 0 the edges have already spread to about -90 and 90, so all 32 columns are crossed
    // and both sides are clipped on each row.
    for (auto [x, y] : triangle(xy(0, -50), xy(200, 60), xy(-200, 60))) rows.insert(y);
    EXPECT_EQ(rows.size(), size_t(kHeight));
    // The top vertex lies on the first row below the target. The next triangle ends at y = 0, and
    // because the bottom vertex's row is not drawn, it too leaves the screen empty.
    EXPECT_TRUE(triangle(xy(0, kHeight), xy(9, kHeight + 5), xy(0, kHeight + 9)).empty());
    EXPECT_TRUE(triangle(xy(0, -9), xy(9, -5), xy(0, 0)).empty());
    // A middle vertex below the target: only the upper part, down to the last row.
    rows.clear();
    for (auto [x, y] : triangle(xy(0, 10), xy(20, 30), xy(0, 40))) rows.insert(y);
    // Row 10 holds just the top vertex and has no width, so the first drawn row is 11.
    EXPECT_EQ(*rows.begin(), 11);
    EXPECT_EQ(*rows.rbegin(), kHeight - 1);
}

// One span of one table row, for the span rules.
struct Span {
    // Positions and attributes are 16.16 fixed point: 0x38000 is 3.5.
    s32 left, right, u, v, shade;
};

// A span draws the columns from floor(left) to floor(right) - 1. Starting at -5.5 it begins at
// column -6, so clipping skips six columns and must also advance u six times: 1 + 6 = 7 is the
// texel at column 0.
TEST_F(Drawer, SpansCoverFromTheLeftRoundedDownToTheRightRoundedDown) {
    struct Case {
        const char* what;
        Span span;
        std::vector<u8> row; // the first 8 columns written (0 = untouched), u being the texel
    };
    const Case cases[] = {
        {"same integer part", {0x30000 + 0x8000, 0x3ffff, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"3.9 to 4.0 draws column 3", {0x3e666, 0x40000, 5 << 16, 0, 0}, {0, 0, 0, 5, 0, 0, 0, 0}},
        {"-5.5 to 3.2: three columns, six steps in",
         {-0x58000, 0x33333, 1 << 16, 0, 0},
         {7, 8, 9, 0, 0, 0, 0, 0}},
        {"wholly left", {-0x90000, 0, 1 << 16, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"wholly right", {kWidth << 16, (kWidth + 4) << 16, 1 << 16, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"u past 255 wraps: 300.0 samples 44", {0, 0x20000, 300 << 16, 0, 0}, {44, 45, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::fill(screen.begin(), screen.end(), 0);
        const PolyScanline line = {c.span.left, c.span.right, c.span.u, c.span.v, c.span.shade};
        // The last argument is the step per column for u, v and shade: u moves one texel a column,
        // the others stay. The span filler is called directly, so no edge walking affects the
        // result.
        poly_fill_spans(PRM_TEXTURE, &line, 1, screen.data(), {1 << 16, 0, 0});
        EXPECT_EQ(std::vector<u8>(screen.begin(), screen.begin() + 8), c.row) << c.what;
        // The expected row covers 8 columns; the rest of the screen must be untouched, which
        // catches a span running past the right border.
        EXPECT_EQ(std::count(screen.begin() + 8, screen.end(), 0), ptrdiff_t(screen.size() - 8)) << c.what;
    }
}

// Every render mode on one pixel: texel T (from u), level S, colour K over screen pixel D.
TEST_F(Drawer, EveryRenderModeWritesItsFormula) {
    // Colour and level both differ from 32, the row that changes nothing, so a forgotten or
    // swapped lookup gives another value. With texel 50, the level gives 50 + 20 - 32 = 38 and the
    // colour 50 + 40 - 32 = 58.
    const u8 colour = 40, below = 90, level = 20;
    struct Case {
        PolyRenderMode mode;
        // Lambdas without captures convert to this plain function pointer, so the four inputs
        // arrive as arguments.
        int (*expected)(u8 t, u8 s, u8 k, u8 d);
    };
    // T > 12 throughout; keyed modes are tried with T = 0 below.
    const Case cases[] = {
        {PRM_FLAT, [](u8, u8, u8 k, u8) { return int(k); }},
        {PRM_SHADE_INDEX, [](u8, u8 s, u8, u8) { return int(s); }},
        {PRM_TEXTURE, [](u8 t, u8, u8, u8) { return int(t); }},
        {PRM_TEXTURE_KEYED, [](u8 t, u8, u8, u8) { return int(t); }},
        {PRM_FLAT_LIT, [](u8, u8 s, u8 k, u8) { return int(test_shade(s, k)); }},
        {PRM_TEXTURE_LIT, [](u8 t, u8 s, u8, u8) { return int(test_shade(s, t)); }},
        {PRM_TEXTURE_LIT_KEYED, [](u8 t, u8 s, u8, u8) { return int(test_shade(s, t)); }},
        {PRM_TEXTURE_LEVEL, [](u8 t, u8, u8 k, u8) { return int(test_shade(k, t)); }},
        {PRM_TEXTURE_LEVEL_KEYED, [](u8 t, u8, u8 k, u8) { return int(test_shade(k, t)); }},
        {PRM_TEXEL_LIGHTS_SCREEN, [](u8 t, u8, u8, u8 d) { return int(test_shade(t, d)); }},
        {PRM_LEVEL_LIGHTS_SCREEN, [](u8, u8, u8 k, u8 d) { return int(test_shade(k, d)); }},
        {PRM_TEXTURE_LEVEL_B, [](u8 t, u8, u8 k, u8) { return int(test_shade(k, t)); }},
        {PRM_GHOST_TEXEL_COLOUR, [](u8 t, u8, u8 k, u8) { return int(test_ghost(t, k)); }},
        {PRM_GHOST_COLOUR_TEXEL, [](u8 t, u8, u8 k, u8) { return int(test_ghost(k, t)); }},
        {PRM_GHOST_COLOUR_SCREEN, [](u8, u8, u8 k, u8 d) { return int(test_ghost(k, d)); }},
        {PRM_GHOST_SCREEN_COLOUR, [](u8, u8, u8 k, u8 d) { return int(test_ghost(d, k)); }},
        {PRM_GHOST_LIT_SCREEN, [](u8, u8 s, u8 k, u8 d) { return int(test_ghost(test_shade(s, k), d)); }},
        {PRM_GHOST_SCREEN_LIT, [](u8, u8 s, u8 k, u8 d) { return int(test_ghost(d, test_shade(s, k))); }},
        {PRM_GHOST_TEXEL_SCREEN, [](u8 t, u8, u8, u8 d) { return int(test_ghost(t, d)); }},
        {PRM_GHOST_SCREEN_TEXEL, [](u8 t, u8, u8, u8 d) { return int(test_ghost(d, t)); }},
        {PRM_GHOST_LIT_TEXEL_SCREEN,
         [](u8 t, u8 s, u8, u8 d) { return int(test_ghost(test_shade(s, t), d)); }},
        {PRM_GHOST_SCREEN_LIT_TEXEL,
         [](u8 t, u8 s, u8, u8 d) { return int(test_ghost(d, test_shade(s, t))); }},
        {PRM_GHOST_TEXEL_SCREEN_KEYED, [](u8 t, u8, u8, u8 d) { return int(test_ghost(t, d)); }},
        {PRM_GHOST_SCREEN_TEXEL_KEYED, [](u8 t, u8, u8, u8 d) { return int(test_ghost(d, t)); }},
        {PRM_GHOST_LIT_TEXEL_SCREEN_KEYED,
         [](u8 t, u8 s, u8, u8 d) { return int(test_ghost(test_shade(s, t), d)); }},
        {PRM_GHOST_SCREEN_LIT_TEXEL_KEYED,
         [](u8 t, u8 s, u8, u8 d) { return int(test_ghost(d, test_shade(s, t))); }},
        {PRM_TEXTURE_LIT_EDGE_GHOST, [](u8 t, u8 s, u8, u8) { return int(test_shade(s, t)); }},
    };
    // Adding a mode to the enum stops the build until the table has a row for it.
    static_assert(sizeof(cases) / sizeof(cases[0]) == PRM_COUNT);
    poly_colour = colour;
    // These modes leave the screen pixel alone where the texel is 0. Seven of them have KEYED in
    // their names; the other two, 9 and 10, are the ones that light the screen. Mode 10 takes its
    // level from the colour and still uses the texel as a mask.
    const std::set<int> keyed = {3, 6, 8, 9, 10, 22, 23, 24, 25};
    for (const Case& c : cases) {
        // 50 is an ordinary texel, 0 is the key, and 5 falls in the range up to 12 that
        // PRM_TEXTURE_LIT_EDGE_GHOST blends with the screen.
        for (u8 t : {u8(50), u8(0), u8(5)}) {
            screen[0] = below;
            screen[1] = below;
            // The span covers column 0 alone. Column 1 holds the same background and shows any
            // write past the end.
            const PolyScanline line = {0, 1 << 16, t << 16, 0, level << 16};
            poly_fill_spans(c.mode, &line, 1, screen.data(), {0, 0, 0});
            int expected = c.expected(t, level, colour, below);
            if (t == 0 && keyed.count(c.mode)) expected = below;
            // Low texels are shaded first and then blended, with the screen as the first operand.
            // Texel 5 at level 20 becomes 249, and the mix with 90 is 270 + 1743 + 1 = 2014,
            // stored as 222. Texel 0 is blended as well, not skipped.
            if (c.mode == PRM_TEXTURE_LIT_EDGE_GHOST && t <= 12)
                expected = test_ghost(below, test_shade(level, t));
            if ((c.mode == PRM_TEXTURE_LEVEL || c.mode == PRM_TEXTURE_LEVEL_B) && colour == 32) expected = t;
            EXPECT_EQ(int(screen[0]), expected) << "mode " << int(c.mode) << " texel " << int(t);
            EXPECT_EQ(int(screen[1]), int(below)) << "mode " << int(c.mode) << " wrote past its span";
        }
    }
    // A keyed texel leaves the pixel but the next one still samples further along.
    std::fill(screen.begin(), screen.end(), 99);
    // Texels 0, 1 and 2 fall on columns 0 to 2. The first is skipped but still advances u, so
    // column 1 shows 1.
    const PolyScanline line = {0, 3 << 16, 0, 0, 0};
    poly_fill_spans(PRM_TEXTURE_KEYED, &line, 1, screen.data(), {1 << 16, 0, 0});
    EXPECT_EQ(std::vector<u8>(screen.begin(), screen.begin() + 4), (std::vector<u8>{99, 1, 2, 99}));
}

TEST_F(Drawer, ModesSevenAndElevenDrawTheSame) {
    // One level below the neutral 32, the neutral one and one above it, so that a shortcut for
    // level 32 would have to agree with the table lookup.
    for (u8 level : {u8(10), u8(32), u8(50)}) {
        poly_colour = level;
        poly_render_mode = PRM_TEXTURE_LEVEL;
        PolyVertex a = {0, 0, 0, 0, 0}, b = {30, 3, 200 << 16, 40 << 16, 0},
                   c = {4, 22, 9 << 16, 130 << 16, 0};
        const Pixels seven = triangle(a, b, c);
        const std::vector<u8> first = screen;
        poly_render_mode = PRM_TEXTURE_LEVEL_B;
        triangle(a, b, c);
        // The whole buffers are compared, not the pixel sets, because shading can turn a texel
        // into 0: at level 10, texel 22 becomes 22 + 10 - 32 = 0 and would look undrawn.
        EXPECT_EQ(screen, first) << "level " << int(level);
        EXPECT_FALSE(seven.empty());
    }
}

TEST_F(Drawer, AttributesRunAcrossAndDownTheTriangle) {
    // u grows by one texel a column and the texture shows u: every pixel shows its column
    // (the general case divides by one more than the middle row's width).
    poly_render_mode = PRM_TEXTURE;
    // A flat top has its full width of 16 on the first row, so u steps by exactly 16 / 16 = 1. The
    // left edge keeps u = 0 throughout.
    triangle({0, 0, 0, 0, 0}, {16, 0, 16 << 16, 0, 0}, {0, 16, 0, 0, 0});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16 - y; ++x) EXPECT_EQ(at(x, y), x) << x << "," << y;
    // Light down the left edge: 16.16 steps per row.
    poly_render_mode = PRM_SHADE_INDEX;
    // Both top vertices have level 10, so light does not change across a row. Down the left edge
    // it gains 18 - 10 = 8 over 8 rows, one level each.
    triangle({0, 0, 0, 0, 10 << 16}, {8, 0, 0, 0, 10 << 16}, {0, 8, 0, 0, 18 << 16});
    for (int y = 0; y < 8; ++y) EXPECT_EQ(at(0, y), 10 + y) << "row " << y;
}

// ---- The gradient drawer ------------------------------------------------------------------

TEST(GradientTables, ReciprocalsAndEdgeSlopes) {
    // Entry 0 is a plain 0, since there is no reciprocal to store. Entry n is 0x7fffffff / n
    // rounded down, so n = 3 gives 715827882.
    EXPECT_EQ(reciprocal_table[0], 0);
    EXPECT_EQ(reciprocal_table[1], 0x7fffffff);
    EXPECT_EQ(reciprocal_table[3], 715827882);
    EXPECT_EQ(reciprocal_table[255], 8421504);
    for (s32 n = 1; n < 256; ++n) EXPECT_EQ(reciprocal_table[n], 0x7fffffff / n) << n;
    // The row is the edge's height, 0 to 31, and the column is its width plus 32, covering -32 to
    // 31. Row 0 is all about edges without height, whose slope is given as 0.
    EXPECT_EQ(edge_slope_table[0][0], 0);
    EXPECT_EQ(edge_slope_table[0][63], 0);
    EXPECT_EQ(edge_slope_table[3][0], -699050); // -32 / 3, truncated toward zero
    EXPECT_EQ(edge_slope_table[31][63], (31 * 65536) / 31);
    EXPECT_EQ(edge_slope_table[7][32 + 5], (5 * 65536) / 7);
    struct Case {
        s32 dx, dy, slope;
    };
    // The pairs lie inside and outside the table's range: 32 is one too wide, while heights of 40
    // and 32 are too tall. Both ways must agree, so 32 / 3 gives 699050, the exact opposite of -32
    // / 3.
    const Case cases[] = {{-32, 3, -699050}, {31, 31, 65536}, {5, 7, 46811},     {-5, 7, -46811},
                          {32, 3, 699050},   {0, 40, 0},      {100, 32, 204800}, {7, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(poly_edge_slope(c.dx, c.dy), c.slope) << c.dx << "/" << c.dy;
}

class Gradient : public Drawer {
  protected:
    // The base SetUp selects PRM_FLAT, so the mode has to be changed after it runs. The gradient
    // drawer draws nothing in any mode but this one.
    void SetUp() override {
        Drawer::SetUp();
        poly_render_mode = PRM_TEXTURE_LIT;
    }
    Pixels gradient(PolyVertex a, PolyVertex b, PolyVertex c) {
        std::fill(screen.begin(), screen.end(), 0);
        poly_draw_triangle_gradient(&a, &b, &c);
        return drawn();
    }
};

// u from 1 so that no texel is 0 and every written pixel shows.
PolyVertex uv(s32 x, s32 y) {
    // Light level 32 leaves texels unchanged, so a pixel shows its column plus one, less what the
    // gradient's rounding takes off.
    return {x, y, (x + 1) << 16, 0, 32 << 16};
}

// The triangle is clockwise and on screen, so an empty result can come from the mode alone.
TEST_F(Gradient, OnlyModeFiveDraws) {
    for (int mode = 0; mode < PRM_COUNT; ++mode) {
        poly_render_mode = PolyRenderMode(mode);
        const bool any = !gradient(uv(0, 0), uv(20, 2), uv(3, 18)).empty();
        EXPECT_EQ(any, mode == PRM_TEXTURE_LIT) << "mode " << mode;
    }
}

TEST_F(Gradient, CullsOrderRangeAndCollinearVertices) {
    // The first triangle is the control: the following ones each alter it or its order, and must
    // fail for that reason. A horizontal distance of 16384 is refused while 16383 still draws.
    EXPECT_FALSE(gradient(uv(0, 0), uv(20, 2), uv(3, 18)).empty());
    EXPECT_TRUE(gradient(uv(0, 0), uv(3, 18), uv(20, 2)).empty());
    EXPECT_TRUE(gradient(uv(0, 0), uv(10, 10), uv(20, 20)).empty());
    EXPECT_TRUE(gradient(uv(0, 0), uv(16384, 2), uv(3, 18)).empty()) << "an edge too wide";
    EXPECT_TRUE(gradient(uv(0, -16384), uv(20, 2), uv(3, 18)).empty()) << "an edge too tall";
    EXPECT_FALSE(gradient(uv(0, 0), uv(16383, 2), uv(3, 18)).empty());
}

TEST_F(Gradient, SquaresSplitAlongTheDiagonalAreCoveredOnce) {
    struct Case {
        s32 x, y, size;
    };
    // The squares lie inside the target, reach below it, cross its top left corner, cross its
    // bottom right corner, and cover a single pixel.
    const Case cases[] = {{2, 2, 10}, {0, 0, kWidth}, {-5, -3, 20}, {20, 10, 20}, {5, 1, 1}};
    for (const Case& c : cases) {
        const s32 x0 = c.x, y0 = c.y, x1 = c.x + c.size, y1 = c.y + c.size;
        std::vector<int> count(screen.size(), 0);
        const PolyVertex halves[2][3] = {{uv(x0, y0), uv(x1, y0), uv(x1, y1)},
                                         {uv(x0, y0), uv(x1, y1), uv(x0, y1)}};
        for (const auto& h : halves) {
            // The gradient drawer has no mode that could count writes on the screen, so each half
            // is drawn alone and its pixels are added up here. A 2 on the diagonal is an overlap,
            // a 0 a gap.
            for (auto [x, y] : gradient(h[0], h[1], h[2])) ++count[size_t(y * kWidth + x)];
        }
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                EXPECT_EQ(count[size_t(y * kWidth + x)], inside ? 1 : 0)
                    << "square at " << c.x << "," << c.y << " size " << c.size << ": pixel " << x << "," << y;
            }
    }
}

TEST_F(Gradient, FlatHalvesAndTheRightBorder) {
    std::set<int> rows;
    // With a flat top, row 0 is the widest and is drawn; the row of the bottom vertex, 8, is not.
    // With the flat side below, row 0 has no width and the rows run from 1 to 7.
    for (auto [x, y] : gradient(uv(0, 0), uv(10, 0), uv(5, 8))) rows.insert(y);
    EXPECT_EQ(rows, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7})) << "flat top";
    rows.clear();
    for (auto [x, y] : gradient(uv(5, 0), uv(10, 8), uv(0, 8))) rows.insert(y);
    EXPECT_EQ(*rows.begin(), 1);
    EXPECT_EQ(*rows.rbegin(), 7) << "flat bottom";
    // Touching x = width: the unclipped path, spans end at width - 1.
    const Pixels edge = gradient(uv(0, 0), uv(kWidth, 0), uv(kWidth, 10));
    int right = 0;
    for (auto [x, y] : edge) right = std::max(right, x);
    EXPECT_EQ(right, kWidth - 1);
}

TEST_F(Gradient, TexturesAndLightFollowThePlaneInBothVariants) {
    // u = x + 1 over the plane, light level 32. The middle vertex is moved a pixel away
    // from the long edge for the gradients, so u gains a little less than one a column.
    gradient(uv(0, 0), uv(24, 0), uv(0, 20));
    for (auto [x, y] : drawn()) {
        EXPECT_GE(at(x, y), x) << x << "," << y;
        EXPECT_LE(at(x, y), x + 1) << x << "," << y;
        if (x > 0) {
            EXPECT_GE(at(x, y), at(x - 1, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(at(0, 0), 1);
    EXPECT_EQ(at(20, 0), 20) << "24 / 25 of a texel a column";
    const std::vector<u8> plain = screen;
    // Selecting variant 1 stores 64 in poly_span_variant, not 1. SetUp starts with 0, so the copy
    // taken above comes from the other inner loop.
    poly_select_span_variant(1);
    EXPECT_EQ(poly_span_variant, 64);
    gradient(uv(0, 0), uv(24, 0), uv(0, 20));
    EXPECT_EQ(screen, plain) << "both inner loops write the same pixels";
    // Light from level 20 at the left to 40 at the right (over 21 columns), texel 100.
    const PolyVertex a = {0, 0, 100 << 16, 0, 20 << 16}, b = {20, 0, 100 << 16, 0, 40 << 16},
                     c = {0, 20, 100 << 16, 0, 20 << 16};
    // The constant texel 100 leaves light as the one thing that varies. Column 10 reaches level
    // 29.5, cut to 29, and shows 100 + 29 - 32 = 97; down the left edge the level stays at 20.
    for (s32 variant : {0, 1}) {
        poly_select_span_variant(variant);
        gradient(a, b, c);
        EXPECT_EQ(at(0, 0), test_shade(20, 100));
        EXPECT_EQ(at(10, 0), test_shade(29, 100)) << "20 + 10 x 20 / 21";
        EXPECT_EQ(at(0, 10), test_shade(20, 100));
        EXPECT_EQ(at(19, 0), test_shade(38, 100));
    }
    poly_select_span_variant(0);
}

// ---- Tiles, lines and sprite masks -----------------------------------------------------------

class Tiles : public Drawer {
  protected:
    std::vector<u8> page = std::vector<u8>(65536);
    // Tiles have a target of their own, set apart from poly_set_screen. The base SetUp must come
    // first because it allocates the buffer passed here; a test that calls target() again would
    // have to set this one again too.
    void SetUp() override {
        Drawer::SetUp();
        tile_set_target(screen.data(), kWidth, kHeight, kWidth);
    }
    // Block texel (column p, row q) holds p when `by_column`, else q.
    void fill_block(bool by_column) {
        // The block is the top left 32 by 32 corner of a page that is 256 texels wide, hence the
        // row step of 256.
        for (int q = 0; q < 32; ++q)
            for (int p = 0; p < 32; ++p) page[size_t(q * 256 + p)] = u8(by_column ? p : q);
    }
    // The four 32s are the corner light levels, which leave texels unchanged. The zeros select the
    // smallest size used here, 16 by 8, with no mirroring and no transposing.
    TileDrawRequest tile(s32 x, s32 y) const { return {page.data(), x, y, 32, 32, 32, 32, 0, 0, 0, 0, 0}; }
};

// A 16 by 8 tile squeezes the whole 32 by 32 block, so it steps 2 texels a column and 4 a row.
// Mirroring starts at the far end: 31 going down by 2, or 28 going down by 4. Transposed, the 16
// columns step through the block's rows instead.
TEST_F(Tiles, TilesSampleTheBlockByOrientation) {
    struct Case {
        const char* what;
        bool by_column;
        s32 mirror_a, mirror_b, transpose;
        bool along_row; // read the first row (else the first column)
        std::vector<u8> expected;
    };
    auto seq = [](int from, int step, int n) {
        std::vector<u8> s;
        for (int i = 0; i < n; ++i) s.push_back(u8(from + i * step));
        return s;
    };
    const Case cases[] = {
        {"columns 0, 2 .. 30", true, 0, 0, 0, true, seq(0, 2, 16)},
        {"mirror a: columns 31, 29 .. 1", true, 1, 0, 0, true, seq(31, -2, 16)},
        {"rows 0, 4 .. 28", false, 0, 0, 0, false, seq(0, 4, 8)},
        {"mirror b: rows 28, 24 .. 0", false, 0, 1, 0, false, seq(28, -4, 8)},
        {"transposed: the first row runs down block column 0", false, 0, 0, 1, true, seq(0, 2, 16)},
    };
    for (const Case& c : cases) {
        fill_block(c.by_column);
        std::fill(screen.begin(), screen.end(), 0);
        TileDrawRequest r = tile(0, 0);
        r.mirror_a = c.mirror_a;
        r.mirror_b = c.mirror_b;
        r.transpose = c.transpose;
        tile_draw(&r);
        std::vector<u8> got;
        if (c.along_row)
            for (int i = 0; i < 16; ++i) got.push_back(at(i, 0));
        else
            for (int j = 0; j < 8; ++j) got.push_back(at(0, j));
        EXPECT_EQ(got, c.expected) << c.what;
        // The first pixel past each side must be untouched, which fixes the tile's size along with
        // its contents.
        EXPECT_EQ(at(16, 0), 0) << c.what << ": 16 pixels wide";
        EXPECT_EQ(at(0, 8), 0) << c.what << ": 8 rows high";
    }
}

TEST_F(Tiles, LightAndClippingAtTheLeft) {
    fill_block(true);
    TileDrawRequest r = tile(0, 0);
    // With both selectors at 1 the tile is 32 by 16, one texel a column. The light rises from 10
    // to 42 over 32 columns, the same on all rows.
    r.width_selector = 1;
    r.height_selector = 1;
    r.shade_top_left = 10;
    r.shade_top_right = 42;
    r.shade_bottom_left = 10;
    r.shade_bottom_right = 42;
    tile_draw(&r);
    // One level a column: texel p at level 10 + p.
    for (int i = 0; i < 32; i += 5) EXPECT_EQ(at(i, 3), test_shade(u32(10 + i), u32(i))) << i;
    const std::vector<u8> whole = screen;
    std::fill(screen.begin(), screen.end(), 0);
    // Half the tile hangs off the left side. Screen column 0 must match column 16 of the full
    // draw, so clipping has to advance both the texel and the light by 16 columns.
    r.x = -16;
    tile_draw(&r);
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) EXPECT_EQ(at(i, j), whole[size_t(j * kWidth + i + 16)]) << i << "," << j;
    // Off the target altogether.
    std::fill(screen.begin(), screen.end(), 0);
    // The tile's first column is now the first one outside the target.
    r.x = kWidth;
    tile_draw(&r);
    EXPECT_TRUE(drawn().empty());
}

// Unlike triangles, lines include both end points: from 2 to 5 is four pixels. Coordinates are
// read as signed 16-bit values, so -3 lies left of the screen and 0x10002 is column 2.
TEST_F(Drawer, LinesAreClippedAndDrawBothEnds) {
    struct Case {
        const char* what;
        PolyPoint from, to;
        Pixels pixels;
    };
    const Case cases[] = {
        {"a row", {2, 3}, {5, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        {"a column, drawn upwards", {1, 4}, {1, 2}, {{1, 2}, {1, 3}, {1, 4}}},
        {"a diagonal", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"clipped at the left", {-3, 1}, {1, 1}, {{0, 1}, {1, 1}}},
        {"clipped at the bottom",
         {kWidth - 1, kHeight - 2},
         {kWidth - 1, kHeight + 5},
         {{kWidth - 1, kHeight - 2}, {kWidth - 1, kHeight - 1}}},
        {"wholly outside", {-5, -5}, {-1, -9}, {}},
        {"low 16 bits", {0x10002, 0}, {0x10002, 1}, {{2, 0}, {2, 1}}},
    };
    for (const Case& c : cases) {
        std::fill(screen.begin(), screen.end(), 0);
        poly_draw_line(&c.from, &c.to);
        EXPECT_EQ(describe(drawn()), describe(c.pixels)) << c.what;
    }
}

TEST(SpriteMasks, RunsMarkAndSkipsMoveOn) {
    // Row 0: skip 3, two pixels. Row 1: one pixel, skip 1, one pixel.
    const u8 data[] = {u8(-3), 2, 9, 9, 0, 1, 9, u8(-1), 1, 9, 0};
    std::vector<u8> mask(2 * 16, 0);
    sprite_make_mask(data, mask.data(), 2, 16);
    std::vector<u8> expected(2 * 16, 0);
    for (int i : {3, 4, 16, 18}) expected[size_t(i)] = 255;
    EXPECT_EQ(mask, expected);
    std::fill(mask.begin(), mask.end(), 0);
    // The mirrored version starts at the given column and walks left. From column 10, the skip of
    // 3 leads to columns 7 and 6; in the next row the pixels fall on 10 and 8.
    sprite_make_mask_mirrored(data, mask.data() + 10, 2, 16);
    std::fill(expected.begin(), expected.end(), 0);
    for (int i : {10 - 3, 10 - 4, 16 + 10, 16 + 10 - 2}) expected[size_t(i)] = 255;
    EXPECT_EQ(mask, expected);
}

} // namespace
