// The installer program, run headless on the disc tree the data builder writes: the frames
// of its main window (its backdrop, the main menu and the animation playing) against their
// checksums, and its ending by Escape in the main menu.
//
// The checksums (CRC-32 of each PNG frame file) are in setup_frames.txt. After a change
// that alters the picture, look at the frames and write the file again with
//   VORLAK_WRITE_FRAMES=1 ctest --preset default -R dossetup_setup_test
#include "platform/png.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class SetupProgram : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-setup-whole-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        ASSERT_EQ(std::system((std::string(MKDATA_PROGRAM) + " " + root_.string()).c_str()), 0);
        folder_ = root_ / "D" / "VORLAK" / "DOSSETUP";
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    struct Outcome {
        int exit_code;
        std::string output;
    };
    // Runs setup in its folder on the disc with the given platform settings.
    static Outcome run(const std::string& settings) {
        const std::string command = "cd '" + folder_.string() + "' && env VORLAK_ROOT='" + root_.string() +
                                    "' VORLAK_VIDEO=headless VORLAK_AUDIO=headless " + settings + " '" +
                                    SETUP_PROGRAM + "' 2>/dev/null";
        Outcome r{-1, {}};
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return r;
        std::array<char, 512> buffer;
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.output.append(buffer.data(), n);
        const int status = pclose(pipe);
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    static std::vector<fs::path> frames_in(const fs::path& dir) {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    static fs::path root_;
    static fs::path folder_;
};

fs::path SetupProgram::root_;
fs::path SetupProgram::folder_;

TEST_F(SetupProgram, ItsMainWindowShowsItsPicturesAndTheAnimationPlays) {
    const fs::path shots = root_ / "shots";
    fs::create_directories(shots);
    const Outcome r = run("VORLAK_FRAMES=30 VORLAK_SCREENSHOTS='" + shots.string() + "'");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find("Vorlak Setup"), std::string::npos);
    // The translucency table was built and cached beside the other data.
    EXPECT_EQ(fs::file_size(folder_ / "DATA" / "ghost.dat"), 65536u);
    std::ostringstream sums;
    for (const fs::path& f : frames_in(shots)) {
        // The checksum is of what the frame shows (its palette and pixels), not of the file's
        // compressed bytes, which depend on the PNG library's version.
        const platform::PngPicture picture = platform::png_read_file(f.string());
        ASSERT_TRUE(picture.error.empty()) << f << ": " << picture.error;
        u32 sum = 2166136261u;
        for (const std::vector<u8>* part : {&picture.palette, &picture.pixels})
            for (u8 byte : *part) sum = (sum ^ byte) * 16777619u;
        char line[64];
        std::snprintf(line, sizeof(line), "%s %08x\n", f.filename().c_str(), sum);
        sums << line;
    }
    if (std::getenv("VORLAK_WRITE_FRAMES")) {
        std::ofstream(SETUP_FRAMES_FILE) << sums.str();
        GTEST_SKIP() << "frame checksums written to " << SETUP_FRAMES_FILE;
    }
    std::ifstream golden(SETUP_FRAMES_FILE);
    std::stringstream expected;
    expected << golden.rdbuf();
    EXPECT_EQ(sums.str(), expected.str()) << "frames are in " << shots;
}

TEST_F(SetupProgram, EscapeInTheMainMenuEndsIt) {
    // Escape acts only once the main menu is up (stage 2), so it is pressed now and then
    // from the start on, down and up in frames of their own.
    std::ofstream script(root_ / "esc.txt");
    for (int t = 200; t <= 6000; t += 400) script << t << " key esc down\n" << t + 200 << " key esc up\n";
    script.close();
    const fs::path shots = root_ / "esc";
    fs::create_directories(shots);
    // Without Escape it would run 100000 frames and write 200 pictures.
    const Outcome r = run("VORLAK_FRAMES=100000 VORLAK_SCREENSHOT_EVERY=500 VORLAK_INPUT='" +
                          (root_ / "esc.txt").string() + "' VORLAK_SCREENSHOTS='" + shots.string() + "'");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_LT(frames_in(shots).size(), 200u);
}

TEST_F(SetupProgram, WithoutItsPicturesOnlyTheEmptyFrameRuns) {
    fs::rename(folder_ / "ART" / "back.bmp", folder_ / "ART" / "back.old");
    const Outcome r = run("VORLAK_FRAMES=5");
    fs::rename(folder_ / "ART" / "back.old", folder_ / "ART" / "back.bmp");
    EXPECT_EQ(r.exit_code, 0);
}

} // namespace
