// The game's generator and the sine table.
#include <gtest/gtest.h>

#include <cstring>

#include "game/core/structs.h"
#include "tests/packed_value.h"

namespace {

// Reads a field of a packed record by value (the checks take their arguments by
// reference, which a packed field cannot bind to).
TEST(Generator, FirstValuesFromSeedZero) {
    // seed = seed x 9377 + 9439, rotated right by 13 bits.
    const u32 expected[] = {653787137u, 1275269058u, 2936660258u, 436979452u, 3403172637u, 2967987387u};
    u32 seed = 0;
    for (u32 value : expected) {
        seed = random_step(seed);
        EXPECT_EQ(seed, value);
    }
}

TEST(Generator, DrawsStepTheirOwnSeedOnly) {
    game.game_seed = 0;
    game.local_seed = 0;
    const u32 draws_mod_100[] = {37, 58, 58, 52, 37, 87};
    for (u32 draw : draws_mod_100) EXPECT_EQ(game_random(100), draw);
    EXPECT_EQ(v(game.game_seed), 2967987387u);
    EXPECT_EQ(v(game.local_seed), 0u);

    EXPECT_EQ(local_random(2048), 1u);
    EXPECT_EQ(local_random(2048), 1986u);
    EXPECT_EQ(v(game.local_seed), 1275269058u);
    EXPECT_EQ(v(game.game_seed), 2967987387u);
}

TEST(Generator, SameDrawsGiveTheSameSequenceAndARangeOfZeroStillSteps) {
    u32 a = 12345;
    u32 b = 12345;
    for (int i = 0; i < 1000; i++) ASSERT_EQ(seed_random(a, 977), seed_random(b, 977));
    EXPECT_EQ(a, b);
    u32 before = a;
    EXPECT_EQ(seed_random(a, 0), 0u);
    EXPECT_EQ(a, random_step(before));
}

TEST(SineTable, SpotValues) {
    struct Case {
        int index;
        s32 value;
    } cases[] = {
        {0, 0},    {1, 201},       {128, 25079},   {256, 46340}, {511, 65535}, {512, 65536},  {640, 60547},
        {1024, 0}, {1536, -65536}, {1792, -46340}, {2047, -201}, {2048, 0},    {2559, 65535},
    };
    for (const Case& c : cases) EXPECT_EQ(sine_table[v(c.index)], v(c.value)) << c.index;
}

TEST(SineTable, CosineRunsPastTheTurn) {
    EXPECT_EQ(angle_cosine(0), 65536);
    EXPECT_EQ(angle_cosine(2047), 65535);
    EXPECT_EQ(angle_sine(ANGLE_EAST), 65536);
    EXPECT_EQ(angle_sine(ANGLE_WEST), -65536);
    EXPECT_EQ(angle_cosine(ANGLE_SOUTH), -65536);
    // Angles wrap on the 2048-unit circle.
    EXPECT_EQ(angle_sine(2048 + 256), sine_table[256]);
    for (int a = 0; a < 2048; a++) ASSERT_EQ(sine_table[a + 512], angle_cosine(u32(a)));
}

} // namespace
