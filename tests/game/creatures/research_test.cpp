// The research list and the creature pool; the research points of a researcher's turn, and the
// completion of research items, on a level of working rooms started as the game starts it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/mapwho.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/creatures/entrance.h"
#include "game/creatures/research.h"
#include "game/fabric/object.h"
#include "tests/game/creatures/room_work_level.h"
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

// ---- A researcher's turn and the completion of items ----------------------------------------

constexpr s32 kResearchSorceror = 21;
constexpr s32 kResearchTemple = RoK_TEMPLE;
constexpr s32 kResearchSight = 5;

class ResearchWork : public room_work_level::RoomWorkTest {
  protected:
    ResearchWork() : RoomWorkTest("research") {}
    void SetUp() override {
        RoomWorkTest::SetUp();
        if (HasFatalFailure()) return;
        library_ = room_at(room_work_level::ROOM_WORK_LIBRARY);
        ASSERT_NE(library_, nullptr);
        ASSERT_EQ(v(library_->kind), RoK_RESEARCH);
        report_error_reset();
    }
    // The books of the power lying in the library.
    s32 books_in_library(s32 power) const {
        s32 count = 0;
        for (u32 n = u32(game.thing_class_lists[TngList_Objects].first); n != 0;
             n = thing_get(n)->next_of_class) {
            const Thing* t = thing_get(n);
            if (t->model == power_book_model[power] && get_room_thing_is_in(t) == library_) ++count;
        }
        return count;
    }
    Room* library_ = nullptr;
};

// The points of one turn: the kind's value grown by 35 % a level, in 256ths, doubled under the
// speed spell, 4/3 while slapped and 4/3 while the keeper tortures one of its kind, then scaled
// by the room's efficiency.
TEST_F(ResearchWork, ATurnOfResearchGivesPointsByValueLevelEfficiencyAndModifiers) {
    struct Case {
        const char* what;
        u8 value;
        s32 level;
        u16 efficiency;
        bool speed, slapped, tortured;
        s32 points;
    } cases[] = {
        {"value 10 at level 4", 10, 4, 256, false, false, false, 6144},
        {"half efficiency", 10, 4, 128, false, false, false, 3072},
        {"level 0", 10, 0, 256, false, false, false, 2560},
        {"level 9 at efficiency 200", 7, 9, 200, false, false, false, 5800},
        {"under the speed spell", 10, 4, 256, true, false, false, 12288},
        {"recently slapped", 10, 4, 256, false, true, false, 8192},
        {"its kind in torture", 10, 4, 256, false, false, true, 8192},
        {"slapped and its kind in torture", 10, 4, 256, false, true, true, 10922},
        {"all three at efficiency 100", 3, 2, 100, true, true, true, 1777},
    };
    CreatureStats& stats = game.creature_stats[kResearchSorceror];
    stats.research_attack_period = 0;
    Dungeon& keeper = game.dungeons[0];
    ASSERT_GE(v(keeper.research_current), 0) << "the level starts with something to research";
    for (const Case& c : cases) {
        Thing* sorceror = keeper_creature(kResearchSorceror, room_work_level::ROOM_WORK_LIBRARY);
        ASSERT_FALSE(thing_is_invalid(sorceror)) << c.what;
        put_to_work(sorceror, library_, CrSt_RESEARCHING);
        CreatureControl* cctrl = creature_control_get(sorceror->control_number);
        stats.research_value = c.value;
        cctrl->exp_level = u8(c.level);
        if (c.speed) cctrl->spell_flags |= CSPF_SPEED;
        cctrl->slap_turns = c.slapped ? 20 : 0;
        keeper.kind_in_torture_count[kResearchSorceror] = c.tortured ? 1 : 0;
        library_->efficiency = c.efficiency;
        const s32 before = keeper.research_points;
        const u32 total_before = keeper.research_points_total;
        EXPECT_EQ(research_work_turn(sorceror), 0) << c.what;
        EXPECT_EQ(v(keeper.research_points) - before, c.points) << c.what;
        EXPECT_EQ(v(keeper.research_points_total) - total_before, u32(c.points)) << c.what;
        EXPECT_EQ(v(sorceror->active_state), CrSt_RESEARCHING) << c.what;
        room_remove_creature(sorceror);
        thing_delete(sorceror, 0);
    }
    EXPECT_EQ(report_error_count(), 0u) << report_error_last();
}

// A kind that cannot research, or a keeper with nothing left to research, sends the researcher
// back to its start state with no points; the check of its walks in the room says so.
TEST_F(ResearchWork, AResearcherWhoCannotResearchIsResetWithoutPoints) {
    Dungeon& keeper = game.dungeons[0];
    struct Case {
        const char* what;
        u8 value;
        s32 current;
    } cases[] = {{"a kind of value 0", 0, 0}, {"nothing left to research", 5, -1}};
    for (const Case& c : cases) {
        Thing* sorceror = keeper_creature(kResearchSorceror, room_work_level::ROOM_WORK_LIBRARY);
        ASSERT_FALSE(thing_is_invalid(sorceror));
        put_to_work(sorceror, library_, CrSt_RESEARCHING);
        game.creature_stats[kResearchSorceror].research_value = c.value;
        keeper.research_current = c.current;
        const s32 before = keeper.research_points;
        EXPECT_EQ(research_work_turn(sorceror), 1) << c.what;
        EXPECT_EQ(v(keeper.research_points), before) << c.what;
        EXPECT_NE(v(sorceror->active_state), CrSt_RESEARCHING) << c.what;
        EXPECT_EQ(v(creature_control_get(sorceror->control_number)->work_room), 0)
            << c.what << ": left the room";
        thing_delete(sorceror, 0);
    }
}

// The temple becomes buildable once its 100 points are there; the power waits, its points kept,
// while the library has no space for its book, and then the book lies in the library and the
// surplus stays for what follows.
TEST_F(ResearchWork, ItemsCompleteInListOrderAndAPowerWaitsForSpaceForItsBook) {
    Dungeon& keeper = game.dungeons[0];
    ASSERT_EQ(v(keeper.research_current), 0);
    ASSERT_EQ(v(keeper.room_available[kResearchTemple]), 0);
    EXPECT_EQ(get_current_research_amount(0), 100 * 256);
    keeper.research_points = 100 * 256 - 1;
    process_player_research(0);
    EXPECT_EQ(v(keeper.room_available[kResearchTemple]), 0) << "one point short";
    keeper.research_points = 100 * 256;
    game.GameTurn = 777;
    process_player_research(0);
    EXPECT_EQ(v(keeper.room_available[kResearchTemple]), 1);
    EXPECT_EQ(v(keeper.research_points), 0);
    EXPECT_EQ(v(keeper.research_current), 1);
    EXPECT_EQ(v(keeper.research_done_count), 1);
    EXPECT_EQ(v(keeper.last_research_turn), 777u);

    keeper.research_points = 200 * 256 + 7;
    const s32 stored = library_->stored_amount;
    library_->stored_amount = library_->total_capacity;
    for (int turn = 0; turn < 3; ++turn) process_player_research(0);
    EXPECT_EQ(v(keeper.power_available[kResearchSight]), 0) << "no space for the book";
    EXPECT_EQ(v(keeper.research_points), 200 * 256 + 7);
    EXPECT_EQ(books_in_library(kResearchSight), 0);
    library_->stored_amount = stored;
    const u16 used = library_->used_capacity;
    process_player_research(0);
    EXPECT_EQ(v(keeper.power_available[kResearchSight]), 1);
    EXPECT_EQ(books_in_library(kResearchSight), 1);
    EXPECT_EQ(v(library_->stored_amount), stored + 1);
    EXPECT_EQ(v(library_->used_capacity), used + 1);
    EXPECT_EQ(v(keeper.research_points), 7) << "the surplus stays";
    EXPECT_EQ(v(keeper.research_current), -1) << "nothing is left";
    EXPECT_EQ(get_current_research_amount(0), 0);
    Thing* sorceror = keeper_creature(kResearchSorceror, room_work_level::ROOM_WORK_LIBRARY);
    ASSERT_FALSE(thing_is_invalid(sorceror));
    EXPECT_FALSE(creature_can_research(sorceror));
}

// A list of creature items alone gives nothing to research; a temple's sacrifice completes the
// current item on the next turn.
TEST_F(ResearchWork, CreatureItemsAreNeverChosenAndASacrificeCompletesTheCurrentItem) {
    Dungeon& keeper = game.dungeons[0];
    clear_research_list(0);
    add_research_item(0, RESEARCH_CREATURE, kResearchSorceror, 50);
    keeper.creature_allowed[kResearchSorceror] = 1;
    EXPECT_EQ(research_find_next_item(&keeper), -1);
    clear_research_list(0);
    add_research_item(0, RESEARCH_ROOM, kResearchTemple, 5000);
    keeper.research_current = research_find_next_item(&keeper);
    ASSERT_EQ(v(keeper.research_current), 0);
    complete_current_research(0);
    process_player_research(0);
    EXPECT_EQ(v(keeper.room_available[kResearchTemple]), 1);
    EXPECT_EQ(v(keeper.research_points), 0);
}

// A current item beyond the list (a record from outside) is chosen afresh, never read.
TEST_F(ResearchWork, ACurrentItemBeyondTheListIsChosenAgain) {
    Dungeon& keeper = game.dungeons[0];
    keeper.research_current = 40;
    keeper.research_points = 0x7FFFFF00;
    EXPECT_EQ(get_current_research_amount(0), 0);
    process_player_research(0);
    EXPECT_EQ(v(keeper.research_current), 0) << "the temple, first of the list";
    EXPECT_EQ(v(keeper.room_available[kResearchTemple]), 0) << "nothing completes on the turn it is chosen";

    // A count past the list (the record's byte reads up to 255) still bounds the current item.
    keeper.research_count = 255;
    keeper.research_current = 40;
    keeper.research_points = 9;
    EXPECT_EQ(get_current_research_amount(0), 0);
    complete_current_research(0);
    EXPECT_EQ(v(keeper.research_points), 9) << "no item past the list completes";
    process_player_research(0);
    EXPECT_EQ(v(keeper.research_current), 0);
}

} // namespace
