/*
 * Moves and normalises DateTime values by widening every field to 64 bits, adding the signed step,
 * carrying under the unit, then saturating each field back to 32 bits. A yearly unit changes no
 * field beyond the sum, and a monthly one only folds months into years. Other units carry seconds,
 * minutes and hours by floor division and roll the day through day_number and
 * date_from_day_number, which convert dates to and from a serial count built on 400-year eras.
 */
#include "calendar.h"

#include <limits>

namespace {

// A date with room for the sums and carries of one move.
struct WideDate {
    int64_t year, month, day, hour, minute, second;
};

// Quotient rounded toward minus infinity (divisor positive).
int64_t floor_div(int64_t a, int64_t b) {
    const int64_t q = a / b;
    // Division truncates toward zero, so a negative non-multiple comes out one too high: -1 / 60
    // gives 0, corrected to -1, which keeps a - b*q within 0..b-1.
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int32_t saturate(int64_t value) {
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    // Clamps rather than wraps, so a year carried past a 32-bit limit stays at that limit.
    return static_cast<int32_t>(value > hi ? hi : value < lo ? lo : value);
}

WideDate widen(const DateTime& d) {
    return {d.year, d.month, d.day, d.hour, d.minute, d.second};
}

DateTime narrow(const WideDate& w) {
    return {saturate(w.year), saturate(w.month), saturate(w.day),
            saturate(w.hour), saturate(w.minute), saturate(w.second)};
}

// Brings (year, month) into month 1-12 by whole years.
void normalise_month(int64_t& year, int64_t& month) {
    // Counting months from year 0 lets one floor division fold any month: (2010, 0) gives t =
    // 24119, year 2009, month 12.
    const int64_t t = year * 12 + (month - 1);
    year = floor_div(t, 12);
    month = t - 12 * year + 1;
}

void normalise_wide(WideDate& d, DateUnit unit) {
    switch (unit) {
        case DateUnit::year:
            return;
        case DateUnit::month:
            normalise_month(d.year, d.month);
            return;
        default:
            break;
    }
    // A negative field borrows from the next, so second -1 becomes 59 with one minute taken off;
    // the day carry goes into the day number, which also folds an out-of-range month, so the date
    // rolls through months and years.
    int64_t carry = floor_div(d.second, 60);
    d.second -= 60 * carry;
    d.minute += carry;
    carry = floor_div(d.minute, 60);
    d.minute -= 60 * carry;
    d.hour += carry;
    carry = floor_div(d.hour, 24);
    d.hour -= 24 * carry;
    const CalendarDate c = date_from_day_number(day_number(d.year, d.month, d.day) + carry);
    d.year = c.year;
    d.month = c.month;
    d.day = c.day;
}

void move_date(DateTime& date, const DateTime& step, int64_t sign, DateUnit unit) {
    WideDate d = widen(date);
    d.year += sign * step.year;
    d.month += sign * step.month;
    d.day += sign * step.day;
    d.hour += sign * step.hour;
    d.minute += sign * step.minute;
    d.second += sign * step.second;
    normalise_wide(d, unit);
    date = narrow(d);
}

// Days from 1970-01-01 to year-month-day (month 1-12, day 1-31), counted in
// 400-year eras of 146097 days with years starting in March, so that the leap
// day falls at the end of each counted year.
int64_t days_from_epoch(int64_t year, int64_t month, int64_t day) {
    const int64_t y = month <= 2 ? year - 1 : year;
    const int64_t era = floor_div(y, 400);
    const int64_t year_of_era = y - era * 400;                           // 0-399
    // March is index 0 and February 11, so 1 January is day 306 of the year begun the March
    // before, matching the shift of January and February into the previous year.
    const int64_t day_of_year = (153 * ((month + 9) % 12) + 2) / 5 + day - 1;  // 0-365
    const int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;  // 0-146096
    // 719468 is the count from 0000-03-01 to 1970-01-01, reversed in date_from_day_number.
    return era * 146097 + day_of_era - 719468;
}

// Day number of 1970-01-01: 1900-01-01 is day 2 and lies 25567 days earlier.
constexpr int64_t epoch_day_number = 25569;

}  // namespace

void advance_date(DateTime& date, const DateTime& step, DateUnit unit) {
    move_date(date, step, 1, unit);
}

void retreat_date(DateTime& date, const DateTime& step, DateUnit unit) {
    move_date(date, step, -1, unit);
}

void normalise_date(DateTime& date, DateUnit unit) {
    WideDate d = widen(date);
    normalise_wide(d, unit);
    date = narrow(d);
}

int64_t day_number(int64_t year, int64_t month, int64_t day) {
    normalise_month(year, month);
    // Only the first of the month goes through the era formula; the day is added as an offset, so
    // day 0 is the previous month's last day.
    return days_from_epoch(year, month, 1) + (day - 1) + epoch_day_number;
}

CalendarDate date_from_day_number(int64_t n) {
    const int64_t z = n - epoch_day_number + 719468;  // days since 0000-03-01
    const int64_t era = floor_div(z, 146097);
    const int64_t day_of_era = z - era * 146097;  // 0-146096
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);  // 0-365
    const int64_t mp = (5 * day_of_year + 2) / 153;  // month counted from March, 0-11
    const int64_t day = day_of_year - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February lie in the March-based year begun the calendar year before, so one is
    // added back.
    const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return {year, static_cast<int32_t>(month), static_cast<int32_t>(day)};
}
