// Widgets driven as the frame drives them (control_process, then process): the path entry
// over a directory that exists, and pages that outlive the widget whose flags they raise.
#include "dossetup/frame.h"
#include "dossetup/widgets.h"
#include "dossetup/window.h"
#include "library/dos/keyboard.h"
#include "tests/dossetup/fixture.h"
#include "tools/mkdata/setup_writers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using setup_fixture::Drive;
using setup_fixture::Screen;

class SetupWidgets : public ::testing::Test {
  protected:
    void SetUp() override {
        mymouse = {};
        ASSERT_EQ(add_daughter_window(nullptr, &page_, WC_DEF), 1);
    }
    void TearDown() override {
        free_windows();
        text_entry = TextEntry{};
        mymouse = {};
    }
    // One frame of the frame loop with the left button down or up at (x, y).
    void frame_with(bool down, s32 x, s32 y) {
        ztDisplay.pointer_x = x;
        ztDisplay.pointer_y = y;
        ztDisplay.left_down = down ? 1 : 0;
        process_mouse(&mymouse);
        control_process();
        process();
    }
    void press(s32 x, s32 y) {
        frame_with(true, x, y);
        frame_with(false, x, y);
    }
    Drive drive_;
    Screen screen_;
    Window* page_ = nullptr;
};

TEST_F(SetupWidgets, AnExistingPathConfirmedWithOkIsAccepted) {
    std::filesystem::create_directories(drive_.host("ART"));
    std::filesystem::create_directories(drive_.host("VORLAK"));
    const std::vector<uint8_t> box(8 * 2, 3);
    drive_.write("ART/KBOXINPT.BMP", mkdata::bmp8_image(8, 2, box.data(), mkdata::RgbPalette{}));
    char path[144] = {};
    u32 ready = 0;
    s32 result = -1;
    ASSERT_EQ(add_win_text(page_, 42, 100, 597, 275, 0, path, &ready, nullptr, &result), 1);
    ASSERT_EQ(text_entry.IsEnteringText(), 1);
    EXPECT_STREQ(text_entry.text, "C:\\VORLAK");
    ztInkey = 28; // Return
    frame_with(false, 0, 0);
    ASSERT_NE(page_->newest_child, nullptr);
    ASSERT_EQ(page_->newest_child->window_class->number, WC_RADIO_CONTROL) << "the path exists: asked first";
    press(550, 311 + 120); // OK in the decision box
    frame_with(false, 550, 431);
    EXPECT_EQ(ready, 1u);
    EXPECT_EQ(result, 1) << "a directory that is already there counts as made";
    EXPECT_STREQ(path, "C:\\VORLAK");
    EXPECT_EQ(page_->newest_child, page_->oldest_child) << "only the CLOSE box is left";
}

TEST_F(SetupWidgets, AListAnsweredByADoubleClickTakesItsOkPageAlong) {
    const char* const entries[] = {"No Sound", "Card A", "Card B", "!"};
    u32 ready = 0;
    s32 chosen = 0;
    ASSERT_EQ(add_win_item(page_, 42, 30, 598, 261, 1, &ready, &chosen, entries, "Cards", 0), 1);
    Window* ok_page = page_->newest_child;
    ASSERT_EQ(ok_page->window_class->number, WC_RADIO_CONTROL);
    // The second row of the text area (which starts 42 below the list's top).
    press(100, 30 + 42 + 25 + 10);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(ready, 0u) << "one click only chooses";
    press(100, 30 + 42 + 25 + 10);
    EXPECT_EQ(ready, 1u) << "a second click within 8 frames answers";
    // The list went in that frame; its OK page goes in the next one without touching it.
    frame_with(false, 0, 0);
    frame_with(false, 0, 0);
    for (Window* w = page_->oldest_child; w; w = w->next)
        EXPECT_NE(w->window_class->number, WC_RADIO_CONTROL) << "the OK page is gone";
}

TEST_F(SetupWidgets, HoldingDownScrollsOnceThenRepeats) {
    const char* entries[40];
    for (int i = 0; i < 39; ++i) entries[i] = "entry";
    entries[39] = "!";
    u32 ready = 0;
    s32 chosen = 0;
    ASSERT_EQ(add_win_item(page_, 42, 30, 598, 261, 1, &ready, &chosen, entries, nullptr, 0), 1);
    Window* list = page_->oldest_child->next;
    ASSERT_EQ(list->window_class->number, WC_ITEM);
    Window* down = nullptr;
    for (Window* c = list->oldest_child; c; c = c->next)
        if (c->window_class->number == WC_DOWN) down = c;
    ASSERT_NE(down, nullptr);
    const s32 x = (down->area.x1 + down->area.x2) / 2, y = (down->area.y1 + down->area.y2) / 2;
    std::vector<int> scrolled;
    for (int f = 1; f <= 24; ++f) {
        const s32 before = item_first_visible(list);
        frame_with(true, x, y);
        if (item_first_visible(list) != before) scrolled.push_back(f);
    }
    frame_with(false, x, y);
    EXPECT_EQ(scrolled, (std::vector<int>{1, 14, 19, 24}))
        << "once at the press, again on the 13th frame held after it, then every 5";
}

} // namespace
