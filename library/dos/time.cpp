#include "library/dos/time.h"

#include "platform/clock.h"

u32 ZtTimerClockFromTicks(u32 ticks) {
    return static_cast<u32>(ticks * 1000u / 100u);
}

u32 ZtTimerClock() {
    return ZtTimerClockFromTicks(platform::clock_ticks());
}

int ZtDate(ZkDate* date) {
    const platform::LocalDateTime d = platform::clock_local_date();
    date->day = static_cast<u8>(d.day);
    date->month = static_cast<u8>(d.month);
    date->year = static_cast<u16>(d.year);
    date->weekday = static_cast<u8>(d.weekday);
    return 1;
}

int ZtTime(ZkTime* time) {
    const platform::LocalDateTime d = platform::clock_local_date();
    time->hour = static_cast<u8>(d.hour);
    time->minute = static_cast<u8>(d.minute);
    time->second = static_cast<u8>(d.second);
    time->hundredths = static_cast<u8>(d.hundredths);
    return 1;
}

// The PC counted time-of-day reads per second to turn milliseconds into a loop count;
// the platform waits on its own clock instead, which keeps the same contract (0 returns
// at once, anything else waits at least that long) without spinning a core.
void busy_wait_milliseconds(u32 milliseconds) {
    if (milliseconds == 0) return;
    platform::clock_wait_millis(milliseconds);
}

static u32 timer_mark = 0;

void ZtTimerMark() {
    timer_mark = ZtTimerClock();
}
int ZtTimerElapsed(u32 n) {
    return ZtTimerClock() - timer_mark > 10 * n ? 1 : 0;
}
void ZtTimerWait(u32 n) {
    const u32 start = ZtTimerClock();
    while (ZtTimerClock() - start < n) platform::clock_wait_millis(1);
}
