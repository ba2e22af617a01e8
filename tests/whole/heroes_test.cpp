// Heroes on level 1 as the game plays it: the real program runs the level headless twice and
// saves the game as each run ends. At turn 600 the level's script sends a tunneller with a
// party of two behind it from the pocket north-east of the keeper's dungeon (action point
// 2): the party forms behind the tunneller and follows it, and the tunneller digs its way
// through the earth toward the keeper's heart, west of the rock beside the pocket. The two
// records are the same, and the reports show no group, battle or state going wrong. Under
// the sanitizers the program plays fewer turns; there the run shows only that it ends
// cleanly.
//
// What the run cannot show yet: a tunneller digs one slab of earth in hundreds of turns (each
// blow takes one point of the slab's health), and the earth between the pocket and the
// keeper's wall ring is many slabs wide; the break-in, the battles with the keeper's
// creatures and the strike at the heart come later than a test run can wait. That check
// stays written and skipped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/core/map.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/creatures/creature.h"
#include "game/creatures/group.h"
#include "game/fabric/event.h"
#include "tests/packed_value.h"
#include "tests/whole/level_run.h"

namespace {

namespace fs = std::filesystem;

constexpr u32 HEROES_RUN_TURNS = whole_test::sanitized ? 1500 : 6000;
// The turn at which the level's script sends the tunneller.
constexpr s32 HEROES_SENT_TURN = 600;

class HeroesRun : public ::testing::Test {
  protected:
    using Run = whole_test::LevelRun;

    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-heroesrun-" + std::to_string(::getpid()));
        whole_test::install_program_or_fail(root_);
        runs_[0] = play();
        runs_[1] = whole_test::sanitized ? runs_[0] : play();
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    // One run of the level from its start at a fixed moment: the saved game and the reports.
    static Run play() {
        return whole_test::run_level(root_, HEROES_RUN_TURNS, "VORLAK_DATE='2026-12-17 19:00:00'");
    }

    void SetUp() override {
        ASSERT_EQ(v(runs_[0].saved.size()), sizeof(Game)) << "the run saved its game as it ended";
        std::memcpy(&game, runs_[0].saved.data(), sizeof game);
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }

    static fs::path root_;
    static Run runs_[2];
};

fs::path HeroesRun::root_;
HeroesRun::Run HeroesRun::runs_[2];

TEST_F(HeroesRun, TwoRunsEndCleanlyWithTheSameRecord) {
    for (const Run& run : runs_) {
        EXPECT_EQ(v(run.outcome.exit_code), 0);
        EXPECT_EQ(v(run.outcome.output), "");
        for (const char* fault :
             {"INFINATE LOOP", "Infinite loop in battle", "AFTER cleanup", "Empty Battle", "null target",
              "should have lost", "Eh?", "shite position", "illegal state", "SERIOUS", "NOT POSSIBLE",
              "INVALID BARRACK"})
            EXPECT_EQ(v(run.reports.find(fault)), v(std::string::npos)) << fault << " in:\n" << run.reports;
    }
    EXPECT_EQ(v(game.GameTurn), HEROES_RUN_TURNS);
    ASSERT_EQ(v(runs_[1].saved.size()), sizeof(Game));
    EXPECT_EQ(v(whole_test::saved_records_differ(runs_[0].saved, runs_[1].saved)), "")
        << "the records differ at these bytes";
}

// The tunneller of the script's party, in the record as it stands; null when none.
Thing* heroes_tunneller() {
    for (u32 n = u32(game.thing_class_lists[TngList_Creatures].first); n != 0; n = thing_get(n)->next_of_class) {
        Thing* t = thing_get(n);
        if (t->owner == game.hero_player_number && t->model == 8) return t;
    }
    return nullptr;
}

TEST_F(HeroesRun, ThePartyFollowsItsTunnellerWhichDigsItsWayTowardTheHeart) {
    if (whole_test::sanitized) GTEST_SKIP() << "the shortened run ends before the tunneller has dug far";
    Thing* tunneller = heroes_tunneller();
    ASSERT_NE(tunneller, nullptr) << "the script's tunneller is in the level";
    EXPECT_EQ(v(creature_is_group_leader(tunneller)), 1) << "it leads its party";
    EXPECT_EQ(v(get_group_member_count(tunneller)), 3) << "the barbarian and the archer behind it";
    for (u16 n = creature_control_get(tunneller->control_number)->group_next; n != 0;
         n = creature_control_get(thing_get(n)->control_number)->group_next) {
        const Thing* member = thing_get(n);
        EXPECT_NE(v(member->in_use_flags & TF_IN_GROUP), 0);
        EXPECT_EQ(v(member->active_state), CrSt_FOLLOWING_LEADER) << "following the tunneller in formation";
    }
    EXPECT_EQ(v(tunneller->active_state), CrSt_TUNNELLING_TO_POSITION);
    // The level's map: its heart stands at drawn slab (6, 6), the pocket of path is drawn row 1
    // from column 16 to 20 with the rock at column 17 below it. Heading south-west for the
    // heart, the tunneller digs the earth west of the rock and of the pocket: drawn slabs
    // (15, 2), (16, 2), (15, 1) and (14, 1) are dug out by now.
    const Thing* heart = thing_get(game.dungeons[0].heart_thing);
    const s32 ox = (heart->position.x >> 8) / 3 - 6, oy = (heart->position.y >> 8) / 3 - 6;
    struct DugSlab {
        s32 x, y;
    };
    for (const DugSlab slab : {DugSlab{15, 2}, DugSlab{16, 2}, DugSlab{15, 1}, DugSlab{14, 1}}) {
        EXPECT_NE(v(slab_map_entry(ox + slab.x, oy + slab.y)->kind), SlK_EARTH)
            << "drawn slab (" << slab.x << ", " << slab.y << ")";
        EXPECT_EQ(v(map_element_at(3 * (ox + slab.x) + 1, 3 * (oy + slab.y) + 1)->flags & MAPFL_SOLID), 0);
    }
    EXPECT_EQ(v(slab_map_entry(ox + 17, oy + 2)->kind), SlK_ROCK) << "the rock stands";
}

TEST_F(HeroesRun, TheTunnellerBreaksInTheHeroesFightInBattlesAndStrikeTheHeart) {
    GTEST_SKIP() << "a tunneller digs one slab of earth in hundreds of turns and the earth before the keeper's "
                    "wall ring is many slabs wide: the break-in comes later than a run of the test can wait";
    const Dungeon& keeper = game.dungeons[0];
    EXPECT_GT(v(keeper.times_broken_into), 0) << "the tunneller broke into the keeper's dungeon";
    EXPECT_GT(v(keeper.event_last_turn[EvK_DUNGEON_BREACHED]), HEROES_SENT_TURN) << "the break-in's event";
    EXPECT_GT(v(keeper.event_last_turn[EvK_BATTLE]), v(keeper.event_last_turn[EvK_DUNGEON_BREACHED]))
        << "the heroes fought the keeper's creatures in battles";
    EXPECT_GT(v(keeper.event_last_turn[EvK_HEART_ATTACKED]), v(keeper.event_last_turn[EvK_DUNGEON_BREACHED]))
        << "the heart was struck";
}

} // namespace
