// The campaign advanced on its map, played by the real program from its start: New Game opens
// the campaign map on level 1, whose flag starts it; the keeper builds a prison and sets the
// imprison tendency, the knight comes, falls to the keeper's trolls and is carried into the
// prison, and the level is won with the knight a prisoner; the reward screen follows, where a
// door opens a little under the resting pointer and another swings open while the button is
// held, its sound looping behind it; then the level's statistics and the high-score table; the
// map opens again zooming out from level 1, and a click on level 2's flag zooms into it and
// starts level 2. The frames are looked at: the map centred on level 1 with its flag, the
// reward wall with its doors, the statistics, the map after the win with level 1's land the
// keeper's and level 2's flag up; the last map frame of each level and the reward frame with
// the door at its widest keep a golden checksum. The sound capture holds the door's loop while
// the door is open and silence on the reward screen otherwise.
//
// Level 1 is played from a fixture: the level's own script with a prison to build, three trolls
// at the heart, the knight sent to the heart early, and the level won once he is out of the
// heroes' count (a prisoner counts no more; the archer in the cave of gate 2 stays). The sound
// mix is captured, which runs the clock virtually: the script's times fall on the same frames
// on every run, and a second of the capture is a second of the script.
//
// After a change of the screens' look, look at the frames and renew the checksums:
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
#include "game/interface/frontend_reward.h"
#include "platform/png.h"
#include "tests/whole/golden_frames.h"
#include "tests/whole/heard_capture.h"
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

// What level 1's fixture adds to the level's own script.
const char kCpLevelOneAdded[] = R"(
REM The keeper may build a prison; three trolls guard the heart from the start.
ROOM_AVAILABLE(PLAYER0, PRISON, 1, 1)
ADD_CREATURE_TO_LEVEL(PLAYER0, TROLL, PLAYER0, 3, 8, 0)
REM The knight comes early, straight to the keeper's heart.
IF(PLAYER0, GAME_TURN, >=, 150)
    ADD_CREATURE_TO_LEVEL(PLAYER_GOOD, KNIGHT, PLAYER0, 1, 1, 0)
    SET_FLAG(PLAYER0, FLAG1, 1)
ENDIF
REM Won once the knight is out of the heroes' count: the archer in the cave of gate 2 stays.
IF(PLAYER0, FLAG1, ==, 1)
    IF(PLAYER_GOOD, TOTAL_CREATURES, <=, 1)
        WIN_GAME
    ENDIF
ENDIF
)";

// The reward screen's doors the script moves (indices of the screen's door table): door 2
// opens a little under the resting pointer, door 6 swings open while the button is held.
constexpr int kCpAjarDoor = 1, kCpSwungDoor = 5;
// When the screen is silent (no door swung), when door 6's loop sounds (the button held from
// 35.5 s to 38.5 s) and when it has faded out again: seconds of the capture.
constexpr double kCpQuietFrom = 29.5, kCpQuietFor = 5.0;
constexpr double kCpLoopFrom = 36.0, kCpLoopFor = 2.0;
constexpr double kCpFadedFrom = 39.5, kCpFadedFor = 1.5;

std::string cp_click_at(std::uint32_t ms, int x, int y) {
    return std::to_string(ms) + " move -16000 -16000\n" + std::to_string(ms) + " move " + std::to_string(x) + " " +
           std::to_string(y) + "\n" + std::to_string(ms + 100) + " button left click\n";
}

std::string cp_move_to(std::uint32_t ms, int x, int y) {
    return std::to_string(ms) + " move -16000 -16000\n" + std::to_string(ms) + " move " + std::to_string(x) + " " +
           std::to_string(y) + "\n";
}

std::string cp_key_press(std::uint32_t ms, const char* key) {
    return std::to_string(ms) + " key " + key + " down\n" + std::to_string(ms + 50) + " key " + key + " up\n";
}

// What a frame shows, told by a few pixels of its picture.
enum class CpFrame { other, map_level_1, map_level_2, reward, statistics };

// The pictures that the screens draw on: the reward wall, the front end's background, and
// the reward palette's colours of the red light behind an open door.
struct CpPictures {
    std::string wall, background;
    std::vector<bool> door_light;
};

u8 cp_pixel(const platform::PngPicture& p, int x, int y) {
    return p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)];
}

bool cp_pole(const platform::PngPicture& p, int x, int top, int bottom) {
    for (int y = top; y <= bottom; y += 4)
        if (std::find(std::begin(kCpPoleColours), std::end(kCpPoleColours), cp_pixel(p, x, y)) == std::end(kCpPoleColours))
            return false;
    return true;
}

bool cp_near_door(int x, int y) {
    for (const RewardDoor& d : reward_doors)
        if (x >= d.hot_x - 20 && x < d.hot_x + d.hot_width + 20 && y >= d.hot_y - 20 && y < d.hot_y + d.hot_height + 20)
            return true;
    return false;
}

// The share (0..1) of the points that show the picture's own pixel.
template <typename Points>
double cp_shows(const platform::PngPicture& p, const std::string& picture, Points points) {
    int seen = 0, same = 0;
    points([&](int x, int y) {
        ++seen;
        if (cp_pixel(p, x, y) == static_cast<u8>(picture[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)])) ++same;
    });
    return seen ? double(same) / seen : 0;
}

CpFrame cp_classify(const platform::PngPicture& p, const CpPictures& pictures) {
    if (!p.error.empty() || p.width != 640 || p.height != 480) return CpFrame::other;
    // Level 1's place (its centre at the screen's middle) and its flag's pole at x 305.
    if (cp_pixel(p, 317, 240) == kCpPlaceToWin && cp_pole(p, 305, 210, 234)) return CpFrame::map_level_1;
    // Won: level 1's place red, level 2's flag pole at x 424.
    if (cp_pixel(p, 317, 240) == kCpPlaceWon && cp_pole(p, 424, 188, 212)) return CpFrame::map_level_2;
    // The wall between the doors.
    const double wall = cp_shows(p, pictures.wall, [](auto&& at) {
        for (int x = 5; x < 640; x += 37)
            for (int y = 5; y < 480; y += 29)
                if (!cp_near_door(x, y)) at(x, y);
    });
    if (wall >= 0.9) return CpFrame::reward;
    // The statistics: the background beside the boxes and between them (the high-score
    // table's panel covers that gap), the fixed box over it.
    const double beside = cp_shows(p, pictures.background, [](auto&& at) {
        for (int x : {8, 24, 40, 56, 584, 600, 616, 632})
            for (int y = 70; y < 220; y += 12) at(x, y);
    });
    const double gap = cp_shows(p, pictures.background, [](auto&& at) {
        for (int x = 120; x < 530; x += 20) at(x, 254);
    });
    const double box = cp_shows(p, pictures.background, [](auto&& at) {
        for (int x = 120; x < 530; x += 40)
            for (int y : {110, 150, 190}) at(x, y);
    });
    if (beside >= 0.9 && gap >= 0.9 && box <= 0.1) return CpFrame::statistics;
    return CpFrame::other;
}

// How far each door of a reward frame stands open: the share of its hot spot lit by the red
// light behind it (0 shut; a door ajar shows less than half).
std::vector<double> cp_doors_open(const platform::PngPicture& p, const CpPictures& pictures) {
    std::vector<double> open;
    for (const RewardDoor& d : reward_doors) {
        int lit = 0;
        for (int y = d.hot_y; y < d.hot_y + d.hot_height; ++y)
            for (int x = d.hot_x; x < d.hot_x + d.hot_width; ++x)
                if (pictures.door_light[cp_pixel(p, x, y)]) ++lit;
        open.push_back(double(lit) / (d.hot_width * d.hot_height));
    }
    return open;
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

TEST_F(CampaignPlays, LevelOneWonWithTheKnightImprisonedShowsTheRewardThenLevelTwoIsPickedOnTheMap) {
    {
        const fs::path level_script = installed_ / "LEVELS" / "map00001.txt";
        const std::string own = whole_test::read_file(level_script);
        ASSERT_FALSE(own.empty());
        std::ofstream(level_script, std::ios::binary | std::ios::trunc) << own << kCpLevelOneAdded;
    }
    CpPictures pictures;
    pictures.wall = whole_test::read_file(installed_ / "LDATA" / "TORTURE.RAW");
    pictures.background = whole_test::read_file(installed_ / "LDATA" / "FRONT.RAW");
    const std::string palette = whole_test::read_file(installed_ / "LDATA" / "TORTURE.PAL");
    ASSERT_EQ(pictures.wall.size(), 640u * 480u);
    ASSERT_EQ(pictures.background.size(), 640u * 480u);
    ASSERT_EQ(palette.size(), 768u);
    // Deep red: a red of some strength with a quarter of it or less in green and in blue.
    for (size_t c = 0; c < 256; ++c) {
        const int r = u8(palette[3 * c]), g = u8(palette[3 * c + 1]), b = u8(palette[3 * c + 2]);
        pictures.door_light.push_back(r >= 16 && 4 * g <= r && 4 * b <= r);
    }

    // New Game and the map's level 1 flag. In the level (from 6.35 s): the rooms tab, its
    // prison button and the ring's slabs (6, 4) and (7, 4); a right click back to the hand; the
    // information tab and its imprison button. The knight comes at turn 150 and lies in the
    // prison before turn 330, which wins the level; Space at 28 s finishes it.
    std::string script = whole_test::start_to_level_1_script();
    script += cp_click_at(11100, 42, 171);
    script += cp_click_at(11600, 18, 332);
    script += cp_click_at(12100, 250, 140);
    script += cp_click_at(12600, 330, 120);
    script += "13100 button right click\n";
    script += cp_click_at(13600, 14, 171);
    script += cp_click_at(14100, 52, 203);
    script += cp_move_to(14600, 420, 320);
    script += cp_key_press(28000, "space");
    // The reward screen: the pointer off the doors, then resting on door 2, off again; onto
    // door 6 with the button held for 3 s, off again; Space goes on to the statistics.
    script += cp_move_to(29500, 20, 470);
    script += cp_move_to(31000, 300, 50);
    script += cp_move_to(33000, 20, 470);
    script += cp_move_to(35000, 292, 220);
    script += "35500 button left down\n38500 button left up\n";
    script += cp_move_to(40000, 20, 470);
    script += cp_key_press(41500, "space");
    // The statistics' continue, the high scores' Enter (an empty name) and Done; level 2's flag.
    script += cp_click_at(44500, 320, kCpBottomButtonY);
    script += cp_key_press(46500, "enter");
    script += cp_click_at(48500, 320, kCpBottomButtonY);
    script += cp_click_at(51500, kCpLevel2FlagX, kCpLevel2FlagY);
    std::ofstream(root_ / "campaign.txt") << script;

    const fs::path shots = std::getenv("CAMPAIGN_PLAYS_KEEP_FRAMES") ? fs::path(std::getenv("CAMPAIGN_PLAYS_KEEP_FRAMES"))
                                                                      : root_ / "shots";
    fs::remove_all(shots);
    const whole_test::LevelRun run = whole_test::run_level(
        root_, 480,
        "VORLAK_INPUT='" + (root_ / "campaign.txt").string() + "' VORLAK_SCREENSHOTS='" + shots.string() + "'",
        "-nointro");
    ASSERT_EQ(run.outcome.exit_code, 0) << run.outcome.output;
    EXPECT_EQ(run.outcome.output, "");
    EXPECT_EQ(run.reports.find("MAP SCREEN"), std::string::npos) << run.reports;
    EXPECT_EQ(run.reports.find("fronttor"), std::string::npos) << run.reports;

    // Level 2 runs as the turns run out, chosen on the map.
    ASSERT_EQ(run.saved.size(), sizeof(Game));
    const Game* record = reinterpret_cast<const Game*>(run.saved.data());
    EXPECT_EQ(record->level_number, 2);
    EXPECT_EQ(record->continue_level, 2);
    const u32 selected = record->selected_level; // a packed member: compared by value
    EXPECT_EQ(selected, 2u);

    // The frames in their order: the map on level 1, its zoom and the level (neither), the
    // reward screen, the statistics, the high scores (neither), the map on level 2.
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(shots)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<CpFrame> order; // each kind of frame once, as it first comes
    int level_1_frames = 0, level_2_frames = 0, reward_frames = 0, statistics_frames = 0;
    fs::path last_level_1, last_level_2, widest_frame;
    // Per door its widest opening; when door 2 stood ajar and door 6 at its widest (frame
    // numbers); the doors of the last reward frame.
    std::vector<double> widest(REWARD_DOORS_COUNT, 0), last_doors;
    size_t ajar_at = 0, widest_at = 0, other_door_moved = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const platform::PngPicture p = platform::png_read_file(files[i].string());
        const CpFrame kind = cp_classify(p, pictures);
        if (kind != CpFrame::other && (order.empty() || order.back() != kind)) order.push_back(kind);
        switch (kind) {
            case CpFrame::map_level_1:
                ++level_1_frames;
                last_level_1 = files[i];
                break;
            case CpFrame::map_level_2:
                ++level_2_frames;
                last_level_2 = files[i];
                break;
            case CpFrame::reward: {
                ++reward_frames;
                last_doors = cp_doors_open(p, pictures);
                for (int d = 0; d < REWARD_DOORS_COUNT; ++d) {
                    if (d != kCpAjarDoor && d != kCpSwungDoor && last_doors[d] > 0) ++other_door_moved;
                    if (last_doors[d] > widest[d]) {
                        widest[d] = last_doors[d];
                        if (d == kCpAjarDoor && ajar_at == 0) ajar_at = i;
                        if (d == kCpSwungDoor) {
                            widest_at = i;
                            widest_frame = files[i];
                        }
                    }
                }
                break;
            }
            case CpFrame::statistics: ++statistics_frames; break;
            default: break;
        }
    }
    const std::vector<CpFrame> expected_order = {CpFrame::map_level_1, CpFrame::reward, CpFrame::statistics,
                                                 CpFrame::map_level_2};
    EXPECT_EQ(order, expected_order) << "the screens in their order (0 other, 1 map on level 1, 2 map on level "
                                        "2, 3 reward, 4 statistics)";
    EXPECT_GT(level_1_frames, 30);
    EXPECT_GT(reward_frames, 30) << "the reward screen needs the level won with the knight imprisoned";
    EXPECT_GT(statistics_frames, 30);
    EXPECT_GT(level_2_frames, 30);
    ASSERT_FALSE(last_level_1.empty());
    ASSERT_FALSE(last_level_2.empty());
    ASSERT_FALSE(widest_frame.empty());

    // The doors: door 2 only ever ajar, under the pointer that rested on it; door 6 swung wide
    // open later, while the button was held; no other door moved; all shut as the screen ended.
    EXPECT_GT(widest[kCpAjarDoor], 0.2);
    EXPECT_LT(widest[kCpAjarDoor], 0.5);
    EXPECT_GT(widest[kCpSwungDoor], 0.55);
    EXPECT_LT(ajar_at, widest_at);
    EXPECT_EQ(other_door_moved, 0u);
    ASSERT_EQ(last_doors.size(), static_cast<size_t>(REWARD_DOORS_COUNT));
    for (int d = 0; d < REWARD_DOORS_COUNT; ++d) EXPECT_EQ(last_doors[d], 0) << "door " << d + 1;

    // The loop behind door 6 sounds while it is open, on a screen silent before and after.
    const whole_test::HeardCapture capture = whole_test::heard_parse(whole_test::read_file(root_ / "capture.wav"));
    ASSERT_GT(capture.rate, 0);
    EXPECT_LT(capture.rms(kCpQuietFrom, kCpQuietFor), 0.005) << "a door ajar plays nothing";
    for (double at = kCpLoopFrom; at < kCpLoopFrom + kCpLoopFor; at += 0.25)
        EXPECT_GT(capture.rms(at, 0.25), 0.05) << "the door's loop at " << at << " s";
    EXPECT_LT(capture.rms(kCpFadedFrom, kCpFadedFor), 0.005) << "the loop faded out and stopped";

    std::vector<std::pair<std::string, u32>> sums;
    if (std::getenv("VORLAK_UPDATE_GOLDEN")) {
        std::printf("map_level_1: %s\nreward_door_open: %s\nmap_level_2: %s\n", last_level_1.c_str(),
                    widest_frame.c_str(), last_level_2.c_str());
    }
    sums.push_back({"map_level_1", whole_test::picture_checksum(platform::png_read_file(last_level_1.string()))});
    sums.push_back({"reward_door_open", whole_test::picture_checksum(platform::png_read_file(widest_frame.string()))});
    sums.push_back({"map_level_2", whole_test::picture_checksum(platform::png_read_file(last_level_2.string()))});
    static const whole_test::GoldenFrameSum kCampaignMapGolden[] = {
        {"map_level_1", 0x8f5e65cau},
        {"reward_door_open", 0x161fe330u},
        {"map_level_2", 0x256b409du},
    };
    whole_test::check_golden_sums(sums, kCampaignMapGolden, "kCampaignMapGolden");
}

} // namespace
