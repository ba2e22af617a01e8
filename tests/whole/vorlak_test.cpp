// Starts the game program headless on a copy of the built data set and checks how it ends.
#include "tests/whole/level_run.h"
#include "game/core/save.h"
#include "platform/png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

using whole_test::Outcome;

// Each test program takes its own copy of the built data set.
class Game : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-whole-" + std::to_string(::getpid()));
        installed_ = whole_test::install_program_or_fail(root_);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    // Runs the game in the installed tree with the given words and platform settings.
    Outcome run(const std::string& words, const std::string& settings = "") {
        return whole_test::run_program(root_, settings, words);
    }

    static fs::path root_;
    static fs::path installed_;
};

fs::path Game::root_;
fs::path Game::installed_;

TEST_F(Game, RunsItsTurnsAndEndsCleanly) {
    fs::remove(installed_ / "SAVE" / "SETTINGS.DAT");
    const Outcome r = run("-nointro", "VORLAK_TURNS=50");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "");
    // The settings were built from the defaults and written back.
    EXPECT_EQ(fs::file_size(installed_ / "SAVE" / "SETTINGS.DAT"), 82u);
    // The colour tables were built and saved for the next start.
    EXPECT_EQ(fs::file_size(installed_ / "DATA" / "tables.dat"), 84224u);
    EXPECT_EQ(fs::file_size(installed_ / "DATA" / "alpha.col"), 10496u);
    // A second start loads them and runs as well, in the other screen mode too.
    EXPECT_EQ(run("-nointro -s", "VORLAK_TURNS=10 VORLAK_VESA_640X400=0").exit_code, 0);
}

// Level 1 as a player meets it: workers, neutral creatures and a hero keep legal states
// for 2,000 turns, and the run ends cleanly.
TEST_F(Game, Level1Runs2000TurnsWithEveryCreatureInALegalState) {
    const fs::path reports = root_ / "reports.txt";
    fs::remove(reports);
    // At 500 turns a second rather than the game's 20, so that the run takes seconds.
    const Outcome r = run("-nointro -fps 500", "VORLAK_TURNS=2000 VORLAK_REPORTS='" + reports.string() + "'");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "");
    std::ifstream in(reports);
    for (std::string line; std::getline(in, line);) {
        EXPECT_EQ(line.find("illegal state"), std::string::npos) << line;
        // A thing found inside rock that cannot be put back on free ground.
        EXPECT_EQ(line.find("Cannot find valid position"), std::string::npos) << line;
        // Modules whose own checks find nothing on a sound level: the navigation map and mesh
        // follow every change, the frame table is taken whole, every instance started is a
        // legal one, every object's routines run.
        for (const char* module :
             {"navigate:", "routes:", "engine:", "instance:", "object:", "sndheap:", "sound3d:"})
            EXPECT_NE(line.rfind(module, 0), 0u) << line;
        // The built sample banks load: the start-up keeps the sound on.
        EXPECT_EQ(line.find("Unable to initialise sound heap"), std::string::npos) << line;
    }
}

// The player meets the dungeon view: the heart's red floor lit in the middle of the screen,
// its walls about it, and nothing left black but the unrevealed earth.
TEST_F(Game, Level1ShowsTheDungeonViewAroundTheHeart) {
    const fs::path shots = root_ / "shots";
    fs::remove_all(shots);
    fs::create_directories(shots);
    const Outcome r = run("-nointro -fps 500", "VORLAK_TURNS=100 VORLAK_SCREENSHOT_EVERY=25 VORLAK_SCREENSHOTS='" +
                                                   shots.string() + "'");
    ASSERT_EQ(r.exit_code, 0);
    fs::path last;
    for (const auto& e : fs::directory_iterator(shots))
        if (last.empty() || e.path().filename() > last.filename()) last = e.path();
    ASSERT_FALSE(last.empty());
    const platform::PngPicture picture = platform::png_read_file(last.string());
    ASSERT_TRUE(picture.error.empty()) << picture.error;
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 400);
    int lit = 0, red = 0, centre_red = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const u8* c = &picture.palette[3u * picture.pixels[static_cast<size_t>(y) * picture.width + x]];
            lit += c[0] + c[1] + c[2] > 48;
            const bool is_red = c[0] > 96 && c[0] > 2 * c[1] && c[0] > 2 * c[2];
            red += is_red;
            centre_red += is_red && std::abs(x - 320) < 40 && std::abs(y - 200) < 40;
        }
    const int pixels = picture.width * picture.height;
    EXPECT_GT(lit, pixels / 2);
    EXPECT_GT(red, pixels / 10);
    EXPECT_GT(centre_red, 80 * 80 / 2);
}

TEST_F(Game, AnUnknownWordEndsAtOnce) {
    const Outcome r = run("-nointro -warp");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "ERROR : Incorrect command : 2\n");
}

TEST_F(Game, WithoutTheInstallConfigurationItAsksForTheInstaller) {
    fs::rename(installed_ / "VORLAK.CFG", installed_ / "VORLAK.OLD");
    const Outcome r = run("-nointro", "VORLAK_TURNS=5");
    fs::rename(installed_ / "VORLAK.OLD", installed_ / "VORLAK.CFG");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "Please run INSTALL from the Vorlak CDRom.");
}

TEST_F(Game, WithoutAMouseItSaysSo) {
    const Outcome r = run("-nointro", "VORLAK_TURNS=5 VORLAK_MOUSE=0");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find("mouse"), std::string::npos);
}

TEST_F(Game, MissingGameDataIsReported) {
    fs::rename(installed_ / "DATA" / "palette.dat", installed_ / "DATA" / "palette.old");
    const Outcome r = run("-nointro", "VORLAK_TURNS=5");
    fs::rename(installed_ / "DATA" / "palette.old", installed_ / "DATA" / "palette.dat");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "Vorlak could not load its data files. Please install the game again.\n");
}

// On a night of the full moon the front end opens on the moon screen, which a left click
// leaves for the main menu; from there the usual clicks start level 1, which plays its turns
// and saves as the run ends. A click the moon screen missed would leave the program there
// until the script's closing of the window, with nothing saved.
TEST_F(Game, AClickLeavesTheMoonScreenForTheMainMenu) {
    const fs::path saved = installed_ / "SAVE" / "GAME0000.SAV";
    fs::remove(saved);
    // The usual start's Space past the opening screen, the click on the moon screen, then the
    // usual start's clicks 3 s later (its Space would leave the moon screen too).
    const std::string start = whole_test::start_to_level_1_script();
    const size_t clicks = start.rfind('\n', start.find(" move ")) + 1;
    std::ofstream(root_ / "moon.txt") << start.substr(0, clicks) << "1500 button left click\n"
                                      << whole_test::script_shifted(start.substr(clicks), 3000) << "20000 quit\n";
    const Outcome r = run("-nointro", "VORLAK_DATE='2026-11-24 12:00:00' VORLAK_TURNS=5 VORLAK_SAVE_AT_END=0 "
                                      "VORLAK_INPUT='" + (root_ / "moon.txt").string() + "'");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "");
    const std::string bytes = whole_test::read_file(saved);
    ASSERT_EQ(bytes.size(), SAVED_GAME_SIZE) << "level 1 was not reached";
    EXPECT_EQ(bytes[offsetof(::Game, full_moon)], 1) << "the run's night is not one of the full moon";
}

// A level whose files fail the check is not played: the program goes back to its main menu,
// which shows the refusal, and the refusal is in the reports; the player can go on from there
// (here: the Quit button, centred at y 404..450), and the program ends normally.
TEST_F(Game, ARefusedLevelReturnsToTheMainMenuWithItsRefusal) {
    const fs::path slabs = installed_ / "LEVELS" / "map00001.slb";
    fs::rename(slabs, installed_ / "LEVELS" / "map00001.old");
    std::ofstream(slabs, std::ios::binary) << "abc";
    const fs::path reports = root_ / "reports.txt", shots = root_ / "refused-shots";
    fs::remove(reports);
    fs::remove_all(shots);
    fs::create_directories(shots);
    std::ofstream(root_ / "refused.txt") << whole_test::start_to_level_1_script()
                                         << "12000 move -16000 -16000\n12000 move 320 427\n12100 button left click\n";
    // The captured sound runs the clock virtually: the run takes as long as its frames.
    const Outcome r = run("-nointro", "VORLAK_TURNS=50 VORLAK_INPUT='" + (root_ / "refused.txt").string() +
                                          "' VORLAK_AUDIO_CAPTURE='" + (root_ / "refused.wav").string() +
                                          "' VORLAK_REPORTS='" + reports.string() + "' VORLAK_SCREENSHOTS='" +
                                          shots.string() + "'");
    fs::remove(slabs);
    fs::rename(installed_ / "LEVELS" / "map00001.old", slabs);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "");
    const std::string logged = whole_test::read_file(reports);
    EXPECT_NE(logged.find("frontend:"), std::string::npos) << logged;
    EXPECT_NE(logged.find("Level 1 refused: bad file C:\\VORLAK\\LEVELS\\map00001.slb"), std::string::npos) << logged;
    // The main menu's frames (640 x 480) before the New Game click (after the start-up's own
    // screens) and at the end: the refusal's line, below the buttons (y 452..476), is only in the
    // later ones.
    std::vector<fs::path> frames;
    for (const auto& e : fs::directory_iterator(shots)) frames.push_back(e.path());
    std::sort(frames.begin(), frames.end());
    platform::PngPicture before, after;
    bool other_mode_seen = false;
    for (const fs::path& frame : frames) {
        platform::PngPicture p = platform::png_read_file(frame.string());
        if (!p.error.empty()) continue;
        if (p.width != 640 || p.height != 480) {
            other_mode_seen = true;
            continue;
        }
        // Only drawn screens count (the mode switches and fades show black ones).
        const auto drawn = std::count_if(p.pixels.begin(), p.pixels.end(), [](u8 c) { return c != 0; });
        if (!other_mode_seen || drawn < 640 * 480 / 2) continue;
        if (before.pixels.empty()) before = p;
        after = std::move(p);
    }
    ASSERT_FALSE(before.pixels.empty());
    int changed = 0;
    for (int y = 452; y < 476; ++y)
        for (int x = 0; x < 640; ++x) {
            const size_t at = static_cast<size_t>(y) * 640 + static_cast<size_t>(x);
            changed += before.pixels[at] != after.pixels[at];
        }
    const bool shown = changed > 200;
    EXPECT_TRUE(shown) << "no main-menu frame shows the refusal";
}

} // namespace
