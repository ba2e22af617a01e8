// The high-score table (its file, its defaults and the insertion of a score), the table's
// cells, the date table and the keys that leave the story screens.
#include "game/interface/frontend_story.h"

#include "game/core/structs.h"
#include "game/core/tools.h"
#include "game/interface/frontend.h"
#include "game/interface/gui.h"
#include "library/dos/display.h"
#include "library/dos/keyboard.h"
#include "tests/game/core/map_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// High scores are followed here from raw bytes on a temporary drive, through load_high_scores into
// the global high_score_table, to a new score entered either directly or as the pending score the
// screen's setup takes. The table, the edited row and the typed name are globals that outlive a
// case, so the insertion cases rewrite the file and load it again before they insert. The tests
// after the fixture need no drive: they check computed cells, a date lookup and the order in which
// input is taken.
const std::filesystem::path kScoresFile = std::filesystem::path("DATA") / "HISCORES.DAT";

// Each test gets a fixture, and so a drive_, of its own, while high_score_table carries over from
// the test before until something loads it again.
class HighScores : public ::testing::Test {
  protected:
    void SetUp() override { report_error_reset(); }

    // The table as a file: row i has the score scores[i], the name "n<i>" and the level i.
    static std::vector<u8> table_file(const std::vector<s32>& scores) {
        std::vector<u8> bytes(HIGH_SCORES_FILE_SIZE, 0);
        // The second bound keeps the copy inside the buffer if more scores are given than the
        // table has rows; with fewer, the remaining rows stay zero.
        for (size_t i = 0; i < scores.size() && i < HIGH_SCORES_COUNT; ++i) {
            HighScore row{};
            row.score = scores[i];
            std::snprintf(row.name, sizeof row.name, "n%zu", i);
            row.level = static_cast<s32>(i);
            std::memcpy(bytes.data() + i * sizeof row, &row, sizeof row);
        }
        return bytes;
    }
    // Scores and levels fall together: row 0 has 1000 and level 10, row 9 has 100 and level 1.
    static void expect_default_table() {
        for (int i = 0; i < HIGH_SCORES_COUNT; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(high_score_table[i].score, 1000 - 100 * i);
            EXPECT_STREQ(high_score_table[i].name, "Tarnwick");
            EXPECT_EQ(high_score_table[i].level, 10 - i);
        }
    }

    map_test::TempDrive drive_;
};

TEST_F(HighScores, AMissingOrWrongSizedFileGivesTheDefaultTableWrittenAtOnce) {
    const struct {
        const char* name;
        long length; // -1: no file
    } cases[] = {{"no file", -1}, {"empty", 0}, {"one byte short", 719}, {"one byte long", 721}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The load of the case before wrote a file, which must not stand in for this case's.
        // Removing a file that does not exist is no error.
        std::filesystem::remove(drive_.install / kScoresFile);
        if (c.length >= 0) drive_.write(kScoresFile, std::vector<u8>(static_cast<size_t>(c.length), 0x41));
        // Zeroed so that defaults left by the previous case cannot pass for freshly made ones.
        std::memset(high_score_table, 0, sizeof high_score_table);
        load_high_scores();
        expect_default_table();
        EXPECT_EQ(high_score_edit_row, -1);
        const std::vector<u8> written = drive_.read(kScoresFile);
        ASSERT_EQ(written.size(), 720u);
        // The file is the table's memory byte for byte, with no header: ten rows of 72 bytes make
        // the 720.
        EXPECT_EQ(std::memcmp(written.data(), high_score_table, written.size()), 0);
    }
}

TEST_F(HighScores, AWholeFileIsReadAndEveryNameEndsWithinItsRow) {
    std::vector<u8> bytes = table_file({90, 80, 70, 60, 50, 40, 30, 20, 10, 5});
    // Row 3's name fills its 64 bytes without an end.
    std::memset(bytes.data() + 3 * sizeof(HighScore) + offsetof(HighScore, name), 'x', 64);
    drive_.write(kScoresFile, bytes);
    load_high_scores();
    EXPECT_EQ(high_score_table[0].score, 90);
    EXPECT_STREQ(high_score_table[0].name, "n0");
    EXPECT_EQ(high_score_table[9].level, 9);
    // The last of the 64 bytes gives way to the terminator. The level behind the name and the
    // score of row 4 are checked next, to show that the cut stays inside the name.
    EXPECT_EQ(std::strlen(high_score_table[3].name), 63u);
    EXPECT_EQ(high_score_table[3].level, 3);
    EXPECT_EQ(high_score_table[4].score, 50);
}

// A score goes in above the first row it strictly beats, so a tie ranks below the older entry.
// That is why 100, equal to the last row, finds no place while 101 takes row 9.
TEST_F(HighScores, AScoreTakesItsPlaceAndTheRowsBelowMoveDown) {
    const std::vector<s32> table = {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100};
    const struct {
        const char* name;
        s32 score;
        int row; // -1: not inserted
    } cases[] = {
        {"equal to the last row", 100, -1},
        {"below the last row", 5, -1},
        {"just above the last row", 101, 9},
        {"between rows 3 and 4", 650, 4},
        {"equal to row 3: below it", 700, 4},
        {"above the best", 5000, 0},
        {"equal to the best", 1000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drive_.write(kScoresFile, table_file(table));
        load_high_scores();
        // A leftover name, so that the checks below prove an insertion starts the typing afresh.
        std::snprintf(high_score_typed_name, sizeof high_score_typed_name, "old");
        high_score_typed_length = 3;
        insert_high_score(c.score, 17);
        EXPECT_EQ(high_score_edit_row, c.row);
        if (c.row < 0) {
            for (int i = 0; i < HIGH_SCORES_COUNT; ++i) EXPECT_EQ(high_score_table[i].score, table[size_t(i)]);
            continue;
        }
        EXPECT_EQ(high_score_typed_length, 0);
        EXPECT_STREQ(high_score_typed_name, "");
        for (int i = 0; i < HIGH_SCORES_COUNT; ++i) {
            SCOPED_TRACE(i);
            const HighScore& row = high_score_table[i];
            // With 650 entered at row 4, rows 0 to 3 stay, row 5 takes the 600 of "n4", and row 9
            // ends with 200 as the old 100 drops out.
            if (i < c.row) {
                EXPECT_EQ(row.score, table[size_t(i)]);
                EXPECT_EQ(row.name, "n" + std::to_string(i));
            } else if (i == c.row) {
                EXPECT_EQ(row.score, c.score);
                EXPECT_EQ(row.level, 17);
            } else {
                // Moved down one: score, level and name; row 9's old entry is gone.
                EXPECT_EQ(row.score, table[size_t(i - 1)]);
                EXPECT_EQ(row.level, i - 1);
                EXPECT_EQ(row.name, "n" + std::to_string(i - 1));
            }
        }
    }
}

// 750 lies between 800 and 700 and so lands on row 3. The level stored is one below
// continue_level, 4 for 5, and the setup uses the pending score up, leaving 0.
TEST_F(HighScores, TheHighScoreScreenTakesThePendingScoreForTheLevelReached) {
    drive_.write(kScoresFile, table_file({1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}));
    load_high_scores();
    game.continue_level = 5;
    frontend_set_pending_score(750);
    high_scores_setup();
    EXPECT_EQ(frontend_pending_score(nullptr), 0);
    EXPECT_EQ(high_score_edit_row, 3);
    EXPECT_EQ(high_score_table[3].score, 750);
    EXPECT_EQ(high_score_table[3].level, 4);
    // With no score pending nothing is entered.
    high_score_edit_row = -1;
    // The edited row was set back by hand, so a second entry of the same score would show here.
    high_scores_setup();
    EXPECT_EQ(high_score_edit_row, -1);
    game.continue_level = 0;
}

TEST(HighScoreTable, CellsStandAtTheirMultiplesOfTheDigitWidth) {
    s32 cells[6];
    high_score_cells(10, cells);
    // The last three cells repeat the first three, shifted by 94: 0, 10 and 42 become 94, 104 and
    // 136.
    const s32 expected[6] = {0, 10, 42, 94, 104, 136};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(cells[i], expected[i]) << i;
}

TEST(StoryScreens, TheDateTableKnowsItsDaysOnly) {
    const struct {
        int day, month;
        // The day comes first: 25, 12 is found but 12, 25 is not, so swapped arguments do not
        // match.
        bool special;
    } cases[] = {{25, 12, true}, {31, 10, true}, {1, 1, true}, {17, 12, false}, {0, 0, false}, {12, 25, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.day) + "." + std::to_string(c.month));
        EXPECT_EQ(special_date_today(c.day, c.month), c.special);
        EXPECT_EQ(special_date_text(c.day, c.month) != nullptr, c.special);
    }
}

// Space, Enter, Escape and a left click in that order: each call takes back the first one
// pending and only that one. The click is latched by the library and taken into the GUI's
// edges by the frame's mouse update before the screen's input runs, as the front end does.
TEST(StoryScreens, AnyKeyTakesThePendingKeysOneAtATimeInItsOrder) {
    constexpr u8 space = 0x39, enter = 0x1C, escape = 0x01;
    ztKeyOn[space] = ztKeyOn[enter] = ztKeyOn[escape] = 1;
    ztDisplay.left_pressed = 1;
    // Without this step the press would stay in ztDisplay and gui_left_clicked would not be set
    // for the fourth call.
    gui_update_mouse_buttons();
    EXPECT_EQ(frontend_any_key(), 1);
    EXPECT_EQ(ztKeyOn[space], 0);
    EXPECT_EQ(ztKeyOn[enter], 1);
    EXPECT_EQ(frontend_any_key(), 1);
    EXPECT_EQ(ztKeyOn[enter], 0);
    EXPECT_EQ(ztKeyOn[escape], 1);
    EXPECT_EQ(frontend_any_key(), 1);
    EXPECT_EQ(ztKeyOn[escape], 0);
    // Three calls have gone to the keys and the click is still pending, which shows that it comes
    // last.
    EXPECT_EQ(gui_left_clicked, 1);
    EXPECT_EQ(frontend_any_key(), 1);
    EXPECT_EQ(gui_left_clicked, 0);
    EXPECT_EQ(frontend_any_key(), 0);
    // Cleared by hand because no fixture resets the GUI's globals for the tests that follow.
    gui_left_held = 0;
}

} // namespace
