// Fuzz target: a circuit kind and three texts through BuildRectifierReport.
//
// Input: byte 0 picks the kind (modulo 5), byte 1 is the decimal separator,
// and the rest holds the diode drop, secondary voltage and load resistance
// texts separated by line feeds (missing texts are empty).
// Checks:
//   - the call either returns a whole report or raises exactly one of
//     EConvertError, EInvalidOp, EZeroDivide and EOverflow, never anything
//     else;
//   - a report has its header, the kind's two fixed lines, and six value
//     lines each made of its label, a number and its unit;
//   - a conversion error quotes the first text that the parser rejects, and
//     only when every text before it was accepted and fitted in a double;
//   - an overflow while rounding an input to double precision is raised
//     before the later texts are read;
//   - a second call with the same texts gives the same outcome.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "errors.h"
#include "fuzz_check.h"
#include "numeric_text.h"
#include "rectifier.h"

namespace {

using korvan::TRectifierKind;

struct Outcome {
    std::optional<korvan::TRectifierReport> report;
    const std::type_info* error_class = nullptr;
    std::string message;
    bool operator==(const Outcome& other) const {
        return report == other.report && error_class == other.error_class &&
               message == other.message;
    }
};

Outcome Run(TRectifierKind kind, const std::array<std::string_view, 3>& texts, char separator) {
    Outcome outcome;
    try {
        outcome.report =
            korvan::BuildRectifierReport(kind, texts[0], texts[1], texts[2], separator);
    } catch (const korvan::Exception& error) {
        outcome.error_class = &typeid(error);
        outcome.message = error.Message();
    }
    return outcome;
}

bool IsOneOfTheErrorClasses(const std::type_info& type) {
    return type == typeid(korvan::EConvertError) || type == typeid(korvan::EInvalidOp) ||
           type == typeid(korvan::EZeroDivide) || type == typeid(korvan::EOverflow);
}

bool IsValueLine(std::string_view line, std::string_view label, std::string_view unit) {
    if (line.size() <= label.size() + unit.size() || !line.starts_with(label) ||
        !line.ends_with(unit)) {
        return false;
    }
    const std::string_view number =
        line.substr(label.size(), line.size() - label.size() - unit.size());
    return number.size() <= 23 && number.find_first_of("0123456789") != std::string_view::npos;
}

// What the parse stage must end in, read text by text as the report reads them.
struct ParseStage {
    const std::type_info* error_class = nullptr;
    std::string message;
};

ParseStage ExpectedParseStage(const std::array<std::string_view, 3>& texts, char separator) {
    for (std::string_view text : texts) {
        try {
            korvan::ParseInputValue(text, separator).ToDouble();
        } catch (const korvan::Exception& error) {
            return {&typeid(error), error.Message()};
        }
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const auto kind = static_cast<TRectifierKind>(data[0] % korvan::kRectifierKindCount);
    const auto separator = static_cast<char>(data[1]);
    std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::array<std::string_view, 3> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::size_t end = i + 1 < texts.size() ? rest.find('\n') : std::string_view::npos;
        texts[i] = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const std::string shown =
        std::string(texts[0]) + " | " + std::string(texts[1]) + " | " + std::string(texts[2]);

    const Outcome outcome = Run(kind, texts, separator);
    KORVAN_FUZZ_CHECK(outcome.report.has_value() != (outcome.error_class != nullptr),
                      "neither a report nor an error", shown);
    if (outcome.error_class != nullptr) {
        KORVAN_FUZZ_CHECK(IsOneOfTheErrorClasses(*outcome.error_class),
                          "an error outside the four classes", shown);
    }

    const ParseStage stage = ExpectedParseStage(texts, separator);
    if (stage.error_class != nullptr) {
        KORVAN_FUZZ_CHECK(
            outcome.error_class == stage.error_class && outcome.message == stage.message,
            "not the first error of the texts in order", shown);
    } else {
        KORVAN_FUZZ_CHECK(outcome.error_class != &typeid(korvan::EConvertError),
                          "a conversion error for texts that all parse", shown);
    }

    if (outcome.report) {
        const korvan::TRectifierReport& lines = *outcome.report;
        const korvan::TRectifierCoefficients& factors = korvan::CoefficientsOf(kind);
        KORVAN_FUZZ_CHECK(lines[0] == "****计算结果****", "wrong header", shown);
        KORVAN_FUZZ_CHECK(lines[4] == factors.RippleLine && lines[5] == factors.PulsationLine,
                          "wrong fixed lines", shown);
        KORVAN_FUZZ_CHECK(IsValueLine(lines[1], "负载电压:", "V") &&
                              IsValueLine(lines[2], "负载电流:", "A") &&
                              IsValueLine(lines[3], "负载功率:", "W") &&
                              IsValueLine(lines[6], "二极管承受最大反向电压Vdr:", "V") &&
                              IsValueLine(lines[7], "二极管平均电流:", "A") &&
                              IsValueLine(lines[8], "整流变压器平均计算容量Pt:", "VA"),
                          "a value line is malformed", shown);
    }

    KORVAN_FUZZ_CHECK(Run(kind, texts, separator) == outcome, "a second call gave another outcome",
                      shown);
    return 0;
}
