// The player's settings file from outside (SAVE\SETTINGS.DAT, 82 bytes): a file of
// exactly the record's size is taken as it stands; any other file (shorter, longer,
// missing) gives the defaults and is written back as a whole record.
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/interface/input.h"
#include "platform/files.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path root;

void remove_root() {
    std::error_code ec;
    fs::remove_all(root, ec);
}

void start() {
    char name[] = "/tmp/vorlak-fuzz-settings-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    root = name;
    fs::create_directories(root / "C" / "VORLAK" / "SAVE");
    setenv("VORLAK_ROOT", root.c_str(), 1);
    platform::files_reset();
    std::snprintf(program_directory, sizeof program_directory, "C:\\VORLAK");
    std::atexit(remove_root);
}

std::vector<u8> read_back(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (start(), true);
    (void)started;
    if (size > 4096) return 0;
    const fs::path file = root / "C" / "VORLAK" / "SAVE" / "SETTINGS.DAT";
    // The first byte chooses between no file at all and a file of the rest.
    if (size > 0 && data[0] == 0xFF) {
        fs::remove(file);
    } else {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        if (size > 1)
            f.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
        if (!f) std::abort();
    }
    std::memset(&game_settings, 0xA5, sizeof game_settings);
    if (settings_load() != 1) std::abort();
    const bool whole = size == sizeof(GameSettings) + 1 && data[0] != 0xFF;
    bool bindings_replaced = false;
    if (whole) {
        // A whole file loads as it stands, but for the key bindings no key may have and the
        // bytes out of their ranges.
        GameSettings expected;
        std::memcpy(&expected, data + 1, sizeof expected);
        bindings_replaced = key_bindings_bound(expected.keys) != 0;
        bindings_replaced = settings_bound(&expected) != 0 || bindings_replaced;
        if (std::memcmp(&game_settings, &expected, sizeof game_settings) != 0) std::abort();
    } else {
        GameSettings expected = default_settings;
        expected.screen_mode = game_settings.screen_mode; // the machine may choose 13
        if (std::memcmp(&game_settings, &expected, sizeof expected) != 0) std::abort();
        if (game_settings.screen_mode != 1 && game_settings.screen_mode != 13) std::abort();
    }
    // The file stays as it was written when a binding or a byte was replaced at load.
    if (bindings_replaced) return 0;
    const std::vector<u8> saved = read_back(file);
    if (saved.size() != sizeof game_settings || std::memcmp(saved.data(), &game_settings, saved.size()) != 0)
        std::abort();
    return 0;
}
