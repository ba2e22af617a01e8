// Bars, progress boxes, the box fill and the dialog's growth, drawn on a screen of the test's
// own with a GUI sheet built in code: sprite n of the sheet is a strip of colour n whose first
// column is colour 100 + n, so the row under a bar tells which piece begins at which x.
#include "game/interface/gui_draw.h"

#include "game/core/inits.h"
#include "game/core/thing.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/gui.h"
#include "game/interface/gui_routines.h"
#include "library/dos/display.h"
#include "library/general/sprite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr u8 kGuiDrawTestBackground = 250;
constexpr u8 kGuiDrawTestBarColour = 77;

// A sheet of 24 strips, 32 x 2 pixels (record 0 empty), set up as the GUI sheet.
struct GuiDrawTestSheet {
    std::vector<u8> data;
    std::vector<ZkSprite> table;
    u8* saved_table = nullptr;
    u8* saved_table_end = nullptr;

    GuiDrawTestSheet() {
        table.push_back({0, 0, 0});
        for (int n = 1; n < 24; ++n) {
            table.push_back({static_cast<u32>(data.size()), 32, 2});
            for (int row = 0; row < 2; ++row) {
                data.push_back(32);
                data.push_back(static_cast<u8>(100 + n));
                for (int x = 1; x < 32; ++x) data.push_back(static_cast<u8>(n));
                data.push_back(0);
            }
        }
        ZtSpriteSetup(table.data(), table.data() + table.size(), data.data(), data.data() + data.size());
        saved_table = gui_sprite_table;
        saved_table_end = gui_sprite_table_end;
        gui_sprite_table = reinterpret_cast<u8*>(table.data());
        gui_sprite_table_end = reinterpret_cast<u8*>(table.data() + table.size());
    }
    ~GuiDrawTestSheet() {
        ZtSpriteReset(table.data(), table.data() + table.size(), data.data(), data.data() + data.size());
        gui_sprite_table = saved_table;
        gui_sprite_table_end = saved_table_end;
    }
};

// A 640 x 400 work screen at pixel scale 1, the whole screen the graphics window.
// A shown 400 x 100 text button over a scrolling text window.
GuiButton gui_draw_test_text_button(TextScrollWindow* window) {
    GuiButton text{};
    text.flags = GBF_IN_USE | GBF_VISIBLE | GBF_ENABLED;
    text.width = 400;
    text.height = 100;
    text.data = gui_data(window);
    return text;
}

struct GuiDrawTestScreen {
    std::vector<u8> pixels = std::vector<u8>(640 * 400, kGuiDrawTestBackground);
    DisplayRecord saved = ztDisplay;
    u16 saved_scale = pixel_scale;
    GuiDrawTestScreen() {
        ztDisplay = {};
        ztDisplay.work_screen = pixels.data();
        ztDisplay.work_width = ztDisplay.screen_width = 640;
        ztDisplay.work_height = ztDisplay.screen_height = 400;
        ztDisplay.window_width = 640;
        ztDisplay.window_height = 400;
        ztDisplay.window_ptr = pixels.data();
        pixel_scale = 1;
        colour_cube_table[0] = kGuiDrawTestBarColour;
    }
    ~GuiDrawTestScreen() {
        ztDisplay = saved;
        pixel_scale = saved_scale;
    }
    u8 at(s32 x, s32 y) const { return pixels[static_cast<size_t>(y * 640 + x)]; }
    // The pieces that begin on the row: (x, sprite) for every first-column colour.
    std::vector<std::pair<s32, s32>> pieces(s32 y) const {
        std::vector<std::pair<s32, s32>> out;
        for (s32 x = 0; x < 640; ++x)
            if (at(x, y) > 100 && at(x, y) < 100 + 24) out.emplace_back(x, at(x, y) - 100);
        return out;
    }
    // The first and last x of the row in the colour, (-1, -1) when none.
    std::pair<s32, s32> span(s32 y, u8 colour) const {
        s32 first = -1, last = -1;
        for (s32 x = 0; x < 640; ++x)
            if (at(x, y) == colour) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }
};

using GuiDrawPieces = std::vector<std::pair<s32, s32>>;

TEST(GuiDrawBars, PiecesByWidth) {
    struct Case {
        const char* what;
        void (*draw)(s32 x, s32 y, s32 width);
        s32 width;
        s32 row; // the row under (100, 50) that shows the pieces
        GuiDrawPieces pieces;
    } cases[] = {
        {"face, least width: left, one middle at x + 8, right", gui_draw_bar, 72, 50, {{100, 1}, {108, 2}, {140, 3}}},
        {"face, 128: middles at x + 32 and x + 64", gui_draw_bar, 128, 50, {{100, 1}, {132, 2}, {164, 2}, {196, 3}}},
        {"face, 140: the last middle at x + w - 64", gui_draw_bar, 140, 50,
         {{100, 1}, {132, 2}, {164, 2}, {176, 2}, {208, 3}}},
        {"pressed rim: at (x - 6, y - 6), w + 6 wide", gui_draw_bar_highlight, 72, 44,
         {{94, 7}, {108, 8}, {140, 9}}},
        {"slider: the groove at (x + 32, y + 10), w - 64 wide", gui_draw_slider_bar, 136, 60,
         {{132, 4}, {140, 5}, {172, 6}}},
    };
    for (const Case& c : cases) {
        GuiDrawTestSheet sheet;
        GuiDrawTestScreen screen;
        report_error_reset();
        c.draw(100, 50, c.width);
        EXPECT_EQ(screen.pieces(c.row), c.pieces) << c.what;
        EXPECT_EQ(report_error_count(), 0u) << c.what;
    }
}

TEST(GuiDrawBars, TooSmallDrawsNothing) {
    struct Case {
        const char* what;
        void (*draw)(s32 x, s32 y, s32 width);
        s32 width;
        s32 face_row; // -1: nothing may be drawn at all
    } cases[] = {
        {"face of 71", gui_draw_bar, 71, -1},
        {"pressed rim of 25 (31 with its 6)", gui_draw_bar_highlight, 25, -1},
        {"slider of 135: the face, no groove", gui_draw_slider_bar, 135, 50},
    };
    for (const Case& c : cases) {
        GuiDrawTestSheet sheet;
        GuiDrawTestScreen screen;
        report_error_reset();
        c.draw(100, 50, c.width);
        EXPECT_EQ(report_error_count(), 1u) << c.what;
        EXPECT_NE(std::string(report_error_last()).find("Bar is too small"), std::string::npos) << c.what;
        EXPECT_TRUE(screen.pieces(60).empty()) << c.what;
        if (c.face_row < 0) {
            EXPECT_TRUE(screen.pieces(44).empty() && screen.pieces(50).empty()) << c.what;
        } else {
            EXPECT_EQ(screen.pieces(c.face_row).front(), std::make_pair(100, 1)) << c.what;
        }
    }
}

TEST(GuiDrawBars, ProgressBox) {
    struct Case {
        const char* what;
        s32 value, maximum;
        std::pair<s32, s32> covered; // the bar colour's first and last x on the row
    } cases[] = {
        {"empty: the whole width from x - 2", 0, 10, {98, 129}},
        {"half", 5, 10, {114, 129}},
        {"a third rounds the fill down", 1, 3, {108, 129}},
        {"full: no box", 10, 10, {-1, -1}},
        {"past the maximum counts as full", 25, 10, {-1, -1}},
        {"negative counts as empty", -4, 10, {98, 129}},
        {"no maximum: nothing", 5, 0, {-1, -1}},
    };
    for (const Case& c : cases) {
        GuiDrawTestScreen screen;
        gui_draw_progress_bar(100, 20, 32, 8, c.value, c.maximum);
        EXPECT_EQ(screen.span(20, kGuiDrawTestBarColour), c.covered) << c.what;
        EXPECT_EQ(screen.span(27, kGuiDrawTestBarColour), c.covered) << c.what;
        EXPECT_EQ(screen.span(28, kGuiDrawTestBarColour), std::make_pair(-1, -1)) << c.what;
    }
}

// The box fill takes texture row j mod 64 for pixel row j of the box, tiled from the box's
// left edge, and stays on the screen.
TEST(GuiDrawBoxes, TextureFillTiles) {
    GuiDrawTestScreen screen;
    std::vector<u8> texture(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) texture[y * 64 + x] = static_cast<u8>((x + 3 * y) % 200);
    u8* saved = slab_sprite_data;
    u8* saved_end = slab_sprite_data_end;
    slab_sprite_data = texture.data();
    slab_sprite_data_end = texture.data() + texture.size();
    draw_dialog_box(600, 370, 200, 100); // unframed pieces: the sheet is not loaded
    for (int j : {0, 5, 29}) {
        for (int i : {0, 1, 39}) EXPECT_EQ(screen.at(600 + i, 370 + j), (i + 3 * j) % 200) << i << "," << j;
    }
    EXPECT_EQ(screen.at(599, 370), kGuiDrawTestBackground);
    EXPECT_EQ(screen.at(600, 369), kGuiDrawTestBackground);
    // A texture file shorter than the texture is not read.
    slab_sprite_data_end = texture.data() + 100;
    std::vector<u8> before = screen.pixels;
    draw_dialog_box(10, 10, 100, 100);
    EXPECT_EQ(screen.pixels, before);
    slab_sprite_data = saved;
    slab_sprite_data_end = saved_end;
}

// A dialog of fade 4 opening at 20 frames a second: a frame alone of (86 + sx k) by
// (64 + sy k) for k = 1, 2, 3 around the menu's centre, then the box. Corner 12 of the frame
// lies at (x - 4, y - 4) of the frame drawn.
TEST(GuiDrawBoxes, DialogGrows) {
    GuiDrawTestSheet sheet;
    GuiMenu record{};
    record.fade = 4;
    GuiMenu slot{};
    slot.record = &record;
    slot.x = 100;
    slot.y = 100;
    slot.width = 286; // sx = 50
    slot.height = 164; // sy = 25
    slot.state = GUI_MENU_OPENING;
    const u32 saved_rate = game.measured_turn_rate;
    game.measured_turn_rate = 20 * 256;
    for (s32 k = 1; k <= 3; ++k) {
        GuiDrawTestScreen screen;
        slot.fade = static_cast<s16>(4 - k);
        draw_dialog_menu(&slot);
        const s32 w = 86 + 50 * k, h = 64 + 25 * k;
        const s32 x = 100 + (286 - w) / 2, y = 100 + (164 - h) / 2;
        EXPECT_EQ(screen.at(x - 4, y - 4), 112) << "step " << k;
        EXPECT_EQ(slot.state, GUI_MENU_OPENING);
    }
    // Below 12 frames a second the dialog opens at once.
    game.measured_turn_rate = 11 * 256;
    slot.fade = 3;
    {
        GuiDrawTestScreen screen;
        draw_dialog_menu(&slot);
        EXPECT_EQ(slot.state, GUI_MENU_OPEN);
        EXPECT_EQ(slot.fade, 1);
        EXPECT_EQ(screen.at(96, 96), 112);
    }
    game.measured_turn_rate = saved_rate;
}

// The dialog buttons: a cycle button's sprite moves by its data byte, bounded by its maximum;
// a cycle button without its data or its maximum is reported and drawn not at all, and so is
// one given the normal look.
TEST(GuiDrawButtons, CycleButtonsAreBoundedAndChecked) {
    struct Case {
        const char* what;
        void (*draw)(GuiButton* button);
        s8 kind;
        bool with_data;
        u8 data;
        s16 maximum;
        s32 sprite_drawn; // -1 none
        const char* report; // "" none
    } cases[] = {
        {"a normal dialog button: its sprite", gui_draw_dialog_button, GUI_BUTTON_NORMAL, false, 0, 0, 10, ""},
        {"a cycle button at value 3", gui_draw_dialog_button, GUI_BUTTON_CYCLE, true, 3, 4, 13, ""},
        {"a value past the maximum is held at it", gui_draw_dialog_button, GUI_BUTTON_CYCLE, true, 200, 4, 14, ""},
        {"no data: reported, the plain sprite", gui_draw_dialog_button, GUI_BUTTON_CYCLE, false, 0, 4, 10,
         "Cycle button must have a non-null UBYTE Data pointer!"},
        {"no maximum: reported, the plain sprite", gui_draw_dialog_button, GUI_BUTTON_CYCLE, true, 1, 0, 10,
         "Cycle button must have a non-zero MaxVal!"},
        {"the normal look on a cycle button", gui_area_normal_button, GUI_BUTTON_CYCLE, true, 1, 4, -1,
         "Cycle button cannot have a 'gui_area_normal_button' draw function!"},
        {"a sprite past the sheet draws nothing", gui_draw_button_sprite, GUI_BUTTON_NORMAL, false, 0, 0, -1, ""},
    };
    for (const Case& c : cases) {
        GuiDrawTestSheet sheet;
        GuiDrawTestScreen screen;
        report_error_reset();
        u8 value = c.data;
        GuiButton button{};
        button.flags = GBF_IN_USE | GBF_VISIBLE | GBF_ENABLED;
        button.kind = c.kind;
        button.sprite = c.draw == gui_draw_button_sprite ? 400 : 10;
        button.maximum = c.maximum;
        button.data = c.with_data ? gui_data(&value) : 0;
        button.draw_x = 200;
        button.draw_y = 100;
        button.width = 46;
        button.height = 32;
        c.draw(&button);
        if (c.sprite_drawn < 0)
            EXPECT_TRUE(screen.pieces(100).empty()) << c.what;
        else
            EXPECT_EQ(screen.pieces(100), GuiDrawPieces({{200, c.sprite_drawn}})) << c.what;
        if (*c.report) {
            EXPECT_NE(std::string(report_error_last()).find(c.report), std::string::npos) << c.what;
        } else {
            EXPECT_EQ(report_error_count(), 0u) << c.what;
        }
    }
}

// The scrolling text: each command moves the text's offset once and is cleared; the offset
// stays within [window - text, 0] except that a wrapping page up past the end starts again at
// 0; a text that fits is centred; the scroll buttons are enabled while there is more to see.
TEST(GuiDrawButtons, ScrollText) {
    struct Case {
        const char* what;
        s32 text_height, offset;
        u8 command;
        s32 after;
        bool up_enabled, down_enabled;
    } cases[] = {
        {"down 8 at the top stays at the top", 300, 0, 1, 0, false, true},
        {"down 8", 300, -50, 1, -42, true, true},
        {"up 8", 300, -50, 2, -58, true, true},
        {"up 8 stops at the end", 300, -195, 2, -200, true, false},
        {"a page down", 300, -150, 3, -50, true, true},
        {"a page up", 300, -10, 4, -110, true, true},
        {"a page up stops at the end", 300, -150, 4, -200, true, false},
        {"a wrapping page up goes past the end", 300, -150, 5, -250, true, false},
        {"and past the whole text starts again", 300, -250, 5, 0, false, true},
        {"no command leaves the offset", 300, -77, 0, -77, true, true},
        {"a text that fits is centred", 60, -30, 2, 20, false, false},
    };
    for (const Case& c : cases) {
        GuiDrawTestScreen screen;
        TextScrollWindow window{};
        std::strcpy(window.text, "text");
        window.text_height = c.text_height;
        window.offset = c.offset;
        window.command = c.command;
        GuiButton text = gui_draw_test_text_button(&window);
        gui_draw_scroll_text(&text);
        const s32 offset = window.offset, window_height = window.window_height; // copies: the record is packed
        const u8 command = window.command;
        EXPECT_EQ(offset, c.after) << c.what;
        EXPECT_EQ(command, 0) << c.what;
        EXPECT_EQ(window_height, 100) << c.what;
        GuiButton up = text, down = text;
        text_scroll_up_maintain(&up);
        text_scroll_down_maintain(&down);
        EXPECT_EQ((up.flags & GBF_ENABLED) != 0, c.up_enabled) << c.what;
        EXPECT_EQ((down.flags & GBF_ENABLED) != 0, c.down_enabled) << c.what;
    }
    // A window from a saved game with heights and an offset at the ends of their range is
    // bounded before it is read: no sum overflows, and the offset stays within the text.
    struct Saved {
        const char* what;
        s32 text_height, window_height, offset;
        u8 command;
    } saved[] = {
        {"the largest heights, a page down", 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 3},
        {"the largest text, the lowest offset, a page up", 0x7FFFFFFF, -0x7FFFFFFF - 1, -0x7FFFFFFF - 1, 5},
        {"a negative text height", -0x7FFFFFFF - 1, 100, -0x7FFFFFFF - 1, 2},
    };
    for (const Saved& c : saved) {
        GuiDrawTestScreen screen;
        TextScrollWindow window{};
        std::strcpy(window.text, "text");
        window.text_height = c.text_height;
        window.window_height = c.window_height;
        window.offset = c.offset;
        window.command = c.command;
        GuiButton text = gui_draw_test_text_button(&window);
        GuiButton up = text, down = text;
        text_scroll_up_maintain(&up);
        text_scroll_down_maintain(&down);
        gui_draw_scroll_text(&text);
        text_scroll_up_maintain(&up);
        text_scroll_down_maintain(&down);
        const s32 offset = window.offset, text_height = window.text_height; // copies: the record is packed
        EXPECT_GE(text_height, 0) << c.what;
        EXPECT_LE(offset, 100) << c.what;
        EXPECT_GE(offset, -text_height) << c.what;
    }
    GuiDrawTestScreen screen;
    report_error_reset();
    GuiButton lost{};
    lost.flags = GBF_IN_USE | GBF_VISIBLE | GBF_ENABLED;
    gui_draw_scroll_text(&lost);
    EXPECT_NE(std::string(report_error_last()).find("Button must point to a SCROLL_TEXT_WINDOW data item"),
              std::string::npos);
    TextScrollWindow window{};
    lost.data = gui_data(&window);
    text_scroll_up_click(&lost);
    const u8 up_command = window.command;
    text_scroll_down_click(&lost);
    const u8 down_command = window.command;
    EXPECT_EQ(up_command, 1);
    EXPECT_EQ(down_command, 2);
}

// A slot label that fills its whole buffer (an edited or saved label without its end byte) is
// read no further than the buffer by the load slot and the title box.
TEST(GuiDrawButtons, ALabelIsReadNoFurtherThanItsBuffer) {
    GuiDrawTestSheet sheet;
    GuiDrawTestScreen screen;
    report_error_reset();
    std::vector<char> label(GUI_SLOT_LABEL_SIZE, 'A');
    for (void (*draw)(GuiButton*) : {gui_draw_load_slot, gui_draw_title_box}) {
        GuiButton button{};
        button.flags = GBF_IN_USE | GBF_VISIBLE | GBF_ENABLED;
        button.sprite = 1;
        button.tooltip = GUI_NO_TOOLTIP;
        button.data = gui_data(label.data());
        button.draw_x = 100;
        button.draw_y = 50;
        button.width = 200;
        draw(&button);
        const GuiDrawPieces pieces = screen.pieces(50);
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(pieces.front(), std::make_pair(100, 1)) << "the bar's left end";
    }
    EXPECT_EQ(report_error_count(), 0u);
}

// A creature's name depends on its thing number alone; kind 7 is the Avatar.
TEST(GuiDrawNames, NamesByThingNumber) {
    Thing a{}, b{}, avatar{};
    a.index = 12;
    b.index = 12;
    b.model = 3;
    avatar.index = 12;
    avatar.model = 7;
    char name_a[64], name_b[64], name_avatar[64], other[64];
    creature_name(&a, name_a, sizeof name_a);
    creature_name(&b, name_b, sizeof name_b);
    creature_name(&avatar, name_avatar, sizeof name_avatar);
    EXPECT_STREQ(name_a, name_b);
    EXPECT_STREQ(name_avatar, "Avatar");
    EXPECT_GE(std::strlen(name_a), 3u) << "an initial and at least two syllables";
    int differing = 0;
    for (u16 n = 1; n < 40; ++n) {
        Thing t{};
        t.index = n;
        creature_name(&t, other, sizeof other);
        differing += std::strcmp(other, name_a) != 0;
    }
    EXPECT_GT(differing, 30) << "names differ from creature to creature";
    char small[4];
    creature_name(&a, small, sizeof small);
    EXPECT_EQ(std::strlen(small), 3u) << "the name is cut to the buffer";
}

} // namespace
