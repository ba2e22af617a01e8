// Writes the seed corpora of the configuration harnesses: install configurations in the
// installer's form and settings files of the default record (with the settings harness's
// leading byte).
#include "game/core/settings.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool write(const std::filesystem::path& path, const void* bytes, size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    return static_cast<bool>(f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::filesystem::path config = argv[1], settings = argv[2];
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(settings);
    const std::string texts[] = {
        "INSTALL_PATH=C:\\VORLAK\nINSTALL_TYPE=MAX\nLANGUAGE=ENG\n",
        "install_path=D:\\GAMES\\VORLAK\\\\\r\ninstall_type=MIN\r\nlanguage=ger\r\n",
        "LANGUAGE=DUT\nINSTALL_PATH=E:\\V\n",
    };
    bool ok = true;
    int n = 0;
    for (const auto& t : texts) ok &= write(config / ("cfg" + std::to_string(n++)), t.data(), t.size());
    std::vector<u8> record(1 + sizeof(GameSettings), 0);
    std::memcpy(record.data() + 1, &default_settings, sizeof default_settings);
    ok &= write(settings / "defaults", record.data(), record.size());
    record[1 + 9] = 4; // the last palette level
    record[1 + 11] = 13;
    ok &= write(settings / "bright_highres", record.data(), record.size());
    ok &= write(settings / "short", record.data(), 40);
    return ok ? 0 : 1;
}
