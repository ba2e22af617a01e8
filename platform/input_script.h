// Input scripts: timed keyboard and mouse events played into the input devices, for
// headless runs (VORLAK_INPUT=<file>; either backend plays it).
//
// One event a line; blank lines and lines starting with '#' are skipped. Words are
// separated by spaces or tabs:
//   <millis> key <key> down|up|press    a key of the PC keyboard; press = down, then up
//   <millis> move <dx> <dy>             relative motion in mickeys (right, down positive)
//   <millis> button left|right|middle down|up|click
//   <millis> quit                       the window is closed: the program is asked to end
// <millis> is the platform clock's milliseconds since the start (0 .. 4294967295) at or
// after which the event is delivered; events go in the order of their times, lines with
// the same time in file order. <key> is a set-1 scan code, decimal or 0x hex (1..0x7F, or
// 0xE001..0xE07F for an extended key sent with the 0xE0 prefix, 0xE11D for pause), or a
// key name from platform/input.h (esc, a, enter, lshift, up, kp8, f1, ...). dx and dy lie
// within -16000 .. 16000.
// A script with any line it cannot read is refused whole, naming the line.
#pragma once

#include "base/types.h"

#include <string>
#include <vector>

namespace platform {

struct InputScriptEvent {
    enum Kind : u8 { key, move, button, quit } kind;
    u32 millis;
    int a; // key: the code; move: dx; button: 0 left, 1 right, 2 middle
    int b; // key and button: 1 down, 0 up; move: dy
};

// Reads a script. True and the events in delivery order, or false and a message
// ("line 3: unknown event 'jump'").
bool input_script_parse(const std::string& text, std::vector<InputScriptEvent>* events, std::string* error);

// The script being played (replacing any other) and the next event's place in it.
void input_script_play(std::vector<InputScriptEvent> events);
// Reads and plays a file; false and a message when it cannot be read or parsed.
bool input_script_play_file(const std::string& path, std::string* error);
// Hands every event whose time has come to the input devices (queued there for the
// next delivery) or, for quit, asks the program to end. Returns the number handed on.
int input_script_feed();
// Events not yet handed on.
size_t input_script_pending();

} // namespace platform
