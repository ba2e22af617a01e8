// An installed tree for the game-core tests: the slab set, the data tables and a built-in
// level, made from data/ by the data builder's own level code.
#pragma once

#include "game/core/inits.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "platform/files.h"
#include "tools/mkdata/levels_build.h"

#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace installed_tree {

namespace fs = std::filesystem;

inline void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file of the repository's data/ folder, whole.
inline std::string source(const std::string& name) {
    std::ifstream in(std::string(VORLAK_SOURCE_DIR) + "/data/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes root/C/VORLAK: DATA with the cubes, texture animations, slab set and creature.txt,
// and LEVELS with the files of data/levels/<level>.lvl (and its script <level>.txt when
// asked). Returns "" or the level's error.
inline std::string write(const fs::path& root, const std::string& level_name, bool with_script) {
    const fs::path installed = root / "C" / "VORLAK";
    const fs::path data = installed / "DATA";
    const levels_build::SlabSetFiles set = levels_build::slab_set_files();
    write_bytes(data / "Cube.dat", levels_build::cube_file());
    write_bytes(data / "tmapanim.dat", levels_build::texture_animation_file());
    write_bytes(data / "SLABS.CLM", set.clm);
    write_bytes(data / "SLABS.DAT", set.dat);
    write_bytes(data / "SLABS.TNG", set.tng);
    const std::string tables = source("creature.txt");
    write_bytes(data / "creature.txt", std::vector<uint8_t>(tables.begin(), tables.end()));
    const levels_build::Level level = levels_build::parse_level(source("levels/" + level_name + ".lvl"));
    if (!level.error.empty()) return level.error;
    for (const auto& [ext, bytes] : levels_build::level_files(level))
        write_bytes(installed / "LEVELS" / levels_build::level_file_name(level.number, ext), bytes);
    if (with_script) {
        const std::string script = source("levels/" + level_name + ".txt");
        write_bytes(installed / "LEVELS" / levels_build::level_file_name(level.number, "txt"),
                    std::vector<uint8_t>(script.begin(), script.end()));
    }
    return "";
}

// Makes a written tree the game's machine: the current folder is the installed game,
// VORLAK_ROOT its drives, the install path and program folder C:\VORLAK, and the one-time
// data set-up done. Returns the folder to go back to with leave.
inline fs::path enter(const fs::path& root) {
    const fs::path back = fs::current_path();
    fs::current_path(root / "C" / "VORLAK");
    ::setenv("VORLAK_ROOT", root.c_str(), 1);
    platform::files_reset();
    std::strcpy(install_path, "C:\\VORLAK");
    std::strcpy(program_directory, "C:\\VORLAK");
    init_game_data_once();
    return back;
}

inline void leave(const fs::path& back, const fs::path& root) {
    fs::current_path(back);
    ::unsetenv("VORLAK_ROOT");
    platform::files_reset();
    fs::remove_all(root);
}

} // namespace installed_tree
