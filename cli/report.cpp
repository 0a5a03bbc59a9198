// rectcalc KIND DROP VOLT RES: the nine report lines, as the window shows
// them, or the same report as CSV or JSON.
#include <string>

#include "byte_streams.h"
#include "commands.h"
#include "json_writer.h"
#include "outcome_formats.h"

namespace korvan::rectcalc {

// Expects kind and separator to be set and at least four positional words, as nothing here checks
// them; words[1] to words[3] are the inputs in the order drop, volt, res.
int RunReport(const Options& options) {
    const char separator = *options.separator;
    const std::vector<std::string_view>& words = options.positional;
    const batch::ReportOutcome outcome = batch::ComputeReport(
        *options.kind, {{{words[1], separator}, {words[2], separator}, {words[3], separator}}},
        separator);
    std::string out;
    // JSON wins if both formats are asked for. Both machine formats go to stdout for a failed
    // report too, with the exit code telling of the failure, whereas the plain form returns
    // through Failure before WriteStdout is reached.
    if (options.json) {
        batch::AppendJsonAnswer(out, outcome, separator);
        out += '\n';
    } else if (options.csv) {
        CsvRecord header(out);
        AppendCsvFigureHeader(header);
        header.End();
        CsvRecord record(out);
        AppendCsvOutcome(record, outcome, separator, kArgumentNames);
        record.End();
    } else if (outcome.figures) {
        out += kReportHeader;
        out += '\n';
        for (const TRectifierFigure& figure : *outcome.figures) {
            out += ReportLine(figure);
            out += '\n';
        }
    } else {
        return Failure(ErrorText(outcome, kArgumentNames), kExitFailure);
    }
    WriteStdout(out);
    return outcome.figures ? kExitSuccess : kExitFailure;
}

}  // namespace korvan::rectcalc
