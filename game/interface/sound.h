// Spoken announcements.
#pragma once

#include "platform/types.h"

void announce_play(s32 announcement, s32 repeat_delay, u8 queue);
void announce_queue_clear();
void announce_reset();
void announce_queue_update();
