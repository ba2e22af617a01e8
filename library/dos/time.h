// The library's clocks: milliseconds in 10 ms steps, date and time of day, and the
// short busy wait.
#pragma once

#include "base/types.h"

VORLAK_PACKED_BEGIN
struct ZkDate {
    u8 day;     // 1..31
    u8 month;   // 1..12
    u16 year;   // e.g. 1997
    u8 weekday; // 0 = Sunday
};
struct ZkTime {
    u8 hour;
    u8 minute;
    u8 second;
    u8 hundredths;
};
VORLAK_PACKED_END

// Milliseconds since start in 10 ms steps: run-time ticks x 1000 / 100, wrapping with
// the tick count after 4,294,967 ticks.
u32 ZtTimerClock();
// The same formula for a given tick count (the wrap is part of the contract).
u32 ZtTimerClockFromTicks(u32 ticks);
int ZtDate(ZkDate* date);
int ZtTime(ZkTime* time);

// Busy wait for short delays; 0 returns at once. Interrupt-time work goes on meanwhile.
void busy_wait_milliseconds(u32 milliseconds);

// The three small clock routines: mark the clock, test whether more than 10 x n ms
// passed since the mark, wait until n ms of the clock passed.
void ZtTimerMark();
int ZtTimerElapsed(u32 n);
void ZtTimerWait(u32 n);
