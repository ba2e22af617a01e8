// The sdl2 backend: a resizable window, centred on its display, showing video memory through the DAC colours,
// scaled by whole steps (320 x 200 and 640 x 400 shown in the 4:3 shape, as a monitor
// showed them), black bars round it. The host mouse moves the pointer, captured
// (relative mode) while the window has focus; the keys of the keyboard reach the
// keyboard controller as PC set-1 scan codes. Built only with SDL2 (VORLAK_HAVE_SDL2);
// without it sdl_open fails.
#pragma once

#include "base/types.h"

namespace platform {

bool sdl_open();
void sdl_close();
// Takes the window's events into the input devices; false once the window was closed.
bool sdl_poll();
void sdl_present();

// The set-1 code (0x01..0x7F, 0xE0xx extended, 0xE11D pause) of an SDL scan code; 0 for
// a key the PC keyboard does not have.
u16 sdl_scancode_to_set1(int sdl_scancode);

// The window is made for the game's 640 x 480 screen (320 x 200 fits it in two whole
// steps) times the scale: VORLAK_SCALE, 2 by default. A scale the user did not set is
// lowered to the largest whole step whose window fits the display's usable area (the
// display's size unknown: kept); one the user set is kept.
inline constexpr int kWindowUnitWidth = 640;
inline constexpr int kWindowUnitHeight = 480;
int sdl_window_scale(int wanted, bool set_by_user, int display_width, int display_height);

// The picture's place in a window of the given size: whole steps of the mode's shown
// shape where it fits, else shrunk keeping the shape; centred.
struct ScreenRect {
    int x, y, w, h;
};
ScreenRect sdl_fit(int mode_width, int mode_height, int window_width, int window_height);

} // namespace platform
