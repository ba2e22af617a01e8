// The frame of the game and the graphics services of the view.
#pragma once

#include "base/types.h"

struct Thing;

// Draws the whole game frame into the work screen.
void frame_compose();
// Number of frames of a graphic.
s32 graphic_frame_count(s32 graphic);
// Loads DATA\pal%05d.dat (number clamped to 0..4) into the game palette; 1 on success.
s32 palette_file_load(s32 palette_number, u8 apply);
// 1 selects the span routines meant for processors of family 6 and above.
void poly_select_span_variant(s32 variant);
s32 poly_span_variant();
// Sets a thing's animation (graphic, speed or -1, size or -1, play-once flag or -1,
// start frame: -2 the last, -1 drawn from game_seed, else that frame; drawing mode).
void thing_set_animation(Thing* thing, s32 graphic, s32 speed, s32 size, s32 play_once, s32 start_frame,
                         u8 drawing_mode);
