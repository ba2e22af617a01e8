// Arbitrary bytes as saved games and packet files. The first byte picks the file:
//   0: a whole saved-game file (short images: the head and version checks);
//   1: a saved game built from a sound record with the rest of the input written over it
//      as (offset, byte) patches, read back through savegame_load as the loader does;
//   2: a packet file, opened for playback and every turn read (paused or not, by the
//      second byte), as the input layer does.
#include "game/core/packet.h"
#include "game/core/replay.h"
#include "game/core/save.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "platform/files.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::filesystem::path root, install;

void remove_drive() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void write_host(const char* name, const u8* data, size_t size) {
    std::ofstream f(install / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void world_reset() {
    std::memset(&game, 0, sizeof game);
    for (int i = 0; i < THINGS_USABLE; ++i) game.thing_free_list[i] = static_cast<u16>(i + 1);
    game.neutral_player_number = 5;
    game.hero_player_number = 4;
    game.level_number = 1;
    game.packet_checksum_active = 1;
    init_pointer_tables();
    my_player_number = 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One drive folder per process, named by its id; the folders of ended runs go (the
    // fuzzer's own exit does not always run exit handlers).
    const std::filesystem::path tmp = std::filesystem::temp_directory_path();
    const std::string prefix = "vorlak-fuzz-saves-";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(tmp, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string pid = name.substr(prefix.size());
        if (!pid.empty() && !std::filesystem::exists("/proc/" + pid))
            std::filesystem::remove_all(entry.path(), ignored);
    }
    root = tmp / (prefix + std::to_string(getpid()));
    std::filesystem::remove_all(root, ignored);
    std::atexit(remove_drive);
    install = root / "C" / "VORLAK";
    std::filesystem::create_directories(install / "SAVE");
    setenv("VORLAK_ROOT", root.c_str(), 1);
    setenv("VORLAK_VIDEO", "headless", 1);
    std::filesystem::current_path(install);
    platform::files_reset();
    std::strcpy(program_directory, "C:\\VORLAK");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    world_reset();
    const u8 pick = data[0];
    const std::vector<u8> rest(data + 1, data + size); // an exact-length copy for the sanitizer
    if (pick == 0) {
        bool other = false;
        const char* reason = nullptr;
        saved_game_check(rest.data(), static_cast<u32>(rest.size()), &other, &reason);
        write_host("SAVE/GAME0000.SAV", rest.data(), rest.size());
        // A head of another version starts its level afresh; that is the level loader's
        // ground, so only refusals and whole records are read here.
        if (!other) savegame_load(0);
    } else if (pick == 1) {
        std::vector<u8> image(sizeof game);
        std::memcpy(image.data(), &game, sizeof game);
        image[0] = 1;
        const u32 one = GAME_RECORD_VERSION_1, eight = GAME_RECORD_VERSION_2;
        std::memcpy(&image[1], &one, 4);
        std::memcpy(&image[5], &eight, 4);
        for (size_t i = 0; i + 4 <= rest.size(); i += 4) {
            u32 offset = rest[i] | (rest[i + 1] << 8) | (u32{rest[i + 2]} << 16);
            image[offset % image.size()] = rest[i + 3];
        }
        // The patches may not touch the version words: a record of another version is
        // the case above.
        std::memcpy(&image[1], &one, 4);
        std::memcpy(&image[5], &eight, 4);
        write_host("SAVE/GAME0001.SAV", image.data(), image.size());
        savegame_load(1);
    } else if (pick == 2) {
        if (rest.empty()) return 0;
        const bool paused = rest[0] & 1;
        write_host("FUZZ.PKT", rest.data() + 1, rest.size() - 1);
        if (packetfile_open_load("FUZZ.PKT")) {
            if (paused) game.operation_flags |= GOF_PAUSED;
            for (u32 n = 0; n < 80 && game.packet_file_turn <= game.packet_file_turns; ++n) {
                packetfile_read_turn(game.packet_file_turn);
                ++game.packet_file_turn;
            }
            packet_file_close();
        }
    }
    return 0;
}
