/*
 * Reads the three texts in order, computes the figures and turns an exception into data in the
 * returned outcome. The first failure ends the work, so later texts are not read and figures stays
 * empty.
 */
#include "outcome.h"

#include "errors.h"
#include "numeric_text.h"

namespace korvan::batch {

ReportOutcome ComputeReport(TRectifierKind kind, const std::array<InputText, kInputCount>& inputs,
                            char figure_separator) {
    ReportOutcome outcome;
    std::array<double, kInputCount> values{};
    try {
        for (std::size_t i = 0; i < kInputCount; ++i) {
            Extended value;
            try {
                value = ParseInputValue(inputs[i].text, inputs[i].separator);
            } catch (const EConvertError&) {
                // Only the index is noted here; the rethrow lets the outer handler fill in class
                // and message as for other errors. A bad second text gives Input::kVolt.
                outcome.rejected = static_cast<Input>(i);
                throw;
            }
            // Rounding to a double may overflow: an arithmetic error, not the text's.
            values[i] = value.ToDouble();
        }
        TRectifierInputs numbers;
        numbers.DiodeDrop = values[0];
        numbers.SecondaryVoltage = values[1];
        numbers.LoadResistance = values[2];
        outcome.figures =
            FormRectifierFigures(kind, ComputeRectifierResults(kind, numbers), figure_separator);
    } catch (const Exception& error) {
        outcome.error = error.ClassName();
        outcome.message = error.Message();
    }
    return outcome;
}

}  // namespace korvan::batch
