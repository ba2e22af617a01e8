// The backend that shows the video device and feeds the input devices: sdl2 (a window)
// or headless (no window), as platform/settings.h chooses.
//
// The backend starts by itself at the first mode set (or the program calls backend_start
// early). Once started it
// - installs the pump's event source (the window's events; closing the window asks the
//   program to end) and a pump hook that plays the input script (VORLAK_INPUT), takes the
//   window's events and shows the picture again when it changed (at most 60 times a
//   second);
// - shows the picture whenever the library presents (platform/video.h, after each swap).
//
// Settings: VORLAK_SCALE (sdl2: the window's starting size in whole steps of the 4:3
// picture, 1..8, default 2), VORLAK_FULLSCREEN (sdl2: 1 for the whole desktop),
// VORLAK_MOUSE_SPEED (sdl2: percent of host motion given to the mouse, default 100),
// VORLAK_SCREENSHOTS (headless: folder for frame-000001.png ...), VORLAK_SCREENSHOT_EVERY
// (headless: write every n-th presented frame, default 1), VORLAK_INPUT (an input script,
// see platform/input_script.h).
#pragma once

#include "base/types.h"

namespace platform {

// Starts the chosen backend once; later calls do nothing. A window that cannot be opened
// leaves the headless backend in its place (with a message on stderr). True once started.
bool backend_start();
// Closes the window; the backend can be started again.
void backend_stop();
bool backend_started();
// Which one runs: true for the window.
bool backend_is_window();

// Shows the video device's picture now. `swap` is true when the library presented a
// frame, false at pump points.
void backend_present(bool swap);

} // namespace platform
