// The owners' creature lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/creature.h"

namespace {

template <class T> T v(T x) {
    return x;
}

class CreatureLists : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof(game));
        game.neutral_player_number = 5;
        pools_clear();
        report_error_reset();
    }

    static Thing* creature(s8 owner, u8 model) {
        Thing* thing = thing_alloc(0);
        CreatureControl* cctrl = creature_control_alloc();
        EXPECT_TRUE(thing != nullptr && cctrl != nullptr);
        thing->thing_class = TCls_Creature;
        thing->owner = owner;
        thing->model = model;
        thing->control_number = cctrl->index;
        return thing;
    }
    static CreatureControl* control(const Thing* thing) {
        return creature_control_get(thing->control_number);
    }
};

TEST_F(CreatureLists, WorkersCreaturesAndNeutralsGoToTheirOwnHeads) {
    Thing* a = creature(2, 3);
    Thing* b = creature(2, 3);
    Thing* imp = creature(2, CREATURE_MODEL_IMP);
    Thing* wild = creature(5, 3);
    for (Thing* t : {a, b, imp, wild}) add_creature_to_corvo_list(t);

    const Dungeon& dungeon = game.dungeons[2];
    EXPECT_EQ(v(dungeon.creature_list), v(b->index));
    EXPECT_EQ(v(control(b)->next_creature), v(a->index));
    EXPECT_EQ(v(control(a)->prev_creature), v(b->index));
    EXPECT_EQ(v(dungeon.worker_list), v(imp->index));
    EXPECT_EQ(v(game.neutral_creature_list), v(wild->index));
    EXPECT_EQ(v(dungeon.creature_count), 2);
    EXPECT_EQ(v(dungeon.worker_count), 1);
    EXPECT_TRUE(v(a->in_use_flags) & TF_IN_CREATURE_LIST);

    remove_creature_from_corvo_list(b);
    EXPECT_EQ(v(dungeon.creature_list), v(a->index));
    EXPECT_EQ(v(control(a)->prev_creature), 0);
    EXPECT_EQ(v(dungeon.creature_count), 1);
    EXPECT_FALSE(v(b->in_use_flags) & TF_IN_CREATURE_LIST);

    report_error_reset();
    remove_creature_from_corvo_list(b);
    EXPECT_EQ(report_error_count(), 1u);
    EXPECT_NE(std::string(report_error_last()).find("Not in Corvo list"), std::string::npos);
    EXPECT_EQ(v(dungeon.creature_count), 1);
}

TEST_F(CreatureLists, LevelWithFullHealthUsesTheKindsBaseHealth) {
    Thing* a = creature(1, 4);
    game.creature_stats[4].Health = 200;
    creature_set_level_full_health(a, 4);
    EXPECT_EQ(v(control(a)->exp_level), 4);
    EXPECT_EQ(v(a->health), 200 + 200 * 4 * 35 / 100);
    creature_set_level_full_health(a, 12);
    EXPECT_EQ(v(control(a)->exp_level), 9);
    EXPECT_EQ(v(a->health), 200 + 630);
}

} // namespace
