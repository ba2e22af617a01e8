// The parchment map: the magnifier's subtile under the pointer, and the slab squares over
// the picture.
#include <gtest/gtest.h>

#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/scrsupp.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/core/thing.h"
#include "game/fabric/visibility.h"
#include "game/render/overlays.h"
#include "game/render/parchment.h"
#include "library/dos/display.h"
#include "library/dos/screen.h"
#include "tests/game/render/work_screen.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

TEST(Parchment, MagnifierWindowStartsSixSubtilesBeforeThePointer) {
    struct Case {
        s32 px, py;
        s32 gx, gy;
        bool shown;
    } cases[] = {
        {150, 56, -6, -6, true},    // the map's corner
        {154, 60, -3, -3, true},    // one slab on: three subtiles
        {146, 56, -9, -6, true},    // (-4 x 3) / 4 - 6
        {145, 56, -9, -6, true},    // (-5 x 3) / 4 is -3: divisions toward zero
        {142, 56, -12, -6, false},  // beyond the left edge
        {489, 395, 248, 248, true}, // the last slab
        {490, 56, 249, -6, false},  // beyond the right edge
        {300, 30, 106, -25, false}, // above the map
    };
    for (const Case& c : cases) {
        s32 gx = 0, gy = 0;
        EXPECT_EQ(parchment_magnifier_origin(c.px, c.py, &gx, &gy), c.shown) << c.px << "," << c.py;
        EXPECT_EQ(gx, c.gx) << c.px;
        EXPECT_EQ(gy, c.gy) << c.py;
    }
}

class ParchmentMap : public ::testing::Test {
  protected:
    render_test::WorkScreen work{7};
    void SetUp() override {
        std::memset(&game, 0, sizeof(game));
        my_player_number = 0;
        pixel_scale = 1;
        ZtScreenSetGraphicsWindow(0, 0, 640, 400);
        game.neutral_player_number = 5;
    }
    u8 slab_pixel(s32 k, s32 j) { return work[size_t(56 + 4 * j + 1) * 640 + 150 + 4 * k + 1]; }
};

TEST_F(ParchmentMap, UnrevealedAndSolidSlabsShowTheParchment) {
    // Slab (1, 1): revealed ground of player 0; (2, 1): revealed rock (solid); (3, 1) unrevealed.
    auto element = [](s32 k, s32 j) { return map_element_at(3 * k + 1, 3 * j + 1); };
    element(1, 1)->data = 1u << MAPEL_REVEALED_SHIFT;
    slab_map_entry(1, 1)->kind = 10;
    slab_map_entry(1, 1)->owner = 0;
    element(2, 1)->data = 1u << MAPEL_REVEALED_SHIFT;
    element(2, 1)->flags = MAPFL_SOLID;
    slab_map_entry(2, 1)->kind = 1;
    slab_map_entry(3, 1)->kind = 10;
    game.GameTurn = 0;
    parchment_slab_map_draw();
    EXPECT_EQ(slab_pixel(1, 1), 131);
    EXPECT_EQ(slab_pixel(2, 1), 7);
    EXPECT_EQ(slab_pixel(3, 1), 7);
    EXPECT_EQ(slab_pixel(0, 0), 7); // unrevealed as the rest
}

// A thing in use on the map at a subtile's middle.
Thing* parchment_thing(u32 number, u8 thing_class, u8 model, s8 owner, s32 sx, s32 sy) {
    Thing* t = thing_get(number);
    t->in_use_flags = TF_IN_USE;
    t->thing_class = thing_class;
    t->model = model;
    t->owner = owner;
    t->position = {u16(sx * 256 + 128), u16(sy * 256 + 128), 0};
    return t;
}

TEST_F(ParchmentMap, ATunnellersRouteShowsInTheOtherPlayersColourRevealedOrNot) {
    // The local keeper's tunneller (the route is drawn as any other player's creature) on
    // unrevealed ground: no dot of its own, its route's subtiles up to the zero entry.
    Thing* t = parchment_thing(10, TCls_Creature, CREATURE_MODEL_TUNNELLER, 0, 60, 60);
    t->control_number = 3;
    CreatureControl* cctrl = creature_control_get(3);
    cctrl->subtile_history[0] = u16(63 + 256 * 60);
    cctrl->subtile_history[1] = u16(66 + 256 * 60);
    cctrl->subtile_history[2] = 0;
    cctrl->subtile_history[3] = u16(69 + 256 * 60);
    auto pixel = [&](s32 sx, s32 sy) { return work[size_t(56 + 4 * sy / 3) * 640 + 150 + 4 * sx / 3]; };
    struct Case {
        const char* what;
        u8 state, continue_state;
        u32 turn;
        u8 route; // the colour of the route's points, 7 none
    } cases[] = {
        {"tunnelling, bit 2 clear: the owner's room colour", 28, 0, 0, overlay_room_colours[0]},
        {"tunnelling, bit 2 set: colour 31 for the local keeper's too", 77, 0, 4, 31},
        {"state 14 going on to tunnel", 14, 28, 0, overlay_room_colours[0]},
        {"another state: no route", 14, 3, 0, 7},
    };
    for (const Case& c : cases) {
        std::fill(work.begin(), work.end(), u8(7));
        t->active_state = c.state;
        t->continue_state = c.continue_state;
        game.GameTurn = c.turn;
        parchment_things_draw(PARCHMENT_MAP_X, PARCHMENT_MAP_Y);
        EXPECT_EQ(pixel(60, 60), 7) << c.what;
        EXPECT_EQ(pixel(63, 60), c.route) << c.what;
        EXPECT_EQ(pixel(66, 60), c.route) << c.what;
        EXPECT_EQ(pixel(69, 60), 7) << c.what << ": past the route's end";
    }
}

TEST_F(ParchmentMap, ASightRingGrowsOverEightTurnsAroundTheEye) {
    // Player 1's eye at subtile (90, 120), level 2 of the power with a radius of 48 units.
    parchment_thing(20, TCls_Object, 123, 1, 90, 120);
    game.dungeons[1].sight_eye = 20;
    game.dungeons[1].sight_level = 2;
    game.magic_stats[MAGIC_ROW_SIGHT].strength[2] = 48;
    const s32 cx = 150 + 4 * 90 / 3, cy = 56 + 4 * 120 / 3;
    const u8 ring = overlay_room_colours[1];
    struct Case {
        u32 turn;
        s32 radius; // 48 x ((turn + player) & 7) / 8
    } cases[] = {{7, 0}, {0, 6}, {3, 24}, {5, 36}};
    for (const Case& c : cases) {
        std::fill(work.begin(), work.end(), u8(7));
        game.GameTurn = c.turn;
        parchment_things_draw(PARCHMENT_MAP_X, PARCHMENT_MAP_Y);
        const auto at = [&](s32 x, s32 y) { return work[size_t(y) * 640 + x]; };
        EXPECT_EQ(at(cx + c.radius, cy), ring) << "turn " << c.turn;
        EXPECT_EQ(at(cx, cy - c.radius), ring) << "turn " << c.turn;
        if (c.radius > 1) {
            EXPECT_EQ(at(cx, cy), 7) << "turn " << c.turn << ": an outline";
        }
    }
    // A closed eye draws no ring.
    game.dungeons[1].sight_eye = 0;
    std::fill(work.begin(), work.end(), u8(7));
    parchment_things_draw(PARCHMENT_MAP_X, PARCHMENT_MAP_Y);
    EXPECT_EQ(std::count(work.begin(), work.end(), ring), 0);
}

} // namespace
