// Frames of built-in level 1 through the real path: the built data set (textures, cubes,
// level files, palette) loaded by the game's own loaders, the frame composed by
// frame_compose. Each frame is kept as a checksum; the colours of the level's ground are
// checked to be where the map puts them.
//
// When the data set or the renderer changes on purpose, write the frames again, look at
// them, and take the checksums the failing run prints ("now 0x...") into
// view3d_golden_frames:
//   ctest --preset default -R vorlak_data_set   (builds the data set once)
//   VORLAK_RENDER_FRAMES=/tmp/frames build/tests/game/render/game_render_tests
//       --gtest_filter='View3dLevel.Golden*'   (one command line)
#include <gtest/gtest.h>

#include "game/core/ceiling.h"
#include "game/core/file.h"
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
#include "platform/png.h"
#include "tests/game/render/level_view.h"
#include "tests/whole/data_set.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kView3dWidth = 640, kView3dHeight = 400;

u32 view3d_checksum(const u8* pixels, size_t n) {
    u32 h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ pixels[i]) * 16777619u;
    return h;
}

using View3dShot = level_view::Shot;

class View3dLevel : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("vorlak-render-" + std::to_string(::getpid()));
        whole_test::copy_data_set_or_fail(root_);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    void SetUp() override {
        ASSERT_EQ(view_.open(root_, 1, kView3dWidth, kView3dHeight), "");
        heart_ = view_.heart;
        ASSERT_NE(heart_.x, 42 * 3 * 256 + 384) << "the level has a heart for the keeper";
    }
    void TearDown() override { view_.close(); }

    const u8* compose(const View3dShot& shot) { return view_.compose(shot); }

    void write_png(const char* name) const {
        const char* dir = std::getenv("VORLAK_RENDER_FRAMES");
        if (!dir) return;
        u8 rgb[768];
        const u8* palette = view_.palette();
        for (int i = 0; i < 768; ++i) rgb[i] = u8(palette[i] * 4 + palette[i] / 16);
        fs::create_directories(dir);
        const std::string path = std::string(dir) + "/" + name + ".png";
        EXPECT_TRUE(platform::png_write_file(
            path, platform::png_encode_indexed(view_.screen.data(), kView3dWidth, kView3dHeight, kView3dWidth, rgb,
                                               256)));
    }

    // Pixels of the frame whose colour lies in the palette ramp starting at `ramp`.
    s32 ramp_pixels(u8 ramp) const {
        s32 n = 0;
        for (u8 c : view_.screen) n += (c & 0xf0) == ramp;
        return n;
    }

    static fs::path root_;
    level_view::LevelView view_;
    MapPosition heart_{};
};

fs::path View3dLevel::root_;

// The frames kept as checksums: the dungeon view at three zooms and four headings, with
// low walls and as the level starts (the unrevealed earth dark), and the possession view at
// the nearest and the farthest detail. Each is written as a PNG when VORLAK_RENDER_FRAMES
// names a folder.
struct View3dGolden {
    View3dShot shot;
    u32 checksum;
};

std::vector<View3dGolden> view3d_golden_frames(const MapPosition& heart) {
    const s32 hx = heart.x, hy = heart.y;
    return {
        {{"dungeon_level_start", 2, hx, hy, 0, 256, -266, 10000, 0, 0, false}, 0x1588bfb0u},
        {{"dungeon_zoom_near_heading_0", 2, hx, hy, 0, 0, -266, 12000, 0, 0, true}, 0xa3c0a727u},
        {{"dungeon_zoom_mid_heading_512", 2, hx, hy, 0, 512, -266, 8000, 0, 0, true}, 0x7803e5d1u},
        {{"dungeon_zoom_far_heading_1024", 2, hx, hy, 0, 1024, -266, 4100, 0, 0, true}, 0x4756273cu},
        {{"dungeon_zoom_mid_heading_1536", 2, hx, hy, 0, 1536, -266, 8000, 0, 0, true}, 0x7a1fbdbcu},
        {{"dungeon_zoom_far_heading_0_water", 2, hx + 8 * 256, hy + 18 * 256, 0, 0, -266, 4100, 0, 0, true},
         0xd254f358u},
        {{"dungeon_zoom_near_water", 2, hx + 2 * 256, hy + 15 * 256, 0, 0, -266, 12000, 0, 0, true},
         0x5abd7ebcu},
        {{"dungeon_low_walls", 2, hx, hy, 0, 256, -266, 10000, 0, 1, true}, 0x77729808u},
        {{"possession_detail_0", 1, hx + 5 * 256, hy + 2 * 256, 300, 1536, 0, 0, 0, 0, true}, 0xc88b95d3u},
        {{"possession_detail_3", 1, hx + 5 * 256, hy + 2 * 256, 300, 1536, 0, 0, 3, 0, true}, 0x8c8a3c85u},
        {{"possession_heading_256_looking_up", 1, hx - 2 * 256, hy + 3 * 256, 600, 256, 100, 0, 1, 0, true},
         0x7a5e8847u},
        {{"possession_water", 1, hx + 6 * 256, hy + 12 * 256, 300, 1024, 0, 0, 0, 0, true}, 0xdc918944u},
    };
}

TEST_F(View3dLevel, GoldenFramesMatchTheirChecksums) {
    for (const View3dGolden& g : view3d_golden_frames(heart_)) {
        compose(g.shot);
        write_png(g.shot.name);
        const u32 checksum = view3d_checksum(view_.screen.data(), view_.screen.size());
        EXPECT_EQ(checksum, g.checksum) << g.shot.name << ": now 0x" << std::hex << checksum;
    }
}

// The level's ground is where the map puts it: each frame shows the colours of what lies in
// front of its camera (palette ramps: 16 earth, 32 rock and walls, 48 gold, 64 the keeper's
// red, 224 lava, 240 water), and the earth the keeper has not seen yet stays dark.
TEST_F(View3dLevel, TheLevelsGroundShowsWhereTheMapPutsIt) {
    const s32 hx = heart_.x, hy = heart_.y;
    struct Case {
        View3dShot shot;
        u8 ramp;
        s32 at_least;
        s32 at_most;
    };
    const Case cases[] = {
        // Over the heart: the keeper's red heart and claimed ground, walls of rock grey.
        {{"heart", 2, hx, hy, 0, 0, -266, 12000, 0, 0, true}, 64, 100000, 256000},
        {{"heart", 2, hx, hy, 0, 0, -266, 12000, 0, 0, true}, 32, 20000, 256000},
        // North-east of the heart lies gold; south of it water and lava.
        {{"gold", 2, hx + 3 * 256, hy - 12 * 256, 0, 0, -266, 8000, 0, 0, true}, 48, 5000, 256000},
        {{"water", 2, hx + 2 * 256, hy + 15 * 256, 0, 0, -266, 12000, 0, 0, true}, 240, 20000, 256000},
        {{"lava", 2, hx + 27 * 256, hy + 20 * 256, 0, 0, -266, 12000, 0, 0, true}, 224, 10000, 256000},
        // From inside the heart room the possession view sees its walls and floor.
        {{"inside", 1, hx + 5 * 256, hy + 2 * 256, 300, 1536, 0, 0, 0, 0, true}, 64, 30000, 256000},
        {{"inside", 1, hx + 5 * 256, hy + 2 * 256, 300, 1536, 0, 0, 0, 0, true}, 32, 30000, 256000},
        // Seen all revealed the earth around the heart is brown; as the level starts it is not
        // shown.
        {{"earth", 2, hx, hy, 0, 1024, -266, 4100, 0, 0, true}, 16, 60000, 256000},
        {{"earth", 2, hx, hy, 0, 1024, -266, 4100, 0, 0, false}, 16, 0, 2000},
    };
    for (const Case& c : cases) {
        compose(c.shot);
        const s32 n = ramp_pixels(c.ramp);
        EXPECT_GE(n, c.at_least) << c.shot.name << " ramp " << int(c.ramp);
        EXPECT_LE(n, c.at_most) << c.shot.name << " ramp " << int(c.ramp);
    }
}

// The pointer over a drawn place picks it: over the floor at height 0 the floor subtile,
// over a wall top the wall (at height 2 with low walls, which also takes the wall-top
// subtile there), after one frame that gives the pick its ground basis.
TEST_F(View3dLevel, ThePointerPicksThePlaceDrawnUnderIt) {
    const s32 hx = heart_.x, hy = heart_.y;
    // The middle of the wall east of the heart room: past the heart's slabs and a slab of
    // claimed ground.
    const s32 wall_x = hx / 256 + 9, wall_y = hy / 256;
    ASSERT_EQ(map_element_column(map_element_at(wall_x, wall_y))->solid_mask, 0x1f);
    struct Case {
        u8 low_walls;
        s32 px, py, height; // subtile aimed at and the height of its drawn top, in cubes
        bool solid;
    };
    const Case cases[] = {
        {0, hx / 256, hy / 256, 1, false},
        {0, wall_x, wall_y, 5, true},
        {1, wall_x, wall_y, 2, true},
        {1, hx / 256 - 2, hy / 256 + 1, 1, false},
    };
    for (const Case& c : cases) {
        const View3dShot shot{"pick", 2, hx, hy, 0, 0, -266, 10000, 0, c.low_walls, true};
        compose(shot);
        // The middle of the subtile's drawn top, where the last frame put it on the screen.
        MapVertex v{};
        v.view_x = c.px * 256 + 128 - hx;
        v.view_y = c.height * 256;
        v.view_z = hy - (c.py * 256 + 128);
        project_parallel(&v, &camera_matrix);
        ztDisplay.pointer_x = v.screen_x;
        ztDisplay.pointer_y = v.screen_y;
        compose(shot);
        SCOPED_TRACE(testing::Message() << "subtile " << c.px << "," << c.py << " low walls " << int(c.low_walls));
        ASSERT_NE(pointer_pick.element, nullptr);
        EXPECT_EQ(pointer_pick.hit_x, c.px);
        EXPECT_EQ(pointer_pick.hit_y, c.py);
        EXPECT_EQ(pointer_pick.element, map_element_at(c.px, c.py));
        EXPECT_EQ(map_element_column(pointer_pick.element)->solid_mask == 0x1f, c.solid);
        if (c.solid) {
            EXPECT_EQ(pointer_pick.wall_top_x, c.px);
            EXPECT_EQ(pointer_pick.wall_top_y, c.py);
        }
    }
}

} // namespace
