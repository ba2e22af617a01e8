// The parchment map: the magnifier's subtile under the pointer, and the slab squares over
// the picture.
#include <gtest/gtest.h>

#include "game/core/map.h"
#include "game/core/player.h"
#include "game/core/setup.h"
#include "game/core/structs.h"
#include "game/render/parchment.h"
#include "library/dos/display.h"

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
    std::vector<u8> work = std::vector<u8>(640 * 400, 7);
    u8* saved_screen = nullptr;
    s32 saved_width = 0, saved_height = 0;
    void SetUp() override {
        std::memset(&game, 0, sizeof(game));
        my_player_number = 0;
        saved_screen = ztDisplay.work_screen;
        saved_width = ztDisplay.work_width;
        saved_height = ztDisplay.work_height;
        ztDisplay.work_screen = work.data();
        ztDisplay.work_width = 640;
        ztDisplay.work_height = 400;
        pixel_scale = 1;
        game.neutral_player_number = 5;
    }
    void TearDown() override {
        ztDisplay.work_screen = saved_screen;
        ztDisplay.work_width = saved_width;
        ztDisplay.work_height = saved_height;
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

} // namespace
