/*
 * These tests run the log functions through their result codes, 1 for success and -1 for refusal,
 * and through the fields those calls leave in the record. The Log tests each use a record of their
 * own, which must be set up before the other calls accept it. The ErrorLog tests work on the one
 * shared error_log, so each resets it at its end for the next. The path test also moves the
 * process to a temporary directory and puts the old one back.
 */
#include "library/general/log.h"

#include "library/dos/files.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The current directory as the path of the error log begins with it.
std::string current() {
    // A failed call gives "?", so the path comparison fails instead of reading an unfilled buffer.
    char directory[260];
    return ZtDirectoryCurrent(directory, sizeof directory) == 1 ? directory : "?";
}

// The modes 0x34 and 0x37 are refused here, while 1, 2, 0x35 and 0x36 are accepted across these
// tests. A name may have 144 characters; 145 is one too many. A refused setup leaves the record
// inactive.
TEST(Log, SetupRefusesBadModesAndLongNames) {
    ZkLog log;
    EXPECT_EQ(ZtLogSetup(&log, "A.LOG", 0x34), -1);
    EXPECT_EQ(log.active, 0u);
    EXPECT_EQ(ZtLogSetup(&log, "A.LOG", 0x37), -1);
    EXPECT_EQ(ZtLogSetup(&log, std::string(145, 'x').c_str(), 1), -1);
    EXPECT_EQ(log.active, 0u);
    EXPECT_EQ(ZtLogSetup(&log, std::string(144, 'x').c_str(), 0x36), 1);
    EXPECT_EQ(log.active, 1u);
    EXPECT_EQ(log.mode, 0x36u);
}

TEST(Log, OperationsOnAnInactiveRecordFail) {
    ZkLog log{};
    EXPECT_EQ(ZtLogClose(&log), -1);
    EXPECT_EQ(ZtLogSetPrefix(&log, "x"), -1);
    EXPECT_EQ(ZtLogSuspend(&log), -1);
    EXPECT_EQ(ZtLogRestart(&log), -1);
    EXPECT_EQ(ZtLogDelete(&log), -1);
}

TEST(Log, PrefixSuspendAndWritesNothing) {
    ZkLog log;
    ASSERT_EQ(ZtLogSetup(&log, "B.LOG", 2), 1);
    // The prefix holds at most 32 characters. A null prefix is accepted and empties the one set
    // before.
    EXPECT_EQ(ZtLogSetPrefix(&log, std::string(33, 'p').c_str()), -1);
    EXPECT_EQ(ZtLogSetPrefix(&log, std::string(32, 'p').c_str()), 1);
    EXPECT_EQ(ZtLogSetPrefix(&log, nullptr), 1);
    EXPECT_STREQ(log.prefix, "");
    EXPECT_EQ(ZtLogSuspend(&log), 1);
    EXPECT_EQ(log.suspended, 1u);
    EXPECT_EQ(ZtLogRestart(&log), 1);
    // The record is active and no longer suspended here, yet in mode 2 a line still gives -1.
    EXPECT_EQ(ZtLog(&log, "line"), -1);
    EXPECT_EQ(ZtLogClose(&log), 1);
    EXPECT_EQ(log.active, 0u);
}

// Setup succeeds once and is then refused until a reset; a second reset in a row is refused too.
// The last argument picks the mode: 0 gives 0x36 and 1 gives 0x35.
TEST(ErrorLog, OnceOnlyAndFormatsTheLine) {
    EXPECT_EQ(ZtErrorLog("before %d", 1), -1);
    ASSERT_EQ(ZtErrorLogSetup(nullptr, nullptr, 0), 1);
    EXPECT_STREQ(error_log.file_name, (current() + "\\ERROR.LOG").c_str());
    EXPECT_STREQ(error_log.prefix, "Error: ");
    EXPECT_EQ(error_log.mode, 0x36u);
    EXPECT_EQ(ZtErrorLogSetup(nullptr, nullptr, 1), -1);
    // The result is -1, but the line has been formatted and kept, with a newline added and without
    // the prefix.
    EXPECT_EQ(ZtErrorLog("PhysicalMemory %d", 32), -1);
    EXPECT_STREQ(ZtErrorLogLastLine(), "PhysicalMemory 32\n");
    EXPECT_EQ(ZtErrorLogReset(), 1);
    EXPECT_EQ(ZtErrorLogReset(), -1);
    EXPECT_EQ(ZtErrorLogSetup("SAVE", "X.LOG", 1), 1);
    EXPECT_STREQ(error_log.file_name, (current() + "\\SAVE\\X.LOG").c_str());
    EXPECT_EQ(error_log.mode, 0x35u);
    ZtErrorLogReset();
}

// The path is built from the current directory: in a directory of drive C, and at the
// root (a single backslash); one longer than the record's 144 characters is refused.
TEST(ErrorLog, PathStartsAtTheCurrentDirectory) {
    const fs::path saved = fs::current_path();
    char name[] = "/tmp/vorlak-errorlog-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    // Resolving symbolic links gives the root the same form as the working directory that the
    // system reports.
    const fs::path root = fs::canonical(name);
    fs::create_directories(root / "C" / "GAMES" / "VORLAK");
    setenv("VORLAK_ROOT", root.c_str(), 1);
    const fs::path deep = root / "C" / "GAMES" / "VORLAK";
    struct Case {
        fs::path cwd;
        const char* directory;
        std::string file;
        std::string path; // empty: refused
    } cases[] = {
        {deep, nullptr, "ERROR.LOG", "\\GAMES\\VORLAK\\ERROR.LOG"},
        {deep, "SAVE\\", "E.LOG", "\\GAMES\\VORLAK\\SAVE\\E.LOG"},
        {root / "C", nullptr, "ERROR.LOG", "\\ERROR.LOG"},
        {root / "C", nullptr, std::string(143, 'x'), "\\" + std::string(143, 'x')}, // 144: fits
        {root / "C", nullptr, std::string(144, 'x'), ""},
    };
    // Each round changes directory first, then resets the file layer and the error log, since
    // setup is refused while an earlier one stands. At the root, the backslash and 143 characters
    // make 144; one more makes 145 and is refused.
    for (const Case& c : cases) {
        fs::current_path(c.cwd);
        platform::files_reset();
        ZtErrorLogReset();
        const int result = ZtErrorLogSetup(c.directory, c.file.c_str(), 0);
        if (c.path.empty()) {
            EXPECT_EQ(result, -1) << c.file.size() << " characters";
            EXPECT_EQ(ZtErrorLog("x"), -1) << c.file.size() << " characters";
        } else {
            EXPECT_EQ(result, 1) << c.path;
            EXPECT_STREQ(error_log.file_name, c.path.c_str());
        }
    }
    ZtErrorLogReset();
    // The process must leave the temporary tree before it is removed.
    fs::current_path(saved);
    unsetenv("VORLAK_ROOT");
    platform::files_reset();
    fs::remove_all(root);
}

} // namespace
