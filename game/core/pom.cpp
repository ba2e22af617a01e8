/*
 * Turns a local date and time into a moon phase between -1 and +1. The clock time becomes a Julian
 * day plus a fraction counted from noon, new moons are computed in the same form, and
 * moon_phase_at finds the two that enclose the moment and scales its place between them. Day and
 * fraction stay separate throughout, so both parts have to be compared and subtracted together.
 */
#include "game/core/pom.h"

#include "game/core/tools.h"

#include <cmath>

long julian_day(int month, int day, int year) {
    if (year == 0) return 0;
    // Packs 15 October 1582 as day + 31 x (month + 12 x year), the form in which the date is
    // compared below.
    constexpr long kGregorian = 15 + 31 * (10 + 12 * 1582);
    int jy = year;
    // There is no year 0, so year -1 is counted as 0, -2 as -1.
    if (jy < 0) ++jy;
    int jm;
    if (month > 2) {
        jm = month + 1;
    } else {
        // January and February count as months 14 and 15 of the year before, which puts the leap
        // day at the year's end.
        --jy;
        jm = month + 13;
    }
    long jul = static_cast<long>(std::floor(365.25 * jy) + std::floor(30.6001 * jm) + day + 1720995);
    if (day + 31L * (month + 12L * year) >= kGregorian) {
        // Drops the century leap days the Gregorian calendar leaves out: for 2000, ja is 20 and
        // the correction 2 - 20 + 5 = -13 days.
        const int ja = static_cast<int>(0.01 * jy);
        jul += 2 - ja + static_cast<int>(0.25 * ja);
    }
    return jul;
}

void today_julian(const platform::LocalDateTime& now, long* day, double* fraction) {
    long jd = julian_day(now.month, now.day, now.year);
    const double since_midnight = now.hour * 3600.0 + now.minute * 60.0 + now.second;
    // A Julian day begins at noon, so a morning belongs to the day before: 06:00 gives (21600 +
    // 43200) / 86400 = 0.75.
    if (now.hour <= 11) {
        --jd;
        *fraction = (since_midnight + 43200.0) / 86400.0;
    } else {
        *fraction = (since_midnight - 43200.0) / 86400.0;
    }
    *day = jd;
}

void new_moon_date(int n, int phase, long* day, double* fraction) {
    constexpr double kRadian = 0.0174532925;
    const double k = n + phase / 4.0;
    const double t = k / 1236.85;
    const double t2 = t * t;
    const double as = 359.2242 + 29.105356 * k;
    const double am = 306.0253 + 385.816918 * k + 0.01073 * t2;
    // Whole days only, 28 to a lunation; the remaining 1.53058868 days of each go into extra.
    long jd = 2415020L + 28L * n + 7L * phase;
    double extra = 0.75933 + 1.53058868 * k + (0.0001178 - 1.55e-7 * t) * t2;
    if (phase == 0 || phase == 2)
        extra += (0.1734 - 0.000393 * t) * std::sin(kRadian * as) - 0.4068 * std::sin(kRadian * am);
    else
        extra += (0.1721 - 0.0004 * t) * std::sin(kRadian * as) - 0.628 * std::sin(kRadian * am);
    // Rounds downwards for negative values too: -0.25 gives -1 and leaves a fraction of 0.75.
    const long whole = static_cast<long>(extra >= 0.0 ? std::floor(extra) : std::ceil(extra - 1.0));
    *day = jd + whole;
    *fraction = extra - static_cast<double>(whole);
}

namespace {
// a <= b on (day, fraction) pairs.
bool not_after(long a_day, double a_frac, long b_day, double b_frac) {
    return a_day < b_day || (a_day == b_day && a_frac <= b_frac);
}
} // namespace

double moon_phase_at(const platform::LocalDateTime& now) {
    long today;
    double today_frac;
    today_julian(now, &today, &today_frac);
    long d0, d1;
    double f0, f1;
    new_moon_date(1, 0, &d1, &f1);
    // Each new moon found as the end of one lunation is reused as the start of the next.
    for (int n = 1; n <= 10000; ++n) {
        d0 = d1;
        f0 = f1;
        new_moon_date(n + 1, 0, &d1, &f1);
        if (not_after(d0, f0, today, today_frac) && !not_after(d1, f1, today, today_frac)) {
            const double t = static_cast<double>(today - d0) + (today_frac - f0);
            const double span = static_cast<double>(d1 - d0) + (f1 - f0);
            return t / span * 2.0 - 1.0;
        }
    }
    report_error("pom", __LINE__, "No lunation found");
    return 0.0;
}

double moon_phase() {
    return moon_phase_at(platform::clock_local_date());
}

int moon_is_full(double phase) {
    return phase > -0.05 && phase < 0.05 ? 1 : 0;
}
