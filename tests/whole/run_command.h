// Runs a shell command line of a whole-program test (a program started headless in its
// folder) and gives back how it ended and what it wrote on its standard output.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace whole_test {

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
