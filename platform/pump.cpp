/*
 * Runs registered callbacks, in the order they were added, at each pump point and keeps the quit
 * flag. pump_step asks the event source first and runs the hooks after it. The flag stays set
 * until clear_quit_request.
 */
#include "platform/pump.h"

#include <vector>

namespace platform {
namespace {

struct Hook {
    int handle;
    PumpHook fn;
    void* context;
};

std::vector<Hook> hooks;
int next_handle = 1;
EventSource pump_event_source = nullptr;
bool quit_flag = false;
bool in_pump = false;

} // namespace

int pump_add_hook(PumpHook hook, void* context) {
    const int handle = next_handle++;
    hooks.push_back({handle, hook, context});
    return handle;
}

void pump_remove_hook(int handle) {
    for (auto it = hooks.begin(); it != hooks.end(); ++it) {
        if (it->handle == handle) {
            hooks.erase(it);
            return;
        }
    }
}

void pump_interrupts() {
    // A hook that waits must not re-enter the hooks (an interrupt handler is not
    // interrupted by itself).
    if (in_pump) return;
    in_pump = true;
    for (size_t i = 0; i < hooks.size(); ++i) {
        // Copied because the hook may itself add or remove hooks, which can move the vector's
        // storage during the call.
        const Hook h = hooks[i];
        h.fn(h.context);
    }
    in_pump = false;
}

bool pump_step() {
    // With no source installed, only request_quit sets the flag.
    if (pump_event_source && !pump_event_source()) quit_flag = true;
    pump_interrupts();
    return !quit_flag;
}

void pump_set_event_source(EventSource source) {
    pump_event_source = source;
}

void request_quit() {
    quit_flag = true;
}
bool quit_requested() {
    return quit_flag;
}
void clear_quit_request() {
    quit_flag = false;
}

} // namespace platform
