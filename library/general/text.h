// Fonts and text: proportional fonts that are sprite sheets, laid out inside a
// justification window, wrapped, justified, clipped to a clip window and steered by control
// bytes inside the strings; and a tiny built-in font that needs no font file.
//
// A font is a set-up sprite sheet (library/general/sprite.h): the glyph of byte b (33..255)
// is record b - 31; record 1 stands for the space (its width is the space width, its height
// the line height); record 0 is not used. A complete font has 225 records. When the font is
// a set-up sheet its record count bounds the look-ups: a byte whose record lies past the end
// of the sheet has no glyph (width 0, nothing drawn), and a sheet of fewer than 2 records
// counts as no font.
//
// Control bytes inside strings:
//   1  toggles draw flag 0x0004 (translucent)        2  toggles 0x0008 (translucent, other way)
//   3  toggles 0x0010                                4  toggles 0x0001 (mirrored glyphs)
//   5  toggles 0x0002 (flipped glyphs)               6  toggles 0x0020 (left-justify, wrapping)
//   7  toggles 0x0080 (right-justify)                8  toggles 0x0100 (centre)
//   9  tab (ztSpacesPerTab space widths)             10 line break
//   11 toggles 0x0400 (underline)                    12 toggles 0x0040 (glyphs in draw_colour)
//   14 sets draw_colour to the next byte             32 space
// Other bytes below 32 do nothing. Full justification (0x0200) has no control byte. The
// toggles change ztDisplay.draw_flags and draw_colour and stay in force after the call.
#pragma once

#include "base/types.h"
#include "library/dos/display.h"

struct TextWindow {
    s32 x, y, width, height;
    u8* ptr; // the window's first pixel in the work screen
};

// The current font (null: none); the glyph of byte b is ztFontPtr[b - 31].
extern ZkSprite* ztFontPtr;
// A tab advances this many space widths (initially 4).
extern u8 ztSpacesPerTab;
// Where lines are laid out (its height is not used), and what text may cover (clamped to
// the work screen like the graphics window).
extern TextWindow ztTextJustifyWindow;
extern TextWindow ztTextClipWindow;

int ZtTextSetWindow(s32 x, s32 y, s32 width, s32 height);
int ZtTextSetJustifyWindow(s32 x, s32 y, s32 width);
int ZtTextSetClipWindow(s32 x, s32 y, s32 width, s32 height);

// Width in pixels of the widest line (0 without a font or for an empty string).
s32 ZtTextStringWidth(const char* text);
// Width of the glyphs up to the first space, tab, line break or the end.
s32 ZtTextWordWidth(const char* text);
// (line breaks + 1) x line height; 0 without a font or string.
s32 ZtTextStringHeight(const char* text);

// Lays out and draws the string at (x, y) of the justification window, clipped to the clip
// window; 1.
int ZtTextDraw(s32 x, s32 y, const char* text);
// Draws one laid-out segment [start, end) with the pen at (x, y) of the graphics window,
// spaces `space_width` wide; 1.
int put_down_sprites(const u8* start, const u8* end, s32 x, s32 y, s32 space_width);

// Draws the string in the built-in 3 x 6 font in `colour` at (x, y) of the graphics window,
// 4 pixels per character, not clipped to the window (pixels off the work screen are not
// drawn). Only the characters 32..127 are drawn; others advance the pen and draw nothing. 1.
int ZtDrawCheapText(s32 x, s32 y, const char* text, u8 colour);
// The rows of the built-in glyph of a character 32..127, top first: bit 2 the left pixel,
// bit 1 the middle one, bit 0 the right one (0 for other characters).
u8 ZtCheapTextRow(u8 character, int row);

// The on-screen form of the assertion prompt (library/general/log.h). The form: the top 72
// rows of the screen in colour 0, and in the built-in font in colour 1 the warning (row 12),
// the message (row 24), the source file (row 36), its line (row 42) and the question
// (row 48). The prompt keeps palette colours 0 and 1, makes them black and white, draws the
// form and swaps, waits for the k or c key (through the keyboard handler when it is
// installed, else from the console), and on k closes the keyboard handler and resets the
// screen before answering 'k'; on c puts the two colours back and answers 'c'. Without a
// screen set up it asks on the console. The screen's mode set installs it.
void ZtTextDrawAssertForm(const char* message, const char* source_file, u32 line);
int ZtTextAssertPrompt(const char* message, const char* source_file, u32 line);
void ZtTextInstallAssertPrompt();
