// Frame composition: the stored camera survives shake and push, the view's random draws
// come only from the local generator, the parchment picture flag and the Armageddon
// countdown; and a picture of the render modes for looking at.
//
// VORLAK_RENDER_PATTERN=<file.png> writes the render-mode pattern there.
#include <gtest/gtest.h>

#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/render/draw.h"
#include "game/render/poly.h"
#include "library/dos/display.h"
#include "platform/png.h"
#include "tests/game/render/work_screen.h"
#include "tests/packed_value.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Each test starts from a zeroed game with one player whose dungeon camera has known values, so a
// test sets only the fields it is about. game_mode is 2 because frame_compose draws nothing in
// mode 1.
class Frames : public ::testing::Test {
  protected:
    render_test::WorkScreen work{0};

    void SetUp() override {
        // The game record is shared by all tests in the program. Clearing it comes first, since it
        // would wipe the fields set below.
        std::memset(&game, 0, sizeof(game));
        my_player_number = 0;
        game.game_mode = 2;
        Player& p = game.players[0];
        p.cameras[CAMERA_SLOT_DUNGEON].kind = CAMERA_KIND_DUNGEON;
        p.cameras[CAMERA_SLOT_DUNGEON].position = {30000, 20000, 512};
        p.cameras[CAMERA_SLOT_DUNGEON].yaw = 300;
        p.view_kind = 2;
        player_set_current_camera(&p, CAMERA_SLOT_DUNGEON);
    }
};

TEST_F(Frames, ShakeAndPushNeverMoveTheStoredCameraNorDrawFromTheGameSeed) {
    Dungeon& dungeon = game.dungeons[0];
    // Shake and recoil are both switched on, so the frames have a reason to move the view away
    // from the stored position.
    dungeon.camera_shake_turns = 20;
    dungeon.camera_recoil = 192;
    game.game_seed = 12345;
    game.local_seed = 777;
    // Several frames, so that an offset written back into the stored camera would show, even one
    // that a single frame happened to leave at 0.
    for (int frame = 0; frame < 4; ++frame) frame_compose();
    const Camera& c = game.players[0].cameras[CAMERA_SLOT_DUNGEON];
    EXPECT_EQ(v(c.position.x), 30000);
    EXPECT_EQ(v(c.position.y), 20000);
    EXPECT_EQ(v(c.position.z), 512);
    EXPECT_EQ(v(game.game_seed), 12345u);
    // The local seed has to change. If it did not, no shake would have been drawn and the
    // unchanged camera above would prove nothing.
    EXPECT_NE(v(game.local_seed), 777u) << "the shake draws from the local generator";
}

TEST_F(Frames, TheReducedViewLeavesTheWindowAsItWas) {
    game.display_options = DOPT_REDUCED_VIEW;
    Player& p = game.players[0];
    for (u8 kind : {u8(2), u8(5), u8(1)}) {
        p.view_kind = kind;
        p.view_x = 0;
        p.view_y = 3;
        // Odd sizes show a window that was halved and doubled again instead of being restored: 501
        // / 2 * 2 is 500. All four values are set again for each view kind, so one failure does
        // not carry over to the next.
        p.view_width = 501;
        p.view_height = 397;
        frame_compose();
        EXPECT_EQ(v(p.view_x), 0) << "view kind " << int(kind);
        EXPECT_EQ(v(p.view_y), 3) << "view kind " << int(kind);
        EXPECT_EQ(v(p.view_width), 501) << "view kind " << int(kind);
        EXPECT_EQ(v(p.view_height), 397) << "view kind " << int(kind);
    }
}

TEST_F(Frames, TheParchmentFlagLastsWhileTheMapIsShown) {
    struct Step {
        u8 view_kind;
        s32 flag;
    };
    // Kind 3 sets the flag and the other kinds clear it. Going back to 3 before 2, 5, 6 and 7
    // makes each of them show the change from 1 to 0, while the final 4 finds the flag already
    // cleared.
    const Step steps[] = {{3, 1}, {3, 1}, {2, 0}, {3, 1}, {5, 0}, {3, 1}, {6, 0}, {3, 1}, {7, 0}, {4, 0}};
    parchment_picture_loaded = 0;
    for (const Step& s : steps) {
        game.players[0].view_kind = s.view_kind;
        frame_compose();
        EXPECT_EQ(parchment_picture_loaded, s.flag) << "view kind " << int(s.view_kind);
    }
    // Game mode 1 composes nothing at all.
    game.game_mode = 1;
    // View kind 2 would clear the flag if a frame were composed, so a flag that is still 1 shows
    // that nothing ran.
    game.players[0].view_kind = 2;
    parchment_picture_loaded = 1;
    frame_compose();
    EXPECT_EQ(parchment_picture_loaded, 1);
}

TEST_F(Frames, TheArmageddonCountdownRunsUpToZeroAndThenDown) {
    game.armageddon_start_turn = 1000;
    game.armageddon_countdown = 200;
    game.armageddon_end_turn = 2000;
    struct Case {
        u32 turn;
        s32 value;
    };
    // The first stretch ends at 1000 + 200 = 1200 and gives turn - 1200, so turn 1199 gives -1.
    // The last begins at 2000 - 200 = 1800 and gives 2000 - turn, so 1999 gives 1. Between them
    // the value is 0, and the pairs 1199/1200 and 1799/1800 pin both edges.
    const Case cases[] = {{1000, -200}, {1199, -1}, {1200, 0}, {1799, 0}, {1800, 200}, {1999, 1}, {2000, 0}};
    for (const Case& c : cases) EXPECT_EQ(armageddon_countdown(c.turn), c.value) << "turn " << c.turn;
}

// Four rows of triangles over a striped background in twelve render modes, with the
// gradient drawer and a tile at the end: the picture shows each mode's formula.
TEST(RenderPattern, DrawsEveryModeOfThePattern) {
    constexpr int kW = 640, kH = 480;
    std::vector<u8> screen(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) screen[size_t(y * kW + x)] = u8(((x / 16 + y / 16) & 1) ? 20 : 200);
    // A palette of ramps: 0..63 grey, 64..127 red, 128..191 green, 192..255 blue.
    u8 palette[768];
    for (int i = 0; i < 256; ++i) {
        // The low six bits of a colour are its level and the top two bits choose the ramp.
        const int level = (i & 63) * 4, ramp = i >> 6;
        palette[i * 3 + 0] = u8(ramp == 0 || ramp == 1 ? level : ramp == 3 ? level / 4 : 0);
        palette[i * 3 + 1] = u8(ramp == 0 || ramp == 2 ? level : 0);
        palette[i * 3 + 2] = u8(ramp == 0 || ramp == 3 ? level : 0);
    }
    // Keeps the ramp and scales the level by s / 32, so row 32 changes nothing. Colour 84, level
    // 20 of the red ramp, becomes 74 in row 16 and 94 in row 48. The limit of 63 stops a bright
    // level from running into the next ramp.
    for (u32 s = 0; s < 64; ++s)
        for (u32 k = 0; k < 256; ++k)
            fade_table[s * 256 + k] = u8((k & 0xc0) | std::min<u32>(63, (k & 63) * s / 32));
    // Mixes one part of a's level with two parts of b's and stays in b's ramp: a = 230 and b = 200
    // have levels 38 and 8, which gives (38 + 16) / 3 = 18 and so colour 210.
    for (u32 a = 0; a < 256; ++a)
        for (u32 b = 0; b < 256; ++b)
            ghost_table[a * 256 + b] = u8((b & 0xc0) | (((a & 63) + 2 * (b & 63)) / 3));
    std::vector<u8> texture(65536);
    // Squares of 32 texels alternate between a red gradient, 84 to 115, and a finer pattern of 0
    // and 150, so both shifts and stretching can be seen.
    for (int v = 0; v < 256; ++v)
        for (int u = 0; u < 256; ++u)
            texture[size_t(v * 256 + u)] =
                ((u / 32 + v / 32) & 1) ? u8(64 + 20 + (u & 31)) : u8(((u ^ v) & 16) ? 0 : 150);
    poly_set_screen(screen.data(), kW, kH, kW);
    poly_texture = texture.data();
    const PolyRenderMode modes[] = {PRM_FLAT,
                                    PRM_SHADE_INDEX,
                                    PRM_TEXTURE,
                                    PRM_TEXTURE_KEYED,
                                    PRM_FLAT_LIT,
                                    PRM_TEXTURE_LIT,
                                    PRM_TEXTURE_LEVEL,
                                    PRM_LEVEL_LIGHTS_SCREEN,
                                    PRM_GHOST_COLOUR_SCREEN,
                                    PRM_GHOST_TEXEL_SCREEN,
                                    PRM_GHOST_SCREEN_LIT_TEXEL,
                                    PRM_TEXTURE_LIT_EDGE_GHOST};
    int n = 0;
    for (PolyRenderMode mode : modes) {
        // Four to a row, 155 pixels apart and 150 down: the sixth mode, n = 5, starts at 175, 170.
        // A triangle is 140 wide and 130 high, so none overlaps another and each mode works on
        // plain background.
        const int cx = 20 + (n % 4) * 155, cy = 20 + (n / 4) * 150;
        poly_render_mode = mode;
        // The two small values lie within the 64 fade rows filled above. 230 is level 38 of the
        // blue ramp.
        poly_colour = mode == PRM_LEVEL_LIGHTS_SCREEN ? 12 : mode == PRM_TEXTURE_LEVEL ? 20 : 230;
        const PolyVertex a = {cx, cy, 0, 0, 4 << 16}, b = {cx + 140, cy + 20, 255 << 16, 40 << 16, 60 << 16},
                         c = {cx + 30, cy + 130, 60 << 16, 255 << 16, 32 << 16};
        poly_draw_triangle(&a, &b, &c);
        ++n;
    }
    poly_render_mode = PRM_TEXTURE_LIT;
    const PolyVertex sq[4] = {{500, 455, 0, 0, 8 << 16},
                              {620, 455, 255 << 16, 0, 60 << 16},
                              {620, 475, 255 << 16, 60 << 16, 60 << 16},
                              {500, 475, 0, 60 << 16, 8 << 16}};
    // The square is drawn as two triangles that share the diagonal from corner 0 to corner 2.
    poly_draw_triangle_gradient(&sq[0], &sq[1], &sq[2]);
    poly_draw_triangle_gradient(&sq[0], &sq[2], &sq[3]);
    // The tile drawer has a target of its own, so the screen given to the polygon drawer has to be
    // named again here.
    tile_set_target(screen.data(), kW, kH, kW);
    TileDrawRequest tile = {texture.data(), 440, 450, 8, 60, 8, 60, 0, 0, 0, 1, 2};
    tile_draw(&tile);
    int changed = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            changed += screen[size_t(y * kW + x)] != u8(((x / 16 + y / 16) & 1) ? 20 : 200);
    // Each triangle covers about 8800 pixels, so twelve of them cover about 105600. The threshold
    // of 48000 leaves room for pixels whose result equals the background.
    EXPECT_GT(changed, 12 * 4000);
    if (const char* path = std::getenv("VORLAK_RENDER_PATTERN")) {
        u8 rgb[768];
        // Copied unchanged, because this palette was already built with levels up to 252.
        for (int i = 0; i < 768; ++i) rgb[i] = palette[i];
        EXPECT_TRUE(platform::png_write_file(
            path, platform::png_encode_indexed(screen.data(), kW, kH, kW, rgb, 256)));
    }
}

} // namespace
