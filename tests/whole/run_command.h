// Runs a shell command line of a whole-program test (a program started headless in its
// folder) and gives back how it ended and what it wrote on its standard output.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace whole_test {

// Under the address sanitizer the program plays a turn some fifty times slower; the long
// runs play fewer turns there (what they show of the rules needs the whole run only in the
// optimised build).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

struct Outcome {
    int exit_code; // -1 when it did not start or did not exit
    std::string output;
};

inline Outcome run_command(const std::string& command) {
    Outcome r{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 512> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace whole_test
