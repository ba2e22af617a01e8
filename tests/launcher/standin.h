// Reading back what the stand-in programs recorded (tests/launcher/standin.cpp).
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace launcher_test {

struct StandinStart {
    std::string program; // host path of the stand-in's file
    std::string cwd;     // host folder it ran in
    std::vector<std::string> args;
};

// The starts recorded in the file, in order (none when it does not exist).
inline std::vector<StandinStart> standin_starts(const std::string& record) {
    std::vector<StandinStart> out;
    std::ifstream f(record);
    std::string line;
    while (std::getline(f, line)) {
        if (line == "start") {
            out.emplace_back();
        } else if (!out.empty() && line.rfind("program=", 0) == 0) {
            out.back().program = line.substr(8);
        } else if (!out.empty() && line.rfind("cwd=", 0) == 0) {
            out.back().cwd = line.substr(4);
        } else if (!out.empty() && line.rfind("arg=", 0) == 0) {
            out.back().args.push_back(line.substr(4));
        }
    }
    return out;
}

} // namespace launcher_test
