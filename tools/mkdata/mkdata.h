// The data builder: writes the game's whole data set, reproducibly, from the sources in
// data/ and from generators. Each area of the data set is one writer in a file of its
// own that registers itself with MKDATA_WRITER; writers run in name order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mkdata {

struct Context {
    std::filesystem::path out;       // the build's data folder (VORLAK_ROOT of the game)
    std::filesystem::path installed; // out/C/VORLAK: the installed game
    std::filesystem::path disc;      // out/D: the disc
    std::filesystem::path sources;   // the repository's data/ folder
};

using Writer = bool (*)(const Context&);

struct Registration {
    Registration(const char* name, Writer writer);
};

// Writes bytes to a file below the output, creating its folders; false on failure.
bool write_file(const std::filesystem::path& path, const void* data, size_t size);
bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
bool write_text(const std::filesystem::path& path, const std::string& text);
// Writes a file packed with the RNC packer when that makes it shorter (the game loads
// packed and plain files alike); false on failure.
bool write_packed(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
// Writes the disc tree from the finished installed tree (disc.cpp); false on failure.
bool write_disc_tree(const Context& ctx);
// Reads a source file of data/ whole; empty on failure (and a message on stderr).
std::string read_source(const Context& ctx, const std::string& name);

} // namespace mkdata

#define MKDATA_CONCAT2(a, b)    a##b
#define MKDATA_CONCAT(a, b)     MKDATA_CONCAT2(a, b)
#define MKDATA_WRITER(name, fn) static ::mkdata::Registration MKDATA_CONCAT(mkdata_reg_, __LINE__)(name, fn)
