// The filled triangle the scroll buttons draw their arrows with.
#pragma once

#include "base/types.h"

// Fills the triangle in the graphics window (coordinates relative to it) when its corners,
// in the order given, run clockwise on the screen; solid, or translucent under draw flags
// 0x0004 and 0x0008. Rows run from the top corner's row up to, not including, the bottom
// corner's; each row from its left edge's column up to, not including, its right edge's.
void ZtDrawTriangleFilled(s16 x1, s16 y1, s16 x2, s16 y2, s16 x3, s16 y3, u8 colour);
