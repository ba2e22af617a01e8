// The other views shown: the real program plays level 1 headless from the front end and is
// taken by its own keys and buttons into the parchment map (the M key; the pointer over the
// map shows the magnifier) and back to the dungeon view by the same key. Every 10th frame
// (the front end's included) is written as a
// PNG; the frames of the chosen passes are kept in <test folder>/views-shown-frames for
// looking at, and each one's checksum (FNV-1a of its pixels, then its palette) must match
// kViewsShownGolden. After a change meant to alter the pictures, look at the frames, then
// print the new table with
//   VORLAK_UPDATE_GOLDEN=1 ctest --test-dir <build> -R '^ViewsShown' -V
// and paste it over the old one.
//
// Under the sanitizers the run only shows that the program goes through the views and ends
// cleanly with its frames written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/png.h"
#include "tests/whole/frontend_start.h"
#include "tests/whole/golden_frames.h"
#include "tests/whole/level_run.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kViewsEvery = 10;
constexpr std::uint32_t kViewsPasses = 800;

// The level's input, in ms after the level starts (moved by the front end's time).
const char kViewsScript[] = R"(# the parchment map by its key, the pointer over the map
6000 move -16000 -16000
6000 move 330 230
6100 key m down
6150 key m up
9500 move -16000 -16000
9500 move 260 150
# back to the dungeon view
11000 key m down
11050 key m up
)";

// The kept frames: by their place among the written frames (every kViewsEvery-th pass).
struct ViewsFrame {
    const char* name;
    std::uint32_t index;
};
const ViewsFrame kViewsFrames[] = {
    {"dungeon", 264}, {"parchment-magnifier", 299}, {"dungeon-again", 319},
};

const whole_test::GoldenFrameSum kViewsShownGolden[] = {
    {"dungeon", 0x35456591u},
    {"parchment-magnifier", 0x238112bau},
    {"dungeon-again", 0x08e9e85du},
};

class ViewsShown : public ::testing::Test {
  protected:
    void SetUp() override { root_ = fs::temp_directory_path() / ("vorlak-views-" + std::to_string(::getpid())); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

TEST_F(ViewsShown, ParchmentMapIsDrawnWithItsMagnifier) {
    whole_test::install_program_or_fail(root_);
    std::ofstream(root_ / "views.txt") << whole_test::start_to_level_1_script()
                                       << whole_test::script_shifted(kViewsScript, whole_test::FRONTEND_TO_LEVEL_1_MS);
    const fs::path folder = root_ / "frames";
    fs::create_directories(folder);
    const std::string settings = "VORLAK_DATE='2026-12-17 19:00:00' VORLAK_AUDIO_CAPTURE='" +
                                 (root_ / "mix.wav").string() + "' VORLAK_INPUT='" + (root_ / "views.txt").string() +
                                 "' VORLAK_SCREENSHOTS='" + folder.string() +
                                 "' VORLAK_SCREENSHOT_EVERY=" + std::to_string(kViewsEvery);
    const std::uint32_t passes = whole_test::sanitized ? 400 : kViewsPasses;
    const whole_test::LevelRun run = whole_test::run_level(root_, passes, settings, "-nointro -fps 60");
    ASSERT_EQ(run.outcome.exit_code, 0) << run.outcome.output << run.reports;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    if (whole_test::sanitized) return;

    const fs::path keep = fs::current_path() / "views-shown-frames";
    std::error_code ec;
    fs::create_directories(keep, ec);
    if (const char* all = std::getenv("VORLAK_VIEWS_SHOWN_ALL")) {
        // VORLAK_VIEWS_SHOWN_ALL=<folder>: every written frame, for choosing the kept ones.
        for (const fs::path& f : files) fs::copy_file(f, fs::path(all) / f.filename(), fs::copy_options::overwrite_existing, ec);
    }
    std::vector<std::pair<std::string, u32>> sums;
    for (const ViewsFrame& f : kViewsFrames) {
        ASSERT_LT(f.index, files.size()) << f.name;
        const platform::PngPicture p = platform::png_read_file(files[f.index].string());
        ASSERT_TRUE(p.error.empty()) << f.name << ": " << p.error;
        sums.emplace_back(f.name, whole_test::picture_checksum(p));
        fs::copy_file(files[f.index], keep / (std::string(f.name) + ".png"), fs::copy_options::overwrite_existing, ec);
    }
    whole_test::check_golden_sums(sums, kViewsShownGolden, "kViewsShownGolden");
}

} // namespace
