// The one clock of the machine. The library reads it as a 100-per-second tick count
// (the run-time clock), as milliseconds, and as the time of day. Tests switch to the
// virtual clock, which moves only when told to or when something waits on it, so a
// wait of minutes costs nothing.
#pragma once

#include "base/types.h"

namespace platform {

// Ticks of the 100-per-second run-time clock since the program started.
u32 clock_ticks();
// Milliseconds since the program started (full resolution; wraps after 49 days).
u32 clock_millis();
// Microseconds since the program started.
u64 clock_micros();

// Wait this many milliseconds. Interrupt-time work is delivered (pump) while waiting.
// On the virtual clock the time advances at once.
void clock_wait_millis(u32 ms);

// Virtual clock control (tests).
void clock_use_virtual(bool on);
bool clock_is_virtual();
void clock_advance_micros(u64 us);
void clock_set_micros(u64 us);

struct LocalDateTime {
    int year;    // e.g. 2026
    int month;   // 1..12
    int day;     // 1..31
    int weekday; // 0 = Sunday
    int hour, minute, second, hundredths;
};
// The local date and time. A fixed date can be set for tests (or by VORLAK_DATE,
// "YYYY-MM-DD HH:MM:SS").
LocalDateTime clock_local_date();
void clock_set_fixed_date(const LocalDateTime* date); // null: the real date again

} // namespace platform
