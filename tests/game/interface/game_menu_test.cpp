// The game menu's dialogs on the built-in level 1: the options and sound options change the
// settings, which reach SETTINGS.DAT and come back through the settings reader; bytes of a
// settings file out of their ranges are bounded by the reader; the dialogs' buttons are
// enabled as the game's state says; and a game saved from the save dialog and loaded from the
// load dialog is the record it was at the save, the game paused while a dialog is open and
// resumed when it closes, however it closes; the text dialog waits while a dialog pauses the
// game.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/save.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "game/interface/event_panel.h"
#include "game/interface/game_menu.h"
#include "game/interface/gui.h"
#include "game/interface/gui_routines.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

// The record as bytes, the bytes only this machine holds cleared.
Bytes game_menu_record_masked() {
    const u8* p = reinterpret_cast<const u8*>(&game);
    Bytes b(p, p + sizeof game);
    game_record_clear_local(b.data());
    return b;
}

long game_menu_first_difference(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return -1;
}

class GameMenu : public level_start::LevelOneTest {
  protected:
    GameMenu() : LevelOneTest("gamemenu") {}
    void SetUp() override {
        LevelOneTest::SetUp();
        if (HasFatalFailure()) return;
        saved_text_ = game_texts[GAME_MENU_TEXT_EMPTY_SLOT];
        game_texts[GAME_MENU_TEXT_EMPTY_SLOT] = "Empty Slot";
        game_settings = default_settings;
        gui_reset_all();
        report_error_reset();
    }
    void TearDown() override {
        gui_reset_all();
        game_texts[GAME_MENU_TEXT_EMPTY_SLOT] = saved_text_;
        LevelOneTest::TearDown();
    }

    fs::path save_folder() const { return root_ / "C" / "VORLAK" / "SAVE"; }
    Bytes file(const std::string& name) const {
        std::ifstream in(save_folder() / name, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Opens menu n as the GUI does (its create routine runs); its slot.
    static s32 open(s32 n) {
        const u8 slot = gui_open_menu_id(n);
        EXPECT_NE(slot, 255) << "menu " << n;
        return slot;
    }
    // The live button of the slot whose left routine is `left` and whose param's low byte is
    // `param` (null when none).
    static GuiButton* button_of(s32 slot, GuiButtonRoutine left, s32 param = 0) {
        for (GuiButton& b : gui_active_buttons)
            if ((b.flags & GBF_IN_USE) && b.menu_slot == slot && b.left == left && (b.param & 0xFF) == param)
                return &b;
        return nullptr;
    }
    // A left click on a live button as the GUI core gives it: the press, then the release.
    static void click(GuiButton* button) {
        gui_button_press(button, 0);
        gui_button_release(button, 0);
    }
    // One turn of the game with the local packet as it stands.
    static void turn() {
        game_turn_update();
    }
    static const Packet& packet() { return *local_packet(); }

    const char* saved_text_ = nullptr;
};

// ---- Options and sound: the settings saved and read back ------------------------------------

struct OptionCase {
    const char* name;
    s32 menu;
    GuiButtonRoutine left;
    u16 knob;             // sliders: where the knob is dragged to (0..255); 0 for the others
    u8 action, param1;    // the packet action the click sends (0 none)
    u32 offset;           // the settings byte that changes
    u8 value;             // its value after the click and the packet's turn
};

const OptionCase kOptionCases[] = {
    // option 1 is a cycle button 0..4: from 4 (the default) it steps to 0
    {"lights", 13, option1_click, 0, 0, 0, offsetof(GameSettings, thing_lights), 0},
    // option 2 steps 3 -> 0
    {"view distance", 13, option2_click, 0, 0, 0, offsetof(GameSettings, sight_radius_index), 0},
    // option 4 steps 0 -> 1; the packet action sets the wall height and saves
    {"wall height", 13, option4_click, 0, 24, 1, offsetof(GameSettings, view_option_packet), 1},
    // option 5 steps the palette 0 -> 1 and sends it
    {"palette", 13, option5_click, 0, 27, 1, offsetof(GameSettings, palette_level), 1},
    // option 3 steps the settings byte itself 0 -> 1 and switches the view kind to 5 (which
    // turns option 4 off: last of the options)
    {"view kind", 13, option3_click, 0, 37, 5, offsetof(GameSettings, player_mode_option), 1},
    // the sliders: the knob's place gives 0..127
    {"sound volume", 14, sound_volume_click, 100, 0, 0, offsetof(GameSettings, sound_volume), 50},
    {"music volume", 14, music_volume_click, 66, 0, 0, offsetof(GameSettings, music_volume), 33},
};

TEST_F(GameMenu, EachOptionReachesTheSettingsFileAndTheReaderGivesItBack) {
    for (const OptionCase& c : kOptionCases) {
        SCOPED_TRACE(c.name);
        game_settings = default_settings;
        ASSERT_EQ(settings_save(), 1);
        gui_reset_all();
        std::memset(local_packet(), 0, sizeof(Packet));
        const s32 slot = open(c.menu);
        GuiButton* button = button_of(slot, c.left);
        ASSERT_NE(button, nullptr);
        if (button->kind == GUI_BUTTON_SLIDER) {
            // Dragged: each frame the GUI stores the knob's value and runs the routine.
            button->knob = c.knob;
            gui_slider_store(button);
            button->left(button);
        } else {
            click(button);
        }
        EXPECT_EQ(packet().action, c.action);
        if (c.action) {
            EXPECT_EQ(packet().param1, c.param1);
        }
        turn();
        // Closing the dialog saves the settings; the reader then gives back what was chosen.
        gui_close_menu_id(c.menu);
        const Bytes written = file("SETTINGS.DAT");
        ASSERT_EQ(written.size(), sizeof(GameSettings));
        EXPECT_EQ(written[c.offset], c.value);
        game_settings = default_settings;
        ASSERT_EQ(settings_load(), 1);
        EXPECT_EQ(reinterpret_cast<const u8*>(&game_settings)[c.offset], c.value);
    }
}

TEST_F(GameMenu, TheOptionsDialogShowsTheSettingsItOpensWith) {
    game_settings.thing_lights = 2;
    game_settings.sight_radius_index = 1;
    game_settings.options_menu_option = 0;
    game_settings.view_option_packet = 1;
    game_settings.palette_level = 3;
    open(13);
    const u8 expected[5] = {2, 1, 1, 3, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(options_menu_values[i], expected[i]) << "option byte " << i;
    game_settings.sound_volume = 64;
    game_settings.music_volume = 127;
    const s32 slot = open(14);
    EXPECT_EQ(sound_menu_volumes[0], 64);
    EXPECT_EQ(sound_menu_volumes[1], 127);
    const GuiButton* music = button_of(slot, music_volume_click);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->knob, 127 * 256 / 128) << "the knob follows the value";
}

// ---- Bad settings bytes ---------------------------------------------------------------------

struct BadByteCase {
    u32 offset;
    u8 value, expected;
};

const BadByteCase kBadByteCases[] = {
    {offsetof(GameSettings, view_detail), 4, 3},
    {offsetof(GameSettings, thing_lights), 200, 4},     // the nearest-lights list holds 4
    {offsetof(GameSettings, sight_radius_index), 4, 3}, // the view radius choices are 4
    {offsetof(GameSettings, sight_radius_index), 255, 3},
    {offsetof(GameSettings, player_mode_option), 7, 1},
    {offsetof(GameSettings, view_option_packet), 2, 1},
    {offsetof(GameSettings, sound_volume), 128, 127},
    {offsetof(GameSettings, music_volume), 255, 127},
    {offsetof(GameSettings, palette_level), 5, 4}, // the palette files are 0..4
    {offsetof(GameSettings, palette_level), 255, 4},
    // in range: kept as read, nothing reported
    {offsetof(GameSettings, thing_lights), 0, 0},
    {offsetof(GameSettings, palette_level), 4, 4},
};

TEST_F(GameMenu, TheSettingsReaderBoundsEveryByteThatChoosesFromATable) {
    for (const BadByteCase& c : kBadByteCases) {
        SCOPED_TRACE("byte " + std::to_string(c.offset) + " = " + std::to_string(c.value));
        GameSettings file_settings = default_settings;
        reinterpret_cast<u8*>(&file_settings)[c.offset] = c.value;
        fs::create_directories(save_folder());
        std::ofstream(save_folder() / "SETTINGS.DAT", std::ios::binary)
            .write(reinterpret_cast<const char*>(&file_settings), sizeof file_settings);
        report_error_reset();
        ASSERT_EQ(settings_load(), 1);
        EXPECT_EQ(reinterpret_cast<const u8*>(&game_settings)[c.offset], c.expected);
        EXPECT_EQ(report_error_count(), c.value == c.expected ? 0u : 1u);
        // The rest of the file is taken as it was.
        GameSettings rest = file_settings;
        reinterpret_cast<u8*>(&rest)[c.offset] = c.expected;
        EXPECT_EQ(std::memcmp(&rest, &game_settings, sizeof rest), 0);
        // The dialogs open on bounded values.
        open(13);
        EXPECT_LE(options_menu_values[0], 4);
        EXPECT_LE(options_menu_values[1], 3);
        EXPECT_LE(options_menu_values[3], 4);
        gui_reset_all();
    }
}

// ---- The dialogs' buttons -------------------------------------------------------------------

TEST_F(GameMenu, TheDialogsEnableTheirButtonsAsTheGameStands) {
    // Menu 8: load and save are off in a network game.
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network game" : "one-player game");
        gui_reset_all();
        game.game_flags = u8(network ? (game.game_flags | GNF_NETWORK) : (game.game_flags & ~GNF_NETWORK));
        const s32 slot = open(8);
        int seen = 0;
        for (const GuiButton& b : gui_active_buttons) {
            if (!(b.flags & GBF_IN_USE) || b.menu_slot != slot || b.maintain != save_load_button_maintain) continue;
            ++seen;
            EXPECT_EQ((b.flags & GBF_ENABLED) != 0, !network);
        }
        EXPECT_EQ(seen, 2);
    }
    game.game_flags = u8(game.game_flags & ~GNF_NETWORK);

    // Menu 11: a slot is enabled when the catalogue holds a game there; the labels show the
    // names, or the empty-slot text.
    u8 catalogue[SAVE_CATALOGUE_SIZE] = {};
    save_catalogue_slot(catalogue, 1)->used = 1;
    std::strcpy(save_catalogue_slot(catalogue, 1)->name, "Northern Wall");
    save_catalogue_slot(catalogue, 6)->used = 1;
    std::strcpy(save_catalogue_slot(catalogue, 6)->name, "ABCDEFGHIJKLMN");
    ASSERT_EQ(save_catalogue_save(catalogue), 1);
    gui_reset_all();
    const s32 load = open(11);
    for (s32 s = 0; s < 8; ++s) {
        SCOPED_TRACE("slot " + std::to_string(s));
        GuiButton* b = button_of(load, load_slot_click, s);
        ASSERT_NE(b, nullptr);
        const bool used = s == 1 || s == 6;
        EXPECT_EQ((b->flags & GBF_ENABLED) != 0, used);
        EXPECT_STREQ(save_slot_labels[s], s == 1 ? "Northern Wall" : s == 6 ? "ABCDEFGHIJKLMN" : "Empty Slot");
        EXPECT_EQ(save_slot_labels[s][GUI_SLOT_LABEL_SIZE - 1], '\0');
    }

    // Menu 13: option 4 is off while the local player looks through view kind 5.
    for (const u8 kind : {u8(2), u8(5)}) {
        gui_reset_all();
        player_get(my_player_number)->view_kind = kind;
        const s32 slot = open(13);
        const GuiButton* b = button_of(slot, option4_click);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ((b->flags & GBF_ENABLED) != 0, kind != 5) << "view kind " << int(kind);
    }
}

struct AssistCase {
    u8 flags[4];
    u16 choice;
    u32 reports;
};

TEST_F(GameMenu, TheAssistanceChoiceSendsTheFirstSetFlag) {
    const AssistCase cases[] = {
        {{1, 0, 0, 0}, 1, 0}, {{0, 0, 1, 0}, 3, 0}, {{0, 1, 0, 1}, 2, 0}, {{0, 0, 0, 1}, 4, 0},
        {{0, 0, 0, 0}, 1, 1}, // none set: reported, the first choice
    };
    for (const AssistCase& c : cases) {
        report_error_reset();
        std::memcpy(computer_assist_flags, c.flags, sizeof c.flags);
        autopilot_choice_click(nullptr);
        EXPECT_EQ(packet().action, 109);
        EXPECT_EQ(packet().param1, c.choice);
        EXPECT_EQ(report_error_count(), c.reports);
    }
    EXPECT_NE(std::strstr(report_error_last(), "ILLEGAL AUTOPILOT TYPE"), nullptr) << report_error_last();
    std::memcpy(computer_assist_flags, AssistCase{{1, 0, 0, 0}, 1, 0}.flags, 4);
}

// ---- Saving and loading ---------------------------------------------------------------------

TEST_F(GameMenu, AGameSavedFromTheDialogIsLoadedBackAsItWasSaved) {
    for (int t = 0; t < 30; ++t) turn();
    // The save dialog pauses the game from its opening.
    const s32 save = open(12);
    EXPECT_EQ(packet().action, 82);
    EXPECT_EQ(packet().param1, 1);
    EXPECT_EQ(game_menu_holds_pause(), 1);
    turn();
    EXPECT_TRUE(game.operation_flags & GOF_PAUSED);
    const u32 paused_turn = game.GameTurn;
    turn();
    EXPECT_EQ(v(game.GameTurn), paused_turn) << "no turn is played while the dialog is open";

    // The player types a name over slot 3's label and ends it with Enter.
    GuiButton* slot3 = button_of(save, save_slot_click, 3);
    ASSERT_NE(slot3, nullptr);
    EXPECT_STREQ(save_slot_labels[3], "Empty Slot");
    std::strcpy(save_slot_labels[3], "Before raid");
    save_slot_click(slot3);
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    EXPECT_EQ(packet().action, 22) << "the game resumes";
    EXPECT_EQ(game_menu_holds_pause(), 0);
    const Bytes at_save = game_menu_record_masked();
    const Bytes saved = file("GAME0003.SAV");
    ASSERT_EQ(saved.size(), sizeof(Game));
    Bytes saved_masked = saved;
    game_record_clear_local(saved_masked.data());
    EXPECT_EQ(game_menu_first_difference(saved_masked, at_save), -1) << "the file is the record at the save";
    const Bytes catalogue = file("SAVE.CAT");
    ASSERT_EQ(catalogue.size(), SAVE_CATALOGUE_SIZE);
    EXPECT_EQ(catalogue[3 * sizeof(SaveSlot)], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(catalogue.data() + 3 * sizeof(SaveSlot) + 2), "Before raid");

    // The game goes on and changes.
    gui_reset_all();
    for (int t = 0; t < 40; ++t) turn();
    EXPECT_EQ(game.operation_flags & GOF_PAUSED, 0);
    EXPECT_GT(v(game.GameTurn), paused_turn + 30);

    // The load dialog: slot 3 is enabled, shows the name, and its click loads the game back.
    // It is the only menu open, so the load's rebuilt side panel puts its game-menu button
    // where slot 3's button was.
    const s32 load = open(11);
    EXPECT_EQ(packet().action, 82);
    turn();
    GuiButton* load3 = button_of(load, load_slot_click, 3);
    ASSERT_NE(load3, nullptr);
    EXPECT_TRUE(load3->flags & GBF_ENABLED);
    EXPECT_STREQ(save_slot_labels[3], "Before raid");
    click(load3);
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
    // The packet asks for the resume; the record is otherwise the one at the save (the
    // packets in flight are this machine's and left out).
    const Bytes after_load = game_menu_record_masked();
    EXPECT_EQ(packet().action, 22);
    EXPECT_EQ(game_menu_first_difference(after_load, at_save), -1) << "the record after the load";
    // The load rebuilt the GUI: the dialog is gone, the side panel is back, and the button the
    // click released is not taken for another's (no menu opened or closed by it).
    EXPECT_FALSE(gui_menu_is_open(11));
    ASSERT_TRUE(gui_menu_is_open(1));
    EXPECT_EQ(gui_active_buttons[load3 - gui_active_buttons].menu_to_open, gui_menu_list[8])
        << "the released button's place holds the side panel's game-menu button";
    EXPECT_FALSE(gui_menu_is_open(8));
    turn();
    EXPECT_EQ(game.operation_flags & GOF_PAUSED, 0) << "the game resumed";
    EXPECT_EQ(v(game.GameTurn), paused_turn + 1);
}

TEST_F(GameMenu, TheEmptySlotTextSavesNothingAndEveryWayOutResumes) {
    for (int t = 0; t < 5; ++t) turn();
    // Saving into a slot whose label still reads the empty-slot text, in any letter case.
    for (const char* label : {"Empty Slot", "EMPTY SLOT", "empty slot"}) {
        SCOPED_TRACE(label);
        gui_reset_all();
        const s32 save = open(12);
        turn();
        GuiButton* slot5 = button_of(save, save_slot_click, 5);
        ASSERT_NE(slot5, nullptr);
        std::strcpy(save_slot_labels[5], label);
        save_slot_click(slot5);
        EXPECT_EQ(packet().action, 22);
        EXPECT_FALSE(fs::exists(save_folder() / "GAME0005.SAV"));
        turn();
        EXPECT_EQ(game.operation_flags & GOF_PAUSED, 0);
    }
    // A label typed to its end stays terminated.
    gui_reset_all();
    const s32 save = open(12);
    turn();
    GuiButton* slot0 = button_of(save, save_slot_click, 0);
    ASSERT_NE(slot0, nullptr);
    std::memset(save_slot_labels[0], 'W', GUI_SLOT_LABEL_SIZE);
    save_slot_click(slot0);
    turn();
    const Bytes catalogue = file("SAVE.CAT");
    ASSERT_EQ(catalogue.size(), SAVE_CATALOGUE_SIZE);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(catalogue.data() + 2)), std::string(SAVE_SLOT_NAME_SIZE - 1, 'W'));

    // Closing a load or save dialog without a slot (Escape, a right click: the dialogs are
    // closed by number) lifts its pause in a running game; closing another menu asks nothing.
    for (const s32 menu : {11, 12}) {
        SCOPED_TRACE("menu " + std::to_string(menu));
        gui_reset_all();
        open(menu);
        turn();
        ASSERT_TRUE(game.operation_flags & GOF_PAUSED);
        const u32 at = game.GameTurn;
        gui_close_menu_id(menu);
        EXPECT_EQ(packet().action, 82);
        EXPECT_EQ(packet().param1, 0);
        turn();
        EXPECT_EQ(game.operation_flags & GOF_PAUSED, 0);
        EXPECT_EQ(v(game.GameTurn), at + 1);
        std::memset(local_packet(), 0, sizeof(Packet));
        gui_close_menu_id(menu);
        gui_close_menu_id(13);
        EXPECT_EQ(packet().action, 0);
    }
    // A game the player had paused stays paused when the dialog closes without a slot.
    gui_reset_all();
    packet_set_action(local_packet(), 22, 0, 0);
    turn();
    ASSERT_TRUE(game.operation_flags & GOF_PAUSED);
    open(12);
    turn();
    gui_close_menu_id(12);
    EXPECT_EQ(packet().action, 82);
    EXPECT_EQ(packet().param1, 1);
    EXPECT_EQ(packet().param2, 0);
    turn();
    EXPECT_TRUE(game.operation_flags & GOF_PAUSED);
    EXPECT_FALSE(game.operation_flags & GOF_SECOND_PAUSE);
}

// The text dialog (menu 15) is not put over a load or save dialog while that holds the game
// paused; once the dialog has gone it opens with its text.
TEST_F(GameMenu, TheTextDialogWaitsForTheDialogThatPausesTheGame) {
    for (const s32 menu : {11, 12}) {
        SCOPED_TRACE("menu " + std::to_string(menu));
        gui_reset_all();
        open(menu);
        turn();
        ASSERT_TRUE(game_menu_holds_pause());
        open_text_dialog(GAME_MENU_TEXT_EMPTY_SLOT);
        EXPECT_FALSE(gui_menu_is_open(15));
        gui_close_menu_id(menu);
        turn();
        ASSERT_FALSE(game_menu_holds_pause());
        open_text_dialog(GAME_MENU_TEXT_EMPTY_SLOT);
        EXPECT_TRUE(gui_menu_is_open(15));
        EXPECT_STREQ(event_text_dialog_label(), "Empty Slot");
    }
    // A game the player paused himself shows the text.
    gui_reset_all();
    packet_set_action(local_packet(), 22, 0, 0);
    turn();
    ASSERT_TRUE(game.operation_flags & GOF_PAUSED);
    open_text_dialog(GAME_MENU_TEXT_EMPTY_SLOT);
    EXPECT_TRUE(gui_menu_is_open(15));
}

} // namespace
