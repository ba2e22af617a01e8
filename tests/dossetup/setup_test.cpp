// The installer program, run headless on the disc tree the data builder writes: the frames
// of its main window in English and in French against their checksums, its ending by
// Escape in the main menu, the glyphs its fonts have for the message tables, and whole
// installs driven by input scripts onto a fresh drive C, after which the game is started
// from the folder they made.
//
// The checksums (of each frame's palette and pixels) are in setup_frames.txt, a line
// naming the language before its frames. After a change that alters the picture, look at
// the frames and write the file again with
//   VORLAK_WRITE_FRAMES=1 ctest --preset default -R "^SetupProgram$"
#include "dossetup/language.h"
#include "platform/png.h"
#include "tests/whole/data_set.h"
#include "tests/whole/frontend_start.h"
#include "tests/whole/run_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
        whole_test::copy_data_set_or_fail(root_);
        folder_ = root_ / "D" / "VORLAK" / "DOSSETUP";
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    using Outcome = whole_test::Outcome;
    // Runs setup in its folder on the disc with the given platform settings.
    static Outcome run(const std::string& settings) {
        const std::string command = "cd '" + folder_.string() + "' && env VORLAK_ROOT='" + root_.string() +
                                    "' VORLAK_VIDEO=headless VORLAK_AUDIO=headless " + settings + " '" +
                                    SETUP_PROGRAM + "' 2>/dev/null";
        return whole_test::run_command(command);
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

// The centre of a language's flag on the language page (four a row from (101, 150)).
int flag_x(int language) {
    return 101 + 48 + 114 * ((language - 1) % 4);
}
int flag_y(int language) {
    return 150 + 32 + 100 * ((language - 1) / 4);
}

// What the frames show in order, a picture repeated on following frames counted once: the
// checksum is of the palette and pixels, not of the file's compressed bytes, which depend
// on the PNG library's version.
std::vector<std::string> pictures_shown(const std::vector<fs::path>& frames) {
    std::vector<std::string> shown;
    for (const fs::path& f : frames) {
        const platform::PngPicture picture = platform::png_read_file(f.string());
        EXPECT_TRUE(picture.error.empty()) << f << ": " << picture.error;
        u32 sum = 2166136261u;
        for (const std::vector<u8>* part : {&picture.palette, &picture.pixels})
            for (u8 byte : *part) sum = (sum ^ byte) * 16777619u;
        char line[16];
        std::snprintf(line, sizeof(line), "%08x", sum);
        if (shown.empty() || shown.back() != line) shown.push_back(line);
    }
    return shown;
}

TEST_F(SetupProgram, ItsLanguagePageFadesInAndTheMainMenuIsInTheChosenLanguage) {
    // The language page fades in over black; a flag is hovered and clicked, and the main
    // menu comes up in that language with the pointer moved off its buttons.
    const struct {
        const char* name;
        int language;
    } runs[] = {{"english", 1}, {"french", 2}};
    std::map<std::string, std::vector<std::string>> shown;
    for (const auto& run_of : runs) {
        const fs::path shots = root_ / ("shots-" + std::string(run_of.name));
        fs::create_directories(shots);
        const fs::path script = root_ / ("frames-" + std::string(run_of.name) + ".txt");
        std::ofstream(script) << "0 move -2000 -2000\n300 move " << flag_x(run_of.language) << " "
                              << flag_y(run_of.language) << "\n500 button left down\n600 button left up\n"
                              << "700 move " << 600 - flag_x(run_of.language) << " "
                              << 20 - flag_y(run_of.language) << "\n";
        const Outcome r = run("VORLAK_FRAMES=80 VORLAK_INPUT='" + script.string() + "' VORLAK_SCREENSHOTS='" +
                              shots.string() + "'");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.output.find("Vorlak Setup"), std::string::npos);
        shown[run_of.name] = pictures_shown(frames_in(shots));
    }
    // The translucency table was built and cached beside the other data.
    EXPECT_EQ(fs::file_size(folder_ / "DATA" / "ghost.dat"), 65536u);
    // The main menu in French is not the English one.
    EXPECT_NE(shown["english"].back(), shown["french"].back());
    if (std::getenv("VORLAK_WRITE_FRAMES")) {
        std::ofstream out(SETUP_FRAMES_FILE);
        for (const auto& [name, lines] : shown) {
            out << name << "\n";
            for (const std::string& line : lines) out << line << "\n";
        }
        GTEST_SKIP() << "frame checksums written to " << SETUP_FRAMES_FILE;
    }
    std::map<std::string, std::vector<std::string>> expected;
    std::ifstream golden(SETUP_FRAMES_FILE);
    std::string language;
    for (std::string line; std::getline(golden, line);)
        if (line.size() == 8 && line.find_first_not_of("0123456789abcdef") == std::string::npos)
            expected[language].push_back(line);
        else if (!line.empty())
            language = line;
    // A busy machine may show the black screen once more before the first frame drawn (the
    // platform also presents at its pump points); what follows must be the same pictures.
    for (const auto& run_of : runs) {
        const std::vector<std::string>& want = expected[run_of.name];
        const std::vector<std::string>& got = shown[run_of.name];
        ASSERT_FALSE(want.empty()) << run_of.name;
        ASSERT_GE(got.size(), want.size()) << run_of.name << ": frames are in " << root_;
        EXPECT_TRUE(std::equal(want.begin(), want.end(), got.end() - static_cast<long>(want.size())))
            << run_of.name << ": frames are in " << root_;
    }
}

// The installer's fonts draw every character of the eight tables: no byte of them has the
// hollow box that stands for a character a font does not cover (byte 127's glyph).
TEST_F(SetupProgram, ItsFontsHaveAGlyphForEveryCharacterOfTheTables) {
    for (const char* font : {"font0-0", "font0-1", "font1-0", "font1-1", "font0-4"}) {
        SCOPED_TRACE(font);
        std::ifstream tab_file(folder_ / "DATA" / (std::string(font) + ".tab"), std::ios::binary);
        std::ifstream dat_file(folder_ / "DATA" / (std::string(font) + ".dat"), std::ios::binary);
        const std::string tab{std::istreambuf_iterator<char>(tab_file), {}};
        const std::string dat{std::istreambuf_iterator<char>(dat_file), {}};
        ASSERT_EQ(tab.size(), 225u * 6);
        // A glyph's bytes: its size and its pixels, from its offset to the next record's.
        auto glyph = [&](u8 byte) {
            const size_t record = static_cast<size_t>(byte) - 31;
            auto offset = [&](size_t r) {
                if (r >= 225) return static_cast<u32>(dat.size());
                u32 o = 0;
                for (int b = 3; b >= 0; --b)
                    o = o << 8 | static_cast<u8>(tab[r * 6 + static_cast<size_t>(b)]);
                return o;
            };
            return tab.substr(record * 6 + 4, 2) +
                   dat.substr(offset(record), offset(record + 1) - offset(record));
        };
        const std::string missing = glyph(127);
        for (s32 language = 1; language <= kLanguages; ++language)
            for (s32 m = 0; m < kMessages; ++m)
                for (const char* p = table_of_language(language)[m]; *p; ++p) {
                    const u8 byte = static_cast<u8>(*p);
                    if (byte > ' ') {
                        EXPECT_NE(glyph(byte), missing)
                            << "byte " << int{byte} << " of message " << m << ", language " << language;
                    }
                }
    }
}

// The driver list's description box shows the chosen driver's text: the box under
// "No Sound" (chosen when the list opens) differs from the box once Sound Blaster 16, whose
// list entry has a text, is chosen by a click.
TEST_F(SetupProgram, TheDriverListDescribesTheChosenDriver) {
    auto box_after = [&](bool choose, const std::string& name) {
        const fs::path shots = root_ / ("list-" + name);
        fs::create_directories(shots);
        const fs::path script = root_ / ("list-" + name + ".txt");
        std::ofstream out(script);
        out << "0 move -2000 -2000\n300 move " << flag_x(1) << " " << flag_y(1)
            << "\n400 button left down\n500 button left up\n";
        out << "1000 move " << 320 - flag_x(1) << " " << 194 - flag_y(1)
            << "\n1100 button left down\n1200 button left up\n";               // Audio Setup
        out << "1600 move 0 32\n1700 button left down\n1800 button left up\n"; // Select SFX Card
        if (choose)
            out << "2400 move 50 -117\n2500 button left down\n2600 button left up\n"; // the first driver
        out << "3000 move 2000 -2000\n";
        out.close();
        const Outcome r = run("VORLAK_FRAMES=250 VORLAK_SCREENSHOT_EVERY=50 VORLAK_INPUT='" +
                              script.string() + "' VORLAK_SCREENSHOTS='" + shots.string() + "'");
        EXPECT_EQ(r.exit_code, 0);
        const std::vector<fs::path> frames = frames_in(shots);
        std::vector<u8> box;
        if (frames.empty()) return box;
        const platform::PngPicture picture = platform::png_read_file(frames.back().string());
        EXPECT_TRUE(picture.error.empty()) << picture.error;
        if (picture.width != 640 || picture.height != 480) return box;
        for (int y = 289; y < 402; ++y)
            for (int x = 73; x < 567; ++x) box.push_back(picture.pixels[static_cast<size_t>(y) * 640 + x]);
        return box;
    };
    const std::vector<u8> no_sound = box_after(false, "none");
    const std::vector<u8> sb16 = box_after(true, "sb16");
    ASSERT_FALSE(no_sound.empty());
    ASSERT_EQ(no_sound.size(), sb16.size());
    EXPECT_NE(no_sound, sb16);
}

TEST_F(SetupProgram, EscapeInTheMainMenuEndsIt) {
    // Escape acts only once the main menu is up (stage 2), so it is pressed now and then
    // from the start on, down and up in frames of their own.
    std::ofstream script(root_ / "esc.txt");
    script << "0 move -2000 -2000\n100 move " << flag_x(1) << " " << flag_y(1)
           << "\n150 button left down\n190 button left up\n";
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

// An input script that moves the pointer to screen places and clicks or types there, a
// step every `kStep` milliseconds. Headless, setup's clock moves 1/70 s a frame.
class Script {
  public:
    static constexpr u32 kStep = 400;
    // The script starts with the choice of a language on the language page.
    explicit Script(int language = 1) {
        text_ << "0 move -2000 -2000\n";
        click(flag_x(language), flag_y(language));
        t_ = 1400;
    }
    Script& click(int x, int y) {
        t_ += kStep;
        text_ << t_ << " move " << x - x_ << " " << y - y_ << "\n";
        x_ = x;
        y_ = y;
        text_ << t_ + kStep / 4 << " button left down\n" << t_ + kStep / 2 << " button left up\n";
        return *this;
    }
    Script& key(const char* name) {
        t_ += kStep;
        text_ << t_ << " key " << name << " down\n" << t_ + kStep / 2 << " key " << name << " up\n";
        return *this;
    }
    Script& wait(u32 millis) {
        t_ += millis;
        return *this;
    }
    void write(const fs::path& file) const { std::ofstream(file) << text_.str(); }

  private:
    std::ostringstream text_;
    u32 t_ = 0; // the language page has faded in at 400
    int x_ = 0, y_ = 0;
};

// Button centres on the screen: menu pages lie at (135, 126), message boxes at (42, 311).
constexpr int kX = 320;
constexpr int kMenuTop = 126;
constexpr int kInstall = kMenuTop + 130;     // menu_data's second button
constexpr int kUpper = kMenuTop + 100;       // the first of two buttons
constexpr int kLower = kMenuTop + 160;       // the second of two
constexpr int kQuit = kMenuTop + 190;        // menu_data's third
constexpr int kFirstOfThree = kMenuTop + 68; // config_data, sound_data
constexpr int kMinimum = kMenuTop + 145;     // install_data's third
constexpr int kBoxX = 42 + 507, kBoxOk = 311 + 121, kBoxCancel = 311 + 77;
constexpr int kListRow1 = 30 + 42 + 25 + 12; // the list's second row: the first driver
constexpr int kListOk = 447;

// A drive C of its own beside the disc of the data builder's tree.
class SetupInstall : public SetupProgram {
  protected:
    void SetUp() override {
        drives_ = root_ /
                  ("drives-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(drives_);
        fs::create_directories(drives_ / "C");
        std::ofstream(drives_ / "DRIVES") << "D=" << (root_ / "D").string() << "\n";
    }
    void TearDown() override { fs::remove_all(drives_); }

    Outcome install(const Script& script, const std::string& settings = "") {
        script.write(drives_ / "script.txt");
        const std::string command = "cd '" + folder_.string() + "' && env VORLAK_ROOT='" + drives_.string() +
                                    "' VORLAK_VIDEO=headless VORLAK_AUDIO=headless VORLAK_FRAMES=20000 "
                                    "VORLAK_INPUT='" +
                                    (drives_ / "script.txt").string() + "' " + settings + " '" +
                                    SETUP_PROGRAM + "' >/dev/null 2>&1";
        return Outcome{WEXITSTATUS(std::system(command.c_str())), {}};
    }
    std::string read(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static std::string upper(std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), ::toupper);
        return text;
    }
    // The folder's entries by relative name, in upper case (DOS names are case-blind; the
    // installer makes its files under their 8.3 names), folders ending in "/".
    static std::vector<std::string> tree(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            names.push_back(upper(fs::relative(e.path(), dir).string()) + (e.is_directory() ? "/" : ""));
        std::sort(names.begin(), names.end());
        return names;
    }
    // The host file of a relative name below dir, matched without regard to case.
    static fs::path find_ignoring_case(fs::path dir, const fs::path& name) {
        for (const auto& part : name) {
            fs::path found;
            for (const auto& e : fs::directory_iterator(dir))
                if (upper(e.path().filename().string()) == upper(part.string())) found = e.path();
            if (found.empty()) return dir / part;
            dir = found;
        }
        return dir;
    }
    fs::path game() const { return drives_ / "C" / "VORLAK"; }
    fs::path drives_;
};

TEST_F(SetupInstall, TheMaximumInstallCopiesTheGameAndItStartsFromThere) {
    const fs::path shots = drives_ / "shots";
    fs::create_directories(shots);
    Script s;
    s.click(kX, kInstall).key("enter").wait(30000); // the path as offered: C:\VORLAK
    s.click(kBoxX, kBoxOk);                         // "Files successfully installed."
    s.click(kX, kUpper);                            // Audio Setup
    s.click(kX, kUpper);                            // Select SFX Card
    s.click(kX + 50, kListRow1).click(kX, kListOk); // the first driver
    s.click(kX, kFirstOfThree);                     // Configure Automatically
    s.click(kX, kUpper).wait(1000);                 // Test
    s.click(kX, kLower);                            // OK
    s.click(kX, kLower);                            // Main Menu
    s.click(kX, kLower);                            // Quit Setup
    ASSERT_EQ(install(s, "VORLAK_SCREENSHOT_EVERY=25 VORLAK_SCREENSHOTS='" + shots.string() + "'").exit_code,
              0);

    // The folder holds what the full list copies: the game's data and sound as the data
    // builder's own tree has them, the program, and what the installer writes.
    const fs::path direct = root_ / "C" / "VORLAK";
    std::vector<std::string> expected = {"SAVE/",  "VORLAK.CFG",    "VORLAK.EXE",  "DATA/",
                                         "SOUND/", "SOUND/DIG.INI", "SOUND/ATLAS/"};
    for (const char* folder : {"DATA", "SOUND", "SOUND/ATLAS"})
        for (const auto& e : fs::directory_iterator(direct / folder)) {
            if (!e.is_regular_file()) continue;
            const std::string name = e.path().filename().string();
            if (name == "DIG.INI" || name == "MDI.INI") continue;
            const std::string installed = std::string(folder) + "/" + upper(name);
            expected.push_back(installed);
            EXPECT_EQ(read(find_ignoring_case(game(), installed)), read(e.path())) << installed;
        }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tree(game()), expected);
    EXPECT_EQ(read(game() / "VORLAK.CFG"),
              "INSTALL_PATH=D:\\VORLAK\\\r\nINSTALL_TYPE=MAX\r\nLANGUAGE=ENG\r\n");
    EXPECT_EQ(
        read(game() / "sound" / "DIG.INI"),
        ";\r\n;Tarnwick Sound Config File for Miles Sound System V3.50E\r\n;\r\n\r\n"
        "DEVICE      Sound Blaster 16 or AWE32 (digital)\r\nDRIVER      SB16.DIG\r\nIO_ADDR     220h\r\n"
        "IRQ         5\r\nDMA_8_BIT   1\r\nDMA_16_BIT  5\r\n");
    EXPECT_NE(fs::status(game() / "VORLAK.EXE").permissions() & fs::perms::owner_exec, fs::perms::none);

    // The game starts from the installed folder on what the installer wrote, and its main menu's
    // New Game starts level 1 (on the virtual clock of a captured sound mix, at a date that
    // opens the front end on its main menu).
    std::ofstream(drives_ / "skip.txt") << whole_test::start_to_level_1_script();
    const std::string command =
        "cd '" + game().string() + "' && env VORLAK_ROOT='" + drives_.string() +
        "' VORLAK_VIDEO=headless VORLAK_AUDIO=headless VORLAK_TURNS=200 VORLAK_INPUT='" +
        (drives_ / "skip.txt").string() + "' " + whole_test::kWholeTestDate + " VORLAK_AUDIO_CAPTURE='" +
        (drives_ / "capture.wav").string() + "' ./VORLAK.EXE -nointro 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 512> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_EQ(output, "");
    EXPECT_EQ(fs::file_size(game() / "SAVE" / "SETTINGS.DAT"), 82u);
}

TEST_F(SetupInstall, DecliningTheFolderLeadsToTheInstallTypes) {
    fs::create_directories(game());
    Script s;
    s.click(kX, kInstall).key("enter"); // C:\VORLAK exists: overwrite?
    s.click(kBoxX, kBoxCancel);         // Cancel: the install types
    s.click(kX, kMinimum).key("enter"); // Minimum Install, the same folder
    s.click(kBoxX, kBoxOk).wait(30000); // OK, overwrite
    s.click(kBoxX, kBoxOk);             // "Files successfully installed."
    s.click(kX, kLower);                // Quit Setup
    s.click(kBoxX, kBoxOk);             // no sound card: OK to quit anyway
    ASSERT_EQ(install(s).exit_code, 0);
    EXPECT_EQ(tree(game()), (std::vector<std::string>{"SAVE/", "VORLAK.CFG", "VORLAK.EXE"}));
    EXPECT_EQ(read(game() / "VORLAK.CFG"),
              "INSTALL_PATH=D:\\VORLAK\\\r\nINSTALL_TYPE=MIN\r\nLANGUAGE=ENG\r\n");
}

// In French every page speaks French and the configuration file records the language;
// the full install copies the French files from the disc's FRENCH folders.
TEST_F(SetupInstall, AnInstallInFrenchRecordsItsLanguage) {
    const fs::path shots = drives_ / "shots";
    fs::create_directories(shots);
    Script s(2);
    s.click(kX, kInstall).key("enter").wait(30000); // Installer, into C:\VORLAK
    s.click(kBoxX, kBoxOk);                         // "Fichiers installés."
    s.click(kX, kLower);                            // Quitter l'installation
    s.click(kBoxX, kBoxOk);                         // no sound card: OK to quit anyway
    ASSERT_EQ(install(s, "VORLAK_SCREENSHOT_EVERY=25 VORLAK_SCREENSHOTS='" + shots.string() + "'").exit_code,
              0);
    EXPECT_EQ(read(game() / "VORLAK.CFG"),
              "INSTALL_PATH=D:\\VORLAK\\\r\nINSTALL_TYPE=MAX\r\nLANGUAGE=FRE\r\n");
    const fs::path text = find_ignoring_case(game(), "DATA/TEXT.DAT");
    ASSERT_TRUE(fs::exists(text));
    EXPECT_EQ(read(text), read(find_ignoring_case(root_ / "D" / "VORLAK", "DATA/FRENCH/TEXT.DAT")));
    EXPECT_TRUE(fs::exists(find_ignoring_case(game(), "VORLAK.EXE")));
}

TEST_F(SetupInstall, EscapeLeavesThePathEntryAndTheCopyingWithNothingInstalled) {
    Script s;
    s.click(kX, kInstall).key("esc");                        // out of the path entry
    s.click(kX, kInstall).key("enter").wait(600).key("esc"); // out of the copying
    s.click(kX, kQuit).wait(500);                            // Quit Setup: nothing to ask
    ASSERT_EQ(install(s).exit_code, 0);
    EXPECT_FALSE(fs::exists(game() / "VORLAK.CFG"));
    EXPECT_FALSE(fs::exists(game() / "VORLAK.EXE"));
    // What was copied before Escape stays, whole: nothing is cut short.
    for (const auto& e : fs::recursive_directory_iterator(game())) {
        if (!e.is_regular_file()) continue;
        const fs::path on_disc = find_ignoring_case(root_ / "D" / "VORLAK", fs::relative(e.path(), game()));
        EXPECT_EQ(e.file_size(), fs::file_size(on_disc)) << e.path();
    }
}

TEST_F(SetupInstall, AFullDiskIsRefusedBeforeAnythingIsCopied) {
    Script s;
    s.click(kX, kInstall).key("enter").wait(1000);
    s.click(kBoxX, kBoxOk); // "There is insufficient disk space ..."
    s.click(kX, kQuit);     // Quit Setup
    const fs::path shots = drives_ / "shots";
    fs::create_directories(shots);
    ASSERT_EQ(install(s, "VORLAK_DISK_FREE_KB=1000 VORLAK_SCREENSHOTS='" + shots.string() + "'").exit_code,
              0);
    EXPECT_FALSE(fs::exists(game() / "VORLAK.CFG"));
    for (const auto& e : fs::recursive_directory_iterator(game())) EXPECT_TRUE(e.is_directory()) << e.path();
}

TEST_F(SetupProgram, WithoutItsPicturesOnlyTheEmptyFrameRuns) {
    fs::rename(folder_ / "ART" / "back.bmp", folder_ / "ART" / "back.old");
    const Outcome r = run("VORLAK_FRAMES=5");
    fs::rename(folder_ / "ART" / "back.old", folder_ / "ART" / "back.bmp");
    EXPECT_EQ(r.exit_code, 0);
}

} // namespace
