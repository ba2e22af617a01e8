// The temple.
#pragma once

#include "base/types.h"

struct Thing;

// A loose object came to rest on a temple floor owned by `temple_owner`: the temple takes it
// (the caller deletes the object).
void temple_absorb_object(Thing* object, s32 temple_owner);
