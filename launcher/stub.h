// The launcher's DOS stub: what VLSPLASH2 does when it is started under DOS (the platform
// setting VORLAK_SYSTEM=dos). From its own full name it finds the disc's installer folder,
// VORLAK\DOSSETUP below its own folder, makes that folder and its drive current and
// replaces itself by the installer, setup.exe there, started with its own path as its only
// argument. When the installer cannot be started it prints
//   Running "<path>"
// with a line feed and ends with exit code 0.
//
// Its own name goes into a buffer of 258 bytes, to which the folder and the program name
// are appended: a name that would not fit with them is refused (a message, exit code 1).
#pragma once

#include <string>

namespace launcher {

constexpr size_t kStubBufferSize = 258;

// Where the stub changes to and what it runs, worked out from its own name.
struct StubPlan {
    bool change_directory = false; // the name holds a backslash
    std::string directory;         // then "<own folder>\VORLAK\DOSSETUP"
    int drive = -1;                // 0 = A ..., -1 when the name starts with no drive letter
    std::string program;           // the installer's path, also its one argument
};
// False when the name (with what is appended to it) does not fit the buffer.
bool stub_plan(const char* own_name, StubPlan* plan);

// The stub's main: returns the exit code when the installer could not replace it.
int stub_main(const char* own_name);

} // namespace launcher
