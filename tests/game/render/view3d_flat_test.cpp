// A flat, revealed map of one colour, made in code: the dungeon view covers every pixel of
// its window, and covers each exactly once (the triangles of neighbouring faces share their
// edges without gaps or overlaps), at three zooms and four headings. The render list the
// frame built is drawn again triangle by triangle into a count of writes per pixel.
#include <gtest/gtest.h>

#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/render/camera.h"
#include "game/render/draw.h"
#include "game/render/engine.h"
#include "game/render/engine3d.h"
#include "game/render/poly.h"
#include "library/dos/display.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kFlatWidth = 640, kFlatHeight = 400;
// Must not be 0: the screen and the scratch buffer are cleared to 0, and a replayed pixel counts
// as written when it is non-zero.
constexpr u8 kFlatColour = 100;
constexpr u16 kFlatTexture = 7;

// Builds a one-colour world in the game's globals. `compose` draws a frame of it;
// `writes_per_pixel` then replays the render lists that frame left in the pool, so it has to run
// before the next `compose`.
class View3dFlat : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof game);
        my_player_number = 0;
        game_settings = default_settings;
        game.game_mode = 2;
        game.players[0].player_number = 0;
        // Column 1: no cubes, the flat texture as its floor; column 2, never revealed here.
        game.columns[1].floor_texture = kFlatTexture;
        game.columns[2].floor_texture = kFlatTexture;
        game.unrevealed_column = 2;
        for (s32 i = 0; i < MAP_SUBTILES * MAP_SUBTILES; ++i) {
            // The low bits are the index into `game.columns`, here 1; the shifted bit marks the
            // subtile revealed.
            game.map_elements[i].data = 1u | (1u << MAPEL_REVEALED_SHIFT);
            game.map_elements[i].flags = 0;
        }
        for (s32 y = 0; y < MAP_SUBTILES; ++y)
            for (s32 x = 0; x < MAP_SUBTILES; ++x) game.light_map[y][x] = 32 * 256;
        // One colour through every light level.
        saved_fade_.assign(fade_table, fade_table + kFadeTableSize);
        // Each block of 256 entries maps a colour to itself: entry 32 * 256 + 100 = 8292 holds
        // 8292 & 255 = 100.
        for (u32 i = 0; i < kFadeTableSize; ++i) fade_table[i] = u8(i & 0xff);
        // Every 16-bit texel offset finds the same colour, so texture coordinates cannot change
        // the result.
        page_.assign(65536, kFlatColour);
        saved_block_ = texture_block_pointers[kFlatTexture];
        texture_block_pointers[kFlatTexture] = page_.data();

        saved_display_ = ztDisplay;
        saved_scale_ = pixel_scale;
        pixel_scale = 1;
        screen_.assign(size_t(kFlatWidth) * kFlatHeight, 0);
        // Taken after `assign`, which may move the buffer; resizing `screen_` later would leave
        // this pointer dangling.
        ztDisplay.work_screen = screen_.data();
        ztDisplay.work_width = kFlatWidth;
        ztDisplay.work_height = kFlatHeight;
        Player& p = game.players[0];
        p.view_x = 0;
        p.view_y = 0;
        p.view_width = kFlatWidth;
        p.view_height = kFlatHeight;
    }
    // The texture and display pointers lead into vectors that die with the fixture, so they are
    // put back here. `game` is left zeroed, not restored.
    void TearDown() override {
        std::copy(saved_fade_.begin(), saved_fade_.end(), fade_table);
        texture_block_pointers[kFlatTexture] = saved_block_;
        ztDisplay = saved_display_;
        pixel_scale = saved_scale_;
        std::memset(&game, 0, sizeof game);
    }

    void compose(s32 yaw, s32 zoom) {
        Player& p = game.players[0];
        Camera& c = p.cameras[CAMERA_SLOT_DUNGEON];
        c.kind = CAMERA_KIND_DUNGEON;
        // 77 and 201 are fractions of a 256-unit subtile, so the camera stands off the subtile's
        // edges and centre.
        c.position = MapPosition{128 * 256 + 77, 128 * 256 + 201, 0};
        c.yaw = yaw;
        c.pitch = -266;
        c.view_value = 188;
        c.zoom = zoom;
        view_kind_switch(&p, 2);
        // Without the clear, pixels of the previous frame would hide a gap in this one.
        std::fill(screen_.begin(), screen_.end(), u8(0));
        frame_compose();
    }

    // Draws the triangles of the drawn lists again, one at a time, and counts the writes.
    std::vector<u8> writes_per_pixel() {
        std::vector<u8> count(screen_.size(), 0), scratch(screen_.size(), 0);
        // The replay goes to `scratch`, so the composed frame in `screen_` stays as it was.
        poly_set_screen(scratch.data(), kFlatWidth, kFlatHeight, kFlatWidth);
        poly_render_mode = PRM_TEXTURE_LIT;
        poly_texture = page_.data();
        const u8* pool = render_pool_base();
        // List 0 is not replayed. The order of the others does not affect the counts, since each
        // triangle is tallied alone.
        for (s32 list = RENDER_DEPTH_LISTS - 1; list >= 1; --list)
            for (u32 at = render_depth_lists[list]; at != 0;) {
                // Links are pool offsets plus one, which leaves 0 free to end a list.
                const auto* head = reinterpret_cast<const RenderElementHead*>(pool + at - 1);
                // Advanced before the kind check, or the `continue` would revisit the same element
                // forever.
                at = head->next;
                EXPECT_EQ(head->kind, REK_TRIANGLE);
                if (head->kind != REK_TRIANGLE) continue;
                const auto* e = reinterpret_cast<const TriangleElement*>(head);
                poly_draw_triangle_gradient(&e->vertex[0], &e->vertex[1], &e->vertex[2]);
                // The box starts inside out so that the first vertex sets all four bounds.
                s32 x0 = kFlatWidth, y0 = kFlatHeight, x1 = 0, y1 = 0;
                for (const PolyVertex& v : e->vertex) {
                    x0 = std::min(x0, v.x), y0 = std::min(y0, v.y);
                    x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
                }
                // A triangle reaching from x = -20 to 700 is scanned from 0 to 639; one wholly to
                // the right, from 650 to 700, gives 650 to 639 and no scan.
                x0 = std::max(x0, 0), y0 = std::max(y0, 0);
                x1 = std::min(x1, kFlatWidth - 1), y1 = std::min(y1, kFlatHeight - 1);
                for (s32 y = y0; y <= y1; ++y)
                    for (s32 x = x0; x <= x1; ++x) {
                        u8& s = scratch[size_t(y * kFlatWidth + x)];
                        if (s) count[size_t(y * kFlatWidth + x)] += 1;
                        // Wiped while scanning, so the next triangle starts on an empty buffer and
                        // a pixel shared by two triangles counts 2.
                        s = 0;
                    }
            }
        return count;
    }

    std::vector<u8> saved_fade_;
    std::vector<u8> page_;
    u8* saved_block_ = nullptr;
    std::vector<u8> screen_;
    DisplayRecord saved_display_{};
    u16 saved_scale_ = 1;
};

TEST_F(View3dFlat, FillsEveryViewPixelExactlyOnce) {
    for (s32 zoom : {4100, 6000, 9000, 12000})
        for (s32 yaw : {0, 512, 1024, 1536, 300}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " heading " << yaw);
            compose(yaw, zoom);
            EXPECT_EQ(element_pool_dropped, 0u);
            s32 unfilled = 0;
            for (u8 c : screen_) unfilled += c != kFlatColour;
            EXPECT_EQ(unfilled, 0);
            // The screen can show gaps but not overlaps, because a second write leaves the same
            // colour; the replay reveals both.
            const std::vector<u8> count = writes_per_pixel();
            s32 missed = 0, twice = 0;
            for (u8 n : count) {
                missed += n == 0;
                twice += n > 1;
            }
            EXPECT_EQ(missed, 0);
            EXPECT_EQ(twice, 0);
        }
}

// A tagged subtile's top shows the highlight texture: the gold tag's (579) on a gold-bearing
// wall, the dig tag's (578) on any other, and a tagged floor the dig tag's; an untagged wall
// its own top.
TEST_F(View3dFlat, TaggedTopsShowTheHighlightTextures) {
    constexpr u16 kWallCube = 9, kWallSide = 11, kWallTop = 12;
    for (int f = 0; f < 6; ++f) game.cubes[kWallCube].textures[f] = kWallSide;
    // Follows the loop because it overrides face 4, the top, with its own texture.
    game.cubes[kWallCube].textures[4] = kWallTop;
    Column& wall = game.columns[3];
    wall.floor_texture = kFlatTexture;
    for (int k = 0; k < 5; ++k) wall.cubes[k] = kWallCube;
    // Bits 0 to 4, one for each of the five cubes stacked above.
    wall.solid_mask = 0x1f;
    struct Case {
        u8 flags;
        bool is_wall;
        u16 top;
    };
    const Case cases[] = {
        {0, true, kWallTop},
        {MAPFL_TAG_B | MAPFL_GOLD, true, 579},
        {MAPFL_TAG_A | MAPFL_GOLD, true, 579},
        {MAPFL_TAG_B, true, 578},
        {MAPFL_TAG_A, false, 578},
        {MAPFL_TAG_B, false, kFlatTexture}, // only the dig tag marks a floor
    };
    for (const Case& c : cases) {
        // One subtile from the camera's in x and y. Each case rewrites both its column and its
        // flags, so nothing carries over.
        MapElement* e = map_element_at(129, 127);
        e->data = (c.is_wall ? 3u : 1u) | (1u << MAPEL_REVEALED_SHIFT);
        e->flags = c.flags;
        compose(0, 9000);
        std::vector<u16> textures;
        const u8* pool = render_pool_base();
        for (u32 list : render_depth_lists)
            for (u32 at = list; at != 0;) {
                const auto* head = reinterpret_cast<const RenderElementHead*>(pool + at - 1);
                textures.push_back(head->texture);
                at = head->next;
            }
        const auto count = [&](u16 t) { return std::count(textures.begin(), textures.end(), t); };
        SCOPED_TRACE(testing::Message() << "flags " << int(c.flags) << (c.is_wall ? " wall" : " floor"));
        // One top is two triangles. For the unmarked floor the whole scene is flat texture, so
        // every listed element must carry it.
        EXPECT_EQ(count(c.top), c.top == kFlatTexture ? long(textures.size()) : 2);
        EXPECT_EQ(count(kWallSide) > 0, c.is_wall) << "the wall's sides facing the camera";
    }
}

} // namespace
