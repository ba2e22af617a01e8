// Log records, the error log and the platform calls of the main loop. In this
// configuration a log line is formatted but not written anywhere.
#pragma once

#include "base/types.h"

struct ZkLog {
    char file_name[145];
    char prefix[33];
    u32 mode;
    u32 active;
    u32 written;
    u32 suspended;
};

extern ZkLog error_log;
extern u32 error_log_initialised;

int ZtLogSetup(ZkLog* log, const char* file_name, u32 mode);
int ZtLog(ZkLog* log, const char* text);
int ZtLogClose(ZkLog* log);
int ZtLogSetPrefix(ZkLog* log, const char* prefix);
int ZtLogDelete(ZkLog* log);
int ZtLogSuspend(ZkLog* log);
int ZtLogRestart(ZkLog* log);

int ZtErrorLogSetup(const char* directory, const char* file_name, u8 flag);
int ZtErrorLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ZtErrorLogReset();

// The last line given to ZtErrorLog, for tests and the debugger (nothing is written).
const char* ZtErrorLogLastLine();

int ZtWindowsControl();
void ZtDebugString(const char* format, ...) __attribute__((format(printf, 1, 2)));
int ZtAssertMessage(const char* message, const char* source_file, u32 line);

// The screen library installs the on-screen form of the assertion prompt; without it the
// prompt goes to the console. It returns the answer key ('k' or 'c').
using ZtAssertScreenPrompt = int (*)(const char* message, const char* source_file, u32 line);
void ZtAssertSetScreenPrompt(ZtAssertScreenPrompt prompt);
