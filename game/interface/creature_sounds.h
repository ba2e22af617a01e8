// The creature sound table: for each creature kind, the effects samples of each of its
// eleven sound kinds. Sound kind 10 is the footstep set (four samples); kind 9 sounds when
// a creature dies; the others are raised by the creature and room routines that name them.
#pragma once

#include <array>

#include "base/types.h"
#include "game/core/dungeon.h"

struct Thing;

constexpr s32 CREATURE_SOUND_KINDS = 11; // sound kinds 1..11
constexpr s32 CREATURE_SOUND_FOOTSTEPS = 10;
constexpr s32 CREATURE_SOUND_DEATH = 9;

// A run of effects samples: first .. first + count - 1; {0, 0} none.
struct CreatureSoundSet {
    u32 first;
    u32 count;
};
// Per creature kind, the sets stored in the order of sound kinds 10, 2, 3, 4, 1, 9, 5,
// 6, 7, 8, 11. Kinds 0 and 31 have none.
struct CreatureSounds {
    CreatureSoundSet sets[CREATURE_SOUND_KINDS];
};
extern const std::array<CreatureSounds, CREATURE_KINDS_COUNT> creature_sounds;

// The set of the creature's kind for sound kind 1..11; null for another sound kind or a
// thing that is not a creature of a known kind.
const CreatureSoundSet* creature_sound_entry(const Thing* creature, s32 sound_kind);
// The first footstep sample of the kind; 0 when it has none (kinds 0, 28, 31) or the kind
// is out of range. The turn update hears only creatures that have footsteps.
s32 creature_first_sample(s32 kind);
