// mkdata OUTPUT [DATA_SOURCES]
// Builds the disc tree (OUTPUT/D) and the installed tree (OUTPUT/C/VORLAK).
#include "tools/mkdata/mkdata.h"

#include "tools/rncpack/rnc_pack.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

namespace mkdata {
namespace {
// The map lives inside the function so that it exists when the first Registration is constructed:
// those are static objects in several source files, and the order in which files initialise their
// statics is not fixed. As a plain global it could be used before its own constructor had run.
std::map<std::string, Writer>& writers() {
    static std::map<std::string, Writer> w;
    return w;
}
} // namespace

// Runs before main for each MKDATA_WRITER line. A name used twice keeps just the later writer,
// with no message, so names must be unique.
Registration::Registration(const char* name, Writer writer) {
    writers()[name] = writer;
}

bool write_file(const std::filesystem::path& path, const void* data, size_t size) {
    std::error_code ec;
    // The error code is not examined, since a folder that could not be created makes the open
    // below fail, and that is reported.
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) {
        std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
        return false;
    }
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(f);
}

bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    return write_file(path, bytes.data(), bytes.size());
}

bool write_text(const std::filesystem::path& path, const std::string& text) {
    return write_file(path, text.data(), text.size());
}

bool write_packed(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> image;
    if (rncpack::pack_image(bytes, &image) == rncpack::Outcome::failed) {
        std::fprintf(stderr, "mkdata: cannot pack %s\n", path.c_str());
        return false;
    }
    return write_file(path, image);
}

std::string read_source(const Context& ctx, const std::string& name) {
    std::ifstream f(ctx.sources / name, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "mkdata: cannot read %s\n", (ctx.sources / name).c_str());
        // An empty source file gives the same result, so the returned text alone does not tell a
        // caller that reading failed.
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(f), {});
}

} // namespace mkdata

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: mkdata OUTPUT [DATA_SOURCES]\n");
        return 2;
    }
    mkdata::Context ctx;
    ctx.out = argv[1];
    ctx.installed = ctx.out / "C" / "VORLAK";
    ctx.disc = ctx.out / "D";
    ctx.sources = argc == 3 ? std::filesystem::path(argv[2]) : std::filesystem::path(VORLAK_DATA_SOURCES);
    std::error_code ec;
    std::filesystem::create_directories(ctx.installed, ec);
    std::filesystem::create_directories(ctx.disc, ec);
    // The map iterates in key order, which gives the name order. The first failure ends the build
    // with exit code 1, and files already written stay on disk.
    for (const auto& [name, writer] : mkdata::writers()) {
        if (!writer(ctx)) {
            std::fprintf(stderr, "mkdata: %s failed\n", name.c_str());
            return 1;
        }
    }
    if (!mkdata::write_disc_tree(ctx)) {
        std::fprintf(stderr, "mkdata: the disc tree failed\n");
        return 1;
    }
    return 0;
}
