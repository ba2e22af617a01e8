/*
 * Keeps log records in memory, formats error lines and supplies the loop step and the assertion
 * prompt. ZtLogSetup must accept a record first: the calls that change a record return -1 while
 * active is 0, and ZtLogClose zeroes it again. The error log is one shared record behind
 * error_log_initialised; ZtErrorLog leaves its text in last_error_line, where ZtErrorLogLastLine
 * finds it. Assertions go to screen_prompt if one is set, otherwise to the console.
 */
#include "library/general/log.h"

#include "platform/pump.h"

#include "library/dos/files.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

ZkLog error_log;
u32 error_log_initialised = 0;

namespace {
// Room for the 511 characters that fit in ZtErrorLog's line, the added newline and the terminator.
char last_error_line[514];
ZtAssertScreenPrompt screen_prompt = nullptr;
} // namespace

int ZtLogSetup(ZkLog* log, const char* file_name, u32 mode) {
    // Zeroing comes before the checks, so a refused setup leaves the record inactive.
    std::memset(log, 0, sizeof(*log));
    const u32 kind = mode & 3;
    // The low two bits must be 1 or 2; ZtErrorLogSetup's 0x35 gives 1 and its 0x36 gives 2.
    if (kind == 0 || kind == 3) return -1;
    if (!file_name || std::strlen(file_name) > 144) return -1;
    std::strcpy(log->file_name, file_name);
    log->mode = mode;
    log->active = 1;
    return 1;
}

int ZtLog(ZkLog*, const char*) {
    return -1;
}

int ZtLogClose(ZkLog* log) {
    if (!log->active) return -1;
    std::memset(log, 0, sizeof(*log));
    return 1;
}

int ZtLogSetPrefix(ZkLog* log, const char* prefix) {
    if (!log->active) return -1;
    if (!prefix) {
        log->prefix[0] = '\0';
        return 1;
    }
    if (std::strlen(prefix) > 32) return -1;
    std::strcpy(log->prefix, prefix);
    return 1;
}

int ZtLogDelete(ZkLog* log) {
    if (!log->active) return -1;
    if (ZtFileDelete(log->file_name) != 1) return -1;
    log->written = 0;
    return 1;
}

int ZtLogSuspend(ZkLog* log) {
    if (!log->active) return -1;
    log->suspended = 1;
    return 1;
}

int ZtLogRestart(ZkLog* log) {
    if (!log->active) return -1;
    log->suspended = 0;
    return 1;
}

int ZtErrorLogSetup(const char* directory, const char* file_name, u8 flag) {
    if (error_log_initialised) return -1;
    // The path starts at the current directory (of the current drive; no drive letter)
    // and holds at most the 144 characters of the record's name.
    char path[sizeof error_log.file_name];
    if (ZtFileMakeFullPath(1, directory, file_name ? file_name : "ERROR.LOG", path, sizeof path) != 1)
        return -1;
    if (ZtLogSetup(&error_log, path, flag ? 0x35 : 0x36) != 1) return -1;
    ZtLogSetPrefix(&error_log, "Error: ");
    // Set last, so a path or setup that fails leaves the error log free for another try.
    error_log_initialised = 1;
    return 1;
}

int ZtErrorLog(const char* format, ...) {
    if (!error_log_initialised) return -1;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::snprintf(last_error_line, sizeof last_error_line, "%s\n", line);
    // ZtLog returns -1, so the result is -1 here too; the kept line is what shows the call worked.
    return ZtLog(&error_log, last_error_line);
}

int ZtErrorLogReset() {
    if (!error_log_initialised) return -1;
    ZtLogClose(&error_log);
    error_log_initialised = 0;
    return 1;
}

const char* ZtErrorLogLastLine() {
    return last_error_line;
}

// The step of the platform once per pass of a loop: window, keys and mouse are taken in
// and interrupt-time work is delivered. 0 once the window has been closed.
int ZtWindowsControl() {
    return platform::pump_step() ? 1 : 0;
}

void ZtDebugString(const char*, ...) {}

void ZtAssertSetScreenPrompt(ZtAssertScreenPrompt prompt) {
    screen_prompt = prompt;
}

int ZtAssertMessage(const char* message, const char* source_file, u32 line) {
    int answer = 0;
    if (screen_prompt) {
        answer = screen_prompt(message, source_file, line);
    } else {
        std::printf("\nWarning a library assertion occured:\n\n%s\n\nIn   : %s\nline : %u", message,
                    source_file, line);
        std::printf("\n\nEnter 'K' to Kill the Application or 'C' to Continue : ");
        std::fflush(stdout);
        for (;;) {
            const int c = std::getchar();
            if (c == EOF) {
                // End of input counts as 'k'; otherwise a closed console would keep this loop
                // turning for ever.
                answer = 'k';
                break;
            }
            const int lower = std::tolower(c);
            if (lower == 'k' || lower == 'c') {
                answer = lower;
                break;
            }
        }
    }
    // Only lower-case 'k' exits, so a screen prompt has to return it in that form; other answers
    // continue.
    if (answer == 'k') std::exit(1);
    return 0;
}
