/*
 * Turns the program's own DOS path into the installer's path and hands the process over to it.
 * stub_plan only does the string work and writes nothing but its result; stub_main then changes
 * the directory, then the drive, and last replaces the process.
 */
#include "launcher/stub.h"

#include "platform/files.h"
#include "platform/process.h"

#include <cstdio>
#include <cstring>

namespace launcher {
namespace {
constexpr const char kSetupFolder[] = "\\VORLAK\\DOSSETUP";
constexpr const char kSetupProgram[] = "\\setup.exe";
} // namespace

bool stub_plan(const char* own_name, StubPlan* plan) {
    if (!own_name) return false;
    const size_t length = std::strlen(own_name);
    if (length >= kStubBufferSize) return false;
    StubPlan p;
    std::string buffer(own_name, length);
    const size_t slash = buffer.rfind('\\');
    if (slash != std::string::npos) {
        // slash is also the length that is kept, and folder and program add 16 and 10 characters:
        // a backslash at 231 gives 257 and passes, with one byte left for the terminator.
        if (slash + sizeof kSetupFolder - 1 + sizeof kSetupProgram - 1 >= kStubBufferSize) return false;
        buffer.resize(slash);
        buffer += kSetupFolder;
        p.change_directory = true;
        p.directory = buffer;
    } else if (length + sizeof kSetupProgram - 1 >= kStubBufferSize) {
        return false;
    }
    if (length >= 2 && own_name[1] == ':') {
        // Clearing bit 5 folds lower case to upper: 'd' gives 'D' and so drive 3.
        const char letter = static_cast<char>(own_name[0] & ~0x20);
        if (letter >= 'A' && letter <= 'Z') p.drive = letter - 'A';
    }
    buffer += kSetupProgram;
    p.program = buffer;
    *plan = std::move(p);
    return true;
}

int stub_main(const char* own_name) {
    StubPlan plan;
    if (!stub_plan(own_name, &plan)) {
        std::fprintf(stderr, "VLSPLASH2: the program's own path is too long\n");
        return 1;
    }
    // A folder or drive that is missing changes nothing; the start then fails below.
    if (plan.change_directory) platform::directory_change(plan.directory.c_str());
    if (plan.drive >= 0) platform::drive_set(plan.drive);
    // Text still in the buffer would be lost once the process is replaced.
    std::fflush(stdout);
    std::string error;
    platform::process_replace(plan.program, {plan.program}, &error);
    std::printf("Running \"%s\"\n", plan.program.c_str());
    return 0;
}

} // namespace launcher
