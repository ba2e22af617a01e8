// The headless backend: no window. Every presented frame can be written as a PNG file
// (palette picture of the mode's size; a text mode gives a black 640 x 400) into a
// folder: frame-000001.png, frame-000002.png, ... Frames presented by a swap are written
// (every n-th of them with VORLAK_SCREENSHOT_EVERY=n); at pump points a frame is written
// only when the picture differs from the last one written (a palette fade, the pointer).
#pragma once

#include "base/types.h"

#include <string>

namespace platform {

// The folder for the screenshots ("" writes none); at start-up VORLAK_SCREENSHOTS.
void headless_set_screenshot_folder(const std::string& folder);
void headless_set_screenshot_every(u32 every); // 1 or more
// Numbers of the frames written so far, and the last file's name ("" before the first).
u32 headless_frames_written();
std::string headless_last_screenshot();

// The backend's present (backend.cpp calls it).
void headless_present(bool swap);

} // namespace platform
