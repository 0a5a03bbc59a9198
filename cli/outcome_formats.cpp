/*
 * Turns one computed report into a message or CSV fields, the CSV error field reusing the message
 * with its error class in front.
 */
#include "outcome_formats.h"

#include "names.h"

namespace korvan::rectcalc {

std::string ErrorText(const batch::ReportOutcome& outcome, const InputNames& names) {
    if (!outcome.rejected) {
        return outcome.message;
    }
    // The rejected input's enum value is the index, so InputNames must list its names in the
    // enum's order.
    std::string text(names[static_cast<std::size_t>(*outcome.rejected)]);
    text += ": ";
    text += outcome.message;
    return text;
}

void AppendCsvFigureHeader(CsvRecord& record) {
    record.Fields(kCsvFigureColumns).Field("error");
}

void AppendCsvOutcome(CsvRecord& record, const batch::ReportOutcome& outcome, char figure_separator,
                      const InputNames& names) {
    // Empty fields hold the figures' places, which keeps the error text under its own column.
    if (!outcome.figures) {
        record.EmptyFields(kRectifierQuantityCount);
        std::string error(outcome.error);
        error += ": ";
        error += ErrorText(outcome, names);
        record.Field(error);
        return;
    }
    for (const TRectifierFigure& figure : *outcome.figures) {
        batch::AppendFigureNumber(record.PlainField(), figure, figure_separator);
    }
    record.Field("");
}

}  // namespace korvan::rectcalc
