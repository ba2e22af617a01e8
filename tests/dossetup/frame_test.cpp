// The frame and the window tree: mouse-button edges, the class menu's placement and
// choices, and the tree's processing, input routing, geometry and borders.
#include "dossetup/frame.h"
#include "dossetup/picture.h"
#include "dossetup/window.h"
#include "tests/dossetup/fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using setup_fixture::Screen;

// Drives the installer's frame code without a mouse or a main loop: a test writes the button state
// and position into the global mymouse, calls one processing step and reads the result from
// menuinfo, windowinfo, flow_control_flags or the windows themselves. These globals carry over
// from step to step, so SetupTree resets them around each test. A window is added first, then
// given its area, and resize_window works out its screen position and clipping from that. Most
// tests create windows of the installer's own classes; the kill test registers one with its own
// handlers.
TEST(SetupFrame, PressAndReleaseEdges) {
    struct Edge {
        u32 clicked, held, released;
    };
    const struct {
        const char* what;
        std::string downs; // one character a frame: 'd' down, 'u' up
        std::vector<Edge> edges;
    } cases[] = {
        {"a one-frame press clicks and never releases", "duu", {{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"a held press", "dddu", {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"release lasts one frame", "dduu", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}},
        {"a new press after a release", "ddudd", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
    };
    for (const auto& c : cases) {
        // The button starts up in each case and keeps its state between frames, since an edge
        // depends on the frame before. In "dduu" the second 'd' is held because the first clicked,
        // and the first 'u' releases because the button was held.
        MouseButton b{};
        for (size_t i = 0; i < c.downs.size(); ++i) {
            process_mouse_button(&b, c.downs[i] == 'd');
            const Edge& e = c.edges[i];
            EXPECT_EQ(b.clicked, e.clicked) << c.what << ", frame " << i;
            EXPECT_EQ(b.held, e.held) << c.what << ", frame " << i;
            EXPECT_EQ(b.released, e.released) << c.what << ", frame " << i;
        }
    }
}

TEST(SetupFrame, ThePointerAngleTurnsTowardsThePointer) {
    MyScreen screen{};
    screen.width = 640;
    screen.height = 480;
    MyMouse m{};
    m.x = 320;
    m.y = 240;
    set_mouse_angle(&m, &screen);
    EXPECT_EQ(m.angle, 0) << "at the centre nothing changes";
    m.x = 400; // straight right: 512 of 2048, times 32
    set_mouse_angle(&m, &screen);
    // The target is 16384 and the angle starts at 0. One call covers a sixteenth of the way, to
    // 1024, so the pointer turns gradually.
    EXPECT_EQ(m.angle, (512 * 32) >> 4);
}

class SetupTree : public ::testing::Test {
  protected:
    void SetUp() override {
        flow_control_flags = 0;
        menuinfo = {};
        mymouse = {};
    }
    void TearDown() override {
        // The windows go while screen_ still exists, as members are destroyed only after TearDown.
        free_windows();
        flow_control_flags = 0;
        menuinfo = {};
        mymouse = {};
    }
    void click(s32 x, s32 y) {
        mymouse.x = x;
        mymouse.y = y;
        // Sets the state of a fresh click directly instead of going through process_mouse_button.
        // It stays until a test overwrites it.
        mymouse.left = {0, 1, 0, 0};
    }
    Screen screen_;
};

TEST_F(SetupTree, TheClassMenuStaysOnTheScreen) {
    s32 numbers[16];
    ASSERT_EQ(menu_classes(numbers, 16), 5);
    EXPECT_EQ(numbers[0], WC_DEF);
    EXPECT_EQ(numbers[1], WC_INSTALL);
    EXPECT_EQ(numbers[4], WC_PIC_VIEW);
    const struct {
        s32 x, y, menu_x, menu_y;
    } cases[] = {
        {10, 10, 10, 10}, {639, 479, 540, 360}, {600, 20, 540, 20}, {20, 470, 20, 360}, {540, 360, 540, 360}};
    for (const auto& c : cases) {
        // The menu must be closed again, or the next click would be taken as a choice in it.
        menuinfo = {};
        click(c.x, c.y);
        control_process(); // no window: any click opens the menu
        ASSERT_EQ(menuinfo.open, 1u) << c.x << "," << c.y;
        EXPECT_EQ(menuinfo.x, c.menu_x) << c.x << "," << c.y;
        EXPECT_EQ(menuinfo.y, c.menu_y) << c.x << "," << c.y;
        EXPECT_LE(menuinfo.x + kMenuWidth, 640);
        // Five classes and the quit row make six rows. The menu's corner can therefore go no
        // further than 540, 360: a click at 639, 479 is moved there, and one at 540, 360 stays.
        EXPECT_LE(menuinfo.y + 6 * kMenuRow, 480);
    }
    // Row 0 adds a "DEF" window and closes the menu; a click outside only closes it.
    click(545, 365);
    control_process();
    EXPECT_EQ(menuinfo.open, 0u);
    ASSERT_NE(windowinfo.newest, nullptr);
    EXPECT_EQ(windowinfo.newest->window_class->number, WC_DEF);
    EXPECT_EQ(windowinfo.focus, windowinfo.newest);
    menuinfo = {1, 100, 100};
    click(50, 50);
    control_process();
    EXPECT_EQ(menuinfo.open, 0u);
    EXPECT_EQ(flow_control_flags, 0);
    // The last row quits.
    menuinfo = {1, 100, 100};
    // Rows 0 to 4 are the classes and row 5 quits; the 3 puts the click inside the row.
    click(150, 100 + 5 * kMenuRow + 3);
    control_process();
    EXPECT_EQ(flow_control_flags & QUIT_TO_DOS, QUIT_TO_DOS);
}

// A class of the test's own whose process handler may ask to be killed.
u32 processed_after = 0;
void suicidal_process(Window* w) {
    if (w->reserved == 1) w->kill_request = 1;
    // Counted after the request is made, so a window that asks to be killed is still counted once.
    ++processed_after;
}
s32 accept(Window*) {
    return 1;
}
s32 test_class() {
    // Static, so the class is made once and stays in existence while windows point to it.
    static WindowClass c("TEST", 0, accept, nullptr, nullptr, nullptr, nullptr, suicidal_process, nullptr,
                         nullptr);
    return c.number;
}

TEST_F(SetupTree, AKillRequestFreesTheWindowAndItsChildrenInTheSameFrame) {
    const s32 live = MemTest;
    Window *older, *dying, *child;
    ASSERT_EQ(add_daughter_window(nullptr, &older, test_class()), 1);
    ASSERT_EQ(add_daughter_window(nullptr, &dying, test_class()), 1);
    ASSERT_EQ(add_daughter_window(dying, &child, test_class()), 1);
    // Only this window's handler will ask to be killed; the others keep 0 here.
    dying->reserved = 1;
    processed_after = 0;
    process();
    // The dying window was the newest, so both ends of the list and the older window's link must
    // be mended when it goes.
    EXPECT_EQ(windowinfo.newest, older);
    EXPECT_EQ(windowinfo.oldest, older);
    EXPECT_EQ(older->next, nullptr);
    EXPECT_EQ(processed_after, 2u) << "the dying window and the older one; not the dead child";
    // MemTest is back to one above its starting value, for the older window: the child was freed
    // along with its parent.
    EXPECT_EQ(MemTest, live + 1);
    // A class number of 0 or a refusing set-up leaves nothing.
    EXPECT_EQ(add_daughter_window(nullptr, &child, 0), 0);
    EXPECT_EQ(add_daughter_window(nullptr, &child, WC_CLOSE), 0) << "a CLOSE needs a parent";
    EXPECT_EQ(MemTest, live + 1);
}

TEST_F(SetupTree, AClickGoesToTheChildAndRaisesItsParent) {
    Window *a, *b, *child;
    ASSERT_EQ(add_daughter_window(nullptr, &a, WC_DEF), 1);
    set_window_area(a, 0, 0, 200, 200);
    resize_window(a);
    ASSERT_EQ(add_daughter_window(nullptr, &b, WC_DEF), 1);
    set_window_area(b, 300, 0, 500, 200);
    resize_window(b);
    ASSERT_EQ(add_daughter_window(a, &child, WC_TOGGLE_BUTTON), 1);
    resize_window(child);
    u32 flag = 0;
    ASSERT_EQ(toggle_buttonwindow_setup(a, 10, 50, 60, 70, &flag, "T", 0, 0, 0, 0), 1);
    Window* button = a->newest_child;
    // The focus is put on the other window first, so that the click has to move it.
    windowinfo.focus = b;
    // The button spans 10..60 by 50..70 inside its parent, which lies at 0, 0, so 20, 60 hits it.
    click(20, 60);
    EXPECT_EQ(process_window_controls(windowinfo.newest), 1);
    EXPECT_EQ(windowinfo.newest, a) << "the clicked window comes to the top";
    EXPECT_EQ(windowinfo.focus, button);
    EXPECT_EQ(windowinfo.focus_return, a);
    EXPECT_EQ(flag, 1u) << "the button toggled";
    // Right of the first window, which ends at 200, left of the second, which starts at 300, and
    // below both.
    click(250, 300);
    EXPECT_EQ(process_window_controls(windowinfo.newest), 0) << "outside every window";
}

TEST_F(SetupTree, ChildrenAreClippedAndAnchoredEdgesFollowTheParent) {
    Window *parent, *child;
    ASSERT_EQ(add_daughter_window(nullptr, &parent, WC_DEF), 1);
    set_window_area(parent, 100, 100, 300, 200);
    resize_window(parent);
    // The new window already has a child of its own, the CLOSE button, without the test adding
    // one.
    Window* close = parent->newest_child;
    ASSERT_EQ(close->window_class->number, WC_CLOSE);
    EXPECT_EQ(close->area.x1, 300 - 18);
    EXPECT_EQ(close->area.x2, 300 - 2);
    EXPECT_EQ(close->area.y1, 102);
    set_window_area(parent, 100, 100, 400, 200);
    resize_window(parent);
    EXPECT_EQ(close->area.x1, 400 - 18) << "anchored to the right edge";
    ASSERT_EQ(add_daughter_window(parent, &child, WC_TOGGLE_BUTTON), 1);
    // A child's area is given relative to its parent: 250 and 350 become 350 and 450 on the
    // screen. The clip stops at the parent's edge, 400, while the area keeps its full width.
    set_window_area(child, 250, 10, 350, 40); // reaches 50 pixels past the parent's right edge
    resize_window(child);
    EXPECT_EQ(child->clip.x1, 350);
    EXPECT_EQ(child->clip.x2, 400);
    EXPECT_EQ(child->area.x2, 450);
    EXPECT_EQ(child->visible, 1u);
    screen_.clear(0);
    draw_window_border(child, 7);
    EXPECT_EQ(screen_.at(360, 110), 7) << "top edge";
    EXPECT_EQ(screen_.at(350, 120), 7) << "left edge";
    EXPECT_EQ(screen_.at(399, 120), 0) << "the right edge is cut off and not drawn";
    // The child now starts at 500 on the screen, beyond the parent's 400, so nothing is left to
    // show.
    set_window_area(child, 400, 10, 450, 40);
    resize_window(child);
    EXPECT_EQ(child->visible, 0u) << "wholly outside";
}

TEST_F(SetupTree, AMovableWindowIsDraggedByItsTitleBand) {
    Window* w;
    ASSERT_EQ(add_daughter_window(nullptr, &w, WC_DEF), 1);
    set_window_area(w, 100, 100, 300, 300);
    resize_window(w);
    click(150, 110);
    ASSERT_EQ(process_window_controls(w), 1);
    EXPECT_EQ(w->dragging, 1u);
    // The button is now held, no longer clicked, and the window goes on following the pointer. The
    // pointer has moved by 20, 30, and so has the corner, from 100, 100 to 120, 130.
    mymouse.left = {0, 0, 1, 0};
    mymouse.x = 170;
    mymouse.y = 140;
    EXPECT_EQ(process_window_controls(w), 1);
    EXPECT_EQ(w->area.x1, 120);
    EXPECT_EQ(w->area.y1, 130);
    EXPECT_EQ(w->width, 200);
    // Letting go ends the drag.
    mymouse.left = {0, 0, 0, 1};
    process_window_controls(w);
    EXPECT_EQ(w->dragging, 0u);
}

} // namespace
