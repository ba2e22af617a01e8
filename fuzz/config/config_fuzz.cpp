// The install configuration from outside (VORLAK.CFG): the reader must keep the install
// path a NUL-terminated text inside its array, the language 0..8, and answer 1 exactly
// when it found both; read from the file (at most 4096 bytes, packed or not) it must give
// what the text gives.
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "library/dos/keyboard.h"
#include "platform/files.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path root;

void remove_root() {
    std::error_code ec;
    fs::remove_all(root, ec);
}

void start() {
    char name[] = "/tmp/vorlak-fuzz-config-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    root = name;
    fs::create_directories(root / "C" / "VORLAK");
    setenv("VORLAK_ROOT", root.c_str(), 1);
    platform::files_reset();
    std::snprintf(program_directory, sizeof program_directory, "C:\\VORLAK");
    std::atexit(remove_root);
}

struct Result {
    int answer;
    std::string path;
    s32 language;
};

Result check(int answer) {
    if (std::memchr(install_path, '\0', sizeof install_path) == nullptr) std::abort();
    if (install_language < 0 || install_language > 8) std::abort();
    if (answer != (install_language != 0 && install_path[0] != '\0' ? 1 : 0)) std::abort();
    return {answer, install_path, install_language};
}

void clear() {
    std::memset(install_path, 0, sizeof install_path);
    install_language = 0;
    SetKeyboardLanguage(1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (start(), true);
    (void)started;
    if (size > 8192) return 0;
    // The text in a block of its own length: no terminator to lean on.
    std::unique_ptr<char[]> text(new char[size]);
    if (size) std::memcpy(text.get(), data, size);
    clear();
    const Result direct = check(install_config_parse(text.get(), static_cast<u32>(size)));

    {
        std::ofstream f(root / "C" / "VORLAK" / "VORLAK.CFG", std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!f) std::abort();
    }
    clear();
    const Result file = check(load_install_config());
    // A file the loader takes whole as it is (not packed, within the limit) reads as its text.
    const bool plain = size < 3 || std::memcmp(data, "RNC", 3) != 0;
    if (plain && size <= 4096 &&
        (file.answer != direct.answer || file.path != direct.path || file.language != direct.language))
        std::abort();
    clear();
    return 0;
}
