// Text drawn into the data set's pictures with the game's own pixel font.
#pragma once

#include "tools/mkdata/sprites.h"

#include <string>

namespace mkdata {

// Width in pixels of a text at a scale (each font pixel a scale x scale block).
int text_width(const std::string& text, int scale);
// Draws a text in one colour with a black drop shadow, top-left at (x, y).
void draw_text(Canvas& canvas, int x, int y, const std::string& text, uint8_t colour, int scale);
// The same, centred on x.
void draw_text_centred(Canvas& canvas, int x, int y, const std::string& text, uint8_t colour, int scale);

} // namespace mkdata
