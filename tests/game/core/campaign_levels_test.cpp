// The built-in campaign: every level of the campaign map (1..20) is loaded from its text map
// and script by the real loader, started as the front end starts a one-player game, and
// played for its first 2,000 turns with no one at the controls. Neither the load (the map,
// the things, the script) nor any turn may report a fault, the keeper must still stand, and
// the level must not have ended by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/core/ceiling.h"
#include "game/core/inits.h"
#include "game/core/player.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/core/update.h"
#include "platform/clock.h"
#include "tests/game/core/level_start.h"
#include "tests/packed_value.h"
#include "tools/mkdata/levels_build.h"

namespace {

constexpr int CAMPAIGN_TURNS = 2000;

class CampaignLevel : public level_start::LevelOneTest, public ::testing::WithParamInterface<int> {
  protected:
    CampaignLevel() : LevelOneTest("campaign-levels") {}
    void SetUp() override {}

    static std::string source_name(int level) {
        char name[16];
        std::snprintf(name, sizeof name, "level%02d", level);
        return name;
    }

    // The level start as LevelOneTest's, but with the report count cleared before the load,
    // so that what the loader and the script parser report is seen.
    void start_counting_reports() {
        std::memset(&game, 0, sizeof game);
        init_game_data_once();
        ceiling_set_params(12, 4, 1);
        platform::clock_set_fixed_date(&moment_);
        std::srand(static_cast<unsigned>(seed_));
        report_error_reset();
        front_end_start();
    }
};

TEST_P(CampaignLevel, LoadsAndPlaysTwoThousandTurnsWithoutAReport) {
    const int number = GetParam();
    const std::string name = source_name(number);
    // The text map names its own level number.
    const levels_build::Level drawn = levels_build::parse_level(installed_tree::source("levels/" + name + ".lvl"));
    ASSERT_EQ(drawn.error, "") << name;
    ASSERT_EQ(drawn.number, number) << name;

    install(name);
    if (HasFatalFailure()) return;
    level_ = static_cast<u8>(number);
    // The level files keep the heroes' things under the files' own hero player, which the
    // loader reports once for each as it hands them to the game's hero player; nothing else
    // may be reported.
    u32 hero_things = 0;
    for (const levels_build::Thing& t : drawn.things)
        if (t.owner == levels_build::FILE_HERO_OWNER) ++hero_things;
    const std::filesystem::path log = root_ / "reports.txt";
    report_error_log_to(log.c_str());
    start_counting_reports();
    report_error_log_to(nullptr);
    std::ifstream reports(log);
    // This test program shows nothing, so it has no graphics heap for the level start to
    // set up, which is reported once.
    u32 fixed = 0, no_view = 0;
    for (std::string line; std::getline(reports, line);) {
        if (line.find("Invalid player 7, Fixing to player 4") != std::string::npos)
            ++fixed;
        else if (line.find("Graphics Heap not allocated") != std::string::npos)
            ++no_view;
        else
            ADD_FAILURE() << name << " at its start: " << line;
    }
    EXPECT_EQ(fixed, hero_things) << name;
    EXPECT_LE(no_view, 1u) << name;
    ASSERT_EQ(report_error_count(), hero_things + no_view) << name << ": " << report_error_last();
    report_error_reset();
    // The script was read whole: a way to win and to lose, every IF closed, money to begin.
    EXPECT_GE(v(game.script.win_condition_count), 1) << name;
    EXPECT_GE(v(game.script.lose_condition_count), 1) << name;
    EXPECT_GT(v(game.dungeons[0].gold_total), 0) << name;
    ASSERT_NE(v(game.dungeons[0].heart_thing), 0) << name;

    EXPECT_GE(v(game.dungeons[0].worker_count), 4) << name;

    // From level 3 on every level sends its first heroes within these turns: the hero player's following grows.
    const u8 heroes = game.hero_player_number;
    const u32 heroes_at_start = game.dungeons[heroes].creature_count;
    u32 most_heroes = heroes_at_start;
    const u32 first_turn = game.GameTurn;
    for (int turn = 0; turn < CAMPAIGN_TURNS; ++turn) {
        game_turn_update();
        ASSERT_EQ(report_error_count(), 0u) << name << " turn " << turn << ": " << report_error_last();
        most_heroes = std::max<u32>(most_heroes, game.dungeons[heroes].creature_count);
    }
    EXPECT_EQ(game.GameTurn - first_turn, u32(CAMPAIGN_TURNS)) << name;
    if (number >= 3) {
        EXPECT_GT(most_heroes, heroes_at_start) << name;
    }
    EXPECT_EQ(v(game.players[0].victory_state), VICTORY_PLAYING) << name;
    EXPECT_NE(v(game.dungeons[0].heart_thing), 0) << name;
}

// Three suites, so that the test runner can play them side by side.
INSTANTIATE_TEST_SUITE_P(FirstLands, CampaignLevel, ::testing::Range(1, 8));
INSTANTIATE_TEST_SUITE_P(MiddleLands, CampaignLevel, ::testing::Range(8, 15));
INSTANTIATE_TEST_SUITE_P(LastLands, CampaignLevel, ::testing::Range(15, 21));

} // namespace
