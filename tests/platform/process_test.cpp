// Starting programs: command lines split into words, and the names that are refused before
// anything starts. (Programs that really start are tested with the launcher's stand-in, in
// tests/launcher.)
#include "platform/files.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(ProcessCommandLine, SplitsIntoWordsWithQuotedStretches) {
    struct Case {
        const char* line;
        bool ok;
        std::vector<std::string> words;
    } cases[] = {
        {"C:\\VORLAK95\\UNINST.EXE", true, {"C:\\VORLAK95\\UNINST.EXE"}},
        {"  C:\\U.EXE   -a\t-b  ", true, {"C:\\U.EXE", "-a", "-b"}},
        {"\"C:\\Program Files\\V\\unins000.exe\" /SILENT", true, {"C:\\Program Files\\V\\unins000.exe", "/SILENT"}},
        {"C:\\U.EXE -f\"C:\\V 95\\un.log\"", true, {"C:\\U.EXE", "-fC:\\V 95\\un.log"}},
        {"C:\\U.EXE \"\"", true, {"C:\\U.EXE", ""}},
        {"C:\\U.EXE; rm -rf / | cat > x", true, {"C:\\U.EXE;", "rm", "-rf", "/", "|", "cat", ">", "x"}},
        {"C:\\U.EXE \"open", false, {}},
        {"", false, {}},
        {"   \t ", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words;
        EXPECT_EQ(platform::process_split_command(c.line, &words), c.ok) << c.line;
        // After a failure only the answer counts; what is left in words is not checked.
        if (c.ok) {
            EXPECT_EQ(words, c.words) << c.line;
        }
    }
}

class ProcessRefusal : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps test programs that run at the same time out of each
        // other's folders.
        root_ = fs::temp_directory_path() / ("vorlak-process-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "C" / "GAME");
        fs::create_directories(root_ / "outside");
        std::ofstream(root_ / "C" / "GAME" / "DATA.TXT") << "not a program";
        std::ofstream(root_ / "outside" / "TOOL.EXE") << "#!/bin/sh\n";
        // TOOL.EXE is made executable so that its refusal can only be due to the link that leads
        // out of drive C, not to its permissions.
        fs::permissions(root_ / "outside" / "TOOL.EXE", fs::perms::owner_all);
        fs::create_directory_symlink(root_ / "outside", root_ / "C" / "LINK");
        ::setenv("VORLAK_ROOT", root_.c_str(), 1);
        platform::files_reset();
    }
    void TearDown() override {
        ::unsetenv("VORLAK_ROOT");
        // The file layer is reset after each change of VORLAK_ROOT, so that no later test works
        // with this root.
        platform::files_reset();
        fs::remove_all(root_);
    }
    fs::path root_;
};

TEST_F(ProcessRefusal, OnlyAnExecutableFileOnADriveStarts) {
    struct Case {
        const char* program;
        const char* why;
    } cases[] = {
        {"C:\\GAME\\MISSING.EXE", "C:\\GAME\\MISSING.EXE does not exist"},
        {"C:\\GAME", "C:\\GAME is not a program"},
        {"C:\\GAME\\DATA.TXT", "C:\\GAME\\DATA.TXT is not a program"},
        {"C:\\LINK\\TOOL.EXE", "the name C:\\LINK\\TOOL.EXE is refused"}, // a link out of the drive
        {"C:\\GAME\\A*.EXE", "the name C:\\GAME\\A*.EXE is refused"},
        {"Q:\\SETUP.EXE", "the name Q:\\SETUP.EXE is refused"}, // a drive with no folder
        {"", "no program named"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(platform::process_start(c.program, {c.program}, &error)) << c.program;
        EXPECT_EQ(error, c.why) << c.program;
        // Cleared so that the second message must come from process_replace, which has to refuse
        // the same names for the same reasons as process_start.
        error.clear();
        EXPECT_FALSE(platform::process_replace(c.program, {c.program}, &error)) << c.program;
        EXPECT_EQ(error, c.why) << c.program;
    }
}

TEST_F(ProcessRefusal, TheRunningProgramKnowsItsOwnFile) {
    // On Linux /proc/self/exe is a link to the running program's file; canonical follows it to the
    // real path.
    EXPECT_EQ(platform::process_own_host_path(), fs::canonical("/proc/self/exe").string());
    std::string name;
    // The test program lies on no drive of this root.
    EXPECT_FALSE(platform::process_own_name(&name));
}

} // namespace
