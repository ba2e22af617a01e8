// The installer's writers and its sound installer and copier, on a drive of their own:
// VORLAK.CFG for every install type and language, path lengths, BLASTER, the driver list
// with its drivers, DIG.INI and MDI.INI, and the stepwise copy.
#include "dossetup/config.h"
#include "dossetup/copy.h"
#include "dossetup/paths.h"
#include "dossetup/sound_installer.h"
#include "tests/dossetup/fixture.h"
#include "tools/mkdata/setup_writers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

using setup_fixture::Drive;

// Runs the installer's file work on a temporary drive C and checks what arrives there. The
// installer is given DOS names, while read_host and write_host reach the same files by their host
// paths, so a test can prepare and inspect them independently. The sound tests write driver files
// and a list, let CSoundInstaller::Init read them, choose a driver by its position and write the
// INI files, which a second Init reads back. The copy tests call the global tfc repeatedly, since
// it keeps its place in a file between calls.
std::string read_host(const std::filesystem::path& p) {
    // Binary mode keeps the CR LF pairs the tests compare. A file that cannot be opened gives an
    // empty string.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_host(const std::filesystem::path& p, const std::string& bytes) {
    // Folders on the way are created, so a test can name a deep path at once.
    std::filesystem::create_directories(p.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the file is complete on
    // return.
    std::ofstream(p, std::ios::binary) << bytes;
}

void write_host(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    write_host(p, std::string(bytes.begin(), bytes.end()));
}

TEST(SetupConfigFile, HoldsTheSourceTheTypeAndTheLanguageInCrLfLines) {
    Drive drive;
    // The folder has to exist first: the config writer does not create it, as the C:\NOWHERE case
    // of the next test shows.
    std::filesystem::create_directories(drive.host("GAME"));
    const char* const types[] = {"MAX", "MED", "MIN"};
    const char* const languages[] = {"ENG", "FRE", "GER", "ITA", "SPA", "SWE", "POL", "DUT"};
    for (s32 type = 1; type <= 3; ++type)
        for (s32 language = 1; language <= 8; ++language) {
            ASSERT_EQ(write_out_config_files(language, type, "C:\\GAME", "D:\\VORLAK\\"), 1);
            // Types and languages count from 1, hence the - 1. Type 2 with language 3 gives
            // INSTALL_TYPE=MED and LANGUAGE=GER.
            EXPECT_EQ(read_host(drive.host("GAME/VORLAK.CFG")),
                      std::string("INSTALL_PATH=D:\\VORLAK\\\r\nINSTALL_TYPE=") + types[type - 1] +
                          "\r\nLANGUAGE=" + languages[language - 1] + "\r\n")
                << "type " << type << " language " << language;
        }
    // A directory with its trailing backslash gets the file all the same.
    std::filesystem::remove(drive.host("GAME/VORLAK.CFG"));
    EXPECT_EQ(write_out_config_files(1, 1, "C:\\GAME\\", "D:\\VORLAK\\"), 1);
    EXPECT_TRUE(std::filesystem::exists(drive.host("GAME/VORLAK.CFG")));
}

TEST(SetupConfigFile, RefusesWhatHasNoText) {
    Drive drive;
    char text[512];
    // The numbers lie directly outside the valid ranges, 1..8 for languages and 1..3 for types.
    // The last source has 3 + 141 = 144 characters, one more than a path may have, though the text
    // buffer of 512 would have room for it.
    const struct {
        const char* what;
        s32 language, type;
        std::string source;
    } cases[] = {
        {"language 0", 0, 1, "D:\\"},
        {"language 9", 9, 1, "D:\\"},
        {"install type 0", 1, 0, "D:\\"},
        {"install type 4", 1, 4, "D:\\"},
        {"a source of 144 characters", 1, 1, "D:\\" + std::string(141, 'A')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(config_file_text(c.language, c.type, c.source.c_str(), text, sizeof text), -1) << c.what;
    EXPECT_EQ(write_out_config_files(1, 1, "C:\\NOWHERE", "D:\\"), 0) << "a folder that is not there";
    // The directory's 143 characters would fit alone, but not with a backslash and VORLAK.CFG
    // behind them.
    EXPECT_EQ(write_out_config_files(1, 1, ("C:\\" + std::string(140, 'A')).c_str(), "D:\\"), 0)
        << "a directory too long for the file name";
}

TEST(SetupPaths, AreBuiltWithTheirLengthChecked) {
    char out[kPathSize];
    // The backslash after the folder is put in when it is missing. Between the other parts nothing
    // is added, so "sound\\" brings its own.
    EXPECT_EQ(path_in_folder(out, sizeof out, "C:\\VORLAK", {"sound\\", "DIG.INI"}), 1);
    EXPECT_STREQ(out, "C:\\VORLAK\\sound\\DIG.INI");
    EXPECT_EQ(path_in_folder(out, sizeof out, "C:\\VORLAK\\", {"SAVE"}), 1);
    EXPECT_STREQ(out, "C:\\VORLAK\\SAVE") << "no second backslash";
    const std::string long_folder = "C:\\" + std::string(135, 'A');
    // 138 characters, a backslash and the 7 of DIG.INI make 146, over the limit of 143. The result
    // is then emptied, so no cut-off path is left to be used by mistake.
    EXPECT_EQ(path_in_folder(out, sizeof out, long_folder.c_str(), {"DIG.INI"}), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(path_join(out, sizeof out, {long_folder.c_str(), "\\1234"}), 1) << "143 characters fit";
    EXPECT_EQ(path_join(out, sizeof out, {long_folder.c_str(), "\\12345"}), 0) << "144 do not";

    // The last folder is dropped, with or without a backslash at its end, and the parent keeps its
    // own backslash. A root or a bare name has no parent and gives an empty string.
    const struct {
        const char* path;
        s32 ok;
        const char* parent;
    } parents[] = {
        {"D:\\VORLAK\\DOSSETUP", 1, "D:\\VORLAK\\"},
        {"D:\\VORLAK\\DOSSETUP\\", 1, "D:\\VORLAK\\"},
        {"D:\\A\\SETUP", 1, "D:\\A\\"},
        {"D:\\SETUP", 1, "D:\\"},
        {"D:\\", 0, ""},
        {"SETUP", 0, ""},
    };
    for (const auto& p : parents) {
        EXPECT_EQ(path_parent_folder(p.path, out, sizeof out), p.ok) << p.path;
        EXPECT_STREQ(out, p.parent) << p.path;
    }
}

TEST(SetupBlaster, LettersAreFollowedByNumbersInBase16) {
    // Values not named in the text stay 0. So does a letter without digits, like the last A, and a
    // word with an unknown letter is passed over without disturbing the others.
    const struct {
        const char* text;
        BlasterValues values;
    } cases[] = {
        {"A220 I5 D1 H5 P330 T6", {0x220, 5, 1, 5, 0x330, 6, 0}},
        {"A240 I10 D3", {0x240, 0x10, 3, 0, 0, 0, 0}}, // I10 reads as 16
        {"a220 i5", {0, 0, 0, 0, 0, 0, 0}},            // lower case is not recognised
        {"", {0, 0, 0, 0, 0, 0, 0}},
        {"E620 Xjunk A", {0, 0, 0, 0, 0, 0, 0x620}},
    };
    for (const auto& c : cases) {
        const BlasterValues b = ParseBlasterText(c.text);
        EXPECT_EQ(b.A, c.values.A) << c.text;
        EXPECT_EQ(b.I, c.values.I) << c.text;
        EXPECT_EQ(b.D, c.values.D) << c.text;
        EXPECT_EQ(b.H, c.values.H) << c.text;
        EXPECT_EQ(b.P, c.values.P) << c.text;
        EXPECT_EQ(b.T, c.values.T) << c.text;
        EXPECT_EQ(b.E, c.values.E) << c.text;
    }
}

class SetupSound : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("BLASTER", "A220 I5 D1 H5", 1);
        // Many of these tests provoke refusals on purpose. The setting is global, so TearDown
        // takes it back.
        setup_report_quiet(true);
    }
    void TearDown() override {
        ::unsetenv("BLASTER");
        setup_report_quiet(false);
    }
    // Puts a driver image into C:\SOUND, the folder Init is given. The configurations are what the
    // driver file itself offers as settings.
    void driver(const char* name, bool digital, const char* device, uint8_t card,
                std::vector<mkdata::DriverConfiguration> configurations = {}) {
        write_host(drive_.host(std::string("SOUND/") + name),
                   mkdata::driver_image(digital, 0x112, device, card, configurations));
    }
    // Written in capitals here but opened as "ailen.lst" by the tests, so the lookup must ignore
    // case.
    void list(const std::string& text) { write_host(drive_.host("SOUND/AILEN.LST"), text); }
    Drive drive_;
};

TEST_F(SetupSound, TheListNamesItsDriversInReverseOrderWithTheirSettings) {
    driver("SB16.DIG", true, "Sound Blaster 16", 1);
    driver("SBPRO.DIG", true, "Sound Blaster Pro", 1);
    // The port is 330h; the -1 entries mark settings this driver does not have.
    driver("MPU401.MDI", false, "General MIDI", 2, {{0x330, -1, -1, -1}});
    driver("NOIO.DIG", true, "No IO", 0);
    // A section starts with a driver file in brackets, and the keywords below it apply to that
    // driver. SB16.DIG is named twice, in different case and with different keywords, and
    // MISSING.DIG has no file.
    list("; drivers\r\n[sb16.dig]\r\n.NAME\r\nThe "
         "16\r\n.IOB\r\n.HIGH_DMA_PAIRS\r\n.SPECIAL_TEXT\r\none\r\ntwo\r\n"
         ".END_SPECIAL_TEXT\r\n\r\n[SBPRO.DIG]\r\n.iob\r\n.IOL\r\n[MPU401.MDI]\r\n.IOD\r\n[NOIO.DIG]\r\n."
         "ION\r\n"
         "[MISSING.DIG]\r\n[SB16.DIG]\r\n.IOA\r\n");
    CSoundInstaller s;
    ASSERT_EQ(s.Init("ailen.lst", "C:\\SOUND\\"), 1);
    ASSERT_EQ(s.GetNoDIGDrivers(), 4) << "the missing file adds nothing, the twice-named one counts twice";
    ASSERT_EQ(s.GetNoMDIDrivers(), 1);
    // Position -1 means that no driver is chosen, and it has a name of its own.
    EXPECT_STREQ(s.GetDIGDriverName(-1), "No Sound");
    EXPECT_STREQ(s.GetMDIDriverName(-1), "No Music");
    EXPECT_STREQ(s.GetDIGDriverName(0), "Sound Blaster 16") << "the last section comes first";
    EXPECT_STREQ(s.GetDIGDriverName(1), "No IO");
    EXPECT_STREQ(s.GetDIGDriverName(2), "Sound Blaster Pro");
    // The .NAME line replaces the device name held in the driver file.
    EXPECT_STREQ(s.GetDIGDriverName(3), "The 16");
    const MSSDriver* first16 = s.GetDIGDriver(3);
    EXPECT_EQ(first16->flags, u32{MSS_DIGITAL | MSS_HIGH_DMA_PAIRS});
    // .IOB takes its settings from BLASTER: A220 gives the port and H5 the 16-bit DMA channel.
    EXPECT_EQ(first16->default_io.port, 0x220);
    EXPECT_EQ(first16->default_io.dma_16_bit, 5);
    const char(*lines)[kSpecialLineLength] = nullptr;
    ASSERT_EQ(s.GetDIGDescription(3, &lines), 2);
    EXPECT_STREQ(lines[1], "two");
    // BLASTER has H5 here as well, but this section's keyword leaves the 16-bit channel unset.
    EXPECT_EQ(s.GetDIGDriver(2)->default_io.dma_16_bit, -1) << ".IOL";
    EXPECT_EQ(s.GetDIGDriver(0)->default_io.irq, -1) << ".IOA";
    // -2 is a different mark from the -1 of an unset IRQ, so the two must not be treated alike.
    EXPECT_EQ(s.GetDIGDriver(0)->default_io.port, -2) << ".IOA alone gives no port";
    EXPECT_EQ(s.GetMDIDriver(0)->default_io.port, 0x330) << ".IOD";

    s32 port, irq, low, high;
    EXPECT_EQ(s.GetDIGIOSettings(1, &port, &irq, &low, &high), 0) << ".ION needs no settings";
    EXPECT_EQ(s.ConfigDIGDriver(1, 0x220, 5, 1, 5), 0) << ".ION refuses manual configuration";
    ASSERT_EQ(s.GetDIGIOSettings(2, &port, &irq, &low, &high), 1);
    EXPECT_EQ(port, 0x220);
    // Manual settings are tried against the hardware before they are accepted. A refusal leaves
    // the selection as it was, at -1.
    EXPECT_EQ(s.ConfigDIGDriver(2, 0x240, 5, 1, 0), 0) << "no card at 240h";
    EXPECT_EQ(s.GetSelectedDIG(), -1);
    // The port is right this time, so the refusal comes from the IRQ alone.
    EXPECT_EQ(s.ConfigDIGDriver(2, 0x220, -5, 1, 0), 0) << "a negative setting";
    EXPECT_EQ(s.ConfigDIGDriver(2, 0x220, 5, 1, 0), 1);
    EXPECT_EQ(s.GetSelectedDIG(), 2);
}

TEST_F(SetupSound, DigIniAndMdiIniHoldTheChosenDriversAndArePreselectedNextTime) {
    driver("SB16.DIG", true, "Sound Blaster 16", 1);
    driver("MPU401.MDI", false, "General MIDI", 2, {{0x330, -1, -1, -1}});
    list("[SB16.DIG]\n.IOB\n[MPU401.MDI]\n.IOD\n");
    {
        // The inner block ends this installer before the second one starts, so what the second
        // knows can only come from the files.
        CSoundInstaller s;
        ASSERT_EQ(s.Init("ailen.lst", "C:\\SOUND\\"), 1);
        ASSERT_EQ(s.AutoConfigDIGDriver(0), 1);
        ASSERT_EQ(s.AutoConfigMDIDriver(0), 1);
        ASSERT_EQ(s.WriteDIGINI("C:\\SOUND\\"), 1);
        ASSERT_EQ(s.WriteMDIINI("C:\\SOUND\\"), 1);
    }
    // The whole file is compared, spacing and line ends included. The port is written in base 16
    // with an h, the other settings in decimal.
    EXPECT_EQ(read_host(drive_.host("SOUND/DIG.INI")),
              ";\r\n;Tarnwick Sound Config File for Miles Sound System V3.50E\r\n;\r\n\r\n"
              "DEVICE      Sound Blaster 16\r\nDRIVER      SB16.DIG\r\nIO_ADDR     220h\r\nIRQ         5\r\n"
              "DMA_8_BIT   1\r\nDMA_16_BIT  5\r\n");
    // A setting the driver does not have is written as -1; the line is not left out.
    EXPECT_NE(read_host(drive_.host("SOUND/MDI.INI")).find("IO_ADDR     330h\r\nIRQ         -1\r\n"),
              std::string::npos);
    // Next time the files preselect their drivers with their settings.
    write_host(drive_.host("SOUND/DIG.INI"),
               std::string("DEVICE      x\r\nDRIVER      sb16.dig\r\nIO_ADDR     "
                           "240h\r\nIRQ         7\r\nDMA_8_BIT   3\r\nDMA_16_BIT  6\r\n"));
    CSoundInstaller again;
    ASSERT_EQ(again.Init("ailen.lst", "C:\\SOUND\\"), 1);
    EXPECT_EQ(again.GetSelectedDIG(), 0);
    EXPECT_EQ(again.GetSelectedMDI(), 0);
    // 240h and 7 differ from BLASTER's 220h and 5, so these values come from the INI file. The
    // file names the driver in lower case and still matches.
    EXPECT_EQ(again.GetDIGDriver(0)->io.port, 0x240);
    EXPECT_EQ(again.GetDIGDriver(0)->io.irq, 7);
}

TEST_F(SetupSound, ADetectionThatFailsSelectsNothingAndTheIniGoes) {
    driver("AWE32.MDI", false, "AWE32", 3, {{0x620, -1, -1, -1}});
    list("[AWE32.MDI]\n.IOD\n");
    // This leftover names the only driver, which Init would preselect. The -1 below therefore
    // means that the failed detection cleared the selection.
    write_host(drive_.host("SOUND/MDI.INI"), std::string("DRIVER      AWE32.MDI\r\n"));
    CSoundInstaller s;
    ASSERT_EQ(s.Init("ailen.lst", "C:\\SOUND\\"), 1);
    EXPECT_EQ(s.AutoConfigMDIDriver(0), 0);
    EXPECT_EQ(s.GetSelectedMDI(), -1);
    // With nothing selected, writing means removing the old file, and that counts as success.
    EXPECT_EQ(s.WriteMDIINI("C:\\SOUND\\"), 1);
    EXPECT_FALSE(std::filesystem::exists(drive_.host("SOUND/MDI.INI")));
    EXPECT_EQ(s.AutoConfigMDIDriver(5), 0) << "no driver at that position";
}

TEST_F(SetupSound, AListOfMoreThan62DriversIsCut) {
    std::string text;
    for (int i = 0; i < 70; ++i) {
        char name[16];
        // Two digits keep the names distinct, D00 to D69, and within the eight characters of a DOS
        // name.
        std::snprintf(name, sizeof name, "D%02d.DIG", i);
        driver(name, true, name, 0);
        text += std::string("[") + name + "]\n.ION\n";
    }
    list(text);
    CSoundInstaller s;
    ASSERT_EQ(s.Init("ailen.lst", "C:\\SOUND\\"), 1);
    // The surplus is left out and Init still succeeds.
    EXPECT_EQ(s.GetNoDIGDrivers(), kMaxDrivers);
    EXPECT_EQ(s.GetNoMDIDrivers(), 0);
}

TEST_F(SetupSound, WithoutAListOnlyNoSoundIsOffered) {
    CSoundInstaller s;
    // No list is not an error: Init succeeds with both lists empty, and only later requests for a
    // driver fail.
    ASSERT_EQ(s.Init("ailen.lst", "C:\\SOUND\\"), 1);
    EXPECT_EQ(s.GetNoDIGDrivers(), 0);
    EXPECT_EQ(s.GetNoMDIDrivers(), 0);
    EXPECT_EQ(s.AutoConfigDIGDriver(0), 0);
    EXPECT_EQ(s.InstallSelectedDIGDriver(), 0);
}

// Copies a pattern step by step, as the copy window does a frame at a time.
FileCopyStatus copy_all(const char* target, const char* pattern, int* steps) {
    FileCopyStatus r;
    *steps = 0;
    do {
        // The arguments are the same on each call; tfc itself remembers the file and the position
        // it has reached.
        r = tfc.Copy(target, pattern);
        ++*steps;
    } while (r == FCS_MORE && *steps < 1000);
    return r;
}

TEST(SetupCopy, CopiesEveryFileOfAPatternABlockAStep) {
    Drive drive;
    // Two full blocks of 65536 bytes and 10 bytes over, so the last step copies a short block.
    write_host(drive.host("DISC/DATA/BIG.DAT"), std::string(65536 * 2 + 10, 'x'));
    write_host(drive.host("DISC/DATA/EMPTY.DAT"), std::string());
    write_host(drive.host("DISC/DATA/SUB/NOT.DAT"), std::string("no"));
    write_host(drive.host("DISC/GAME.EXE"), std::string("program"));
    ::chmod(drive.host("DISC/GAME.EXE").c_str(), 0755);
    // The doubled backslash is taken as one, and both missing folders are created.
    ASSERT_EQ(recur_create_dir("C:\\GAME\\\\DATA"), 1);
    EXPECT_TRUE(std::filesystem::is_directory(drive.host("GAME/DATA")));
    // tfc is shared by the whole program, so the running total is cleared before it is checked.
    tfc.total_copied = 0;
    int steps;
    EXPECT_EQ(copy_all("C:\\GAME\\DATA", "C:\\DISC\\DATA\\*.*", &steps), FCS_PATTERN_DONE);
    EXPECT_EQ(steps, 3 + 1 + 1) << "three blocks, the empty file, the end";
    EXPECT_EQ(tfc.total_copied, 65536u * 2 + 10);
    EXPECT_EQ(std::filesystem::file_size(drive.host("GAME/DATA/BIG.DAT")), 65536u * 2 + 10);
    EXPECT_TRUE(std::filesystem::exists(drive.host("GAME/DATA/EMPTY.DAT")));
    EXPECT_FALSE(std::filesystem::exists(drive.host("GAME/DATA/SUB"))) << "folders are not copied";
    EXPECT_EQ(copy_all("C:\\GAME", "C:\\DISC\\GAME.EXE", &steps), FCS_PATTERN_DONE);
    struct stat st {};
    ASSERT_EQ(::stat(drive.host("GAME/GAME.EXE").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR) << "the program stays executable";
    EXPECT_EQ(copy_all("C:\\GAME", "C:\\DISC\\NONE.*", &steps), FCS_NO_FILES);
    // Copying does not create the target folder; recur_create_dir has to come first.
    EXPECT_EQ(copy_all("C:\\NOWHERE", "C:\\DISC\\GAME.EXE", &steps), FCS_CANNOT_CREATE);

    // Stopped in the middle of a file, the partly written file goes.
    EXPECT_EQ(tfc.Copy("C:\\GAME", "C:\\DISC\\DATA\\BIG.DAT"), FCS_MORE);
    tfc.AbortCopy();
    EXPECT_FALSE(std::filesystem::exists(drive.host("GAME/BIG.DAT")));

    FileSizer sizer;
    // Here 0 means success and 1 that no file matched, the reverse of most calls in these tests.
    EXPECT_EQ(sizer.SizeFiles("C:\\DISC\\DATA\\*.*"), 0);
    // The 2 bytes of SUB\NOT.DAT are missing from the sum, so the sizer leaves out subfolders just
    // as the copier does.
    EXPECT_EQ(sizer.total, 65536u * 2 + 10);
    EXPECT_EQ(sizer.SizeFiles("C:\\DISC\\NONE.*"), 1);
}

TEST(SetupCopy, SourcesExpandByLanguage) {
    char out[kPathSize];
    // A source of one special character stands for a file or pattern that depends on the language;
    // a plain source passes through unchanged. Language 0 falls back to English.
    const struct {
        const char* source;
        s32 language;
        const char* expanded;
    } cases[] = {
        {"?", 1, "sound\\speech\\english\\speech.dat"},
        {"$", 3, "sound\\atlas\\german\\*.wav"},
        {"&", 8, "data\\dutch\\text.dat"},
        {"&", 0, "data\\english\\text.dat"},
        {"data\\*.*", 2, "data\\*.*"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(copy_source_expand(c.source, c.language, out, sizeof out), 1) << c.source;
        EXPECT_STREQ(out, c.expanded) << c.source << " in language " << c.language;
    }
    // Every list ends, and the smaller ones still copy the game program.
    for (const CopyFiles* list : {full_install, standard_install, minimum_install}) {
        bool program = false;
        // A source beginning with '!' ends a list. The loop has no other bound, so a list without
        // it would be read past its end.
        for (const CopyFiles* e = list; e->source[0] != '!'; ++e)
            program |= std::string(e->source) == "vorlak.exe";
        EXPECT_TRUE(program);
    }
}

} // namespace
