// The graphics heap: the memory of the creature sprite frames, allocated again at every
// change into an in-game screen mode.
#pragma once

#include "platform/types.h"

// Allocates the graphics heap memory by the memory class (8, 5 or 2 MB, then 768 KB and
// 16 KB less each time down to 512 KB); 0 when none could be had.
int graphics_heap_allocate();
void graphics_heap_release();
// Sets the heap up over its memory; 0 without memory.
int graphics_heap_setup();
void graphics_heap_reset();
// The in-game screen switch's pair: release and reset, then allocate and set up.
void graphics_heap_close();
int graphics_heap_open();
