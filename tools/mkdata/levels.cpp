// The built-in levels: every text map data/levels/*.lvl becomes the files of its level in
// LEVELS, and data/levels/LEVELS.TXT (the multiplayer level names) is copied with DOS line
// ends.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "tools/mkdata/levels_build.h"
#include "tools/mkdata/mkdata.h"

namespace mkdata {
namespace {

// Existing carriage returns are dropped and one is put before each newline, so sources with either
// line end give the same result: both "a\n" and "a\r\n" become "a\r\n".
std::string levels_dos_lines(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool write_levels(const Context& ctx) {
    const auto levels = ctx.installed / "LEVELS";
    std::vector<std::filesystem::path> sources;
    std::error_code ec;
    // With the error code passed in, a folder that can't be opened gives an empty loop rather than
    // an exception; the check below then reports it.
    for (const auto& entry : std::filesystem::directory_iterator(ctx.sources / "levels", ec))
        if (entry.path().extension() == ".lvl") sources.push_back(entry.path());
    if (ec || sources.empty()) {
        std::fprintf(stderr, "mkdata: no level sources in %s\n", (ctx.sources / "levels").c_str());
        return false;
    }
    // Directory order is unspecified; sorting makes the first bad source reported the same on each
    // run.
    std::sort(sources.begin(), sources.end());
    for (const auto& path : sources) {
        const std::string text = read_source(ctx, "levels/" + path.filename().string());
        const levels_build::Level level = levels_build::parse_level(text);
        // A source with no level line keeps number 0 and is caught here; level_files itself never
        // looks at the error text.
        if (!level.error.empty() || level.number < 1 || level.number > 255) {
            std::fprintf(stderr, "mkdata: %s: %s\n", path.c_str(),
                         level.error.empty() ? "level number outside 1..255" : level.error.c_str());
            return false;
        }
        for (const auto& [ext, bytes] : levels_build::level_files(level))
            if (!write_file(levels / levels_build::level_file_name(level.number, ext), bytes)) return false;
    }
    // Read last, so an empty name list fails the run after the level files are written.
    const std::string names = read_source(ctx, "levels/LEVELS.TXT");
    if (names.empty()) return false;
    return write_text(levels / "LEVELS.TXT", levels_dos_lines(names));
}

MKDATA_WRITER("levels", write_levels);

} // namespace
} // namespace mkdata
