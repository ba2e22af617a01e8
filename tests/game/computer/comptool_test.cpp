// Computer tools: room distances, the money tests, trap places, and on level 1 the room
// placement and the computer's hand.
#include <gtest/gtest.h>

#include <cstring>

#include "game/computer/compdig.h"
#include "game/computer/comptask.h"
#include "game/computer/comptool.h"
#include "game/computer/compturn.h"
#include "game/core/map.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"
#include "game/fabric/magic.h"
#include "game/fabric/room.h"
#include "tests/game/core/level_start.h"

namespace {

// Checks the helpers the computer player uses to decide and act: distance and price formulas, the
// trap place list, the hand, and the choice of a room site. The formula tests need no level and
// set just the fields of the zeroed game that they read. The level 1 tests first set up player 0
// as a computer player and then work on its real workers and ground. Helpers that act use up
// actions_left, so a test grants an action before each one that needs it.
TEST(ComputerTools, RoomDistancesForSizes) {
    struct Case {
        s32 width, height, first, last;
    };
    // d = (larger side + 1) / 2 + 1; distances d .. 2d + d/3 - 1.
    const Case cases[] = {{1, 1, 2, 3}, {3, 3, 3, 6}, {3, 4, 3, 6},
                          {4, 3, 3, 6}, {5, 5, 4, 8}, {7, 2, 5, 10}};
    // For 7 by 2 the larger side gives d = 8 / 2 + 1 = 5 and a last distance of 10 + 5 / 3 - 1 =
    // 10. For 3 by 4, d = 5 / 2 + 1 = 3 and the last is 6 + 1 - 1 = 6, the same as for 4 by 3.
    for (const Case& c : cases) {
        s32 first = 0, end = 0;
        computer_room_distances(c.width, c.height, &first, &end);
        EXPECT_EQ(first, c.first) << c.width << "x" << c.height;
        // The function returns a half-open range, so end is one past the last distance to try.
        EXPECT_EQ(end - 1, c.last) << c.width << "x" << c.height;
    }
}

// Works on a zeroed game, so prices, gold and counts are 0 until a test sets them, and the record
// is tied to dungeon 0 by hand.
class ComputerMoneyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        comp_ = &game.computer_players[0];
        comp_->dungeon = 0;
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }
    ComputerPlayer* comp_ = nullptr;
};

TEST_F(ComputerMoneyTest, ImpCostRule) {
    struct Case {
        s32 workers, free_imps, imp_cost, expected;
    };
    // max(1, workers + 1 - free imps) x the imp's cost / 2, whatever the level and times.
    const Case cases[] = {
        {0, 0, 100, 50}, {3, 0, 100, 200}, {3, 2, 100, 100}, {2, 5, 100, 50}, {9, 0, 75, 375}};
    // With 2 workers and 5 free imps the sum is -2, raised to 1, so the price is 100 / 2 = 50.
    // With 9 workers at 75 it is 10 x 75 / 2 = 375. Halving 75 first would give 370, so the
    // multiplication must come before the division.
    for (const Case& c : cases) {
        game.dungeons[0].worker_count = u8(c.workers);
        // The free imps reach the rule through this one entry of the sacrifice counts.
        game.dungeons[0].sacrificed_count[23] = u8(c.free_imps);
        // The price is set for level 0 alone while the call asks for level 3 twice over. A rule
        // that read the price of the asked level would give 0.
        game.magic_stats[PwK_IMP].cost[0] = c.imp_cost;
        EXPECT_EQ(computer_power_cost(comp_, PwK_IMP, 3, 2), c.expected) << c.workers << " workers";
    }
}

TEST_F(ComputerMoneyTest, CanAffordPower) {
    struct Case {
        const char* what;
        // Two separate facts: whether the power was ever given, and whether it is held now. The
        // first missing gives -1, and the second missing gives 4 even with plenty of gold.
        u8 allowed, held;
        s32 gold, expected;
    };
    // POWER_SPEED at level 2 costs 100, asked for twice: 200.
    const Case cases[] = {
        {"never given", 0, 0, 1000, -1},
        {"given, none held now", 1, 0, 1000, 4},
        {"more than the cost", 1, 1, 201, 1},
        {"exactly the cost", 1, 1, 200, 0},
    };
    // Only the entry for level 2 is filled in, so the price has to be read at the level asked for.
    game.magic_stats[PwK_SPEED].cost[2] = 100;
    // The total for two uses is 200. Gold of 201 gives 1 and 200 gives 0, so the player must have
    // strictly more than the price.
    for (const Case& c : cases) {
        game.dungeons[0].power_allowed[PwK_SPEED] = c.allowed;
        game.dungeons[0].power_available[PwK_SPEED] = c.held;
        game.dungeons[0].gold_total = c.gold;
        EXPECT_EQ(computer_can_afford_power(comp_, PwK_SPEED, 2, 2), c.expected) << c.what;
    }
}

// A full list must refuse a new place and return 0, without writing past its end or over a place
// already kept.
TEST_F(ComputerMoneyTest, TwentyTrapPlacesAtMost) {
    for (s32 i = 0; i < COMPUTER_TRAP_PLACES; ++i) {
        const MapPosition p{u16((i + 1) << 8), u16(5 << 8), 0};
        EXPECT_EQ(computer_add_trap_place(comp_, &p), 1) << i;
    }
    const MapPosition extra{u16(99 << 8), u16(99 << 8), 0};
    EXPECT_EQ(computer_add_trap_place(comp_, &extra), 0) << "the 21st is not remembered";
    // The last accepted place has i = 19 and so x = 20 << 8. Finding it unchanged shows that the
    // refused place did not replace it.
    EXPECT_EQ(+comp_->trap_places[COMPUTER_TRAP_PLACES - 1].x, u16(20 << 8));
}

// Positions count from 0, and a kind that is not in the order gives -1. The heart kind stands in
// the order twice, and its first place, 0, is the answer.
TEST(ComputerTools, BuildOrderPositions) {
    EXPECT_EQ(room_kind_build_order_position(RoK_DUNGEON_HEART), 0);
    EXPECT_EQ(room_kind_build_order_position(RoK_TREASURE), 1);
    EXPECT_EQ(room_kind_build_order_position(RoK_ENTRANCE), 15);
    EXPECT_EQ(room_kind_build_order_position(17), 17);
    EXPECT_EQ(room_kind_build_order_position(0), -1);
}

// ---- Level 1 -------------------------------------------------------------------------------

class LevelOneToolTest : public level_start::HeartGridTest {
  protected:
    LevelOneToolTest() : HeartGridTest("comptool") {}
    // The base set-up must come first because the record is set up on a started level. If it
    // failed, returning here keeps the rest from running on a level that is not there.
    void SetUp() override {
        HeartGridTest::SetUp();
        if (HasFatalFailure()) return;
        computer_player_setup(0, 0);
        comp_ = computer_player_get(0);
        ASSERT_NE(comp_, nullptr);
    }
    // The head of dungeon 0's worker list. The caller checks it, since the list may be empty.
    Thing* first_worker() { return thing_get(game.dungeons[0].worker_list); }
    ComputerPlayer* comp_ = nullptr;
};

// Follows one worker through the hand. Taking and dropping each use the turn's action, and
// held_thing on the player must agree with the in-hand flag on the creature at both ends.
TEST_F(LevelOneToolTest, HandPicksUpAndDropsAWorker) {
    Thing* imp = first_worker();
    ASSERT_FALSE(thing_is_invalid(imp));
    const MapPosition target = at_subtile(stl_x(5), stl_y(4));
    comp_->actions_left = 1;
    ASSERT_EQ(computer_pick_up(comp_, imp, &target), 1);
    EXPECT_EQ(+comp_->actions_left, 0);
    EXPECT_EQ(+comp_->held_thing, +imp->index);
    EXPECT_EQ(+imp->active_state, 38);
    EXPECT_TRUE(imp->in_use_flags & TF_IN_HAND);
    // With an action available again, the refusal below can only come from the thing being held
    // already. This one grant covers both the refused pick-up and the drop after it.
    comp_->actions_left = 1;
    EXPECT_EQ(computer_pick_up(comp_, imp, &target), 0) << "a held thing is not taken again";
    ASSERT_EQ(computer_drop(comp_, imp, &target), 1);
    EXPECT_EQ(+comp_->held_thing, 0);
    EXPECT_EQ(+comp_->actions_left, 0);
    EXPECT_EQ(+imp->active_state, 91);
    EXPECT_FALSE(imp->in_use_flags & TF_IN_HAND);
    EXPECT_EQ(imp->position.x >> 8, stl_x(5));
    EXPECT_EQ(imp->position.y >> 8, stl_y(4));
    const s32 floor = get_floor_height_at(&imp->position);
    // The creature is released above the floor and left to fall, so its height is checked as a
    // range and not as an exact value.
    EXPECT_GT(+imp->position.z, floor);
    EXPECT_LE(+imp->position.z, floor + 768) << "dropped from at most 768 above the floor";
}

TEST_F(LevelOneToolTest, HandRefusesACreatureItMayNotTake) {
    // The hero archer is not the player's: refused and reported, the action kept.
    Thing* hero = nullptr;
    // Walks the creature list through next_of_class until index 0 ends it. With several heroes the
    // last one found is used, which does as well as any other here.
    for (u32 n = u32(game.thing_class_lists[TngList_Creatures].first); n != 0;
         n = thing_get(n)->next_of_class)
        if (thing_get(n)->owner == game.hero_player_number) hero = thing_get(n);
    ASSERT_NE(hero, nullptr);
    const MapPosition target = at_subtile(stl_x(5), stl_y(4));
    comp_->actions_left = 1;
    // Taken before the attempt, so that an older report with the same text cannot satisfy the
    // checks below.
    const u32 reports = report_error_count();
    EXPECT_EQ(computer_pick_up(comp_, hero, &target), 0);
    // A refused pick-up leaves the action for something else in the same turn, unlike a successful
    // one.
    EXPECT_EQ(+comp_->actions_left, 1);
    EXPECT_EQ(+comp_->held_thing, 0);
    EXPECT_GT(report_error_count(), reports);
    EXPECT_NE(std::strstr(report_error_last(), "COMPUTER TRIES TO PICK UP INVALID CREATURE"), nullptr);
}

// Covers the three outcomes: the target itself, a nearby own subtile, and failure. x and y are
// read only after a result of 1.
TEST_F(LevelOneToolTest, DropPointIsOwnGroundNearTheTarget) {
    s32 x = 0, y = 0;
    // The heart room's own ground: the target itself.
    ASSERT_EQ(computer_drop_point(comp_, stl_x(5), stl_y(4), &x, &y), 1);
    EXPECT_EQ(x, stl_x(5));
    EXPECT_EQ(y, stl_y(4));
    // Earth just east of the wall ring: the first own subtile of the offsets, one slab west.
    ASSERT_EQ(computer_drop_point(comp_, stl_x(10), stl_y(4), &x, &y), 1);
    EXPECT_TRUE(subtile_revealed_and_owned(x, y, 0, false));
    // A slab is three subtiles wide, so 4 allows one slab west plus a subtile within it.
    EXPECT_LE(std::abs(x - stl_x(10)), 4);
    // Far out in the earth: none.
    EXPECT_EQ(computer_drop_point(comp_, stl_x(14), stl_y(14), &x, &y), 0);
}

// Placing a room only queues its first task here. The digging and building follow as that task is
// stepped on later turns.
TEST_F(LevelOneToolTest, RoomPlacementQueuesARoomPassageBesideTheHeart) {
    ComputerTask* task =
        computer_place_room(comp_, RoK_TREASURE, 3, 3, room_kind_build_order_position(RoK_DUNGEON_HEART));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(+task->kind, CTK_DIG_ROOM_PASSAGE);
    EXPECT_EQ(+task->room_kind, RoK_TREASURE);
    EXPECT_EQ(+task->width, 3);
    EXPECT_EQ(+task->height, 3);
    // Only these three bits are compared, so other flags on the task do not affect the result.
    EXPECT_EQ(task->flags & (CTF_IN_USE | CTF_ROOM_TASK | CTF_FIRST_DIGS),
              CTF_IN_USE | CTF_ROOM_TASK | CTF_FIRST_DIGS);
    EXPECT_EQ(+task->param, 9) << "the strict test passes on earth: width x height to dig";
    EXPECT_EQ((task->position.x >> 8) % 3, 0) << "a slab corner";
    EXPECT_EQ(computer_room_tasks_count(comp_), 1);
    // The room lies within the distances of a 3 x 3 room from the heart's centre.
    const s32 dx = std::abs(s32(task->position.x >> 8) / 3 - (ox_ + 6));
    const s32 dy = std::abs(s32(task->position.y >> 8) / 3 - (oy_ + 6));
    EXPECT_GE(dx + dy, 3);
    EXPECT_LE(std::max(dx, dy), 6 + 3);
    // A second room of the same kind does not overlap the first.
    ComputerTask* second =
        computer_place_room(comp_, RoK_LAIR, 3, 3, room_kind_build_order_position(RoK_DUNGEON_HEART));
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->position.x == task->position.x && second->position.y == task->position.y);
}

} // namespace
