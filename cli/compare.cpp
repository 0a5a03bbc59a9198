// rectcalc compare DROP VOLT RES: the five circuits side by side.
#include <array>
#include <string>

#include "byte_streams.h"
#include "commands.h"
#include "json_writer.h"
#include "names.h"
#include "outcome_formats.h"
#include "table_writer.h"

namespace korvan::rectcalc {
namespace {

using Outcomes = std::array<batch::ReportOutcome, kRectifierKindCount>;

// Answers the same three input texts for each circuit, in the order of batch::kKindNames, so that
// position k in the result belongs to kKindNames[k]; Csv, JsonLines and Messages pair names with
// outcomes by that index. The separator must be settled and positional must hold at least three
// words before this runs, since neither is checked here. A failing circuit does not stop the loop:
// its outcome simply comes back without figures.
Outcomes ComputeAll(const Options& options) {
    const char separator = *options.separator;
    const std::vector<std::string_view>& words = options.positional;
    Outcomes outcomes;
    for (std::size_t k = 0; k < batch::kKindNames.size(); ++k) {
        outcomes[k] = batch::ComputeReport(
            batch::kKindNames[k].kind,
            {{{words[0], separator}, {words[1], separator}, {words[2], separator}}}, separator);
    }
    return outcomes;
}

std::string Table(const Outcomes& outcomes) {
    std::vector<TextTable::Align> align = {TextTable::Align::kLeft, TextTable::Align::kLeft};
    // resize keeps the two left-aligned columns, label and unit, and fills the rest with right
    // alignment, one column per circuit: with five circuits the table has seven columns.
    align.resize(2 + kRectifierKindCount, TextTable::Align::kRight);
    TextTable table(align);
    std::vector<std::string> header = {"", ""};
    for (const batch::KindName& name : batch::kKindNames) {
        header.emplace_back(name.name);
    }
    table.AddRow(header);
    // The number q serves as the enum value, the row of RectifierQuantityTable and the index into
    // an outcome's figures, so the three must keep the same order.
    for (std::size_t q = 0; q < kRectifierQuantityCount; ++q) {
        const auto quantity = static_cast<TRectifierQuantity>(q);
        std::vector<std::string> row = {std::string(batch::ShortLabel(quantity)),
                                        std::string(RectifierQuantityTable[q].Unit)};
        for (const batch::ReportOutcome& outcome : outcomes) {
            // A circuit without figures repeats its short error in every row of its column, which
            // keeps the rows equally long.
            row.push_back(outcome.figures ? (*outcome.figures)[q].Text
                                          : std::string(outcome.error));
        }
        table.AddRow(row);
    }
    return table.Render();
}

// One record per circuit: its kind, then the report's columns.
std::string Csv(const Outcomes& outcomes, char separator) {
    std::string out;
    CsvRecord header(out);
    header.Field("kind");
    AppendCsvFigureHeader(header);
    header.End();
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
        CsvRecord record(out);
        record.Field(batch::kKindNames[k].name);
        AppendCsvOutcome(record, outcomes[k], separator, kArgumentNames);
        record.End();
    }
    return out;
}

// One answer per circuit and line, its kind first.
std::string JsonLines(const Outcomes& outcomes, char separator) {
    std::string out;
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
        out += "{\"kind\": ";
        batch::AppendJsonString(out, batch::kKindNames[k].name);
        out += ", ";
        batch::AppendJsonAnswerMembers(out, outcomes[k], separator);
        out += "}\n";
    }
    return out;
}

// The messages of the table's failed circuits, for standard error. A
// rejected text fails every circuit alike, so it is told once.
std::string Messages(const Outcomes& outcomes) {
    if (outcomes[0].rejected) {
        return "rectcalc: " + ErrorText(outcomes[0], kArgumentNames) + "\n";
    }
    std::string text;
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
        if (!outcomes[k].figures) {
            text += "rectcalc: ";
            text += batch::kKindNames[k].name;
            text += ": ";
            text += ErrorText(outcomes[k], kArgumentNames);
            text += '\n';
        }
    }
    return text;
}

}  // namespace

int RunCompare(const Options& options) {
    const Outcomes outcomes = ComputeAll(options);
    const char separator = *options.separator;
    // When both flags are set, CSV wins over JSON Lines. Only the table is followed by messages on
    // standard error.
    if (options.csv) {
        WriteStdout(Csv(outcomes, separator));
    } else if (options.jsonl) {
        WriteStdout(JsonLines(outcomes, separator));
    } else {
        WriteStdout(Table(outcomes));
        WriteStderr(Messages(outcomes));
    }
    // The output is already written here, so one failed circuit changes the exit status without
    // hiding the figures of the others.
    for (const batch::ReportOutcome& outcome : outcomes) {
        if (!outcome.figures) {
            return kExitFailure;
        }
    }
    return kExitSuccess;
}

}  // namespace korvan::rectcalc
