// Cameras: inertia, zoom steps, the speeds of the camera controls, the view window and
// screen points on the parchment map.
#include <gtest/gtest.h>

#include "game/core/packet.h"
#include "game/core/packet_dungeon.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/interface/sound3d.h"
#include "game/render/camera.h"
#include "tests/packed_value.h"

#include <cstring>
#include <vector>

namespace {

// Each test starts from a zeroed game with player 0 as the local player, so a test sets only the
// players, flags and cameras it depends on. Cameras are built by value and stay outside the game
// unless a test copies one into a player's slots.
class Cameras : public ::testing::Test {
  protected:
    void SetUp() override {
        std::memset(&game, 0, sizeof(game));
        my_player_number = 0;
    }
    // The default position is the middle of the 16-bit map range, which leaves 32768 units on the
    // low side and 32767 on the high side. Speeds and yaw start at 0 through the empty
    // initialiser.
    static Camera camera(u8 kind, u16 x = 32768, u16 y = 32768) {
        Camera c{};
        c.kind = kind;
        c.position = {x, y, 0};
        c.zoom = 10000;
        c.view_value = 188;
        return c;
    }
};

TEST_F(Cameras, UndrivenSpeedsHalveTowardZero) {
    Camera c = camera(CAMERA_KIND_DUNGEON);
    c.yaw = 1000;
    c.rotation_speed = -64;
    std::vector<s32> turns;
    // Nine turns take the speed from -64 down to -1 in seven, and two more prove that it comes to
    // rest. Halving has to round toward zero: an arithmetic right shift would leave -1 at -1 and
    // the camera would turn without end. The turns add up to -127, so the yaw stays above 0 and
    // plain differences are enough.
    for (int turn = 0; turn < 9; ++turn) {
        const s32 before = c.yaw;
        camera_turn_update(&c, nullptr);
        turns.push_back(c.yaw - before);
    }
    EXPECT_EQ(turns, (std::vector<s32>{-64, -32, -16, -8, -4, -2, -1, 0, 0}));
    // A driven turn keeps its speed once more before it decays.
    c.yaw = 1000;
    // The speed has decayed to 0 by now, so this makes it exactly -64. The first update turns by
    // 64 and keeps the speed, the second turns by 64 again and then halves it to -32.
    camera_add_rotation_speed(&c, -64, 64);
    camera_turn_update(&c, nullptr);
    camera_turn_update(&c, nullptr);
    EXPECT_EQ(v(c.yaw), 1000 - 128);
    EXPECT_EQ(v(c.rotation_speed), -32);
    // A speed driven every turn holds, clamped to its limit.
    Camera d = camera(CAMERA_KIND_PARCHMENT, 1000, 1000);
    // Adding 40 before each update gives speeds of 40, 80 and 120, the last cut to 100, so x ends
    // at 1220.
    for (int turn = 0; turn < 3; ++turn) {
        camera_add_sideways_speed(&d, 40, 100);
        camera_turn_update(&d, nullptr);
    }
    EXPECT_EQ(v(d.sideways_speed), 100);
    EXPECT_EQ(v(d.position.x), 1000 + 40 + 80 + 100);
    // The limit carries the sign of the direction: a negative one bounds the speed from below, so
    // -500 becomes -300.
    camera_add_forward_speed(&d, -500, -300);
    EXPECT_EQ(v(d.forward_speed), -300);
}

TEST_F(Cameras, MovesStopAtTheMapEdges) {
    struct Case {
        const char* what;
        u8 kind;
        s32 yaw;
        s32 sideways, forward;
        u16 x, y;
    };
    // A negative forward speed moves ahead and a positive one back. The edge cases must clamp, not
    // wrap: 100 - 300 stops at 0, and 32768 + 40000 = 72768 stops at 65535, where a 16-bit wrap
    // would give 7232. At yaw 1024, half a turn, moving back by 200 lowers y to 32568.
    const Case cases[] = {
        {"parchment left from 100 by 300", CAMERA_KIND_PARCHMENT, 0, -300, 0, 0, 32768},
        {"parchment forward is -y", CAMERA_KIND_PARCHMENT, 0, 0, -100, 32768, 32668},
        {"dungeon forward at yaw 0 is -y", CAMERA_KIND_DUNGEON, 0, 0, -100, 32768, 32668},
        {"dungeon forward at yaw 512 is +x", CAMERA_KIND_DUNGEON, 512, 0, -100, 32868, 32768},
        {"dungeon right at yaw 0 is +x", CAMERA_KIND_DUNGEON, 0, 256, 0, 33024, 32768},
        {"quarter-turn back at yaw 1024 is -y", CAMERA_KIND_QUARTER_TURN, 1024, 0, 200, 32768, 32568},
        {"dungeon far past the edge", CAMERA_KIND_DUNGEON, 0, 0, 40000, 32768, 65535},
        {"possession cameras do not move", CAMERA_KIND_CREATURE, 0, 300, -300, 32768, 32768},
    };
    for (const Case& c : cases) {
        Camera cam = camera(c.kind, c.kind == CAMERA_KIND_PARCHMENT && c.sideways ? 100 : 32768);
        cam.yaw = c.yaw;
        cam.sideways_speed = c.sideways;
        cam.forward_speed = c.forward;
        // One update is enough, because a speed moves the camera in full before it is halved.
        camera_turn_update(&cam, nullptr);
        EXPECT_EQ(v(cam.position.x), c.x) << c.what;
        EXPECT_EQ(v(cam.position.y), c.y) << c.what;
    }
}

TEST_F(Cameras, ZoomStepsByKind) {
    struct Case {
        const char* what;
        u8 kind;
        s32 zoom; // the zoom field, or z for the parchment camera
        bool in;
        s32 upper, lower;
        s32 after;
    };
    // The dungeon and quarter-turn steps scale by 85/100 on the way out and by its inverse on the
    // way in: 10000 gives 8500 or 11764. The parchment step in adds a quarter, so 100 gives 125,
    // while 1000 would give 1250 and is held at 1024. The bounds passed in bind only the dungeon
    // rows here; the parchment and quarter-turn results lie outside 4100 to 12000.
    const Case cases[] = {
        {"dungeon in", CAMERA_KIND_DUNGEON, 10000, true, 12000, 4100, 11764},
        {"dungeon out", CAMERA_KIND_DUNGEON, 10000, false, 12000, 4100, 8500},
        {"dungeon in, clamped", CAMERA_KIND_DUNGEON, 11000, true, 12000, 4100, 12000},
        {"dungeon out, clamped", CAMERA_KIND_DUNGEON, 4500, false, 12000, 4100, 4100},
        {"parchment out stays at 16", CAMERA_KIND_PARCHMENT, 16, false, 12000, 4100, 16},
        {"parchment in from 1000 is 1024", CAMERA_KIND_PARCHMENT, 1000, true, 12000, 4100, 1024},
        {"parchment in", CAMERA_KIND_PARCHMENT, 100, true, 12000, 4100, 125},
        {"quarter-turn out, its own bounds", CAMERA_KIND_QUARTER_TURN, 20000, false, 12000, 4100, 17000},
        {"quarter-turn out to 16384", CAMERA_KIND_QUARTER_TURN, 17000, false, 12000, 4100, 16384},
        {"quarter-turn in to 65536", CAMERA_KIND_QUARTER_TURN, 60000, true, 12000, 4100, 65536},
        {"possession: nothing", CAMERA_KIND_CREATURE, 777, true, 12000, 4100, 777},
    };
    for (const Case& c : cases) {
        Camera cam = camera(c.kind);
        if (c.kind == CAMERA_KIND_PARCHMENT)
            cam.position.z = u16(c.zoom);
        else
            cam.zoom = c.zoom;
        if (c.in)
            camera_zoom_in(&cam, c.upper, c.lower);
        else
            camera_zoom_out(&cam, c.upper, c.lower);
        EXPECT_EQ(c.kind == CAMERA_KIND_PARCHMENT ? s32(cam.position.z) : cam.zoom, c.after) << c.what;
    }
    Camera q = camera(CAMERA_KIND_QUARTER_TURN);
    EXPECT_EQ(camera_get_zoom(&q), 0) << "a quarter-turn camera reports no zoom";
    // The set is ignored for this kind: 10000 is still the value the helper gave, not a bound that
    // 5 was clamped to.
    camera_set_zoom(&q, 5);
    EXPECT_EQ(v(q.zoom), 10000);
}

// The camera controls of the packet: a quarter-turn camera moves by its own zoom, and a
// zoom or field value of 0 from a damaged record never divides.
TEST_F(Cameras, ControlSpeedsComeFromTheZoomField) {
    struct Case {
        const char* what;
        u8 kind;
        s32 zoom;
        s32 speed;
    };
    // The speed falls as the zoom grows: 12800000 / 65536 = 195 and 12800000 / 16384 = 781 for the
    // quarter-turn camera, 2560000 / 10000 = 256 for the dungeon one. A zoom of 0 or less gives
    // the speed of the lowest bound, 16384 or 4100, and 2560000 / 4100 is 624. The parchment speed
    // does not depend on this field.
    const Case cases[] = {
        {"dungeon", CAMERA_KIND_DUNGEON, 10000, 256},
        {"quarter-turn at its set-up zoom", CAMERA_KIND_QUARTER_TURN, 65536, 195},
        {"quarter-turn zoomed in far", CAMERA_KIND_QUARTER_TURN, 16384, 781},
        {"quarter-turn with zoom 0", CAMERA_KIND_QUARTER_TURN, 0, 781},
        {"dungeon with zoom 0", CAMERA_KIND_DUNGEON, 0, 624},
        {"dungeon with a negative zoom", CAMERA_KIND_DUNGEON, -5, 624},
        {"parchment", CAMERA_KIND_PARCHMENT, 0, 256},
    };
    for (const Case& c : cases) {
        Camera cam = camera(c.kind);
        cam.zoom = c.zoom;
        EXPECT_EQ(camera_base_speed(&cam), c.speed) << c.what;
    }
    Camera blind = camera(CAMERA_KIND_DUNGEON);
    blind.view_value = 0;
    EXPECT_EQ(camera_focal_length(&blind, 640), 1);
    const Camera seeing = camera(CAMERA_KIND_DUNGEON);
    // The focal length grows with the window width, and the view value is its size at width 320:
    // 188 * 640 / 320 = 376.
    EXPECT_EQ(camera_focal_length(&seeing, 640), 376);
    EXPECT_EQ(camera_focal_length(&seeing, 320), 188);

    // Through the packet: forward on the quarter-turn camera of player 1 moves it by a
    // quarter of its speed, not to the map's edge.
    Player* p = &game.players[1];
    p->packet_slot = 1;
    p->view_mode = 1;
    p->cameras[CAMERA_SLOT_QUARTER_TURN] = camera(CAMERA_KIND_QUARTER_TURN);
    p->cameras[CAMERA_SLOT_QUARTER_TURN].zoom = 65536;
    player_set_current_camera(p, CAMERA_SLOT_QUARTER_TURN);
    for (s32 zoom : {65536, 0}) {
        Camera& q = p->cameras[CAMERA_SLOT_QUARTER_TURN];
        q.zoom = zoom;
        q.position = {32768, 32768, 0};
        // The pass before leaves a speed behind, since a driven speed outlives one update. Without
        // this reset the second pass would add to it and move too far.
        q.forward_speed = 0;
        player_packet(p)->control_flags = PCF_FORWARD;
        // The order matters: the flags must be in the packet before it is handled, and handling
        // only sets the speed. The position changes in the update that follows.
        packet_dungeon_camera(1);
        camera_turn_update(&q, nullptr);
        // Both divisions truncate. Zoom 65536 gives 195 / 4 = 48, so y is 32720; zoom 0 counts as
        // 16384 and gives 781 / 4 = 195, so y is 32573.
        const s32 quarter = (zoom ? 12800000 / zoom : 12800000 / 16384) / 4;
        EXPECT_EQ(v(q.position.y), 32768 - quarter) << "zoom " << zoom;
    }
}

TEST_F(Cameras, TheViewWindowKeepsToTheScreenAndThePanel) {
    struct Case {
        const char* what;
        bool panel;
        s32 x, y, width, height;
        u16 ex, ey, ew, eh;
    };
    // The position is settled first and the size is then cut to what remains of the 640 by 400
    // screen. With the panel, x 100 moves to 140 and leaves 500 of the 640 asked for; y 300 leaves
    // a height of 100. A corner at 900, 900 stops at 640, 400 and leaves nothing.
    const Case cases[] = {
        {"panel shown: x 100 becomes 140", true, 100, 0, 500, 400, 140, 0, 500, 400},
        {"panel shown: the width is cut at the right", true, 100, 0, 640, 400, 140, 0, 500, 400},
        {"no panel: x 100 stays", false, 100, 0, 640, 400, 100, 0, 540, 400},
        {"negative sizes become 0", false, 10, 20, -5, -7, 10, 20, 0, 0},
        {"past the bottom", false, 0, 300, 640, 400, 0, 300, 640, 100},
        {"far off the screen", false, 900, 900, 10, 10, 640, 400, 0, 0},
    };
    for (const Case& c : cases) {
        game.operation_flags = c.panel ? GOF_SIDE_PANEL : 0;
        view_window_set(c.x, c.y, c.width, c.height);
        const Player& local = game.players[0];
        EXPECT_EQ(v(local.view_x), c.ex) << c.what;
        EXPECT_EQ(v(local.view_y), c.ey) << c.what;
        EXPECT_EQ(v(local.view_width), c.ew) << c.what;
        EXPECT_EQ(v(local.view_height), c.eh) << c.what;
    }
    game.operation_flags = GOF_SIDE_PANEL;
    view_window_set(140, 0, 300, 200);
    // Centring uses the space right of the panel, 140 + (640 - 140 - 300) / 2 = 240, and the full
    // height, (400 - 200) / 2 = 100.
    view_window_centre();
    EXPECT_EQ(v(game.players[0].view_x), 140 + (640 - 300 - 140) / 2);
    EXPECT_EQ(v(game.players[0].view_y), 100);
    // The arguments are changes, not new sizes: 300 - 100 = 200 and 200 + 40 = 240.
    view_window_resize(-100, 40);
    EXPECT_EQ(v(game.players[0].view_width), 200);
    EXPECT_EQ(v(game.players[0].view_height), 240);
    game.operation_flags = 0;
    view_window_centre();
    EXPECT_EQ(v(game.players[0].view_x), (640 - 200) / 2);
}

TEST_F(Cameras, ParchmentPointsBecomeSlabCentres) {
    Camera parchment = camera(CAMERA_KIND_PARCHMENT);
    struct Case {
        s32 x, y;
        s32 result;
        u16 mx, my;
    };
    // Four pixels make a slab and a slab is 768 units wide, so x 489 is (489 - 150) / 4 = slab 84,
    // with its centre at 84 * 768 + 384. The misses lie one pixel outside the left, right and top
    // edges.
    const Case cases[] = {
        {489, 56, 1, 84 * 768 + 384, 384},
        {490, 100, 0, 0, 0},
        {150, 395, 1, 384, 84 * 768 + 384},
        {149, 100, 0, 0, 0},
        {300, 55, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from 1 shows that a miss writes zeros itself and does not merely leave the
        // output alone.
        u16 out[2] = {1, 1};
        EXPECT_EQ(camera_screen_to_map(&parchment, c.x, c.y, out), c.result) << c.x << "," << c.y;
        EXPECT_EQ(out[0], c.mx) << c.x << "," << c.y;
        EXPECT_EQ(out[1], c.my) << c.x << "," << c.y;
    }
    // No pick recorded by the 3D view: no position.
    Camera dungeon = camera(CAMERA_KIND_DUNGEON);
    u16 out[2] = {7, 7};
    EXPECT_EQ(camera_screen_to_map(&dungeon, 0, 0, out), 0);
    EXPECT_EQ(out[0], 0);
}

TEST_F(Cameras, ViewKindsSelectTheirCameras) {
    Player* p = &game.players[2];
    struct Case {
        s32 kind;
        // The player's field holds the slot plus one, so the 0 of a cleared player names no slot.
        u32 camera; // slot + 1
    };
    const Case cases[] = {{1, CAMERA_SLOT_CREATURE + 1},     {2, CAMERA_SLOT_DUNGEON + 1},
                          {3, CAMERA_SLOT_PARCHMENT + 1},    {5, CAMERA_SLOT_QUARTER_TURN + 1},
                          {6, CAMERA_SLOT_QUARTER_TURN + 1}, {7, CAMERA_SLOT_QUARTER_TURN + 1}};
    for (const Case& c : cases) {
        view_kind_switch(p, c.kind);
        EXPECT_EQ(v(p->view_kind), c.kind);
        EXPECT_EQ(v(p->current_camera), c.camera) << "view kind " << c.kind;
    }
}

// The local player's view sets how near a sound plays at full volume: inside a creature
// nowhere, in the other views within 1280 units. Another player's view changes nothing.
TEST_F(Cameras, TheLocalViewKindSetsTheSoundsNearDistance) {
    sound3d_set_max_distance(5120);
    // Going back to kind 1 between the others drops the distance to 0, so each 1280 has to be set
    // afresh. Kinds 2, 5 and 3 in a row would pass even if the last two switches did nothing.
    const s32 kinds[][2] = {{1, 0}, {2, 1280}, {1, 0}, {5, 1280}, {1, 0}, {3, 1280}};
    for (const auto& k : kinds) {
        view_kind_switch(&game.players[0], k[0]);
        EXPECT_EQ(sound3d_get_min_distance(), k[1]) << "view kind " << k[0];
    }
    // The local player was left in kind 3, so 1280 must stand; if this switch counted, the
    // distance would be 0.
    view_kind_switch(&game.players[2], 1);
    EXPECT_EQ(sound3d_get_min_distance(), 1280);
    sound3d_init();
}

} // namespace
