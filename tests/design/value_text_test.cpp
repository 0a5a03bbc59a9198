// Texts of design values: prefixes, the IEC 60062 letter for the point,
// units, rejections with their messages, and the formatters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "design.h"
#include "value_text.h"

namespace korvan::design {
namespace {

struct Accept {
    const char* text;
    Field field;
    double value;
    char separator = '\0';
};

class ValueAccepts : public ::testing::TestWithParam<Accept> {};

TEST_P(ValueAccepts, GivesTheValue) {
    const Accept& c = GetParam();
    EXPECT_EQ(ParseValue(c.text, c.field, c.separator), c.value)
        << "'" << c.text << "' as " << FieldKey(c.field);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ValueAccepts,
    ::testing::Values(
        // The decimal is rounded once with the prefix's power of ten, so
        // each equals the double nearest the decimal value.
        Accept{"2200u", Field::cap, 2.2e-3}, Accept{"2200uF", Field::cap, 2.2e-3},
        Accept{"2.2m", Field::cap, 2.2e-3}, Accept{"2.2 mF", Field::cap, 2.2e-3},
        Accept{"2200µF", Field::cap, 2.2e-3}, Accept{"2200μF", Field::cap, 2.2e-3},
        Accept{"470n", Field::cap, 470e-9}, Accept{"4p7", Field::cap, 4.7e-12},
        Accept{"2u2", Field::cap, 2.2e-6}, Accept{"2u2F", Field::cap, 2.2e-6},
        Accept{"0.1", Field::cap, 0.1}, Accept{"1e-3", Field::cap, 1e-3},
        Accept{"4k7", Field::res, 4700}, Accept{"4K7", Field::res, 4700},
        Accept{"4.7kΩ", Field::res, 4700}, Accept{"4.7kΩ", Field::res, 4700},
        Accept{"4.7kohm", Field::res, 4700}, Accept{"4.7 kohms", Field::res, 4700},
        Accept{"4R7", Field::res, 4.7}, Accept{"R47", Field::res, 0.47},
        Accept{"47R", Field::res, 47}, Accept{"100R", Field::res, 100},
        Accept{"1M", Field::res, 1e6}, Accept{"1MΩ", Field::res, 1e6},
        Accept{"10m", Field::winding_resistance, 0.01},
        Accept{"2m2", Field::diode_resistance, 2.2e-3}, Accept{"50Hz", Field::freq, 50},
        Accept{"1kHz", Field::freq, 1000}, Accept{"60", Field::freq, 60},
        Accept{"12V", Field::volt, 12}, Accept{" 12 V ", Field::volt, 12},
        Accept{"400V", Field::line_volt, 400}, Accept{"0.7", Field::drop, 0.7},
        Accept{"700mV", Field::drop, 0.7}, Accept{"+5", Field::target_voltage, 5},
        Accept{".5", Field::ripple, 0.5}, Accept{"5.", Field::ripple, 5},
        Accept{"1.5E2", Field::volt, 150}, Accept{"1.5e+2V", Field::volt, 150},
        Accept{"-3", Field::cap, -3}, Accept{"1G", Field::res, 1e9},
        Accept{"3k", Field::volt, 3000}, Accept{"1e3k", Field::res, 1e6},
        // Every input takes its own unit, these two as well.
        Accept{"100mΩ", Field::esr, 0.1}, Accept{"R47", Field::esr, 0.47},
        Accept{"50 mohm", Field::esr, 0.05}, Accept{"30A", Field::diode_ifsm, 30},
        Accept{"1.5 kA", Field::diode_ifsm, 1500}, Accept{"10%", Field::regulation, 10},
        Accept{"30VA", Field::rated_va, 30}, Accept{"2 A", Field::rated_current, 2},
        // The people's separator, beside the point.
        Accept{"2,2m", Field::cap, 2.2e-3, ','}, Accept{"2.2m", Field::cap, 2.2e-3, ','},
        Accept{"0,7", Field::drop, 0.7, ','},
        // Shortest texts of doubles read back exactly.
        Accept{"2.2e-06", Field::cap, 2.2e-6}, Accept{"5e-324", Field::cap, 5e-324},
        Accept{"1.7976931348623157e+308", Field::res, 1.7976931348623157e+308}));

struct Reject {
    std::string text;
    Field field;
    std::string message;
    char separator = '\0';
};

class ValueRejects : public ::testing::TestWithParam<Reject> {};

TEST_P(ValueRejects, NamesTheFieldAndQuotesTheText) {
    const Reject& c = GetParam();
    try {
        ParseValue(c.text, c.field, c.separator);
        FAIL() << "accepted '" << c.text << "'";
    } catch (const DesignError& e) {
        EXPECT_EQ(e.Message(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ValueRejects,
    ::testing::Values(Reject{"22x", Field::cap, "cap: '22x' is not a valid value"},
                      Reject{"", Field::volt, "volt: '' is not a valid value"},
                      Reject{"   ", Field::volt, "volt: '   ' is not a valid value"},
                      Reject{".", Field::volt, "volt: '.' is not a valid value"},
                      Reject{"k", Field::res, "res: 'k' is not a valid value"},
                      Reject{"4k7k", Field::res, "res: '4k7k' is not a valid value"},
                      Reject{"4k7.5", Field::res, "res: '4k7.5' is not a valid value"},
                      Reject{"4k7e3", Field::res, "res: '4k7e3' is not a valid value"},
                      Reject{"1.2.3", Field::volt, "volt: '1.2.3' is not a valid value"},
                      Reject{"1,2", Field::volt, "volt: '1,2' is not a valid value"},
                      Reject{"12F", Field::volt, "volt: '12F' is not a valid value"},
                      Reject{"12 V V", Field::volt, "volt: '12 V V' is not a valid value"},
                      Reject{"50 kHzz", Field::freq, "freq: '50 kHzz' is not a valid value"},
                      Reject{"4R7", Field::cap, "cap: '4R7' is not a valid value"},
                      Reject{"100R", Field::volt, "volt: '100R' is not a valid value"},
                      Reject{"30V", Field::diode_ifsm, "diode_ifsm: '30V' is not a valid value"},
                      Reject{"4R7", Field::diode_ifsm, "diode_ifsm: '4R7' is not a valid value"},
                      Reject{"100mA", Field::esr, "esr: '100mA' is not a valid value"},
                      Reject{"30A", Field::rated_va, "rated_va: '30A' is not a valid value"},
                      Reject{"1e", Field::cap, "cap: '1e' is not a valid value"},
                      Reject{"1e+", Field::cap, "cap: '1e+' is not a valid value"},
                      Reject{"e3", Field::cap, "cap: 'e3' is not a valid value"},
                      Reject{"1e400", Field::res, "res: '1e400' is not a valid value"},
                      Reject{"1e-400", Field::cap, "cap: '1e-400' is not a valid value"},
                      Reject{"inf", Field::res, "res: 'inf' is not a valid value"},
                      Reject{"nan", Field::res, "res: 'nan' is not a valid value"},
                      Reject{"0x10", Field::res, "res: '0x10' is not a valid value"},
                      Reject{"- 5", Field::volt, "volt: '- 5' is not a valid value"},
                      Reject{"1 000", Field::volt, "volt: '1 000' is not a valid value"},
                      Reject{"4 k7", Field::res, "res: '4 k7' is not a valid value"},
                      Reject{"2.2mm", Field::cap, "cap: '2.2mm' is not a valid value"},
                      Reject{"2200 uf", Field::cap, "cap: '2200 uf' is not a valid value"},
                      Reject{"3\xff", Field::cap, "cap: '3\xff' is not a valid value"},
                      Reject{std::string("3\0", 2), Field::cap,
                             std::string("cap: '3\0' is not a valid value", 30)},
                      Reject{"2,2", Field::cap, "cap: '2,2' is not a valid value", ';'},
                      Reject{"2;2", Field::cap,
                             "cap: the decimal separator 'k' cannot be told from a number", 'k'},
                      Reject{"2;2", Field::cap,
                             "cap: the decimal separator '5' cannot be told from a number", '5'}));

TEST(FieldKeys, RoundTrip) {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const Field f = static_cast<Field>(i);
        EXPECT_EQ(FieldFromKey(FieldKey(f)), f);
    }
    EXPECT_EQ(FieldKey(Field::winding_resistance), "winding_resistance");
    EXPECT_EQ(FieldUnit(Field::res), "Ω");
    EXPECT_EQ(FieldUnit(Field::freq), "Hz");
    EXPECT_FALSE(FieldFromKey("capacitance").has_value());
}

struct Formatted {
    double value;
    const char* unit;
    int digits;
    const char* text;
    char separator = '.';
};

class FormatsForPeople : public ::testing::TestWithParam<Formatted> {};

TEST_P(FormatsForPeople, WithPrefixAndUnit) {
    const Formatted& c = GetParam();
    EXPECT_EQ(FormatValue(c.value, c.unit, c.digits, c.separator), c.text)
        << c.value << " " << c.unit;
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Values, FormatsForPeople,
    ::testing::Values(
        // The units that take a prefix.
        Formatted{2.2e-3, "F", 4, "2.2 mF"}, Formatted{11.3, "V", 4, "11.3 V"},
        Formatted{4700, "Ω", 4, "4.7 kΩ"}, Formatted{4700, "\xE2\x84\xA6", 4, "4.7 k\xE2\x84\xA6"},
        Formatted{0, "V", 4, "0 V"}, Formatted{-0.0, "A", 4, "0 A"},
        Formatted{2.2e-6, "F", 3, "2.2 µF"}, Formatted{999.96, "V", 4, "1 kV"},
        Formatted{999.94, "V", 4, "999.9 V"}, Formatted{-0.0123456, "A", 3, "-12.3 mA"},
        Formatted{0.306, "A", 4, "306 mA"}, Formatted{2469.4, "VA", 4, "2.469 kVA"},
        Formatted{60, "Hz", 4, "60 Hz"}, Formatted{2e-5, "s", 4, "20 µs"},
        Formatted{1.164e6, "W", 4, "1.164 MW"}, Formatted{3.9e9, "F", 4, "3.9 GF"},
        Formatted{1e-12, "F", 4, "1 pF"}, Formatted{123456789, "Ω", 17, "123.456789 MΩ"},
        Formatted{14.61662564, "V", 6, "14.6166 V"}, Formatted{14.6, "V", 1, "10 V"},
        // Beyond the prefixes: the exponent form of FormatPlain.
        Formatted{1.5e15, "W", 4, "1.5e+15 W"}, Formatted{3.3e-13, "F", 2, "3.3e-13 F"},
        Formatted{999.95e9, "V", 4, "1e+12 V"},
        // No prefix for a ratio, the angle or any other unit: plain from 1e-4
        // up to below 1e6.
        Formatted{0.048342584, "", 4, "0.04834"}, Formatted{36.912121, "°", 4, "36.91°"},
        Formatted{6.1317e-6, "", 4, "6.132e-6"}, Formatted{0.00001234, "", 3, "1.23e-5"},
        Formatted{0.0001, "", 4, "0.0001"}, Formatted{0.000099996, "", 4, "0.0001"},
        Formatted{0.000099994, "", 4, "9.999e-5"}, Formatted{123456.7, "", 4, "123500"},
        Formatted{999949, "", 4, "999900"}, Formatted{999950, "", 4, "1e+6"},
        Formatted{-2.5e7, "", 4, "-2.5e+7"}, Formatted{6.22e-4, "°", 3, "0.000622°"},
        Formatted{1.5e-9, "%", 4, "1.5e-9 %"}, Formatted{1, "", 4, "1"},
        // The people's separator, in every layout.
        Formatted{2.2e-3, "F", 4, "2,2 mF", ','}, Formatted{0.04834, "", 4, "0,04834", ','},
        Formatted{6.1317e-6, "", 4, "6,132e-6", ','}, Formatted{1.5e15, "W", 4, "1,5e+15 W", ','},
        Formatted{4700, "Ω", 4, "4'7 kΩ", '\''},
        // Not finite.
        Formatted{kInfinity, "V", 4, "inf V"}, Formatted{-kInfinity, "", 4, "-inf"}));

TEST(FormatPlain, ReadsBackExactly) {
    for (double v : {0.1, 2.2e-6, 1.0 / 3, 4700.0, 5e-324, 1e300, 123456789.125, 0.0, -0.0, -2.5}) {
        const std::string text = FormatPlain(v);
        EXPECT_EQ(ParseValue(text, Field::cap), v) << text;
    }
    EXPECT_EQ(FormatPlain(0.1), "0.1");
    EXPECT_EQ(FormatPlain(-0.0), "-0");
    EXPECT_EQ(FormatPlain(2.2e-6), "0.0000022");
    EXPECT_EQ(FormatPlain(2.2e-7), "2.2e-7");
    EXPECT_EQ(FormatPlain(1e21), "1e+21");
    EXPECT_EQ(FormatPlain(123456789012345678901.0), "123456789012345680000");
    EXPECT_EQ(FormatPlain(4700), "4700");
    EXPECT_EQ(FormatPlain(1.0 / 3), "0.3333333333333333");
    EXPECT_EQ(FormatPlain(5e-324), "5e-324");
    EXPECT_EQ(FormatPlain(-1.5e300), "-1.5e+300");
    EXPECT_EQ(FormatPlain(1e-6), "0.000001");
    EXPECT_EQ(FormatPlain(std::nextafter(1e-6, 0.0)), "9.999999999999997e-7");
    EXPECT_EQ(FormatPlain(999999999999999900000.0), "999999999999999900000");
    EXPECT_EQ(FormatPlain(1.1579010148539527e19), "11579010148539527000");
    EXPECT_EQ(FormatPlain(12.5), "12.5");
}

}  // namespace
}  // namespace korvan::design
