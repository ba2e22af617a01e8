// The phase of the moon, from the local date and time.
#pragma once

#include "platform/clock.h"

// Julian day number of a calendar date (Gregorian from 15 October 1582 on); year 0 gives 0.
long julian_day(int month, int day, int year);
// Julian day and day fraction (counted from noon) of a local date and time.
void today_julian(const platform::LocalDateTime& now, long* day, double* fraction);
// Julian day and fraction of lunation n (counted from January 1900) at phase 0 new moon,
// 1 first quarter, 2 full moon, 3 last quarter.
void new_moon_date(int n, int phase, long* day, double* fraction);
// -1 at a new moon, 0 at the full moon, rising to +1 at the next new moon.
double moon_phase_at(const platform::LocalDateTime& now);
// The phase now.
double moon_phase();
// 1 when the phase lies strictly between -0.05 and +0.05.
int moon_is_full(double phase);
