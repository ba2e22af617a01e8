// Eye lenses of the possession view.
#pragma once

#include "base/types.h"

void eyelens_alloc_buffers();
void eyelens_free_buffers();
void eyelens_reinit(s32 lens);
