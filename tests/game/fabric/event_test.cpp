// Dungeon events on level 1 started as the game starts it: creation with its repeat
// interval, refreshing near and anywhere, lifetimes and the open message that keeps an
// expired event, the twelve new-button slots and the button dropped for a new event,
// events that follow a creature, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/create.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/event.h"
#include "game/interface/event_panel.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

class EventsLevelOne : public level_start::LevelOneTest {
  protected:
    EventsLevelOne() : LevelOneTest("events") {}
    void SetUp() override {
        LevelOneTest::SetUp();
        if (HasFatalFailure()) return;
        // Level 1's script shows its objective as the level starts: the tests count from an
        // empty table.
        ASSERT_NE(event_find_of_kind(EvK_OBJECTIVE, 0), nullptr) << "level 1 starts with its objective";
        events_clear();
        game.GameTurn = 1000;
    }
    static const Dungeon& keeper() { return game.dungeons[0]; }
    static s32 buttons_in_use() {
        s32 n = 0;
        for (u8 b : keeper().event_buttons) n += b != 0;
        return n;
    }
    static s32 events_in_use() {
        s32 n = 0;
        for (const Event& e : game.events) n += (e.event_flags & EvF_IN_USE) != 0;
        return n;
    }
};

TEST_F(EventsLevelOne, ANewEventTakesTheKindsLifetimeAndTheLastNewButtonSlot) {
    EXPECT_EQ(v(events_in_use()), 0) << "the level starts with none";
    Event* e = event_create(5000, 6000, EvK_PAY_DAY, 0, 1234);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(v(e->index), 1) << "record 0 is never used";
    EXPECT_EQ(v(e->x), 5000);
    EXPECT_EQ(v(e->y), 6000);
    EXPECT_EQ(v(e->owner), 0);
    EXPECT_EQ(v(e->kind), EvK_PAY_DAY);
    EXPECT_EQ(v(e->target), 1234);
    EXPECT_EQ(v(e->lifetime), 1200);
    EXPECT_EQ(v(e->is_new), 1);
    EXPECT_EQ(v(keeper().event_buttons[12]), 1);
    EXPECT_EQ(v(keeper().event_last_turn[EvK_PAY_DAY]), 1000);
    EXPECT_EQ(event_find_of_kind(EvK_PAY_DAY, 0), e);
    EXPECT_EQ(event_find_of_kind(EvK_PAY_DAY, 1), nullptr);
    EXPECT_EQ(v(report_error_count()), 0) << report_error_last();
    // Every dungeon knows its own player from the level start: another player's event goes
    // on its own buttons without a report.
    const Event* other = event_create(0, 0, EvK_BATTLE, 3, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(v(game.dungeons[3].event_buttons[12]), v(other->index));
    EXPECT_EQ(v(report_error_count()), 0) << report_error_last();
    // The buttons settle toward slot 0 one slot a turn.
    events_update_positions();
    EXPECT_EQ(v(keeper().event_buttons[12]), 0);
    EXPECT_EQ(v(keeper().event_buttons[11]), 1);
}

TEST_F(EventsLevelOne, TheRefusalsMakeNoEvent) {
    struct Case {
        const char* what;
        s32 kind, owner;
        const char* report;
    };
    const Case cases[] = {
        {"the neutral player", EvK_BATTLE, 5, nullptr},
        {"a number above the players", EvK_BATTLE, 9, nullptr},
        {"a negative player", EvK_BATTLE, -1, nullptr},
        {"kind 27", 27, 0, "Illegal Event number created"},
        {"a negative kind", -3, 0, "Illegal Event number created"},
    };
    for (const Case& c : cases) {
        report_error_reset();
        EXPECT_EQ(event_create(0, 0, c.kind, c.owner, 0), nullptr) << c.what;
        if (c.report)
            EXPECT_NE(v(std::string(report_error_last()).find(c.report)), v(std::string::npos)) << c.what;
        else
            EXPECT_EQ(v(report_error_count()), 0) << c.what;
    }
    EXPECT_EQ(v(events_in_use()), 0);
}

// Two heart attacks within 250 turns: the second is not made, but a refresh near the first
// fills it again; one far away is refused by the repeat interval.
TEST_F(EventsLevelOne, TheRepeatIntervalHoldsAndARefreshNearFillsTheFirstAgain) {
    Event* first = event_create(10000, 10000, EvK_HEART_ATTACKED, 0, 0);
    ASSERT_NE(first, nullptr);
    for (int t = 0; t < 100; ++t) events_update_lifetime();
    EXPECT_EQ(v(first->lifetime), 200);
    game.GameTurn = 1250;
    EXPECT_EQ(event_create(10000, 10000, EvK_HEART_ATTACKED, 0, 0), nullptr) << "1000 + 250 >= 1250";
    EXPECT_EQ(v(event_create_or_refresh_near(10000 + 1279, 10000, EvK_HEART_ATTACKED, 0, 7)), -1);
    EXPECT_EQ(v(first->x), 11279);
    EXPECT_EQ(v(first->target), 7);
    EXPECT_EQ(v(first->lifetime), 300) << "a full lifetime again";
    EXPECT_EQ(v(event_create_or_refresh_near(10000 + 1279 + 1280, 10000, EvK_HEART_ATTACKED, 0, 0)), 0)
        << "1280 away is not near, and the interval refuses a new one";
    game.GameTurn = 1251;
    EXPECT_EQ(v(event_create_or_refresh_near(20000, 20000, EvK_HEART_ATTACKED, 0, 0)), 2)
        << "the interval is over";
    // Refreshing anywhere takes the last event of the kind.
    EXPECT_EQ(v(event_create_or_refresh(1, 2, EvK_HEART_ATTACKED, 0, 0)), -2);
    EXPECT_EQ(v(game.events[2].x), 1);
    EXPECT_EQ(v(game.events[1].x), 11279);
    // A deletion restarts the interval.
    game.GameTurn = 2000;
    event_delete(0, 1);
    event_delete(0, 2);
    EXPECT_EQ(v(keeper().event_last_turn[EvK_HEART_ATTACKED]), 2000);
    game.GameTurn = 2250;
    EXPECT_EQ(event_create(0, 0, EvK_HEART_ATTACKED, 0, 0), nullptr);
    game.GameTurn = 2251;
    EXPECT_NE(event_create(0, 0, EvK_HEART_ATTACKED, 0, 0), nullptr);
}

TEST_F(EventsLevelOne, AnEventGoesWhenItsLifetimeRunsOutUnlessItsMessageIsOpen) {
    Event* breach = event_create(0, 0, EvK_DUNGEON_BREACHED, 0, 0);
    Event* battle = event_create(0, 0, EvK_BATTLE, 0, 0);
    ASSERT_NE(breach, nullptr);
    ASSERT_NE(battle, nullptr);
    for (int t = 0; t < 299; ++t) events_update_lifetime();
    EXPECT_EQ(v(breach->lifetime), 1);
    game.GameTurn = 1299;
    events_update_lifetime();
    EXPECT_EQ(v(breach->event_flags), 0) << "gone on the turn its lifetime reached 0";
    EXPECT_EQ(v(keeper().event_buttons[12]), 0) << "its button emptied";
    EXPECT_EQ(v(keeper().event_last_turn[EvK_DUNGEON_BREACHED]), 1299);
    EXPECT_EQ(v(battle->lifetime), -1) << "a battle never expires";
    EXPECT_EQ(v(battle->event_flags), EvF_IN_USE);

    Event* info = event_create(0, 0, EvK_ALARM_TRAP, 0, 0);
    ASSERT_NE(info, nullptr);
    const u8 number = info->index;
    game.dungeons[0].open_event = number;
    for (int t = 0; t < 310; ++t) events_update_lifetime();
    EXPECT_EQ(v(info->event_flags), EvF_IN_USE) << "its message is open";
    EXPECT_EQ(v(info->lifetime), 0);
    dungeon_open_event_close(0);
    EXPECT_EQ(v(info->event_flags), EvF_IN_USE) << "until the next turn";
    events_update_lifetime();
    EXPECT_EQ(v(info->event_flags), 0);
}

// With the twelve new-button slots taken, a new event drops the button closest to expiring
// (the higher slot on a tie), never one that lives for ever; with only those shown, slot 12
// simply shows the new event.
TEST_F(EventsLevelOne, WithTwelveButtonsTakenTheOneClosestToExpiringMakesWay) {
    // Kinds without a repeat interval: 2 never expires, 4 lives 300 turns, 5 1200.
    const s32 kinds[12] = {EvK_BATTLE, EvK_NEW_ROOM_AVAILABLE, EvK_DUNGEON_BREACHED,
                           EvK_BATTLE, EvK_NEW_ROOM_AVAILABLE, EvK_DUNGEON_BREACHED,
                           EvK_BATTLE, EvK_NEW_ROOM_AVAILABLE, EvK_BATTLE,
                           EvK_BATTLE, EvK_NEW_ROOM_AVAILABLE, EvK_BATTLE};
    for (s32 kind : kinds) ASSERT_NE(event_create(0, 0, kind, 0, 0), nullptr);
    // Events 1..12 in slots 12..1.
    for (int slot = 1; slot <= 12; ++slot) EXPECT_EQ(v(keeper().event_buttons[slot]), 13 - slot);
    EXPECT_EQ(v(keeper().event_buttons[0]), 0);
    // The two breaches (events 3 and 6, slots 10 and 7) tie at 300: slot 10 goes.
    const Event* added = event_create(0, 0, EvK_NEW_SPELL_AVAILABLE, 0, 0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(v(added->index), 13) << "its record is taken before a button is found";
    EXPECT_EQ(v(game.events[3].event_flags), 0) << "the dropped button's event is deleted";
    EXPECT_EQ(v(game.events[6].event_flags), EvF_IN_USE);
    EXPECT_EQ(v(keeper().event_buttons[12]), 13);
    EXPECT_EQ(v(keeper().event_buttons[10]), 2) << "the buttons above the gap moved down";
    EXPECT_EQ(v(keeper().event_buttons[11]), 1);
    EXPECT_EQ(v(buttons_in_use()), 12);

    // Only buttons that never expire shown: slot 12 is given over, nothing is deleted.
    std::memset(&game.events, 0, sizeof game.events);
    std::memset(game.dungeons[0].event_buttons, 0, sizeof game.dungeons[0].event_buttons);
    for (int i = 0; i < 12; ++i) ASSERT_NE(event_create(0, 0, EvK_BATTLE, 0, 0), nullptr);
    const Event* over = event_create(0, 0, EvK_NEW_ROOM_AVAILABLE, 0, 0);
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(v(keeper().event_buttons[12]), v(over->index));
    EXPECT_EQ(v(events_in_use()), 13) << "the event it showed lives on without a button";
}

TEST_F(EventsLevelOne, TheTableHoldsNinetyNineEvents) {
    for (int i = 0; i < 99; ++i) ASSERT_NE(event_create(0, 0, EvK_BATTLE, 0, 0), nullptr) << i;
    EXPECT_EQ(event_create(0, 0, EvK_BATTLE, 0, 0), nullptr);
    EXPECT_EQ(v(event_create_or_refresh_near(90000, 90000, EvK_CREATURE_ANGRY, 0, 0)), 0);
}

// A creature_angry event follows its creature, shows no place while the creature is in a
// hand or belongs to another player, and goes with the creature.
TEST_F(EventsLevelOne, AnEventFollowsItsCreatureAndGoesWithIt) {
    const Thing* heart = thing_get(game.dungeons[0].heart_thing);
    Thing* troll = thing_new_creature(&heart->position, 16, 0);
    ASSERT_NE(troll, nullptr);
    Event* angry = event_create(1, 1, EvK_CREATURE_ANGRY, 0, troll->index);
    Event* paid = event_create(1, 1, EvK_PAY_DAY, 0, troll->index);
    ASSERT_NE(angry, nullptr);
    ASSERT_NE(paid, nullptr);
    EXPECT_EQ(event_get_thing(angry->index), troll);
    EXPECT_EQ(event_get_thing(paid->index), nullptr) << "a pay day's target is the wages";
    events_update_positions();
    EXPECT_EQ(v(angry->x), v(troll->position.x));
    EXPECT_EQ(v(angry->y), v(troll->position.y));
    EXPECT_EQ(v(paid->x), 1);
    troll->in_use_flags |= TF_IN_HAND;
    events_update_positions();
    EXPECT_EQ(v(angry->x), 0);
    EXPECT_EQ(v(angry->y), 0);
    troll->in_use_flags &= u8(~TF_IN_HAND);
    troll->owner = 1;
    events_update_positions();
    EXPECT_EQ(v(angry->x), 0) << "it belongs to another player";
    troll->owner = 0;
    events_update_positions();
    EXPECT_EQ(v(angry->x), v(troll->position.x));

    Event* objective = event_create(1, 1, EvK_OBJECTIVE, 0, troll->index);
    ASSERT_NE(objective, nullptr);
    events_delete_of_thing(troll);
    EXPECT_EQ(v(angry->event_flags), 0);
    EXPECT_EQ(v(paid->event_flags), EvF_IN_USE) << "it follows no thing";
    EXPECT_EQ(v(objective->event_flags), EvF_IN_USE) << "an objective stays";
}

// A packet may name any record: a player deletes only its own events, and a zoom reads
// only an event in use.
TEST_F(EventsLevelOne, APlayerDeletesOnlyItsOwnEventsAndZoomsOnlyToOneInUse) {
    Event* e = event_create(0x12345, 0x23456, EvK_BATTLE, 0, 0);
    ASSERT_NE(e, nullptr);
    const u8 number = e->index;
    event_delete(1, number);
    EXPECT_EQ(v(e->event_flags), EvF_IN_USE);
    for (s32 n : {-1, 0, 100, 5000}) event_delete(0, n);
    EXPECT_EQ(v(e->event_flags), EvF_IN_USE);
    Player* keeper_player = player_get(0);
    zoom_to_event(keeper_player, 57);
    EXPECT_EQ(v(keeper_player->zoom_target_x), 0);
    zoom_to_event(keeper_player, number);
    EXPECT_EQ(v(keeper_player->zoom_target_x), 0x2345);
    EXPECT_EQ(v(keeper_player->zoom_target_y), 0x3456);
    events_delete_of_player(0);
    EXPECT_EQ(v(events_in_use()), 0);
    EXPECT_EQ(v(buttons_in_use()), 0);
}

} // namespace
