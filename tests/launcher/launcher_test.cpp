// The launcher's dialog and handlers on registry files and drives made in code: the locale
// to the language and its controls, the buttons as the registry's state gives them, and what
// each button starts (stand-in programs record it); the DOS stub's target path.
#include "launcher/launcher.h"
#include "launcher/stub.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "tests/launcher/standin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using launcher_test::standin_starts;
using launcher_test::StandinStart;

namespace {

// A 24-bit BMP of one colour.
std::vector<char> plain_bmp(int width, int height, u8 red) {
    // BMP rows are padded to a multiple of four bytes. Adding 3 and clearing the two low bits
    // rounds up: 100 pixels take 300 bytes and stay 300, while 5 pixels would take 15 and become
    // 16.
    const u32 stride = (static_cast<u32>(width) * 3 + 3) & ~3u;
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill also supplies the
    // header fields not set below, the row padding, and the blue and green of each pixel.
    std::vector<u8> b(54 + stride * height, 0);
    // BMP fields are little-endian, so the low byte goes first whatever the byte order of the
    // host.
    auto put32 = [&b](size_t at, u32 v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<u32>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<u32>(width));
    put32(22, static_cast<u32>(height));
    // Planes and bits per pixel are 16-bit fields. Their high bytes are already zero, so setting
    // the low byte is enough.
    b[26] = 1;
    b[28] = 24;
    // A pixel is stored blue, green, red, hence the offset of 2. BMP rows run bottom up, which
    // makes no difference to a picture of one colour.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b[54 + y * stride + x * 3 + 2] = red;
    return std::vector<char>(b.begin(), b.end());
}

void reap_children() {
    int status = 0;
    while (::waitpid(-1, &status, 0) > 0) {
    }
}

// ITA has buttons in the dialog but no setup program in SetUp, and the Italian locale is expected
// to fall back to English.
constexpr const char* kLanguageCodes[] = {"ENG", "GER", "POL", "SPA", "DUT", "SWE", "ITA", "FRE"};

// A launcher dialog whose initialisation a test can run by itself.
class OpenLauncher : public launcher::LauncherDialog {
  public:
    using launcher::LauncherDialog::LauncherDialog;
    // Calling the handlers directly lets a test look at the dialog's state between steps without a
    // window or pointer input.
    void init() { on_init_dialog(); }
    void click(u16 id) { on_command(id); }
};

class LauncherDrives : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. The removal that
        // follows clears what an earlier process with the same id may have left.
        root_ = fs::temp_directory_path() / ("vorlak-launcher-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        resources_ = root_ / "D" / "VLSPLASH2.RES";
        fs::create_directories(resources_);
        fs::create_directories(root_ / "C");
        // Three kinds, eight languages and two states make 48 bitmaps. The width of 100 is what
        // the control_rect check later expects a button to take on.
        for (const char* kind : {"RUN_", "UNINST_", "EXIT_"})
            for (const char* language : kLanguageCodes)
                for (const char* state : {"U", "D"})
                    write(resources_ / (std::string(kind) + language + "_" + state + ".BMP"), plain_bmp(100, 28, 200));
        // The backdrop has an up state alone, as it is a disabled control. Its 640 by 478 pixels
        // are twice the template's 320 by 239.
        write(resources_ / "IDB_BUTTON_BACKDROP_U.BMP", plain_bmp(640, 478, 40));
        for (const char* language : {"english", "german", "french", "spanish", "dutch", "polish", "swedish"})
            standin(root_ / "D" / "vorlak" / "winsetup" / language / "setup.exe");
        standin(root_ / "C" / "VORLAK95" / "vorlak95.exe");
        standin(root_ / "C" / "VORLAK95" / "UNINST.EXE");
        // The folder name with a space is for the Uninstall entry that quotes its program.
        standin(root_ / "C" / "Program Files" / "Vorlak" / "unins000.exe");
        record_ = root_ / "starts.txt";
        registry_ = root_ / "REGISTRY.TXT";
        ::setenv("VORLAK_ROOT", root_.c_str(), 1);
        ::setenv("LAUNCHER_STANDIN_RECORD", record_.c_str(), 1);
        // The reset follows the change of VORLAK_ROOT, here and in TearDown, and comes before the
        // drive and folder are chosen, so that those choices are made on this test's tree. Drives
        // count from 0 for A, which makes D 3.
        platform::files_reset();
        // Started from the disc's root, as autorun does.
        ASSERT_TRUE(platform::drive_set(3));
        ASSERT_TRUE(platform::directory_change("D:\\"));
    }
    void TearDown() override {
        ::unsetenv("VORLAK_ROOT");
        ::unsetenv("LAUNCHER_STANDIN_RECORD");
        platform::files_reset();
        platform::registry_reset();
        fs::remove_all(root_);
    }
    static void write(const fs::path& p, const std::vector<char>& bytes) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static void standin(const fs::path& p) {
        fs::create_directories(p.parent_path());
        fs::copy_file(STANDIN_PROGRAM, p, fs::copy_options::overwrite_existing);
    }
    // The registry: installed (with the App Paths path and the Uninstall string given),
    // running, and the locale ("" writes no International key).
    void registry(bool installed, bool running, const std::string& locale, const std::string& path = "C:\\VORLAK95\\",
                  const std::string& uninstall = "C:\\VORLAK95\\UNINST.EXE -y") {
        // Opening truncates the file, so nothing of the previous case's registry remains. With
        // nothing installed, nothing running and no locale, the file exists but is empty.
        std::ofstream f(registry_);
        if (installed) {
            f << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vorlak]\n";
            if (path != "<none>") f << "path=" << path << "\n";
            f << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vorlak]\n";
            if (uninstall != "<none>") f << "UninstallString=" << uninstall << "\n";
        }
        // The key has no values: its presence alone says that the game is running.
        if (running) f << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwick Productions Ltd\\Vorlak\\IsRunning]\n";
        if (!locale.empty()) f << "[HKEY_CURRENT_USER\\Control Panel\\International]\nLocale=" << locale << "\n";
        // Closing flushes the text to disk; it has to happen before the reset, after which the
        // registry is to be read from this file.
        f.close();
        ::setenv("VORLAK_REGISTRY", registry_.c_str(), 1);
        platform::registry_reset();
    }
    std::vector<StandinStart> starts() {
        reap_children();
        std::vector<StandinStart> s = standin_starts(record_.string());
        fs::remove(record_);
        return s;
    }
    std::string host(const fs::path& p) const { return fs::weakly_canonical(p).string(); }

    fs::path root_, resources_, record_, registry_;
};

TEST(LauncherLocale, TheLastTwoCharactersGiveTheLanguage) {
    // The last two characters are read as hexadecimal in either case: "0C" gives 12 and "1D" gives
    // 29. A text shorter than two characters, or with a character there that is no hex digit,
    // gives 9, English.
    struct Case {
        const char* locale;
        int number;
        const char* language;
    } cases[] = {
        {"00000409", 9, "English"},  {"00000407", 7, "German"},  {"0000040C", 12, "French"},
        {"0000040c", 12, "French"},  {"0000080A", 10, "Spanish"}, {"00000413", 19, "Dutch"},
        {"00000415", 21, "Polish"},  {"0000041D", 29, "Swedish"}, {"00000410", 16, "English"}, // Italian
        {"0C", 12, "French"},        {"7", 9, "English"},         {"", 9, "English"},
        {"000004 7", 9, "English"},  {"0000040G", 9, "English"},
    };
    for (const Case& c : cases) {
        // Number and language are checked apart because they can disagree: Italian keeps its
        // number 16, though the language found for it is English.
        EXPECT_EQ(launcher::launcher_language_of_locale(c.locale), c.number) << c.locale;
        EXPECT_STREQ(launcher::launcher_language(c.number).name, c.language) << c.locale;
    }
}

TEST(LauncherControls, EveryButtonOfEveryLanguageHasItsAction) {
    const platform::DialogTemplate& t = launcher::launcher_dialog_template();
    EXPECT_EQ(t.width, 320);
    EXPECT_EQ(t.height, 239);
    // 25 is the backdrop plus Run, Uninstall and Exit for each of eight languages.
    ASSERT_EQ(t.control_count, 25u);
    for (size_t i = 0; i < t.control_count; ++i) {
        const platform::DialogControl& c = t.controls[i];
        const std::string caption = c.caption;
        // rfind with position 0 can match only at the start, so this tests for a prefix. The
        // backdrop matches none of the three and must have no action.
        const launcher::LauncherAction expected = caption.rfind("RUN_", 0) == 0      ? launcher::LauncherAction::run
                                                  : caption.rfind("UNINST_", 0) == 0 ? launcher::LauncherAction::uninstall
                                                  : caption.rfind("EXIT_", 0) == 0   ? launcher::LauncherAction::exit
                                                                                     : launcher::LauncherAction::none;
        EXPECT_EQ(launcher::launcher_action_of(c.id), expected) << caption;
    }
}

TEST_F(LauncherDrives, TheLocaleChoosesTheLanguageAndItsButtons) {
    struct Case {
        std::string locale; // "" for no International key
        int language;
        const char* codes; // the caption part of the controls that get bitmaps
    } cases[] = {
        {"00000409", 9, "ENG"}, {"00000407", 7, "GER"},  {"0000040C", 12, "FRE"}, {"0000040A", 10, "SPA"},
        {"00000413", 19, "DUT"}, {"00000415", 21, "POL"}, {"0000041D", 29, "SWE"}, {"00000410", 16, "ENG"},
        {"C", 9, "ENG"},         {"", 9, "ENG"},
        // Longer than the first buffer: read again at the size the registry gives.
        {std::string(300, '0') + "07", 7, "GER"},
    };
    const platform::DialogTemplate& t = launcher::launcher_dialog_template();
    for (const Case& c : cases) {
        // Installed and not running is the state in which initialisation leaves the dialog open,
        // so its controls can be examined.
        registry(true, false, c.locale);
        OpenLauncher dialog(resources_.string());
        dialog.init();
        EXPECT_EQ(dialog.language(), c.language) << c.locale;
        EXPECT_FALSE(dialog.ended()) << c.locale; // installed: it waits for a click
        EXPECT_TRUE(dialog.has_bitmaps(launcher::kBackdropControl));
        EXPECT_FALSE(dialog.enabled(launcher::kBackdropControl));
        // Starts at 1 because control 0 is the backdrop, checked just above.
        for (size_t i = 1; i < t.control_count; ++i) {
            const std::string caption = t.controls[i].caption;
            // The underscores on both sides make the code match as a whole part of the caption,
            // not as letters inside another part.
            const bool mine = caption.find(std::string("_") + c.codes + "_") != std::string::npos;
            EXPECT_EQ(dialog.has_bitmaps(t.controls[i].id), mine) << c.locale << " " << caption;
            EXPECT_TRUE(dialog.enabled(t.controls[i].id)) << caption;
        }
        const launcher::LauncherLanguage& l = launcher::launcher_language(c.language);
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(dialog.control_rect(l.run, &x, &y, &w, &h));
        EXPECT_EQ(x, 30);
        EXPECT_EQ(y, 30);
        EXPECT_EQ(w, 100); // the bitmap's size
        ASSERT_TRUE(dialog.control_rect(l.exit, &x, &y, &w, &h));
        EXPECT_EQ(y, 130);
        EXPECT_TRUE(starts().empty());
    }
}

TEST_F(LauncherDrives, TheRegistryDecidesWhetherTheDialogStays) {
    struct Case {
        bool installed, running;
        const char* locale;
        bool ended;
        const char* setup; // the setup program started, or null
    } cases[] = {
        {true, false, "00000407", false, nullptr},
        {false, false, "00000407", true, "vorlak\\winsetup\\german\\setup.exe"},
        {false, false, "0000040C", true, "vorlak\\winsetup\\french\\setup.exe"},
        {false, false, "", true, "vorlak\\winsetup\\english\\setup.exe"},
        {true, true, "00000407", true, nullptr},
        // Running and not installed: the remaining steps still run, the setup with them.
        {false, true, "0000041D", true, "vorlak\\winsetup\\swedish\\setup.exe"},
    };
    for (const Case& c : cases) {
        registry(c.installed, c.running, c.locale);
        OpenLauncher dialog(resources_.string());
        dialog.init();
        // The dialog stays open in one state alone, installed and not running. If the game is not
        // installed, the setup is started whether or not it is running.
        EXPECT_EQ(dialog.ended(), c.ended) << c.installed << c.running << c.locale;
        const std::vector<StandinStart> s = starts();
        if (!c.setup) {
            EXPECT_TRUE(s.empty());
            continue;
        }
        ASSERT_EQ(s.size(), 1u) << c.setup;
        // The argument keeps the backslashes and the relative form the launcher used; the host
        // path needs forward slashes, so a copy is converted.
        std::string relative = c.setup;
        for (char& ch : relative)
            if (ch == '\\') ch = '/';
        EXPECT_EQ(s[0].program, host(root_ / "D" / relative));
        EXPECT_EQ(s[0].args, std::vector<std::string>{c.setup});
        EXPECT_EQ(s[0].cwd, host(root_ / "D"));
    }
}

TEST_F(LauncherDrives, RunStartsTheGameInItsInstalledFolder) {
    struct Case {
        const char* path; // "<none>" for no value
        bool ended;
        bool started;
    } cases[] = {
        {"C:\\VORLAK95\\", true, true},
        {"C:\\VORLAK95", true, true},
        {"c:\\vorlak95\\", true, true},
        {"", false, false},        // an empty value names no folder
        {"\\", false, false},      // nor does one backslash
        {"<none>", false, false},  // no value: nothing happens
        {"C:\\MISSING\\", true, false},
    };
    for (const Case& c : cases) {
        registry(true, false, "00000409", c.path);
        // A successful Run leaves C as the current drive, as the last check of this loop shows, so
        // each case has to go back to D first.
        ASSERT_TRUE(platform::drive_set(3));
        OpenLauncher dialog(resources_.string());
        dialog.init();
        dialog.click(1000);
        EXPECT_EQ(dialog.ended(), c.ended) << c.path;
        const std::vector<StandinStart> s = starts();
        ASSERT_EQ(s.size(), c.started ? 1u : 0u) << c.path;
        if (!c.started) continue;
        EXPECT_EQ(s[0].program, host(root_ / "C" / "VORLAK95" / "vorlak95.exe"));
        EXPECT_EQ(s[0].cwd, host(root_ / "C" / "VORLAK95"));
        EXPECT_EQ(s[0].args, std::vector<std::string>{"vorlak95.exe"});
        EXPECT_EQ(platform::drive_current(), 2);
    }
}

TEST_F(LauncherDrives, UninstallStartsOnlyTheProgramTheEntryNames) {
    struct Case {
        const char* value;
        bool ended;
        const char* program; // host path below the root, or null when nothing starts
        std::vector<std::string> args;
    } cases[] = {
        {"C:\\VORLAK95\\UNINST.EXE -y", true, "C/VORLAK95/UNINST.EXE", {"C:\\VORLAK95\\UNINST.EXE", "-y"}},
        {"C:\\VORLAK95\\UNINST.EXE -f\"C:\\VORLAK95\\un inst.log\"", true, "C/VORLAK95/UNINST.EXE",
         {"C:\\VORLAK95\\UNINST.EXE", "-fC:\\VORLAK95\\un inst.log"}},
        {"\"C:\\Program Files\\Vorlak\\unins000.exe\" /SILENT", true, "C/Program Files/Vorlak/unins000.exe",
         {"C:\\Program Files\\Vorlak\\unins000.exe", "/SILENT"}},
        // What a shell would act on is handed over as plain words.
        {"C:\\VORLAK95\\UNINST.EXE ; touch C:\\made.txt", true, "C/VORLAK95/UNINST.EXE",
         {"C:\\VORLAK95\\UNINST.EXE", ";", "touch", "C:\\made.txt"}},
        // The whole first word names the program: there is no such file.
        {"C:\\VORLAK95\\UNINST.EXE;touch C:\\made.txt", true, nullptr, {}},
        {"C:\\VORLAK95\\UNINST.EXE $(touch made.txt) `touch made.txt`", true, "C/VORLAK95/UNINST.EXE",
         {"C:\\VORLAK95\\UNINST.EXE", "$(touch", "made.txt)", "`touch", "made.txt`"}},
        {"C:\\VORLAK95\\MISSING.EXE -y", true, nullptr, {}},
        {"touch C:\\made.txt", true, nullptr, {}},         // no full path: nothing starts
        {"UNINST.EXE -y", true, nullptr, {}},
        {"C:\\..\\..\\..\\bin\\touch made.txt", true, nullptr, {}}, // stays on drive C, where it is missing
        {"\"C:\\VORLAK95\\UNINST.EXE", true, nullptr, {}},  // an open quote
        {"", true, nullptr, {}},
        {"<none>", false, nullptr, {}},
    };
    for (const Case& c : cases) {
        registry(true, false, "00000409", "C:\\VORLAK95\\", c.value);
        OpenLauncher dialog(resources_.string());
        dialog.init();
        dialog.click(1027);
        EXPECT_EQ(dialog.ended(), c.ended) << c.value;
        // Taken before the checks for made.txt because it waits for the children; a file made by a
        // started program would exist by then.
        const std::vector<StandinStart> s = starts();
        EXPECT_FALSE(fs::exists(root_ / "C" / "made.txt")) << c.value;
        // The uninstaller runs in the root of D, so a "touch made.txt" without a drive would leave
        // its file here and not on C.
        EXPECT_FALSE(fs::exists(root_ / "D" / "made.txt")) << c.value;
        ASSERT_EQ(s.size(), c.program ? 1u : 0u) << c.value;
        if (!c.program) continue;
        EXPECT_EQ(s[0].program, host(root_ / c.program)) << c.value;
        EXPECT_EQ(s[0].args, c.args) << c.value;
        EXPECT_EQ(s[0].cwd, host(root_ / "D")) << c.value; // the launcher's own folder
    }
}

TEST_F(LauncherDrives, ExitOnlyEndsTheDialog) {
    registry(true, false, "00000407");
    OpenLauncher dialog(resources_.string());
    dialog.init();
    dialog.click(1017);
    EXPECT_TRUE(dialog.ended());
    EXPECT_TRUE(starts().empty());
}

TEST(LauncherStub, ItsOwnPathGivesTheInstallerFolder) {
    // Three characters of "D:\" and 228 letters put the backslash at index 231. The 231 characters
    // before it, 16 of "\VORLAK\DOSSETUP" and 10 of "\setup.exe" make a target of 257, the longest
    // accepted; one letter more is refused.
    const std::string at_limit = "D:\\" + std::string(228, 'F') + "\\VLSPLASH2.EXE"; // backslash at 231
    const std::string past_limit = "D:\\" + std::string(229, 'F') + "\\VLSPLASH2.EXE";
    // A drive of -1 means that the path has no drive letter. Without a backslash there is no
    // folder to change to, and "\setup.exe" is added to the whole name: 247 characters give 257
    // and pass, 248 do not. In the last case the backslash is at index 2, so the target would be
    // short; the 303 characters of the path itself are what is too long.
    struct Case {
        std::string own;
        bool ok;
        bool change;
        std::string directory;
        int drive;
        std::string program;
    } cases[] = {
        {"D:\\VLSPLASH2.EXE", true, true, "D:\\VORLAK\\DOSSETUP", 3, "D:\\VORLAK\\DOSSETUP\\setup.exe"},
        {"e:\\CD\\VLSPLASH2.EXE", true, true, "e:\\CD\\VORLAK\\DOSSETUP", 4, "e:\\CD\\VORLAK\\DOSSETUP\\setup.exe"},
        {"\\DISC\\VLSPLASH2.EXE", true, true, "\\DISC\\VORLAK\\DOSSETUP", -1, "\\DISC\\VORLAK\\DOSSETUP\\setup.exe"},
        {"VLSPLASH2.EXE", true, false, "", -1, "VLSPLASH2.EXE\\setup.exe"},
        {at_limit, true, true, at_limit.substr(0, 231) + "\\VORLAK\\DOSSETUP", 3,
         at_limit.substr(0, 231) + "\\VORLAK\\DOSSETUP\\setup.exe"},
        {past_limit, false, false, "", -1, ""},
        {std::string(247, 'V'), true, false, "", -1, std::string(247, 'V') + "\\setup.exe"},
        {std::string(248, 'V'), false, false, "", -1, ""},
        {"D:\\" + std::string(300, 'V'), false, false, "", -1, ""},
    };
    for (const Case& c : cases) {
        launcher::StubPlan plan;
        ASSERT_EQ(launcher::stub_plan(c.own.c_str(), &plan), c.ok) << c.own;
        // After a refusal the plan's fields are not looked at; the table's values for them are
        // fillers.
        if (!c.ok) continue;
        EXPECT_EQ(plan.change_directory, c.change) << c.own;
        EXPECT_EQ(plan.directory, c.directory) << c.own;
        EXPECT_EQ(plan.drive, c.drive) << c.own;
        EXPECT_EQ(plan.program, c.program) << c.own;
        // Strictly less, which leaves room for the terminating zero in a buffer of that size.
        EXPECT_LT(plan.program.size(), launcher::kStubBufferSize);
    }
}

} // namespace
