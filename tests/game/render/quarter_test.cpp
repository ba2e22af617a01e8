// The quarter-turn view: the quarter turn a heading picks, the projection, the zoom cap and
// the tiles a small map built in code gives.
#include <gtest/gtest.h>

#include "game/core/map.h"
#include "game/core/packet.h"
#include "game/core/player.h"
#include "game/core/settings.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/creatures/instance.h"
#include "game/interface/input_modes.h"
#include "game/render/camera.h"
#include "game/render/engine.h"
#include "game/render/engine3d.h"
#include "game/render/quarter.h"
#include "library/dos/display.h"
#include "tests/game/core/level_start.h"
#include "tests/game/render/work_screen.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

TEST(QuarterTurn, HeadingPicksTheQuarterTurn) {
    struct Case {
        s32 heading, q;
    } cases[] = {{0, 0},    {255, 0},  {1792, 0}, {2047, 0}, {256, 1},  {511, 1},  {767, 1},
                 {768, 2},  {1023, 2}, {1279, 2}, {1280, 3}, {1535, 3}, {1791, 3}};
    for (const Case& c : cases) EXPECT_EQ(quad_quarter_turn(c.heading), c.q) << "heading " << c.heading;
}

TEST(QuarterTurn, TablesStepTheMapByTheTurn) {
    // The step down the screen is the step to the right turned a quarter clockwise on the map.
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(quadrant_tables.down_dx[q], -quadrant_tables.right_dy[q]) << q;
        EXPECT_EQ(quadrant_tables.down_dy[q], quadrant_tables.right_dx[q]) << q;
    }
}

class QuarterView : public ::testing::Test {
  protected:
    render_test::WorkScreen work{0};
    Camera* camera = nullptr;

    void SetUp() override {
        std::memset(&game, 0, sizeof(game));
        my_player_number = 0;
        pixel_scale = 1;
        Player& p = game.players[0];
        p.view_x = 0;
        p.view_y = 0;
        p.view_width = 640;
        p.view_height = 400;
        camera = &p.cameras[CAMERA_SLOT_QUARTER_TURN];
        camera->kind = CAMERA_KIND_QUARTER_TURN;
        camera->position = {100 * 256, 80 * 256, 0};
        camera->zoom = 65536;
        player_set_current_camera(&p, CAMERA_SLOT_QUARTER_TURN);
    }
    // Elements of each kind in the render list the last frame left.
    std::vector<int> element_kinds() {
        std::vector<int> count(32, 0);
        u8* base = render_pool_base();
        for (s32 list = 0; list < RENDER_DEPTH_LISTS; ++list)
            for (u32 at = render_depth_lists[list]; at != 0;) {
                const auto* head = reinterpret_cast<const RenderElementHead*>(base + at - 1);
                at = head->next;
                ++count[head->kind & 31];
            }
        return count;
    }
};

TEST_F(QuarterView, ProjectionPutsTheCameraInTheMiddleAndHeightsAtHalfScale) {
    struct Case {
        s32 yaw;
        MapPosition at;
        s32 x, y;
    } cases[] = {
        {0, {100 * 256, 80 * 256, 0}, 320, 200},
        {0, {101 * 256, 80 * 256, 0}, 352, 200},   // one subtile east: 32 units right, north up
        {0, {100 * 256, 81 * 256, 0}, 320, 232},   // one subtile south: down
        {0, {100 * 256, 80 * 256, 256}, 320, 184}, // one cube up: half a tile up the screen
        {512, {101 * 256, 80 * 256, 0}, 320, 168}, // east up: east is up the screen
        {1024, {101 * 256, 80 * 256, 0}, 288, 200},
        {1536, {101 * 256, 80 * 256, 0}, 320, 232},
    };
    for (const Case& c : cases) {
        camera->yaw = c.yaw;
        QuadProjection p;
        EXPECT_TRUE(quad_project(c.at, camera, &p));
        EXPECT_EQ(p.x, c.x) << "yaw " << c.yaw;
        EXPECT_EQ(p.y, c.y) << "yaw " << c.yaw;
    }
}

TEST_F(QuarterView, ZoomAboveFullIsCappedAndColumnZeroDrawsNothing) {
    camera->zoom = 100000;
    quad_view_render(camera);
    EXPECT_EQ(s32(camera->zoom), 65536);
    // Every element of the map is column 0: no tiles and no things.
    const auto kinds = element_kinds();
    EXPECT_EQ(kinds[REK_MAP_TILE], 0);
    EXPECT_EQ(kinds[REK_THING], 0);
}

TEST_F(QuarterView, FloorAndCubesBecomeTilesOnTheirSubtiles) {
    // Column 1 a floor, column 2 two cubes high, on a revealed patch around the camera.
    Column& floor = game.columns[1];
    floor.floor_texture = 5;
    Column& wall = game.columns[2];
    wall.solid_mask = 0x3;
    wall.cubes[0] = 1;
    wall.cubes[1] = 1;
    for (s32 y = 70; y <= 90; ++y)
        for (s32 x = 90; x <= 110; ++x) {
            MapElement* e = map_element_at(x, y);
            e->data = (x == 100 && y == 80 ? 2u : 1u) | (1u << MAPEL_REVEALED_SHIFT);
        }
    // A quarter zoom: 8 units a subtile, the whole patch in the window.
    camera->zoom = 16384;
    for (s32 yaw : {0, 512, 1024, 1536}) {
        camera->yaw = yaw;
        quad_view_render(camera);
        // 21 x 21 subtiles, one tile each; the wall gives two faces and a top instead of a
        // floor, and its top, one cube up, covers the whole ground square of the subtile
        // above it on the screen, which the occlusion line then leaves out.
        EXPECT_EQ(element_kinds()[REK_MAP_TILE], 21 * 21 - 1 + 3 - 1) << "yaw " << yaw;
    }
}

TEST_F(QuarterView, ThePointerPicksTheSubtileDrawnUnderIt) {
    // The camera off the middle of its subtile, so that the window's corner cuts a subtile.
    camera->position = {100 * 256 + 77, 80 * 256 + 190, 0};
    camera->zoom = 65536;
    for (s32 yaw : {0, 512, 1024, 1536}) {
        camera->yaw = yaw;
        for (const auto& [sx, sy] : {std::pair{100, 80}, {103, 78}, {96, 84}, {99, 81}}) {
            // A point inside the subtile, a quarter of the way in, on the ground.
            const MapPosition at{u16(sx * 256 + 64), u16(sy * 256 + 64), 0};
            QuadProjection p;
            ASSERT_TRUE(quad_project(at, camera, &p));
            ztDisplay.pointer_x = p.x;
            ztDisplay.pointer_y = p.y;
            quad_view_render(camera);
            EXPECT_EQ(pointer_pick.floor_x, sx) << "yaw " << yaw << " subtile " << sx << ", " << sy;
            EXPECT_EQ(pointer_pick.floor_y, sy) << "yaw " << yaw << " subtile " << sx << ", " << sy;
        }
    }
}

// Level 1 as the front end starts it, with the settings' preferred dungeon view.
class QuarterTurnPreferred : public level_start::LevelOneTest {
  protected:
    QuarterTurnPreferred() : LevelOneTest("quarter-preferred") {}
    void SetUp() override {
        kept_option_ = game_settings.player_mode_option;
        install();
    }
    void TearDown() override {
        game_settings.player_mode_option = kept_option_;
        LevelOneTest::TearDown();
    }
    // One packet action of the local player, applied as the turn applies it.
    void apply(u8 action, u16 p1) {
        packet_set_action(local_packet(), action, p1, 0);
        packet_process_player(player_get(my_player_number));
        packets_clear();
    }
    static u8 camera_kind() { return player_current_camera(player_get(my_player_number))->kind; }
    u8 kept_option_ = 0;
};

TEST_F(QuarterTurnPreferred, TheLevelStartsInThePreferredViewAndTheMapReturnsToIt) {
    struct Case {
        u8 option;
        u8 view_kind;
    } cases[] = {{1, CAMERA_KIND_QUARTER_TURN}, {0, CAMERA_KIND_DUNGEON}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.option));
        game_settings.player_mode_option = c.option;
        start_level();
        Player* local = player_get(my_player_number);
        EXPECT_EQ(local->view_kind, c.view_kind);
        EXPECT_EQ(camera_kind(), c.view_kind);
        // The map as the wide screen opens and leaves it, then as the fades do.
        apply(119, VIEW_MODE_MAP);
        EXPECT_EQ(local->view_kind, CAMERA_KIND_PARCHMENT);
        apply(120, VIEW_MODE_DUNGEON);
        EXPECT_EQ(local->view_kind, c.view_kind);
        EXPECT_EQ(camera_kind(), c.view_kind);
        apply(80, VIEW_MODE_FADE_IN);
        for (s32 turn = 0; turn < 20 && local->view_mode != VIEW_MODE_MAP; ++turn) process_player_instance(local);
        EXPECT_EQ(local->view_kind, CAMERA_KIND_PARCHMENT);
        apply(80, VIEW_MODE_FADE_OUT);
        for (s32 turn = 0; turn < 20 && local->player_instance_id != 0; ++turn) process_player_instance(local);
        EXPECT_EQ(local->view_kind, c.view_kind);
        EXPECT_EQ(camera_kind(), c.view_kind);
    }
}

} // namespace
