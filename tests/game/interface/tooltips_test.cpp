// Tooltips: which text a button or a map target gives, after how many frames it shows, the
// box's width from the padded label and the scrolling of a wide text, all through the GUI
// core's frame over the headless screen and mouse.
#include "game/interface/tooltips.h"

#include "game/core/create.h"
#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/object.h"
#include "game/interface/gui.h"
#include "game/interface/gui_routines.h"
#include "library/general/sprite.h"
#include "library/general/text.h"
#include "platform/settings.h"
#include "tests/game/interface/gui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct TooltipText {
    s32 number;
    const char* text;
};
// The texts the tests compare with, put into game_texts at these numbers by SetUp, so that no
// language file is needed.
constexpr TooltipText kTooltipTexts[] = {
    {465, "Close: this message goes away."}, {733, "Click to pick one up"}, {282, "Imp"},
    {455, "Rooms"},                          {325, "Earth"},                {600, "Library"},
    {658, "Hold Audience"},
};

// A button of no menu for the button tooltip.
GuiButton tooltip_button(s16 tooltip, s16 param = 0, std::uintptr_t data = 0) {
    GuiButton b{};
    b.flags = GBF_IN_USE | GBF_VISIBLE | GBF_ENABLED;
    b.tooltip = tooltip;
    b.param = param;
    b.data = data;
    return b;
}

// A font of the game's kind: the space 3 pixels wide, every glyph 4 by 5 pixels of colour 7,
// made the current GUI font.
struct TooltipFont {
    // The font globals point into these two vectors, so the font must outlive every draw. As a
    // member of the fixture it is built before SetUp and destroyed after TearDown.
    std::vector<u8> data;
    std::vector<ZkSprite> table;
    TooltipFont() {
        table.push_back({0, 0, 0});
        table.push_back({0, 3, 6});
        // A row of pixels ends with a 0 byte, so each of the space's 6 empty rows is that byte
        // alone.
        for (int r = 0; r < 6; ++r) data.push_back(0);
        for (int index = 2; index < 225; ++index) {
            // The entry holds the offset of the glyph's first byte, taken before its rows are
            // added. A glyph fills 5 rows of 6 bytes (the count 4, four pixels, the end), so entry
            // 2 starts at 6 and entry 3 at 36.
            table.push_back({static_cast<u32>(data.size()), 4, 5});
            for (int r = 0; r < 5; ++r) {
                data.push_back(4);
                for (int c = 0; c < 4; ++c) data.push_back(7);
                data.push_back(0);
            }
        }
        // This comes after both loops because a growing vector may move its memory, which would
        // leave the addresses given here stale.
        ZtSpriteSetup(table.data(), table.data() + table.size(), data.data(), data.data() + data.size());
        font_table = reinterpret_cast<u8*>(table.data());
        font_table_end = reinterpret_cast<u8*>(table.data() + table.size());
    }
    ~TooltipFont() {
        ZtSpriteReset(table.data(), table.data() + table.size(), data.data(), data.data() + data.size());
        font_table = font_table_end = nullptr;
        // The current font may still point into the table, whose memory goes when this destructor
        // ends.
        ztFontPtr = nullptr;
    }
};

class Tooltips : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        gui_fixture::screen_and_mouse_up(work);
        if (HasFatalFailure()) return;
        for (const TooltipText& t : kTooltipTexts) {
            saved_.push_back(game_texts[t.number]);
            game_texts[t.number] = t.text;
        }
        my_player_number = 0;
        Player* p = player_get(0);
        p->player_flags = PLF_IN_USE;
        p->player_kind = 1;
        p->work_state = 1;
        p->view_mode = 1;
        // This setting switches tooltips on; the tests set it to 0 to see them refused.
        game_settings.player_flag = 1;
        game.operation_flags |= GOF_SIDE_PANEL;
        gui_reset_all();
        report_error_reset();
    }
    void TearDown() override {
        size_t i = 0;
        for (const TooltipText& t : kTooltipTexts) game_texts[t.number] = saved_[i++];
        gui_fixture::screen_and_mouse_down();
        std::memset(&game, 0, sizeof game);
    }
    // One frame of the game's GUI with the tooltip drawn last; whether a tooltip was drawn.
    static bool frame() {
        // The order matters: the buttons are read before the mouse is processed, and the tooltip
        // is drawn last, over the menus.
        gui_update_mouse_buttons();
        gui_process_mouse(1);
        gui_draw_all();
        // The flag is read before gui_draw_tooltip, so the result tells what this frame's mouse
        // handling asked for, whatever drawing does to the flag.
        const bool active = tooltip.active != 0;
        gui_draw_tooltip();
        return active;
    }

    std::vector<u8> work;
    std::vector<const char*> saved_;
    TooltipFont font;
};

TEST_F(Tooltips, AButtonsTextByItsTooltipNumber) {
    struct Case {
        const char* what;
        s16 tooltip, param;
        std::uintptr_t data;
        u8 setting;
        bool shown;
        const char* text;
    } const cases[] = {
        {"a plain text", 465, 0, 0, 1, true, "Close: this message goes away."},
        {"no tooltip", GUI_NO_TOOLTIP, 0, 0, 1, false, nullptr},
        {"tooltips switched off", 465, 0, 0, 0, false, nullptr},
        {"a player's rooms without a name", 455, 0, 1, 1, true, "Rooms"},
        {"the kind row 0 is the workers'", 733, 0, 0, 1, true, "Imp   : Click to pick one up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the reset, a case that shows nothing could find the text and the active flag of
        // the case before it.
        tooltip_reset();
        game_settings.player_flag = c.setting;
        GuiButton b = tooltip_button(c.tooltip, c.param, c.data);
        EXPECT_EQ(gui_button_tooltip(&b) != 0, c.shown);
        EXPECT_EQ(tooltip.active != 0, c.shown);
        if (c.text) {
            EXPECT_STREQ(tooltip.text, c.text);
        }
    }
    // The audience power's text greets a temple full of kind 10.
    game_settings.player_flag = 1;
    GuiButton audience = tooltip_button(658);
    gui_button_tooltip(&audience);
    EXPECT_STREQ(tooltip.text, "Hold Audience");
    // The same button is asked again, so this count in the player's own dungeon is all that
    // changes the text.
    game.dungeons[0].kind_in_temple_count[10] = 17;
    gui_button_tooltip(&audience);
    EXPECT_STREQ(tooltip.text, tooltip_greeting_text);
}

TEST_F(Tooltips, AButtonShowsItsTooltipAfterTenFramesAtRest) {
    gui_open_menu_id(16); // the message bar: its close button has tooltip 465
    // These frames let the menu finish opening; the state is asserted below because the frame
    // count of the test holds only for an open menu.
    for (int i = 0; i < 6; ++i) frame();
    const s32 slot = gui_find_open_menu(16);
    ASSERT_GE(slot, 0);
    ASSERT_EQ(gui_active_menus[slot].state, GUI_MENU_OPEN);
    // The sums give (174, 382). The asserts that follow check that the pointer really arrived
    // there before any frame is counted.
    gui_fixture::point(160 + 4 + 10, 316 + 56 + 10);
    ASSERT_EQ(gui_pointer_x(), 174);
    ASSERT_EQ(gui_pointer_y(), 382);
    int first = -1;
    // The limit of 20 lets a tooltip that fails to come end the loop with first still -1. The
    // expected 13 is 1 + 11 + 1.
    for (int f = 1; f <= 20 && first < 0; ++f)
        if (frame()) first = f;
    EXPECT_EQ(first, 13) << "the frame it comes on the button, 11 frames counted, then the tooltip";
    EXPECT_STREQ(tooltip.text, "Close: this message goes away.");
    EXPECT_EQ(gui_tooltip_x, 174);
    // The height is 468 and not the pointer's 382: x follows the pointer, y does not.
    EXPECT_EQ(gui_tooltip_y, 316 + 66 + 86);
    gui_fixture::point(600, 40);
    EXPECT_FALSE(frame()) << "off the button the tooltip goes";
}

TEST_F(Tooltips, AMapTargetShowsAfterTwentyFramesAndASlabKindKeepsCounting) {
    // A slab is 3 subtiles wide, so the subtiles 16, 19 and 22 asked for below lie in slabs 5, 6
    // and 7 of this row.
    game.SlabMap[5 * MAP_SLABS + 5].kind = 2; // earth
    game.SlabMap[5 * MAP_SLABS + 6].kind = 2;
    int first = -1;
    for (int f = 1; f <= 40 && first < 0; ++f)
        if (gui_map_tooltip(16, 16)) first = f;
    EXPECT_EQ(first, 23) << "counted for more than 20 frames after the target was taken";
    EXPECT_STREQ(tooltip.text, "Earth");
    EXPECT_EQ(tooltip.kind, TtK_SLAB);
    // The pointer has moved to another slab, but the target is compared by its kind, so the
    // finished count carries on.
    EXPECT_TRUE(gui_map_tooltip(19, 16)) << "another slab of the same kind shows at once";

    // Over a room the slab kind gives no name (201): the room's kind shows.
    game.SlabMap[5 * MAP_SLABS + 7].kind = 18; // a library's floor
    game.SlabMap[5 * MAP_SLABS + 7].room = 3;
    game.rooms[3].kind = 3;
    EXPECT_FALSE(gui_map_tooltip(22, 16)) << "a new target starts its count";
    // State 12 skips the wait: the same call gave nothing just before.
    player_get(0)->work_state = 12;
    EXPECT_TRUE(gui_map_tooltip(22, 16)) << "in the query state it shows at once";
    EXPECT_STREQ(tooltip.text, "Library");
    EXPECT_EQ(tooltip.kind, TtK_ROOM);

    // The player is still in state 12, so this also shows that the query state does not override
    // the setting.
    game_settings.player_flag = 0;
    EXPECT_FALSE(gui_map_tooltip(16, 16)) << "slab and room names need the setting";
    EXPECT_EQ(tooltip.map_kind, 0) << "and the count is cleared";
}

// An object's model byte may hold any value (a saved game's record, a peer's): one outside
// the object tables names no creature kind, and the slab under it gives the tooltip.
TEST_F(Tooltips, AnObjectOfAModelOutsideTheTablesLeavesTheSlabsName) {
    // Entry i offers thing i + 1, so number 0 is not handed out. The fixture zeroes the game, and
    // the list must be filled before a thing can be made.
    for (int i = 0; i < THINGS_USABLE; ++i) game.thing_free_list[i] = u16(i + 1);
    game.SlabMap[5 * MAP_SLABS + 5].kind = 2; // earth
    // A subtile is 256 units wide and 128 is its middle, so this is the centre of subtile (16,
    // 16), in the earth slab set above.
    const MapPosition at{16 * 256 + 128, 16 * 256 + 128, 0};
    Thing* object = thing_new_object(&at, 1, 4, -1);
    ASSERT_NE(object, nullptr);
    // The first value past the tables and the largest a byte can hold. The object is created
    // normally and only then given the bad model, so the tooltip lookup alone meets it.
    for (u8 model : {u8(OBJECT_MODELS_COUNT), u8(255)}) {
        SCOPED_TRACE(int(model));
        object->model = model;
        // The second pass must find its target afresh and not keep the slab taken in the first.
        gui_map_tooltip_clear();
        player_get(0)->work_state = 12;
        EXPECT_TRUE(gui_map_tooltip(16, 16));
        EXPECT_STREQ(tooltip.text, "Earth");
        EXPECT_EQ(tooltip.kind, TtK_SLAB);
    }
}

TEST_F(Tooltips, TheBoxIsAsWideAsThePaddedLabelAndAWideTextScrolls) {
    // The label is the part before the colon, "Abc"; it sets the box's width, and the whole text
    // then scrolls inside it.
    std::snprintf(tooltip.text, sizeof tooltip.text, "%s", "Abc: a long text that is far wider than its label");
    tooltip.active = 1;
    gui_tooltip_x = 300;
    gui_tooltip_y = 300;
    TooltipBox box = tooltip_layout();
    EXPECT_STREQ(box.label, "   Abc    ") << "3 spaces, the label, 4 spaces";
    EXPECT_EQ(box.width, ZtTextStringWidth("   Abc    "));
    EXPECT_GT(box.width, 0);
    // The box stands 26 pixels right of the tooltip's point, and its lower edge 28 above it.
    EXPECT_EQ(box.x, 326);
    EXPECT_EQ(box.y, 300 - box.height - 28);
    std::vector<s32> offsets;
    for (int f = 0; f < 30; ++f) {
        // The flag is set before each draw because no button or map target asks for the tooltip
        // here.
        tooltip.active = 1;
        gui_draw_tooltip();
        offsets.push_back(tooltip.marquee_offset);
    }
    for (int f = 0; f < 25; ++f) EXPECT_EQ(offsets[size_t(f)], 0) << f;
    // The text rests for 25 draws, then moves 4 pixels left a draw: draw 26 gives -4 and draw 30,
    // the fifth step, -20.
    EXPECT_EQ(offsets[25], -4);
    EXPECT_EQ(offsets[29], -20);
    // Far enough on, the offset comes back from the right edge.
    for (int f = 0; f < 400 && tooltip.marquee_offset <= 0; ++f) {
        tooltip.active = 1;
        gui_draw_tooltip();
    }
    EXPECT_EQ(tooltip.marquee_offset, box.width);
    gui_tooltip_scroll_restart();
    EXPECT_EQ(tooltip.marquee_offset, 0);
    EXPECT_EQ(tooltip.marquee_pause, TOOLTIP_MARQUEE_PAUSE);

    // Near the screen's corner the box stays on the screen.
    gui_tooltip_x = 630;
    gui_tooltip_y = 10;
    box = tooltip_layout();
    // Unbounded, x would be 656, past the 640 pixel wide screen, and y would be above its top; the
    // box is pushed back to the right edge and to 4.
    EXPECT_EQ(box.x, 640 - box.width);
    EXPECT_EQ(box.y, 4);
}

TEST_F(Tooltips, ATooLongLabelIsReportedAndCut) {
    // There is no colon, so the whole text counts as the label and goes past the most a label may
    // hold.
    std::string text(300, 'x');
    std::snprintf(tooltip.text, sizeof tooltip.text, "%s", text.c_str());
    const TooltipBox box = tooltip_layout();
    EXPECT_NE(std::string(report_error_last()).find("This bloody tooltip is too long"), std::string::npos);
    EXPECT_EQ(std::strlen(box.label), size_t(TOOLTIP_LABEL_MOST));
}

} // namespace
