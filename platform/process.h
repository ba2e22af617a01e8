// Starting programs, without a shell.
//
// A program is named by its DOS name (platform/files.h): the drive map turns it into a host
// file, which must exist as a regular, executable file inside its drive's folder. It runs
// with the arguments given, each handed over exactly as it stands (nothing in them is ever
// read as a command), in the host folder of the current DOS directory, with this process's
// environment; the platform settings that name host paths (VORLAK_ROOT, VORLAK_REGISTRY,
// VORLAK_INPUT, VORLAK_SCREENSHOTS, VORLAK_REPORTS) are handed on as absolute paths, so that
// the program finds the same drives from its own folder.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Splits a command line into words: words are separated by blanks (space, tab); a double
// quote starts or ends a quoted stretch, in which blanks belong to the word; the quotes
// themselves are dropped. False (and no words) when a quote is left open or there is no
// word at all.
bool process_split_command(const std::string& line, std::vector<std::string>* words);

// Starts the program and does not wait for it. args are its whole argument list, the first
// being the name it is started by (an empty list hands over the DOS name alone). False,
// with the reason in `error`, when the name is refused, the file is missing or not an
// executable file, or the start fails.
bool process_start(const std::string& dos_program, const std::vector<std::string>& args, std::string* error);

// Replaces this process by the program (as process_start; on success it does not return,
// and the process ends with the program's exit code). False with the reason on failure.
bool process_replace(const std::string& dos_program, const std::vector<std::string>& args, std::string* error);

// The full DOS name of the running program's file ("D:\VLSPLASH2.EXE"); false when the file
// lies on no drive.
bool process_own_name(std::string* dos_name);
// The host path of the running program's file ("" when it cannot be told).
std::string process_own_host_path();

} // namespace platform
