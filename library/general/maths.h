// Integer direction and square root used by the game's geometry.
#pragma once

#include "base/types.h"

// floor(atan(i / 256) x 1024 / pi) for i = 0..256.
extern const u16 zt_arctan_table[257];
// floor(sqrt(2^(k+1))), entry 31 = 65535.
extern const u16 zt_sqrt_seed_table[32];

// Direction of (dx, dy) in 2048ths of a turn, 0 along -y, 512 along +x; 0..2048.
s32 ZtArcTan(s32 dx, s32 dy);
// floor(sqrt(n)).
u32 ZtSqrL(u32 n);
