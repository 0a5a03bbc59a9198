// Command-line parsing, help texts and the choice of mode.
#include <string>
#include <utility>

#include "byte_streams.h"
#include "commands.h"
#include "extended.h"
#include "jsonl.h"
#include "korvan_version.h"
#include "names.h"
#include "numeric_text.h"
#include "option_scan.h"

namespace korvan::rectcalc {
namespace {

// The synopsis of each mode, for the help texts.
constexpr std::string_view kReportSynopsis =
    "rectcalc [--csv | --json] [--decimal-separator C] KIND DROP VOLT RES\n";
constexpr std::string_view kBatchSynopsis = "rectcalc [--decimal-separator C] --jsonl\n";
constexpr std::string_view kCompareSynopsis =
    "rectcalc compare [--csv | --jsonl] [--decimal-separator C] DROP VOLT RES\n";
constexpr std::string_view kSweepSynopsis =
    "rectcalc sweep [--csv | --jsonl] [--decimal-separator C] KIND\n"
    "                      --drop X --volt X --res X\n";
constexpr std::string_view kInfoSynopsis = "rectcalc --help | --version\n";

constexpr std::string_view kMainHelp =
    "\n"
    "Prints the nine-line rectifier report for a diode drop DROP (V), a\n"
    "transformer secondary voltage VOLT (V, RMS) and a load resistance RES (ohm),\n"
    "given as texts as a user types them into the window.\n"
    "KIND is one of: half-wave, full-wave, bridge, three-phase-half-wave,\n"
    "three-phase-bridge. VOLT is the voltage of the winding the circuit names:\n"
    "the whole secondary for half-wave and bridge, half the centre-tapped\n"
    "secondary (from one end to the tap) for full-wave, and the phase voltage\n"
    "for three-phase-half-wave and three-phase-bridge.\n"
    "A text that begins with '-' is a value; '--' ends the options.\n"
    "\n"
    "Subcommands (see 'rectcalc compare --help', 'rectcalc sweep --help'):\n"
    "  compare                  all five circuits side by side for the same inputs\n"
    "  sweep                    one input over a range, the other two kept\n"
    "  design                   a rectifier with a smoothing capacitor, solved exactly\n"
    "                           (see 'rectcalc design --help')\n"
    "\n"
    "Options:\n"
    "  --csv                    the report as CSV: a header and one record\n"
    "  --json                   the report as one JSON object, the batch answer\n"
    "  --jsonl                  batch mode: read JSON Lines from standard input,\n"
    "                           {\"kind\": \"bridge\", \"drop\": 0.7, \"volt\": \"6\", "
    "\"res\": 8},\n"
    "                           with drop, volt and res as strings or JSON numbers,\n"
    "                           and write one answer per line\n"
    "  --decimal-separator C    the decimal separator for reading and printing: one\n"
    "                           printable ASCII character other than a digit, '+',\n"
    "                           '-', 'E', 'e' and the space\n"
    "  -h, --help               show this text\n"
    "  --version                show the version\n"
    "\n"
    "Machine formats, the same in every mode:\n"
    "  CSV    RFC 4180, UTF-8, CRLF line ends: a header, then one record per\n"
    "         report with the figures load_voltage_V, load_current_A,\n"
    "         load_power_W, ripple_factor, pulsation_factor,\n"
    "         diode_reverse_voltage_V, diode_current_A, transformer_rating_VA and\n"
    "         error: empty, or the class and the message, a rejected text named\n"
    "         as in \"EConvertError: RES: 'abc' is not a valid floating point\n"
    "         value\", with the figures left empty. compare puts the column kind\n"
    "         first, sweep the varied input (drop_V, volt_V or res_ohm).\n"
    "  JSON   an answer is {\"lines\": [nine report lines], \"values\":\n"
    "         {\"load_voltage\": 4.77, ...}} (the figures of the CSV columns,\n"
    "         without units) or {\"error\": \"EZeroDivide\", \"message\": \"...\"}; for\n"
    "         a text that is no number, {\"error\": \"EConvertError\", \"message\":\n"
    "         \"...\", \"field\": \"res\"} names the input (drop, volt or res). A\n"
    "         batch line that is no request gets {\"error\": \"usage\", ...}.\n"
    "         compare --jsonl begins each answer with \"kind\", sweep --jsonl with\n"
    "         the varied input as a number (\"res\": 1.25).\n"
    "The machine formats read '.' whatever the locale, unless --decimal-separator\n"
    "is given, and always write numbers with '.'. The report and compare's table\n"
    "follow the locale's decimal separator, as the window does.\n"
    "\n"
    "Exit status: 0 success; 1 calculation error (for the report, its message\n"
    "on standard error as 'rectcalc: RES: ...' or in the CSV or JSON output; for\n"
    "compare and sweep, one or more circuits or points failed); 2 wrong usage.\n";

constexpr std::string_view kCompareHelp =
    "\n"
    "Computes all five circuits for the same diode drop, secondary voltage and load\n"
    "resistance and prints one column per circuit, one row per quantity with its\n"
    "unit. A circuit whose calculation fails shows its error class in its column\n"
    "(and its message on standard error); the others still show. Each circuit\n"
    "reads VOLT as its own winding's voltage (see 'rectcalc --help').\n"
    "\n"
    "  --csv                    CSV: a header, then one record per circuit: kind,\n"
    "                           the eight figures and error (see 'rectcalc --help')\n"
    "  --jsonl                  JSON Lines: one answer per circuit, in the table's\n"
    "                           order, {\"kind\": \"half-wave\", \"lines\": [...],\n"
    "                           \"values\": {...}} or {\"kind\": ..., \"error\": ...,\n"
    "                           \"message\": ...}\n"
    "  --decimal-separator C    as for rectcalc; the table follows the locale, CSV\n"
    "                           and JSON read '.' unless this is given\n"
    "\n"
    "Exit status: 0 when every circuit computed, 1 when one or more failed, 2 wrong\n"
    "usage.\n";

constexpr std::string_view kSweepHelp =
    "\n"
    "Varies one input over a range, keeps the other two, and writes one report\n"
    "per point; a failing point gets its error and the sweep goes on.\n"
    "\n"
    "Each X is a text as for rectcalc, and exactly one of them is a range:\n"
    "  FROM:TO:N                N points from FROM to TO, evenly spaced\n"
    "  FROM:TO:N:log            N points evenly spaced in the logarithm (FROM, TO > 0)\n"
    "N is a whole number from 1 to 1000000000. Each point is a decimal text of at\n"
    "most 15 significant digits computed from the decimal texts of FROM and TO\n"
    "(1:2:5 gives 1, 1.25, 1.5, 1.75, 2), read like a typed text and printed as is.\n"
    "\n"
    "  --csv                    CSV, the default: a header, then one record per\n"
    "                           point: the varied input (drop_V, volt_V or\n"
    "                           res_ohm), the eight figures and error (see\n"
    "                           'rectcalc --help')\n"
    "  --jsonl                  JSON Lines: one answer per point, the varied input\n"
    "                           first as a number: {\"res\": 1.25, \"lines\": [...],\n"
    "                           \"values\": {...}} or {\"res\": 0, \"error\": ...,\n"
    "                           \"message\": ...}\n"
    "  --decimal-separator C    as for rectcalc\n"
    "Texts are read with '.' unless --decimal-separator is given; numbers are\n"
    "written with '.'.\n"
    "\n"
    "Exit status: 0 when every point computed, 1 when one or more failed, 2 wrong\n"
    "usage.\n";

std::string HelpText(Mode mode) {
    constexpr std::string_view kFirst = "usage: ";
    constexpr std::string_view kNext = "       ";
    std::string text(kFirst);
    switch (mode) {
        case Mode::kCompare:
            text += kCompareSynopsis;
            text += kCompareHelp;
            break;
        case Mode::kSweep:
            text += kSweepSynopsis;
            text += kSweepHelp;
            break;
        case Mode::kReport:
        case Mode::kBatch:
            for (const std::string_view synopsis :
                 {kReportSynopsis, kBatchSynopsis, kCompareSynopsis, kSweepSynopsis}) {
                text += synopsis;
                text += kNext;
            }
            text += kInfoSynopsis;
            text += kMainHelp;
            break;
    }
    return text;
}

bool IsSubcommand(std::string_view word, Mode& mode) {
    if (word == "compare") {
        mode = Mode::kCompare;
        return true;
    }
    if (word == "sweep") {
        mode = Mode::kSweep;
        return true;
    }
    return false;
}

// Returns an exit code when the arguments end the program (help, version,
// wrong usage), or -1 when options is ready to be checked.
int ParseArguments(int argc, const char* const* argv, Options& options) {
    std::optional<std::string_view> separator_text;
    const FlagOption flags[] = {{"--version", &options.version},
                                {"--jsonl", &options.jsonl},
                                {"--json", &options.json},
                                {"--csv", &options.csv}};
    const ValueOption values[] = {{"--decimal-separator", &separator_text},
                                  {"--drop", &options.drop},
                                  {"--volt", &options.volt},
                                  {"--res", &options.res}};
    bool subcommand_seen = false;
    std::string problem =
        ScanOptions(argc, argv, flags, values, options.help, [&](std::string_view arg) {
            if (!subcommand_seen && options.positional.empty() && IsSubcommand(arg, options.mode)) {
                subcommand_seen = true;
            } else {
                options.positional.push_back(arg);
            }
        });
    if (problem.empty() && separator_text) {
        problem = batch::SeparatorProblem(*separator_text);
        if (problem.empty()) {
            options.separator = (*separator_text)[0];
        }
    }
    if (options.mode == Mode::kReport && options.jsonl) {
        options.mode = Mode::kBatch;
    }
    if (options.help) {
        WriteStdout(HelpText(options.mode));
        return 0;
    }
    if (options.version) {
        WriteStdout(std::string("rectcalc ") + KORVAN_VERSION +
                    " (extended: " + kExtendedBackendName + ")\n");
        return 0;
    }
    if (!problem.empty()) {
        return UsageError(options.mode, problem);
    }
    return -1;
}

// " (kinds: half-wave, ..., three-phase-bridge)"
std::string KindList() {
    std::string list = " (kinds: ";
    for (const batch::KindName& name : batch::kKindNames) {
        if (&name != batch::kKindNames.data()) {
            list += ", ";
        }
        list += name.name;
    }
    list += ')';
    return list;
}

std::string ArgumentCount(std::size_t count) {
    return count == 1 ? "1 argument" : std::to_string(count) + " arguments";
}

// The problem with the arguments of the chosen mode, or an empty text; settles
// options.kind where the mode takes one.
std::string ModeProblem(Options& options) {
    const bool sweep_inputs = options.drop || options.volt || options.res;
    const std::vector<std::string_view>& words = options.positional;
    switch (options.mode) {
        case Mode::kReport:
            if (sweep_inputs) {
                return "--drop, --volt and --res belong to sweep; the report takes KIND DROP "
                       "VOLT RES";
            }
            if (options.csv && options.json) {
                return "choose one of --csv and --json";
            }
            if (words.empty()) {
                return "missing KIND DROP VOLT RES";
            }
            options.kind = batch::KindFromName(words[0]);
            if (!options.kind) {
                return "unknown kind " + std::string(words[0]) + KindList();
            }
            if (words.size() != 4) {
                return "expected KIND DROP VOLT RES, got " + ArgumentCount(words.size());
            }
            return "";
        case Mode::kBatch:
            if (options.csv || options.json) {
                return "--jsonl answers in JSON Lines and takes neither --csv nor --json";
            }
            if (sweep_inputs || !words.empty()) {
                return "--jsonl reads its requests from standard input and takes no other "
                       "arguments (--json writes one report as JSON)";
            }
            return "";
        case Mode::kCompare:
            if (sweep_inputs) {
                return "compare takes DROP VOLT RES as arguments, not --drop, --volt or --res";
            }
            if (options.json) {
                return "compare writes JSON Lines, one answer per circuit: use --jsonl";
            }
            if (options.csv && options.jsonl) {
                return "choose one of --csv and --jsonl";
            }
            if (words.size() != 3) {
                return "expected DROP VOLT RES, got " + ArgumentCount(words.size());
            }
            return "";
        case Mode::kSweep:
            if (options.json) {
                return "sweep writes JSON Lines, one answer per point: use --jsonl";
            }
            if (options.csv && options.jsonl) {
                return "choose one of --csv and --jsonl";
            }
            if (words.size() == 4 && !sweep_inputs) {
                return "sweep takes DROP VOLT RES as options: rectcalc sweep " +
                       std::string(words[0]) + " --drop " + std::string(words[1]) + " --volt " +
                       std::string(words[2]) + " --res " + std::string(words[3]);
            }
            if (words.size() > 1) {
                return "sweep takes one KIND and the inputs as --drop X --volt X --res X, got " +
                       ArgumentCount(words.size());
            }
            if (words.empty()) {
                return "missing KIND" + KindList();
            }
            options.kind = batch::KindFromName(words[0]);
            if (!options.kind) {
                return "unknown kind " + std::string(words[0]) + KindList();
            }
            if (!options.drop || !options.volt || !options.res) {
                std::string missing;
                const std::pair<bool, std::string_view> inputs[] = {
                    {options.drop.has_value(), "--drop"},
                    {options.volt.has_value(), "--volt"},
                    {options.res.has_value(), "--res"}};
                for (const auto& [given, name] : inputs) {
                    if (!given) {
                        missing += missing.empty() ? "" : " and ";
                        missing += name;
                    }
                }
                return "sweep needs --drop, --volt and --res; missing " + missing;
            }
            return "";
    }
    return "";
}

// The separator when none is given: the locale's for texts meant for people,
// "." for the machine formats.
char DefaultSeparator(const Options& options) {
    const bool for_people = (options.mode == Mode::kReport && !options.csv && !options.json) ||
                            (options.mode == Mode::kCompare && !options.csv && !options.jsonl);
    return for_people ? ReadLocaleDecimalSeparator() : '.';
}

}  // namespace

int UsageError(Mode mode, std::string_view problem) {
    std::string text = "rectcalc: ";
    text += problem;
    text += "\nTry 'rectcalc ";
    if (mode == Mode::kCompare) {
        text += "compare ";
    } else if (mode == Mode::kSweep) {
        text += "sweep ";
    }
    text += "--help' for more information.\n";
    WriteStderr(text);
    return 2;
}

int Main(int argc, const char* const* argv) {
    UseBinaryStdio();
    if (IsDesignCommand(argc, argv)) {
        return RunDesign(argc, argv);
    }
    Options options;
    if (const int code = ParseArguments(argc, argv, options); code >= 0) {
        return code;
    }
    if (const std::string problem = ModeProblem(options); !problem.empty()) {
        return UsageError(options.mode, problem);
    }
    options.separator = options.separator.value_or(DefaultSeparator(options));
    switch (options.mode) {
        case Mode::kBatch:
            return RunJsonLines(*options.separator);
        case Mode::kCompare:
            return RunCompare(options);
        case Mode::kSweep:
            return RunSweep(options);
        case Mode::kReport:
            break;
    }
    return RunReport(options);
}

}  // namespace korvan::rectcalc
