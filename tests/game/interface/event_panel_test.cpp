// Event messages, the battle bar and the panel's visibility through the GUI's menus: which bar
// an event's message opens and what it says, how long an event lives while its message is
// open, the objective and information events the rules make (the same on every machine), the
// battle rows and their closing up, and which menus hide and come back with the side panel.
#include "game/interface/event_panel.h"

#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/event.h"
#include "game/fabric/object.h"
#include "game/fabric/room.h"
#include "game/interface/gui.h"
#include "game/interface/gui_draw.h"
#include "game/interface/gui_routines.h"
#include "game/interface/newgui.h"
#include "game/render/camera.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The texts the messages read (kept and given back by the fixture).
struct EventText {
    // Index into the global game_texts, whose entry the fixture swaps for the text beside it while
    // a test runs.
    s32 number;
    const char* text;
};
// Some of these are read in pairs: a new room event joins 677 with the room's name at 600 to give
// "New room:\n Library". Text 450 is the one information events ask for, with the target -450.
constexpr EventText kEventTexts[] = {
    {666, "Pay day"}, {677, "New room"}, {672, "Heart attacked"}, {600, "Library"}, {450, "Beware the gate"},
};

// The tests work on the global game, the menus and game_texts, so the fixture sets all three up
// before each test and puts the text pointers back after it. Player 0 is the local one; player 1
// stands for a keeper on another machine.
class EventMessages : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        for (const EventText& t : kEventTexts) {
            // The order of saving matters: TearDown gives the pointers back by position, walking
            // the same table.
            saved_.push_back(game_texts[t.number]);
            game_texts[t.number] = t.text;
        }
        // After the memset this would be 0, the local player's own number.
        game.neutral_player_number = 4;
        my_player_number = 0;
        for (u8 n = 0; n < 2; ++n) {
            Player* p = player_get(n);
            p->player_flags = PLF_IN_USE;
            p->player_number = n;
            p->player_kind = 1;
            p->packet_slot = n;
        }
        events_clear();
        game.operation_flags |= GOF_SIDE_PANEL;
        gui_reset_all();
        report_error_reset();
        game.GameTurn = 1000;
    }
    void TearDown() override {
        gui_reset_all();
        size_t i = 0;
        for (const EventText& t : kEventTexts) game_texts[t.number] = saved_[i++];
        std::memset(&game, 0, sizeof game);
    }
    // The menu is open and not closing.
    static bool shown(s32 menu) {
        // A menu that is closing can still hold its slot, so finding a slot is not enough; a
        // negative slot means the menu is not open at all.
        const s32 slot = gui_find_open_menu(menu);
        return slot >= 0 && gui_active_menus[slot].state != GUI_MENU_CLOSING;
    }
    // Looks only at the last report, so check it before anything else can report an error.
    static bool reported(const char* text) {
        return std::string(report_error_last()).find(text) != std::string::npos;
    }
    // Reads the text from the message window's state in game, which the next message changes. A
    // test that compares two messages has to copy the first into a std::string.
    static const char* message() { return reinterpret_cast<const TextScrollWindow*>(game.gui_message_state)->text; }
    // An event of the player, its number.
    static s32 event(s32 kind, s32 player, s32 target) {
        // Returns 0 when no event could be made, the same value open_event holds when no message
        // is open; callers that depend on the event check for it.
        const Event* e = event_create(256, 256, kind, player, target);
        return e ? e->index : 0;
    }
    // A creature thing n of the owner with its control record n.
    static void creature(u16 n, u8 owner) {
        // Thing and control record share the number n, which is what lets battle() look up a
        // control record by a thing number.
        Thing* t = thing_get(n);
        t->in_use_flags = TF_IN_USE;
        t->thing_class = TCls_Creature;
        t->owner = owner;
        t->index = n;
        t->model = 20;
        t->control_number = n;
        creature_control_get(n)->control_flags = CCF_IN_USE;
    }
    // Battle b of the creatures, chained in that order.
    static void battle(s32 b, std::initializer_list<u16> members) {
        // Links the members through battle_next in their control records. For {2, 1, 4},
        // first_member is 2, 2 leads to 1, 1 leads to 4, and last_member is 4. Call creature() for
        // each member first. Number 0 can't be a member, since a previous of 0 marks the start of
        // the chain.
        game.battles[b].member_count = s32(members.size());
        u16 previous = 0;
        for (u16 m : members) {
            if (previous == 0)
                game.battles[b].first_member = m;
            else
                creature_control_get(previous)->battle_next = m;
            creature_control_get(m)->battle_number = u16(b);
            previous = m;
        }
        game.battles[b].last_member = previous;
    }

    // The game_texts pointers as SetUp found them, in the order of kEventTexts.
    std::vector<const char*> saved_;
};

TEST_F(EventMessages, EachKindOpensItsBarWithItsText) {
    struct Case {
        const char* what;
        s32 kind, target;
        bool message_bar, battle_bar;
        const char* text;
    } const cases[] = {
        {"a heart attack opens the message bar", EvK_HEART_ATTACKED, 0, true, false, "Heart attacked"},
        {"a battle opens the battle bar", EvK_BATTLE, 0, false, true, nullptr},
        {"a new room names its room kind", EvK_NEW_ROOM_AVAILABLE, RoK_RESEARCH, true, false, "New room:\n Library"},
        {"pay day shows the wages", EvK_PAY_DAY, 250, true, false, "Pay day:\n 250"},
        {"information shows its text", EvK_INFORMATION, -450, true, false, "Beware the gate"},
    };
    // Menu 16 is the message bar and menu 34 the battle bar. Both are checked in each case, so an
    // event that opened the wrong bar, or both, would fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gui_reset_all();
        events_clear();
        const s32 n = event(c.kind, 0, c.target);
        ASSERT_NE(n, 0);
        open_event_message(0, n);
        EXPECT_EQ(game.dungeons[0].open_event, n);
        EXPECT_EQ(gui_menu_is_open(16), c.message_bar);
        EXPECT_EQ(gui_menu_is_open(34), c.battle_bar);
        // The battle case has no text, as its bar lists creatures instead of showing a message.
        if (c.text) {
            EXPECT_STREQ(message(), c.text);
        }
        close_event_message_if_shown(0, n);
        EXPECT_EQ(game.dungeons[0].open_event, 0);
        // Asks shown() and not gui_menu_is_open(), because a bar told to close may still be on its
        // way out.
        EXPECT_FALSE(shown(16));
        EXPECT_FALSE(shown(34));
    }
}

TEST_F(EventMessages, AnotherPlayersMessageChangesOnlyTheRecord) {
    const s32 n = event(EvK_INFORMATION, 1, -450);
    open_event_message(1, n);
    EXPECT_EQ(game.dungeons[1].open_event, n) << "the shown event is the rules'";
    EXPECT_EQ(s32{game.events[n].target}, 450) << "the text number is made positive on every machine";
    EXPECT_FALSE(gui_menu_is_open(16)) << "no bar opens on this machine";
    // A plain change of sign would pass the first opening but turn 450 back into -450 here.
    open_event_message(1, n);
    EXPECT_EQ(s32{game.events[n].target}, 450) << "made positive once";
}

TEST_F(EventMessages, AnInformationEventShowsItsTextEachTime) {
    const s32 n = event(EvK_INFORMATION, 0, -450);
    // The second round matters because the first opening has already made the target positive: the
    // text must be found from 450 as well as from -450.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        open_event_message(0, n);
        EXPECT_STREQ(message(), "Beware the gate");
        dungeon_open_event_close(0);
        EXPECT_FALSE(shown(16));
    }
}

// The object an event names may carry any model byte (a saved game's record, a peer's): a
// model outside the object tables names nothing, as a model of no book or box does.
TEST_F(EventMessages, AnObjectOfAModelOutsideTheTablesNamesNothing) {
    // For these kinds the event's target is the number of an object thing, and the message takes
    // its name from that thing's model.
    const s32 kinds[] = {EvK_UNNAMED_14, EvK_TRAP_CRATE_FOUND, EvK_DOOR_CRATE_FOUND, EvK_SPELL_BOOK_FOUND};
    constexpr u16 object = 40;
    Thing* t = thing_get(object);
    t->in_use_flags = TF_IN_USE;
    t->thing_class = TCls_Object;
    t->index = object;
    for (s32 kind : kinds) {
        SCOPED_TRACE(kind);
        std::string unnamed;
        // Model 0 has to come first, since its message is the one the others are compared with.
        // OBJECT_MODELS_COUNT is the first value past the tables and 255 the largest a byte can
        // hold.
        for (u8 model : {u8(0), u8(OBJECT_MODELS_COUNT), u8(255)}) {
            SCOPED_TRACE(int(model));
            gui_reset_all();
            events_clear();
            t->model = model;
            const s32 n = event(kind, 0, object);
            ASSERT_NE(n, 0);
            open_event_message(0, n);
            EXPECT_TRUE(gui_menu_is_open(16));
            if (model == 0)
                unnamed = message();
            else
                EXPECT_EQ(std::string(message()), unnamed);
            close_event_message_if_shown(0, n);
        }
    }
}

TEST_F(EventMessages, AnUndefinedKindOpensNothing) {
    const s32 n = event(EvK_PAY_DAY, 0, 0);
    // The kind is changed after the event exists, so only the opening of the message meets the
    // undefined value.
    game.events[n].kind = 40;
    open_event_message(0, n);
    EXPECT_TRUE(reported("Undefined event type: 40")) << report_error_last();
    EXPECT_FALSE(gui_menu_is_open(16));
}

TEST_F(EventMessages, AnOpenMessageKeepsItsEventPastItsLifetime) {
    const s32 n = event(EvK_HEART_ATTACKED, 0, 0);
    open_event_message(0, n);
    // Far more updates than the event would live through unshown: one single update after the
    // close below is enough to end it.
    for (int turn = 0; turn < 400; ++turn) events_update_lifetime();
    EXPECT_TRUE(game.events[n].event_flags & EvF_IN_USE) << "the shown event stays while its message is open";
    dungeon_open_event_close(0);
    events_update_lifetime();
    EXPECT_FALSE(game.events[n].event_flags & EvF_IN_USE) << "and goes once it is closed";
}

TEST_F(EventMessages, ObjectivesOpenOnlyWithTheirButtonAndClearTheNewFlag) {
    set_objective_text("Find the gate");
    EXPECT_EQ(event_new_objective(), 1);
    EXPECT_STREQ(game.objective_text, "Find the gate");
    // No objective event on the buttons: the message stays closed.
    const s32 stray = event(EvK_PAY_DAY, 0, 0);
    // Turning a pay day event into an objective by hand gives an objective that was never put on a
    // button. The buttons are then emptied, so the refusal below can only come from the missing
    // button.
    game.events[stray].kind = EvK_OBJECTIVE;
    game.dungeons[0].event_buttons[EVENT_BUTTONS_COUNT - 1] = 0;
    for (u8& b : game.dungeons[0].event_buttons) b = 0;
    open_event_message(0, stray);
    EXPECT_FALSE(gui_menu_is_open(16));
    // The refused opening must leave the flag set, as the player has not read the objective yet.
    EXPECT_EQ(event_new_objective(), 1);

    add_objective_event(0, 10, 20);
    const Event* objective = event_find_of_kind(EvK_OBJECTIVE, 0);
    ASSERT_NE(objective, nullptr);
    open_event_message(0, objective->index);
    EXPECT_TRUE(gui_menu_is_open(16));
    EXPECT_STREQ(message(), "Find the gate");
    EXPECT_EQ(event_new_objective(), 0);
}

TEST_F(EventMessages, ObjectiveAndInformationEventsAreTheSameOnEveryMachine) {
    // Player 2 is played by the computer: the rules' messages are not for it.
    Player* computer = player_get(2);
    computer->player_flags = PLF_IN_USE | PLF_LEFT_GAME;
    computer->player_number = 2;
    computer->player_kind = 1;
    std::vector<u8> first;
    // Each pass plays one machine by changing my_player_number, then makes the same calls from an
    // empty event list.
    for (u8 machine : {0, 1}) {
        SCOPED_TRACE(machine);
        events_clear();
        my_player_number = machine;
        add_objective_event_for_players(10, 20);
        add_information_event(450, 0, 0);
        // The snapshot is the raw bytes of the whole event table followed by every dungeon's
        // buttons, so a difference in any field or in the order of events shows up.
        std::vector<u8> events(reinterpret_cast<const u8*>(game.events),
                               reinterpret_cast<const u8*>(game.events) + sizeof game.events);
        for (const Dungeon& d : game.dungeons)
            events.insert(events.end(), d.event_buttons, d.event_buttons + EVENT_BUTTONS_COUNT);
        if (machine == 0)
            first = events;
        else
            EXPECT_EQ(events, first) << "both machines made the same events";
    }
    for (s32 p = 0; p < 2; ++p) {
        const Event* objective = event_find_of_kind(EvK_OBJECTIVE, p);
        ASSERT_NE(objective, nullptr) << p;
        // Places are stored in map units at the middle of the subtile: 10 * 256 + 128 = 2688, and
        // 20 gives 5248.
        EXPECT_EQ(s32{objective->x}, 10 * 256 + 128);
        EXPECT_EQ(s32{objective->y}, 20 * 256 + 128);
        const Event* information = event_find_of_kind(EvK_INFORMATION, p);
        ASSERT_NE(information, nullptr) << p;
        // Stored negative although 450 was passed in; opening the message is what makes it
        // positive.
        EXPECT_EQ(s32{information->target}, -450);
        // Centring it like the objective's place would have given 128.
        EXPECT_EQ(s32{information->x}, 0) << "(0, 0) stays no place";
    }
    EXPECT_EQ(event_find_of_kind(EvK_OBJECTIVE, 2), nullptr);
    EXPECT_EQ(event_find_of_kind(EvK_INFORMATION, 2), nullptr);
    // A second objective refreshes the first at its new place.
    add_objective_event(0, 3, 4);
    EXPECT_EQ(s32{event_find_of_kind(EvK_OBJECTIVE, 0)->x}, 3 * 256 + 128);
    // Counts the objectives in use, because the search above returns one event and would not
    // reveal a duplicate.
    s32 objectives = 0;
    for (const Event& e : game.events) objectives += (e.event_flags & EvF_IN_USE) && e.kind == EvK_OBJECTIVE && e.owner == 0;
    EXPECT_EQ(objectives, 1);
}

TEST_F(EventMessages, BattleRowsListFriendsAndEnemiesAndCloseUp) {
    // Even numbers belong to player 0, the local one, and odd numbers to player 1.
    for (u16 n = 1; n <= 12; ++n) creature(n, n % 2 == 0 ? 0 : 1);
    battle(1, {2, 1, 4});
    battle(2, {6, 3});
    battle(3, {8, 5});
    battle(4, {10, 7});
    battle(5, {9, 11}); // none of the local player's: never on its bar
    battle_lists_update();
    // Points into the dungeon itself, so the later checks see each new state without fetching it
    // again.
    const u8* slots = game.dungeons[0].battle_button_slots;
    EXPECT_EQ(slots[0], 1);
    EXPECT_EQ(slots[1], 2);
    EXPECT_EQ(slots[2], 3);
    // Battle 1 is the chain 2, 1, 4. It splits by owner into friends 2 and 4 and enemy 1, each
    // side keeping the chain's order, with 0 in the cell after the last.
    EXPECT_EQ(battle_rows[0].friends[0], 2);
    EXPECT_EQ(battle_rows[0].friends[1], 4);
    EXPECT_EQ(battle_rows[0].enemies[0], 1);
    EXPECT_EQ(battle_rows[0].enemies[1], 0);

    // Row 0's battle ends: rows 1 and 2 move up and row 2 takes the next unshown battle.
    game.battles[1].member_count = 0;
    battle_lists_update();
    EXPECT_EQ(slots[0], 2);
    EXPECT_EQ(slots[1], 3);
    EXPECT_EQ(slots[2], 4);
    EXPECT_EQ(battle_rows[2].friends[0], 10);

    // Stepping: battles 2..4 are all there are, so next finds nothing new.
    battle_next_click(nullptr);
    EXPECT_EQ(slots[2], 4);
    // Brings battle 1 back, so there is one battle before the first row and stepping back moves
    // the rows from 2, 3, 4 to 1, 2, 3.
    game.battles[1].member_count = 3;
    battle_previous_click(nullptr);
    EXPECT_EQ(slots[0], 1);
    EXPECT_EQ(slots[1], 2);
    EXPECT_EQ(slots[2], 3);
}

TEST_F(EventMessages, ABrokenBattleChainIsReported) {
    creature(1, 0);
    creature(2, 1);
    battle(1, {1, 2});
    // The chain still leads to thing 2, which is no longer a creature. The creature listed before
    // it keeps its cell, and thing 2 gets none.
    thing_get(2)->thing_class = TCls_Object;
    battle_lists_update();
    EXPECT_TRUE(reported("Dead thing in friend/enemy battle-list")) << report_error_last();
    EXPECT_EQ(battle_rows[0].friends[0], 1);
    EXPECT_EQ(battle_rows[0].enemies[0], 0);
}

// The width of 161 makes 7 cells of 23. At x = 65 the offset is 23, which is cell 1 from the left.
// At x = 202 the offset is 160, the seventh cell, which is friend 0 as friends count from the
// right. One pixel left of the button gives -1.
TEST_F(EventMessages, BattleRowCellsCountFriendsFromTheRight) {
    GuiButton b{};
    b.draw_x = 42;
    b.width = 161;
    struct Case {
        s32 x;
        bool friends;
        s32 cell;
    } const cases[] = {{42, false, 0}, {42, true, 6}, {42 + 23, false, 1}, {42 + 160, true, 0}, {41, false, -1}};
    for (const Case& c : cases) EXPECT_EQ(battle_row_cell_at(&b, c.x, c.friends), c.cell) << c.x << " " << c.friends;
}

TEST_F(EventMessages, ThePanelHidesAndBringsBackWhatWasShown) {
    for (s32 m : {1, 2, 16}) gui_open_menu_id(m);
    // Hidden by itself before the panel goes, so that bringing the panel back can be seen to leave
    // it alone.
    gui_hide_menu(16);
    set_side_panel_shown(0);
    EXPECT_FALSE(game.operation_flags & GOF_SIDE_PANEL);
    for (s32 m : {1, 2, 16}) {
        const s32 slot = gui_find_open_menu(m);
        // Hiding keeps the menus open in their slots; only their visible mark goes.
        ASSERT_GE(slot, 0);
        EXPECT_FALSE(gui_active_menus[slot].visible) << m;
    }
    set_side_panel_shown(1);
    EXPECT_TRUE(gui_active_menus[gui_find_open_menu(1)].visible);
    EXPECT_TRUE(gui_active_menus[gui_find_open_menu(2)].visible);
    EXPECT_FALSE(gui_active_menus[gui_find_open_menu(16)].visible) << "a menu hidden before stays hidden";

    struct Case {
        s32 menu;
        bool dialog;
    } const cases[] = {{1, false}, {7, false}, {16, false}, {34, false}, {8, true}, {13, true}, {15, true}};
    for (const Case& c : cases) {
        // Leaves each case with a single open menu, so the answer depends on that menu alone.
        gui_reset_all();
        gui_open_menu_id(c.menu);
        EXPECT_EQ(gui_dialog_open(), c.dialog) << c.menu;
    }
}

TEST_F(EventMessages, AfterALoadThePanelOfTheViewModeComesBack) {
    struct Case {
        u8 view_mode;
        s32 menu;
        bool shown;
    } const cases[] = {{1, 7, true}, {2, 31, true}, {4, 7, false}};
    // View mode 1 brings back the last tab, menu 7, while mode 2 opens menu 31 whatever the tab
    // was. Mode 4 also opens menu 7, but ends with the side panel flag off.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.view_mode));
        gui_reset_all();
        player_get(0)->view_mode = c.view_mode;
        game.gui_last_panel_tab = 7;
        restore_side_panel();
        EXPECT_TRUE(gui_menu_is_open(c.menu));
        EXPECT_EQ((game.operation_flags & GOF_SIDE_PANEL) != 0, c.shown);
    }
}

// The view window follows the panel: right of it while it is shown, the whole screen while it
// is hidden, in the dungeon view and in the possession view alike; a window the player made
// smaller takes the free screen again. The frame's own clamp (the window set again each drawn
// frame) leaves it where it is.
TEST_F(EventMessages, TheViewWindowTakesTheScreenThePanelLeaves) {
    struct Window {
        u16 x, y, width, height;
        bool operator==(const Window&) const = default;
    };
    const auto window = [] {
        const Player* local = player_get(0);
        return Window{local->view_x, local->view_y, local->view_width, local->view_height};
    };
    // The panel takes the left 140 of the 640 columns, which leaves 500; the height stays the
    // same.
    const Window beside{140, 0, 500, 400}, whole{0, 0, 640, 400};
    for (const u8 view_mode : {1, 2}) {
        SCOPED_TRACE(int(view_mode));
        gui_reset_all();
        player_get(0)->view_mode = view_mode;
        // Starts from the whole screen, so showing the panel has to narrow the window.
        view_window_set(0, 0, 640, 400);
        set_side_panel_shown(1);
        EXPECT_TRUE(window() == beside);
        set_side_panel_shown(0);
        EXPECT_TRUE(window() == whole);
        const Window now = window();
        view_window_set(now.x, now.y, now.width, now.height);
        EXPECT_TRUE(window() == whole) << "the next frame keeps it";
        view_window_set(200, 50, 300, 200);
        // The panel is hidden at this point, so the first toggle shows it and the second hides it.
        // Neither may keep the 300 by 200 window set just before.
        toggle_side_panel();
        EXPECT_TRUE(window() == beside);
        toggle_side_panel();
        EXPECT_TRUE(window() == whole);
    }
}

} // namespace
