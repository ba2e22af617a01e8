/*
 * Draws lines, boxes, circles and pixels into a small work screen in memory and checks them by
 * counting colours and looking at single pixels. The graphics window lies inside the work screen
 * with a border all round, so a write that escapes clipping shows up as a changed border pixel.
 * Shapes take window coordinates and obey the outline and translucency bits in
 * ztDisplay.draw_flags, which stay set until changed. Because counts cover the whole work screen,
 * tests use a new colour for each shape or wipe the screen in between.
 */
#include "library/dos/display.h"
#include "library/dos/screen.h"
#include "library/general/draw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kW = 64, kH = 48;
constexpr u8 kBack = 0;

// A work screen with a border round the graphics window, to catch writes outside it.
class Draw : public ::testing::Test {
  protected:
    void SetUp() override {
        work.assign(kW * kH, kBack);
        ztDisplay = DisplayRecord{};
        ztDisplay.work_screen = work.data();
        ztDisplay.work_width = kW;
        ztDisplay.work_height = kH;
        // The window covers columns 8 to 47 and rows 4 to 33. It comes after the work screen's
        // pointer and size, since it is cut to that size and its own pointer is derived from them.
        ZtScreenSetGraphicsWindow(8, 4, 40, 30);
        // The index is one colour times 256 plus the other. Weighting the first by 3 makes the
        // order visible: (5, 10) gives 25 and (10, 5) gives 35.
        for (int k = 0; k < 256; ++k)
            for (int s = 0; s < 256; ++s) ghost[k * 256 + s] = u8(k * 3 + s);
    }
    // The display record points into this fixture's members and must not keep those addresses
    // after they are gone.
    void TearDown() override { ztDisplay = DisplayRecord{}; }
    // The pixel at (x, y) of the graphics window.
    u8 px(int x, int y) const { return work[(y + 4) * kW + x + 8]; }
    int count(u8 colour) const {
        int n = 0;
        for (u8 v : work) n += v == colour;
        return n;
    }
    // Nothing outside the window was touched.
    bool outside_clean() const {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if ((x < 8 || x >= 48 || y < 4 || y >= 34) && work[y * kW + x] != kBack) return false;
        return true;
    }
    std::vector<u8> work;
    u8 ghost[65536];
};

} // namespace

TEST_F(Draw, LinesWhollyOutsideDrawNothing) {
    struct Case {
        s32 x1, y1, x2, y2;
    };
    // The last case is the hard one: its bounding box overlaps the window, but the line follows x
    // + y = -10 and passes outside the corner. Rejecting by bounding box alone would not be
    // enough.
    for (const Case c : {Case{-5, 0, -1, 29}, Case{40, 0, 90, 29}, Case{0, -9, 39, -1}, Case{0, 30, 39, 40},
                         Case{-20, 10, 10, -20}}) {
        ZtDrawLine(c.x1, c.y1, c.x2, c.y2, 9);
        EXPECT_EQ(count(9), 0) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST_F(Draw, LinesAreCutAtTheWindowsEdges) {
    ZtDrawLine(-100, 10, 200, 10, 9); // across the whole window
    EXPECT_EQ(count(9), 40);
    EXPECT_EQ(px(0, 10), 9);
    EXPECT_EQ(px(39, 10), 9);
    ZtDrawLine(20, -50, 20, 50, 8);
    EXPECT_EQ(count(8), 30); // the column covers one pixel of the row
    EXPECT_EQ(count(9), 39);
    // The line enters at (0, 0) and leaves at (29, 29), as the window has 30 rows and the bottom
    // edge comes before the right one.
    ZtDrawLine(-10, -10, 100, 100, 7); // a diagonal from corner to past the far edge
    EXPECT_EQ(px(0, 0), 7);
    EXPECT_EQ(px(29, 29), 7);
    EXPECT_TRUE(outside_clean());
    // A line whose ends coincide is still one pixel, not none.
    ZtDrawLine(5, 5, 5, 5, 6);
    EXPECT_EQ(count(6), 1);
    EXPECT_EQ(px(5, 5), 6);
}

TEST_F(Draw, BresenhamLinesIncludeBothEndsAndStepOnePixel) {
    struct Case {
        s32 x1, y1, x2, y2;
    };
    for (const Case c :
         {Case{0, 0, 39, 7}, Case{39, 29, 0, 0}, Case{3, 25, 10, 2}, Case{0, 0, 29, 29}, Case{12, 3, 2, 4}}) {
        std::fill(work.begin(), work.end(), kBack);
        ZtDrawLine(c.x1, c.y1, c.x2, c.y2, 5);
        // The longer axis sets the length, both ends included: from (0, 0) to (39, 7) that is 40
        // pixels, from (12, 3) to (2, 4) it is 11.
        const int n = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1;
        EXPECT_EQ(count(5), n);
        EXPECT_EQ(px(c.x1, c.y1), 5);
        EXPECT_EQ(px(c.x2, c.y2), 5);
        // One pixel on every column (mostly horizontal) or row (mostly vertical).
        const bool horizontal = std::abs(c.x2 - c.x1) > std::abs(c.y2 - c.y1);
        // The count alone would allow two pixels in one column and a gap in another, so each step
        // is checked by itself. The 45-degree line counts as vertical here, which makes no
        // difference with one pixel in each row and column.
        for (int i = 0; i < n; ++i) {
            int on = 0;
            for (int j = 0; j < (horizontal ? 30 : 40); ++j)
                on += (horizontal ? px(std::min(c.x1, c.x2) + i, j) : px(j, std::min(c.y1, c.y2) + i)) == 5;
            EXPECT_EQ(on, 1);
        }
    }
}

TEST_F(Draw, HorizontalAndVerticalLines) {
    ZtDrawHVLine(30, 3, -5, 3, 4); // ends in either order, cut at the left
    EXPECT_EQ(count(4), 31);
    EXPECT_EQ(px(0, 3), 4);
    EXPECT_EQ(px(30, 3), 4);
    // Rows 20 to 40 are asked for and the window ends at row 29, which leaves 10.
    ZtDrawHVLine(2, 40, 2, 20, 3);
    EXPECT_EQ(count(3), 10);
    EXPECT_EQ(px(2, 29), 3);
    ZtDrawHVLine(50, 0, 60, 0, 2); // wholly outside
    ZtDrawHVLine(0, -3, 0, -1, 2);
    EXPECT_EQ(count(2), 0);
    // The slanted request is drawn as a flat row at y 7 from x 4 to 9, 6 pixels in all.
    ZtDrawHVLine(4, 7, 9, 12, 1); // neither: the row at the smaller y
    EXPECT_EQ(count(1), 6);
    EXPECT_EQ(px(4, 7), 1);
    EXPECT_TRUE(outside_clean());
}

TEST_F(Draw, BoxesFilledClippedAndOutlined) {
    // The box spans columns -3 to 2 and rows -2 to 2, so columns and rows 0 to 2 remain. The start
    // and the size both have to change.
    ZtDrawBox(-3, -2, 6, 5, 1); // cut at the window's corner: 3 x 3
    EXPECT_EQ(count(1), 9);
    ZtDrawBox(38, 28, 10, 10, 2);
    EXPECT_EQ(count(2), 4);
    ZtDrawBox(40, 0, 5, 5, 3); // starts past the right edge
    ZtDrawBox(0, 0, 0, 5, 3);
    EXPECT_EQ(count(3), 0);
    EXPECT_TRUE(outside_clean());

    struct Case {
        s32 w, h;
        int pixels;
    };
    ztDisplay.draw_flags = ZT_DRAW_OUTLINE;
    // Each edge pixel is counted once: 5 x 4 gives 2 x 5 + 2 x 4 - 4 = 14. In a box one pixel
    // thick the opposite edges coincide, so 5 x 1 gives 5 and not 10.
    for (const Case c : {Case{5, 1, 5}, Case{5, 2, 10}, Case{5, 4, 14}, Case{1, 4, 4}, Case{2, 4, 8}}) {
        std::fill(work.begin(), work.end(), kBack);
        EXPECT_EQ(ZtDrawBox(10, 10, c.w, c.h, 6), 1);
        EXPECT_EQ(count(6), c.pixels) << c.w << "x" << c.h;
        EXPECT_EQ(px(10, 10), 6);
        EXPECT_EQ(px(10 + c.w - 1, 10 + c.h - 1), 6);
    }
    // With the outline flag set, a size of zero or less is refused with -1.
    EXPECT_EQ(ZtDrawBox(10, 10, 0, 4, 6), -1);
    EXPECT_EQ(ZtDrawBox(10, 10, 4, -1, 6), -1);
}

TEST_F(Draw, BoxCoordsTakeCornersInEitherOrder) {
    ZtDrawBoxCoords(12, 9, 3, 2, 7);
    const std::vector<u8> first = work;
    std::fill(work.begin(), work.end(), kBack);
    ZtDrawBoxCoords(3, 2, 12, 9, 7);
    EXPECT_EQ(work, first);
    // Both corners belong to the box: columns 3 to 12 are 10 and rows 2 to 9 are 8.
    EXPECT_EQ(count(7), 10 * 8);
    EXPECT_EQ(px(3, 2), 7);
    EXPECT_EQ(px(12, 9), 7);
}

TEST_F(Draw, PixelsAndTheUnclippedBox) {
    plot_pixel_clipped(40, 0, 1); // outside the window
    plot_pixel_clipped(-1, 0, 1);
    EXPECT_EQ(count(1), 0);
    plot_pixel_clipped(39, 29, 1);
    EXPECT_EQ(px(39, 29), 1);
    plot_pixel(-8, -4, 2); // outside the window but in the work screen: written
    EXPECT_EQ(work[0], 2);
    // The position is measured from the window's corner at (8, 4), so this is column -1 of the
    // work screen. Unchecked, it would write one byte before the buffer.
    plot_pixel(-9, -4, 2); // off the work screen: dropped
    plot_pixel(100, 100, 2);
    EXPECT_EQ(count(2), 1);
    ZtDrawBoxNoClip(38, 0, 4, 2, 3); // past the window, within the work screen
    EXPECT_EQ(count(3), 8);
    // The start becomes (58, 44) on the work screen, which leaves 6 columns and 4 rows.
    ZtDrawBoxNoClip(50, 40, 100, 100, 4); // cut at the work screen's edge
    EXPECT_EQ(count(4), (kW - 58) * (kH - 44));
}

TEST_F(Draw, TranslucentFlagsPassEveryPixelThroughTheTable) {
    ztDisplay.ghost_table_ptr = ghost;
    std::fill(work.begin(), work.end(), 10);
    ztDisplay.draw_flags = ZT_DRAW_GHOST;
    ZtDrawBox(0, 0, 2, 1, 5);
    EXPECT_EQ(px(0, 0), u8(5 * 3 + 10));
    EXPECT_EQ(px(1, 0), u8(5 * 3 + 10));
    ztDisplay.draw_flags = ZT_DRAW_GHOST_REVERSE;
    ZtDrawLine(0, 2, 3, 2, 5);
    EXPECT_EQ(px(0, 2), u8(10 * 3 + 5));
    EXPECT_EQ(px(3, 2), u8(10 * 3 + 5));
    // With both bits set the drawn colour is the first index, as with ZT_DRAW_GHOST alone, so the
    // result is 25 and not 35.
    ztDisplay.draw_flags = ZT_DRAW_GHOST | ZT_DRAW_GHOST_REVERSE; // 0x0004 wins
    plot_pixel_clipped(0, 4, 5);
    EXPECT_EQ(px(0, 4), u8(5 * 3 + 10));
    draw_filled_circle(20, 20, 3, 5);
    // The centre may pass through the table once, giving 25, or twice, giving 15 + 25 = 40. Pixels
    // two rows above it must be blended just once.
    EXPECT_EQ(px(20, 20) == u8(25) || px(20, 20) == u8(5 * 3 + 25), true); // through the table
    EXPECT_EQ(px(20, 18), u8(5 * 3 + 10));
    ztDisplay.draw_flags = ZT_DRAW_GHOST | ZT_DRAW_OUTLINE;
    draw_circle(10, 20, 4, 5); // each pixel of the outline once, on the axes too
    EXPECT_EQ(px(10, 24), u8(5 * 3 + 10));
    EXPECT_EQ(px(14, 20), u8(5 * 3 + 10));
    EXPECT_EQ(px(6, 20), u8(5 * 3 + 10));
    // plot_pixel is never translucent.
    plot_pixel(30, 0, 5);
    EXPECT_EQ(px(30, 0), 5);
    // These are the possible results: 10 untouched, 5 written directly, 25 and 35 for the two
    // table orders, and 40 for a pixel blended twice. Any other value means a further repeat or a
    // wrong index.
    for (u8 v : work) ASSERT_TRUE(v == 10 || v == 5 || v == 25 || v == 40 || v == 35 || v == u8(5 * 3 + 25));
}

TEST_F(Draw, OutlineCircles) {
    ztDisplay.draw_flags = ZT_DRAW_OUTLINE;
    EXPECT_EQ(draw_circle(10, 10, 0, 1), 1);
    draw_circle(20, 10, 1, 1);
    // The count takes in both circles, radius 0 and radius 1, since they share a colour.
    EXPECT_EQ(count(1), 2);
    std::fill(work.begin(), work.end(), kBack);
    draw_circle(20, 15, 8, 2);
    // The four ends of the axes and symmetry in both axes.
    EXPECT_EQ(px(20, 7), 2);
    EXPECT_EQ(px(20, 23), 2);
    EXPECT_EQ(px(12, 15), 2);
    EXPECT_EQ(px(28, 15), 2);
    EXPECT_EQ(px(20, 15), 0);
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -8; dx <= 8; ++dx) {
            const u8 v = px(20 + dx, 15 + dy);
            // The picture is compared with itself mirrored left to right, top to bottom, and with
            // the axes exchanged. Together these cover all eight octants of the circle.
            EXPECT_EQ(v, px(20 - dx, 15 + dy));
            EXPECT_EQ(v, px(20 + dx, 15 - dy));
            EXPECT_EQ(v, px(20 + dy, 15 + dx));
            if (v) {
                // An outline pixel may lie up to one pixel off the true radius of 8. Comparing
                // squared distances with 49 and 81 avoids a square root.
                const int d2 = dx * dx + dy * dy;
                EXPECT_GE(d2, 7 * 7);
                EXPECT_LE(d2, 9 * 9);
            }
        }
    // Cut by the window.
    std::fill(work.begin(), work.end(), kBack);
    // With the centre in the window's corner only a quarter of the circle is visible, and the
    // other three would land in the border or beyond it.
    draw_circle(0, 0, 10, 3);
    EXPECT_TRUE(outside_clean());
    EXPECT_EQ(px(10, 0), 3);
}

TEST_F(Draw, FilledCircles) {
    draw_filled_circle(5, 5, 0, 1);
    EXPECT_EQ(count(1), 1);
    draw_filled_circle(15, 5, 1, 2);
    // Radius 1 fills a plus of five pixels; the diagonal neighbours stay empty.
    EXPECT_EQ(count(2), 5);
    EXPECT_EQ(px(15, 4), 2);
    EXPECT_EQ(px(16, 5), 2);
    EXPECT_EQ(px(16, 4), 0);
    std::fill(work.begin(), work.end(), kBack);
    draw_filled_circle(20, 15, 10, 3);
    for (int dy = -11; dy <= 11; ++dy)
        for (int dx = -11; dx <= 11; ++dx) {
            const int d2 = dx * dx + dy * dy;
            const int x = 20 + dx, y = 15 + dy;
            if (x < 0 || y < 0 || x >= 40 || y >= 30) continue;
            // Everything within distance 9 must be filled and everything beyond 11 empty. The ring
            // between is left open, so the exact rounding of the edge is not fixed here.
            if (d2 <= 9 * 9) {
                EXPECT_EQ(px(x, y), 3) << dx << "," << dy;
            }
            if (d2 > 11 * 11) {
                EXPECT_EQ(px(x, y), 0) << dx << "," << dy;
            }
            // Mirroring about the centre column 20 maps x to 40 - x, which holds for the ring as
            // well.
            EXPECT_EQ(px(x, y), px(40 - x, y));
        }
    std::fill(work.begin(), work.end(), kBack);
    draw_filled_circle(-2, 35, 20, 4); // mostly outside
    EXPECT_TRUE(outside_clean());
    // The pixel is 2 columns and 6 rows from the centre, so its squared distance is 40, well
    // inside 400.
    EXPECT_EQ(px(0, 29), 4);
    draw_filled_circle(100000, 100000, 0xFFFFFFFFu, 5); // a huge circle covers the window
    // The first circle leaves the window's far corners empty, so the total of 1200 can be reached
    // only if the second one fills them despite the largest 32-bit radius.
    EXPECT_EQ(count(5) + count(4), 40 * 30);
}
