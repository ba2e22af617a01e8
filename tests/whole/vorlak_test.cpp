// Starts the game program headless on a copy of the built data set and checks how it ends.
#include "tests/whole/level_run.h"
#include "platform/png.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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

// A level whose files fail the check is not played: the refusal is drawn on the screen,
// and with no level choice to go back to, the program ends on it with a failure status.
TEST_F(Game, ARefusedLevelEndsTheProgramWithItsRefusal) {
    const fs::path slabs = installed_ / "LEVELS" / "map00001.slb";
    fs::rename(slabs, installed_ / "LEVELS" / "map00001.old");
    std::ofstream(slabs, std::ios::binary) << "abc";
    const Outcome r = run("-nointro", "VORLAK_TURNS=50");
    fs::remove(slabs);
    fs::rename(installed_ / "LEVELS" / "map00001.old", slabs);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output, "Level 1 refused: bad file C:\\VORLAK\\LEVELS\\map00001.slb\n");
}

} // namespace
