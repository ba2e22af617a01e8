// Spoken announcements.
#pragma once

#include "base/types.h"

void announce_play(s32 announcement, s32 repeat_delay, u8 queue);
void announce_queue_clear();
void announce_reset();
void announce_queue_update();
