// Level 1 as the game plays it for a long while: the real program runs 20,000 turns headless
// twice and saves the game as each run ends; the two records are the same, the keeper's
// dungeon has been scored for arrivals all along and pay day has come round three times.
//
// What the program cannot show yet. The keeper's portal waits behind earth that only its
// workers' digging opens, and the keeper's own input (dig tags) reaches the game with the
// input module, still to come; without creatures of its own the keeper owes no wages, so no
// pay-day event either, and the script's raiders wait for a keeper of six creatures. The
// tunneller's party does break in (tests/whole/heroes_test.cpp), but the two trolls the script
// sends then hold the heart. Those checks stay written and skipped until then; the same level
// played through the game's own turn, with the portal claimed and heroes set on the heart by
// the test, shows creatures arriving, pay day's event, the heart destroyed, the dungeon
// falling and the level lost.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/core/create.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/update.h"
#include "game/creatures/combat.h"
#include "game/creatures/creature.h"
#include "game/fabric/event.h"
#include "game/fabric/room.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"
#include "tests/whole/level_run.h"

namespace {

namespace fs = std::filesystem;

constexpr u32 DUNGEON_RUN_TURNS = whole_test::sanitized ? 2000 : 20000;

// Creatures of the owner in the creature class list.
s32 dungeon_creatures_of(s32 owner) {
    s32 n = 0;
    for (u32 c = u32(game.thing_class_lists[TngList_Creatures].first); c != 0;
         c = thing_get(c)->next_of_class)
        n += thing_get(c)->owner == owner;
    return n;
}

class DungeonRun : public ::testing::Test {
  protected:
    using Run = whole_test::LevelRun;

    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-dungeonrun-" + std::to_string(::getpid()));
        whole_test::install_program_or_fail(root_);
        // The second run shows that two runs agree; the optimised build shows it, the
        // sanitizers' build plays the level once.
        runs_[0] = play();
        runs_[1] = whole_test::sanitized ? runs_[0] : play();
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    // One run of the level from its start, at a fixed moment (the level script's RANDOM draws
    // from a seed the level start takes from the date); the saved game and the run's reports.
    static Run play() {
        const char* frames = std::getenv("VORLAK_DUNGEON_FRAMES");
        return whole_test::run_level(
            root_, DUNGEON_RUN_TURNS,
            "VORLAK_DATE='2026-12-17 16:00:00'" +
                (frames ? " VORLAK_SCREENSHOT_EVERY=1000 VORLAK_SCREENSHOTS='" + std::string(frames) + "'"
                        : ""));
    }

    // The first run's saved record as the game record of this process.
    void SetUp() override {
        ASSERT_EQ(v(runs_[0].saved.size()), sizeof(Game)) << "the run saved its game as it ended";
        std::memcpy(&game, runs_[0].saved.data(), sizeof game);
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }

    static fs::path root_;
    static Run runs_[2];
};

fs::path DungeonRun::root_;
DungeonRun::Run DungeonRun::runs_[2];

TEST_F(DungeonRun, TwoRunsEndCleanlyWithTheSameRecord) {
    for (const Run& run : runs_) {
        EXPECT_EQ(v(run.outcome.exit_code), 0);
        EXPECT_EQ(v(run.outcome.output), "");
        for (const char* fault :
             {"Illegal Event", "ILLEGAL MY_EVENT", "SERIOUS", "NOT POSSIBLE", "illegal state",
              "Cannot create", "COULD NOT GET", "HOW DID I GET", "NO CREATURE SCORES"})
            EXPECT_EQ(v(run.reports.find(fault)), v(std::string::npos)) << fault << " in:\n" << run.reports;
    }
    EXPECT_EQ(v(game.GameTurn), DUNGEON_RUN_TURNS);
    ASSERT_EQ(v(runs_[1].saved.size()), sizeof(Game));
    EXPECT_EQ(v(whole_test::saved_records_differ(runs_[0].saved, runs_[1].saved)), "")
        << "the records differ at these bytes";
}

// What the run shows today: the keeper scored for arrivals every 400 turns (the level's
// speed), and pay day come round (three times in the whole run).
TEST_F(DungeonRun, TheKeeperIsScoredAndPayDayComesRound) {
    const Dungeon& keeper = game.dungeons[0];
    EXPECT_EQ(v(game.generate_speed), 400);
    // The last turn played is the one before DUNGEON_RUN_TURNS.
    const u32 last_scored = (DUNGEON_RUN_TURNS - 1) - (DUNGEON_RUN_TURNS - 1) % 400;
    EXPECT_EQ(v(game.generation_scores_turn), last_scored);
    EXPECT_GE(v(keeper.attraction_score), 1);
    EXPECT_GE(v(keeper.attraction_score_net), 1);
    EXPECT_GE(v(keeper.best_attraction_score), v(keeper.attraction_score));
    EXPECT_EQ(v(keeper.generation_interval), 400) << "the only keeper is the most attractive";
    EXPECT_EQ(v(keeper.generation_turn), last_scored);
    ASSERT_GT(v(game.pay_day_interval), 0u);
    EXPECT_EQ(v(game.pay_day_counter), DUNGEON_RUN_TURNS % game.pay_day_interval);
    EXPECT_EQ(v(player_get(0)->victory_state), VICTORY_PLAYING);
}

TEST_F(DungeonRun, CreaturesArriveAtTheKeepersPortalAndPayDayRaisesItsEvent) {
    GTEST_SKIP() << "the keeper's portal lies behind earth that only its dig tags open; the keeper's input "
                    "reaches the game with the input module";
    const Dungeon& keeper = game.dungeons[0];
    EXPECT_GT(v(keeper.creatures_attracted), 0);
    EXPECT_NE(v(keeper.creature_list), 0);
    EXPECT_NE(v(keeper.event_last_turn[EvK_CREATURE_JOINED]), 0);
    EXPECT_NE(v(keeper.event_last_turn[EvK_PAY_DAY]), 0);
}

TEST_F(DungeonRun, HeroesBreakInDestroyTheHeartAndTheLevelIsLost) {
    GTEST_SKIP()
        << "the raiders wait for a keeper of six creatures (see above); the tunneller's party breaks "
           "in (HeroesRun) but the trolls the script then sends hold the heart";
    EXPECT_GT(v(dungeon_creatures_of(game.hero_player_number)), 1) << "the raiders came through the gate";
    const Dungeon& keeper = game.dungeons[0];
    EXPECT_GT(v(keeper.times_broken_into), 0);
    EXPECT_EQ(v(thing_get(keeper.heart_thing)->active_state), 3);
    EXPECT_EQ(v(player_get(0)->victory_state), VICTORY_LOST);
}

// ---- The same level through the game's own turn ----------------------------------------------

class DungeonLevelOneTurns : public level_start::HeartGridTest {
  protected:
    DungeonLevelOneTurns() : HeartGridTest("dungeonturns", {2026, 12, 17, 16, 0, 0, 0, 0}, 30) {}
    static Dungeon& keeper() { return game.dungeons[0]; }
};

// The keeper's worker claims the portal (what its digging will open) and a lair is built;
// creatures come through it at the level's pace and pay day raises its event for their wages. Then three
// barbarians set on the heart destroy it: the keeper has lost, its dungeon falls ring by
// ring, and the level is lost.
TEST_F(DungeonLevelOneTurns, CreaturesArrivePayDayComesHeroesDestroyTheHeartAndTheLevelIsLost) {
    ASSERT_NE(v(keeper().worker_list), 0);
    Room* portal = room_get(game.first_entrance);
    ASSERT_EQ(v(room_claim_neutral(portal, thing_get(keeper().worker_list))), 1);
    // A lair of five slabs on the ring's south row gives the arrivals their room: without a
    // lair a creature comes only while none is without one (the first one waits on the portal
    // until it leaves), and the two trolls the script sends once the heroes have broken the
    // ring's door are two more.
    for (s32 col = 4; col <= 8; ++col)
        ASSERT_NE(room_place_slab(0, RoK_LAIR, u16(stl_x(col)), u16(stl_y(8))), nullptr) << col;
    const u32 pay_day = game.pay_day_interval;
    ASSERT_GT(v(pay_day), 0u);
    ASSERT_LT(v(pay_day), 10000u);
    s32 pay_day_events = 0;
    for (u32 turn = 0; turn <= pay_day + 1; ++turn) {
        const u32 before = u32(keeper().event_last_turn[EvK_PAY_DAY]);
        game_turn_update();
        pay_day_events += u32(keeper().event_last_turn[EvK_PAY_DAY]) != before;
    }
    EXPECT_GT(v(keeper().creatures_attracted), 1) << "creatures came through the portal";
    EXPECT_NE(v(keeper().creature_list), 0);
    EXPECT_EQ(v(portal->arrival_count), v(u16(keeper().creatures_attracted)));
    EXPECT_NE(v(keeper().event_last_turn[EvK_CREATURE_JOINED]), 0) << "the first of a kind was told";
    EXPECT_GT(v(pay_day_events), 0) << "pay day raised its event";
    const Event* wages = event_find_of_kind(EvK_PAY_DAY, 0);
    ASSERT_NE(wages, nullptr);
    EXPECT_GT(v(wages->target), 0) << "the wages due";

    hold_level_creatures_away();
    Thing* heart = thing_get(keeper().heart_thing);
    const u16 heart_number = heart->index;
    heart->health = 50;
    for (s32 col : {5, 6, 7}) {
        const MapPosition at = at_subtile(stl_x(col), stl_y(4));
        Thing* hero = thing_new_creature(&at, 2, game.hero_player_number);
        ASSERT_NE(hero, nullptr);
        creature_set_level_full_health(hero, 3);
        ASSERT_EQ(v(creature_start_object_combat(hero, heart)), 1);
    }
    bool destroyed = false;
    for (u32 turn = 0; turn < 2000 && !destroyed; ++turn) {
        game_turn_update();
        destroyed = thing_get(heart_number)->active_state == 3 ||
                    !(thing_get(heart_number)->in_use_flags & TF_IN_USE);
    }
    ASSERT_TRUE(destroyed) << "the heroes destroyed the heart";
    bool fell = false;
    for (u32 turn = 0; turn < 2000 && player_get(0)->victory_state != VICTORY_LOST; ++turn) {
        game_turn_update();
        fell = fell || keeper().fall_ring != 0;
    }
    EXPECT_EQ(v(player_get(0)->victory_state), VICTORY_LOST) << "the level is lost";
    for (u32 turn = 0; turn < 400; ++turn) {
        game_turn_update();
        fell = fell || keeper().fall_ring != 0;
    }
    EXPECT_TRUE(fell) << "the dungeon fell ring by ring";
}

} // namespace
