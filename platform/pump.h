// Pump points. Everything the PC ran at interrupt time (keyboard and mouse handlers,
// timers, completions, serial receive) is delivered on the main thread here: at the
// platform step, inside clock waits and at the retrace wait.
#pragma once

#include "base/types.h"

namespace platform {

using PumpHook = void (*)(void* context);

// Work run at every pump point, in the order added. Returns a handle for removal.
int pump_add_hook(PumpHook hook, void* context);
void pump_remove_hook(int handle);

// Deliver pending interrupt-time work (hooks). Cheap; safe to call often.
void pump_interrupts();

// The platform step of the main loop: backend events (window, keys, mouse) and
// interrupt-time work. Returns false once the user asked the program to close.
bool pump_step();

// The backend's event source, installed by the video backend; it returns false when
// the window was closed.
using EventSource = bool (*)();
void pump_set_event_source(EventSource source);

// Closing the window (or a test) asks the program to end.
void request_quit();
bool quit_requested();
void clear_quit_request();

} // namespace platform
