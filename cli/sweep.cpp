// rectcalc sweep KIND --drop X --volt X --res X: one input over a range, as CSV.
#include <array>
#include <string>

#include "byte_streams.h"
#include "commands.h"
#include "csv_writer.h"
#include "errors.h"
#include "names.h"
#include "sweep_range.h"

namespace korvan::rectcalc {

int RunSweep(const Options& options) {
    const std::optional<TRectifierKind> kind = batch::KindFromName(options.positional[0]);
    if (!kind) {
        return UsageError(options.mode, "unknown kind " + std::string(options.positional[0]));
    }
    // The inputs in the calculation's order: drop, volt, res.
    constexpr std::array<std::string_view, 3> kInputNames = {"drop", "volt", "res"};
    const std::array<std::string_view, 3> inputs = {*options.drop, *options.volt, *options.res};
    const char separator = *options.separator;
    int varied = -1;
    SweepRange range;
    for (int i = 0; i < 3; ++i) {
        if (!IsRangeText(inputs[i])) {
            continue;
        }
        if (varied >= 0) {
            return UsageError(options.mode, "only one of --drop, --volt and --res may be a range");
        }
        std::string problem;
        if (!ParseSweepRange(inputs[i], separator, range, problem)) {
            return UsageError(options.mode, "--" + std::string(kInputNames[i]) + " " +
                                                std::string(inputs[i]) + ": " + problem);
        }
        varied = i;
    }
    if (varied < 0) {
        return UsageError(options.mode,
                          "one of --drop, --volt and --res must be a range FROM:TO:N[:log]");
    }

    OutputBuffer out;
    std::string& text = out.Text();
    AppendCsvField(text, kInputNames[varied]);
    for (const std::string_view key : batch::kQuantityKeys) {
        AppendCsvCell(text, key, false);
    }
    AppendCsvCell(text, "error", false);
    EndCsvRecord(text);

    int code = 0;
    std::array<std::string_view, 3> texts = inputs;
    for (std::uint32_t i = 0; i < range.count; ++i) {
        // The point as a number for the CSV, and as a text in the separator
        // the other inputs are read with.
        const std::string point = SweepPoint(range, i, '.');
        const std::string point_text = separator == '.' ? point : SweepPoint(range, i, separator);
        texts[varied] = point_text;
        AppendCsvField(text, point);
        try {
            const TRectifierFigures figures =
                BuildRectifierFigures(*kind, texts[0], texts[1], texts[2], separator);
            for (const TRectifierFigure& figure : figures) {
                text += ',';  // numbers never need quotes
                batch::AppendFigureNumber(text, figure, separator);
            }
            text += ',';
        } catch (const Exception& error) {
            text.append(kRectifierQuantityCount, ',');
            AppendCsvCell(text, std::string(error.ClassName()) + ": " + error.Message(), false);
            code = 1;
        }
        EndCsvRecord(text);
        out.MaybeFlush();
    }
    out.Flush();
    return code;
}

}  // namespace korvan::rectcalc
