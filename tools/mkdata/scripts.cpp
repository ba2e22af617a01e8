// The built-in level scripts: every data/levels/levelNN.txt becomes LEVELS\map%05d.txt of
// level NN, with DOS line ends (the script parser reads lines ending in a carriage return
// and a line feed).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/mkdata/levels_build.h"
#include "tools/mkdata/mkdata.h"

namespace mkdata {
namespace {

// The level number of a script source named "level<digits>.txt", or 0.
int script_level_number(const std::filesystem::path& path) {
    if (path.extension() != ".txt") return 0;
    const std::string stem = path.stem().string();
    if (stem.size() <= 5 || stem.compare(0, 5, "level") != 0) return 0;
    int number = 0;
    for (size_t i = 5; i < stem.size(); ++i) {
        if (stem[i] < '0' || stem[i] > '9' || number > 255) return 0;
        number = number * 10 + (stem[i] - '0');
    }
    return number;
}

std::string scripts_dos_lines(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool write_scripts(const Context& ctx) {
    const auto levels = ctx.installed / "LEVELS";
    std::vector<std::filesystem::path> sources;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ctx.sources / "levels", ec))
        if (script_level_number(entry.path()) > 0) sources.push_back(entry.path());
    if (ec || sources.empty()) {
        std::fprintf(stderr, "mkdata: no level scripts in %s\n", (ctx.sources / "levels").c_str());
        return false;
    }
    std::sort(sources.begin(), sources.end());
    for (const auto& path : sources) {
        const int level = script_level_number(path);
        if (level < 1 || level > 255) {
            std::fprintf(stderr, "mkdata: %s: level number outside 1..255\n", path.c_str());
            return false;
        }
        const std::string text = read_source(ctx, "levels/" + path.filename().string());
        // The game refuses a script of 65,535 bytes or more.
        const std::string out = scripts_dos_lines(text);
        if (text.empty() || out.size() >= 65535) {
            std::fprintf(stderr, "mkdata: %s: empty or too long\n", path.c_str());
            return false;
        }
        if (!write_text(levels / levels_build::level_file_name(level, "txt"), out)) return false;
    }
    return true;
}

MKDATA_WRITER("scripts", write_scripts);

} // namespace
} // namespace mkdata
