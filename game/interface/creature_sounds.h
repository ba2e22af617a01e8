// The creature sound table: the samples of each creature kind.
#pragma once

#include "base/types.h"

// The first sample of each creature kind (0 none); the sound interface fills it.
extern u16 creature_first_samples[32];
// The first sample of the kind in the creature sound table; 0 when it has none or the
// kind is out of range.
s32 creature_first_sample(s32 kind);
