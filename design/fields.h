// The inputs of a design as data: one row per input, in the order of enum
// Field. The value texts' keys and units (value_text.cpp), the batch
// protocol's members and their setter (batch/design_json.*), the input list
// of `rectcalc design --help` and the design form's units all read them from
// here; the tests hold the man page and the shell completion to it.
//
// The checks of the values themselves stay with the code that makes them
// (ValidateValues, Design), whose messages name the reasons; `range` below
// says what they allow, for people and for the tests. Which inputs go
// together is CheckChoices' (choices.h), which reads the choice column.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string_view>

#include "design.h"

namespace korvan::design {

// The choice of a request (see Request) that an input answers, one input of
// each choice being given: the supply, the storage, the load (one or both),
// and with the nameplate its rating and its regulation. none for an input of
// its own.
enum class InputChoice : unsigned char { none, supply, storage, load, rating, regulation };

// Where an input's value goes in a Request: into an optional member, or a
// plain one that holds its default; neither for mains_tolerance, whose value
// is the two ends mains_low and mains_high.
struct RequestMember {
    std::optional<double> Request::*optional = nullptr;
    double Request::*plain = nullptr;
};

struct InputRow {
    Field field;
    std::string_view key;         // the JSON member, and the name messages give it
    std::string_view option;      // on the command line
    std::string_view value_name;  // what the help calls its value: --volt V
    std::string_view unit;        // the symbol its value texts may end in
    RequestMember member;
    // The value taken where the input is not given; NaN where there is none
    // (another input of its choice is given instead, or it is left out).
    double default_value;
    // The values the input takes, ends included, as far as no other input
    // narrows them (res x cap x freq narrows cap, the peak drop, and the
    // secondary voltage's range the ends of mains_tolerance, whose range is
    // that of one symmetric value, 100 itself excluded: the low end stays
    // above -100); `positive`: 0 is refused too.
    SupportedRange range;
    bool positive;
    InputChoice choice;
    // What it is, for the command line's help: one sentence, without the
    // default (the help adds it).
    std::string_view help;
};

namespace detail_inputs {

inline constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();
inline constexpr double kSqrt3 = 1.7320508075688772;  // the double nearest sqrt(3)
inline constexpr SupportedRange kAnyPositive{0, kUnbounded};
inline constexpr SupportedRange kLineVoltRange{kVoltRange.min * kSqrt3, kVoltRange.max* kSqrt3};

constexpr RequestMember Optional(std::optional<double> Request::*member) {
    return {member, nullptr};
}

constexpr RequestMember Plain(double Request::*member) {
    return {nullptr, member};
}

}  // namespace detail_inputs

// Indexed by the enum. Columns: field, key, option, value name, unit;
// member, default, range, positive, choice; help.
inline constexpr std::array<InputRow, kFieldCount> kInputRows = [] {
    using namespace detail_inputs;
    using C = InputChoice;
    return std::array<InputRow, kFieldCount>{{
        {Field::volt, "volt", "--volt", "V", "V", Optional(&Request::volt), kNone, kVoltRange, true,
         C::supply,
         "secondary RMS voltage: the whole winding (half-wave, bridge), each half of the "
         "centre-tapped winding (full-wave), each phase (three-phase)"},
        {Field::line_volt, "line_volt", "--line-volt", "V", "V", Optional(&Request::line_volt),
         kNone, kLineVoltRange, true, C::supply, "three-phase only: the line-to-line RMS voltage"},
        {Field::target_voltage, "target_voltage", "--target-voltage", "V", "V",
         Optional(&Request::target_voltage), kNone, kAnyPositive, true, C::supply,
         "the average load voltage wanted: the secondary voltage is sized to give it"},
        {Field::freq, "freq", "--freq", "F", "Hz", Plain(&Request::freq), kDefaultFreq, kFreqRange,
         true, C::none, "source frequency"},
        {Field::drop, "drop", "--drop", "V", "V", Plain(&Request::drop), kDefaultDrop, kAnyPositive,
         false, C::none, "forward drop of one diode"},
        {Field::diode_resistance, "diode_resistance", "--diode-resistance", "R", "Ω",
         Plain(&Request::diode_resistance), 0, kSeriesResistanceRange, false, C::none,
         "slope resistance of one diode"},
        {Field::winding_resistance, "winding_resistance", "--winding-resistance", "R", "Ω",
         Optional(&Request::winding_resistance), 0, kWindingResistanceRange, false, C::none,
         "resistance of each winding, half-winding or phase"},
        {Field::cap, "cap", "--cap", "C", "F", Optional(&Request::cap), kNone, kAnyPositive, false,
         C::storage, "capacitor across the load; 0 for none"},
        {Field::ripple, "ripple", "--ripple", "V", "V", Optional(&Request::ripple), kNone,
         kAnyPositive, true, C::storage,
         "the peak-to-peak ripple wanted: the smallest capacitor that meets it is sized, and "
         "shown beside the next E12 value with its own figures"},
        {Field::res, "res", "--res", "R", "Ω", Optional(&Request::res), kNone, kResRange, true,
         C::load, "load resistance"},
        {Field::load_current, "load_current", "--load-current", "I", "A",
         Optional(&Request::load_current), kNone, kAnyPositive, true, C::load,
         "a constant current drawn from the capacitor (a linear regulator, an LED string): "
         "beside --res or alone; one of the two at least"},
        {Field::rated_volt, "rated_volt", "--rated-volt", "V", "V", Optional(&Request::rated_volt),
         kNone, kAnyPositive, true, C::supply,
         "rated secondary RMS voltage at rated load, per winding as --volt"},
        {Field::rated_line_volt, "rated_line_volt", "--rated-line-volt", "V", "V",
         Optional(&Request::rated_line_volt), kNone, kAnyPositive, true, C::supply,
         "three-phase only: the rated line-to-line RMS voltage"},
        {Field::rated_va, "rated_va", "--rated-va", "S", "VA", Optional(&Request::rated_va), kNone,
         kAnyPositive, true, C::rating, "rating of the whole secondary"},
        {Field::rated_current, "rated_current", "--rated-current", "I", "A",
         Optional(&Request::rated_current), kNone, kAnyPositive, true, C::rating,
         "rated current of each winding, half-winding or phase"},
        {Field::regulation, "regulation", "--regulation", "P", "%", Optional(&Request::regulation),
         kNone, kAnyPositive, false, C::regulation, "(no-load / rated - 1) x 100 per cent"},
        {Field::no_load_volt, "no_load_volt", "--no-load-volt", "V", "V",
         Optional(&Request::no_load_volt), kNone, kAnyPositive, true, C::regulation,
         "the secondary voltage with no load, as the rated voltage is given"},
        {Field::mains_tolerance, "mains_tolerance", "--mains-tolerance", "T", "%", RequestMember{},
         kNone, SupportedRange{0, 100}, false, C::none,
         "per cent, 10 or -15/+10: every EMF scaled at each end; the answer adds the design at "
         "low and at high mains"},
        {Field::regulator_output, "regulator_output", "--regulator-output", "V", "V",
         Optional(&Request::regulator_output), kNone, kAnyPositive, true, C::none,
         "a regulator's output voltage, with --load-current its current: its headroom at the "
         "ripple's trough and its dissipation"},
        {Field::regulator_dropout, "regulator_dropout", "--regulator-dropout", "V", "V",
         Optional(&Request::regulator_dropout), kDefaultRegulatorDropout, kAnyPositive, false,
         C::none, "its dropout voltage"},
        {Field::esr, "esr", "--esr", "R", "Ω", Optional(&Request::esr), 0, kSeriesResistanceRange,
         false, C::none,
         "the capacitor's series resistance: the load voltage jumps by it at each switching, and "
         "it takes esr x the capacitor's RMS current squared"},
        {Field::diode_ifsm, "diode_ifsm", "--diode-ifsm", "I", "A", Optional(&Request::diode_ifsm),
         kNone, kAnyPositive, true, C::none,
         "the diodes' surge rating: the switch-on surge's margin"},
    }};
}();

constexpr const InputRow& InputRowOf(Field field) {
    return kInputRows[static_cast<std::size_t>(field)];
}

// Sets the request's member for one input; mains_tolerance's value is
// symmetric: -value/+value.
constexpr void SetRequestInput(Request& request, Field field, double value) {
    const RequestMember& member = InputRowOf(field).member;
    if (member.optional != nullptr) {
        request.*member.optional = value;
    } else if (member.plain != nullptr) {
        request.*member.plain = value;
    } else {
        request.mains_low = -value;
        request.mains_high = value;
    }
}

namespace detail_inputs {

constexpr bool RowsAreInEnumOrder() {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        if (static_cast<std::size_t>(kInputRows[i].field) != i) {
            return false;
        }
    }
    return true;
}

// The option is the key with '-' for '_' after "--", as the messages of the
// command line name it (batch::DesignInputName).
constexpr bool OptionIsTheKey(const InputRow& row) {
    if (row.key.empty() || row.option.size() != row.key.size() + 2 ||
        !row.option.starts_with("--")) {
        return false;
    }
    for (std::size_t i = 0; i < row.key.size(); ++i) {
        const char k = row.key[i];
        const char o = row.option[i + 2];
        if (!(k == '_' ? o == '-' : (k >= 'a' && k <= 'z' && o == k))) {
            return false;
        }
    }
    return true;
}

constexpr bool KeysAreDistinct() {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (kInputRows[i].key == kInputRows[j].key) {
                return false;
            }
        }
    }
    return true;
}

// Every member is set by one input at most (mains_tolerance alone sets none).
constexpr bool MembersAreDistinct() {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const RequestMember& a = kInputRows[i].member;
        if ((a.optional == nullptr && a.plain == nullptr) !=
            (kInputRows[i].field == Field::mains_tolerance)) {
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            const RequestMember& b = kInputRows[j].member;
            if ((a.optional != nullptr && a.optional == b.optional) ||
                (a.plain != nullptr && a.plain == b.plain)) {
                return false;
            }
        }
    }
    return true;
}

// A plain member always holds a value, so it has a default; the default
// lies inside the range; a positive input has no zero in its range to give.
constexpr bool DefaultsAndRangesAgree(const InputRow& row) {
    const double value = row.default_value;
    const bool has_default = value == value;
    return row.range.min <= row.range.max && (row.member.plain == nullptr || has_default) &&
           (!has_default ||
            (value >= row.range.min && value <= row.range.max && (!row.positive || value > 0))) &&
           !row.value_name.empty() && !row.unit.empty() && !row.help.empty();
}

// Each choice but none has two inputs at least.
constexpr bool ChoicesHaveAlternatives() {
    for (const InputChoice choice : {InputChoice::supply, InputChoice::storage, InputChoice::load,
                                     InputChoice::rating, InputChoice::regulation}) {
        int count = 0;
        for (const InputRow& row : kInputRows) {
            count += row.choice == choice ? 1 : 0;
        }
        if (count < 2) {
            return false;
        }
    }
    return true;
}

constexpr bool AllRows(bool (*check)(const InputRow&)) {
    for (const InputRow& row : kInputRows) {
        if (!check(row)) {
            return false;
        }
    }
    return true;
}

}  // namespace detail_inputs

static_assert(detail_inputs::RowsAreInEnumOrder(), "row i is field i");
static_assert(detail_inputs::KeysAreDistinct(), "every input has a key of its own");
static_assert(detail_inputs::AllRows(detail_inputs::OptionIsTheKey),
              "the option is the key as the command line writes it");
static_assert(detail_inputs::MembersAreDistinct(), "every input sets members of its own");
static_assert(detail_inputs::AllRows(detail_inputs::DefaultsAndRangesAgree),
              "defaults lie in their ranges, and every row is written");
static_assert(detail_inputs::ChoicesHaveAlternatives(), "a choice offers two inputs at least");

}  // namespace korvan::design
