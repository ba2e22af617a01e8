// A look's rays on the busy built-in level: the walk that shares the rays' first steps
// leaves the map, the dig tags and the dig stacks exactly as casting every ray on its own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/map.h"
#include "game/core/structs.h"
#include "game/creatures/sight.h"
#include "tests/game/core/busy_level.h"

namespace {

class SightRaysOnBusyLevel : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(busy_level::start("sightrays", &root_, &back_)); }
    void TearDown() override { busy_level::leave(root_, back_); }
    std::filesystem::path root_, back_;
};

// What a look can change: the map elements (revealed bits, dig marks) and the dungeons
// (dig stacks).
struct LookState {
    std::vector<u8> elements, dungeons;
    void take() {
        const u8* e = reinterpret_cast<const u8*>(game.map_elements);
        elements.assign(e, e + sizeof game.map_elements);
        const u8* d = reinterpret_cast<const u8*>(game.dungeons);
        dungeons.assign(d, d + sizeof game.dungeons);
    }
    void put() const {
        std::memcpy(game.map_elements, elements.data(), elements.size());
        std::memcpy(game.dungeons, dungeons.data(), dungeons.size());
    }
    bool operator==(const LookState&) const = default;
};

TEST_F(SightRaysOnBusyLevel, SharedStepsUncoverWhatSingleRaysUncover) {
    // Some play first: the keepers have tagged earth, their creatures walked and looked.
    for (u32 t = 1; t <= 300; ++t) {
        busy_level::packets_for_turn(t);
        game_turn_update();
    }
    struct Case {
        s32 player;
        bool unseen; // the player's revealed bits cleared first: every look uncovers afresh
    };
    static constexpr Case cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    LookState before, single, shared;
    s32 looks = 0, changed = 0;
    for (const Case& c : cases) {
        if (c.unseen)
            for (MapElement& e : game.map_elements) e.data &= ~(u32{1} << (MAPEL_REVEALED_SHIFT + u32(c.player)));
        // Eyes on every third slab of every third row, the map's edges among them.
        for (s32 sy = 0; sy < MAP_SLABS; sy += 3)
            for (s32 sx = 0; sx < MAP_SLABS; sx += 3) {
                before.take();
                sight_look_rays(c.player, sx, sy, true);
                single.take();
                before.put();
                sight_look_rays(c.player, sx, sy, false);
                shared.take();
                ++looks;
                if (!(single == before)) ++changed;
                ASSERT_TRUE(shared == single) << "player " << c.player << " eye slab " << sx << "," << sy;
            }
    }
    EXPECT_EQ(looks, 4 * 29 * 29);
    // The looks did uncover: most of them on the unseen maps.
    EXPECT_GT(changed, 29 * 29);
}

} // namespace
