/*
 * Checks the integer arctangent and square root against known values, and the tables behind them
 * at their ends.
 */
#include "library/general/maths.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A full turn is 2048: 0 points to negative y, 512 to positive x and 1024 to positive y. Just
// short of a full turn the result is 2048, not wrapped to 0, and just short of the diagonal it is
// 767, not rounded to 768.
TEST(ArcTan, Directions) {
    struct Case {
        s32 dx, dy, angle;
    } cases[] = {
        {0, 0, 0},     {1, 0, 512},      {0, 1, 1024},   {-1, 0, 1536},
        {0, -1, 0},    {1, 1, 768},      {-1, -1, 1792}, {1, -1, 256},
        {-1, 1, 1280}, {-1, -300, 2048}, {1000, 0, 512}, {(1 << 23), (1 << 23) - 1, 767},
    };
    for (const auto& c : cases) EXPECT_EQ(ZtArcTan(c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
}

TEST(ArcTan, TableEnds) {
    EXPECT_EQ(zt_arctan_table[0], 0);
    EXPECT_EQ(zt_arctan_table[256], 256);
    for (int i = 0; i < 256; ++i) EXPECT_LE(zt_arctan_table[i], zt_arctan_table[i + 1]);
}

TEST(SqrL, ExactFloor) {
    const u32 cases[][2] = {{0, 0},       {1, 1},  {3, 1},   {4, 2}, {15, 3}, {16, 4}, {0xFFFFFFFFu, 65535},
                            {65536, 256}, {99, 9}, {100, 10}};
    for (const auto& c : cases) EXPECT_EQ(ZtSqrL(c[0]), c[1]) << c[0];
    for (u32 n = 1; n < 200000; n += 7) {
        const u32 r = ZtSqrL(n);
        ASSERT_LE(static_cast<u64>(r) * r, n);
        ASSERT_GT(static_cast<u64>(r + 1) * (r + 1), n);
    }
}

// Entry i is the square root of 2^(i+1), cut to an integer: entry 30 is 46340.95 cut to 46340.
// Entry 31 would be 65536 and is held as 65535.
TEST(SqrL, SeedTable) {
    EXPECT_EQ(zt_sqrt_seed_table[0], 1); // sqrt(2)
    EXPECT_EQ(zt_sqrt_seed_table[1], 2); // sqrt(4)
    EXPECT_EQ(zt_sqrt_seed_table[2], 2); // sqrt(8)
    EXPECT_EQ(zt_sqrt_seed_table[30], 46340);
    EXPECT_EQ(zt_sqrt_seed_table[31], 65535);
}

} // namespace
