// What the game record holds before anything else runs.
#include <gtest/gtest.h>

#include <cstring>

#include "game/core/structs.h"
#include "tests/packed_value.h"

namespace {

// Reads a field of a packed record by value (the checks take their arguments by
// reference, which a packed field cannot bind to).
TEST(GameRecord, ConstructionSetsTheCeilingParameters) {
    const CeilingParams& params = game.ceiling_params;
    EXPECT_EQ(v(params.max_height), 8);
    EXPECT_EQ(v(params.min_height), 4);
    EXPECT_EQ(v(params.step), 3);
    EXPECT_EQ(v(params.search_distance), 1);
    EXPECT_EQ(v(params.search_offsets), 9);
    // In the image: five s32 at 0x14a804.
    const u8* image = reinterpret_cast<const u8*>(&game);
    s32 words[5];
    std::memcpy(words, image + 0x14a804, sizeof(words));
    EXPECT_EQ(words[0], 8);
    EXPECT_EQ(words[1], 4);
    EXPECT_EQ(words[4], 3);
}

TEST(GameRecord, EverythingElseStartsZero) {
    const u8* image = reinterpret_cast<const u8*>(&game);
    std::size_t nonzero = 0;
    for (std::size_t i = 0; i < sizeof(Game); i++) {
        bool in_ceiling = i >= 0x14a804 && i < 0x14a804 + sizeof(CeilingParams);
        if (!in_ceiling && image[i] != 0) nonzero++;
    }
    EXPECT_EQ(nonzero, 0u);
}

} // namespace
