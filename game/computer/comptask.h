// Tasks of the computer player.
#pragma once

#include "base/types.h"

constexpr int COMPUTER_TASKS_COUNT = 100;

VORLAK_PACKED_BEGIN

// A computer task (148 bytes); its fields are the computer player's own.
struct ComputerTask {
    u8 bytes[148];
};

VORLAK_PACKED_END

static_assert(sizeof(ComputerTask) == 148);
