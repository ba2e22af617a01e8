// The front end's own menus as the GUI opens them: the main menu's buttons and which of them
// act, the saved-game list from games saved by the game core, the options that change the
// settings file, the key bindings changed through the key capture and read back from the
// settings file, the item table, and the refusal of a background of the wrong size.
#include "game/interface/frontend_menus.h"

#include "game/core/inits.h"
#include "game/core/save.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/frontend.h"
#include "game/interface/frontend_story.h"
#include "game/interface/gui.h"
#include "game/interface/gui_routines.h"
#include "game/interface/input.h"
#include "library/dos/keyboard.h"
#include "library/general/sprite.h"
#include "tests/game/core/map_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using map_test::TempDrive;

// The live buttons of an open menu, in template order.
std::vector<GuiButton*> fmtest_buttons(s32 menu) {
    // The pointers lead straight into gui_active_buttons, so they hold only while the menu stays
    // open. After a close and reopen the list must be fetched again, as the main menu test does
    // for each case.
    std::vector<GuiButton*> out;
    const s32 slot = gui_find_open_menu(menu);
    for (GuiButton& b : gui_active_buttons)
        if ((b.flags & GBF_IN_USE) && b.menu_slot == slot) out.push_back(&b);
    return out;
}
bool fmtest_enabled(const GuiButton* b) {
    return (b->flags & GBF_ENABLED) != 0;
}
// Runs every maintain routine of the menu's buttons, as a frame of the GUI does.
void fmtest_maintain(s32 menu) {
    // A test calls this after it changes a list position, because the enabled flags it then reads
    // are the ones the maintain routines have just set.
    for (GuiButton* b : fmtest_buttons(menu)) gui_call_maintain(b);
}

// Puts the globals these menus read into a known state before each test: an empty game record,
// default settings, no open menus and a rebuilt key name table. The temporary drive is a member,
// so each test gets its own. It exists before SetUp runs and is removed after TearDown, and files
// saved by one test are not seen by the next.
class FrontendMenus : public ::testing::Test {
  protected:
    void SetUp() override {
        std::strcpy(program_directory, "C:\\VORLAK");
        std::memset(&game, 0, sizeof game);
        game_settings = default_settings;
        gui_reset_all();
        key_name_table_init();
        for (auto& t : kTexts) game_texts[t.number] = t.text;
        report_error_reset();
    }
    void TearDown() override {
        gui_reset_all();
        for (auto& t : kTexts) game_texts[t.number] = nullptr;
        std::memset(&game, 0, sizeof game);
    }
    // Saves the game record in each slot by the game core's saving, named as given.
    void save_games(const std::vector<std::pair<u32, const char*>>& slots) {
        // Names the catalogue entry first and then writes the game into the same slot. A failed
        // ASSERT here leaves only this helper and not the calling test, so callers check the
        // catalogue's count straight afterwards.
        for (const auto& [slot, name] : slots) {
            ASSERT_EQ(save_catalogue_set(slot, name), 1);
            ASSERT_EQ(savegame_save(static_cast<s32>(slot)), 1) << report_error_last();
        }
    }

    struct Text {
        s32 number;
        const char* text;
    };
    // The words the key names take from the game's texts, by text number. Letters such as the L in
    // "Shift L" need no entry. TearDown sets the same numbers back to null.
    static constexpr Text kTexts[] = {{569, "Shift"}, {570, "Ctrl"}, {571, "Alt"}, {527, "Up"}, {494, "Home"}};
    TempDrive drive;
};

TEST_F(FrontendMenus, MainMenuButtonsAndWhichAct) {
    struct Case {
        const char* what;
        int continue_available;
        std::vector<std::pair<u32, const char*>> saves;
        bool continue_enabled, load_enabled;
    };
    // The two conditions are independent: the continue button follows the argument of the update,
    // the load button follows whether the catalogue holds a saved game. The four cases cover each
    // combination.
    const Case cases[] = {
        {"nothing to continue, no saved game", 0, {}, false, false},
        {"a continue game, no saved game", 1, {}, true, false},
        {"no continue game, two saved games", 0, {{2, "Gold mine"}, {5, "Lava"}}, false, true},
        {"both", 1, {{0, "First"}}, true, true},
    };
    // Rows: y, item, the left routine's state (0 none, -1 a routine of its own).
    struct Row {
        s16 y;
        s32 item;
        s32 state;
    };
    // The rows stand in template order, since they are compared by index. From 104 on they are 50
    // apart: a button 46 high at 104 ends at 150, which leaves 4 pixels before the next at 154.
    // The routines of the two -1 rows, items 2 and 8, are compared by name after the loop.
    const Row rows[] = {{30, 1, 0},    {104, 2, -1},   {154, 8, -1},   {204, 3, FRONTEND_LOAD_GAME},
                        {254, 4, 4},   {304, 97, 27},  {354, 104, 18}, {404, 5, FRONTEND_QUIT_PROGRAM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the slots of the case before would still count: the last case saves only
        // slot 0 but would find slots 2 and 5 as well, three games instead of one. Removing a
        // directory that does not exist is no error.
        std::filesystem::remove_all(drive.install / "SAVE");
        std::memset(game.saved_game_name, 0, sizeof game.saved_game_name);
        save_games(c.saves);
        ASSERT_EQ(frontend_load_save_catalogue(), static_cast<s32>(c.saves.size()));
        // The order matters: the catalogue is loaded, the update takes in what may be continued or
        // loaded, and then the menu opens. The enabled flags are read from the fresh buttons with
        // no maintain call between.
        frontend_main_menu_update(c.continue_available);
        ASSERT_NE(gui_open_menu_id(18), 255);
        const std::vector<GuiButton*> buttons = fmtest_buttons(18);
        ASSERT_EQ(buttons.size(), std::size(rows));
        for (size_t i = 0; i < buttons.size(); ++i) {
            const GuiButton* b = buttons[i];
            SCOPED_TRACE(rows[i].item);
            EXPECT_EQ(b->draw_y, rows[i].y);
            // Integer division gives 320 - 185 = 135, so the odd width leaves 135 pixels on the
            // left and 134 on the right.
            EXPECT_EQ(b->draw_x, 640 / 2 - 371 / 2) << "centred";
            EXPECT_EQ(b->width, 371);
            EXPECT_EQ(b->height, 46);
            EXPECT_EQ(static_cast<s32>(b->data), rows[i].item);
            EXPECT_EQ(b->hover, frontend_button_hover);
            EXPECT_TRUE(b->flags & GBF_VISIBLE) << "every button is shown";
            if (rows[i].state > 0) {
                EXPECT_EQ(b->left, frontend_goto_state_click);
                EXPECT_EQ(b->param, rows[i].state);
            }
            const bool enabled = rows[i].item == 8 ? c.continue_enabled : rows[i].item == 3 ? c.load_enabled : true;
            EXPECT_EQ(fmtest_enabled(b), enabled);
        }
        EXPECT_EQ(buttons[1]->left, new_game_click);
        EXPECT_EQ(buttons[2]->left, continue_game_click);
        // The update writes into the shared item table, so the style must also return to normal
        // when a later case has a game to continue.
        EXPECT_EQ(frontend_items[8].style, c.continue_available ? FFS_NORMAL : FFS_DISABLED);
        gui_close_menu_id(18);
    }
}

TEST_F(FrontendMenus, LoadListFromRealSaves) {
    save_games({{1, "Northern caves"}, {4, "Second try"}, {6, "Before the heroes"}});
    ASSERT_EQ(frontend_load_save_catalogue(), 3);
    struct Case {
        s32 n;
        s32 slot;
    };
    // The argument counts used slots, not slot numbers. With slots 1, 4 and 6 in use, n = 1 gives
    // slot 4; n = 3, equal to the count, and n = -1 both give -1.
    for (const Case c : {Case{0, 1}, Case{1, 4}, Case{2, 6}, Case{3, -1}, Case{-1, -1}})
        EXPECT_EQ(frontend_used_slot_number(c.n), c.slot) << c.n;

    frontend_load_list_position = 0;
    ASSERT_NE(gui_open_menu_id(19), 255);
    std::vector<GuiButton*> rows;
    GuiButton* up = nullptr;
    GuiButton* down = nullptr;
    for (GuiButton* b : fmtest_buttons(19)) {
        if (b->data >= 45 && b->data <= 50) rows.push_back(b);
        if (b->data == 17) up = b;
        if (b->data == 18) down = b;
    }
    ASSERT_EQ(rows.size(), 6u);
    ASSERT_TRUE(up && down);
    struct Position {
        s32 set, clamped, rows_enabled;
        bool up, down;
    };
    // The position is held between 0 and the count less one, so with three games 8 becomes 2 and
    // -3 becomes 0. The rows enabled are the games from that position on: 3 - 0 = 3, or 3 - 2 = 1.
    // Up acts only above position 0 and down only before the last.
    const Position positions[] = {{0, 0, 3, false, true}, {2, 2, 1, true, false}, {8, 2, 1, true, false},
                                  {-3, 0, 3, false, true}};
    for (const Position& p : positions) {
        SCOPED_TRACE(p.set);
        frontend_load_list_position = p.set;
        // The update must run before the maintain routines, which then judge rows and arrows by
        // the position already brought into range.
        frontend_load_menu_update();
        EXPECT_EQ(frontend_load_list_position, p.clamped);
        fmtest_maintain(19);
        s32 enabled = 0;
        for (size_t r = 0; r < rows.size(); ++r) {
            EXPECT_EQ(rows[r]->draw_y, 157 + 28 * static_cast<s32>(r));
            if (fmtest_enabled(rows[r])) ++enabled;
        }
        EXPECT_EQ(enabled, p.rows_enabled);
        EXPECT_EQ(fmtest_enabled(up), p.up);
        EXPECT_EQ(fmtest_enabled(down), p.down);
    }
    // A click on the second row of the list at its top names the second used slot.
    frontend_load_list_position = 0;
    // The low byte of a row button's param is its row on the screen. Here 1 + 0 = 1, the second
    // used slot, which is slot 4.
    const s32 slot = frontend_used_slot_number((rows[1]->param & 0xFF) + frontend_load_list_position);
    EXPECT_EQ(slot, 4);
    u8 catalogue[SAVE_CATALOGUE_SIZE];
    save_catalogue_load(catalogue);
    EXPECT_STREQ(save_catalogue_slot(catalogue, 4)->name, "Second try");
}

TEST_F(FrontendMenus, LoadListOfEightAtTheEnd) {
    std::vector<std::pair<u32, const char*>> all;
    for (u32 s = 0; s < 8; ++s) all.push_back({s, "Game"});
    save_games(all);
    ASSERT_EQ(frontend_load_save_catalogue(), 8);
    ASSERT_NE(gui_open_menu_id(19), 255);
    // The list may scroll on until a single game is left, 8 - 7 = 1, and does not stop at the last
    // full page of six rows, which would be position 2.
    frontend_load_list_position = 7;
    frontend_load_menu_update();
    fmtest_maintain(19);
    s32 enabled = 0;
    for (GuiButton* b : fmtest_buttons(19))
        if (b->data >= 45 && b->data <= 50 && fmtest_enabled(b)) ++enabled;
    EXPECT_EQ(enabled, 1) << "position 7 shows the last slot alone";
    frontend_load_list_position = 8;
    frontend_load_menu_update();
    EXPECT_EQ(frontend_load_list_position, 7);
}

TEST_F(FrontendMenus, OptionsChangeTheSettingsFile) {
    // The settings are filled before the menu opens, because opening it copies them into the
    // menu's own variables. The two volumes differ, so a swap of sound and music would show.
    game_settings.sound_volume = 90;
    game_settings.music_volume = 33;
    game_settings.mouse_speed = 2;
    game_settings.mouse_option = 0;
    ASSERT_NE(gui_open_menu_id(39), 255);
    EXPECT_EQ(sound_menu_volumes[0], 90);
    EXPECT_EQ(sound_menu_volumes[1], 33);
    EXPECT_EQ(frontend_mouse_sensitivity, 2);
    GuiButton* sensitivity = nullptr;
    GuiButton* invert = nullptr;
    for (GuiButton* b : fmtest_buttons(39)) {
        // The sensitivity slider is told from other sliders by its maximum of 7. The invert button
        // must also have a left routine, since the test calls it below.
        if (b->kind == GUI_BUTTON_SLIDER && b->maximum == 7) sensitivity = b;
        if (b->data == 102 && b->left) invert = b;
    }
    ASSERT_TRUE(sensitivity && invert);
    // The range 0 to 7 has eight steps over 256 knob units, so setting 2 puts the knob at 2 * 256
    // / 8 = 64.
    EXPECT_EQ(sensitivity->knob, 2 * 256 / 8) << "the knob follows the setting";
    struct Case {
        const char* what;
        s32 sensitivity;
        int clicks;
        u8 speed, invert;
    };
    // The cases build on each other, as nothing resets the settings between them. The single click
    // of the second case turns inversion on and that of the third turns it off again.
    const Case cases[] = {{"sensitivity 5", 5, 0, 5, 0}, {"inverted", 5, 1, 5, 1}, {"back", 7, 1, 7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frontend_mouse_sensitivity = c.sensitivity;
        sensitivity->left(sensitivity);
        for (int i = 0; i < c.clicks; ++i) invert->left(invert);
        // No settings_save is called here: the file must already have been written by the left
        // routines themselves.
        const std::vector<u8> file = drive.read("SAVE/SETTINGS.DAT");
        ASSERT_EQ(file.size(), sizeof(GameSettings));
        // Bytes at fixed offsets are compared instead of a loaded record, so a field that moved
        // within GameSettings would fail here.
        EXPECT_EQ(file[81], c.speed);
        EXPECT_EQ(file[80], c.invert);
    }
}

TEST_F(FrontendMenus, KeyBindingChangedSavedAndReadBack) {
    ASSERT_NE(gui_open_menu_id(36), 255);
    frontend_key_bindings_setup();
    std::vector<GuiButton*> rows;
    // The binding rows carry a negative number in data once it is read as signed, unlike the
    // arrows with 36 and 37.
    for (GuiButton* b : fmtest_buttons(36))
        if (static_cast<s32>(b->data) < 0) rows.push_back(b);
    ASSERT_EQ(rows.size(), 10u);
    struct Case {
        const char* what;
        s32 position, row;
        u8 key;
        bool extended, shift;
        bool waits_after;
        KeyBinding expect;
    };
    // The binding changed is the list position plus the row, so position 20 and row 5 give binding
    // 25. An extended key is stored with 0x80 added: 0x52 becomes 0xD2. Refused keys must leave
    // the default binding in place, whether the capture ends, as on Escape, or goes on waiting.
    const Case cases[] = {
        {"Q for turn left", 0, 6, 0x10, false, false, false, {0x10, 0}},
        {"Insert for zoom in", 0, 8, 0x52, true, false, false, {0xD2, 0}},
        {"Shift+Y for the next fight", 20, 5, 0x15, false, true, false, {0x15, KEYMOD_SHIFT}},
        {"Escape changes nothing", 0, 1, KEY_ESCAPE, false, false, false, default_settings.keys[1]},
        {"Enter is not bindable: still waiting", 0, 2, KEY_ENTER, false, false, true, default_settings.keys[2]},
        {"H is the workshop's: still waiting", 0, 9, 0x23, false, false, true, default_settings.keys[9]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the defaults, so a binding set by an earlier one cannot pass for a
        // result of this one.
        game_settings = default_settings;
        frontend_keys_list_position = c.position;
        fmtest_maintain(36);
        GuiButton* row = rows[static_cast<size_t>(c.row)];
        ASSERT_TRUE(fmtest_enabled(row));
        row->left(row);
        ASSERT_EQ(frontend_key_wait, 1);
        const s32 binding = c.position + c.row;
        EXPECT_EQ(frontend_key_binding, binding);
        EXPECT_EQ(frontend_key_bindings_input(), 1) << "no key: the capture still runs";
        EXPECT_EQ(frontend_key_wait, 1);
        ztIInkey = c.key;
        ztExtendedKeyPress = c.extended ? 1 : 0;
        ztKeyOn[42] = c.shift ? 1 : 0;
        EXPECT_EQ(frontend_key_bindings_input(), 1);
        // Key 42 is Shift. It is let go at once, or the next case would be captured with Shift
        // held.
        ztKeyOn[42] = 0;
        ztExtendedKeyPress = 0;
        EXPECT_EQ(ztIInkey, 0) << "the key is taken";
        EXPECT_EQ(frontend_key_wait, c.waits_after ? 1 : 0);
        // A refused key leaves the capture waiting, so it is ended by hand. The check after the
        // loop also relies on this.
        frontend_key_wait = 0;
        // Closing the menu saves the settings; the file read back holds the binding.
        ASSERT_EQ(settings_save(), 1);
        // The settings in memory are blanked so that the bindings compared below can come only
        // from the file.
        game_settings = GameSettings{};
        ASSERT_EQ(settings_load(), 1);
        EXPECT_EQ(game_settings.keys[binding].code, c.expect.code);
        EXPECT_EQ(game_settings.keys[binding].modifiers, c.expect.modifiers);
    }
    EXPECT_EQ(frontend_key_bindings_input(), 0) << "no binding waits: the GUI runs";
}

TEST_F(FrontendMenus, KeyListScrollsToTheLastBinding) {
    ASSERT_NE(gui_open_menu_id(36), 255);
    frontend_key_bindings_setup();
    GuiButton* up = nullptr;
    GuiButton* down = nullptr;
    std::vector<GuiButton*> rows;
    for (GuiButton* b : fmtest_buttons(36)) {
        if (static_cast<s32>(b->data) < 0) rows.push_back(b);
        if (b->data == 36) up = b;
        if (b->data == 37) down = b;
    }
    ASSERT_TRUE(up && down);
    // The routine is called directly whatever the button's enabled flag says, so the stop at 31
    // must lie in the routine itself. Forty calls are more than the 31 steps from the top.
    for (s32 i = 0; i < 40; ++i) down->left(down);
    EXPECT_EQ(frontend_keys_list_position, 31);
    fmtest_maintain(36);
    EXPECT_FALSE(fmtest_enabled(down));
    EXPECT_TRUE(fmtest_enabled(up));
    s32 enabled = 0;
    for (GuiButton* r : rows) enabled += fmtest_enabled(r) ? 1 : 0;
    EXPECT_EQ(enabled, 1) << "only the last binding shows";
    EXPECT_TRUE(fmtest_enabled(rows[0]));
}

TEST_F(FrontendMenus, BindingTexts) {
    struct Case {
        KeyBinding key;
        const char* text;
    };
    // Modifiers are written in the order Ctrl, Alt, Shift, before the key. Codes above 128 are
    // extended keys: 157 is 29 + 128 and reads "Ctrl" like the plain key. A code with no name
    // gives an empty text.
    const Case cases[] = {
        {{200, 0}, "Up"},           {{42, 0}, "Shift"},          {{157, 0}, "Ctrl"},
        {{184, 0}, "Alt"},          {{38, KEYMOD_SHIFT}, "Shift L"}, {{20, KEYMOD_ALT}, "Alt T"},
        {{20, KEYMOD_CTRL | KEYMOD_ALT | KEYMOD_SHIFT}, "Ctrl Alt Shift T"}, {{199, KEYMOD_CTRL}, "Ctrl Home"},
        {{0x7F, 0}, ""},
    };
    for (const Case& c : cases) {
        game_settings.keys[7] = c.key;
        char text[64];
        frontend_key_binding_text(7, text, sizeof text);
        EXPECT_STREQ(text, c.text) << int(c.key.code) << " " << int(c.key.modifiers);
    }
    // The whole text, "Ctrl Alt T", needs 11 bytes with its end mark. Four bytes leave room for
    // three letters and the terminating zero.
    char small[4];
    game_settings.keys[7] = {20, KEYMOD_CTRL | KEYMOD_ALT};
    frontend_key_binding_text(7, small, sizeof small);
    EXPECT_STREQ(small, "Ctr") << "bounded and ended";
}

// Needs no fixture, as it only reads the item table. Item 8 could not be listed here, because its
// style depends on the last main menu update.
TEST(FrontendItems, TableEntries) {
    struct Case {
        s32 item;
        s16 text;
        u8 style;
    };
    const Case cases[] = {{1, 343, 0},   {2, 360, 1},   {7, 345, 0},  {17, 201, 1}, {29, 395, 2},
                          {96, 716, 0},  {97, 716, 1},  {104, 431, 1}, {105, -1, 255}, {44, 201, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(frontend_items[c.item].text, c.text) << c.item;
        EXPECT_EQ(frontend_items[c.item].style, c.style) << c.item;
    }
}

TEST_F(FrontendMenus, BackgroundOfTheWrongSizeIsRefused) {
    // A one-sprite sheet: one record {offset 0, 1 x 1} and its line of one pixel.
    drive.write("LDATA/FRONTBIT.TAB", {0, 0, 0, 0, 1, 1});
    drive.write("LDATA/FRONTBIT.DAT", {1, 7, 0});
    struct Case {
        size_t size;
        bool sheet;
        int result;
    };
    // One byte too few, one too many and a missing sprite table are each refused with 0. The good
    // case comes last, so the graphics it loads are still there to be freed at the end.
    for (const Case c : {Case{FRONTEND_BACKGROUND_SIZE - 1, true, 0}, Case{FRONTEND_BACKGROUND_SIZE + 1, true, 0},
                         Case{FRONTEND_BACKGROUND_SIZE, false, 0}, Case{FRONTEND_BACKGROUND_SIZE, true, 1}}) {
        SCOPED_TRACE(c.size);
        drive.write("LDATA/FRONT.RAW", std::vector<u8>(c.size, 3));
        if (!c.sheet) std::filesystem::remove(drive.install / "LDATA" / "FRONTBIT.TAB");
        EXPECT_EQ(frontend_load_graphics(), c.result);
        if (c.result) {
            ASSERT_NE(frontend_sprite(0), nullptr);
            EXPECT_EQ(frontend_sprite(0)->width, 1);
            EXPECT_EQ(frontend_sprite(1), nullptr);
            ASSERT_NE(frontend_background(), nullptr);
            // The last byte holds the fill value only if the background was read to its full
            // length.
            EXPECT_EQ(frontend_background()[FRONTEND_BACKGROUND_SIZE - 1], 3);
        }
        // The table is put back for the case that follows, which needs a complete sheet.
        if (!c.sheet) drive.write("LDATA/FRONTBIT.TAB", {0, 0, 0, 0, 1, 1});
    }
    frontend_free_graphics();
}

} // namespace
