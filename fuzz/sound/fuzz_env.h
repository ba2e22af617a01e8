// The environment of the sound harnesses: a temporary drive tree ROOT/C/SOUND (files are
// named by absolute DOS paths, C:\SOUND\..., so the host's current folder, where libFuzzer
// keeps its files, stays as it is), headless audio, no SoundFont, the virtual clock. Made
// once per process and removed at exit.
#pragma once

#include "base/types.h"
#include "platform/clock.h"
#include "platform/files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace sound_fuzz {

namespace fs = std::filesystem;

inline fs::path& root() {
    static fs::path r;
    return r;
}

inline void remove_root() {
    std::error_code ec;
    if (!root().empty()) fs::remove_all(root(), ec);
}

// No descriptor of the process names a file of the temporary tree once an input is done.
inline void check_no_file_left_open() {
    std::error_code ec;
    const std::string tree = root().string();
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        const fs::path target = fs::read_symlink(entry.path(), ec);
        if (!ec && target.string().compare(0, tree.size(), tree) == 0) {
            std::fprintf(stderr, "file left open: %s\n", target.c_str());
            std::abort();
        }
    }
}

inline void make_environment() {
    char name[] = "/tmp/vorlak-fuzz-sound-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    root() = name;
    fs::create_directories(root() / "C" / "SOUND");
    setenv("VORLAK_ROOT", root().c_str(), 1);
    setenv("VORLAK_AUDIO", "headless", 1);
    setenv("VORLAK_VIDEO", "headless", 1);
    setenv("VORLAK_SOUNDFONT", "none", 1);
    setenv("VORLAK_CDAUDIO", (root() / "D" / "MUSIC").c_str(), 1);
    platform::files_reset();
    platform::clock_use_virtual(true);
    platform::clock_set_micros(0);
    std::atexit(remove_root);
}

// Writes a file of the folder C/SOUND.
inline void write_sound_file(const char* name, const u8* data, size_t size) {
    std::ofstream f(root() / "C" / "SOUND" / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!f) std::abort();
}

} // namespace sound_fuzz
