// Shared set-up of the map tests: an empty world made in code, a slab set whose every
// entry has a column of its own (so a test can read which entry a subtile took), and a
// drive C in a folder of our own for the file tests.
#pragma once

#include "game/core/ceiling.h"
#include "game/core/column.h"
#include "game/core/map.h"
#include "game/core/settings.h"
#include "game/core/slab.h"
#include "game/core/structs.h"
#include "game/core/tools.h"
#include "platform/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace map_test {

// A copy of a value, so that the checks never bind a reference to a packed field.
template <class T> T val(T v) {
    return v;
}

inline void world_reset() {
    std::memset(&game, 0, sizeof game);
    for (int i = 0; i < THINGS_USABLE; ++i) game.thing_free_list[i] = static_cast<u16>(i + 1);
    game.neutral_player_number = 5;
    game.hero_player_number = 4;
    game.GameTurn = 1;
    for (int p = 0; p < PLAYERS_COUNT; ++p) game.players[p].player_number = static_cast<u8>(p);
    ceiling_set_params(12, 4, 1);
    report_error_reset();
}

// Puts a column equal to the template on the subtile.
inline void put_column(s32 x, s32 y, std::initializer_list<u16> cubes, u16 floor = 1) {
    Column c{};
    c.floor_texture = floor;
    int i = 0;
    for (u16 k : cubes) c.cubes[i++] = k;
    column_update_solid_mask(&c);
    column_set_at_subtile(&c, x, y);
}

inline s32 column_number_at(s32 x, s32 y) {
    return static_cast<s32>(map_element_at(x, y)->data & MAPEL_COLUMN_MASK);
}

// Cube kinds 200..349 and 200..208 in slots 7 and 6 name the entry; the slots below are
// filled as high as the entry's kind stands (5 cubes for earth, rock and walls, 1 for
// floors, none for lava and water).
inline int entry_height(int entry) {
    const int kind = entry < SLAB_KINDS_STATIC * SLAB_SET_LOOKS_PER_KIND
                         ? entry / SLAB_SET_LOOKS_PER_KIND
                         : (entry - SLAB_SET_ANIMATION_BASE) / 8;
    if (kind == SlK_LAVA || kind == SlK_WATER) return 0;
    if (kind >= SLAB_KINDS_STATIC) return 1;
    const u8 cat = slab_kind_info[kind].category;
    if (kind == SlK_PATH || cat == SlC_GROUND || cat == SlC_ROOM) return 1;
    return 5;
}

inline void build_test_slab_set() {
    game.slab_set.count = SLAB_SET_VARIANTS;
    for (int e = 0; e < SLAB_SET_VARIANTS; ++e) {
        Column c{};
        c.floor_texture = 1;
        const int h = entry_height(e);
        for (int i = 0; i < h; ++i) c.cubes[i] = 1;
        c.cubes[6] = static_cast<u16>(200 + e / 150);
        c.cubes[7] = static_cast<u16>(200 + e % 150);
        column_update_solid_mask(&c);
        const s32 n = column_create(&c);
        ASSERT_NE(n, 0);
        column_set_permanent(&game.columns[n]);
        for (int i = 0; i < 9; ++i) {
            const s16 ref = static_cast<s16>(-n);
            game.slab_set.variants[e][2 * i] = static_cast<u8>(ref);
            game.slab_set.variants[e][2 * i + 1] = static_cast<u8>(static_cast<u16>(ref) >> 8);
        }
    }
    game.slab_object_set.count = 0;
    for (auto& f : game.slab_object_set.first) f = SLAB_SET_NO_THING;
}

// The slab-set entry whose column stands on the subtile (-1 when it is none of them).
inline int entry_at(s32 x, s32 y) {
    const Column& c = game.columns[column_number_at(x, y)];
    const int hi = c.cubes[6], lo = c.cubes[7];
    if (hi < 200 || lo < 200) return -1;
    return (hi - 200) * 150 + (lo - 200);
}

// Sets every slab of the map to the kind and owner without placing columns.
inline void fill_slabs(u8 kind, u8 owner) {
    for (auto& s : game.SlabMap) {
        s.kind = kind;
        s.owner = owner;
    }
}

// Drive C in a temporary folder; the install path C:\VORLAK with LEVELS and DATA.
struct TempDrive {
    std::filesystem::path root, install;
    std::filesystem::path saved_cwd;
    TempDrive() {
        saved_cwd = std::filesystem::current_path();
        char name[] = "/tmp/vorlak-map-XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        root = std::filesystem::canonical(name);
        install = root / "C" / "VORLAK";
        std::filesystem::create_directories(install / "LEVELS");
        std::filesystem::create_directories(install / "DATA");
        setenv("VORLAK_ROOT", root.c_str(), 1);
        std::filesystem::current_path(install);
        platform::files_reset();
        std::strcpy(install_path, "C:\\VORLAK");
    }
    ~TempDrive() {
        std::filesystem::current_path(saved_cwd);
        std::filesystem::remove_all(root);
        unsetenv("VORLAK_ROOT");
        platform::files_reset();
    }
    void write(const std::filesystem::path& rel, const std::vector<uint8_t>& bytes) const {
        std::filesystem::create_directories((install / rel).parent_path());
        std::ofstream f(install / rel, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> read(const std::filesystem::path& rel) const {
        std::ifstream f(install / rel, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
    bool exists(const std::filesystem::path& rel) const { return std::filesystem::exists(install / rel); }
};

} // namespace map_test
