// The side panel through the GUI core over the library's mouse on the headless driver: a
// click on each tab's item puts its packet action into the local packet and sets the tab's
// last chosen item; disabled items do nothing; the hover records (the kinds of rooms, traps,
// doors and creatures); the creature kind list with the worker kind first and its scrolling;
// the event buttons and their settling, heard only for the local dungeon.
#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/fabric/event.h"
#include "game/interface/gui.h"
#include "game/interface/newgui.h"
#include "game/interface/panel.h"
#include "game/interface/sndheap.h"
#include "game/interface/sound.h"
#include "game/interface/sound3d.h"
#include "library/dos/memory.h"
#include "tests/game/interface/gui_fixture.h"
#include "tests/library/sound/sound_fixture.h"
#include "tests/packed_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Points of the panel's buttons (units; every panel menu lies at (0, 0)).
struct PanelPoint {
    s32 x, y;
};
// Menu 1's tab t (0 information, 1 rooms, 2 powers, 3 workshop, 4 creatures).
PanelPoint panel_tab_point(int t) {
    // Tabs lie side by side 28 units apart and the point is the middle of one, so the workshop
    // tab, t = 3, gives x = 28 * 3 + 14 = 98.
    return {28 * t + 14, 170};
}
// Cell (u, v) of the rooms, powers and workshop grid.
PanelPoint panel_cell(int u, int v) {
    // Columns are 32 units apart and rows 38, with u counting to the right and v downwards: cell
    // (3, 3), the selling button on both the rooms and the workshop tab, is at (118, 374).
    return {22 + 32 * u, 260 + 38 * v};
}
// Event button e of menu 1.
PanelPoint panel_event_point(int e) {
    // Slots are stacked upwards: slot 0 is the lowest at y = 375 and slot 1 is above it at y =
    // 345, so an event that moves to a lower slot falls on the screen.
    return {150, 375 - 30 * e};
}

// The order must follow the tab numbers of panel_tab_point: none takes the value 0, so open_tab
// gets the number t by subtracting one.
enum class PanelTab { none, information, rooms, powers, workshop, creatures };

// Fixture for the tests that work through the mouse. Player 0 is the local one, menu 1 is open,
// and a test usually changes the dungeon, runs a frame so that the buttons take the change in,
// clicks, and then reads the local packet. Packets are not applied unless a test does so itself.
class SidePanel : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        gui_fixture::screen_and_mouse_up(work);
        // A failed ASSERT in the helper returns only from the helper, so without this check the
        // set-up would carry on with no screen or mouse.
        if (HasFatalFailure()) return;
        my_player_number = 0;
        // Players 0 and 1 are in the game and the rest stay zeroed; the alliance cases need both a
        // player who can be asked and one who is not there.
        for (u8 n = 0; n < 2; ++n) {
            Player* p = player_get(n);
            p->player_flags = PLF_IN_USE;
            p->player_number = n;
            p->player_kind = 1;
            p->packet_slot = n;
        }
        Player* local = player_get(0);
        // The view starts at x = 140, right of the panel, and is 500 x 400. The place of the yes
        // button in the question test is worked out from these three numbers, so they have to
        // change together.
        local->view_width = 500;
        local->view_height = 400;
        local->view_x = 140;
        local->work_state = 1;
        game.operation_flags |= GOF_SIDE_PANEL;
        // The reset comes before menu 1 is opened, as it would otherwise take the new menu away
        // again. The frame at the end lets the panel settle before the test's first click.
        gui_reset_all();
        report_error_reset();
        gui_open_menu_id(1);
        frame();
    }
    void TearDown() override {
        gui_fixture::screen_and_mouse_down();
        std::memset(&game, 0, sizeof game);
    }

    static Dungeon* dungeon() { return dungeon_get(0); }
    static void point(PanelPoint p) { gui_fixture::point(p.x, p.y); }
    static void press(int b, bool down) { gui_fixture::mouse_button(b, down); }
    // One frame of the game's GUI: the mouse edges, the input, the drawing.
    static u8 frame() {
        // The order matters: the button edges are gathered first so that the input step can act on
        // them, and the drawing comes last so that it shows what the input changed.
        gui_update_mouse_buttons();
        const u8 acted = gui_process_mouse(1);
        gui_draw_all();
        return acted;
    }
    // A click (press and release in one frame) of the left (0) or right (1) button at p.
    static void click(PanelPoint p, int b = 0) {
        // The pointer is moved and given a frame of its own, so that the button under it is known
        // before the press arrives. Press and release then both fall into the second frame.
        point(p);
        frame();
        press(b, true);
        press(b, false);
        frame();
    }
    // A press held over one frame, then its release: what a repeat button needs to act once.
    static void click_held(PanelPoint p) {
        // Three frames pass: the pointer arrives, the button is seen held, the release is seen.
        // One call moves the creature list by one entry, which the scrolling test relies on.
        point(p);
        frame();
        press(0, true);
        frame();
        press(0, false);
        frame();
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // With none, whatever tab is open stays open. Otherwise one more frame follows the click, so
    // that the buttons of the newly opened menu have been updated before a test looks at them.
    static void open_tab(PanelTab tab) {
        if (tab == PanelTab::none) return;
        click(panel_tab_point(int(tab) - 1));
        frame();
    }
    // The live button of an open menu by its template index.
    static GuiButton* live(s32 menu, int template_index) {
        // Buttons of one menu are told apart from the others in the shared array by their menu
        // slot. The template index is found by counting, which holds as long as a menu's buttons
        // stand in the array in template order. The pointer means this button only while its menu
        // stays open.
        const s32 slot = gui_find_open_menu(menu);
        // The count goes up only for a button that is in use and belongs to the menu, since the
        // earlier conditions cut the test short. With template_index 9 the tenth such button is
        // returned.
        int seen = 0;
        for (GuiButton& b : gui_active_buttons)
            if ((b.flags & GBF_IN_USE) && b.menu_slot == slot && seen++ == template_index) return &b;
        // The menu has fewer buttons than the index asks for.
        return nullptr;
    }
    static const Packet* packet() { return local_packet(); }

    std::vector<u8> work;
};

TEST_F(SidePanel, TheTabButtonsOpenTheirTabAndFollowTheFlags) {
    EXPECT_TRUE(panel_tab_flags[PANEL_TAB_ROOMS]) << "the rooms tab is chosen at the start";
    struct Case {
        PanelTab tab;
        s32 menu;
        // Index of the one entry of panel_tab_flags that should be set while this tab is open.
        u8 flag;
    };
    // Rooms comes last because the check on the lost player below expects menu 2 to be the one
    // still open.
    for (const Case& c : {Case{PanelTab::powers, 3, PANEL_TAB_POWERS}, Case{PanelTab::workshop, 4, PANEL_TAB_WORKSHOP},
                          Case{PanelTab::creatures, 5, PANEL_TAB_CREATURES},
                          Case{PanelTab::information, 7, PANEL_TAB_INFORMATION}, Case{PanelTab::rooms, 2, PANEL_TAB_ROOMS}}) {
        SCOPED_TRACE(c.menu);
        open_tab(c.tab);
        EXPECT_TRUE(gui_menu_is_open(c.menu));
        // The two are menu 1, opened by the fixture, and the menu of the current tab; a former tab
        // left open would make three.
        EXPECT_EQ(gui_menu_stack.count, 2) << "one tab menu at a time";
        // The whole array is compared, so a flag left set from the tab before fails as surely as a
        // missing one.
        for (u8 f = 0; f < PANEL_TABS_COUNT; ++f) EXPECT_EQ(panel_tab_flags[f], f == c.flag);
        EXPECT_EQ(v(game.gui_last_panel_tab), c.menu);
    }
    // A player who has lost cannot change tabs.
    player_get(0)->victory_state = VICTORY_LOST;
    open_tab(PanelTab::powers);
    EXPECT_TRUE(gui_menu_is_open(2));
    EXPECT_FALSE(gui_menu_is_open(3));
    // The keyboard presses tab buttons by id.
    player_get(0)->victory_state = VICTORY_PLAYING;
    // The tab buttons have to take in the changed victory state before one of them is pressed.
    frame();
    gui_press_button_by_id(4);
    frame();
    EXPECT_TRUE(gui_menu_is_open(4));
    EXPECT_TRUE(panel_tab_flags[PANEL_TAB_WORKSHOP]);
}

// Each case: the tab, the world the click meets, the click, and what the local packet and the
// tab's last chosen item hold afterwards (want_action 0: nothing is sent).
struct PanelChoiceCase {
    const char* what;
    PanelTab tab;
    // Run on an emptied dungeon after the tab is open, so it names just what the case needs and
    // nothing carries over from the case before.
    std::function<void()> world;
    PanelPoint at;
    int mouse_button;
    u8 want_action;
    // With action 36 the first parameter is the work state to enter and the second the kind, if
    // there is one: a lair gives 2 and 14, possess gives 11 and 0.
    u16 want_p1, want_p2;
    PanelChosenItem Game::*record; // null: no record to look at
    // Compared only when record is set, which is why cases without a record leave it empty.
    PanelChosenItem want_chosen;
};

TEST_F(SidePanel, AClickOnATabsItemSendsItsActionAndSetsTheLastChosenItem) {
    // Values that no case expects from a click. They differ from {0, 0, 0} too, because the
    // selling buttons do write zeros and that must not look like a record left alone.
    const PanelChosenItem unchanged{77, 88, 99};
    // To read a row, take the lair: room 14 is made available, the click goes to cell (1, 0) at
    // (54, 260), the packet must hold action 36 with 2 and 14, and last_chosen_room must become
    // item 14, sprite 51, tooltip 625.
    const PanelChoiceCase cases[] = {
        {"a buildable treasure room", PanelTab::rooms, [] { dungeon()->room_available[2] = 1; }, panel_cell(0, 0), 0, 36, 2,
         2, &Game::last_chosen_room, {2, 29, 615}},
        {"a buildable lair (second cell)", PanelTab::rooms, [] { dungeon()->room_available[14] = 1; }, panel_cell(1, 0), 0,
         36, 2, 14, &Game::last_chosen_room, {14, 51, 625}},
        {"a room kind not buildable does nothing", PanelTab::rooms, [] {}, panel_cell(0, 0), 0, 0, 0, 0,
         &Game::last_chosen_room, unchanged},
        {"the empty room slot does nothing", PanelTab::rooms, [] { dungeon()->room_available[0] = 1; }, panel_cell(2, 3),
         0, 0, 0, 0, &Game::last_chosen_room, unchanged},
        {"a right click on a room looks for one and chooses it", PanelTab::rooms, [] { dungeon()->room_available[3] = 1; },
         panel_cell(0, 1), 1, 0, 0, 0, &Game::last_chosen_room, {3, 31, 616}},
        {"selling rooms", PanelTab::rooms, [] {}, panel_cell(3, 3), 0, 36, 23, 0, &Game::last_chosen_room, {0, 0, 0}},
        {"the imp", PanelTab::powers, [] { dungeon()->power_available[2] = 1; }, panel_cell(1, 0), 0, 36, 24, 0,
         &Game::last_chosen_power, {2, 95, 648}},
        {"possess", PanelTab::powers, [] { dungeon()->power_available[18] = 1; }, panel_cell(0, 0), 0, 36, 11, 0,
         &Game::last_chosen_power, {18, 91, 647}},
        {"obey has its own action", PanelTab::powers, [] { dungeon()->power_available[3] = 1; }, panel_cell(0, 1), 0, 97,
         0, 0, &Game::last_chosen_power, {3, 394, 653}},
        {"call to arms chosen", PanelTab::powers, [] { dungeon()->power_available[6] = 1; }, panel_cell(1, 1), 0, 36, 6, 0,
         &Game::last_chosen_power, {6, 93, 650}},
        {"call to arms again cancels it", PanelTab::powers,
         [] {
             // The power has to be available for its button to react at all. Work state 6 is the
             // one the case before asks for, so here the power is already in hand and the same
             // click sends 89 in place of 36.
             dungeon()->power_available[6] = 1;
             player_get(0)->work_state = 6;
         },
         panel_cell(1, 1), 0, 89, 0, 0, &Game::last_chosen_power, {6, 93, 650}},
        {"sight again closes the eye", PanelTab::powers,
         [] {
             // Same pattern as call to arms: work state 8 makes the click send 114 in place of 36,
             // and the power is still recorded as the last chosen one.
             dungeon()->power_available[5] = 1;
             player_get(0)->work_state = 8;
         },
         panel_cell(2, 0), 0, 114, 0, 0, &Game::last_chosen_power, {5, 85, 649}},
        {"a right click chooses the power by its own action", PanelTab::powers, [] { dungeon()->power_available[2] = 1; },
         panel_cell(1, 0), 1, 106, 2, 0, &Game::last_chosen_power, {2, 95, 648}},
        {"a power not held does nothing", PanelTab::powers, [] {}, panel_cell(1, 0), 0, 0, 0, 0, &Game::last_chosen_power,
         unchanged},
        {"armageddon while one is under way does nothing", PanelTab::powers,
         [] {
             // The power is held and there is plenty of gold, so the start turn set below is the
             // only thing left that can keep the click from acting.
             dungeon()->power_available[19] = 1;
             dungeon()->gold_total = 100000;
             game.armageddon_start_turn = 5;
         },
         panel_cell(2, 3), 0, 0, 0, 0, &Game::last_chosen_power, unchanged},
        {"a boulder trap", PanelTab::workshop, [] { dungeon()->trap_available[1] = 1; }, panel_cell(0, 1), 0, 36, 16, 1,
         &Game::last_chosen_workshop, {1, 130, 584}},
        {"an alarm trap", PanelTab::workshop, [] { dungeon()->trap_available[2] = 1; }, panel_cell(0, 0), 0, 36, 16, 2,
         &Game::last_chosen_workshop, {2, 132, 585}},
        {"a braced door", PanelTab::workshop, [] { dungeon()->door_available[2] = 1; }, panel_cell(1, 2), 0, 36, 18, 2,
         &Game::last_chosen_workshop, {8, 144, 595}},
        {"a trap never made does nothing", PanelTab::workshop, [] { dungeon()->trap_made[1] = 3; }, panel_cell(0, 1), 0, 0,
         0, 0, &Game::last_chosen_workshop, unchanged},
        {"selling traps and doors", PanelTab::workshop, [] {}, panel_cell(3, 3), 0, 36, 23, 0, &Game::last_chosen_workshop,
         {0, 0, 0}},
        {"the query", PanelTab::information, [] {}, {70, 384}, 0, 36, 12, 0, nullptr, {}},
        {"imprisonment with a prison", PanelTab::information, [] { dungeon()->room_kind_first[4] = 3; }, {52, 203}, 0, 55,
         1, 0, nullptr, {}},
        {"imprisonment without a prison does nothing", PanelTab::information, [] {}, {52, 203}, 0, 0, 0, 0, nullptr, {}},
        {"fleeing", PanelTab::information, [] {}, {90, 203}, 0, 55, 2, 0, nullptr, {}},
        {"an alliance with player 1", PanelTab::information, [] {}, {69, 285 + 24}, 0, 118, 1, 0, nullptr, {}},
        {"no alliance with oneself", PanelTab::information, [] {}, {69, 285}, 0, 0, 0, 0, nullptr, {}},
        {"no alliance with a player not in the game", PanelTab::information, [] {}, {69, 285 + 48}, 0, 0, 0, 0, nullptr,
         {}},
        {"the mini-map zoom halved", PanelTab::none, [] { player_field_set_u16(player_get(0), PLAYER_OFFSET_MAP_ZOOM, 256); },
         {127, 36}, 0, 28, 128, 0, nullptr, {}},
        {"the mini-map zoom at its least", PanelTab::none,
         [] { player_field_set_u16(player_get(0), PLAYER_OFFSET_MAP_ZOOM, 128); }, {127, 36}, 0, 0, 0, 0, nullptr, {}},
        {"the mini-map zoom doubled", PanelTab::none,
         [] { player_field_set_u16(player_get(0), PLAYER_OFFSET_MAP_ZOOM, 1024); }, {127, 100}, 0, 28, 2048, 0, nullptr, {}},
        {"the mini-map zoom at its most", PanelTab::none,
         [] { player_field_set_u16(player_get(0), PLAYER_OFFSET_MAP_ZOOM, 2048); }, {127, 100}, 0, 0, 0, 0, nullptr, {}},
        {"computer assistance", PanelTab::none, [] {}, {8, 104}, 0, 107, 0, 0, nullptr, {}},
        {"no assistance for a player who lost", PanelTab::none, [] { player_get(0)->victory_state = VICTORY_LOST; },
         {8, 104}, 0, 0, 0, 0, nullptr, {}},
    };
    for (const PanelChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Availability, gold and rooms of the case before are wiped here. The fields reset below
        // lie outside the dungeon and need resetting on their own; the map zoom is not reset, as
        // the cases that depend on it set it themselves.
        std::memset(dungeon(), 0, sizeof(Dungeon));
        Player* local = player_get(0);
        local->work_state = 1;
        local->victory_state = VICTORY_PLAYING;
        game.armageddon_start_turn = 0;
        game.last_chosen_room = game.last_chosen_power = game.last_chosen_workshop = unchanged;
        open_tab(c.tab);
        // The world is changed with the tab already open, so the frame after it is needed for the
        // buttons to see what is now available.
        c.world();
        frame();
        // Clearing comes after the tab has been opened and right before the click, so what the
        // packet holds afterwards can only come from that click.
        packets_clear();
        click(c.at, c.mouse_button);
        EXPECT_EQ(packet()->action, c.want_action);
        EXPECT_EQ(v(packet()->param1), c.want_p1);
        EXPECT_EQ(v(packet()->param2), c.want_p2);
        // The record is checked for clicks that do nothing as well, against the values put in
        // above.
        if (c.record) {
            const PanelChosenItem& got = game.*c.record;
            EXPECT_EQ(v(got.item), c.want_chosen.item);
            EXPECT_EQ(v(got.sprite), c.want_chosen.sprite);
            EXPECT_EQ(v(got.tooltip), c.want_chosen.tooltip);
        }
        // Ends on the rooms tab, so that the cases which open no tab start from the same panel
        // whichever case ran before them.
        open_tab(PanelTab::rooms);
    }
}

// The packet the panel sends is the one the game applies: choosing possess puts the local
// player into work state 11, the one that takes direct control, once its packet is processed.
TEST_F(SidePanel, ChoosingPossessPutsThePlayerIntoItsWorkStateThroughThePacket) {
    std::memset(dungeon(), 0, sizeof(Dungeon));
    dungeon()->power_available[18] = 1;
    Player* local = player_get(0);
    // Starting from another state makes sure that the 11 at the end comes from the packet.
    local->work_state = 1;
    open_tab(PanelTab::powers);
    frame();
    packets_clear();
    click(panel_cell(0, 0), 0);
    // Both checks are fatal, as processing some other packet would tell nothing about possess.
    ASSERT_EQ(packet()->action, 36);
    ASSERT_EQ(v(packet()->param1), 11);
    // Applies the local player's packet directly, without running a game turn.
    packet_process_player(local);
    EXPECT_EQ(v(local->work_state), 11);
}

TEST_F(SidePanel, TheInfoBoxShowsTheLastChosenItemWhileItIsOffered) {
    dungeon()->room_available[2] = 1;
    open_tab(PanelTab::rooms);
    click(panel_cell(0, 0));
    // The click only sets the record; the box takes its item, sprite and tooltip from there when
    // the next frame updates it.
    frame();
    const GuiButton* info = live(2, 16);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->data, 2u);
    EXPECT_EQ(info->sprite, 29);
    EXPECT_EQ(info->tooltip, 615);
    EXPECT_TRUE(info->flags & GBF_ENABLED);
    // Only the offer is withdrawn and last_chosen_room is left as it was, so the box must look at
    // the dungeon again on each frame.
    dungeon()->room_available[2] = 0;
    frame();
    EXPECT_FALSE(info->flags & GBF_ENABLED);
    EXPECT_TRUE(u16(info->param) & GUI_PARAM_NO_TOOLTIP);
    // A saved record naming no kind of the tab (outside input) shows nothing.
    for (s32 bad : {-1, 7, 17, 1000000}) {
        SCOPED_TRACE(bad);
        // Only the item is overwritten; sprite 29 and tooltip 615 stay in the record. A sprite of
        // 0 on the box therefore shows that the item number is checked before the rest is used.
        game.last_chosen_room.item = bad;
        frame();
        EXPECT_EQ(info->data, 0u);
        EXPECT_EQ(info->sprite, 0);
        EXPECT_FALSE(info->flags & GBF_ENABLED);
    }
}

TEST_F(SidePanel, TheQuestionsOfHoldAudienceAndArmageddonNeedMoreGoldThanTheCost) {
    struct Case {
        const char* what;
        s32 power;
        PanelPoint at;
        s32 gold;
        // Id of the menu that asks the question.
        s32 question; // 0 none
        // Expected only after yes has been clicked; up to then the packet must stay empty.
        u8 want_action;
    };
    const Case cases[] = {
        {"hold audience with gold to spare", 9, panel_cell(3, 1), 501, 17, 41},
        {"hold audience with gold equal to its cost", 9, panel_cell(3, 1), 500, 0, 0},
        {"armageddon with gold to spare", 19, panel_cell(2, 3), 501, 30, 98},
        {"armageddon with gold equal to its cost", 19, panel_cell(2, 3), 500, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(dungeon(), 0, sizeof(Dungeon));
        // Emptied so that finding the power in the record proves that this click chose it, even
        // where no question follows.
        game.last_chosen_power = PanelChosenItem{};
        dungeon()->power_available[c.power] = 1;
        dungeon()->gold_total = c.gold;
        // The comparison is strict: against a cost of 500, gold of 501 brings up the question and
        // gold of exactly 500 does not.
        game.magic_stats[c.power].cost[0] = 500;
        open_tab(PanelTab::powers);
        packets_clear();
        click(c.at);
        EXPECT_EQ(v(game.last_chosen_power.item), c.power) << "the power is chosen in every case";
        EXPECT_EQ(gui_menu_is_open(17), c.question == 17);
        EXPECT_EQ(gui_menu_is_open(30), c.question == 30);
        EXPECT_EQ(packet()->action, 0) << "nothing is sent before the question's answer";
        if (c.question != 0) {
            // The question is given six frames to open. Its yes button is then clicked at (418,
            // 200): the view's middle is x = 390, the left edge 100 less at 290, plus 118 to the
            // button and 10 into it; upwards it is 200 - 58 - 10 = 132, then 58 + 10 down again.
            for (int i = 0; i < 6; ++i) frame();
            // The yes button of the 200 x 116 question centred in the view right of the panel.
            click({140 + 250 - 100 + 118 + 10, 200 - 58 - 10 + 58 + 10});
            EXPECT_EQ(packet()->action, c.want_action);
            frames(6);
            EXPECT_FALSE(gui_menu_is_open(c.question)) << "the answer closes the question";
        }
    }
    // While the dungeon holds an audience the power is not offered.
    dungeon()->power_available[9] = 1;
    // Gold is far above the cost of 500 and the power is available, so the running audience alone
    // has to stop the question.
    dungeon()->hold_audience_active = 100;
    dungeon()->gold_total = 5000;
    frame();
    packets_clear();
    click(panel_cell(3, 1));
    EXPECT_FALSE(gui_menu_is_open(17));
}

TEST_F(SidePanel, TheHoverRecordsNameTheKindUnderThePointerForOneFrame) {
    struct Case {
        const char* what;
        PanelTab tab;
        PanelPoint at;
        // 255 stands for no kind. All four are checked in each case, so a record that kept its
        // value from the case before would show.
        u8 want_room, want_trap, want_door, want_creature;
    };
    // The creatures tab lists the worker kind and kind 8 (rows 0 and 1); a kind icon's hit box
    // lies 22 units below its picture.
    dungeon()->creature_kind_count[8] = 2;
    const Case cases[] = {
        {"a room button", PanelTab::rooms, panel_cell(3, 0), 6, 255, 255, 255},
        {"a room button not buildable still names its kind", PanelTab::rooms, panel_cell(0, 2), 4, 255, 255, 255},
        {"a trap button", PanelTab::workshop, panel_cell(3, 0), 255, 6, 255, 255},
        {"a door button", PanelTab::workshop, panel_cell(3, 2), 255, 255, 4, 255},
        {"the worker's icon, no worker yet", PanelTab::creatures, {10, 228}, 255, 255, 255, 23},
        {"the second row's icon", PanelTab::creatures, {10, 252}, 255, 255, 255, 8},
        {"a row's job count is no kind icon", PanelTab::creatures, {40, 252}, 255, 255, 255, 255},
        {"the third row, past the list", PanelTab::creatures, {10, 276}, 255, 255, 255, 255},
        {"the view", PanelTab::workshop, {400, 200}, 255, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_tab(c.tab);
        // Pointing is enough, no button is pressed. The rows of the creature list are 24 units
        // apart, at y = 228, 252 and 276.
        point(c.at);
        frame();
        EXPECT_EQ(gui_room_kind_hovered, c.want_room);
        EXPECT_EQ(gui_trap_kind_hovered, c.want_trap);
        EXPECT_EQ(gui_door_kind_hovered, c.want_door);
        EXPECT_EQ(gui_creature_kind_hovered, c.want_creature);
    }
}

TEST_F(SidePanel, TheCreatureKindListKeepsTheWorkerFirstAndScrolls) {
    // This table is not part of game, so the clearing in TearDown does not undo the change; the
    // old icon is kept and put back at the end of the test.
    const u16 icon_before = creature_graphics[3][20];
    creature_graphics[3][20] = 401;
    open_tab(PanelTab::creatures);
    ASSERT_TRUE(gui_menu_is_open(5));
    // Reads the list afresh at every call, as its content changes from frame to frame.
    const auto kinds = [] {
        std::vector<s32> out;
        for (s32 i = 0; i < creature_kind_list_count(); ++i) out.push_back(creature_kind_list_kind(i));
        return out;
    };
    EXPECT_EQ(kinds(), (std::vector<s32>{23}));
    // In menu 5, buttons 3 and 4 are the scroll buttons, 5 is the icon of row 0 and 9 that of row
    // 1, with the row's job counts following the icon.
    GuiButton* worker_icon = live(5, 5);
    EXPECT_TRUE(worker_icon->flags & GBF_VISIBLE) << "row 0 always shows the worker kind";
    EXPECT_FALSE(worker_icon->flags & GBF_ENABLED) << "no workers yet";
    EXPECT_FALSE(live(5, 9)->flags & GBF_VISIBLE) << "row 1 lies past the list";

    // Kinds join in the order of their kind numbers the first frame they are counted, and
    // leave (the worker kind never) when their count falls to 0.
    dungeon()->worker_count = 2;
    // Set in the order 8, 3, 5 but first seen in the same frame, so they are listed as 3, 5, 8.
    for (u8 kind : {8, 3, 5}) dungeon()->creature_kind_count[kind] = 1;
    frame();
    EXPECT_EQ(kinds(), (std::vector<s32>{23, 3, 5, 8}));
    EXPECT_TRUE(worker_icon->flags & GBF_ENABLED);
    EXPECT_EQ(live(5, 9)->sprite, 401) << "the kind's panel icon";
    EXPECT_TRUE(live(5, 10)->flags & GBF_VISIBLE) << "the row's job counts follow it";
    dungeon()->creature_kind_count[5] = 0;
    // Newcomers go to the end of the list and are not sorted in among the older entries: with 5
    // gone and 1 new, 23, 3, 5, 8 becomes 23, 3, 8, 1.
    dungeon()->creature_kind_count[1] = 1;
    frame();
    EXPECT_EQ(kinds(), (std::vector<s32>{23, 3, 8, 1}));

    // The scroll buttons show from the seventh entry on.
    GuiButton* up = live(5, 3);
    GuiButton* down = live(5, 4);
    // With these two the list is 23, 3, 8, 1, 10, 12, which just fills the six rows and leaves
    // nothing to scroll.
    for (u8 kind : {10, 12}) dungeon()->creature_kind_count[kind] = 1;
    frame();
    ASSERT_EQ(creature_kind_list_count(), 6);
    EXPECT_FALSE(down->flags & GBF_VISIBLE);
    EXPECT_FALSE(up->flags & GBF_VISIBLE);
    dungeon()->creature_kind_count[14] = 1;
    dungeon()->creature_kind_count[16] = 1;
    frame();
    ASSERT_EQ(creature_kind_list_count(), 8);
    EXPECT_TRUE(down->flags & GBF_VISIBLE);
    EXPECT_TRUE(down->flags & GBF_ENABLED);
    // The list still stands at its top, so there is nothing to go back to.
    EXPECT_FALSE(up->flags & GBF_ENABLED);

    // Scrolling down moves the rows below the worker; it stops once the last entry is shown.
    std::vector<s32> scrolls, row1;
    // Eight entries in six rows allow a scroll of at most 8 - 6 = 2, so the third click changes
    // nothing. Below the worker, row r shows entry r + scroll: row 1 shows entry 2, kind 8, after
    // one click and entry 3, kind 1, after two.
    for (int i = 0; i < 3; ++i) {
        click_held({15, 376});
        scrolls.push_back(creature_kind_list_scroll());
        row1.push_back(creature_row_kind(1));
    }
    EXPECT_EQ(scrolls, (std::vector<s32>{1, 2, 2}));
    EXPECT_EQ(row1, (std::vector<s32>{8, 1, 1}));
    EXPECT_EQ(creature_row_kind(0), 23);
    // The last row at scroll 2 shows entry 5 + 2 = 7, the end of the list.
    EXPECT_EQ(creature_row_kind(5), 16);
    EXPECT_FALSE(down->flags & GBF_ENABLED);
    EXPECT_TRUE(up->flags & GBF_ENABLED);
    click_held({15, 204});
    EXPECT_EQ(creature_kind_list_scroll(), 1);
    // A kind's row disables while it has no creatures, and the list drops it on the next frame.
    dungeon()->creature_kind_count[14] = 0;
    frame();
    EXPECT_EQ(creature_kind_list_count(), 7);
    creature_graphics[3][20] = icon_before;
}

TEST_F(SidePanel, EventButtonsOpenRemoveAndCloseTheirEvents) {
    Event& event = game.events[5];
    event.event_flags = EvF_IN_USE;
    event.index = 5;
    event.kind = EvK_PAY_DAY;
    // A button slot holds the number of an event in game.events.
    dungeon()->event_buttons[0] = 5;
    dungeon()->event_buttons[1] = 200; // a number past the event table (a bad saved game)
    frame();
    // Buttons 10 and 11 of menu 1 belong to event slots 0 and 1.
    const GuiButton* first = live(1, 10);
    EXPECT_EQ(first->sprite, s16(event_kind_info[EvK_PAY_DAY].sprite));
    EXPECT_EQ(first->tooltip, s16(event_kind_info[EvK_PAY_DAY].name_text));
    EXPECT_TRUE(first->flags & GBF_ENABLED);
    EXPECT_TRUE(u16(live(1, 11)->param) & GUI_PARAM_NO_POINTER) << "the bad number is an empty slot";
    struct Case {
        const char* what;
        int slot, mouse_button;
        // Event whose message is already showing before the click, 0 for none. It decides between
        // the two left clicks: opening sends 115 with the event's number, closing sends 116 with
        // no number.
        u8 open_event;
        u8 want_action;
        u16 want_p1;
    };
    const Case cases[] = {
        {"a left click opens the event's message", 0, 0, 0, 115, 5},
        {"a right click removes the event", 0, 1, 0, 92, 5},
        {"a left click on the shown event closes its message", 0, 0, 5, 116, 0},
        {"an empty slot takes no click", 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written directly, because this test never applies the packets that would otherwise
        // change it.
        dungeon()->open_event = c.open_event;
        frame();
        packets_clear();
        click(panel_event_point(c.slot), c.mouse_button);
        EXPECT_EQ(packet()->action, c.want_action);
        EXPECT_EQ(v(packet()->param1), c.want_p1);
    }
    frames(6);
    EXPECT_FALSE(gui_menu_is_open(16)) << "closing the message closes its bar";
    // A battle with a target flashes its button on odd turns.
    event.kind = EvK_BATTLE;
    // The flashing needs a target as well as the battle kind. On turn 3 the sprite is the kind's
    // own plus 2, on turn 4 the plain one again.
    event.target = 12;
    dungeon()->open_event = 0;
    game.GameTurn = 3;
    frame();
    EXPECT_EQ(first->sprite, s16(event_kind_info[EvK_BATTLE].sprite + 2));
    game.GameTurn = 4;
    frame();
    EXPECT_EQ(first->sprite, s16(event_kind_info[EvK_BATTLE].sprite));
}

// The settling of the event buttons with the game's sound on: the landing is heard.
class SidePanelEventSound : public sound_fixture::SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        std::memset(&game, 0, sizeof game);
        // Both files have to be in place before the banks are loaded from them further down.
        write_bytes(sound / "SOUND.DAT", sound_fixture::sound_dat(images(200, 220), {2}));
        write_bytes(sound / "SPEECH.DAT", sound_fixture::sound_dat(images(4, 220), {2}));
        SoundSettings s = settings();
        sound_init(s);
        // Without a sound device set up no landing could be logged, and counts of zero would say
        // nothing.
        ASSERT_TRUE(sound_is_installed());
        platform::audio_follow_clock(false);
        const u32 size = 16u << 20;
        // 16 MiB for the two banks, owned by the fixture and given back in TearDown.
        area = static_cast<u8*>(ZtMemoryAlloc(size));
        ASSERT_NE(area, nullptr);
        ASSERT_EQ(sound_banks_load(area, size, "SOUND\\SOUND.DAT", "SOUND\\SPEECH.DAT", 1622), 1);
        sound3d_init();
        // The switch lies outside game, so it is saved here and restored by hand; it must be 0 for
        // the landings to be heard.
        saved_sound_disabled = sound_disabled;
        sound_disabled = 0;
        my_player_number = 0;
        player_get(0)->player_flags = PLF_IN_USE;
        game_sound_reset();
    }
    void TearDown() override {
        sound3d_init();
        sound_disabled = saved_sound_disabled;
        // The banks are closed before their memory is freed, as they were loaded into it.
        sound_banks_close();
        ZtMemoryFree(area);
        std::memset(&game, 0, sizeof game);
        SoundTest::TearDown();
    }
    u8* area = nullptr;
    u32 saved_sound_disabled = 0;
};

TEST_F(SidePanelEventSound, AFallingEventIsHeardWhenItComesToRestOnTheLocalDungeon) {
    struct Case {
        const char* what;
        int dungeon;
        int from_slot;
        int occupied_slot; // -1 none
        // Its length is also the number of steps the case runs.
        std::vector<int> want_slots; // the event's slot after each step
        // A running total, so a landing heard once stays at 1 in the later steps and a second
        // sound for the same landing would show as 2.
        std::vector<int> want_heard; // landings heard after each step
    };
    // The event drops one slot a step and is heard in the very step that brings it to its last
    // place: from slot 3 it goes 2, 1, 0 and sounds on the third step, or stops at 1 and sounds on
    // the second when slot 0 is taken.
    const Case cases[] = {
        {"falls to slot 0", 0, 3, -1, {2, 1, 0, 0}, {0, 0, 1, 1}},
        {"falls onto another button", 0, 3, 0, {2, 1, 1}, {0, 1, 1}},
        {"another player's dungeon is not heard", 1, 2, -1, {1, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dungeon* d = dungeon_get(u32(c.dungeon));
        std::memset(d, 0, sizeof *d);
        Event& falling = game.events[7];
        falling.event_flags = EvF_IN_USE;
        falling.index = 7;
        // Marks the event as still falling; settling clears it.
        falling.is_new = 1;
        d->event_buttons[c.from_slot] = 7;
        if (c.occupied_slot >= 0) {
            // This event keeps is_new at 0, so it counts as already at rest and adds no landing of
            // its own.
            game.events[8].event_flags = EvF_IN_USE;
            d->event_buttons[c.occupied_slot] = 8;
        }
        // The log runs on through the cases, so only the difference from this count belongs to the
        // current one.
        const int heard_before = count_logged("interface effect 175");
        for (size_t step = 0; step < c.want_slots.size(); ++step) {
            event_buttons_settle_step(d);
            // Stays -1 if the event is in no slot, which fails the check, so an event lost on the
            // way down is noticed.
            int slot = -1;
            for (int s = 0; s < EVENT_BUTTONS_COUNT; ++s)
                if (d->event_buttons[s] == 7) slot = s;
            EXPECT_EQ(slot, c.want_slots[step]) << "step " << step;
            EXPECT_EQ(count_logged("interface effect 175") - heard_before, c.want_heard[step]) << "step " << step;
        }
        // Holds for the other player's dungeon too: its event settles in the same way, only in
        // silence.
        EXPECT_EQ(v(falling.is_new), 0) << "it has come to rest";
    }
}

} // namespace
