// The front end between levels, played by the real program from its start: the main menu's
// New Game starts level 1; the level is played to its end (won); the statistics screen leads
// to the high-score table, where the player types a name into the new row; Done goes on to the
// campaign's next level. A second start of the program continues the campaign from the
// continue file that the end of level 1 wrote: the main menu's Continue Game starts level 2.
//
// Level 1 is won here by a fixture that the test writes over the installed level script: the
// level's own script with one more win condition, the game turn 40 (the level's own ending
// wants every hero dead, which takes a long game). The high-score table the run starts with is
// a fixture too: ten rows of negative scores, so that the level's score, whatever it is, takes
// the first row. The sound mix is captured, which runs the clock virtually: the script's times
// fall on the same frames on every run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/core/structs.h"
#include "game/interface/frontend_story.h"
#include "tests/whole/level_run.h"

namespace {

namespace fs = std::filesystem;

// The main menu's buttons (centred, 371 x 46; pointer y at their middle) and the
// statistics and high-score screens' buttons at y 404.
constexpr int kContinueGameY = 177;
constexpr int kBottomButtonY = 427;
// Level 2's flag on the campaign map as it opens after level 1 (zooming out onto level 1's
// centre, which it keeps): the flag's box is 423..446 x 186..217 on the screen.
constexpr int kLevel2FlagX = 435, kLevel2FlagY = 202;

std::string click_at(std::uint32_t ms, int x, int y) {
    return std::to_string(ms) + " move -16000 -16000\n" + std::to_string(ms) + " move " + std::to_string(x) + " " +
           std::to_string(y) + "\n" + std::to_string(ms + 100) + " button left click\n";
}

// A key held for 50 ms (the game sees a key that is down when its turn or frame comes).
std::string key_press(std::uint32_t ms, const char* key) {
    return std::to_string(ms) + " key " + key + " down\n" + std::to_string(ms + 50) + " key " + key + " up\n";
}

// The fixture's table: score -1 - i, name "Row i", level i.
std::vector<u8> fixture_high_scores() {
    std::vector<u8> bytes(HIGH_SCORES_FILE_SIZE, 0);
    for (int i = 0; i < HIGH_SCORES_COUNT; ++i) {
        HighScore row{};
        row.score = -1 - i;
        std::snprintf(row.name, sizeof row.name, "Row %d", i);
        row.level = i;
        std::memcpy(bytes.data() + static_cast<size_t>(i) * sizeof row, &row, sizeof row);
    }
    return bytes;
}

std::vector<HighScore> read_high_scores(const fs::path& file) {
    const std::string bytes = whole_test::read_file(file);
    std::vector<HighScore> rows;
    if (bytes.size() != static_cast<size_t>(HIGH_SCORES_FILE_SIZE)) return rows;
    rows.resize(HIGH_SCORES_COUNT);
    std::memcpy(rows.data(), bytes.data(), bytes.size());
    return rows;
}

class FrontendPlays : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-frontend-plays-" + std::to_string(::getpid()));
        installed_ = whole_test::install_program_or_fail(root_);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // One run on the script, ending after `turns` turns of play (of every level together) and
    // saving the game into slot 0 as it ends.
    whole_test::LevelRun run(const std::string& script, std::uint32_t turns) {
        std::ofstream(root_ / "plays.txt") << script;
        return whole_test::run_level(root_, turns,
                                     "VORLAK_AUDIO_CAPTURE='" + (root_ / "mix.wav").string() + "' VORLAK_INPUT='" +
                                         (root_ / "plays.txt").string() + "'",
                                     "-nointro");
    }

    static fs::path root_, installed_;
};

fs::path FrontendPlays::root_;
fs::path FrontendPlays::installed_;

TEST_F(FrontendPlays, NewGameLevelOneWonHighScoreEnteredThenTheCampaignContinuesAfterARestart) {
    const fs::path scores = installed_ / "DATA" / "HISCORES.DAT";
    const fs::path continued = installed_ / "SAVE" / "CONTINUE.SAV";
    {
        const std::vector<u8> table = fixture_high_scores();
        std::ofstream(scores, std::ios::binary).write(reinterpret_cast<const char*>(table.data()),
                                                      static_cast<std::streamsize>(table.size()));
        const fs::path level_script = installed_ / "LEVELS" / "map00001.txt";
        const std::string own = whole_test::read_file(level_script);
        ASSERT_FALSE(own.empty());
        std::ofstream(level_script, std::ios::binary | std::ios::trunc)
            << own << "\nIF(PLAYER0, GAME_TURN, >=, 40)\n    WIN_GAME\nENDIF\n";
        std::error_code ec;
        fs::remove(continued, ec);
    }

    // New Game; level 1 starts about 4.7 s in and is won at turn 40 (some 2 s later); Space
    // finishes it. The statistics screen's continue, then the name typed into the new row and
    // Enter; Done opens the campaign map, whose level 2 flag starts level 2, which runs until
    // the turns run out.
    std::string script = whole_test::start_to_level_1_script();
    script += key_press(10000, "space");
    script += click_at(13000, 320, kBottomButtonY);
    std::uint32_t ms = 15000;
    for (const char* key : {"i", "m", "p", "backspace", "p", "enter"}) {
        script += key_press(ms, key);
        ms += 200;
    }
    script += click_at(17000, 320, kBottomButtonY);
    script += click_at(20000, kLevel2FlagX, kLevel2FlagY);
    const whole_test::LevelRun first = run(script, 200);
    ASSERT_EQ(first.outcome.exit_code, 0) << first.outcome.output;
    EXPECT_EQ(first.outcome.output, "");

    // The high-score entry: the level's score in the first row under the typed name, for the
    // level reached (the campaign level before the win's step), the fixture's rows moved down.
    const std::vector<HighScore> rows = read_high_scores(scores);
    ASSERT_EQ(rows.size(), static_cast<size_t>(HIGH_SCORES_COUNT));
    EXPECT_STREQ(rows[0].name, "imp");
    EXPECT_EQ(rows[0].level, 1);
    EXPECT_GE(rows[0].score, 0);
    for (int i = 1; i < HIGH_SCORES_COUNT; ++i) {
        EXPECT_EQ(rows[static_cast<size_t>(i)].score, -i) << "row " << i;
        EXPECT_EQ(rows[static_cast<size_t>(i)].name, "Row " + std::to_string(i - 1)) << "row " << i;
    }
    // The end of level 1 wrote the continue file with the next campaign level; Done went on
    // to level 2, which the run was playing as it ended.
    const std::string continue_file = whole_test::read_file(continued);
    ASSERT_EQ(continue_file.size(), sizeof(Game));
    EXPECT_EQ(static_cast<u8>(continue_file[9]), 2);
    ASSERT_EQ(first.saved.size(), sizeof(Game));
    const Game* record = reinterpret_cast<const Game*>(first.saved.data());
    EXPECT_EQ(record->level_number, 2);
    EXPECT_EQ(record->continue_level, 2);

    // A new start: the main menu's Continue Game takes the campaign on from level 2 on the map.
    std::string again = "0 key space down\n100 key space up\n";
    again += click_at(3010, 320, kContinueGameY);
    again += click_at(6000, kLevel2FlagX, kLevel2FlagY);
    const whole_test::LevelRun second = run(again, 20);
    ASSERT_EQ(second.outcome.exit_code, 0) << second.outcome.output;
    ASSERT_EQ(second.saved.size(), sizeof(Game));
    record = reinterpret_cast<const Game*>(second.saved.data());
    EXPECT_EQ(record->level_number, 2);
    EXPECT_EQ(record->continue_level, 2);
    EXPECT_EQ(record->players[0].victory_state, 0);
}

} // namespace
