// Least form until the creature sound table lands: no kind has a sample until it is filled.
#include "game/interface/creature_sounds.h"

u16 creature_first_samples[32] = {};

s32 creature_first_sample(s32 kind) {
    return kind >= 0 && kind < 32 ? creature_first_samples[kind] : 0;
}
