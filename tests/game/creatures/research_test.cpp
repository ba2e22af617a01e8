// The research list and the creature pool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/entrance.h"
#include "game/creatures/research.h"
#include "tests/packed_value.h"

namespace {

// Reads a field of a packed record by value (the checks take their arguments by
// reference, which a packed field cannot bind to).
class Research : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof(game));
        report_error_reset();
    }
};

TEST_F(Research, ItemsAppendUntilTheListIsFull) {
    for (int i = 0; i < RESEARCH_ITEMS_MAX; i++)
        ASSERT_EQ(add_research_item(2, RESEARCH_ROOM, i, 100 + i), 1);
    const Dungeon& dungeon = game.dungeons[2];
    EXPECT_EQ(v(dungeon.research_count), RESEARCH_ITEMS_MAX);
    EXPECT_EQ(v(dungeon.research_list[0].model), 0);
    EXPECT_EQ(v(dungeon.research_list[33].amount), 133);
    EXPECT_EQ(add_research_item(2, RESEARCH_POWER, 5, 1), 0);
    EXPECT_EQ(v(dungeon.research_count), RESEARCH_ITEMS_MAX);
    EXPECT_EQ(report_error_count(), 1u);
    EXPECT_NE(std::string(report_error_last()).find("TOO MUCH RESEARCH FOR PLAYER 2"), std::string::npos);
    EXPECT_EQ(add_research_item(5, RESEARCH_POWER, 5, 1), 0);
    EXPECT_EQ(add_research_item(-1, RESEARCH_POWER, 5, 1), 0);
}

TEST_F(Research, AllPlayersGetTheItemWhenOneListIsFull) {
    game.dungeons[1].research_count = RESEARCH_ITEMS_MAX;
    EXPECT_EQ(add_research_item_all_players(RESEARCH_POWER, 7, 900), 1);
    for (int p = 0; p < PLAYERS_COUNT; p++) {
        if (p == 1) continue;
        EXPECT_EQ(v(game.dungeons[p].research_count), 1) << p;
        EXPECT_EQ(v(game.dungeons[p].research_list[0].kind), RESEARCH_POWER);
        EXPECT_EQ(v(game.dungeons[p].research_list[0].amount), 900);
    }
    EXPECT_EQ(v(game.dungeons[1].research_count), RESEARCH_ITEMS_MAX);
    clear_research_list(0);
    EXPECT_EQ(v(game.dungeons[0].research_count), 0);
}

TEST_F(Research, CreaturePoolAdd) {
    struct Case {
        s32 entry, number;
        u8 keep_unlimited;
        s32 result;
    } cases[] = {
        {5, 3, 0, 8},   {5, 0, 0, 0}, {5, -1, 0, -1}, {-1, 4, 0, 4},
        {-1, 4, 1, -1}, {0, 2, 1, 2}, {5, -2, 0, 3},
    };
    for (const Case& c : cases) {
        game.creature_pool[7] = c.entry;
        creature_pool_add(7, c.number, c.keep_unlimited);
        EXPECT_EQ(v(game.creature_pool[7]), v(c.result))
            << c.entry << " " << c.number << " " << int(c.keep_unlimited);
    }
    creature_pool_add(32, 1, 0);
    creature_pool_add(-1, 1, 0);
}

} // namespace
