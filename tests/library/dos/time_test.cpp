/*
 * Checks clock arithmetic, waits and date filling against a platform clock that the tests set by
 * hand. Those settings are global, so each test that changes them puts them back at its end.
 */
#include "library/dos/time.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(TimerClock, TenMillisecondStepsAndTheWrap) {
    EXPECT_EQ(ZtTimerClockFromTicks(0), 0u);
    EXPECT_EQ(ZtTimerClockFromTicks(1), 10u);
    // This is the last tick before the wrap: 4294967 x 1000 still fits in 32 bits, while the next
    // tick passes 2^32 by 704.
    EXPECT_EQ(ZtTimerClockFromTicks(4294967), 4294967u * 10u);
    // ticks x 1000 leaves 32 bits here, so the clock starts again near zero.
    EXPECT_LT(ZtTimerClockFromTicks(4294968), 1000u);
}

TEST(TimerClock, FollowsThePlatformTicksAndWaits) {
    platform::clock_use_virtual(true);
    platform::clock_set_micros(123456);
    // 123456 microseconds hold twelve whole steps of 10 ms.
    EXPECT_EQ(ZtTimerClock(), 120u);
    busy_wait_milliseconds(0);
    EXPECT_EQ(ZtTimerClock(), 120u);
    busy_wait_milliseconds(1);
    EXPECT_EQ(platform::clock_micros(), 124456u);
    ZtTimerMark();
    EXPECT_EQ(ZtTimerElapsed(1), 0);
    ZtTimerWait(25);
    EXPECT_EQ(ZtTimerElapsed(1), 1);
    platform::clock_use_virtual(false);
}

TEST(DateAndTime, FilledFromThePlatform) {
    platform::LocalDateTime d{1997, 6, 30, 1, 23, 59, 58, 42};
    platform::clock_set_fixed_date(&d);
    ZkDate date{};
    ZkTime time{};
    EXPECT_EQ(ZtDate(&date), 1);
    EXPECT_EQ(ZtTime(&time), 1);
    EXPECT_EQ(date.day, 30);
    EXPECT_EQ(date.month, 6);
    EXPECT_EQ(date.year, 1997);
    EXPECT_EQ(date.weekday, 1);
    EXPECT_EQ(time.hour, 23);
    EXPECT_EQ(time.second, 58);
    EXPECT_EQ(time.hundredths, 42);
    platform::clock_set_fixed_date(nullptr);
}

} // namespace
