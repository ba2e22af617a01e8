// The front end's state machine: the first state after start-up and after each kind of level
// end, the continue game's availability and its refusals, and the campaign map's bound.
#include "game/interface/frontend.h"

#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/save.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/frontend_story.h"
#include "tests/game/core/map_fixture.h"
#include "platform/settings.h"
#include "platform/clock.h"
#include "tests/game/interface/gui_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr u8 kJustStarted = 0x40, kBackFromReplay = 0x01;

struct FirstStateCase {
    const char* name;
    u8 state_flags, game_flags, victory, leave_mark;
    u8 level, campaign_level;
    float phase;
    int day, month;
    u32 expected;
};

const FirstStateCase kFirstStates[] = {
    {"start, full moon", kJustStarted, 0, 0, 0, 1, 1, 0.03f, 17, 12, FRONTEND_MOON_SCREEN},
    {"start, waning full moon", kJustStarted, 0, 0, 0, 1, 1, -0.049f, 17, 12, FRONTEND_MOON_SCREEN},
    {"start, no moon, no date", kJustStarted, 0, 0, 0, 1, 1, 0.07f, 17, 12, FRONTEND_MAIN_MENU},
    {"start, edge of the moon", kJustStarted, 0, 0, 0, 1, 1, 0.05f, 17, 12, FRONTEND_MAIN_MENU},
    {"start, a date of the table", kJustStarted, 0, 0, 0, 1, 1, 0.3f, 25, 12, FRONTEND_DATE_GREETING},
    {"start, the moon before the date", kJustStarted, 0, 0, 0, 1, 1, 0.0f, 25, 12, FRONTEND_MOON_SCREEN},
    {"level left unfinished", 0, 0, 0, 0, 4, 4, 0.3f, 17, 12, FRONTEND_CAMPAIGN_MAP},
    {"won level left by the quit action", 0, 0, 1, 1, 4, 5, 0.3f, 17, 12, FRONTEND_CAMPAIGN_MAP},
    {"won level 4", 0, 0, 1, 0, 4, 5, 0.3f, 17, 12, FRONTEND_STATISTICS},
    {"won level 20: the campaign's end", 0, 0, 1, 0, 20, 21, 0.3f, 17, 12, FRONTEND_OUTRO_MOVIE},
    {"won bonus level 103", 0, 0, 1, 0, 103, 6, 0.3f, 17, 12, FRONTEND_CAMPAIGN_MAP},
    {"other end", 0, 0, 3, 0, 4, 4, 0.3f, 17, 12, FRONTEND_STATISTICS},
    {"lost level 55", 0, 0, 2, 0, 55, 4, 0.3f, 17, 12, FRONTEND_MAIN_MENU},
    {"lost level 12", 0, 0, 2, 0, 12, 12, 0.3f, 17, 12, FRONTEND_CAMPAIGN_MAP},
    {"lost level 80", 0, 0, 2, 0, 80, 4, 0.3f, 17, 12, FRONTEND_CAMPAIGN_MAP},
    {"back from a recorded game", kBackFromReplay, 0, 1, 0, 4, 5, 0.3f, 17, 12, FRONTEND_MAIN_MENU},
    {"network level ended", 0, GNF_NETWORK, 1, 0, 50, 1, 0.3f, 17, 12, FRONTEND_STATISTICS},
    {"network level left", 0, GNF_NETWORK, 0, 1, 50, 1, 0.3f, 17, 12, FRONTEND_MAIN_MENU},
};

class FrontendStates : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        my_player_number = 0;
        report_error_reset();
    }
    void TearDown() override { std::memset(&game, 0, sizeof game); }
};

TEST_F(FrontendStates, TheFirstStateFollowsTheMoonTheDateAndHowTheLevelEnded) {
    for (const FirstStateCase& c : kFirstStates) {
        SCOPED_TRACE(c.name);
        std::memset(&game, 0, sizeof game);
        game.state_flags = c.state_flags;
        game.game_flags = c.game_flags;
        game.level_number = c.level;
        game.continue_level = c.campaign_level;
        Player* local = player_get(0);
        local->victory_state = c.victory;
        local->leave_flags = c.leave_mark ? PLAYER_LEAVE_MARK : 0;
        EXPECT_EQ(frontend_first_state(c.phase, c.day, c.month), c.expected);
        // The mark of a recorded game is taken when it decides.
        if (c.expected == FRONTEND_MAIN_MENU && (c.state_flags & kBackFromReplay)) {
            EXPECT_EQ(game.state_flags & kBackFromReplay, 0);
        }
    }
}

// The continue file, on a drive of its own, and the front end on the headless screen.
class ContinueGame : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        std::strcpy(program_directory, "C:\\VORLAK");
        my_player_number = 0;
        report_error_reset();
        // The fades between states wait for retraces: on the virtual clock they take no time.
        platform::clock_use_virtual(true);
        gui_fixture::screen_and_mouse_up(work_);
    }
    void TearDown() override {
        frontend_state = FRONTEND_NONE;
        gui_fixture::screen_and_mouse_down();
        platform::clock_use_virtual(false);
        std::memset(&game, 0, sizeof game);
    }

    // A continue file of the record's length whose level byte is `level`, or of `length` bytes.
    void write_continue(u8 level, size_t length = sizeof(Game)) {
        std::vector<u8> bytes(length, 0);
        if (length > 9) bytes[9] = level;
        if (length > 0) bytes[0] = 0x5A;
        drive_.write(std::filesystem::path("SAVE") / "CONTINUE.SAV", bytes);
    }

    map_test::TempDrive drive_;
    std::vector<u8> work_;
};

TEST_F(ContinueGame, ItIsAvailableForAWholeFileWhileTheCampaignRuns) {
    game.continue_level = 3;
    EXPECT_EQ(continue_game_available(), 0); // no file
    write_continue(4, sizeof(Game) - 1);
    EXPECT_EQ(continue_game_available(), 0);
    write_continue(4);
    EXPECT_EQ(continue_game_available(), 1);
    game.continue_level = 21; // the campaign is over
    EXPECT_EQ(continue_game_available(), 0);
}

TEST_F(ContinueGame, ResumingTakesTheFilesLevelOntoTheCampaignMap) {
    // The front end as it runs the main menu; the map starts the file's level.
    frontend_state = FRONTEND_MAIN_MENU;
    game.continue_level = 1;
    write_continue(7);
    continue_game_ok = 1;
    ASSERT_EQ(continue_game_resume(), 1);
    EXPECT_EQ(game.continue_level, 7);
    EXPECT_EQ(game.save_level, 0x5A); // the file's head over the record's
    EXPECT_EQ(game.save_header_zero, 0);
    EXPECT_EQ(frontend_state, FRONTEND_START_CAMPAIGN_LEVEL);
    const u32 selected = game.selected_level; // a packed member: compared by value
    EXPECT_EQ(selected, 7u);
}

struct RefusedContinue {
    const char* name;
    u8 level;
    size_t length;
    const char* report; // the report expected, "" none
    u8 still_available;
};

TEST_F(ContinueGame, FilesThatCannotBeContinuedChangeNothing) {
    const RefusedContinue cases[] = {
        {"level byte 0", 0, sizeof(Game), "Why do we reach this point?", 1},
        {"the campaign's end (21)", 21, sizeof(Game), "not a campaign level", 0},
        {"a byte beyond every level", 200, sizeof(Game), "not a campaign level", 0},
        {"a short file", 5, 100, "", 0},
        {"a long file", 5, sizeof(Game) + 1, "", 0},
    };
    for (const RefusedContinue& c : cases) {
        SCOPED_TRACE(c.name);
        frontend_state = FRONTEND_MAIN_MENU;
        game.continue_level = 3;
        game.save_level = 0;
        continue_game_ok = 1;
        report_error_reset();
        write_continue(c.level, c.length);
        EXPECT_EQ(continue_game_resume(), 0);
        EXPECT_EQ(game.continue_level, 3);
        EXPECT_EQ(game.save_level, 0);
        EXPECT_EQ(frontend_state, FRONTEND_MAIN_MENU);
        EXPECT_EQ(continue_game_ok, c.still_available);
        if (c.report[0]) {
            EXPECT_THAT(report_error_last(), ::testing::HasSubstr(c.report));
        }
    }
}

// The campaign map reaches only the campaign's levels: after level 20 the campaign level is 21,
// which starts nothing and leads back to the main menu.
TEST_F(ContinueGame, TheCampaignMapStartsOnlyTheCampaignsLevels) {
    const struct {
        u8 campaign_level;
        u32 state;
    } cases[] = {{1, FRONTEND_START_CAMPAIGN_LEVEL}, {20, FRONTEND_START_CAMPAIGN_LEVEL},
                 {21, FRONTEND_MAIN_MENU}, {0, FRONTEND_MAIN_MENU}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.campaign_level));
        frontend_state = FRONTEND_LOAD_GAME;
        game.selected_level = 99;
        game.continue_level = c.campaign_level;
        set_frontend_state(FRONTEND_CAMPAIGN_MAP);
        EXPECT_EQ(frontend_state, c.state);
        if (c.state == FRONTEND_START_CAMPAIGN_LEVEL) {
            const u32 selected = game.selected_level; // a packed member: compared by value
            EXPECT_EQ(selected, c.campaign_level);
        }
        set_frontend_state(FRONTEND_LOAD_GAME);
    }
}

} // namespace
