// The WebAssembly build's std::to_chars of a double (web/std_to_chars.h)
// against this library's own: the same text for random doubles of every
// magnitude, the values either side of the style switches, and the
// scientific forms with a precision.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../web/std_to_chars.h"

namespace {

// to_chars writes no terminating zero, so the string is built from the two pointers, the start of
// the buffer and the end that the call returns. The shortest text of a double takes about 24
// characters at most, far below the 400 given.
std::string Native(double value) {
    char buffer[400];
    return {buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr};
}
std::string NativeScientific(double value) {
    char buffer[400];
    return {
        buffer,
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr};
}
// precision counts the digits after the point, so 16 asks for 17 significant digits, enough to
// tell any two doubles apart.
std::string NativePrecision(double value, int precision) {
    char buffer[400];
    return {buffer, std::to_chars(buffer, buffer + sizeof buffer, value,
                                  std::chars_format::scientific, precision)
                        .ptr};
}
// scientific has to match the reference it is compared with: false goes with Native, where the
// style is chosen by length, and true with NativeScientific.
std::string Web(double value, bool scientific) {
    char buffer[400];
    return {buffer,
            korvan_web_charconv::Shortest(buffer, buffer + sizeof buffer, value, scientific).ptr};
}
std::string WebPrecision(double value, int precision) {
    char buffer[400];
    return {buffer, korvan_web_charconv::ScientificPrecision(buffer, buffer + sizeof buffer, value,
                                                             precision)
                        .ptr};
}

// EXPECT lets the loops run on after a difference, so one run lists all the failing values. The
// hexfloat text names the exact double, which a rounded decimal would not.
void ExpectSame(double value) {
    EXPECT_EQ(Web(value, false), Native(value)) << std::hexfloat << value;
    EXPECT_EQ(Web(value, true), NativeScientific(value)) << std::hexfloat << value;
}

TEST(WebCharconv, EdgeValues) {
    // The plain form takes the shorter style: 100.0 gives "100", but 1e-4 gives "1e-04" because
    // "0.0001" is one character longer. 1e22 is the last power of ten that a double holds exactly,
    // and 1e23 is already rounded.
    for (const double value : {0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               0.1,
                               2.2e-6,
                               1e21,
                               1e22,
                               1e23,
                               123456789012345680.0,
                               1e-5,
                               1e-4,
                               1e-7,
                               9.5367431640625e-07,
                               0x1p53,
                               0x1p-1074,
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::min(),
                               5e-324,
                               0.3,
                               2.5,
                               100.0,
                               1e15,
                               1e16,
                               1e17,
                               1234567.0,
                               0.000123,
                               14.616630000000001}) {
        ExpectSame(value);
        ExpectSame(-value);
    }
    // Powers of two: the double below is nearer than the one above, so the
    // shortest text that reads back can be a last digit above the rounded one
    // (2^-44 is 5.684341886080802e-14).
    for (int e = -1074; e <= 1023; ++e) {
        ExpectSame(std::ldexp(1.0, e));
        ExpectSame(-std::ldexp(1.0, e));
    }
    // Whole numbers and short fractions across the switch between the styles.
    for (int e = -30; e <= 30; ++e) {
        for (const double mantissa : {1.0, 1.5, 12.0, 123.25, 7.0}) {
            // The product may be rounded, which does no harm: both sides are handed the same
            // double.
            ExpectSame(mantissa * std::pow(10.0, e));
        }
    }
}

TEST(WebCharconv, RandomBitPatternsAndDecimals) {
    std::mt19937_64 random(17);
    for (int i = 0; i < 100000; ++i) {
        // Random bits spread the binary exponent evenly over its whole range. A pattern with all
        // exponent bits set is an infinity or a NaN and is passed over below.
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value)) {
            ExpectSame(value);
        }
    }
    std::uniform_real_distribution<double> exponent(-15, 15);
    for (int i = 0; i < 100000; ++i) {
        const double value = std::pow(10.0, exponent(random));
        ExpectSame(value);
        // Rounding to three decimals gives short texts beside the long ones of the line above, for
        // example 14.61663 becomes 14.617. Values below 0.0005 become zero.
        ExpectSame(std::round(value * 1000) / 1000);
    }
}

TEST(WebCharconv, ScientificWithPrecision) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> exponent(-15, 15);
    for (int i = 0; i < 50000; ++i) {
        const double value = std::pow(10.0, exponent(random));
        for (const int precision : {0, 1, 3, 16}) {
            // ASSERT ends the test at the first difference. Precision 0 is the case without a
            // decimal point, as in "1e+00".
            ASSERT_EQ(WebPrecision(value, precision), NativePrecision(value, precision)) << value;
        }
    }
}

}  // namespace
