// Training on a level of working rooms started as the game starts it: who may train, the
// experience of a trainee's turn, the payments at the training interval, and the level-up that
// ends a stay in the room.
#include "game/creatures/train.h"

#include <gtest/gtest.h>

#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/fabric/room.h"
#include "tests/game/creatures/room_work_level.h"
#include "tests/packed_value.h"

namespace {

constexpr s32 kTrainTroll = 16;
constexpr s32 kTrainDemonspawn = 18; // grows up into a dragon

class TrainWork : public room_work_level::RoomWorkTest {
  protected:
    TrainWork() : RoomWorkTest("train") {}
    void SetUp() override {
        RoomWorkTest::SetUp();
        if (HasFatalFailure()) return;
        room_ = room_at(room_work_level::ROOM_WORK_TRAINING);
        ASSERT_NE(room_, nullptr);
        ASSERT_EQ(v(room_->kind), RoK_TRAINING);
        report_error_reset();
    }
    // A troll of the keeper's training alone in the room, far from its next level.
    Thing* trainee() {
        Thing* troll = keeper_creature(kTrainTroll, room_work_level::ROOM_WORK_TRAINING);
        EXPECT_FALSE(thing_is_invalid(troll));
        if (thing_is_invalid(troll)) return nullptr;
        game.creature_stats[kTrainTroll].partner_chance = 0;
        game.creature_stats[kTrainTroll].exp_for_level[0] = 1000000;
        EXPECT_EQ(process_starting_training(troll), 1);
        EXPECT_EQ(v(troll->active_state), CrSt_TRAINING);
        return troll;
    }
    Room* room_ = nullptr;
};

// The kind must train, the level must be below the keeper's limit for the kind, and the top
// level trains only a kind that grows up into another.
TEST_F(TrainWork, WhoMayTrain) {
    struct Case {
        const char* what;
        s32 kind;
        u8 training_value;
        s32 level, limit;
        bool may;
    } cases[] = {
        {"a troll at level 3, limit 10", kTrainTroll, 1, 3, 10, true},
        {"a troll at its limit", kTrainTroll, 1, 6, 6, false},
        {"a kind that does not train", kTrainTroll, 0, 0, 10, false},
        {"a troll at level 9", kTrainTroll, 1, 9, 10, false},
        {"a demonspawn at level 9", kTrainDemonspawn, 1, 9, 10, true},
    };
    for (const Case& c : cases) {
        Thing* t = keeper_creature(c.kind, room_work_level::ROOM_WORK_TRAINING);
        ASSERT_FALSE(thing_is_invalid(t)) << c.what;
        game.creature_stats[c.kind].training_value = c.training_value;
        creature_control_get(t->control_number)->exp_level = u8(c.level);
        game.dungeons[0].creature_level_limit[c.kind] = c.limit;
        EXPECT_EQ(creature_can_be_trained(t), c.may) << c.what;
        thing_delete(t, 0);
    }
}

// The experience of one turn: the kind's value in 256ths scaled by the room's efficiency, then
// the work modifiers; counted in the keeper's training total too.
TEST_F(TrainWork, ATurnOfTrainingGivesExperienceByValueEfficiencyAndModifiers) {
    struct Case {
        const char* what;
        u8 value;
        u16 efficiency;
        bool speed, slapped;
        u32 experience;
    } cases[] = {
        {"value 4 at efficiency 128", 4, 128, false, false, 512},
        {"recently slapped", 4, 128, false, true, 682},
        {"value 1 at full efficiency", 1, 256, false, false, 256},
        {"under the speed spell", 2, 200, true, false, 800},
    };
    Dungeon& keeper = game.dungeons[0];
    for (const Case& c : cases) {
        Thing* troll = trainee();
        ASSERT_NE(troll, nullptr) << c.what;
        CreatureControl* cctrl = creature_control_get(troll->control_number);
        game.creature_stats[kTrainTroll].training_value = c.value;
        if (c.speed) cctrl->spell_flags |= CSPF_SPEED;
        cctrl->slap_turns = c.slapped ? 20 : 0;
        room_->efficiency = c.efficiency;
        const u32 before = cctrl->exp_points, total_before = keeper.training_points_total;
        EXPECT_EQ(process_training(troll), 1) << c.what;
        EXPECT_EQ(v(cctrl->exp_points) - before, c.experience) << c.what;
        EXPECT_EQ(v(keeper.training_points_total) - total_before, c.experience) << c.what;
        EXPECT_EQ(v(troll->active_state), CrSt_TRAINING) << c.what;
        room_remove_creature(troll);
        thing_delete(troll, 0);
    }
}

// With a pay interval of 100 the first payment falls on the 102nd turn in the room, the next
// one 100 turns later; each takes the kind's training cost from the keeper's gold.
TEST_F(TrainWork, TheKeeperPaysTheTrainingCostEveryInterval) {
    game.training_pay_interval = 100;
    Thing* troll = trainee();
    ASSERT_NE(troll, nullptr);
    const s32 cost = game.creature_stats[kTrainTroll].training_cost;
    ASSERT_GT(cost, 0);
    Dungeon& keeper = game.dungeons[0];
    const s32 gold = keeper.gold_total;
    ASSERT_GE(gold, 2 * cost);
    for (s32 turn = 1; turn <= 202; ++turn) {
        ASSERT_EQ(process_training(troll), 1) << "turn " << turn;
        const s32 paid = gold - keeper.gold_total;
        EXPECT_EQ(paid, turn < 102 ? 0 : turn < 202 ? cost : 2 * cost) << "turn " << turn;
        if (HasFailure()) break;
    }
}

// Enough experience for the next level ends the stay: the trainee celebrates, leaves the room and
// its level-up counts in the keeper's training total.
TEST_F(TrainWork, ATraineeWithEnoughExperienceCelebratesItsLevel) {
    Thing* troll = trainee();
    ASSERT_NE(troll, nullptr);
    game.creature_stats[kTrainTroll].exp_for_level[0] = 10;
    creature_control_get(troll->control_number)->exp_points = 10 * 256;
    // Its first swing ends before the level is taken.
    const s32 turns = run_until(100, [] { return game.dungeons[0].training_levels_total != 0; });
    EXPECT_LT(turns, 100);
    EXPECT_EQ(v(game.dungeons[0].training_levels_total), 1);
    EXPECT_EQ(v(troll->active_state), CrSt_CELEBRATING);
    EXPECT_EQ(v(creature_control_get(troll->control_number)->exp_level), 1);
    EXPECT_EQ(v(creature_control_get(troll->control_number)->work_room), 0);
}

} // namespace
