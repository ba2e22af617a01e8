// A built-in level in the 3D views, for the renderer's tests and its benchmark: a private
// copy of the built data set is entered, its palette, colour tables, cubes, textures and the
// level loaded by the game's own loaders, the keeper's ground revealed as the level start
// reveals it and the ambient light laid where the map has columns (the light a level has
// before its lights are cast); then frames are composed by frame_compose into a work screen
// of the given size. With sprites_load the things on the map are drawn too.
#pragma once

#include "game/core/ceiling.h"
#include "game/core/file.h"
#include "game/core/heap.h"
#include "game/core/level.h"
#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/render/camera.h"
#include "game/render/draw.h"
#include "game/render/engine.h"
#include "game/render/engine3d.h"
#include "library/dos/display.h"
#include "library/dos/files.h"
#include "platform/files.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace level_view {

// A frame to compose: the view kind, the camera and the settings it is drawn with.
struct Shot {
    const char* name;
    u8 view_kind; // 2 dungeon view, 1 possession view
    s32 x, y, z;  // map units
    s32 yaw, pitch, zoom;
    u8 detail; // the detail setting (the possession view's near subdivision)
    u8 low_walls;
    bool all_revealed; // else what the level start reveals to the keeper
};

class LevelView {
  public:
    // Enters the tree at `root` (a copy of the data set) and loads the level; "" or what
    // went wrong.
    std::string open(const std::filesystem::path& root, s32 level, s32 width, s32 height) {
        namespace fs = std::filesystem;
        saved_cwd_ = fs::current_path();
        setenv("VORLAK_ROOT", root.c_str(), 1);
        fs::current_path(root / "C" / "VORLAK");
        platform::files_reset();
        std::strcpy(install_path, "C:\\VORLAK");
        std::memset(&game, 0, sizeof game);
        for (int i = 0; i < THINGS_USABLE; ++i) game.thing_free_list[i] = u16(i + 1);
        game.neutral_player_number = 5;
        game.hero_player_number = 4;
        for (int p = 0; p < PLAYERS_COUNT; ++p) game.players[p].player_number = u8(p);
        my_player_number = 0;
        game_settings = default_settings;
        ceiling_set_params(12, 4, 1);
        random_offset_table_init();
        engine_tables_init();
        opened_ = true;

        if (ZtFileLoadAtBounded("C:\\VORLAK\\DATA\\palette.dat", palette_, 768) != 768) return "no palette";
        saved_palette_ = game_palette;
        game_palette = palette_;
        saved_page_ = texture_page;
        page_.assign(TEXTURE_PAGE_SIZE, 0);
        texture_page = page_.data();
        colour_tables_load();
        if (load_cube_table() != 1) return "no cubes";
        if (load_texture_animations() != 1) return "no texture animations";
        ceiling_table_load();
        if (load_level(level) != 1) return "the level did not load";
        anim_texture_pointers_init();
        player_heart_find(0);
        player_reveal_map(0);
        reveal_.resize(MAP_SUBTILES * MAP_SUBTILES);
        for (s32 i = 0; i < MAP_SUBTILES * MAP_SUBTILES; ++i)
            reveal_[size_t(i)] = game.map_elements[i].data & MAPEL_REVEALED_MASK;
        ambient_light_fill();

        saved_display_ = ztDisplay;
        width_ = width;
        height_ = height;
        screen.assign(size_t(width) * size_t(height), 0);
        ztDisplay.work_screen = screen.data();
        ztDisplay.work_width = width;
        ztDisplay.work_height = height;
        saved_scale_ = pixel_scale;
        pixel_scale = u16(width >= 640 ? 1 : 2);
        game.game_mode = 2;
        Player& p = game.players[0];
        p.view_x = 0;
        p.view_y = 0;
        p.view_width = u16(width * pixel_scale);
        p.view_height = u16(height * pixel_scale);
        // The middle of player 0's heart slabs, as the level drew them.
        s32 sx = 0, sy = 0, n = 0;
        for (s32 y = 0; y < MAP_SLABS; ++y)
            for (s32 x = 0; x < MAP_SLABS; ++x)
                if (slab_map_entry(x, y)->kind == 26 && (slab_map_entry(x, y)->owner & 7) == 0) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        if (n == 0) {
            sx = sy = 42;
            n = 1;
        }
        heart = MapPosition{u16((3 * sx / n + 1) * 256 + 128), u16((3 * sy / n + 1) * 256 + 128), 0};
        return "";
    }

    // Loads the frame table and sets the graphics heap up over the tree's sprite file, as the
    // game's start and level start do, so that the things on the map are drawn; "" or what
    // went wrong. Undone by close().
    std::string sprites_load() {
        std::ifstream in(std::filesystem::current_path() / "DATA" / "creature.tab", std::ios::binary);
        frame_table_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        sprites_ = true;
        if (graphics_heap_set_frame_table(frame_table_.data(), u32(frame_table_.size())) != 1 ||
            graphic_frame_counts_set(creature_frame_table, creature_frame_count) != 1)
            return "no frame table";
        saved_memory_class_ = memory_class;
        memory_class = 16;
        if (graphics_heap_open() != 1) return "no graphics heap";
        return "";
    }

    void close() {
        if (!opened_) return;
        if (sprites_) {
            graphics_heap_close();
            graphic_frame_counts_set(nullptr, 0);
            graphics_heap_set_frame_table(nullptr, 0);
            memory_class = saved_memory_class_;
            sprites_ = false;
        }
        if (!screen.empty()) {
            ztDisplay = saved_display_;
            pixel_scale = saved_scale_;
        }
        if (!page_.empty()) {
            game_palette = saved_palette_;
            texture_page = saved_page_;
            // The level's texture pointers lead into the view's own page, which goes with it.
            const auto first = reinterpret_cast<std::uintptr_t>(page_.data()), last = first + page_.size();
            for (u8*& block : texture_block_pointers) {
                const auto at = reinterpret_cast<std::uintptr_t>(block);
                if (at >= first && at < last) block = nullptr;
            }
        }
        std::filesystem::current_path(saved_cwd_);
        unsetenv("VORLAK_ROOT");
        platform::files_reset();
        std::memset(&game, 0, sizeof game);
        game_settings = default_settings;
        opened_ = false;
    }

    const u8* compose(const Shot& shot) {
        Player& p = game.players[0];
        Camera& c = p.cameras[shot.view_kind == 1 ? CAMERA_SLOT_CREATURE : CAMERA_SLOT_DUNGEON];
        c.kind = shot.view_kind == 1 ? CAMERA_KIND_CREATURE : CAMERA_KIND_DUNGEON;
        c.position = MapPosition{u16(shot.x), u16(shot.y), u16(shot.z)};
        c.yaw = shot.yaw;
        c.pitch = shot.pitch;
        c.roll = 0;
        c.view_value = 188;
        c.zoom = shot.zoom;
        if (shot.all_revealed != all_revealed_) {
            for (s32 i = 0; i < MAP_SUBTILES * MAP_SUBTILES; ++i) {
                MapElement& e = game.map_elements[i];
                e.data = (e.data & ~MAPEL_REVEALED_MASK) |
                         (shot.all_revealed ? (1u << MAPEL_REVEALED_SHIFT) : reveal_[size_t(i)]);
            }
            all_revealed_ = shot.all_revealed;
        }
        game_settings.view_detail = shot.detail;
        game_settings.view_option_packet = shot.low_walls;
        view_kind_switch(&p, shot.view_kind);
        // Every frame from the same phase of the liquids' motion, whatever came before it.
        wibble_phase = 0;
        std::fill(screen.begin(), screen.end(), u8(0));
        frame_compose();
        return screen.data();
    }

    const u8* palette() const { return palette_; }

    std::vector<u8> screen;
    MapPosition heart{};

  private:
    // The ambient level on every subtile whose corner touches only subtiles with columns.
    static void ambient_light_fill() {
        auto has_column = [](s32 x, s32 y) {
            return (map_element_at(std::max(x, 0), std::max(y, 0))->data & MAPEL_COLUMN_MASK) != 0;
        };
        for (s32 y = 0; y < 256; ++y)
            for (s32 x = 0; x < 256; ++x)
                game.light_map[y][x] =
                    (has_column(x, y) && has_column(x - 1, y) && has_column(x, y - 1) && has_column(x - 1, y - 1))
                        ? u16(32 * 256)
                        : 0;
    }

    std::filesystem::path saved_cwd_;
    bool opened_ = false;
    bool sprites_ = false;
    std::vector<u8> frame_table_;
    s32 saved_memory_class_ = 0;
    bool all_revealed_ = false;
    u8 palette_[768] = {};
    u8* saved_palette_ = nullptr;
    u8* saved_page_ = nullptr;
    std::vector<u8> page_;
    std::vector<u32> reveal_;
    DisplayRecord saved_display_{};
    u16 saved_scale_ = 1;
    s32 width_ = 0, height_ = 0;
};

} // namespace level_view
