#pragma once
// The date of the proleptic Gregorian calendar that a day count falls on.

#include <cstdint>

namespace dorvek {

struct TCivilDate {
    int year, month, day;
};

// Days are counted from 1 March of year 0 (day 0), so that a leap day ends
// its year; exact from there to beyond 31 December 9999 (day 3652364).
// Neri and Schneider's formulas: the century and the day in it from one
// division, the year in the century and the day in the year from one 64-bit
// product, the month and the day in it from one more product.
inline TCivilDate CivilDate(std::uint32_t days) {
    const std::uint32_t n = 4 * days + 3;
    const std::uint32_t century = n / 146097;
    const std::uint32_t inCentury = n % 146097 / 4 * 4 + 3;
    const std::uint64_t product = std::uint64_t{2939745} * inCentury;
    const auto yearInCentury = static_cast<std::uint32_t>(product >> 32);
    const std::uint32_t dayOfYear = static_cast<std::uint32_t>(product) / 2939745 / 4;
    const std::uint32_t monthAndDay = 2141 * dayOfYear + 197913;
    const std::uint32_t month = monthAndDay >> 16; // 3 to 14: January and February end the year
    const std::uint32_t day = (monthAndDay & 0xFFFF) / 2141 + 1;
    const bool january = dayOfYear >= 306;
    return {static_cast<int>(100 * century + yearInCentury + january),
            static_cast<int>(january ? month - 12 : month), static_cast<int>(day)};
}

} // namespace dorvek
