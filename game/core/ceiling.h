// Ceiling heights: the roof over open ground sags towards the rock around it. Each
// subtile's map element keeps its ceiling height in cubes (bits 24-27); the heights are
// computed for the whole map when a level loads and again in a rectangle whenever slabs
// change.
#pragma once

#include "base/types.h"

// Sets maximum, minimum and step (and the search distance and offsets they give); 1, or 0
// with a report and nothing changed when they are not usable.
int ceiling_set_params(s32 maximum, s32 minimum, s32 step);
// The height a vertex (the north-west corner of subtile x, y) takes from the solid
// subtiles around it, or -1 when none is solid.
s32 ceiling_vertex_height(s32 x, s32 y);
s32 ceiling_from_solid(s32 h, s32 d);
void ceiling_compute_all();
// After slabs changed in the subtile rectangle (x0, y0) up to but not including (x1, y1).
void ceiling_update_area(s32 x0, s32 y0, s32 x1, s32 y1);
// MAP%05d.cei in LEVELS: one byte a subtile, the low four bits the ceiling height.
int ceiling_file_load(s32 level);
int ceiling_file_save(s32 level);
// Sets the ceilings from a .cei image (65,536 bytes); 0 when the length is wrong.
int ceiling_file_decode(const u8* data, s32 length);
