// Text drawn into the data set's pictures with the game's own pixel font.
#pragma once

#include "tools/mkdata/sprites.h"

#include <string>

namespace mkdata {

// How a font looks.
struct FontStyle {
    const char* name;
    int scale;           // each pixel of the source font as a scale x scale block
    uint8_t ramp;        // palette ramp of the ink
    int top_shade;       // shade of the ink on the top row ...
    int bottom_shade;    // ... and on the baseline row (descenders continue the slope)
    bool outline;        // a dark border all round (else a drop shadow right and down)
    uint8_t edge_colour; // colour of the shadow or border
};

// A font sheet of 225 records in that style.
SpriteSheet build_font(const FontStyle& style);

// Width in pixels of a text at a scale (each font pixel a scale x scale block).
int text_width(const std::string& text, int scale);
// Draws a text in one colour with a black drop shadow, top-left at (x, y).
void draw_text(Canvas& canvas, int x, int y, const std::string& text, uint8_t colour, int scale);
// The same, centred on x.
void draw_text_centred(Canvas& canvas, int x, int y, const std::string& text, uint8_t colour, int scale);

} // namespace mkdata
