// rectcalc sweep KIND --drop X --volt X --res X: one input over a range, one
// report per point, as CSV or JSON Lines.
#include <array>
#include <string>

#include "byte_streams.h"
#include "commands.h"
#include "json_writer.h"
#include "outcome_formats.h"
#include "sweep_range.h"

namespace korvan::rectcalc {

int RunSweep(const Options& options) {
    // The inputs in the calculation's order: drop, volt, res.
    const std::array<std::string_view, batch::kInputCount> texts = {*options.drop, *options.volt,
                                                                    *options.res};
    const char separator = *options.separator;
    std::size_t varied = batch::kInputCount;
    SweepRange range;
    for (std::size_t i = 0; i < batch::kInputCount; ++i) {
        if (!IsRangeText(texts[i])) {
            continue;
        }
        if (varied != batch::kInputCount) {
            return UsageError(options.mode, "only one of --drop, --volt and --res may be a range");
        }
        std::string problem;
        if (!ParseSweepRange(texts[i], separator, range, problem)) {
            return UsageError(options.mode, std::string(kOptionNames[i]) + " " +
                                                std::string(texts[i]) + ": " + problem);
        }
        varied = i;
    }
    if (varied == batch::kInputCount) {
        return UsageError(options.mode,
                          "one of --drop, --volt and --res must be a range FROM:TO:N[:log]");
    }

    OutputBuffer out;
    std::string& text = out.Text();
    if (!options.jsonl) {
        CsvRecord header(text);
        header.Field(kCsvInputColumns[varied]);
        AppendCsvFigureHeader(header);
        header.End();
    }
    int code = kExitSuccess;
    std::array<batch::InputText, batch::kInputCount> inputs;
    for (std::size_t i = 0; i < batch::kInputCount; ++i) {
        inputs[i] = {texts[i], separator};
    }
    for (std::uint32_t i = 0; i < range.count; ++i) {
        // The point as a number for the output, and as a text in the
        // separator the other inputs are read with.
        const std::string point = SweepPoint(range, i, '.');
        const std::string point_text = separator == '.' ? point : SweepPoint(range, i, separator);
        inputs[varied].text = point_text;
        const batch::ReportOutcome outcome = batch::ComputeReport(*options.kind, inputs, separator);
        if (options.jsonl) {
            // {"res": 1.25, ...}: the point is a JSON number as it stands.
            text += "{\"";
            text += batch::kInputKeys[varied];
            text += "\": ";
            text += point;
            text += ", ";
            batch::AppendJsonAnswerMembers(text, outcome, separator);
            text += "}\n";
        } else {
            CsvRecord record(text);
            record.PlainField() += point;
            AppendCsvOutcome(record, outcome, separator, kOptionNames);
            record.End();
        }
        if (!outcome.figures) {
            code = kExitFailure;
        }
        out.MaybeFlush();
    }
    out.Flush();
    return code;
}

}  // namespace korvan::rectcalc
