#include "library/general/log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
    EXPECT_EQ(ZtLogSetPrefix(&log, std::string(33, 'p').c_str()), -1);
    EXPECT_EQ(ZtLogSetPrefix(&log, std::string(32, 'p').c_str()), 1);
    EXPECT_EQ(ZtLogSetPrefix(&log, nullptr), 1);
    EXPECT_STREQ(log.prefix, "");
    EXPECT_EQ(ZtLogSuspend(&log), 1);
    EXPECT_EQ(log.suspended, 1u);
    EXPECT_EQ(ZtLogRestart(&log), 1);
    EXPECT_EQ(ZtLog(&log, "line"), -1);
    EXPECT_EQ(ZtLogClose(&log), 1);
    EXPECT_EQ(log.active, 0u);
}

TEST(ErrorLog, OnceOnlyAndFormatsTheLine) {
    EXPECT_EQ(ZtErrorLog("before %d", 1), -1);
    ASSERT_EQ(ZtErrorLogSetup(nullptr, nullptr, 0), 1);
    EXPECT_STREQ(error_log.file_name, "ERROR.LOG");
    EXPECT_STREQ(error_log.prefix, "Error: ");
    EXPECT_EQ(error_log.mode, 0x36u);
    EXPECT_EQ(ZtErrorLogSetup(nullptr, nullptr, 1), -1);
    EXPECT_EQ(ZtErrorLog("PhysicalMemory %d", 32), -1);
    EXPECT_STREQ(ZtErrorLogLastLine(), "PhysicalMemory 32\n");
    EXPECT_EQ(ZtErrorLogReset(), 1);
    EXPECT_EQ(ZtErrorLogReset(), -1);
    EXPECT_EQ(ZtErrorLogSetup("SAVE", "X.LOG", 1), 1);
    EXPECT_STREQ(error_log.file_name, "SAVE\\X.LOG");
    EXPECT_EQ(error_log.mode, 0x35u);
    ZtErrorLogReset();
}

} // namespace
