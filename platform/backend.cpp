/*
 * Joins the video and input devices to a window or to headless output. Starting it picks the
 * output and hooks it into the pump; from then on each pump point collects input, passes on a wish
 * to quit and refreshes a stale picture, while library frames come in through backend_present.
 * Both paths stamp the same shared state, so a fresh frame puts off the next refresh.
 */
#include "platform/backend.h"

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/input_script.h"
#include "platform/pump.h"
#include "platform/sdl_backend.h"
#include "platform/settings.h"
#include "platform/video.h"

#include <cstdio>
#include <string>

namespace platform {
namespace {

struct BackendState {
    bool started = false;
    bool window = false;
    int hook = 0;
    u64 shown_at = 0; // clock micros then
    u64 polled_at = 0;
    bool polled_once = false;
};
BackendState backend_st;

constexpr u64 kPumpPresentMicros = 1000000 / 60;
constexpr u64 kPollMicros = 2000;

void show(bool swap) {
    backend_st.shown_at = clock_micros();
    if (backend_st.window)
        sdl_present();
    else
        headless_present(swap);
}

// Script and window input are both gathered before input_deliver hands them on. False means that
// the window was closed or a quit was requested.
bool take_events() {
    input_script_feed();
    bool open = true;
    if (backend_st.window) {
        open = sdl_poll();
        backend_st.polled_at = clock_micros();
        backend_st.polled_once = true;
    }
    input_deliver();
    return open && !quit_requested();
}

bool backend_event_source() {
    return take_events();
}

void hook(void*) {
    const u64 now = clock_micros();
    // A window is polled at most every 2000 microseconds, headless input at every pump point. The
    // polled_once flag lets the first poll through while the clock is still near 0.
    if (!backend_st.window || !backend_st.polled_once || now - backend_st.polled_at >= kPollMicros) {
        if (!take_events()) request_quit();
    }
    // The pointer moves, palettes fade and movies play straight into video memory without
    // a swap: show the picture again at most 60 times a second (the headless backend
    // writes a screenshot only when it changed).
    if (now - backend_st.shown_at >= kPumpPresentMicros) show(false);
}

} // namespace

bool backend_start() {
    if (backend_st.started) return true;
    backend_st.started = true;
    backend_st.window = false;
    if (backend() == Backend::sdl2) {
        backend_st.window = sdl_open();
        if (!backend_st.window) std::fprintf(stderr, "no window: running headless\n");
    }
    const std::string script = setting_text("INPUT");
    if (!script.empty()) {
        std::string error;
        if (!input_script_play_file(script, &error))
            std::fprintf(stderr, "VORLAK_INPUT: %s\n", error.c_str());
    }
    pump_set_event_source(backend_event_source);
    backend_st.hook = pump_add_hook(hook, nullptr);
    return true;
}

// Detaches from the pump before the state, which holds the hook's number, is cleared.
void backend_stop() {
    if (!backend_st.started) return;
    if (backend_st.window) sdl_close();
    pump_set_event_source(nullptr);
    pump_remove_hook(backend_st.hook);
    backend_st = BackendState{};
}

bool backend_started() {
    return backend_st.started;
}
bool backend_is_window() {
    return backend_st.window;
}

void backend_present(bool swap) {
    if (!backend_st.started) backend_start();
    show(swap);
}

} // namespace platform
