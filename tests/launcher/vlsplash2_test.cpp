// VLSPLASH2 run headless from the disc tree the data builder writes. The programs of the
// Windows edition (its setup programs, its game, its uninstaller) are stand-ins that record
// how they were started; for four locales, installed and not, an input script presses each
// button. Under VORLAK_SYSTEM=dos the stub starts the disc's real installer for a few
// frames, and, on a disc the drive map puts in its place, a stand-in installer that records
// its path and folder.
//
// The dialog's frames of the four locales are written to <temp>/vorlak-vlsplash2-<pid>/shots
// while the test runs (VORLAK_KEEP_FRAMES=1 keeps the folder, to look at them) and compared
// with their checksums in vlsplash2_frames.txt. After a change that alters the picture, look
// at the frames and write the file again with
//   VORLAK_WRITE_FRAMES=1 ctest --preset default -R "^Vlsplash2Program$"
#include "platform/png.h"
#include "tests/launcher/standin.h"
#include "tests/whole/data_set.h"
#include "tests/whole/run_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using launcher_test::standin_starts;
using launcher_test::StandinStart;

namespace {

class Vlsplash2Program : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-vlsplash2-" + std::to_string(::getpid()));
        whole_test::copy_data_set_or_fail(root_);
        for (const char* language : {"english", "german", "french", "spanish", "dutch", "polish", "swedish"})
            standin(root_ / "D" / "VORLAK" / "WINSETUP" / language / "SETUP.EXE");
        standin(root_ / "C" / "VORLAK95" / "VORLAK95.EXE");
        standin(root_ / "C" / "VORLAK95" / "UNINST.EXE");
    }
    static void TearDownTestSuite() {
        if (std::getenv("VORLAK_KEEP_FRAMES") == nullptr) fs::remove_all(root_);
    }
    static void standin(const fs::path& p) {
        fs::create_directories(p.parent_path());
        fs::copy_file(STANDIN_PROGRAM, p, fs::copy_options::overwrite_existing);
    }
    static std::string host(const fs::path& p) { return fs::weakly_canonical(p).string(); }

    // Writes the registry and the input script, runs the launcher from `folder` with the
    // extra settings, and gives back what the stand-ins recorded.
    static std::vector<StandinStart> launch(const std::string& registry, const std::string& script,
                                            const std::string& settings, whole_test::Outcome* outcome = nullptr,
                                            const fs::path& launcher_root = {}) {
        const fs::path r = launcher_root.empty() ? root_ : launcher_root;
        std::ofstream(r / "REGISTRY.TXT") << registry;
        std::ofstream(r / "input.txt") << script;
        const fs::path record = r / "starts.txt";
        fs::remove(record);
        const std::string command = "cd '" + (r / "D").string() + "' && env VORLAK_ROOT='" + r.string() +
                                    "' VORLAK_VIDEO=headless VORLAK_AUDIO=headless VORLAK_FRAMES=600 VORLAK_INPUT='" +
                                    (r / "input.txt").string() + "' LAUNCHER_STANDIN_RECORD='" + record.string() +
                                    "' " + settings + " ./VLSPLASH2.EXE 2>/dev/null";
        const whole_test::Outcome o = whole_test::run_command(command);
        EXPECT_EQ(o.exit_code, 0) << command;
        if (outcome) *outcome = o;
        return standin_starts(record.string());
    }

    static fs::path root_;
};

fs::path Vlsplash2Program::root_;

// "<locale> <checksum>" for each frame in the folder, in order: the checksum (FNV-1a) of the
// palette and pixels, not of the file's bytes, which depend on the PNG library's version.
std::vector<std::string> frame_sums(const fs::path& folder, const std::string& locale) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const fs::path& f : files) {
        const platform::PngPicture picture = platform::png_read_file(f.string());
        EXPECT_TRUE(picture.error.empty()) << f << ": " << picture.error;
        u32 sum = 2166136261u;
        for (const std::vector<u8>* part : {&picture.palette, &picture.pixels})
            for (u8 byte : *part) sum = (sum ^ byte) * 16777619u;
        char line[48];
        std::snprintf(line, sizeof line, "%s %08x", locale.c_str(), sum);
        out.push_back(line);
    }
    return out;
}

constexpr const char* kInstalled =
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vorlak]\n"
    "path=C:\\VORLAK95\\\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vorlak]\n"
    "UninstallString=C:\\VORLAK95\\UNINST.EXE -f\"C:\\VORLAK95\\de inst.log\"\n";

std::string locale_entry(const char* locale) {
    return std::string("[HKEY_CURRENT_USER\\Control Panel\\International]\nLocale=") + locale + "\n";
}

struct Locale {
    const char* locale;
    const char* setup;    // the language's setup program on the disc
    const char* language; // its folder there
};
constexpr Locale kLocales[] = {
    {"00000409", "vorlak\\winsetup\\english\\setup.exe", "english"},
    {"00000407", "vorlak\\winsetup\\german\\setup.exe", "german"},
    {"0000040C", "vorlak\\winsetup\\french\\setup.exe", "french"},
    {"00000415", "vorlak\\winsetup\\polish\\setup.exe", "polish"},
};

// The pointer starts at the middle of the screen (320, 240); the buttons lie at 30,30,
// 30,80 and 30,130: these moves go to a point inside each.
constexpr const char* kToRun = "100 move -280 -200\n";
constexpr const char* kToUninstall = "100 move -280 -150\n";
constexpr const char* kToExit = "100 move -280 -100\n";
constexpr const char* kClick = "200 button left click\n";

TEST_F(Vlsplash2Program, EachButtonStartsItsProgramInEveryLocale) {
    std::vector<std::string> shown;
    for (const Locale& l : kLocales) {
        const fs::path shots = root_ / "shots" / l.locale;
        fs::create_directories(shots);
        const std::string registry = kInstalled + locale_entry(l.locale);
        // Run: the game in its installed folder, by its name alone.
        std::vector<StandinStart> s = launch(registry, std::string(kToRun) + "150 button left down\n300 button left up\n",
                                             "VORLAK_SCREENSHOTS='" + shots.string() + "'");
        ASSERT_EQ(s.size(), 1u) << l.locale;
        EXPECT_EQ(s[0].program, host(root_ / "C" / "VORLAK95" / "VORLAK95.EXE"));
        EXPECT_EQ(s[0].cwd, host(root_ / "C" / "VORLAK95"));
        EXPECT_EQ(s[0].args, std::vector<std::string>{"vorlak95.exe"});
        // The dialog was shown: drawn, the pointer moved onto Run, Run pressed, and the screen
        // left black when the window closed.
        const std::vector<std::string> sums = frame_sums(shots, l.locale);
        EXPECT_EQ(sums.size(), 4u) << l.locale;
        shown.insert(shown.end(), sums.begin(), sums.end());
        // Uninstall: the program the entry names, its argument split off, quotes dropped.
        s = launch(registry, std::string(kToUninstall) + kClick, "");
        ASSERT_EQ(s.size(), 1u) << l.locale;
        EXPECT_EQ(s[0].program, host(root_ / "C" / "VORLAK95" / "UNINST.EXE"));
        EXPECT_EQ(s[0].args, (std::vector<std::string>{"C:\\VORLAK95\\UNINST.EXE", "-fC:\\VORLAK95\\de inst.log"}));
        EXPECT_EQ(s[0].cwd, host(root_ / "D"));
        // Exit: nothing starts, and the window is gone before a later click on Run.
        s = launch(registry, std::string(kToExit) + kClick + "400 move 0 -100\n500 button left click\n", "");
        EXPECT_TRUE(s.empty()) << l.locale;
    }
    if (std::getenv("VORLAK_WRITE_FRAMES")) {
        std::ofstream out(FRAMES_FILE);
        for (const std::string& line : shown) out << line << "\n";
        GTEST_SKIP() << "frame checksums written to " << FRAMES_FILE;
    }
    std::vector<std::string> expected;
    std::ifstream golden(FRAMES_FILE);
    for (std::string line; std::getline(golden, line);)
        if (!line.empty()) expected.push_back(line);
    EXPECT_EQ(shown, expected) << "frames are in " << (root_ / "shots");
}

TEST_F(Vlsplash2Program, NotInstalledItStartsTheSetupOfTheLanguageAndCloses) {
    for (const Locale& l : kLocales) {
        const fs::path shots = root_ / "shots-not-installed" / l.locale;
        fs::create_directories(shots);
        for (const char* to : {kToRun, kToUninstall, kToExit}) {
            const std::vector<StandinStart> s =
                launch(locale_entry(l.locale), std::string(to) + kClick, "VORLAK_SCREENSHOTS='" + shots.string() + "'");
            ASSERT_EQ(s.size(), 1u) << l.locale;
            // The disc's folder names are in capitals: names are matched without regard to case.
            EXPECT_EQ(s[0].program, host(root_ / "D" / "VORLAK" / "WINSETUP" / l.language / "SETUP.EXE"));
            EXPECT_EQ(s[0].args, std::vector<std::string>{l.setup});
            EXPECT_EQ(s[0].cwd, host(root_ / "D"));
            EXPECT_TRUE(fs::is_empty(shots)) << l.locale; // the window never showed
        }
    }
}

TEST_F(Vlsplash2Program, WhileTheGameRunsTheWindowNeverStays) {
    const fs::path shots = root_ / "shots-running";
    fs::create_directories(shots);
    const std::string running = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick Productions Ltd\\Vorlak\\IsRunning]\n";
    const std::vector<StandinStart> s = launch(kInstalled + running + locale_entry("00000407"),
                                               std::string(kToRun) + kClick, "VORLAK_SCREENSHOTS='" + shots.string() + "'");
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(fs::is_empty(shots));
}

TEST_F(Vlsplash2Program, TheDosStubStartsTheDiscsInstaller) {
    // From another drive's folder, the program named by its full path: the installer runs
    // (for a few frames) from its own folder and finds its files there.
    const std::string command = "cd '" + (root_ / "C").string() + "' && env VORLAK_ROOT='" + root_.string() +
                                "' VORLAK_SYSTEM=dos VORLAK_VIDEO=headless VORLAK_AUDIO=headless VORLAK_FRAMES=5 '" +
                                (root_ / "D" / "VLSPLASH2.EXE").string() + "' 2>/dev/null";
    const whole_test::Outcome o = whole_test::run_command(command);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_NE(o.output.find("Vorlak Setup"), std::string::npos) << o.output;
    EXPECT_EQ(o.output.find("Running"), std::string::npos) << o.output;
}

TEST_F(Vlsplash2Program, TheDosStubStartsSetupByItsPathBelowItsOwnFolder) {
    // A disc of two files put in the place of drive D by the drive map: the launcher and a
    // stand-in installer.
    const fs::path other = root_ / "mapped";
    fs::create_directories(other / "D");
    fs::create_directories(other / "disc" / "VORLAK" / "DOSSETUP");
    fs::copy_file(root_ / "D" / "VLSPLASH2.EXE", other / "disc" / "VLSPLASH2.EXE", fs::copy_options::overwrite_existing);
    std::ofstream(other / "DRIVES") << "D=disc\n";
    const fs::path record = other / "starts.txt";
    const std::string command = "cd '" + (other / "disc").string() + "' && env VORLAK_ROOT='" + other.string() +
                                "' VORLAK_SYSTEM=dos VORLAK_VIDEO=headless LAUNCHER_STANDIN_RECORD='" +
                                record.string() + "' ./VLSPLASH2.EXE 2>/dev/null";
    // Without the installer the stub says what it tried and ends normally.
    whole_test::Outcome o = whole_test::run_command(command);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.output, "Running \"D:\\VORLAK\\DOSSETUP\\setup.exe\"\n");
    standin(other / "disc" / "VORLAK" / "DOSSETUP" / "SETUP.EXE");
    o = whole_test::run_command(command);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(o.output, "");
    const std::vector<StandinStart> s = standin_starts(record.string());
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].program, host(other / "disc" / "VORLAK" / "DOSSETUP" / "SETUP.EXE"));
    EXPECT_EQ(s[0].cwd, host(other / "disc" / "VORLAK" / "DOSSETUP"));
    EXPECT_EQ(s[0].args, std::vector<std::string>{"D:\\VORLAK\\DOSSETUP\\setup.exe"});
}

} // namespace
