// rectcalc design: a rectifier with a smoothing capacitor, worked out exactly
// by the design library. The figures for people, as JSON, as JSON Lines, a
// waveform file, or a range of one input as CSV.
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "byte_streams.h"
#include "commands.h"
#include "csv_writer.h"
#include "design.h"
#include "design_json.h"
#include "names.h"
#include "numeric_text.h"
#include "option_scan.h"
#include "value_text.h"

namespace korvan::rectcalc {
namespace {

using design::Field;

constexpr std::string_view kDesignHelp =
    "usage: rectcalc design KIND (--volt V | --line-volt V | --target-voltage V)\n"
    "                       [--freq F] [--drop V] [--diode-resistance R]\n"
    "                       [--winding-resistance R] (--cap C | --ripple V) --res R\n"
    "                       [--json] [--waveform FILE [--points N]]\n"
    "                       [--decimal-separator C]\n"
    "       rectcalc design --jsonl [--decimal-separator C]\n"
    "\n"
    "Works out the periodic steady state of a rectifier with a smoothing capacitor\n"
    "across its load resistor: sinusoidal sources with a resistance in each\n"
    "winding, diodes with a forward drop and a slope resistance, solved exactly\n"
    "(not the report's fixed table). Prints the figures, one a line, with SI\n"
    "prefixes: load voltage (average, maximum, minimum), ripple (peak to peak, RMS,\n"
    "factor), load current and power, diode current (average, RMS, peak),\n"
    "conduction angle and peak reverse voltage, winding current (RMS, peak),\n"
    "transformer rating, source power, power factor and efficiency.\n"
    "\n"
    "KIND is one of: half-wave, full-wave, bridge, three-phase-half-wave,\n"
    "three-phase-bridge.\n"
    "\n"
    "Inputs; values as parts are written: 2200u, 2.2mF, 4k7, 4R7, 470n, 50Hz, 12V\n"
    "(prefixes p n u µ m k M G, with m milli and M mega; the unit is optional):\n"
    "  --volt V                 secondary RMS voltage: the whole winding (half-wave,\n"
    "                           bridge), each half of the centre-tapped winding\n"
    "                           (full-wave), each phase (three-phase)\n"
    "  --line-volt V            three-phase only: the line-to-line RMS voltage\n"
    "  --target-voltage V       the average load voltage wanted: the secondary\n"
    "                           voltage is sized to give it\n"
    "  --freq F                 source frequency (default 50 Hz)\n"
    "  --drop V                 forward drop of one diode (default 0.7 V)\n"
    "  --diode-resistance R     slope resistance of one diode (default 0)\n"
    "  --winding-resistance R   resistance of each winding, half-winding or phase\n"
    "                           (default 0)\n"
    "  --cap C                  capacitor across the load; 0 for none\n"
    "  --ripple V               the peak-to-peak ripple wanted: the smallest\n"
    "                           capacitor that meets it is sized, and shown beside\n"
    "                           the next E12 value with its own figures\n"
    "  --res R                  load resistance\n"
    "\n"
    "Output:\n"
    "  --json                   one JSON object: {\"figures\": {...}}, plus \"volt\" when\n"
    "                           the secondary voltage was sized, and \"cap\", \"e12_cap\"\n"
    "                           and \"e12_figures\" when the capacitor was\n"
    "  --waveform FILE          also write one period of the steady state to FILE as\n"
    "                           CSV: time, load_voltage, diode_current,\n"
    "                           winding_current, source_voltage_1, ... (one per\n"
    "                           winding); in s, V and A\n"
    "  --points N               points of the waveform, 2 to 1000000 (default 1000)\n"
    "  --jsonl                  read one JSON request per line from standard input,\n"
    "                           {\"kind\": \"bridge\", \"volt\": 12, \"cap\": \"2200u\",\n"
    "                           \"res\": 47}, with the inputs' names in the JSON (volt,\n"
    "                           line_volt, target_voltage, freq, drop,\n"
    "                           diode_resistance, winding_resistance, cap, ripple,\n"
    "                           res) as numbers or texts, and answer each line at\n"
    "                           once: the --json object or {\"error\": \"usage\" |\n"
    "                           \"input\" | \"design\", \"message\": ...} (\"input\" with\n"
    "                           the \"field\" at fault)\n"
    "  --decimal-separator C    a decimal separator that option texts may use beside\n"
    "                           '.' (by default the locale's), and the one the\n"
    "                           figures are printed with; in --jsonl, texts may use it\n"
    "                           only when it is given\n"
    "  -h, --help               show this text\n"
    "\n"
    "Ranges: any one input may be a range FROM:TO:N (N points evenly spaced) or\n"
    "FROM:TO:N:log (evenly spaced in the logarithm; FROM, TO > 0), N from 1 to\n"
    "1000000000, whose ends are values as above (--cap 100u:100m:50:log). The\n"
    "output is then CSV (RFC 4180): a header, then one row per point with the\n"
    "input's value, the secondary voltage when sized (volt_V), the capacitor and\n"
    "its E12 value when sized (cap_F, e12_cap_F), every figure (its key and unit:\n"
    "load_voltage_average_V, ..., diode_conduction_angle_deg, ..., efficiency) and\n"
    "an 'error' column, which holds the problem of a failing point; the range goes\n"
    "on after it. Numbers are written as the shortest text that reads back to the\n"
    "same double.\n"
    "\n"
    "Exit status: 0 success; 1 when a point of a range failed, or the waveform file\n"
    "could not be written; 2 wrong usage, a value out of its range, or a design\n"
    "that cannot be met (such as diodes that never conduct).\n";

constexpr std::string_view kTryHelp = "Try 'rectcalc design --help' for more information.\n";

int DesignUsageError(std::string_view problem) {
    std::string text = "rectcalc: ";
    text += problem;
    text += '\n';
    text += kTryHelp;
    WriteStderr(text);
    return 2;
}

// ---- The command line ---------------------------------------------------

struct DesignOptions {
    bool help = false;
    bool json = false;
    bool jsonl = false;
    std::optional<std::string_view> separator;
    std::optional<std::string_view> waveform;
    std::optional<std::string_view> points;
    std::array<std::optional<std::string_view>, design::kFieldCount> values;
    std::vector<std::string_view> positional;  // without the word "design"
};

bool IsSeparatorOption(std::string_view arg) {
    return arg == "--decimal-separator" || arg.starts_with("--decimal-separator=");
}

// Returns an empty text when the arguments are read, the problem otherwise.
std::string ParseDesignArguments(int argc, const char* const* argv, DesignOptions& options) {
    const FlagOption flags[] = {{"--json", &options.json}, {"--jsonl", &options.jsonl}};
    std::vector<ValueOption> values = {{"--decimal-separator", &options.separator},
                                       {"--waveform", &options.waveform},
                                       {"--points", &options.points}};
    std::array<std::string, design::kFieldCount> names;  // the views below point into these
    for (std::size_t f = 0; f < design::kFieldCount; ++f) {
        names[f] = batch::DesignInputName(static_cast<Field>(f), batch::DesignNaming::kCommandLine);
        values.push_back({names[f], &options.values[f]});
    }
    bool design_seen = false;
    return ScanOptions(argc, argv, flags, values, options.help, [&](std::string_view arg) {
        if (!design_seen && arg == "design") {
            design_seen = true;
        } else {
            options.positional.push_back(arg);
        }
    });
}

// The separator for people (the option's, or the locale's) and the one that
// texts may use beside '.' ('\0' for none). A letter or ':' would make value
// texts ambiguous (prefixes, units, IEC letters, ranges).
std::string SettleSeparators(const DesignOptions& options, char& people, char& extra) {
    if (options.separator) {
        if (std::string problem = batch::SeparatorProblem(*options.separator); !problem.empty()) {
            return problem;
        }
        const char c = (*options.separator)[0];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == ':') {
            return std::string("the decimal separator cannot be '") + c +
                   "' in design values: letters are prefixes and units there, and ':' "
                   "separates the parts of a range";
        }
        people = c;
    } else {
        people = ReadLocaleDecimalSeparator();
        if (std::isalpha(static_cast<unsigned char>(people)) || people == ':') {
            people = '.';
        }
    }
    extra = people == '.' ? '\0' : people;
    return "";
}

// ---- Ranges -------------------------------------------------------------

struct ValueRange {
    double from = 0;
    double to = 0;
    std::uint32_t count = 0;
    bool logarithmic = false;
};

constexpr std::uint32_t kMaxRangePoints = 1000000000;

bool IsRange(std::string_view text) {
    return text.find(':') != std::string_view::npos;
}

// A whole number from low to high, digits only.
bool ParseCount(std::string_view text, std::uint64_t low, std::uint64_t high,
                std::uint64_t& count) {
    if (text.empty() || text.size() > 12) {
        return false;
    }
    count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        count = count * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return count >= low && count <= high;
}

// FROM:TO:N[:log]; returns the problem, or an empty text.
std::string ParseRange(std::string_view text, Field field, char extra, ValueRange& range) {
    std::array<std::string_view, 5> parts;
    std::size_t count = 0;
    for (std::string_view rest = text;; ++count) {
        const std::size_t colon = rest.find(':');
        if (count == parts.size()) {
            return "a range is FROM:TO:N or FROM:TO:N:log";
        }
        parts[count] = rest.substr(0, colon);
        if (colon == std::string_view::npos) {
            ++count;
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    if (count < 3 || count > 4) {
        return "a range is FROM:TO:N or FROM:TO:N:log";
    }
    if (count == 4 && parts[3] != "log") {
        return "a range's fourth part can only be 'log'";
    }
    range.logarithmic = count == 4;
    try {
        range.from = design::ParseValue(parts[0], field, extra);
        range.to = design::ParseValue(parts[1], field, extra);
    } catch (const design::DesignError& error) {
        // The option is named before the range already.
        return error.Detail();
    }
    std::uint64_t points;
    if (!ParseCount(parts[2], 1, kMaxRangePoints, points)) {
        return "the number of points must be a whole number from 1 to " +
               std::to_string(kMaxRangePoints) + ", not '" + std::string(parts[2]) + "'";
    }
    range.count = static_cast<std::uint32_t>(points);
    if (range.logarithmic && !(range.from > 0 && range.to > 0)) {
        return "the ends of a logarithmic range must be above zero";
    }
    return "";
}

// Point i of the range: the ends exactly, linear points from + (to - from) i /
// (N - 1), logarithmic ones evenly spaced in log10.
double RangePoint(const ValueRange& range, std::uint32_t i) {
    if (i == 0) {
        return range.from;
    }
    if (i + 1 == range.count) {
        return range.to;
    }
    const double steps = static_cast<double>(range.count - 1);
    const double index = static_cast<double>(i);
    if (range.logarithmic) {
        const double low = std::log10(range.from);
        const double high = std::log10(range.to);
        return std::pow(10.0, low + (high - low) * index / steps);
    }
    const double span = range.to - range.from;
    if (!std::isfinite(span)) {
        return range.from * (1 - index / steps) + range.to * (index / steps);
    }
    return range.from + span * index / steps;
}

// ---- Output -------------------------------------------------------------

// A CSV column name: the key and the unit in ASCII ("load_voltage_average_V",
// "res_ohm", "diode_conduction_angle_deg"); a ratio's key alone.
std::string ColumnName(std::string_view key, std::string_view unit) {
    std::string name(key);
    if (unit.empty()) {
        return name;
    }
    name += '_';
    if (unit == "Ω" || unit == "Ω") {
        name += "ohm";
    } else if (unit == "°") {
        name += "deg";
    } else {
        name += unit;
    }
    return name;
}

// A figure for people: SI prefixes for the units that take them, the ratios
// and the angle as plain numbers; '.' replaced by the people's separator.
std::string PeopleValue(double value, std::string_view unit, char separator) {
    std::string text;
    if (unit.empty() || unit == "°") {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.4g", value);
        text = buffer;
        text += unit;
    } else {
        text = design::FormatValue(value, unit);
    }
    if (separator != '.') {
        for (char& c : text) {
            c = c == '.' ? separator : c;
        }
    }
    return text;
}

// Terminal columns of a UTF-8 text whose characters are all one column wide.
std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    for (const char c : text) {
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return width;
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width) {
    out += text;
    const std::size_t used = DisplayWidth(text);
    out.append(width > used ? width - used : 0, ' ');
}

// The figures as label and value lines; with a sized capacitor a second
// column holds the design with the E12 capacitor.
std::string PeopleText(const design::Answer& answer, char separator) {
    struct Row {
        std::string label;
        std::string value;
        std::string e12;
    };
    std::vector<Row> rows;
    if (answer.volt_sized) {
        rows.push_back(
            {"Secondary voltage (sized)", PeopleValue(answer.inputs.volt, "V", separator), ""});
    }
    if (answer.cap_sized) {
        rows.push_back({"", "sized", "E12"});
        rows.push_back({"Capacitor", PeopleValue(answer.inputs.cap, "F", separator),
                        PeopleValue(answer.e12_cap, "F", separator)});
    }
    for (const design::FigureInfo& info : design::kFigureTable) {
        Row row{std::string(info.label),
                PeopleValue(answer.solution.figures.*info.member, info.unit, separator), ""};
        if (answer.cap_sized) {
            row.e12 = PeopleValue(answer.e12_solution.figures.*info.member, info.unit, separator);
        }
        rows.push_back(std::move(row));
    }
    std::size_t label_width = 0;
    std::size_t value_width = 0;
    for (const Row& row : rows) {
        label_width = std::max(label_width, DisplayWidth(row.label));
        value_width = std::max(value_width, DisplayWidth(row.value));
    }
    std::string text;
    for (const Row& row : rows) {
        if (row.e12.empty()) {
            AppendPadded(text, row.label, label_width + 2);
            text += row.value;
        } else {
            AppendPadded(text, row.label, label_width + 2);
            AppendPadded(text, row.value, value_width + 3);
            text += row.e12;
        }
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        text += '\n';
    }
    return text;
}

// One period of the steady state as CSV into the file, written as it is
// formatted. Returns the problem, or an empty text.
std::string WriteWaveform(const design::Inputs& inputs, std::size_t count, std::string_view path) {
    std::vector<design::WaveformPoint> points(count);
    design::SampleWaveform(inputs, points);
    const std::string path_text(path);
    std::FILE* file = std::fopen(path_text.c_str(), "wb");
    if (file == nullptr) {
        return "cannot write '" + path_text + "': " + std::strerror(errno);
    }
    const int windings = design::WindingCount(inputs.circuit);
    std::string text;
    batch::AppendWaveformCsvHeader(text, windings);
    bool written = true;
    for (const design::WaveformPoint& point : points) {
        batch::AppendWaveformCsvRecord(text, point, windings);
        if (text.size() >= OutputBuffer::kFlushSize) {
            written = written && std::fwrite(text.data(), 1, text.size(), file) == text.size();
            text.clear();
        }
    }
    written = written && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    written = std::fclose(file) == 0 && written;
    if (!written) {
        return "cannot write '" + path_text + "': " + std::strerror(errno);
    }
    return "";
}

int RunOne(const design::Request& request, const DesignOptions& options, char people) {
    design::Answer answer;
    batch::DesignProblem problem;
    if (!batch::RunDesign(request, batch::DesignNaming::kCommandLine, answer, problem)) {
        return DesignUsageError(problem.message);
    }
    if (options.waveform) {
        std::uint64_t count = 1000;
        if (options.points && !ParseCount(*options.points, 2, 1000000, count)) {
            return DesignUsageError("--points must be a whole number from 2 to 1000000, not '" +
                                    std::string(*options.points) + "'");
        }
        std::string failure;
        try {
            failure = WriteWaveform(answer.inputs, count, *options.waveform);
        } catch (const design::DesignError& error) {
            return DesignUsageError(
                batch::DesignErrorProblem(error, batch::DesignNaming::kCommandLine).message);
        }
        if (!failure.empty()) {
            WriteStderr("rectcalc: " + failure + "\n");
            return 1;
        }
    }
    if (options.json) {
        std::string text;
        batch::AppendDesignAnswer(text, answer);
        text += '\n';
        WriteStdout(text);
    } else {
        WriteStdout(PeopleText(answer, people));
    }
    return 0;
}

int RunRange(design::Request request, Field varied, const ValueRange& range) {
    OutputBuffer out;
    std::string& text = out.Text();
    const bool volt_sized = request.target_voltage.has_value();
    const bool cap_sized = request.ripple.has_value();
    std::size_t columns = design::kFigureCount;  // the columns between the input and the error
    {
        CsvRecord header(text);
        header.Field(ColumnName(design::FieldKey(varied), design::FieldUnit(varied)));
        if (volt_sized) {
            header.Field("volt_V");
            ++columns;
        }
        if (cap_sized) {
            header.Field("cap_F").Field("e12_cap_F");
            columns += 2;
        }
        for (const design::FigureInfo& info : design::kFigureTable) {
            header.Field(ColumnName(info.key, info.unit));
        }
        header.Field("error").End();
    }

    int code = 0;
    design::Answer answer;
    batch::DesignProblem problem;
    for (std::uint32_t i = 0; i < range.count; ++i) {
        const double value = RangePoint(range, i);
        batch::SetDesignField(request, varied, value);
        CsvRecord row(text);
        batch::AppendJsonDouble(row.PlainField(), value);
        if (batch::RunDesign(request, batch::DesignNaming::kJson, answer, problem)) {
            if (volt_sized) {
                batch::AppendJsonDouble(row.PlainField(), answer.inputs.volt);
            }
            if (cap_sized) {
                batch::AppendJsonDouble(row.PlainField(), answer.inputs.cap);
                batch::AppendJsonDouble(row.PlainField(), answer.e12_cap);
            }
            for (const design::FigureInfo& info : design::kFigureTable) {
                batch::AppendJsonDouble(row.PlainField(), answer.solution.figures.*info.member);
            }
            row.EmptyFields(1);
        } else {
            row.EmptyFields(columns).Field(std::string(problem.error) + ": " + problem.message);
            code = 1;
        }
        row.End();
        out.MaybeFlush();
    }
    out.Flush();
    return code;
}

}  // namespace

bool IsDesignCommand(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--decimal-separator") {
            ++i;  // its value
        } else if (!IsSeparatorOption(arg)) {
            return arg == "design";
        }
    }
    return false;
}

int RunDesign(int argc, const char* const* argv) {
    DesignOptions options;
    const std::string parse_problem = ParseDesignArguments(argc, argv, options);
    if (options.help) {
        WriteStdout(kDesignHelp);
        return 0;
    }
    if (!parse_problem.empty()) {
        return DesignUsageError(parse_problem);
    }
    char people = '.';
    char extra = '\0';
    if (std::string problem = SettleSeparators(options, people, extra); !problem.empty()) {
        return DesignUsageError(problem);
    }

    bool any_value = false;
    for (const auto& value : options.values) {
        any_value = any_value || value.has_value();
    }
    if (options.jsonl) {
        if (any_value || options.json || options.waveform || options.points ||
            !options.positional.empty()) {
            return DesignUsageError("--jsonl takes no other arguments than --decimal-separator");
        }
        // JSON texts use '.' unless a separator is given, as rectcalc --jsonl.
        const char json_extra = options.separator ? extra : '\0';
        return AnswerInputLines([json_extra](std::string_view line, std::string& out) {
            batch::AnswerDesignJsonLine(line, out, json_extra);
        });
    }

    if (options.positional.size() != 1) {
        return DesignUsageError(options.positional.empty()
                                    ? "expected KIND"
                                    : "expected one KIND, not " +
                                          std::to_string(options.positional.size()) + " words");
    }
    design::Request request;
    batch::DesignProblem problem;
    const std::optional<design::Circuit> circuit =
        batch::DesignCircuit(options.positional[0], problem);
    if (!circuit) {
        return DesignUsageError("unknown kind '" + std::string(options.positional[0]) +
                                "'; the kinds are " + batch::DesignKindList());
    }
    request.circuit = *circuit;
    if (options.points && !options.waveform) {
        return DesignUsageError("--points goes with --waveform");
    }
    if (!options.values[static_cast<std::size_t>(Field::res)]) {
        return DesignUsageError("--res is needed");
    }

    std::optional<Field> varied;
    ValueRange range;
    for (std::size_t f = 0; f < design::kFieldCount; ++f) {
        if (!options.values[f]) {
            continue;
        }
        const auto field = static_cast<Field>(f);
        const std::string_view text = *options.values[f];
        const std::string option = batch::DesignInputName(field, batch::DesignNaming::kCommandLine);
        double value;
        if (IsRange(text)) {
            if (varied) {
                return DesignUsageError(
                    "only one input may be a range, not both " +
                    batch::DesignInputName(*varied, batch::DesignNaming::kCommandLine) + " and " +
                    option);
            }
            if (std::string why = ParseRange(text, field, extra, range); !why.empty()) {
                return DesignUsageError(option + " " + std::string(text) + ": " + why);
            }
            varied = field;
            value = range.from;
        } else {
            try {
                value = design::ParseValue(text, field, extra);
            } catch (const design::DesignError& error) {
                return DesignUsageError(
                    batch::DesignErrorProblem(error, batch::DesignNaming::kCommandLine).message);
            }
        }
        batch::SetDesignField(request, field, value);
    }
    if (std::optional<batch::DesignProblem> choice =
            batch::CheckDesignChoices(request, batch::DesignNaming::kCommandLine)) {
        return DesignUsageError(choice->message);
    }
    if (varied) {
        if (options.json || options.waveform) {
            return DesignUsageError(
                "a range is written as CSV; --json and --waveform take "
                "single values");
        }
        return RunRange(request, *varied, range);
    }
    return RunOne(request, options, people);
}

}  // namespace korvan::rectcalc
