// Positions and angles of the world: map units, the 2048-unit circle and its sine
// table, and the step of the game's random generator.
#pragma once

#include "base/types.h"

VORLAK_PACKED_BEGIN

// A position in map units: 256 units to a subtile (the high byte of x and y is the
// subtile), 3 subtiles to a slab; z counts 256 units to a cube height.
struct MapPosition {
    u16 x;
    u16 y;
    u16 z;
};

// Three signed 16-bit components, as the velocities of a thing are kept.
struct Vector3 {
    s16 x;
    s16 y;
    s16 z;
};

VORLAK_PACKED_END

static_assert(sizeof(MapPosition) == 6);
static_assert(sizeof(Vector3) == 6);

// Angles run 0..2047 for a full turn: 0 points to decreasing y, 512 to increasing x,
// 1024 to increasing y, 1536 to decreasing x.
constexpr int ANGLE_FULL_TURN = 2048;
constexpr int ANGLE_MASK = 2047;
constexpr int ANGLE_NORTH = 0;
constexpr int ANGLE_EAST = 512;
constexpr int ANGLE_SOUTH = 1024;
constexpr int ANGLE_WEST = 1536;

constexpr int SUBTILE_UNITS = 256;
constexpr int SLAB_SUBTILES = 3;
constexpr int SLAB_UNITS = SUBTILE_UNITS * SLAB_SUBTILES;

// sine_table[i] = trunc(65536 x sin(2 pi i / 2048)) for i = 0..2559. The sine of angle
// a is entry a, its cosine entry a + 512; the table runs 512 entries past a full turn
// so that the cosine of any angle 0..2047 is a plain look-up.
constexpr int SINE_TABLE_SIZE = 2560;
extern const s32 sine_table[SINE_TABLE_SIZE];

inline s32 angle_sine(u32 angle) {
    return sine_table[angle & ANGLE_MASK];
}
inline s32 angle_cosine(u32 angle) {
    return sine_table[(angle & ANGLE_MASK) + 512];
}

// The game's generator on a seed: seed = seed x 9377 + 9439 (mod 2^32), then rotated
// right by 13 bits. Returns the new seed.
constexpr u32 random_step(u32 seed) {
    u32 s = seed * 9377u + 9439u;
    return (s >> 13) | (s << 19);
}
