// The other views shown: the real program plays level 1 headless from the front end and is
// taken by its own keys and buttons, as a player goes: into the parchment map (the M key; the
// pointer over the map shows the magnifier) and back to the dungeon view by the same key; to
// the quarter-turn view by the view button of the game menu's options, turned twice by a
// quarter (the Delete key); into an imp by the possession power, seen through the imp's lens,
// and back out to the quarter-turn view by a right click; then, on the 320 x 200 screen
// (Alt+R), into the parchment map and out again through the map fades. Every 2nd frame (the
// front end's included) is written as a PNG, so that the fades' few frames show; the frames of
// the chosen passes are kept in <test folder>/views-shown-frames for looking at, and each
// one's checksum (FNV-1a of its pixels, then its palette) must match kViewsShownGolden. After a change meant to alter the pictures, look at the frames, then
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

constexpr std::uint32_t kViewsEvery = 2;
constexpr std::uint32_t kViewsPasses = 2100;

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
# the options of the game menu: the view kind
12000 move -16000 -16000
12000 move 100 8
12100 button left click
12600 move -16000 -16000
12600 move 367 198
12700 button left click
# its third button: the quarter-turn view
13300 move -16000 -16000
13300 move 437 175
13400 button left click
14000 key esc down
14100 key esc up
# two quarter turns
15000 key delete down
15100 key delete up
15600 key delete down
15700 key delete up
# the powers tab
17000 key 3 down
17100 key 3 up
# the possession power, then an imp
18000 move -16000 -16000
18000 move 18 255
18100 button left click
18700 move -16000 -16000
18700 move 339 300
19900 button left down
20000 button left up
# out of the imp by a right click, back to the quarter-turn view
22500 button right down
22600 button right up
# the 320 x 200 screen (Alt+R), and the parchment map faded in and out
24000 key lalt down
24050 key r down
24150 key r up
24200 key lalt up
26050 key m down
26100 key m up
29050 key m down
29100 key m up
)";

// The kept frames: by their place among the written frames (every kViewsEvery-th pass).
struct ViewsFrame {
    const char* name;
    std::uint32_t index;
};
const ViewsFrame kViewsFrames[] = {
    {"dungeon", 396},
    {"parchment-magnifier", 571},
    {"dungeon-again", 671},
    {"quarter-turn-north-up", 782},
    {"quarter-turn-west-up", 812},
    {"quarter-turn-south-up", 848},
    {"possession-fish-eye-lens", 978},
    {"quarter-turn-after-possession", 1084},
    {"map-fade-in-1", 1169},
    {"map-fade-in-2", 1170},
    {"map-fade-in-3", 1171},
    {"parchment-after-fade", 1200},
    {"map-fade-out-1", 1268},
    {"map-fade-out-2", 1270},
    {"map-fade-out-3", 1271},
    {"quarter-turn-after-fade", 1300},
};

const whole_test::GoldenFrameSum kViewsShownGolden[] = {
    {"dungeon", 0x35456591u},
    {"parchment-magnifier", 0x238112bau},
    {"dungeon-again", 0x08e9e85du},
    {"quarter-turn-north-up", 0x59e76f68u},
    {"quarter-turn-west-up", 0x22ad3142u},
    {"quarter-turn-south-up", 0x8c09245du},
    {"possession-fish-eye-lens", 0x632817e7u},
    {"quarter-turn-after-possession", 0xd9964cc8u},
    {"map-fade-in-1", 0x4ef13ef9u},
    {"map-fade-in-2", 0x122b2168u},
    {"map-fade-in-3", 0xbf4d5345u},
    {"parchment-after-fade", 0x34cf05c4u},
    {"map-fade-out-1", 0x845bf31du},
    {"map-fade-out-2", 0x2692d339u},
    {"map-fade-out-3", 0xe76de3c5u},
    {"quarter-turn-after-fade", 0xa23527f2u},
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

TEST_F(ViewsShown, EachViewIsDrawnAsThePlayerReachesIt) {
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
