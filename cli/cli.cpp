// Command-line parsing, help texts and the choice of mode.
#include <string>

#include "byte_streams.h"
#include "commands.h"
#include "extended.h"
#include "jsonl.h"
#include "korvan_version.h"
#include "names.h"
#include "numeric_text.h"

namespace korvan::rectcalc {
namespace {

constexpr std::string_view kReportUsage =
    "usage: rectcalc [--decimal-separator C] KIND DROP VOLT RES\n"
    "       rectcalc [--decimal-separator C] --jsonl\n"
    "       rectcalc compare [--csv | --jsonl] [--decimal-separator C] DROP VOLT RES\n"
    "       rectcalc sweep KIND --drop X --volt X --res X [--decimal-separator C]\n"
    "       rectcalc --help | --version\n";

constexpr std::string_view kCompareUsage =
    "usage: rectcalc compare [--csv | --jsonl] [--decimal-separator C] DROP VOLT RES\n";

constexpr std::string_view kSweepUsage =
    "usage: rectcalc sweep KIND --drop X --volt X --res X [--decimal-separator C]\n"
    "       where one X is a range FROM:TO:N or FROM:TO:N:log\n";

constexpr std::string_view kMainHelp =
    "usage: rectcalc [--decimal-separator C] KIND DROP VOLT RES\n"
    "       rectcalc [--decimal-separator C] --jsonl\n"
    "       rectcalc compare [--csv | --jsonl] [--decimal-separator C] DROP VOLT RES\n"
    "       rectcalc sweep KIND --drop X --volt X --res X [--decimal-separator C]\n"
    "       rectcalc --help | --version\n"
    "\n"
    "Prints the nine-line rectifier report for a diode drop (V), a transformer\n"
    "secondary voltage (V) and a load resistance (ohm), given as texts as a user\n"
    "types them into the window.\n"
    "KIND is one of: half-wave, full-wave, bridge, three-phase-half-wave,\n"
    "three-phase-bridge. A text that begins with '-' is a value; '--' ends the options.\n"
    "\n"
    "Subcommands (see 'rectcalc compare --help', 'rectcalc sweep --help'):\n"
    "  compare                  all five circuits side by side for the same inputs\n"
    "  sweep                    one input over a range, as CSV\n"
    "  design                   a rectifier with a smoothing capacitor, solved exactly\n"
    "                           (see 'rectcalc design --help')\n"
    "\n"
    "Options:\n"
    "  --jsonl                  batch mode: read JSON Lines from standard input,\n"
    "                           {\"kind\": \"bridge\", \"drop\": 0.7, \"volt\": \"6\", \"res\": "
    "8},\n"
    "                           with drop, volt and res as strings or JSON numbers, and\n"
    "                           write one answer per line: {\"lines\": [...], \"values\":\n"
    "                           {\"load_voltage\": 4.77, ...}} or {\"error\": ..., \"message\": "
    "...}\n"
    "  --decimal-separator C    the decimal separator for reading and printing: one\n"
    "                           printable ASCII character other than a digit, '+', '-',\n"
    "                           'E', 'e' and the space\n"
    "  -h, --help               show this text\n"
    "  --version                show the version\n"
    "\n"
    "The report follows the locale's decimal separator, as the window does. The\n"
    "machine formats (--jsonl, CSV, JSON) read '.' whatever the locale, unless\n"
    "--decimal-separator is given, and always write numbers with '.'.\n"
    "\n"
    "Exit status: 0 success, 1 calculation error (for compare and sweep: at least\n"
    "one, shown in the output), 2 wrong usage.\n";

constexpr std::string_view kCompareHelp =
    "usage: rectcalc compare [--csv | --jsonl] [--decimal-separator C] DROP VOLT RES\n"
    "\n"
    "Computes all five circuits for the same diode drop, secondary voltage and load\n"
    "resistance and prints one column per circuit, one row per quantity with its\n"
    "unit. A circuit whose calculation fails shows its error class in its column\n"
    "(and its message on standard error); the others still show.\n"
    "\n"
    "  --csv                    CSV (RFC 4180, UTF-8) with a header row: quantity,\n"
    "                           label, unit and one column per circuit; numbers use '.'\n"
    "  --jsonl                  one JSON object with a member per circuit, each a\n"
    "                           batch-mode answer\n"
    "  --decimal-separator C    as for rectcalc; the table follows the locale, CSV\n"
    "                           and JSON read '.' unless this is given\n"
    "\n"
    "Exit status: 0 when every circuit computed, 1 when one or more failed, 2 wrong\n"
    "usage.\n";

constexpr std::string_view kSweepHelp =
    "usage: rectcalc sweep KIND --drop X --volt X --res X [--decimal-separator C]\n"
    "\n"
    "Varies one input over a range, keeps the other two, and writes CSV (RFC 4180,\n"
    "UTF-8): a header, then one row per point with the varied input, every quantity\n"
    "(load_voltage, load_current, load_power, ripple_factor, pulsation_factor,\n"
    "diode_reverse_voltage, diode_current, transformer_rating) and an 'error' column,\n"
    "which holds the error class and message of a failing point; the sweep goes on.\n"
    "\n"
    "Each X is a text as for rectcalc, and exactly one of them is a range:\n"
    "  FROM:TO:N                N points from FROM to TO, evenly spaced\n"
    "  FROM:TO:N:log            N points evenly spaced in the logarithm (FROM, TO > 0)\n"
    "N is a whole number from 1 to 1000000000. Each point is a decimal text of at\n"
    "most 15 significant digits computed from the decimal texts of FROM and TO\n"
    "(1:2:5 gives 1, 1.25, 1.5, 1.75, 2), read like a typed text and printed as is.\n"
    "Texts are read with '.' unless --decimal-separator is given; numbers are\n"
    "written with '.'.\n"
    "\n"
    "Exit status: 0 when every point computed, 1 when one or more failed, 2 wrong\n"
    "usage.\n";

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
// wrong usage), or -1 when options is ready to run.
int ParseArguments(int argc, const char* const* argv, Options& options) {
    bool options_ended = false;
    bool subcommand_seen = false;
    std::string problem;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Only "--" words (and -h) are options, so a value such as "-5" is a text.
        if (options_ended || (arg != "-h" && (arg.size() < 2 || !arg.starts_with("--")))) {
            if (!subcommand_seen && options.positional.empty() && IsSubcommand(arg, options.mode)) {
                subcommand_seen = true;
            } else {
                options.positional.push_back(arg);
            }
            continue;
        }
        if (arg == "--") {
            options_ended = true;
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--jsonl") {
            options.jsonl = true;
        } else if (arg == "--csv") {
            options.csv = true;
        } else {
            // Options with a value: "--name VALUE" or "--name=VALUE".
            struct ValueOption {
                std::string_view name;
                std::optional<std::string_view>* target;
            };
            std::optional<std::string_view> separator_text;
            const ValueOption value_options[] = {
                {"--decimal-separator", &separator_text},
                {"--drop", &options.drop},
                {"--volt", &options.volt},
                {"--res", &options.res},
            };
            const ValueOption* matched = nullptr;
            std::string_view value;
            for (const ValueOption& option : value_options) {
                if (arg == option.name) {
                    if (i + 1 >= argc) {
                        problem = std::string(option.name) + " needs a value";
                        break;
                    }
                    matched = &option;
                    value = argv[++i];
                    break;
                }
                if (arg.starts_with(option.name) && arg.size() > option.name.size() &&
                    arg[option.name.size()] == '=') {
                    matched = &option;
                    value = arg.substr(option.name.size() + 1);
                    break;
                }
            }
            if (!problem.empty()) {
                break;
            }
            if (matched == nullptr) {
                problem = "unknown option " + std::string(arg);
                break;
            }
            *matched->target = value;
            if (separator_text) {
                problem = batch::SeparatorProblem(*separator_text);
                if (!problem.empty()) {
                    break;
                }
                options.separator = (*separator_text)[0];
            }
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

// Options that the mode does not take, and the count of its positional words.
int CheckModeArguments(const Options& options) {
    const bool sweep_inputs = options.drop || options.volt || options.res;
    switch (options.mode) {
        case Mode::kReport:
            if (options.csv || sweep_inputs) {
                return UsageError(options.mode,
                                  "--csv, --drop, --volt and --res belong to "
                                  "subcommands");
            }
            if (options.positional.size() != 4) {
                return UsageError(options.mode, "expected KIND DROP VOLT RES");
            }
            break;
        case Mode::kBatch:
            if (!options.positional.empty() || options.csv || sweep_inputs) {
                return UsageError(options.mode, "--jsonl takes no other arguments");
            }
            break;
        case Mode::kCompare:
            if (sweep_inputs) {
                return UsageError(options.mode, "compare takes DROP VOLT RES as arguments");
            }
            if (options.csv && options.jsonl) {
                return UsageError(options.mode, "choose one of --csv and --jsonl");
            }
            if (options.positional.size() != 3) {
                return UsageError(options.mode, "expected DROP VOLT RES");
            }
            break;
        case Mode::kSweep:
            if (options.jsonl) {
                return UsageError(options.mode, "sweep writes CSV only");
            }
            if (options.positional.size() != 1) {
                return UsageError(options.mode, "expected one KIND");
            }
            if (!options.drop || !options.volt || !options.res) {
                return UsageError(options.mode, "--drop, --volt and --res are all needed");
            }
            break;
    }
    return -1;
}

// The separator when none is given: the locale's for texts meant for people,
// "." for the machine formats.
char DefaultSeparator(const Options& options) {
    const bool for_people = options.mode == Mode::kReport ||
                            (options.mode == Mode::kCompare && !options.csv && !options.jsonl);
    return for_people ? ReadLocaleDecimalSeparator() : '.';
}

}  // namespace

std::string_view HelpText(Mode mode) {
    switch (mode) {
        case Mode::kCompare:
            return kCompareHelp;
        case Mode::kSweep:
            return kSweepHelp;
        default:
            return kMainHelp;
    }
}

std::string_view UsageLines(Mode mode) {
    switch (mode) {
        case Mode::kCompare:
            return kCompareUsage;
        case Mode::kSweep:
            return kSweepUsage;
        default:
            return kReportUsage;
    }
}

int UsageError(Mode mode, std::string_view problem) {
    std::string text = "rectcalc: ";
    text += problem;
    text += '\n';
    text += UsageLines(mode);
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
    if (const int code = CheckModeArguments(options); code >= 0) {
        return code;
    }
    const char separator = options.separator.value_or(DefaultSeparator(options));
    options.separator = separator;
    switch (options.mode) {
        case Mode::kBatch:
            return RunJsonLines(separator);
        case Mode::kCompare:
            return RunCompare(options);
        case Mode::kSweep:
            return RunSweep(options);
        case Mode::kReport:
            break;
    }
    const std::optional<TRectifierKind> kind = batch::KindFromName(options.positional[0]);
    if (!kind) {
        return UsageError(options.mode, "unknown kind " + std::string(options.positional[0]));
    }
    return RunReport(*kind, options.positional[1], options.positional[2], options.positional[3],
                     separator);
}

}  // namespace korvan::rectcalc
