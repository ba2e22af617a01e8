/*
 * Supplies the time and the local date, each either real or controlled. Time is the steady clock
 * since program start or a virtual count that stands still between explicit changes, and
 * milliseconds and ticks are derived from the same microseconds. The first use decides whether a
 * run starts on the virtual clock. Waiting also drives the pump, so interrupts go on meanwhile.
 */
#include "platform/clock.h"

#include "platform/pump.h"
#include "platform/settings.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <thread>

namespace platform {
namespace {

using steady = std::chrono::steady_clock;

const steady::time_point start_time = steady::now();
bool virtual_on = false;
u64 virtual_us = 0;
std::optional<LocalDateTime> fixed_date;
bool env_date_read = false;

// A headless run that captures its sound runs on the virtual clock from its first reading,
// at 0: the run then takes the same course however long the machine takes to start it (a
// switch later, from the real time of that moment, moves every scripted input by that time).
bool clock_capture_run() {
    if (setting_text("AUDIO_CAPTURE").empty()) return false;
    const std::string audio = setting_text("AUDIO");
    return audio == "headless" || (audio != "sdl2" && backend() != Backend::sdl2);
}
bool clock_start_checked = false;
void clock_start_check() {
    if (clock_start_checked) return;
    clock_start_checked = true;
    if (!virtual_on && clock_capture_run()) virtual_on = true;
}

} // namespace

u64 clock_micros() {
    clock_start_check();
    if (virtual_on) return virtual_us;
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::microseconds>(steady::now() - start_time).count());
}

// The 32-bit result wraps after about 49.7 days, so compare differences, not absolute values.
u32 clock_millis() {
    return static_cast<u32>(clock_micros() / 1000);
}

u32 clock_ticks() {
    return static_cast<u32>(clock_micros() / 10000);
}

// The virtual clock jumps the whole wait at once and pumps once. The real one pumps at least once,
// even for 0, and sleeps 1 ms at a time while more than 2 ms remain, so that interrupts keep
// running.
void clock_wait_millis(u32 ms) {
    clock_start_check();
    if (virtual_on) {
        virtual_us += static_cast<u64>(ms) * 1000;
        pump_interrupts();
        return;
    }
    const u64 until = clock_micros() + static_cast<u64>(ms) * 1000;
    for (;;) {
        pump_interrupts();
        const u64 now = clock_micros();
        if (now >= until) break;
        const u64 left = until - now;
        std::this_thread::sleep_for(std::chrono::microseconds(left > 2000 ? 1000 : left));
    }
}

void clock_use_virtual(bool on) {
    // Makes the start decision first; otherwise a later reading could overrule a switch to real
    // time made here.
    clock_start_check();
    // Takes over the current real time, so the clock does not jump back.
    if (on && !virtual_on) virtual_us = clock_micros();
    virtual_on = on;
}
bool clock_is_virtual() {
    clock_start_check();
    return virtual_on;
}
void clock_advance_micros(u64 us) {
    virtual_us += us;
}
void clock_set_micros(u64 us) {
    virtual_us = us;
}

void clock_set_fixed_date(const LocalDateTime* date) {
    // Keeps a later reading of the date setting from replacing the date given here; null returns
    // to the system date.
    env_date_read = true;
    if (date)
        fixed_date = *date;
    else
        fixed_date.reset();
}

// A fixed date stands still and does not advance with the clock. The setting needs its first three
// fields; a missing time counts as midnight, and unreadable text falls back to the system date.
LocalDateTime clock_local_date() {
    if (!env_date_read) {
        env_date_read = true;
        const std::string text = setting_text("DATE");
        LocalDateTime d{};
        if (!text.empty() && std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &d.year, &d.month, &d.day,
                                         &d.hour, &d.minute, &d.second) >= 3) {
            std::tm tm{};
            tm.tm_year = d.year - 1900;
            tm.tm_mon = d.month - 1;
            tm.tm_mday = d.day;
            // Noon keeps a daylight-saving shift from moving the day while mktime works out the
            // weekday.
            tm.tm_hour = 12;
            std::mktime(&tm);
            d.weekday = tm.tm_wday;
            fixed_date = d;
        }
    }
    if (fixed_date) return *fixed_date;
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto sub =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    LocalDateTime d{};
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.weekday = tm.tm_wday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    d.hundredths = static_cast<int>(sub / 10);
    return d;
}

} // namespace platform
