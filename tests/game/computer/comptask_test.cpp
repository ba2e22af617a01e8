// Computer tasks: the pool and the chains, the runner, the change to waiting for a bridge,
// and on level 1 a room's digging from the passage to the check of the dug slabs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/computer/compdig.h"
#include "game/computer/comptask.h"
#include "game/computer/comptool.h"
#include "game/computer/compturn.h"
#include "game/core/map.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/room.h"
#include "game/interface/frontnet.h"
#include "tests/game/core/level_start.h"

namespace {

// Runs the computer player's tasks in two settings. On a zeroed global game the tests queue,
// remove, search and step records by hand, and on started levels real slabs, workers and gold
// drive the same calls. A task comes from one shared pool, is linked into its player's chain, and
// is then given its kind, positions and dig planner before it is stepped. Stepping can change its
// kind in place, for example from passage to bridge wait and back, until the record is handed
// back. The tests grant the player an action before stepping a dig, because bridge slabs and other
// work use it up.
class TaskPoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        report_error_reset();
        a_ = &game.computer_players[0];
        b_ = &game.computer_players[1];
        a_->dungeon = 0;
        b_->dungeon = 1;
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }
    // Collects record numbers in chain order. The callback returns true to keep the walk going, so
    // the result shows both membership and order, and two chains can be compared as plain vectors.
    static std::vector<s32> chain(ComputerPlayer* comp) {
        std::vector<s32> out;
        computer_tasks_for_each(comp, [&](ComputerTask* t) {
            out.push_back(computer_task_number(t));
            return true;
        });
        return out;
    }
    ComputerPlayer* a_ = nullptr;
    ComputerPlayer* b_ = nullptr;
};

// Even values of i go to a_ and odd ones to b_, so the two players draw on the same pool. The loop
// stops one short of the pool size because record 0 is reserved.
TEST_F(TaskPoolTest, NinetyNineTasksFillThePool) {
    for (s32 i = 0; i < COMPUTER_TASKS_COUNT - 1; ++i) {
        ComputerPlayer* comp = i % 2 ? b_ : a_;
        ASSERT_NE(computer_task_new(comp, 0), nullptr) << i;
    }
    EXPECT_EQ(computer_task_new(a_, 0), nullptr) << "record 0 stands for none";
    // A record handed out but not linked into its player's chain would make this sum too small, so
    // it checks the linking as well as the allocation.
    EXPECT_EQ(chain(a_).size() + chain(b_).size(), size_t(COMPUTER_TASKS_COUNT - 1));
    EXPECT_FALSE(game.computer_tasks[0].flags & CTF_IN_USE);
}

// A second argument of 0 appends a task at the tail and 1 puts it at the head, which later calls
// and the removals below must respect.
TEST_F(TaskPoolTest, QueueingOrder) {
    game.GameTurn = 77;
    ComputerTask* t1 = computer_task_new(a_, 0);
    ComputerTask* t2 = computer_task_new(a_, 0);
    ComputerTask* t3 = computer_task_new(a_, 1); // at the head
    ComputerTask* t4 = computer_task_new(a_, 0);
    ASSERT_TRUE(t1 && t2 && t3 && t4);
    // The unary plus makes a promoted copy of the field, so the macro can take it by reference
    // whatever the field's alignment. A byte field also prints as a number this way.
    EXPECT_EQ(+t1->created_turn, 77u);
    // t3 was queued third but at the head, so it comes before t1. The other three keep the order
    // in which they were appended.
    const std::vector<s32> want{computer_task_number(t3), computer_task_number(t1), computer_task_number(t2),
                                computer_task_number(t4)};
    EXPECT_EQ(chain(a_), want);
    // Removing from the middle and from the head keeps the rest in order; a freed record is
    // handed out again first.
    computer_task_remove(a_, t1);
    // Two records are free after this, t1 first and t3 more recently. The next allocation is
    // expected to return t1, so the last record freed is not simply the first one reused.
    computer_task_remove(a_, t3);
    EXPECT_EQ(chain(a_), (std::vector<s32>{computer_task_number(t2), computer_task_number(t4)}));
    EXPECT_FALSE(t1->flags & CTF_IN_USE);
    EXPECT_EQ(computer_task_new(b_, 0), t1);
    // A task of another chain is not removed through this one.
    computer_task_remove(a_, t1);
    // By now t1 belongs to b_. Removing by pointer through a_ has to search a_'s chain first,
    // since clearing the flag blindly would leave b_ linked to a free record.
    EXPECT_TRUE(t1->flags & CTF_IN_USE);
    EXPECT_EQ(chain(b_), std::vector<s32>{computer_task_number(t1)});
}

// Releasing must unlink the whole chain and clear the in-use flag of its records, without touching
// the records another player holds in the same pool.
TEST_F(TaskPoolTest, ReleasingAChainGivesItsRecordsBack) {
    ComputerTask* mine[3];
    // The loop variable is a reference to the pointer, so this fills the array itself and not a
    // copy.
    for (ComputerTask*& t : mine) t = computer_task_new(a_, 0);
    ComputerTask* other = computer_task_new(b_, 0);
    computer_tasks_release(a_);
    // A head of 0 means an empty chain, which works because record 0 is not handed out.
    EXPECT_EQ(+a_->task_chain_head, 0);
    for (ComputerTask* t : mine) EXPECT_FALSE(t->flags & CTF_IN_USE);
    EXPECT_TRUE(other->flags & CTF_IN_USE);
    EXPECT_EQ(computer_task_new(a_, 0), mine[0]);
}

// A task waiting for a bridge has its kind overwritten, and its real purpose is kept in
// saved_kind. Searches and counts must look through the wait, or the computer would take the job
// as not queued.
TEST_F(TaskPoolTest, FindingKindsCountsABridgeWaitAsItsSavedKind) {
    struct Queued {
        u8 kind, saved;
    };
    const Queued queued[] = {{CTK_SLAP_IMPS, 0},
                             {CTK_WAIT_FOR_BRIDGE, CTK_DIG_ROOM_PASSAGE},
                             {CTK_PLACE_ROOM, 0},
                             {CTK_WAIT_FOR_BRIDGE, CTK_DIG_TO_ATTACK}};
    for (const Queued& q : queued) {
        ComputerTask* t = computer_task_new(a_, 0);
        t->kind = q.kind;
        t->saved_kind = q.saved;
    }
    struct Case {
        s32 kind;
        // An index into the chain as queued, not a record number. The loop below turns it into a
        // number through the collected chain.
        s32 chain_position; // -1 none
    };
    // Asking for the wait kind itself finds nothing although two such tasks are queued, because
    // each answers to its saved kind. CTK_DIG_ROOM is missing for the plainer reason that it was
    // not queued.
    const Case cases[] = {{CTK_SLAP_IMPS, 0},     {CTK_DIG_ROOM_PASSAGE, 1}, {CTK_PLACE_ROOM, 2},
                          {CTK_DIG_TO_ATTACK, 3}, {CTK_WAIT_FOR_BRIDGE, -1}, {CTK_DIG_ROOM, -1}};
    const std::vector<s32> numbers = chain(a_);
    for (const Case& c : cases) {
        // A search with no match is expected to give the number 0, the same value that ends a
        // chain.
        ComputerTask* found = computer_task_find_kind(a_, c.kind);
        EXPECT_EQ(computer_task_number(found), c.chain_position < 0 ? 0 : numbers[size_t(c.chain_position)])
            << computer_task_kind_name(c.kind);
    }
    // The two are the wait saved as a room passage and the room placing task. The wait saved as an
    // attack dig is left out here and shows up in the attack query below.
    EXPECT_EQ(computer_room_tasks_count(a_), 2);
    EXPECT_EQ(computer_attack_task_queued(a_), 1);
    EXPECT_EQ(computer_attack_task_queued(b_), 0);
}

// The first task keeps kind 0 from the zeroed pool, which the runner has no step for. The second
// must still be reached, so one bad record does not block the tasks queued behind it.
TEST_F(TaskPoolTest, RunnerReportsABadKindAndStopsWhenTheActionIsUsed) {
    ComputerTask* bad = computer_task_new(a_, 0);
    ComputerTask* slap = computer_task_new(a_, 0);
    ASSERT_TRUE(bad && slap);
    slap->kind = CTK_SLAP_IMPS;
    slap->count = 0; // ends at once
    // The runner checks this before it starts. Left at 0, neither the report nor the removal
    // expected below would happen.
    a_->actions_left = 1;
    computer_run_tasks(a_);
    EXPECT_NE(std::strstr(report_error_last(), "Bad Computer Task State"), nullptr);
    EXPECT_TRUE(bad->flags & CTF_IN_USE) << "a bad task is skipped, not removed";
    EXPECT_FALSE(slap->flags & CTF_IN_USE) << "the slap task with nothing left removed itself";
    // With the action used the runner does not start.
    slap = computer_task_new(a_, 1);
    // The new task sits at the head of the chain, ahead of the bad one, so a runner that started
    // would reach it first.
    slap->kind = CTK_SLAP_IMPS;
    a_->actions_left = 0;
    computer_run_tasks(a_);
    EXPECT_TRUE(slap->flags & CTF_IN_USE);
}

// Both walks must end on damaged links: the runner's and the one behind chain(). The damage is a
// cycle first and then a head number outside the pool.
TEST_F(TaskPoolTest, ChainFromADamagedRecordEnds) {
    ComputerTask* t1 = computer_task_new(a_, 0);
    ComputerTask* t2 = computer_task_new(a_, 0);
    // The links now run from t1 to t2 and back to t1, with no 0 to end them.
    t2->next = u16(computer_task_number(t1)); // a cycle
    // Both of kind 0: the runner reports and skips each, and still comes to an end.
    a_->actions_left = 1;
    computer_run_tasks(a_);
    // The walk is cut off after as many visits as the pool has records. A sound chain cannot be
    // longer than that, so the limit does not shorten a good one.
    EXPECT_EQ(chain(a_).size(), size_t(COMPUTER_TASKS_COUNT));
    a_->task_chain_head = 250;
    EXPECT_TRUE(chain(a_).empty()) << "a head outside the pool ends the chain";
}

// Steps a passage by hand over three slabs in a row: claimed ground, water and earth. The first
// step must turn the task into a bridge wait while keeping its own kind in saved_kind.
TEST_F(TaskPoolTest, PassageMeetingWaterWaitsForABridge) {
    // Claimed ground of player 0 at (0, 0), water east of it, earth beyond.
    for (SlabMapEntry& e : game.SlabMap) e = SlabMapEntry{SlK_ROCK, 0, 0, 0, 0};
    *slab_map_entry(0, 0) = SlabMapEntry{SlK_CLAIMED, 0, 0, 0, 0};
    *slab_map_entry(1, 0) = SlabMapEntry{SlK_WATER, 0, 0, 0, 5};
    *slab_map_entry(2, 0) = SlabMapEntry{SlK_EARTH, 0, 0, 0, 0};
    game.dungeons[0].room_available[RoK_BRIDGE] = 1;
    // The zeroed record has no dig steps, as computer_player_setup was not called here. That call
    // would set this same value of 1.
    a_->dig_steps = 1;
    ComputerTask* t = computer_task_new(a_, 0);
    t->kind = CTK_DIG_ROOM_PASSAGE;
    t->start = MapPosition{0, 0, 0};
    // Positions hold the subtile in the high byte, and a slab is three subtiles wide. Subtile 6 is
    // thus the corner of slab 6 / 3 = 2, the earth beyond the water.
    t->position = MapPosition{u16(6 << 8), 0, 0};
    // The planner takes its route from the two positions, so both must be filled in before this
    // call.
    dig_planner_init(&t->planner, &t->start, &t->position);
    a_->actions_left = 1;
    computer_task_step(a_, t);
    EXPECT_EQ(+t->kind, CTK_WAIT_FOR_BRIDGE);
    EXPECT_EQ(+t->saved_kind, CTK_DIG_ROOM_PASSAGE);
    // Subtile 3 belongs to slab 1, the water. The planner keeps its place there, so the dig can go
    // on from that point once a bridge exists.
    EXPECT_EQ(t->planner.current.x >> 8, 3) << "the planner stands at the water";
    EXPECT_EQ(computer_task_find_kind(a_, CTK_DIG_ROOM_PASSAGE), t);
    EXPECT_EQ(computer_room_tasks_count(a_), 1);
    // Past its time the wait gives up.
    game.GameTurn = t->created_turn + COMPUTER_TASK_TIMEOUT + 1;
    computer_task_step(a_, t);
    EXPECT_FALSE(t->flags & CTF_IN_USE);
}

TEST_F(TaskPoolTest, AnAttackDigThatGivesUpHandsBackTheChoiceOfProcess) {
    // The attack process runs (state 3) while its dig lives; a dig that runs out of time, as
    // it is or waiting for a bridge, ends and the player chooses again (state 2), its attack
    // process deferred. Another process running keeps its state.
    struct Case {
        u8 kind;
        u8 saved_kind;
        // Compared with the task's own process slot, which is 3 in each case. Where this is 4 the
        // dig belongs to a process that is not the running one, so its end must not disturb the
        // state.
        u16 running_slot;
        u8 state_after;
    };
    const Case cases[] = {
        {CTK_DIG_TO_ATTACK, CTK_NONE, 3, CPS_CHOOSING},
        {CTK_WAIT_FOR_BRIDGE, CTK_DIG_TO_ATTACK, 3, CPS_CHOOSING},
        {CTK_DIG_TO_ATTACK, CTK_NONE, 4, CPS_RUNNING},
        {CTK_WAIT_FOR_BRIDGE, CTK_DIG_ROOM_PASSAGE, 3, CPS_RUNNING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " saved " + std::to_string(c.saved_kind) +
                     " running " + std::to_string(c.running_slot));
        // Called by hand so that each case starts from a zeroed game. Otherwise tasks and process
        // state left by one case would leak into the next.
        SetUp();
        for (SlabMapEntry& e : game.SlabMap) e = SlabMapEntry{SlK_ROCK, 0, 0, 0, 0};
        a_->process_state = CPS_RUNNING;
        a_->current_process = c.running_slot;
        game.GameTurn = 100;
        ComputerTask* t = computer_task_new(a_, 0);
        t->kind = c.kind;
        t->saved_kind = c.saved_kind;
        // Ties the dig to the process that queued it. It has to match the running slot for the
        // state to change, and the task's kind or saved kind has to be the attack dig as well.
        t->process_slot = 3;
        t->created_turn = game.GameTurn;
        a_->actions_left = 1;
        // No planner is set up for the dig, so the case depends on the time limit ending the task:
        // created at turn 100, stepped at 100 plus the limit plus 1.
        game.GameTurn = t->created_turn + COMPUTER_TASK_TIMEOUT + 1;
        computer_task_step(a_, t);
        EXPECT_FALSE(t->flags & CTF_IN_USE) << "the dig ended";
        EXPECT_EQ(+a_->process_state, +c.state_after);
    }
}

// ---- Level 1 -------------------------------------------------------------------------------

class LevelOneTaskTest : public level_start::HeartGridTest {
  protected:
    LevelOneTaskTest() : HeartGridTest("comptask") {}
};

// Follows one room task through its kinds, from passage to room digging to the check of the dug
// slabs. The same record is used throughout, so the task pointer stays good while its kind
// changes.
TEST_F(LevelOneTaskTest, RoomPassageThenTheRoomsNineSlabsAreTagged) {
    computer_player_setup(0, 0);
    ComputerPlayer* comp = computer_player_get(0);
    ASSERT_NE(comp, nullptr);
    ComputerTask* task =
        computer_place_room(comp, RoK_TREASURE, 3, 3, room_kind_build_order_position(RoK_DUNGEON_HEART));
    ASSERT_NE(task, nullptr);
    // The shift drops the fraction and leaves the subtile, and dividing by 3 gives the slab. For
    // this 3 by 3 room the result is the middle slab, so the room reaches one slab to each side.
    const s32 rx = (task->position.x >> 8) / 3, ry = (task->position.y >> 8) / 3;
    // The passage: one step a turn until the planner arrives.
    for (s32 i = 0; i < 60 && task->kind == CTK_DIG_ROOM_PASSAGE; ++i) {
        // The action is granted again before each step, as the turn driver is not running here.
        // The limit of 60 keeps a stuck planner from hanging the test and lets the assertion after
        // the loop report it.
        comp->actions_left = 1;
        computer_task_step(comp, task);
    }
    ASSERT_EQ(+task->kind, CTK_DIG_ROOM);
    EXPECT_NE(computer_task_find_kind(comp, CTK_MOVE_CREATURE_TO_POS), nullptr)
        << "a worker is sent to the start";
    // The room: the spiral tags the centre and the eight slabs around it.
    for (s32 i = 0; i < 20 && task->kind == CTK_DIG_ROOM; ++i) {
        // Twenty steps are ample for nine slabs. The loop normally ends by the change of kind,
        // once the spiral has tagged them all.
        comp->actions_left = 1;
        computer_task_step(comp, task);
    }
    ASSERT_EQ(+task->kind, CTK_CHECK_ROOM_DUG);
    for (s32 dy = -1; dy <= 1; ++dy)
        for (s32 dx = -1; dx <= 1; ++dx)
            EXPECT_TRUE(comp_slab_in_dig_stack(rx + dx, ry + dy, 0)) << dx << "," << dy;
    EXPECT_FALSE(comp_slab_in_dig_stack(rx + 2, ry, 0)) << "nothing beyond the nine";
    // Nothing is claimed yet: the check waits.
    comp->actions_left = 1;
    // Waiting is a result of its own: the task stays queued with its kind unchanged, so a later
    // step can run the same check again.
    EXPECT_EQ(computer_task_step(comp, task), CTR_WAITING);
    EXPECT_EQ(+task->kind, CTK_CHECK_ROOM_DUG);
}

} // namespace

namespace {

// The heart room's door in the south wall opens onto the pool (col 6, rows 10 to 12): a
// passage south meets the water, waits for a bridge, places it and digs on.
TEST_F(LevelOneTaskTest, PassageBridgesTheWaterAndGoesOn) {
    // The set-up supplies the record's dig steps and other settings, so only the bridge's
    // conditions are arranged by hand below.
    computer_player_setup(0, 0);
    ComputerPlayer* comp = computer_player_get(0);
    ASSERT_NE(comp, nullptr);
    Dungeon* dungeon = &game.dungeons[0];
    dungeon->room_available[RoK_BRIDGE] = 1;
    dungeon->room_allowed[RoK_BRIDGE] = 1;
    // Enough gold that the price of a bridge slab cannot be what stops the placement.
    dungeon->gold_total = 100000;
    // Checks the level's layout first. Without water in this spot the steps below would fail for a
    // reason unrelated to bridging.
    ASSERT_EQ(+slab_map_entry(ox_ + 6, oy_ + 10)->kind, +SlK_WATER);
    ComputerTask* task = computer_task_new(comp, 0);
    task->kind = CTK_DIG_ROOM_PASSAGE;
    task->start = MapPosition{u16(stl_x(6) << 8), u16(stl_y(6) << 8), 0};
    // Slab numbers are multiplied by 3 to get subtiles and shifted by 8 to get positions. Row 14
    // lies south of the pool, so a straight passage from row 6 has to cross it.
    task->position = MapPosition{u16(((ox_ + 6) * 3) << 8), u16(((oy_ + 14) * 3) << 8), 0};
    dig_planner_init(&task->planner, &task->start, &task->position);
    comp->actions_left = 1;
    computer_task_step(comp, task);
    ASSERT_EQ(+task->kind, CTK_WAIT_FOR_BRIDGE);
    EXPECT_EQ(+task->saved_kind, CTK_DIG_ROOM_PASSAGE);
    // The first step may have used the action, and the bridge needs one, so it is granted again.
    comp->actions_left = 1;
    computer_task_step(comp, task);
    EXPECT_EQ(+task->kind, CTK_DIG_ROOM_PASSAGE) << "the bridge placed, the passage goes on";
    EXPECT_EQ(+slab_map_entry(ox_ + 6, oy_ + 10)->kind, +SlK_BRIDGE);
    EXPECT_EQ(+comp->actions_left, 0) << "the bridge slab took the turn's action";
}

} // namespace

namespace {

// Level 50 with the lobby's computer opponents: three computer keepers play on their own.
class OpponentsPlayTest : public level_start::LevelOneTest {
  protected:
    OpponentsPlayTest() : LevelOneTest("comptask-opponents") { level_ = 50; }
    // The opponents option must be 1 while the level starts, and it is set to 2 straight
    // afterwards. A fatal failure inside install only returns from that function, so it is checked
    // here before going on.
    void SetUp() override {
        install("level50");
        if (HasFatalFailure()) return;
        lobby_set_computer_players_option(1);
        start_level();
        lobby_set_computer_players_option(2);
    }
};

// Lets the whole game run for 3000 turns and judges the results from outside. The report checks
// catch broken chains, while the dug and built counts show that tasks led to real work.
TEST_F(OpponentsPlayTest, ComputerKeepersDigAndBuild) {
    s32 most_tasks = 0, bad_reports = 0;
    for (s32 turn = 0; turn < 3000; ++turn) {
        game_turn_update();
        for (s32 p = 1; p < 4; ++p) {
            s32 n = 0;
            // The comma expression counts the task and then yields true, which keeps the walk
            // going to the end of the chain.
            computer_tasks_for_each(&game.computer_players[p], [&](ComputerTask*) { return ++n, true; });
            if (n > most_tasks) most_tasks = n;
        }
        // The last report stays readable on later turns, so bad_reports counts turns on which such
        // a text was the latest, not separate reports. That is enough for a test that expects
        // zero.
        const char* last = report_error_last();
        if (last && (std::strstr(last, "Task State") || std::strstr(last, "more than one task")))
            ++bad_reports;
    }
    EXPECT_EQ(bad_reports, 0);
    EXPECT_GT(most_tasks, 0) << "the computer keepers queued tasks";
    // Players 1 to 3 are the computer keepers. Player 0 is left out because nobody gives orders
    // for it here.
    for (s32 p = 1; p < 4; ++p) {
        SCOPED_TRACE("player " + std::to_string(p));
        EXPECT_GT(game.dungeons[p].slabs_dug, 0) << "its workers dug what it tagged";
        EXPECT_GT(game.dungeons[p].room_slabs_built, 0) << "its room tasks placed room slabs";
    }
}

} // namespace
