// The side panel as a player meets it in the real program: level 1 runs headless from the front
// end; the keeper opens the creatures tab and rests the pointer on the workers' icon, and the
// panel's mini-map marks the workers with flashing plus signs; then Tab hides the panel and the
// dungeon view takes the whole screen, and Tab brings the panel back beside a narrower view. On
// a fixture level the room flags of a treasury and a library show their status boxes.
//
// The first run writes every 7th frame (the front end's included) as a PNG, so that the kept
// frames fall on odd and even turns; the kept frames are copied to <test folder>/
// panel-shown-frames for looking at, and each one's checksum (FNV-1a of its pixels, then its
// palette) must match kPanelShownGolden (kRoomStatusGolden for the fixture level's last
// frame). After a change meant to alter the pictures, look at the frames, then print the new
// tables with
//   VORLAK_UPDATE_GOLDEN=1 ctest --test-dir <build> -R '^PanelShown' -V
// and paste them over the old ones.
//
// Under the sanitizers the runs only show that the program goes through them and ends cleanly
// with its frames written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/png.h"
#include "tests/whole/frontend_start.h"
#include "tests/whole/golden_frames.h"
#include "tests/whole/level_run.h"
#include "tools/mkdata/levels_build.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPanelEvery = 7;
constexpr std::uint32_t kPanelPasses = 700;

// The level's input, in ms after the level starts (moved by the front end's time). Points are
// pixels of the 640 x 400 screen: the side panel's creatures tab at (126, 170), the workers' icon
// (row 0 of the tab) at (10, 228).
const char kPanelScript[] = R"(# the creatures tab, the pointer resting on the workers' icon
3000 move -16000 -16000
3000 move 126 170
3100 button left click
3600 move -16000 -16000
3600 move 10 228
# the pointer over the view; Tab hides the panel, and again shows it
7000 move -16000 -16000
7000 move 400 300
7500 key tab down
7550 key tab up
9500 key tab down
9550 key tab up
)";

// The kept frames: by their place among the written frames (every kPanelEvery-th pass). The
// first three fall on odd turns: the creatures tab before the pointer rests on the icon, while
// it does, and after it has left.
struct PanelFrame {
    const char* name;
    std::uint32_t index;
    int plus_signs; // on the mini-map: -1 not counted, 0 none, 1 some
};
const PanelFrame kPanelFrames[] = {
    {"creatures-tab", 279, 0}, {"workers-hovered", 297, 1}, {"pointer-away", 313, 0},
    {"panel-hidden", 319, -1}, {"panel-back", 349, -1},
};

const whole_test::GoldenFrameSum kPanelShownGolden[] = {
    {"creatures-tab", 0xd796dbdau},
    {"workers-hovered", 0x284c5f65u},
    {"pointer-away", 0x617e7853u},
    {"panel-hidden", 0x92768b27u},
    {"panel-back", 0x01820f01u},
};

// The mini-map's box on the screen: the panel's mini-map at (10, 12), 116 pixels across.
constexpr int kMiniMapX = 10, kMiniMapY = 12, kMiniMapSize = 116;

// Plus signs on the mini-map: a pixel of the flash colour (31) with arms of the keeper's
// creature colour (1) on its four sides.
int plus_signs(const platform::PngPicture& p) {
    const auto at = [&p](int x, int y) { return p.pixels[size_t(y) * p.width + x]; };
    int n = 0;
    for (int y = kMiniMapY + 1; y < kMiniMapY + kMiniMapSize - 1; ++y)
        for (int x = kMiniMapX + 1; x < kMiniMapX + kMiniMapSize - 1; ++x)
            n += at(x, y) == 31 && at(x - 1, y) == 1 && at(x + 1, y) == 1 && at(x, y - 1) == 1 && at(x, y + 1) == 1;
    return n;
}

// Pixels of colour 0 (the cleared screen) in the panel's columns, x < 140.
int cleared_in_panel_columns(const platform::PngPicture& p) {
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < 140; ++x) n += p.pixels[size_t(y) * p.width + x] == 0;
    return n;
}

// The frames a run wrote into the folder, in their order; with VORLAK_PANEL_SHOWN_ALL=<folder>
// each is copied there too, for choosing the kept ones.
std::vector<fs::path> frames_written(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::error_code ec;
    if (const char* all = std::getenv("VORLAK_PANEL_SHOWN_ALL"))
        for (const fs::path& f : files) fs::copy_file(f, fs::path(all) / f.filename(), fs::copy_options::overwrite_existing, ec);
    return files;
}

// Where the kept frames are copied for looking at.
fs::path kept_frames_folder() {
    const fs::path keep = fs::current_path() / "panel-shown-frames";
    std::error_code ec;
    fs::create_directories(keep, ec);
    return keep;
}

class PanelShown : public ::testing::Test {
  protected:
    void SetUp() override { root_ = fs::temp_directory_path() / ("vorlak-panel-" + std::to_string(::getpid())); }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

TEST_F(PanelShown, TheMiniMapMarksTheHoveredKindAndTheViewTakesThePanelsPlace) {
    whole_test::install_program_or_fail(root_);
    std::ofstream(root_ / "panel.txt") << whole_test::start_to_level_1_script()
                                       << whole_test::script_shifted(kPanelScript, whole_test::FRONTEND_TO_LEVEL_1_MS);
    const fs::path folder = root_ / "frames";
    fs::create_directories(folder);
    const std::string settings = "VORLAK_DATE='2026-12-17 19:00:00' VORLAK_AUDIO_CAPTURE='" +
                                 (root_ / "mix.wav").string() + "' VORLAK_INPUT='" + (root_ / "panel.txt").string() +
                                 "' VORLAK_SCREENSHOTS='" + folder.string() +
                                 "' VORLAK_SCREENSHOT_EVERY=" + std::to_string(kPanelEvery);
    const std::uint32_t passes = whole_test::sanitized ? 400 : kPanelPasses;
    const whole_test::LevelRun run = whole_test::run_level(root_, passes, settings, "-nointro -fps 60");
    ASSERT_EQ(run.outcome.exit_code, 0) << run.outcome.output << run.reports;
    const std::vector<fs::path> files = frames_written(folder);
    ASSERT_FALSE(files.empty());
    if (whole_test::sanitized) return;

    const fs::path keep = kept_frames_folder();
    std::error_code ec;
    std::vector<std::pair<std::string, u32>> sums;
    std::vector<platform::PngPicture> kept;
    for (const PanelFrame& f : kPanelFrames) {
        ASSERT_LT(f.index, files.size()) << f.name;
        platform::PngPicture p = platform::png_read_file(files[f.index].string());
        ASSERT_TRUE(p.error.empty()) << f.name << ": " << p.error;
        ASSERT_EQ(size_t(p.width) * size_t(p.height), p.pixels.size()) << f.name;
        ASSERT_EQ(p.width, 640) << f.name;
        if (f.plus_signs >= 0) {
            EXPECT_EQ(plus_signs(p) > 0, f.plus_signs > 0) << f.name;
        }
        sums.emplace_back(f.name, whole_test::picture_checksum(p));
        fs::copy_file(files[f.index], keep / (std::string(f.name) + ".png"), fs::copy_options::overwrite_existing, ec);
        kept.push_back(std::move(p));
    }
    // Without the panel the view is drawn where the panel was, not left as the cleared screen;
    // with it back the panel's artwork stands there again.
    const platform::PngPicture &hidden = kept[3], &back = kept[4];
    EXPECT_LT(cleared_in_panel_columns(hidden), 140 * hidden.height / 10);
    int same = 0;
    for (int y = 0; y < hidden.height; ++y)
        for (int x = 0; x < 140; ++x) same += hidden.pixels[size_t(y) * 640 + x] == back.pixels[size_t(y) * 640 + x];
    EXPECT_LT(same, 140 * hidden.height / 2) << "the panel's columns show the view, not the panel";
    whole_test::check_golden_sums(sums, kPanelShownGolden, "kPanelShownGolden");
}

// A keeper's treasury and library beside its heart, as a fixture level drawn in the level
// builder's text: a gold pot on each of the treasury's six slabs, which the treasury gathers
// into hoards as the level starts. The room flags over the two rooms show their status boxes:
// the treasury's second bar shows its gold (2400 of the 8640 its hoards may hold: two tenths)
// while its first, the hoard steps in use, is still empty; the library's stores nothing yet.
// The view is zoomed out as far as it goes (End held) so that both flags are in it.
const char* const kRoomStatusLevel = R"(level 1
map
###############
#aaaaaaaaaaaaa#
#aAAAAAAAAAAAa#
#aAtttaaayyyAa#
#aAtttaaayyyAa#
#aAaaa000aaaAa#
#aAaaa000aaaAa#
#aAaaa000aaaAa#
#aAAAAAAAAAAAa#
#aaaaaaaaaaaaa#
###############
end
object 6 0 3 3
object 6 0 4 3
object 6 0 5 3
object 6 0 3 4
object 6 0 4 4
object 6 0 5 4
)";

// Turns of 50 ms: the zoom is done by the 60th.
constexpr std::uint32_t kRoomStatusTurns = 120;

const whole_test::GoldenFrameSum kRoomStatusGolden[] = {
    {"room-status", 0x73dc3460u},
};

TEST_F(PanelShown, TheRoomFlagsShowWhatTheRoomsStore) {
    const fs::path installed = whole_test::install_program_or_fail(root_);
    const levels_build::Level level = levels_build::parse_level(kRoomStatusLevel);
    ASSERT_EQ(level.error, "");
    for (const auto& [ext, bytes] : levels_build::level_files(level))
        std::ofstream(installed / "LEVELS" / levels_build::level_file_name(1, ext), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(installed / "LEVELS" / levels_build::level_file_name(1, "txt"), std::ios::binary)
        << "REM A treasury and a library, and nothing to come.\n";
    const fs::path folder = root_ / "frames";
    fs::create_directories(folder);
    std::ofstream(root_ / "zoom.txt") << whole_test::start_to_level_1_script()
                                      << whole_test::script_shifted("3000 key end down\n4000 key end up\n",
                                                                    whole_test::FRONTEND_TO_LEVEL_1_MS);
    const std::string settings = "VORLAK_DATE='2026-12-17 16:00:00' VORLAK_INPUT='" + (root_ / "zoom.txt").string() +
                                 "' VORLAK_SCREENSHOTS='" + folder.string() +
                                 "' VORLAK_SCREENSHOT_EVERY=10";
    const whole_test::LevelRun run = whole_test::run_level(root_, kRoomStatusTurns, settings, "-nointro");
    ASSERT_EQ(run.outcome.exit_code, 0) << run.outcome.output << run.reports;
    const std::vector<fs::path> files = frames_written(folder);
    ASSERT_FALSE(files.empty());
    if (whole_test::sanitized) return;
    std::error_code ec;
    fs::copy_file(files.back(), kept_frames_folder() / "room-status.png", fs::copy_options::overwrite_existing, ec);
    const platform::PngPicture p = platform::png_read_file(files.back().string());
    ASSERT_TRUE(p.error.empty()) << p.error;
    std::vector<std::pair<std::string, u32>> sums = {{"room-status", whole_test::picture_checksum(p)}};
    whole_test::check_golden_sums(sums, kRoomStatusGolden, "kRoomStatusGolden");
}

} // namespace
