#include "game/core/pom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

platform::LocalDateTime at(int y, int mo, int d, int h, int mi) {
    return {y, mo, d, 0, h, mi, 0, 0};
}

TEST(JulianDay, KnownDates) {
    EXPECT_EQ(julian_day(1, 1, 2000), 2451545);
    EXPECT_EQ(julian_day(10, 15, 1582), 2299161);
    EXPECT_EQ(julian_day(10, 4, 1582), 2299160); // the day before the Gregorian reform
    EXPECT_EQ(julian_day(1, 1, 0), 0);
}

TEST(JulianDay, FractionCountsFromNoon) {
    long day;
    double frac;
    today_julian(at(2000, 1, 1, 18, 0), &day, &frac);
    EXPECT_EQ(day, 2451545);
    EXPECT_DOUBLE_EQ(frac, 0.25);
    today_julian(at(2000, 1, 1, 6, 0), &day, &frac);
    EXPECT_EQ(day, 2451544);
    EXPECT_DOUBLE_EQ(frac, 0.75);
}

// Published times of full and new moons (UT), taken here as local time. The phase is the
// share of the lunation between two new moons, so a real full moon lies within about half
// a day of its middle: well inside the full-moon window.
TEST(MoonPhase, FullAndNewMoons) {
    struct Case {
        platform::LocalDateTime when;
        double phase;
    } cases[] = {
        {at(2024, 1, 25, 17, 54), 0.0},  // full moon
        {at(2000, 1, 21, 4, 40), 0.0},   // full moon
        {at(1997, 3, 24, 4, 45), 0.0},   // full moon
        {at(2026, 12, 24, 1, 28), 0.0},  // full moon
        {at(2024, 1, 11, 11, 57), -1.0}, // new moon
        {at(2000, 1, 6, 18, 14), -1.0},  // new moon
    };
    for (const auto& c : cases) {
        const double p = moon_phase_at(c.when);
        if (c.phase == 0.0) {
            EXPECT_EQ(moon_is_full(p), 1);
        }
        const double off = c.phase == 0.0 ? std::fabs(p) : std::min(std::fabs(p - 1.0), std::fabs(p + 1.0));
        EXPECT_LT(off, 0.045) << c.when.year << "-" << c.when.month << "-" << c.when.day << " phase " << p;
    }
}

TEST(MoonPhase, RisesThroughTheLunation) {
    const double after_new = moon_phase_at(at(2024, 1, 13, 12, 0));
    const double before_full = moon_phase_at(at(2024, 1, 20, 12, 0));
    const double after_full = moon_phase_at(at(2024, 1, 30, 12, 0));
    EXPECT_GT(after_new, -1.0);
    EXPECT_LT(after_new, before_full);
    EXPECT_LT(before_full, 0.0);
    EXPECT_GT(after_full, 0.0);
    EXPECT_LT(after_full, 1.0);
}

TEST(MoonPhase, FullMoonWindowIsOpen) {
    EXPECT_EQ(moon_is_full(0.0), 1);
    EXPECT_EQ(moon_is_full(0.0499), 1);
    EXPECT_EQ(moon_is_full(-0.0499), 1);
    EXPECT_EQ(moon_is_full(0.05), 0);
    EXPECT_EQ(moon_is_full(-0.05), 0);
}

} // namespace
