/*
 * Finds directions and square roots with integers and tables. ZtArcTan divides the shorter side by
 * the longer, looks up the angle and places it in the circle by the signs. ZtSqrL starts from a
 * seed chosen by the highest set bit and refines it by Newton's method.
 */
#include "library/general/maths.h"

#include <array>
#include <cmath>

namespace {

constexpr std::array<u16, 32> make_sqrt_seeds() {
    std::array<u16, 32> t{};
    for (int k = 0; k < 31; ++k) {
        const u64 v = u64{1} << (k + 1);
        u64 r = 0;
        while ((r + 1) * (r + 1) <= v) ++r;
        t[k] = static_cast<u16>(r);
    }
    // The square root of 2^32 is 65536, one more than a u16 holds.
    t[31] = 65535;
    return t;
}

constexpr auto sqrt_seeds = make_sqrt_seeds();

// n must not be 0, or the search would run below bit 0.
int highest_bit(u32 n) {
    int b = 31;
    while (!(n & (1u << b))) --b;
    return b;
}

} // namespace

// The table as the geometry has always used it (floor(atan(i / 256) x 1024 / pi)).
const u16 zt_arctan_table[257] = {
#include "library/general/arctan_table.inc"
};

const u16 zt_sqrt_seed_table[32] = {
    sqrt_seeds[0],  sqrt_seeds[1],  sqrt_seeds[2],  sqrt_seeds[3],  sqrt_seeds[4],  sqrt_seeds[5],
    sqrt_seeds[6],  sqrt_seeds[7],  sqrt_seeds[8],  sqrt_seeds[9],  sqrt_seeds[10], sqrt_seeds[11],
    sqrt_seeds[12], sqrt_seeds[13], sqrt_seeds[14], sqrt_seeds[15], sqrt_seeds[16], sqrt_seeds[17],
    sqrt_seeds[18], sqrt_seeds[19], sqrt_seeds[20], sqrt_seeds[21], sqrt_seeds[22], sqrt_seeds[23],
    sqrt_seeds[24], sqrt_seeds[25], sqrt_seeds[26], sqrt_seeds[27], sqrt_seeds[28], sqrt_seeds[29],
    sqrt_seeds[30], sqrt_seeds[31],
};

s32 ZtArcTan(s32 dx, s32 dy) {
    if (dx == 0 && dy == 0) return 0;
    const u32 a = static_cast<u32>(dx < 0 ? -static_cast<s64>(dx) : dx);
    const u32 b = static_cast<u32>(dy < 0 ? -static_cast<s64>(dy) : dy);
    if (a >= b) {
        const s32 t = zt_arctan_table[(b * 256u) / a];
        if (dx >= 0) return dy >= 0 ? 512 + t : 512 - t;
        return dy >= 0 ? 1536 - t : 1536 + t;
    }
    const s32 t = zt_arctan_table[(a * 256u) / b];
    if (dx >= 0) return dy >= 0 ? 1024 - t : t;
    // For dx -1, dy -1000 the index and t are 0, which gives 2048 rather than 0.
    return dy >= 0 ? 1024 + t : 2048 - t;
}

u32 ZtSqrL(u32 n) {
    if (n == 0) return 0;
    // The seed is never below the root, so g only falls: for 10 the seed is 4 and q is 2, then g
    // is 3 and q is 3, and 3 is returned.
    u32 g = zt_sqrt_seed_table[highest_bit(n)];
    for (;;) {
        const u32 q = n / g;
        if (q >= g) return g;
        g = (g + q) / 2;
    }
}
