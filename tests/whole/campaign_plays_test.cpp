// The campaign advanced on its map, played by the real program from its start: New Game opens
// the campaign map on level 1, whose flag starts it; the level is won; its statistics and the
// high-score table follow; the map opens again zooming out from level 1, and a click on level
// 2's flag zooms into it and starts level 2. The map's frames are looked at: the map centred on
// level 1 with its flag, the zoom into it, the map after the win with level 1's land the
// keeper's and level 2's flag up; the last frame of each keeps a golden checksum.
//
// Level 1 is won by a fixture: the level's own script with one more win condition, the game
// turn 40. The sound mix is captured, which runs the clock virtually: the script's times fall
// on the same frames on every run.
//
// After a change of the map's look, look at the frames and renew the checksums:
//   VORLAK_UPDATE_GOLDEN=1 ctest --test-dir <build> -R '^CampaignPlays' -V
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "game/core/structs.h"
#include "platform/png.h"
#include "tests/whole/golden_frames.h"
#include "tests/whole/level_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCpBottomButtonY = 427;
// Level 2's flag on the map as it opens after level 1 (centred on level 1).
constexpr int kCpLevel2FlagX = 435, kCpLevel2FlagY = 202;
// Colours of the map's pictures: the flag pole (above its foot) (at rest, lit), a level's place not yet won and
// won.
constexpr u8 kCpPoleColours[] = {10, 14};
constexpr u8 kCpPlaceToWin = 108, kCpPlaceWon = 76;

std::string cp_click_at(std::uint32_t ms, int x, int y) {
    return std::to_string(ms) + " move -16000 -16000\n" + std::to_string(ms) + " move " + std::to_string(x) + " " +
           std::to_string(y) + "\n" + std::to_string(ms + 100) + " button left click\n";
}

std::string cp_key_press(std::uint32_t ms, const char* key) {
    return std::to_string(ms) + " key " + key + " down\n" + std::to_string(ms + 50) + " key " + key + " up\n";
}

// What a frame shows, told by a few pixels of the map picture.
enum class CpFrame { other, map_level_1, map_level_2, zoom };

u8 cp_pixel(const platform::PngPicture& p, int x, int y) {
    return p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)];
}

bool cp_pole(const platform::PngPicture& p, int x, int top, int bottom) {
    for (int y = top; y <= bottom; y += 4)
        if (std::find(std::begin(kCpPoleColours), std::end(kCpPoleColours), cp_pixel(p, x, y)) == std::end(kCpPoleColours))
            return false;
    return true;
}

CpFrame cp_classify(const platform::PngPicture& p) {
    if (!p.error.empty() || p.width != 640 || p.height != 480) return CpFrame::other;
    // Level 1's place (its centre at the screen's middle) and its flag's pole at x 305.
    if (cp_pixel(p, 317, 240) == kCpPlaceToWin && cp_pole(p, 305, 210, 234)) return CpFrame::map_level_1;
    // Won: level 1's place red, level 2's flag pole at x 424.
    if (cp_pixel(p, 317, 240) == kCpPlaceWon && cp_pole(p, 424, 188, 212)) return CpFrame::map_level_2;
    return CpFrame::other;
}

class CampaignPlays : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-campaign-plays-" + std::to_string(::getpid()));
        installed_ = whole_test::install_program_or_fail(root_);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static fs::path root_, installed_;
};

fs::path CampaignPlays::root_;
fs::path CampaignPlays::installed_;

TEST_F(CampaignPlays, LevelOneIsWonAndLevelTwoIsPickedOnTheMap) {
    {
        const fs::path level_script = installed_ / "LEVELS" / "map00001.txt";
        const std::string own = whole_test::read_file(level_script);
        ASSERT_FALSE(own.empty());
        std::ofstream(level_script, std::ios::binary | std::ios::trunc)
            << own << "\nIF(PLAYER0, GAME_TURN, >=, 40)\n    WIN_GAME\nENDIF\n";
    }
    // New Game and the map's level 1 flag; the level is won at turn 40 and Space finishes it;
    // the statistics' continue, the high scores' Enter (an empty name) and Done; level 2's flag.
    std::string script = whole_test::start_to_level_1_script();
    script += cp_key_press(10000, "space");
    script += cp_click_at(13000, 320, kCpBottomButtonY);
    script += cp_key_press(15000, "enter");
    script += cp_click_at(17000, 320, kCpBottomButtonY);
    script += cp_click_at(20000, kCpLevel2FlagX, kCpLevel2FlagY);
    std::ofstream(root_ / "campaign.txt") << script;

    const fs::path shots = std::getenv("CAMPAIGN_PLAYS_KEEP_FRAMES") ? fs::path(std::getenv("CAMPAIGN_PLAYS_KEEP_FRAMES"))
                                                                      : root_ / "shots";
    fs::remove_all(shots);
    const whole_test::LevelRun run = whole_test::run_level(
        root_, 200,
        "VORLAK_INPUT='" + (root_ / "campaign.txt").string() + "' VORLAK_SCREENSHOTS='" + shots.string() + "'",
        "-nointro");
    ASSERT_EQ(run.outcome.exit_code, 0) << run.outcome.output;
    EXPECT_EQ(run.outcome.output, "");
    EXPECT_EQ(run.reports.find("MAP SCREEN"), std::string::npos) << run.reports;

    // Level 2 runs as the turns run out, chosen on the map.
    ASSERT_EQ(run.saved.size(), sizeof(Game));
    const Game* record = reinterpret_cast<const Game*>(run.saved.data());
    EXPECT_EQ(record->level_number, 2);
    EXPECT_EQ(record->continue_level, 2);
    const u32 selected = record->selected_level; // a packed member: compared by value
    EXPECT_EQ(selected, 2u);

    // The frames in their order: the map on level 1, its zoom (the frames between the map and
    // the level that are neither map), the won level, the map on level 2.
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(shots)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    int level_1_frames = 0, level_2_frames = 0;
    fs::path last_level_1, last_level_2;
    for (const fs::path& f : files) {
        const platform::PngPicture p = platform::png_read_file(f.string());
        switch (cp_classify(p)) {
            case CpFrame::map_level_1:
                ++level_1_frames;
                last_level_1 = f;
                break;
            case CpFrame::map_level_2:
                EXPECT_GT(level_1_frames, 0) << "the map of level 2 before that of level 1: " << f;
                ++level_2_frames;
                last_level_2 = f;
                break;
            default: break;
        }
    }
    EXPECT_GT(level_1_frames, 30);
    EXPECT_GT(level_2_frames, 30);
    ASSERT_FALSE(last_level_1.empty());
    ASSERT_FALSE(last_level_2.empty());
    // The last map frame of level 1 comes before the last of level 2, with the level between.
    EXPECT_LT(last_level_1, last_level_2);

    std::vector<std::pair<std::string, u32>> sums;
    if (std::getenv("VORLAK_UPDATE_GOLDEN")) {
        std::printf("map_level_1: %s\nmap_level_2: %s\n", last_level_1.c_str(), last_level_2.c_str());
    }
    sums.push_back({"map_level_1", whole_test::picture_checksum(platform::png_read_file(last_level_1.string()))});
    sums.push_back({"map_level_2", whole_test::picture_checksum(platform::png_read_file(last_level_2.string()))});
    static const whole_test::GoldenFrameSum kCampaignMapGolden[] = {
        {"map_level_1", 0x8f5e65cau},
        {"map_level_2", 0xd98e5e02u},
    };
    whole_test::check_golden_sums(sums, kCampaignMapGolden, "kCampaignMapGolden");
}

} // namespace
