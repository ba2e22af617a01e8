// A keeper's creatures living on their own for 10,000 turns: a fixture level with a lair, a
// hatchery, a treasury and a portal of the keeper's and four creatures by the heart. With gold
// in the dungeon they sleep, eat, are paid on pay day (turn 6,000) and wander between; two
// runs give the same record. With the gold withheld (none in the dungeon, none in the treasury)
// pay day leaves them unpaid: they get angry, and some leave through the portal.
//
// The game program plays the paid level headless, twice, and saves the game as each run ends;
// the saved records show what happened. The same level played through the game's own turn, in
// this process, shows the creatures' states on the way, and the unpaid life (a sanitized
// program run of 10,000 turns costs minutes).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/core/update.h"
#include "game/creatures/anger.h"
#include "game/creatures/creature.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"
#include "tests/whole/level_run.h"
#include "tools/mkdata/levels_build.h"

namespace {

namespace fs = std::filesystem;

// The keeper's ground: the portal in the north-west, the lair north of the heart, the
// hatchery south-west and the treasury south-east of it, claimed floor between.
const char* const needs_level = R"(level 1
map
###############
#aaaaaaaaaaaaa#
#aeeeaaalllaaa#
#aeeeaaalllaaa#
#aeeeaaalllaaa#
#aaaaaaaaaaaaa#
#ahhhaa000attt#
#ahhhaa000attt#
#ahhhaa000attt#
#aaaaaaaaaaaaa#
###############
end
creature TROLL 0 5 5
creature BUG 0 9 5
creature BUG 0 10 9
creature HELL_HOUND 0 5 9
)";
constexpr s32 NEEDS_CREATURES = 4;
constexpr u32 NEEDS_TURNS = 10000;
// The program's runs; under the sanitizers they end soon after the pay day.
constexpr u32 NEEDS_PROGRAM_TURNS = whole_test::sanitized ? 6500 : NEEDS_TURNS;
constexpr u32 NEEDS_PAY_DAY = 6000;

// The keeper's gold: plenty, or none at all.
std::string needs_script(s32 gold) {
    return "REM Four creatures of the keeper's and nothing else to come.\n"
           "START_MONEY(PLAYER0, " +
           std::to_string(gold) + ")\nMAX_CREATURES(PLAYER0, 10)\n";
}
constexpr s32 NEEDS_GOLD = 20000;

// The level files and its script as level 1 into the LEVELS folder; "" or what went wrong.
std::string needs_write_level(const fs::path& levels, s32 gold) {
    const levels_build::Level level = levels_build::parse_level(needs_level);
    if (!level.error.empty()) return level.error;
    for (const auto& [ext, bytes] : levels_build::level_files(level))
        std::ofstream(levels / levels_build::level_file_name(1, ext), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(levels / levels_build::level_file_name(1, "txt"), std::ios::binary) << needs_script(gold);
    return "";
}

// One run of the program on the level: its outcome, reports and saved record.
using NeedsRun = whole_test::LevelRun;

NeedsRun needs_play(const fs::path& root, s32 gold) {
    const std::string error = needs_write_level(whole_test::installed_folder(root) / "LEVELS", gold);
    if (!error.empty()) {
        NeedsRun run;
        run.reports = "needs level: " + error;
        return run;
    }
    // VORLAK_NEEDS_FRAMES=<folder> keeps a frame every 500 turns there, to look at.
    const std::string frames = std::getenv("VORLAK_NEEDS_FRAMES") ? std::getenv("VORLAK_NEEDS_FRAMES") : "";
    if (!frames.empty()) fs::create_directories(fs::path(frames) / std::to_string(gold));
    return whole_test::run_level(root, NEEDS_PROGRAM_TURNS,
                                 "VORLAK_DATE='2026-12-17 15:00:00'" +
                                     (frames.empty() ? ""
                                                     : " VORLAK_SCREENSHOT_EVERY=500 VORLAK_SCREENSHOTS='" +
                                                           frames + "/" + std::to_string(gold) + "'"));
}

class NeedsLife : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-needs-" + std::to_string(::getpid()));
        whole_test::install_program_or_fail(root_);
        paid_ = needs_play(root_, NEEDS_GOLD);
        // The second run shows that two runs agree; the optimised build shows it, the
        // sanitizers' build plays the level once.
        paid_again_ = whole_test::sanitized ? paid_ : needs_play(root_, NEEDS_GOLD);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }
    void TearDown() override { std::memset(&game, 0, sizeof game); }

    // The run's saved record as the game record of this process.
    static void load(const NeedsRun& run) {
        ASSERT_EQ(v(run.saved.size()), sizeof(Game)) << "the run saved its game as it ended";
        std::memcpy(&game, run.saved.data(), sizeof game);
    }
    static std::vector<const Thing*> keepers_creatures() {
        std::vector<const Thing*> out;
        for (u32 n = u32(game.thing_class_lists[TngList_Creatures].first); n != 0;) {
            const Thing* t = thing_get(n);
            if (t->owner == 0 && t->model != CREATURE_MODEL_IMP) out.push_back(t);
            n = t->next_of_class;
        }
        return out;
    }

    static fs::path root_;
    static NeedsRun paid_, paid_again_;
};

fs::path NeedsLife::root_;
NeedsRun NeedsLife::paid_;
NeedsRun NeedsLife::paid_again_;

TEST_F(NeedsLife, BothRunsEndCleanlyAndTwoRunsGiveTheSameRecord) {
    for (const NeedsRun* run : {&paid_, &paid_again_}) {
        EXPECT_EQ(v(run->outcome.exit_code), 0);
        EXPECT_EQ(v(run->outcome.output), "");
        for (const char* fault : {"illegal state", "Illegal Job Preference", "No arrive at state", "SERIOUS",
                                  "Hope we never get here", "COULD NOT"})
            EXPECT_EQ(v(run->reports.find(fault)), v(std::string::npos)) << fault << " in:\n" << run->reports;
    }
    load(paid_);
    if (HasFatalFailure()) return;
    EXPECT_EQ(v(game.GameTurn), NEEDS_PROGRAM_TURNS);
    ASSERT_EQ(paid_again_.saved.size(), paid_.saved.size());
    EXPECT_EQ(v(whole_test::saved_records_differ(paid_.saved, paid_again_.saved)), "")
        << "two runs of the same level gave different records, at bytes";
}

TEST_F(NeedsLife, WithGoldTheCreaturesStayArePaidAndWander) {
    load(paid_);
    if (HasFatalFailure()) return;
    const std::vector<const Thing*> creatures = keepers_creatures();
    EXPECT_EQ(v(s32(creatures.size())), NEEDS_CREATURES) << "nobody left a paid dungeon";
    EXPECT_GT(v(game.dungeons[0].gold_paid_out), 0u) << "pay day came at turn " << NEEDS_PAY_DAY;
    for (const Thing* t : creatures)
        EXPECT_EQ(v(creature_control_get(t->control_number)->paydays_owed), 0) << "kind " << int(t->model);
    // They were about the dungeon: both wander lists have been filled from the whole map.
    EXPECT_GT(v(player_get(0)->wander_explored.points_count), 0);
}

// ---- The same life through the game's own turn ---------------------------------------------

class NeedsTurns : public level_start::LevelOneTest {
  protected:
    NeedsTurns() : LevelOneTest("needsturns", {2026, 12, 17, 15, 0, 0, 0, 0}, 29) {}
    void SetUp() override { install(); }
    // The level with the keeper's gold, started.
    void begin(s32 gold) {
        ASSERT_EQ(needs_write_level("LEVELS", gold), "");
        start_level();
    }
    // The state a creature is in, or walks to.
    static s32 aim_state(const Thing* t) {
        return t->active_state == CrSt_WALKING_TO_POSITION ? t->continue_state : t->active_state;
    }
    // Plays the level's turns, and after each shows every creature of the keeper's but its
    // workers to `look` with the turn.
    static void play(const std::function<void(u32 turn, const Thing* creature)>& look) {
        for (u32 turn = 1; turn <= NEEDS_TURNS; ++turn) {
            game_turn_update();
            for (u32 n = u32(game.thing_class_lists[TngList_Creatures].first); n != 0;) {
                const Thing* t = thing_get(n);
                n = t->next_of_class;
                if (t->owner == 0 && t->model != CREATURE_MODEL_IMP) look(turn, t);
            }
        }
    }
};

// Every turn each of the keeper's creatures is looked at: the states it went through show that
// it slept in its lair, ate in the hatchery, took its pay and wandered.
TEST_F(NeedsTurns, TheCreaturesSleepEatTakeTheirPayAndWander) {
    begin(NEEDS_GOLD);
    if (HasFatalFailure()) return;
    std::map<u32, std::set<s32>> seen;
    std::set<u32> creatures;
    play([&](u32, const Thing* t) {
        creatures.insert(t->index);
        seen[t->index].insert(aim_state(t));
        seen[t->index].insert(t->active_state);
    });
    EXPECT_EQ(v(s32(creatures.size())), NEEDS_CREATURES);
    auto anyone = [&](std::initializer_list<s32> states) {
        for (u32 c : creatures)
            for (s32 s : states)
                if (seen.at(c).count(s)) return true;
        return false;
    };
    for (u32 c : creatures) {
        const bool wandered =
            seen[c].count(CrSt_WANDERING_AIMLESSLY) || seen[c].count(CrSt_EXPLORING_DUNGEON);
        EXPECT_TRUE(wandered) << "creature " << c << " of kind " << int(thing_get(c)->model);
        EXPECT_TRUE(seen[c].count(CrSt_CHOOSING_ACTIVITY)) << "creature " << c;
    }
    EXPECT_TRUE(anyone({CrSt_SLEEPING, CrSt_ARRIVED_TO_SLEEP})) << "someone slept";
    EXPECT_TRUE(anyone({CrSt_EATING, CrSt_ARRIVED_AT_GARDEN})) << "someone ate";
    EXPECT_TRUE(anyone({CrSt_TAKING_PAY})) << "someone took pay";
    EXPECT_GT(v(game.dungeons[0].gold_paid_out), 0u);
}

// With no gold at all pay day leaves every creature unpaid: their pay anger rises, and the very
// angry take up their leave job and go through the portal, counted as left.
TEST_F(NeedsTurns, WithTheGoldWithheldTheyGetAngryAndSomeLeave) {
    begin(0);
    if (HasFatalFailure()) return;
    std::set<u32> angry;
    play([&](u32 turn, const Thing* t) {
        if (creature_control_get(t->control_number)->anger_levels[ANGER_PAY - 1] > 0) {
            EXPECT_GE(turn, NEEDS_PAY_DAY) << "angry at pay before pay day";
            angry.insert(t->index);
        }
    });
    EXPECT_EQ(v(game.dungeons[0].gold_paid_out), 0u);
    EXPECT_GT(v(s32(angry.size())), 0) << "the unpaid get angry";
    s32 staying = 0;
    for (u32 n = u32(game.thing_class_lists[TngList_Creatures].first); n != 0;
         n = thing_get(n)->next_of_class)
        staying += thing_get(n)->owner == 0 && thing_get(n)->model != CREATURE_MODEL_IMP;
    EXPECT_GT(v(game.dungeons[0].creatures_left), 0) << "some left through the portal";
    EXPECT_EQ(staying + v(s32(game.dungeons[0].creatures_left)), NEEDS_CREATURES);
}

} // namespace
