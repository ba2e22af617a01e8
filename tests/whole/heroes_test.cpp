// Heroes on level 1 as the game plays it: the real program runs the level headless and saves the
// game as each run ends. At turn 600 the level's script sends a tunneller with a party of two
// behind it out of the heroes' gate in the cave south of the keeper's pool (gate 1): the party
// forms behind the tunneller and follows it while the tunneller digs north through the earth
// toward the keeper's heart. A short run looks at the party on its way. Two long runs play on:
// the tunneller breaks into the pool (the keeper hears of the break-in), the heroes smash the
// locked door of the heart room and fight the keeper's workers, they strike the heart, and the
// two trolls the script sends to the heart's defence a while after the door fell beat them.
// Both long runs end with the same record, and the reports show no group, battle or state going
// wrong. Under the sanitizers the program plays fewer turns; there the long run shows only
// that it ends cleanly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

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
// The short run ends while the tunneller digs its second slab of earth.
constexpr u32 HEROES_EARLY_TURNS = 1000;
// The turn at which the level's script sends the tunneller.
constexpr s32 HEROES_SENT_TURN = 600;

class HeroesRun : public ::testing::Test {
  protected:
    using Run = whole_test::LevelRun;

    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-heroesrun-" + std::to_string(::getpid()));
        whole_test::install_program_or_fail(root_);
        early_ = play(HEROES_EARLY_TURNS);
        runs_[0] = play(HEROES_RUN_TURNS);
        runs_[1] = whole_test::sanitized ? runs_[0] : play(HEROES_RUN_TURNS);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    // One run of the level from its start at a fixed moment: the saved game and the reports.
    static Run play(u32 turns) {
        return whole_test::run_level(root_, turns, "VORLAK_DATE='2026-12-17 19:00:00'");
    }

    // The game record a run saved, now the game's record.
    static void load(const Run& run) {
        ASSERT_EQ(v(run.saved.size()), sizeof(Game)) << "the run saved its game as it ended";
        std::memcpy(&game, run.saved.data(), sizeof game);
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }

    static fs::path root_;
    static Run early_, runs_[2];
};

fs::path HeroesRun::root_;
HeroesRun::Run HeroesRun::early_, HeroesRun::runs_[2];

TEST_F(HeroesRun, TheRunsEndCleanlyAndTheTwoLongOnesWithTheSameRecord) {
    for (const Run* run : {&early_, &runs_[0], &runs_[1]}) {
        EXPECT_EQ(v(run->outcome.exit_code), 0);
        EXPECT_EQ(v(run->outcome.output), "");
        // Nothing is reported but the level file's hero player (7 in the file) taken as the
        // game's, once for each of the two hero gates: neither a fault of the groups, battles
        // or states nor a hero without a gate to flee to.
        std::string others;
        s32 gates = 0;
        std::istringstream lines(run->reports);
        for (std::string line; std::getline(lines, line);)
            if (line.find(": Invalid player 7, Fixing to player 4") != std::string::npos)
                ++gates;
            else
                others += line + "\n";
        EXPECT_EQ(v(others), "");
        EXPECT_EQ(gates, 2);
    }
    load(runs_[0]);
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
    load(early_);
    EXPECT_EQ(v(game.GameTurn), HEROES_EARLY_TURNS);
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
    // The level's map: the heart stands at drawn slab (6, 6), the heroes' cave is drawn row 15
    // from column 5 to 7 with the gate at column 6, the pool fills columns 6 to 9 of rows 11 and
    // 12, earth between. Heading north for the heart, the tunneller has dug the slab above the
    // cave (row 14) and stands in it, digging the last slab before the pool (row 13).
    const Thing* heart = thing_get(game.dungeons[0].heart_thing);
    const s32 ox = (heart->position.x >> 8) / 3 - 6, oy = (heart->position.y >> 8) / 3 - 6;
    const s32 col = (tunneller->position.x >> 8) / 3 - ox, row = (tunneller->position.y >> 8) / 3 - oy;
    EXPECT_EQ(row, 14);
    EXPECT_GE(col, 5);
    EXPECT_LE(col, 7);
    EXPECT_NE(v(slab_map_entry(ox + col, oy + 14)->kind), SlK_EARTH) << "dug out";
    EXPECT_EQ(v(map_element_at(3 * (ox + col) + 1, 3 * (oy + 14) + 1)->flags & MAPFL_SOLID), 0);
    EXPECT_EQ(v(slab_map_entry(ox + col, oy + 13)->kind), SlK_EARTH) << "still earth";
    EXPECT_LT(v(slab_map_entry(ox + col, oy + 13)->health), v(game.block_health[0]))
        << "under the tunneller's blows";
    EXPECT_EQ(v(game.dungeons[0].times_broken_into), 0) << "not yet through";
}

TEST_F(HeroesRun, TheTunnellerBreaksInTheHeroesFightInBattlesStrikeTheHeartAndFall) {
    if (whole_test::sanitized) GTEST_SKIP() << "the shortened run ends before the heroes reach the heart";
    load(runs_[0]);
    const Dungeon& keeper = game.dungeons[0];
    EXPECT_EQ(v(keeper.times_broken_into), 1) << "the tunneller broke into the keeper's dungeon once";
    EXPECT_GT(v(keeper.event_last_turn[EvK_DUNGEON_BREACHED]), HEROES_SENT_TURN) << "the break-in's event";
    EXPECT_GT(v(keeper.event_last_turn[EvK_BATTLE]), HEROES_SENT_TURN) << "the battles' event";
    EXPECT_EQ(v(keeper.doors_destroyed), 1) << "the heroes smashed the door of the heart room";
    // Creatures fell on both sides: the heroes killed the keeper's workers, the trolls the heroes.
    EXPECT_LT(v(keeper.worker_count), 6);
    EXPECT_GE(v(keeper.battles_won), 3) << "the tunneller and its party of two";
    EXPECT_EQ(heroes_tunneller(), nullptr);
    EXPECT_GE(v(keeper.creature_kind_count[16]), 1) << "a troll stands";
    EXPECT_GT(v(keeper.event_last_turn[EvK_HEART_ATTACKED]), HEROES_SENT_TURN) << "the heart was struck";
    // It stands.
    const Thing* heart = thing_get(keeper.heart_thing);
    EXPECT_GT(v(heart->health), 0);
    EXPECT_NE(v(heart->active_state), 3);
    EXPECT_EQ(v(player_get(0)->victory_state), VICTORY_PLAYING);
}

} // namespace
