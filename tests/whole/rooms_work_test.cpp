// A keeper's working rooms over 20,000 turns of the real game program, headless: a fixture level
// with a library, a workshop, a training room, a temple, a torture chamber and a prison of the
// keeper's (with a lair, a hatchery and a treasury to live by), a sorceror, a troll and an orc of
// the keeper's, and two heroes held captive, one in the prison and one in the torture chamber.
// The script leaves the barracks and the graveyard to research and the boulder trap to make.
// On its own the sorceror researches the barracks, the troll makes a boulder trap, the orc gains
// a level by training, and a captive converts or dies; two runs give the same record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/creatures/creature.h"
#include "game/fabric/room.h"
#include "game/fabric/trap.h"
#include "tests/packed_value.h"
#include "tests/whole/level_run.h"
#include "tools/mkdata/levels_build.h"

namespace {

namespace fs = std::filesystem;

// The keeper's ground about its heart: the library, lair and training room in the north, the
// workshop and hatchery beside the heart, and the prison, torture chamber, temple and treasury
// in the south.
const char* const rooms_work_level = R"(level 1
map
#####################
#aaaaaaaaaaaaaaaaaaa#
#ayyyyaaalllaaarrrra#
#ayyyyaaalllaaarrrra#
#ayyyyaaalllaaarrrra#
#aaaaaaaaaaaaaaaaaaa#
#awwwwaaa000aahhhhaa#
#awwwwaaa000aahhhhaa#
#awwwwaaa000aahhhhaa#
#aaaaaaaaaaaaaaaaaaa#
#ajjjaauuuaammmaattt#
#ajjjaauuuaammmaattt#
#ajjjaauuuaammmaattt#
#aaaaaaaaaaaaaaaaaaa#
#####################
end
creature SORCEROR 0 3 3
creature TROLL 0 2 7
creature ORC 0 16 3
creature ARCHER hero 2 11
creature BARBARIAN hero 7 11
)";

const char* const rooms_work_script = R"(REM The keeper's working rooms, and nothing to come.
START_MONEY(PLAYER0, 20000)
MAX_CREATURES(PLAYER0, 10)
ROOM_AVAILABLE(PLAYER0, BARRACKS, 1, 0)
ROOM_AVAILABLE(PLAYER0, GRAVEYARD, 1, 0)
RESEARCH(PLAYER0, ROOM, BARRACKS, 1000)
RESEARCH(PLAYER0, ROOM, GRAVEYARD, 3000)
TRAP_AVAILABLE(PLAYER0, BOULDER, 1, 0)
)";

constexpr u32 ROOMS_WORK_TURNS = 20000;
// Under the sanitizers the program plays once and shorter: the barracks come at turn 848, the
// first traps by 877, the first level by 700 and the conversion before turn 2500.
constexpr u32 ROOMS_WORK_PROGRAM_TURNS = whole_test::sanitized ? 3000 : ROOMS_WORK_TURNS;
constexpr s32 ROOMS_WORK_ORC = 30;

// The level files and its script as level 1 into the LEVELS folder; "" or what went wrong.
std::string rooms_work_write_level(const fs::path& levels) {
    const levels_build::Level level = levels_build::parse_level(rooms_work_level);
    if (!level.error.empty()) return level.error;
    for (const auto& [ext, bytes] : levels_build::level_files(level))
        std::ofstream(levels / levels_build::level_file_name(1, ext), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(levels / levels_build::level_file_name(1, "txt"), std::ios::binary) << rooms_work_script;
    return "";
}

// One run of the program on the level: its outcome, reports and saved record.
using RoomsWorkRun = whole_test::LevelRun;

RoomsWorkRun rooms_work_play(const fs::path& root) {
    const std::string error = rooms_work_write_level(whole_test::installed_folder(root) / "LEVELS");
    if (!error.empty()) {
        RoomsWorkRun run;
        run.reports = "rooms level: " + error;
        return run;
    }
    return whole_test::run_level(root, ROOMS_WORK_PROGRAM_TURNS, "VORLAK_DATE='2026-12-17 16:00:00'");
}

class RoomsWork : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-rooms-work-" + std::to_string(::getpid()));
        whole_test::install_program_or_fail(root_);
        first_ = rooms_work_play(root_);
        // A second run of its own in every build, so the same-record check compares two runs.
        second_ = rooms_work_play(root_);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }
    void TearDown() override { std::memset(&game, 0, sizeof game); }

    // The run's saved record as the game record of this process.
    static void load(const RoomsWorkRun& run) {
        ASSERT_EQ(v(run.saved.size()), sizeof(Game)) << "the run saved its game as it ended";
        std::memcpy(&game, run.saved.data(), sizeof game);
    }
    // The living creatures of the owner.
    static std::vector<const Thing*> creatures_of(s32 owner) {
        std::vector<const Thing*> out;
        for (u32 n = u32(game.thing_class_lists[TngList_Creatures].first); n != 0;) {
            const Thing* t = thing_get(n);
            if (t->owner == owner) out.push_back(t);
            n = t->next_of_class;
        }
        return out;
    }

    static fs::path root_;
    static RoomsWorkRun first_, second_;
};

fs::path RoomsWork::root_;
RoomsWorkRun RoomsWork::first_;
RoomsWorkRun RoomsWork::second_;

TEST_F(RoomsWork, BothRunsEndCleanlyAndTwoRunsGiveTheSameRecord) {
    for (const RoomsWorkRun* run : {&first_, &second_}) {
        EXPECT_EQ(v(run->outcome.exit_code), 0);
        EXPECT_EQ(v(run->outcome.output), "");
        for (const char* fault : {"illegal state", "Illegal Job Preference", "No arrive at state", "SERIOUS",
                                  "Hope we never get here", "COULD NOT", "Illegal setup", "INVALID"})
            EXPECT_EQ(v(run->reports.find(fault)), v(std::string::npos)) << fault << " in:\n" << run->reports;
    }
    load(first_);
    if (HasFatalFailure()) return;
    EXPECT_EQ(v(game.GameTurn), ROOMS_WORK_PROGRAM_TURNS);
    ASSERT_EQ(second_.saved.size(), first_.saved.size());
    EXPECT_EQ(v(whole_test::saved_records_differ(first_.saved, second_.saved)), "")
        << "two runs of the same level gave different records, at bytes";
}

// The sorceror's research made the barracks buildable, the troll's work a boulder trap ready to
// place, and the orc's training a level.
TEST_F(RoomsWork, ResearchCompletesATrapIsMadeAndTrainingGivesALevel) {
    load(first_);
    if (HasFatalFailure()) return;
    const Dungeon& keeper = game.dungeons[0];
    EXPECT_EQ(v(keeper.room_available[RoK_BARRACKS]), 1) << "researched";
    EXPECT_GE(v(keeper.research_done_count), 1);
    EXPECT_GE(v(keeper.traps_made_total), 1);
    EXPECT_EQ(v(keeper.trap_available[TRAP_BOULDER]), 1);
    EXPECT_GE(v(s32(keeper.trap_made[TRAP_BOULDER])), 1) << "a boulder trap to place";
    EXPECT_GE(v(keeper.training_levels_total), 1);
    s32 orc_level = -1;
    for (const Thing* t : creatures_of(0))
        if (t->model == ROOMS_WORK_ORC) orc_level = creature_control_get(t->control_number)->exp_level;
    EXPECT_GE(orc_level, 1) << "the orc trained";
    std::cout << "[ rooms   ] last research completion at turn " << keeper.last_research_turn << " ("
              << keeper.research_done_count << " items), last item made at turn "
              << keeper.last_manufacture_turn << " (" << keeper.traps_made_total << " traps, "
              << keeper.doors_made_total << " doors), " << keeper.training_levels_total
              << " levels by training, the orc at level " << orc_level << "\n";
}

// Of the two captives, one at least was converted or is dead by the end.
TEST_F(RoomsWork, ACaptiveConvertsOrDies) {
    if (whole_test::sanitized) GTEST_SKIP() << "the shortened run may end before the torture ends";
    load(first_);
    if (HasFatalFailure()) return;
    const s32 captives = s32(creatures_of(game.hero_player_number).size());
    const Dungeon& keeper = game.dungeons[0];
    std::cout << "[ rooms   ] captives left " << captives << ", converted by torture "
              << keeper.converted_by_torture << ", skeletons from prison " << keeper.skeletons_from_prison
              << "\n";
    EXPECT_LT(captives, 2) << "a captive converted or died";
}

} // namespace
