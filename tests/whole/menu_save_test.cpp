// A game saved and loaded through the in-game menus by the real program: level 1 runs headless
// on an input script (VORLAK_INPUT) on the screen of 640 x 400; the keeper opens the game menu
// from the side panel, opens the save dialog, types a name into slot 2 and ends it with Enter;
// plays on; opens the game menu again, the load dialog, and loads slot 2; and the game goes on.
//
// The sound mix is captured (VORLAK_AUDIO_CAPTURE), which runs the clock virtually, so the
// script's times fall on the same turns in every run. A second process plays the same script
// without the load: up to the save it is the same game, so its saved game is byte for byte the
// first one's; and once both have played on to the same turn from the record of the save (the
// one after loading it, the other straight on from the save), their records are the same, the
// bytes only one machine holds left out. The run saves the game as it ends in slot 0
// (whole_test::run_level).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/core/save.h"
#include "game/core/structs.h"
#include "tests/whole/level_run.h"

namespace {

namespace fs = std::filesystem;

// Pointer positions are pixels of the 640 x 400 screen, the dialogs centred in the view window
// beside the side panel: the side panel's game-menu button at (68, 0) 68 x 16; menu 8 at
// (236, 130) with its load button at (+12, +36) and save button at (+60, +36), 46 x 64 each; the
// load and save dialogs at (172, 15), their slot 2 at (240, 137) 300 x 32. A move to the top
// left corner followed by one in the same millisecond puts the pointer on the point. A typed
// key goes down and up a few passes apart (the field takes the key a pass's press gives).
const char kMenuSaveScript[] = R"(# the opening screen
0 key space down
100 key space up
# the game menu, then the save dialog
5000 move -16000 -16000
5000 move 100 8
5100 button left click
5600 move -16000 -16000
5600 move 319 198
5700 button left click
# slot 2 takes the name "menu 2" and Enter saves it
6500 move -16000 -16000
6500 move 390 153
6600 button left click
7050 key m down
7100 key m up
7200 key e down
7250 key e up
7300 key n down
7350 key n up
7400 key u down
7450 key u up
7500 key space down
7550 key space up
7600 key 2 down
7650 key 2 up
7800 key enter down
7850 key enter up
)";

const char kMenuLoadScript[] = R"(# the game menu, then the load dialog, and slot 2 loaded
12000 move -16000 -16000
12000 move 100 8
12100 button left click
12600 move -16000 -16000
12600 move 271 198
12700 button left click
13500 move -16000 -16000
13500 move 390 153
13600 button left click
)";

// Passes of the main loop the run with the load plays (the load falls about pass 500, each
// pass a turn but while a dialog pauses the game).
constexpr std::uint32_t kMenuSavePasses = whole_test::sanitized ? 700 : 900;

struct MenuSaveRun {
    whole_test::LevelRun run;
    std::string menu_saved, catalogue; // GAME0002.SAV and SAVE.CAT as the run left them
};

class MenuSave : public ::testing::Test {
  protected:
    void SetUp() override { root_ = fs::temp_directory_path() / ("vorlak-menusave-" + std::to_string(::getpid())); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    MenuSaveRun play(const std::string& script, std::uint32_t passes) const {
        const fs::path installed = whole_test::install_program_or_fail(root_);
        std::ofstream(root_ / "menus.txt")
            << whole_test::start_to_level_1_script()
            << whole_test::script_shifted(script, whole_test::FRONTEND_TO_LEVEL_1_MS);
        const std::string settings = "VORLAK_DATE='2026-12-17 19:00:00' VORLAK_AUDIO_CAPTURE='" +
                                     (root_ / "mix.wav").string() + "' VORLAK_INPUT='" +
                                     (root_ / "menus.txt").string() + "'";
        MenuSaveRun r;
        r.run = whole_test::run_level(root_, passes, settings, "-nointro");
        r.menu_saved = whole_test::read_file(installed / "SAVE" / "GAME0002.SAV");
        r.catalogue = whole_test::read_file(installed / "SAVE" / "SAVE.CAT");
        return r;
    }

    static std::uint32_t turn_of(const std::string& saved) {
        std::uint32_t turn = 0;
        if (saved.size() == sizeof(Game)) std::memcpy(&turn, saved.data() + offsetof(Game, GameTurn), sizeof turn);
        return turn;
    }

    fs::path root_;
};

TEST_F(MenuSave, AGameSavedAndLoadedFromTheMenusGoesOnAsTheGameAtTheSave) {
    const MenuSaveRun loaded = play(std::string(kMenuSaveScript) + kMenuLoadScript, kMenuSavePasses);
    EXPECT_EQ(loaded.run.outcome.exit_code, 0);
    // Nothing is reported but the level file's hero player taken as the game's (no "Error in
    // save!", no "Error in load!").
    std::string others;
    std::istringstream lines(loaded.run.reports);
    for (std::string line; std::getline(lines, line);)
        if (line.find(": Invalid player 7, Fixing to player 4") == std::string::npos) others += line + "\n";
    EXPECT_EQ(others, "");

    // The save dialog wrote the typed name into the catalogue and the game into slot 2.
    ASSERT_EQ(loaded.catalogue.size(), SAVE_CATALOGUE_SIZE);
    const SaveSlot* slots = reinterpret_cast<const SaveSlot*>(loaded.catalogue.data());
    for (std::uint32_t s = 0; s < SAVE_SLOTS_COUNT; ++s) {
        EXPECT_EQ(slots[s].used, s == 2 ? 1 : 0) << "slot " << s;
        if (s == 2) {
            EXPECT_STREQ(slots[s].name, "menu 2");
        }
    }
    ASSERT_EQ(loaded.menu_saved.size(), sizeof(Game)) << "the save dialog saved the game";
    const std::uint32_t saved_turn = turn_of(loaded.menu_saved);
    ASSERT_EQ(loaded.run.saved.size(), sizeof(Game)) << "the run played to its end";
    const std::uint32_t end_turn = turn_of(loaded.run.saved);
    EXPECT_GT(saved_turn, 50u);
    // The game went back to the save and on from there: fewer turns were played than passes
    // that followed the save, and the game is past the save again.
    EXPECT_GT(end_turn, saved_turn + 100);

    // The same script without the load, played on to the same turn.
    MenuSaveRun straight = play(kMenuSaveScript, kMenuSavePasses);
    ASSERT_EQ(straight.run.saved.size(), sizeof(Game));
    EXPECT_EQ(whole_test::saved_records_differ(straight.menu_saved, loaded.menu_saved), "")
        << "the two processes saved the same game";
    const std::uint32_t straight_turn = turn_of(straight.run.saved);
    ASSERT_GT(straight_turn, end_turn) << "the load took the game back";
    straight = play(kMenuSaveScript, kMenuSavePasses - (straight_turn - end_turn));
    ASSERT_EQ(turn_of(straight.run.saved), end_turn);
    EXPECT_EQ(whole_test::saved_records_differ(straight.run.saved, loaded.run.saved), "")
        << "the game after the load went on as the game at the save; the records differ at these bytes";
}

} // namespace
