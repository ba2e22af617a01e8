// Movies: the intro and outro.
#pragma once

#include "platform/types.h"

// Plays a movie; 1 played to the end, 2 stopped by a key or a click, 0 when the file fails
// to open.
int movie_play(const char* name, u16 flags);
