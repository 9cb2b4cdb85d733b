/*
 * Checks date moves and day numbers against hand-worked cases, the standard library's civil
 * calendar and the leap-year rule at the 32-bit year limits. Moves go through advance_date and
 * retreat_date and are compared on all six fields; day numbers are checked both ways, date to
 * number and number to date. The last tests push fields to their 32-bit limits to show the 64-bit
 * arithmetic stays defined and years saturate rather than wrap.
 */
#include "calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace {

constexpr int32_t max32 = std::numeric_limits<int32_t>::max();
constexpr int32_t min32 = std::numeric_limits<int32_t>::min();

// All six fields count, so a unit that leaves a field unrolled must leave exactly the sum there.
bool same(const DateTime& a, const DateTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second;
}

// Fields print unnormalised, as in 2010-2-31, so a failure shows what the move left.
std::string show(const DateTime& d) {
    return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day) +
           " " + std::to_string(d.hour) + ":" + std::to_string(d.minute) + ":" +
           std::to_string(d.second);
}

// from is advanced or retreated by step under unit and must equal to; fields left out of a brace
// list take the DateTime defaults.
struct MoveCase {
    DateUnit unit;
    DateTime step;
    DateTime from;
    int direction;  // +1 advance, -1 retreat
    DateTime to;
};

// Steps with one field set, in year, month, day, hour, minute, second order.
constexpr DateTime one_day{0, 0, 1, 0, 0, 0};
constexpr DateTime one_month{0, 1, 0, 0, 0, 0};
constexpr DateTime one_year{1, 0, 0, 0, 0, 0};
constexpr DateTime one_hour{0, 0, 0, 1, 0, 0};
constexpr DateTime one_minute{0, 0, 0, 0, 1, 0};
constexpr DateTime one_second{0, 0, 0, 0, 0, 1};

TEST(MoveDate, CalendarCasesByUnit) {
    using U = DateUnit;
    // For example 2010-2-31 plus a day is day 32 of February, 4 March, and under the none unit
    // with no step it is day 31, 3 March; under a monthly unit 2010-1-31 becomes 2010-2-31 because
    // days are not rolled. Other cases cover month ends, the leap rule for 1900, 2000, 2100 and
    // years 0 and below.
    const MoveCase cases[] = {
        {U::day, one_day, {2010, 1, 31}, +1, {2010, 2, 1}},
        {U::day, one_day, {2010, 3, 1}, -1, {2010, 2, 28}},
        {U::day, one_day, {2010, 1, 1}, -1, {2009, 12, 31}},
        {U::day, one_day, {2008, 2, 28}, +1, {2008, 2, 29}},
        {U::day, one_day, {2000, 2, 28}, +1, {2000, 2, 29}},
        {U::day, one_day, {2100, 2, 28}, +1, {2100, 3, 1}},
        {U::day, one_day, {1900, 2, 28}, +1, {1900, 3, 1}},
        {U::day, one_day, {2010, 2, 31}, +1, {2010, 3, 4}},
        {U::day, one_day, {2010, 2, 31}, -1, {2010, 3, 2}},
        {U::day, one_day, {2010, 1, 1, 12, 0, 0}, +1, {2010, 1, 2, 12, 0, 0}},
        {U::day, DateTime{0, 0, 7}, {2010, 12, 28}, +1, {2011, 1, 4}},
        {U::day, DateTime{0, 0, -1}, {2010, 1, 1}, +1, {2009, 12, 31}},
        {U::day, one_day, {2010, 13, 0}, +1, {2011, 1, 1}},
        {U::day, one_day, {2010, 3, 0}, -1, {2010, 2, 27}},
        {U::month, one_month, {2010, 12}, +1, {2011, 1}},
        {U::month, one_month, {2010, 1}, -1, {2009, 12}},
        {U::month, one_month, {2010, 1, 31}, +1, {2010, 2, 31}},
        {U::month, DateTime{0, 3}, {2010, 11}, +1, {2011, 2}},
        {U::month, one_month, {2010, -12, 45, 30, 99, -5}, +1, {2009, 1, 45, 30, 99, -5}},
        {U::month, one_month, {2010, 0}, -1, {2009, 11}},
        {U::year, one_year, {2010}, +1, {2011}},
        {U::year, one_year, {2010, 0, 0}, -1, {2009, 0, 0}},
        {U::year, one_year, {2010, 14, 99, 30, -1, 61}, +1, {2011, 14, 99, 30, -1, 61}},
        {U::year, DateTime{-1}, {2010}, +1, {2009}},
        {U::hour, one_hour, {2010, 1, 1, 23}, +1, {2010, 1, 2, 0}},
        {U::hour, one_hour, {2010, 1, 1, 0}, -1, {2009, 12, 31, 23}},
        {U::minute, one_minute, {2010, 1, 1}, -1, {2009, 12, 31, 23, 59}},
        {U::second, one_second, {2010, 1, 1}, -1, {2009, 12, 31, 23, 59, 59}},
        {U::second, one_second, {2010, 12, 31, 23, 59, 59}, +1, {2011, 1, 1, 0, 0, 0}},
        {U::minute, DateTime{0, 0, 0, 0, 30}, {2010, 1, 1, 23, 45}, +1, {2010, 1, 2, 0, 15}},
        {U::hour, one_hour, {2010, 3, 1, -1, 0, 0}, +1, {2010, 3, 1, 0, 0, 0}},
        {U::hour, one_hour, {2010, 3, 1, -2, 0, 0}, +1, {2010, 2, 28, 23, 0, 0}},
        {U::second, one_second, {2010, 1, 1, 0, 0, 3599}, +1, {2010, 1, 1, 1, 0, 0}},
        {U::none, DateTime{}, {2010, 2, 31}, +1, {2010, 3, 3}},
        {U::none, DateTime{}, {2010, 2, 31}, -1, {2010, 3, 3}},
        {U::day, one_day, {4, 2, 28}, +1, {4, 2, 29}},
        {U::day, one_day, {0, 2, 28}, +1, {0, 2, 29}},
        {U::day, one_day, {-1, 12, 31}, +1, {0, 1, 1}},
        {U::day, one_day, {-4, 2, 28}, +1, {-4, 2, 29}},
        {U::day, one_day, {-400, 2, 28}, +1, {-400, 2, 29}},
        {U::day, one_day, {-100, 2, 28}, +1, {-100, 3, 1}},
        {U::day, one_day, {-101, 3, 1}, -1, {-101, 2, 28}},
    };
    for (const MoveCase& c : cases) {
        // A fresh copy per case, so no result feeds the next.
        DateTime date = c.from;
        if (c.direction > 0) advance_date(date, c.step, c.unit);
        else retreat_date(date, c.step, c.unit);
        EXPECT_TRUE(same(date, c.to)) << show(c.from) << (c.direction > 0 ? " + " : " - ")
                                      << show(c.step) << " under '" << date_unit_name(c.unit)
                                      << "' gave " << show(date) << ", expected " << show(c.to);
    }
}

TEST(MoveDate, StepIsNotChanged) {
    const DateTime step{0, 0, 0, 0, 30, 0};
    DateTime copy = step;
    DateTime date{2010, 1, 1};
    advance_date(date, copy, DateUnit::minute);
    EXPECT_TRUE(same(copy, step));
}

// 1899-12-30 is day 0 because 1900-01-01 is day 2; month -12 of 2010 folds as 2010*12 - 13 = 24107
// months, year 2008, month 12.
TEST(DayNumber, AnchorAndOutOfRangeFields) {
    EXPECT_EQ(day_number(1900, 1, 1), 2);
    EXPECT_EQ(day_number(1899, 12, 30), 0);
    EXPECT_EQ(day_number(1900, 3, 1), 2 + 31 + 28);  // 1900 is not a leap year
    // 1900 is a century not divisible by 400, so the 25 multiples of four from 1900 to 1996 give
    // only 24 leap days.
    EXPECT_EQ(day_number(2000, 1, 1), 2 + 100 * 365 + 24);  // leap years 1904 to 1996
    EXPECT_EQ(day_number(2010, 1, 0), day_number(2009, 12, 31));
    EXPECT_EQ(day_number(2010, 1, 32), day_number(2010, 2, 1));
    EXPECT_EQ(day_number(2010, 13, 1), day_number(2011, 1, 1));
    EXPECT_EQ(day_number(2010, 0, 1), day_number(2009, 12, 1));
    EXPECT_EQ(day_number(2010, -12, 1), day_number(2008, 12, 1));
    EXPECT_EQ(day_number(2010, 1, 1 + 365), day_number(2011, 1, 1));
    EXPECT_EQ(day_number(2010, 1, 1 - 365), day_number(2009, 1, 1));
    // Day 1 of March is the first itself, so day -1000 lies 1001 days before it.
    EXPECT_EQ(day_number(2010, 3, -1000), day_number(2010, 3, 1) - 1001);
}

// Independent reference: the standard library's civil calendar, which is the
// proleptic Gregorian calendar too; 1900-01-01 has day number 2.
int64_t reference_day_number(int y, unsigned m, unsigned d) {
    using namespace std::chrono;
    const sys_days anchor{year{1900} / January / 1};
    const sys_days date{year{y} / month{m} / day{d}};
    // Subtracting the anchor and adding 2 puts the reference on day_number's numbering.
    return (date - anchor).count() + 2;
}

TEST(DayNumber, AgreesWithTheStandardCivilCalendar) {
    using namespace std::chrono;
    // Every day of four millennia, then every 97th day over the whole range
    // the reference covers.
    const int64_t dense_from = reference_day_number(-1000, 1, 1);
    const int64_t dense_to = reference_day_number(3000, 12, 31);
    // The sparse run reaches the limits of std::chrono::year, -32767 to 32767.
    const int64_t sparse_from = reference_day_number(-32767, 1, 1);
    const int64_t sparse_to = reference_day_number(32767, 12, 31);
    const sys_days anchor{year{1900} / January / 1};
    // One day number checked both ways; a false return stops the loop at the first failure instead
    // of reporting every later day.
    auto check = [&](int64_t n) {
        const year_month_day ref{anchor + days{n - 2}};
        const CalendarDate got = date_from_day_number(n);
        const int y = static_cast<int>(ref.year());
        const unsigned m = static_cast<unsigned>(ref.month());
        const unsigned d = static_cast<unsigned>(ref.day());
        if (got.year != y || got.month != static_cast<int32_t>(m) ||
            got.day != static_cast<int32_t>(d)) {
            ADD_FAILURE() << "day number " << n << ": got " << got.year << "-" << got.month << "-"
                          << got.day << ", expected " << y << "-" << m << "-" << d;
            return false;
        }
        if (day_number(y, m, d) != n) {
            ADD_FAILURE() << "day_number(" << y << ", " << m << ", " << d << ") != " << n;
            return false;
        }
        return true;
    };
    for (int64_t n = dense_from; n <= dense_to; ++n) {
        if (!check(n)) return;
    }
    for (int64_t n = sparse_from; n <= sparse_to; n += 97) {
        if (!check(n)) return;
    }
}

// Beyond the reference's range: consecutive years differ by 365 or 366 days
// following the leap-year rule on the signed year, and dates round-trip.
TEST(DayNumber, YearLengthsAndRoundTripAtThe32BitExtremes) {
    // The % keeps the dividend's sign, but a zero remainder is zero either way, so -4 and -400 are
    // leap years and -100 is not.
    auto is_leap = [](int64_t y) { return y % 400 == 0 || (y % 4 == 0 && y % 100 != 0); };
    // 808-year runs around both 32-bit year limits, year 0 and 1900-2000; min32 - 3 and max32 -
    // 805 + 808 reach three years past each limit, which day_number takes in 64 bits.
    for (int64_t base : {int64_t{min32} - 3, int64_t{-2000000000}, int64_t{-401}, int64_t{-5},
                         int64_t{1896}, int64_t{2000000000}, int64_t{max32} - 805}) {
        for (int64_t y = base; y < base + 808; ++y) {
            const int64_t length = day_number(y + 1, 1, 1) - day_number(y, 1, 1);
            ASSERT_EQ(length, is_leap(y) ? 366 : 365) << "year " << y;
            ASSERT_EQ(day_number(y, 3, 1) - day_number(y, 2, 1), is_leap(y) ? 29 : 28);
            const int32_t lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            for (int32_t m = 1; m <= 12; ++m) {
                const int32_t last = m == 2 && is_leap(y) ? 29 : lengths[m - 1];
                for (int32_t d : {1, 15, last}) {
                    // Days 1, 15 and the last of every month must come back unchanged from their
                    // day number.
                    const CalendarDate c = date_from_day_number(day_number(y, m, d));
                    ASSERT_TRUE(c.year == y && c.month == m && c.day == d)
                        << y << "-" << m << "-" << d;
                }
            }
        }
    }
}

// Fields may hold any 32-bit values; moving such a date must stay defined
// (the sanitizer build checks that) and land where 64-bit arithmetic says.
TEST(MoveDate, ExtremeFieldsStayDefined) {
    // A day of 99 in month 99 rolls through years.
    DateTime date{2010, 99, 99, 0, 0, 0};
    advance_date(date, one_day, DateUnit::day);
    // Month 99 of 2010 folds to 24218 months, year 2018 and index 2 (March); 99 days past 1 March
    // is 8 June.
    const CalendarDate expected = date_from_day_number(day_number(2010, 99, 100));
    EXPECT_TRUE(same(date, DateTime{static_cast<int32_t>(expected.year), expected.month,
                                    expected.day}));
    EXPECT_EQ(expected.year, 2018);

    // Every field at its limit, moved under every unit, in both directions.
    const DateTime limits[] = {
        {max32, max32, max32, max32, max32, max32},
        {min32, min32, min32, min32, min32, min32},
        {-2000000000, 1, 1, 0, 0, 0},
        {max32, 12, 31, 23, 59, 59},
        {min32, 1, 1, 0, 0, 0},
    };
    // Retreating by min32 negates it, which only 64 bits hold, and any step added to a limit date
    // sums past the 32-bit range.
    const DateTime steps[] = {
        {max32, 0, 0, 0, 0, 0}, {0, min32, 0, 0, 0, 0}, {0, 0, max32, 0, 0, 0},
        {0, 0, 0, min32, 0, 0}, {0, 0, 0, 0, max32, 0}, {0, 0, 0, 0, 0, max32},
    };
    const DateUnit units[] = {DateUnit::none, DateUnit::year,  DateUnit::month,
                              DateUnit::day,  DateUnit::hour,  DateUnit::second};
    for (const DateTime& start : limits) {
        for (const DateTime& step : steps) {
            for (DateUnit unit : units) {
                DateTime a = start;
                advance_date(a, step, unit);
                DateTime r = start;
                retreat_date(r, step, unit);
                // Yearly and monthly units leave lower fields as summed, so only the other units
                // must bring every field into range, even where the year saturated.
                if (unit != DateUnit::year && unit != DateUnit::month) {
                    EXPECT_TRUE(a.month >= 1 && a.month <= 12 && a.day >= 1 && a.day <= 31 &&
                                a.hour >= 0 && a.hour <= 23 && a.minute >= 0 && a.minute <= 59 &&
                                a.second >= 0 && a.second <= 59)
                        << show(a);
                }
            }
        }
    }
}

TEST(MoveDate, YearsBeyond32BitsSaturate) {
    DateTime year_end{max32, 12, 31, 0, 0, 0};
    // The year carries to max32 + 1, which is clamped to max32 while month and day become 1
    // January.
    advance_date(year_end, one_day, DateUnit::day);
    EXPECT_TRUE(same(year_end, DateTime{max32, 1, 1, 0, 0, 0})) << show(year_end);

    DateTime year_start{min32, 1, 1, 0, 0, 0};
    // The day before min32-01-01 is 31 December of min32 - 1, clamped to min32.
    retreat_date(year_start, one_day, DateUnit::day);
    EXPECT_TRUE(same(year_start, DateTime{min32, 12, 31, 0, 0, 0})) << show(year_start);

    DateTime yearly{max32, 0, 0, 0, 0, 0};
    advance_date(yearly, one_year, DateUnit::year);
    EXPECT_EQ(yearly.year, max32);

    DateTime monthly{max32, 12, 5, 0, 0, 0};
    // The month fold gives year max32 + 1 and month 1; the year is clamped and the day keeps its
    // 5.
    advance_date(monthly, one_month, DateUnit::month);
    EXPECT_TRUE(same(monthly, DateTime{max32, 1, 5, 0, 0, 0})) << show(monthly);

    // Under a yearly unit the other fields are only added to, never rolled.
    DateTime days{2010, 0, max32, 0, 0, 0};
    // max32 + 5 is summed in 64 bits and clamped, not wrapped to a negative day.
    advance_date(days, DateTime{0, 0, 5, 0, 0, 0}, DateUnit::year);
    EXPECT_EQ(days.day, max32);
}

}  // namespace
