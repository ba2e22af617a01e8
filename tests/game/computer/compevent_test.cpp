// Computer event reactions on the built-in level 1 started as the game starts it, with the
// keeper's dungeon handed to the computer: a dungeon event is answered once, on the turn its
// remaining lifetime reaches the reaction's test value (5 turns after a breach or a full
// room), the reactions whose test value a lifetime never takes never run, and the periodic
// reactions keep their intervals.
#include <gtest/gtest.h>

#include <string>

#include "game/computer/compevent.h"
#include "game/computer/compproc.h"
#include "game/computer/compturn.h"
#include "game/computer/comptask.h"
#include "game/computer/comptool.h"
#include "game/core/create.h"
#include "game/core/map.h"
#include "game/fabric/magic.h"
#include "game/core/structs.h"
#include "game/fabric/event.h"
#include "game/fabric/room.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

class ReactionsLevelOne : public level_start::LevelOneTest {
  protected:
    ReactionsLevelOne() : LevelOneTest("compevent") {}
    void SetUp() override {
        LevelOneTest::SetUp();
        if (HasFatalFailure()) return;
        game.GameTurn = 1000;
    }
    // The reaction slot of the name in the player's record, -1 none.
    static s32 reaction_slot(const ComputerPlayer* comp, u32 name) {
        for (s32 s = 0; s < COMPUTER_EVENTS_MAX; ++s) {
            if (comp->events[s].name == 0) break;
            if (comp->events[s].name == name) return s;
        }
        return -1;
    }
    // One turn as the turn update runs it: the events age, then the computer reacts.
    static void turn(ComputerPlayer* comp) {
        ++game.GameTurn;
        events_update_lifetime();
        computer_run_events(comp);
    }
    static s32 heart_x() { return thing_get(game.dungeons[0].heart_thing)->position.x; }
    static s32 heart_y() { return thing_get(game.dungeons[0].heart_thing)->position.y; }
};

TEST_F(ReactionsLevelOne, AFullRoomIsAnsweredFiveTurnsAfterItsEvent) {
    struct Case {
        const char* what;
        u32 reaction;
        u8 event_kind;
        s32 builder_slot; // type 0's builder that the reaction re-enables
        s32 builder_row;
    };
    const Case cases[] = {
        {"LIVING SPACE FULL re-enables the lair builder", EVN_LIVING_SPACE_FULL, EvK_LAIR_SPACE_NEEDED, 1, 11},
        {"TREASURE ROOM FULL re-enables the treasure builder", EVN_TREASURE_ROOM_FULL, EvK_UNNAMED_11, 0, 8},
    };
    for (const Case& c : cases) {
        computer_player_setup(0, 0);
        ComputerPlayer* comp = computer_player_get(0);
        const s32 slot = reaction_slot(comp, c.reaction);
        ASSERT_GE(slot, 0) << c.what;
        ComputerProcess& builder = comp->processes[c.builder_slot];
        ASSERT_EQ(builder.source - 1, v(c.builder_row)) << c.what;
        builder.flags |= CPF_DONE;
        builder.deferral_turn = 3;
        // The periodic reactions are not due in these turns (CHECK ROOMS FULL would
        // re-enable the builders by itself).
        for (ComputerEvent& r : comp->events)
            if (r.reaction_kind != 0) r.last_run_turn = s32(game.GameTurn);
        const Event* event = event_create(heart_x(), heart_y(), c.event_kind, 0, 0);
        ASSERT_NE(event, nullptr) << c.what;
        ASSERT_EQ(v(event->lifetime), 1200) << c.what;
        const u32 raised = game.GameTurn;
        s32 answered_after = -1;
        for (s32 t = 1; t <= 40; ++t) {
            turn(comp);
            if (answered_after < 0 && !(builder.flags & CPF_DONE)) {
                answered_after = t;
                EXPECT_EQ(v(event->lifetime), 1195) << c.what;
                EXPECT_EQ(v(builder.deferral_turn), 0u) << c.what;
                // Done again: the same event does not answer a second time.
                builder.flags |= CPF_DONE;
            }
        }
        EXPECT_EQ(answered_after, 5) << c.what;
        EXPECT_EQ(v(comp->events[slot].last_run_turn), s32(raised + 5)) << c.what;
        EXPECT_NE(builder.flags & CPF_DONE, 0) << c.what;
        events_clear();
    }
}

TEST_F(ReactionsLevelOne, ABreachIsLookedAtOnlyOnItsDelayTurn) {
    // The breach reaction (test value 295) sees the event on exactly one turn: the event's
    // lifetime then is 295.
    computer_player_setup(0, 0);
    ComputerPlayer* comp = computer_player_get(0);
    const s32 slot = reaction_slot(comp, EVN_DUNGEON_BREACH);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(v(comp->events[slot].test_value), 295);
    Event* event = event_create(heart_x(), heart_y(), EvK_DUNGEON_BREACHED, 0, 0);
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(v(event->lifetime), 300);
    s32 matching_turns = 0;
    s32 at = -1;
    for (s32 t = 1; t <= 300; ++t) {
        ++game.GameTurn;
        events_update_lifetime();
        if ((event->event_flags & EvF_IN_USE) && event->lifetime == comp->events[slot].test_value) {
            ++matching_turns;
            at = t;
        }
        computer_run_events(comp);
    }
    EXPECT_EQ(matching_turns, 1);
    EXPECT_EQ(at, 5);

}

TEST_F(ReactionsLevelOne, ReactionsAtMinusFourAndMinusTwoNeverRun) {
    computer_player_setup(0, 1);
    ComputerPlayer* comp = computer_player_get(0);
    const s32 heart = reaction_slot(comp, EVN_HEART_UNDER_ATTACK);
    const s32 fight = reaction_slot(comp, EVN_FIGHT);
    ASSERT_GE(heart, 0);
    ASSERT_GE(fight, 0);
    EXPECT_EQ(v(comp->events[heart].test_value), -4);
    EXPECT_EQ(v(comp->events[fight].test_value), -2);
    ASSERT_NE(event_create(heart_x(), heart_y(), EvK_HEART_ATTACKED, 0, 0), nullptr);
    ASSERT_NE(event_create(heart_x(), heart_y(), EvK_BATTLE, 0, 0), nullptr);
    for (s32 t = 1; t <= 320; ++t) turn(comp);
    EXPECT_EQ(v(comp->events[heart].last_run_turn), 0);
    EXPECT_EQ(v(comp->events[fight].last_run_turn), 0);
}

TEST_F(ReactionsLevelOne, PeriodicReactionsKeepTheirIntervals) {
    struct Case {
        u32 reaction;
        s32 interval;
    };
    const Case cases[] = {
        {EVN_FIGHT_TEST, 10},
        {EVN_CHECK_FIGHTERS, 100},
        {EVN_MAGIC_FOE, 100},
        {EVN_CHECK_ROOMS_FULL, 400},
    };
    for (const Case& c : cases) {
        computer_player_setup(0, 0);
        ComputerPlayer* comp = computer_player_get(0);
        const s32 slot = reaction_slot(comp, c.reaction);
        ASSERT_GE(slot, 0) << c.reaction;
        EXPECT_EQ(v(comp->events[slot].test_value), v(c.interval)) << c.reaction;
        comp->events[slot].last_run_turn = s32(game.GameTurn);
        const u32 from = game.GameTurn;
        s32 runs = 0;
        s32 last = comp->events[slot].last_run_turn;
        for (s32 t = 1; t <= 3 * c.interval; ++t) {
            turn(comp);
            if (comp->events[slot].last_run_turn != last) {
                ++runs;
                last = comp->events[slot].last_run_turn;
                EXPECT_EQ((game.GameTurn - from) % u32(c.interval), 0u) << c.reaction;
            }
        }
        EXPECT_EQ(runs, 3) << c.reaction;
    }
}

TEST_F(ReactionsLevelOne, CheckRoomsFullReEnablesTheBuildersOfFullKinds) {
    // The keeper has no treasure room: the kind has no measure and never counts as full. It
    // has no lair either, so the lair measure (lair capacity minus the space its creatures
    // need) is not above 0: the lair builder loses done, its deferral and its failure.
    computer_player_setup(0, 0);
    ComputerPlayer* comp = computer_player_get(0);
    const s32 slot = reaction_slot(comp, EVN_CHECK_ROOMS_FULL);
    ASSERT_GE(slot, 0);
    ComputerProcess& treasure = comp->processes[0];
    ComputerProcess& lair = comp->processes[1];
    ASSERT_EQ(treasure.source - 1, 8);
    ASSERT_EQ(lair.source - 1, 11);
    ASSERT_EQ(count_rooms_of_kind(0, RoK_TREASURE), 0);
    ASSERT_EQ(count_rooms_of_kind(0, RoK_LAIR), 0);
    for (ComputerProcess* p : {&treasure, &lair}) {
        p->flags |= CPF_DONE;
        p->failure_turn = 5;
        p->deferral_turn = 6;
    }
    EXPECT_EQ(computer_event_run_periodic(comp, &comp->events[slot]), 1);
    EXPECT_NE(treasure.flags & CPF_DONE, 0);
    EXPECT_EQ(v(treasure.failure_turn), 5u);
    EXPECT_EQ(v(treasure.deferral_turn), 6u);
    EXPECT_EQ(lair.flags & CPF_DONE, 0);
    EXPECT_EQ(v(lair.failure_turn), 0u);
    EXPECT_EQ(v(lair.deferral_turn), 0u);
}

class DefenceLevelOne : public level_start::HeartGridTest {
  protected:
    DefenceLevelOne() : HeartGridTest("compevent-defence") {}
    void SetUp() override {
        HeartGridTest::SetUp();
        if (HasFatalFailure()) return;
        game.GameTurn = 1000;
        // Four fighters of the keeper beside its heart, made as the game makes creatures.
        for (s32 i = 0; i < 4; ++i) {
            MapPosition at = at_subtile(stl_x(5 + i % 2), stl_y(7));
            Thing* c = thing_new_creature(&at, 19, 0);
            ASSERT_NE(c, nullptr);
            c->position.z = u16(get_floor_height_at(&c->position));
        }
    }
    static s32 tasks_of_kind(ComputerPlayer* comp, s32 kind) {
        s32 n = 0;
        for (ComputerTask* t = computer_task_next(comp, nullptr); t != nullptr; t = computer_task_next(comp, t))
            n += t->kind == kind;
        return n;
    }
};

TEST_F(DefenceLevelOne, ABreachIsDefendedFiveTurnsAfterItsEventThenCallsToArms) {
    computer_player_setup(0, 0);
    ComputerPlayer* comp = computer_player_get(0);
    for (ComputerEvent& r : comp->events)
        if (r.reaction_kind != 0) r.last_run_turn = s32(game.GameTurn);
    const s32 defenders = computer_count_defenders(comp);
    ASSERT_EQ(defenders, 4);
    const MapPosition heart = thing_get(game.dungeons[0].heart_thing)->position;
    ASSERT_NE(event_create(heart.x, heart.y, EvK_DUNGEON_BREACHED, 0, 0), nullptr);
    s32 defended_after = -1;
    for (s32 t = 1; t <= 20; ++t) {
        ++game.GameTurn;
        events_update_lifetime();
        computer_run_events(comp);
        if (defended_after < 0 && tasks_of_kind(comp, CTK_MOVE_CREATURES_TO_DEFEND) > 0) defended_after = t;
    }
    EXPECT_EQ(defended_after, 5);
    ASSERT_EQ(tasks_of_kind(comp, CTK_MOVE_CREATURES_TO_DEFEND), 1);
    const ComputerTask* defend = computer_task_next(comp, nullptr);
    ASSERT_NE(defend, nullptr);
    EXPECT_EQ(v(defend->kind), CTK_MOVE_CREATURES_TO_DEFEND);
    EXPECT_EQ(v(defend->count), 4 * 75 / 100);
    EXPECT_EQ(v(defend->step_interval), 0u);

    // A second breach while the defence is queued: a call to arms instead, once the power
    // can be paid.
    Dungeon* dungeon = &game.dungeons[0];
    dungeon->power_allowed[PwK_CALL_TO_ARMS] = 1;
    dungeon->power_available[PwK_CALL_TO_ARMS] = 1;
    dungeon->gold_total = 100000;
    events_clear();
    ASSERT_NE(event_create(heart.x, heart.y, EvK_DUNGEON_BREACHED, 0, 0), nullptr);
    for (s32 t = 1; t <= 5; ++t) {
        ++game.GameTurn;
        events_update_lifetime();
        computer_run_events(comp);
    }
    EXPECT_EQ(tasks_of_kind(comp, CTK_MOVE_CREATURES_TO_DEFEND), 1);
    EXPECT_EQ(tasks_of_kind(comp, CTK_MAGIC_CALL_TO_ARMS), 1);
    const ComputerTask* call = computer_task_next(comp, nullptr);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(v(call->kind), CTK_MAGIC_CALL_TO_ARMS);
    EXPECT_EQ(v(call->duration), 2500u);
    EXPECT_EQ(v(call->step_interval), 25u);
}

} // namespace
