// Computer processes on the built-in level 1 started as the game starts it, with the keeper's
// dungeon handed to the computer: the first process chosen from a type's list, deferred and
// failed processes against fresh ones by priority and age, and a room that finds no place
// shrinking down to 2 x 2 before its process fails.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/computer/compproc.h"
#include "game/computer/comptask.h"
#include "game/computer/compturn.h"
#include "game/core/map.h"
#include "game/core/structs.h"
#include "game/fabric/room.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"

namespace {

class ProcessesLevelOne : public level_start::LevelOneTest {
  protected:
    ProcessesLevelOne() : LevelOneTest("compproc") {}
    void SetUp() override {
        LevelOneTest::SetUp();
        if (HasFatalFailure()) return;
        game.GameTurn = 1000;
    }
    // The keeper's record set up with the type, through the set-up the game uses.
    static ComputerPlayer* computer(s32 type) {
        computer_player_setup(0, type);
        return computer_player_get(0);
    }
    // The slot a pick gives, -1 for none.
    static s32 picked(ComputerPlayer* comp) {
        const ComputerProcess* p = computer_pick_next_process(comp);
        return p == nullptr ? -1 : computer_process_slot(comp, p);
    }
    static s32 row_of(const ComputerProcess& p) { return p.source - 1; }
};

TEST_F(ProcessesLevelOne, TheRowsKeepTheirNamesAndRoutines) {
    struct Case {
        s32 row;
        const char* name;
        s32 priority;
        bool room_builder;
    };
    const Case cases[] = {
        {0, "BUILD ALL ROOM 3x3", 0, true},  {8, "BUILD A TREASURE ROOM", 10, true},
        {16, "BUILD A TREASURE ROOM", 10, true}, {14, "DIG TO AN ENTRANCE", 0, false},
        {20, "DIG TO GREEDY GOLD2", 0, false}, {21, "SIGHT OF EVIL", 0, false},
        {24, "ATTACK SAFE ATTACK", 0, false},
    };
    for (const Case& c : cases) {
        const ComputerProcess& row = computer_processes[c.row];
        EXPECT_STREQ(computer_process_name(row.name), c.name) << c.row;
        EXPECT_EQ(v(row.priority), v(c.priority)) << c.name;
        EXPECT_EQ(computer_process_is_room_builder(&row) != 0, v(c.room_builder)) << c.name;
        EXPECT_EQ(computer_process_row_of_name(c.name) <= c.row, true) << c.name;
    }
    // Only the sight rows run each turn.
    for (s32 row = 0; row < COMPUTER_PROCESS_ROWS; ++row)
        EXPECT_EQ(computer_processes[row].run_routine != 0, row == 21 || row == 22) << row;
}

TEST_F(ProcessesLevelOne, TheFirstProcessIsTheHighestPriorityEarliestSlot) {
    struct Case {
        const char* what;
        s32 type;
        u8 flags[4];      // flags put on slots 0..3
        s32 raise_slot;   // a slot whose priority becomes 11, -1 none
        s32 slot;         // the slot picked
        s32 row;          // its row
    };
    const Case cases[] = {
        {"type 0: the treasure room (priority 10) in slot 0", 0, {0, 0, 0, 0}, -1, 0, 8},
        {"type 3: its treasure room row 16", 3, {0, 0, 0, 0}, -1, 0, 16},
        {"type 12: four equal copies, the first", 12, {0, 0, 0, 0}, -1, 0, 20},
        {"type 0, treasure done: the next on a tie of 0", 0, {CPF_DONE, 0, 0, 0}, -1, 1, 11},
        {"type 0: off, finished, in progress skipped", 0, {CPF_OFF, CPF_FINISHED, CPF_IN_PROGRESS, 0}, -1, 3, 18},
        {"type 0: a raised priority wins over slot 0", 0, {0, 0, 0, 0}, 5, 5, 9},
        {"type 9: sight of evil first", 9, {0, 0, 0, 0}, -1, 0, 21},
    };
    for (const Case& c : cases) {
        ComputerPlayer* comp = computer(c.type);
        for (s32 s = 0; s < 4; ++s) comp->processes[s].flags |= c.flags[s];
        if (c.raise_slot >= 0) comp->processes[c.raise_slot].priority = 11;
        const s32 slot = picked(comp);
        EXPECT_EQ(slot, v(c.slot)) << c.what;
        if (slot >= 0) {
            EXPECT_EQ(row_of(comp->processes[slot]), v(c.row)) << c.what;
        }
    }
}

TEST_F(ProcessesLevelOne, DeferredAndFailedProcessesAgainstFreshOnes) {
    // Type 0: slot 0 the treasure room (priority 10), every other slot priority 0.
    struct Mark {
        s32 slot; // -1 none
        s32 deferral_age;
        s32 failure_age;
        s32 priority; // -1 leaves the row's
    };
    struct Case {
        const char* what;
        Mark marks[3];
        bool all_deferred; // every slot deferred 120 turns ago first
        s32 slot;
    };
    const Case cases[] = {
        {"deferred exactly 100 turns ago is no candidate", {{0, 100, 0, -1}, {-1, 0, 0, -1}, {-1, 0, 0, -1}}, false, 1},
        {"deferred 101 turns ago with a higher priority wins", {{0, 101, 0, -1}, {-1, 0, 0, -1}, {-1, 0, 0, -1}}, false, 0},
        {"an equal fresh priority keeps the fresh one", {{0, 101, 0, -1}, {4, 0, 0, 10}, {-1, 0, 0, -1}}, false, 4},
        {"failed exactly 150 turns ago is no candidate", {{0, 0, 150, -1}, {-1, 0, 0, -1}, {-1, 0, 0, -1}}, false, 1},
        {"failed 151 turns ago with a higher priority wins", {{0, 0, 151, -1}, {-1, 0, 0, -1}, {-1, 0, 0, -1}}, false, 0},
        {"the longest deferred, but not over an equal fresh one",
         {{0, 200, 0, 0}, {1, 300, 0, 0}, {-1, 0, 0, -1}},
         false,
         2},
        {"with nothing fresh the longest put off wins", {{3, 500, 0, -1}, {-1, 0, 0, -1}, {-1, 0, 0, -1}}, true, 3},
        {"a failed one replaces a deferred one only when higher",
         {{0, 0, 400, -1}, {-1, 0, 0, -1}, {-1, 0, 0, -1}},
         true,
         0},
        {"a failed one of lower priority leaves the deferred one", {{5, 0, 400, -1}, {-1, 0, 0, -1}, {-1, 0, 0, -1}}, true, 0},
    };
    const u32 now = game.GameTurn;
    for (const Case& c : cases) {
        ComputerPlayer* comp = computer(0);
        if (c.all_deferred) {
            for (ComputerProcess& p : comp->processes) {
                if (p.flags & CPF_LIST_END) break;
                p.deferral_turn = now - 120;
            }
        }
        for (const Mark& m : c.marks) {
            if (m.slot < 0) continue;
            ComputerProcess& p = comp->processes[m.slot];
            p.deferral_turn = m.deferral_age != 0 ? now - u32(m.deferral_age) : 0;
            p.failure_turn = m.failure_age != 0 ? now - u32(m.failure_age) : 0;
            if (m.priority >= 0) p.priority = m.priority;
        }
        EXPECT_EQ(picked(comp), v(c.slot)) << c.what;
    }
}

TEST_F(ProcessesLevelOne, AChoiceStampsItsOutcome) {
    // The sight check says "not now" before its first turn (1500): deferred now.
    ComputerPlayer* comp = computer(9);
    ASSERT_EQ(row_of(comp->processes[0]), 21);
    comp->process_state = CPS_CHOOSING;
    computer_choose_process(comp);
    EXPECT_EQ(v(comp->processes[0].deferral_turn), v(game.GameTurn));
    EXPECT_EQ(v(comp->processes[0].failure_turn), 0u);
    EXPECT_EQ(v(comp->current_process), COMPUTER_NO_PROCESS);
    EXPECT_EQ(v(comp->process_state), CPS_CHOOSING);
}

TEST_F(ProcessesLevelOne, ARoomWithoutAPlaceShrinksToTwoByTwoThenFails) {
    ComputerPlayer* comp = computer(0);
    ComputerProcess& treasure = comp->processes[0];
    ASSERT_EQ(row_of(treasure), 8);
    // The treasure room may be built, and the keeper has none.
    Dungeon* dungeon = &game.dungeons[0];
    dungeon->room_allowed[RoK_TREASURE] = 1;
    dungeon->room_available[RoK_TREASURE] = 1;
    ASSERT_EQ(count_rooms_of_kind(0, RoK_TREASURE), 0);
    // A full task pool: the placement can queue nothing, so no place is found.
    for (s32 n = 1; n < COMPUTER_TASKS_COUNT; ++n) game.computer_tasks[n].flags = CTF_IN_USE;
    struct Size {
        s32 width, height;
    };
    const Size sizes[] = {{5, 4}, {4, 4}, {4, 3}, {3, 3}, {3, 2}, {2, 2}};
    for (const Size& s : sizes) {
        ++game.GameTurn;
        comp->process_state = CPS_CHOOSING;
        computer_choose_process(comp);
        EXPECT_EQ(v(treasure.params[0]), v(s.width)) << s.width << "x" << s.height;
        EXPECT_EQ(v(treasure.params[1]), v(s.height)) << s.width << "x" << s.height;
        EXPECT_EQ(v(treasure.failure_turn), 0u);
        EXPECT_EQ(v(treasure.deferral_turn), 0u);
        EXPECT_EQ(v(treasure.change_turn), v(game.GameTurn));
        EXPECT_EQ(v(comp->current_process), COMPUTER_NO_PROCESS);
    }
    // At 2 x 2 the process fails, and it is no longer in progress, so its failure ages.
    ++game.GameTurn;
    comp->process_state = CPS_CHOOSING;
    computer_choose_process(comp);
    EXPECT_EQ(v(treasure.params[0]), 2);
    EXPECT_EQ(v(treasure.params[1]), 2);
    EXPECT_EQ(v(treasure.failure_turn), v(game.GameTurn));
    EXPECT_EQ(treasure.flags & CPF_IN_PROGRESS, 0);
    // Another fresh process comes next; 151 turns later the treasure room is tried again.
    EXPECT_NE(picked(comp), 0);
    game.GameTurn += 151;
    EXPECT_EQ(picked(comp), 0);
}

TEST_F(ProcessesLevelOne, CompletionDeferralAndResetStampTheProcess) {
    ComputerPlayer* comp = computer(0);
    ComputerProcess& p = comp->processes[2];
    p.flags = CPF_IN_PROGRESS;
    p.failure_turn = 7;
    comp->process_state = CPS_RUNNING;
    computer_process_complete(comp, &p);
    EXPECT_EQ(v(p.flags), CPF_DONE);
    EXPECT_EQ(v(p.change_turn), v(game.GameTurn));
    EXPECT_EQ(v(comp->process_state), CPS_CHOOSING);

    ++game.GameTurn;
    p.flags = CPF_IN_PROGRESS;
    computer_process_defer(comp, &p);
    EXPECT_EQ(v(p.flags), 0);
    EXPECT_EQ(v(p.failure_turn), 0u);
    EXPECT_EQ(v(p.deferral_turn), v(game.GameTurn));

    ++game.GameTurn;
    computer_process_reset(comp, &p);
    EXPECT_EQ(v(p.deferral_turn), 0u);
    EXPECT_EQ(v(p.change_turn), v(game.GameTurn));

    // The repeatable completion of row 0 clears done again (type 3 has it in slot 2).
    ComputerPlayer* three = computer(3);
    ASSERT_EQ(row_of(three->processes[2]), 0);
    computer_process_complete(three, &three->processes[2]);
    EXPECT_EQ(three->processes[2].flags & CPF_DONE, 0);
}

TEST_F(ProcessesLevelOne, ReEnablingFindsTheCopiesOfARow) {
    ComputerPlayer* comp = computer(0);
    ComputerProcess& lair = comp->processes[1];
    ASSERT_EQ(row_of(lair), 11);
    lair.flags = CPF_DONE | CPF_OFF;
    lair.deferral_turn = 900;
    lair.failure_turn = 800;
    EXPECT_EQ(computer_processes_enable_from_row(comp, 11, 0), 1);
    EXPECT_EQ(v(lair.flags), 0);
    EXPECT_EQ(v(lair.deferral_turn), 0u);
    EXPECT_EQ(v(lair.failure_turn), 800u);
    EXPECT_EQ(computer_processes_enable_from_row(comp, 11, 1), 1);
    EXPECT_EQ(v(lair.failure_turn), 0u);
    EXPECT_EQ(computer_processes_enable_from_row(comp, 17, 1), 0); // not in type 0
    EXPECT_EQ(computer_processes_enable_from_row(comp, 99, 1), 0);
}

TEST_F(ProcessesLevelOne, ARoutineWordOutsideTheTableRunsNothing) {
    ComputerPlayer* comp = computer(0);
    for (ComputerProcess& p : comp->processes) {
        if (p.flags & CPF_LIST_END) break;
        p.check_routine = 77;
    }
    comp->process_state = CPS_CHOOSING;
    computer_choose_process(comp);
    // The check of slot 0 answers "failed": it is stamped and nothing runs.
    EXPECT_EQ(v(comp->processes[0].failure_turn), v(game.GameTurn));
    EXPECT_EQ(v(comp->process_state), CPS_CHOOSING);
    computer_process_run_turn(comp, &comp->processes[0]);
}

TEST_F(ProcessesLevelOne, SightOfEvilLooksAtEachCellOnceAndNeverAtOwnGround) {
    ComputerPlayer* comp = computer(9);
    ComputerProcess& sight = comp->processes[0];
    ASSERT_EQ(row_of(sight), 21);
    auto own_cell = [](s32 cell) {
        const s32 sx = (cell % 8) * 8 + 4;
        const s32 sy = (cell / 8) * 8 + 4;
        return (slab_map_entry(sx, sy)->owner & 0x07) == 0;
    };
    s32 own_cells = 0;
    for (s32 c = 0; c < 64; ++c) own_cells += own_cell(c);
    s32 looks = 0;
    while (!(sight.flags & CPF_FINISHED) && looks < 100) {
        comp->process_state = CPS_RUNNING;
        comp->current_process = 0;
        comp->actions_left = 1;
        const u64 before = comp->sight_cells;
        computer_process_run_turn(comp, &sight);
        const u64 added = comp->sight_cells & ~before;
        EXPECT_EQ(v(comp->process_state), CPS_CHOOSING) << looks;
        if (sight.flags & CPF_FINISHED) {
            for (s32 c = 0; c < 64; ++c) {
                if (added & (u64(1) << c)) {
                    EXPECT_TRUE(own_cell(c)) << c;
                }
            }
            break;
        }
        ++looks;
        EXPECT_EQ(v(sight.deferral_turn), v(game.GameTurn));
        // Every cell added but the one looked at lies on the keeper's own ground.
        s32 others = 0;
        for (s32 c = 0; c < 64; ++c) {
            if (!(added & (u64(1) << c))) continue;
            if (!own_cell(c)) ++others;
        }
        EXPECT_EQ(others, 1) << looks;
        ++game.GameTurn;
    }
    EXPECT_EQ(v(comp->sight_cells), ~u64(0));
    EXPECT_EQ(looks, 64 - own_cells);
    // Finished for good, and the player chooses again.
    EXPECT_NE(sight.flags & CPF_FINISHED, 0);
    EXPECT_EQ(v(comp->process_state), CPS_CHOOSING);
}

} // namespace
