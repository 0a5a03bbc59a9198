// rectcalc compare DROP VOLT RES: the five circuits side by side.
#include <optional>
#include <string>

#include "byte_streams.h"
#include "commands.h"
#include "csv_writer.h"
#include "errors.h"
#include "json_writer.h"
#include "names.h"
#include "table_writer.h"

namespace korvan::rectcalc {
namespace {

struct Outcome {
    std::optional<TRectifierFigures> figures;
    std::string error_class;
    std::string message;
};

std::array<Outcome, kRectifierKindCount> ComputeAll(const Options& options) {
    std::array<Outcome, kRectifierKindCount> outcomes;
    for (std::size_t k = 0; k < batch::kKindNames.size(); ++k) {
        try {
            outcomes[k].figures = BuildRectifierFigures(
                batch::kKindNames[k].kind, options.positional[0], options.positional[1],
                options.positional[2], *options.separator);
        } catch (const Exception& error) {
            outcomes[k].error_class = error.ClassName();
            outcomes[k].message = error.Message();
        }
    }
    return outcomes;
}

std::string Table(const std::array<Outcome, kRectifierKindCount>& outcomes) {
    std::vector<TextTable::Align> align = {TextTable::Align::kLeft, TextTable::Align::kLeft};
    align.resize(2 + kRectifierKindCount, TextTable::Align::kRight);
    TextTable table(align);
    std::vector<std::string> header = {"", ""};
    for (const batch::KindName& name : batch::kKindNames) {
        header.emplace_back(name.name);
    }
    table.AddRow(header);
    for (std::size_t q = 0; q < kRectifierQuantityCount; ++q) {
        const auto quantity = static_cast<TRectifierQuantity>(q);
        std::vector<std::string> row = {std::string(batch::ShortLabel(quantity)),
                                        std::string(RectifierQuantityTable[q].Unit)};
        for (const Outcome& outcome : outcomes) {
            row.push_back(outcome.figures ? (*outcome.figures)[q].Text : outcome.error_class);
        }
        table.AddRow(row);
    }
    return table.Render();
}

std::string Csv(const std::array<Outcome, kRectifierKindCount>& outcomes, const Options& options) {
    std::string out;
    AppendCsvRecord(out, {"quantity", "label", "unit"});
    out.resize(out.size() - 2);  // the circuits follow on the same record
    for (const batch::KindName& name : batch::kKindNames) {
        AppendCsvCell(out, name.name, false);
    }
    EndCsvRecord(out);
    for (std::size_t q = 0; q < kRectifierQuantityCount; ++q) {
        const auto quantity = static_cast<TRectifierQuantity>(q);
        AppendCsvRecord(out, {batch::kQuantityKeys[q], batch::ShortLabel(quantity),
                              RectifierQuantityTable[q].Unit});
        out.resize(out.size() - 2);
        for (const Outcome& outcome : outcomes) {
            AppendCsvCell(out,
                          outcome.figures
                              ? batch::FigureNumber((*outcome.figures)[q], *options.separator)
                              : outcome.error_class,
                          false);
        }
        EndCsvRecord(out);
    }
    return out;
}

std::string Json(const std::array<Outcome, kRectifierKindCount>& outcomes, const Options& options) {
    std::string out = "{";
    for (std::size_t k = 0; k < batch::kKindNames.size(); ++k) {
        if (k != 0) {
            out += ", ";
        }
        batch::AppendJsonString(out, batch::kKindNames[k].name);
        out += ": ";
        if (outcomes[k].figures) {
            batch::AppendJsonReport(out, *outcomes[k].figures, *options.separator);
        } else {
            batch::AppendJsonError(out, outcomes[k].error_class, outcomes[k].message);
        }
    }
    out += "}\n";
    return out;
}

}  // namespace

int RunCompare(const Options& options) {
    const std::array<Outcome, kRectifierKindCount> outcomes = ComputeAll(options);
    WriteStdout(options.csv     ? Csv(outcomes, options)
                : options.jsonl ? Json(outcomes, options)
                                : Table(outcomes));
    int code = 0;
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
        if (!outcomes[k].figures) {
            if (!options.csv && !options.jsonl) {
                WriteStderr("rectcalc: " + std::string(batch::kKindNames[k].name) + ": " +
                            outcomes[k].message + "\n");
            }
            code = 1;
        }
    }
    return code;
}

}  // namespace korvan::rectcalc
