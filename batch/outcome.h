// One report computed from three input texts: its figures, or the first error
// met and, when a text was no number, which input that text was given for.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "rectifier.h"

namespace korvan::batch {

// The inputs in the order the calculation reads them, named as a request's
// members: "drop", "volt", "res".
enum class Input { kDrop, kVolt, kRes };
inline constexpr std::size_t kInputCount = 3;
inline constexpr std::array<std::string_view, kInputCount> kInputKeys = {"drop", "volt", "res"};

// An input text and the decimal separator it is read with.
struct InputText {
    std::string_view text;
    char separator = '.';
};

struct ReportOutcome {
    std::optional<TRectifierFigures> figures;
    std::string_view error;  // the error class ("EZeroDivide") when there are no figures
    std::string message;     // the calculation's message, unchanged
    // For an EConvertError: the input whose text is no number. Arithmetic
    // errors belong to no input.
    std::optional<Input> rejected;
};

// The figures that BuildRectifierFigures forms from the same texts, printed
// with figure_separator, with the same error: the texts are read in the
// order drop, volt, res, each rounded to a double before the next is read,
// then the figures are computed. Only the reading is done here, one text at
// a time, so that a rejected text is known by its input.
ReportOutcome ComputeReport(TRectifierKind kind, const std::array<InputText, kInputCount>& inputs,
                            char figure_separator);

}  // namespace korvan::batch
