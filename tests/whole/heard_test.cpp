// It is heard: the game program plays a minute of level 1 headless with its mixer's output
// captured to a WAV file (VORLAK_AUDIO_CAPTURE), and the audio debug log (TW_DEBUG_AUDIO)
// naming every sample the game starts. The capture holds the level's music from the disc's
// folder, the workers' footsteps and their blows at the walls, and the announcements of a
// knight's arrival; it is not silent.
//
// The keeper's input does not reach the game yet, so no slab is tagged and the workers do
// not dig out earth: their tool blows as they reinforce the walls of the claimed ground are
// the digging heard. The test's copy of level 1 brings the knight at the level's start
// (the level itself brings him after a long wait), so that a minute holds his announcement.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/interface/creature_sounds.h"
#include "tests/whole/heard_capture.h"
#include "tests/whole/level_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int HEARD_TURNS = 1200; // a minute at 20 turns a second

class HeardProgram : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-heard-" + std::to_string(::getpid()));
        const fs::path installed = whole_test::install_program_or_fail(root_);
        // The knight of level 1 arrives at once.
        const fs::path script = installed / "LEVELS" / "map00001.txt";
        std::string text = whole_test::read_file(script);
        const size_t at = text.find('\n', text.find("DISPLAY_OBJECTIVE(101, PLAYER0)"));
        ASSERT_NE(at, std::string::npos) << "level 1's script shows its objective";
        text.insert(at + 1, "ADD_CREATURE_TO_LEVEL(PLAYER_GOOD, KNIGHT, -1, 1, 4, 500)\r\n");
        std::ofstream(script, std::ios::binary) << text;

        const fs::path capture = root_ / "heard.wav", reports = root_ / "reports.txt";
        outcome_ = whole_test::run_program(root_,
                                           "VORLAK_TURNS=" + std::to_string(HEARD_TURNS) +
                                               " VORLAK_AUDIO_CAPTURE='" + capture.string() +
                                               "' VORLAK_REPORTS='" + reports.string() + "' TW_DEBUG_AUDIO=1",
                                           "-nointro");
        capture_ = whole_test::heard_parse(whole_test::read_file(capture));
        reports_ = whole_test::read_file(reports);
        // "Sound: effect 9 on thing 12 (class 5, kind 23)", "Sound: speech 19".
        const std::regex effect(R"(Sound: effect (\d+) on thing \d+ \(class (\d+), kind (\d+)\))");
        const std::regex speech(R"(Sound: speech (\d+))");
        std::istringstream lines(outcome_.output);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_match(line, m, effect))
                effects_.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])});
            else if (std::regex_match(line, m, speech))
                speech_.push_back(std::stoi(m[1]));
            else if (line.rfind(" Redbook start", 0) == 0)
                ++cd_tracks_started_;
        }
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    struct Effect {
        int sample, thing_class, kind;
    };
    static fs::path root_;
    static whole_test::Outcome outcome_;
    static whole_test::HeardCapture capture_;
    static std::string reports_;
    static std::vector<Effect> effects_;
    static std::vector<int> speech_;
    static int cd_tracks_started_;
};

fs::path HeardProgram::root_;
whole_test::Outcome HeardProgram::outcome_;
whole_test::HeardCapture HeardProgram::capture_;
std::string HeardProgram::reports_;
std::vector<HeardProgram::Effect> HeardProgram::effects_;
std::vector<int> HeardProgram::speech_;
int HeardProgram::cd_tracks_started_ = 0;

TEST_F(HeardProgram, AMinuteOfLevelOneIsCapturedAndNotSilent) {
    EXPECT_EQ(outcome_.exit_code, 0);
    ASSERT_EQ(capture_.channels, 2);
    EXPECT_EQ(capture_.bits, 16);
    ASSERT_GT(capture_.rate, 0);
    // The minute of turns, and the start-up before them.
    EXPECT_GE(capture_.seconds(), HEARD_TURNS / 20.0);
    EXPECT_LT(capture_.seconds(), HEARD_TURNS / 20.0 + 30);
    EXPECT_GT(capture_.rms(0, capture_.seconds()), 0.02) << "the capture is not silent";
    // The level's music sounds through most of the minute.
    int loud = 0;
    for (int s = 0; s + 1 <= int(capture_.seconds()); ++s)
        if (capture_.rms(s, 1) > 0.03) ++loud;
    EXPECT_GE(loud, HEARD_TURNS / 20 / 2) << "seconds with music of " << int(capture_.seconds());
    EXPECT_GE(cd_tracks_started_, 1) << "a track of the disc's music folder played";
    EXPECT_EQ(reports_.find("sound"), std::string::npos) << reports_;
}

TEST_F(HeardProgram, FootstepsDiggingAndAnnouncementsWerePlayed) {
    constexpr int creature_class = 5;
    int footsteps = 0, blows = 0;
    for (const Effect& e : effects_) {
        if (e.thing_class != creature_class) continue;
        const int first = creature_first_sample(e.kind);
        if (first != 0 && e.sample >= first && e.sample < first + 4) ++footsteps;
        // The workers' tools: blows at earth (63..68), a slab dug out (72..74), a wall
        // reinforced (172, then 41).
        if ((e.sample >= 63 && e.sample <= 68) || (e.sample >= 72 && e.sample <= 74) || e.sample == 172 ||
            e.sample == 41)
            ++blows;
    }
    EXPECT_GE(footsteps, 20) << "footsteps of the workers walking near the camera";
    EXPECT_GE(blows, 5) << "the workers' blows at the walls";
    // The knight's arrival: announcement 19, then one of 118..125 from the queue.
    ASSERT_GE(speech_.size(), 2u);
    EXPECT_EQ(speech_[0], 19);
    EXPECT_GE(speech_[1], 118);
    EXPECT_LE(speech_[1], 125);
}

} // namespace
