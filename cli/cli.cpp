// Command-line parsing, help texts and the choice of mode.
#include <string>
#include <utility>
#include <vector>

#include "byte_streams.h"
#include "commands.h"
#include "design_json.h"
#include "extended.h"
#include "fields.h"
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
// Each synopsis ends with its own newline because the help builders append text straight after it,
// the next indent in MainHelp and the body text in the others.
constexpr std::string_view kBatchSynopsis = "rectcalc [--decimal-separator C] --jsonl\n";
constexpr std::string_view kCompareSynopsis =
    "rectcalc compare [--csv | --jsonl] [--decimal-separator C] DROP VOLT RES\n";
// The second line carries its own 22 spaces, 7 for the width of "usage: " and 15 for "rectcalc
// sweep ", so that --drop stands under KIND. The help builders indent only the first line of a
// synopsis.
constexpr std::string_view kSweepSynopsis =
    "rectcalc sweep [--csv | --jsonl] [--decimal-separator C] KIND\n"
    "                      --drop X --volt X --res X\n";
constexpr std::string_view kDesignSynopsis =
    "rectcalc design KIND ... (see 'rectcalc design --help')\n";
// Kept out of the list in MainHelp because it comes last: no indent may follow it, only the body
// text.
constexpr std::string_view kInfoSynopsis = "rectcalc --help | --version\n";

// The leading newline makes the blank line after the synopses. The kind names are written out
// here, while KindList reads them from batch::kKindNames, so a change to that table has to be
// repeated in this text by hand.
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
    "  -h, --help               show this text, or after a subcommand's word its\n"
    "                           help\n"
    "  --version                show the version\n"
    "These options may stand before or after a subcommand's word, as in\n"
    "'rectcalc --csv compare 0.7 6 8' or 'rectcalc design --json ...'.\n"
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
    "A report's error goes to standard error as 'rectcalc: RES: ...', or into\n"
    "the CSV or JSON output.\n";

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
    "                           and JSON read '.' unless this is given\n";

// The limits and the worked range are plain text that nothing ties to the code reading the range,
// so the two have to be changed together.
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
    "written with '.'.\n";

// Both prefixes are seven characters wide, which lines up every synopsis under the first one.
constexpr std::string_view kFirst = "usage: ";
constexpr std::string_view kNext = "       ";

// Joins the synopses, the body and the shared exit status paragraph. The text is built anew on
// each call, and only when help is asked for.
std::string MainHelp() {
    std::string text(kFirst);
    for (const std::string_view synopsis :
         {kReportSynopsis, kBatchSynopsis, kCompareSynopsis, kSweepSynopsis, kDesignSynopsis}) {
        // The indent goes after each synopsis, not before it: the first one follows "usage: "
        // directly, and the indent left after the fifth is the one kInfoSynopsis needs.
        text += synopsis;
        text += kNext;
    }
    text += kInfoSynopsis;
    text += kMainHelp;
    // The body already ends its last line, so this newline gives a blank line before the exit
    // status paragraph.
    text += '\n';
    text += kExitStatusHelp;
    return text;
}

std::string CompareHelp() {
    std::string text(kFirst);
    text += kCompareSynopsis;
    text += kCompareHelp;
    text += '\n';
    text += kExitStatusHelp;
    return text;
}

std::string SweepHelp() {
    std::string text(kFirst);
    text += kSweepSynopsis;
    text += kSweepHelp;
    text += '\n';
    text += kExitStatusHelp;
    return text;
}

// ---- The arguments of each mode -------------------------------------------

// The problem with the arguments of the report (or of batch mode), or an
// empty text; settles options.kind.
std::string ReportProblem(Options& options) {
    // These three options are registered for the report too, so that a user who mixes up the modes
    // is told where they belong.
    const bool sweep_inputs = options.drop || options.volt || options.res;
    const std::vector<std::string_view>& words = options.positional;
    // Batch mode comes first because its rules are the reverse of the report's: there must be no
    // words at all. It returns with options.kind unset, as each request line names its own kind.
    if (options.mode == Mode::kBatch) {
        if (options.csv || options.json) {
            return "--jsonl answers in JSON Lines and takes neither --csv nor --json";
        }
        if (sweep_inputs || !words.empty()) {
            return "--jsonl reads its requests from standard input and takes no other "
                   "arguments (--json writes one report as JSON)";
        }
        return "";
    }
    if (sweep_inputs) {
        return "--drop, --volt and --res belong to sweep; the report takes KIND DROP VOLT RES";
    }
    if (options.csv && options.json) {
        return "choose one of --csv and --json";
    }
    if (words.empty()) {
        return "missing KIND DROP VOLT RES";
    }
    // The kind is looked up before the words are counted, so a misspelled kind is named even when
    // other arguments are missing too: "rectcalc brige 0.7" complains about "brige", not about the
    // count.
    options.kind = batch::KindFromName(words[0]);
    if (!options.kind) {
        return UnknownKindProblem(words[0]);
    }
    // The count includes KIND itself, so "rectcalc bridge 0.7 6" is told "got 3 arguments".
    if (words.size() != 4) {
        return "expected KIND DROP VOLT RES, got " + ArgumentCount(words.size());
    }
    return "";
}

// Takes the options as const, unlike its two neighbours: compare runs every circuit, so there is
// no kind to settle.
std::string CompareProblem(const Options& options) {
    if (options.drop || options.volt || options.res) {
        return "compare takes DROP VOLT RES as arguments, not --drop, --volt or --res";
    }
    // Main accepts --csv, --json and --jsonl in every mode, so each mode has to refuse here the
    // formats it does not write.
    if (options.json) {
        return "compare writes JSON Lines, one answer per circuit: use --jsonl";
    }
    if (options.csv && options.jsonl) {
        return "choose one of --csv and --jsonl";
    }
    if (options.positional.size() != 3) {
        return "expected DROP VOLT RES, got " + ArgumentCount(options.positional.size());
    }
    return "";
}

// Settles options.kind.
std::string SweepProblem(Options& options) {
    const std::vector<std::string_view>& words = options.positional;
    if (options.json) {
        return "sweep writes JSON Lines, one answer per point: use --jsonl";
    }
    if (options.csv && options.jsonl) {
        return "choose one of --csv and --jsonl";
    }
    // Four words without any input option look like the report's argument order, so the answer
    // spells out the command to type: "sweep bridge 0.7 6 1:2:5" gives "rectcalc sweep bridge
    // --drop 0.7 --volt 6 --res 1:2:5". This must stay ahead of the general count check below,
    // which would catch the same line with a vaguer message.
    if (words.size() == 4 && !options.drop && !options.volt && !options.res) {
        return "sweep takes DROP VOLT RES as options: rectcalc sweep " + std::string(words[0]) +
               " --drop " + std::string(words[1]) + " --volt " + std::string(words[2]) + " --res " +
               std::string(words[3]);
    }
    if (words.size() > 1) {
        return "sweep takes one KIND and the inputs as --drop X --volt X --res X, got " +
               ArgumentCount(words.size());
    }
    if (words.empty()) {
        return "missing KIND" + KindList();
    }
    // Exactly one word is left at this point, since more than one and none have both been refused
    // above.
    options.kind = batch::KindFromName(words[0]);
    if (!options.kind) {
        return UnknownKindProblem(words[0]);
    }
    // Only the presence of the inputs is checked here. Their texts, the range among them, go on to
    // RunSweep as typed.
    if (!options.drop || !options.volt || !options.res) {
        std::string missing;
        const std::pair<bool, std::string_view> inputs[] = {{options.drop.has_value(), "--drop"},
                                                            {options.volt.has_value(), "--volt"},
                                                            {options.res.has_value(), "--res"}};
        // Lists what is absent in a fixed order: with only --volt given the message ends in
        // "missing --drop and --res".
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

// The separator when none is given: the locale's for texts meant for people,
// "." for the machine formats.
char DefaultSeparator(const Options& options) {
    // Depends on options.mode being final: batch mode matches neither case and so gets '.', which
    // is why RunReportMode switches the mode before it calls this.
    const bool for_people = (options.mode == Mode::kReport && !options.csv && !options.json) ||
                            (options.mode == Mode::kCompare && !options.csv && !options.jsonl);
    return for_people ? ReadLocaleDecimalSeparator() : '.';
}

// Runs both the report and batch mode, which share one table entry.
int RunReportMode(Options& options) {
    // Must come before the check and the separator default, as both branch on the mode.
    if (options.jsonl) {
        options.mode = Mode::kBatch;
    }
    if (const std::string problem = ReportProblem(options); !problem.empty()) {
        return UsageError(options.mode, problem);
    }
    // A separator given on the command line wins. After this line the optional always holds a
    // value, which the dereference below relies on.
    options.separator = options.separator.value_or(DefaultSeparator(options));
    return options.mode == Mode::kBatch ? RunJsonLines(*options.separator) : RunReport(options);
}

int RunCompareMode(Options& options) {
    if (const std::string problem = CompareProblem(options); !problem.empty()) {
        return UsageError(options.mode, problem);
    }
    options.separator = options.separator.value_or(DefaultSeparator(options));
    return RunCompare(options);
}

int RunSweepMode(Options& options) {
    // SweepProblem also settles options.kind, so it has to run before RunSweep even though it
    // reads like a pure check.
    if (const std::string problem = SweepProblem(options); !problem.empty()) {
        return UsageError(options.mode, problem);
    }
    options.separator = options.separator.value_or(DefaultSeparator(options));
    return RunSweep(options);
}

// Adapts RunDesign, which takes const options, to the function type of the table. Nothing is
// checked or filled in on the way: options.separator stays empty unless --decimal-separator was
// given.
int RunDesignMode(Options& options) {
    return RunDesign(options);
}

// ---- The subcommands ------------------------------------------------------

// The value options ("--name VALUE") of the report modes: the sweep inputs,
// which the report and compare read only to refuse them.
void ReportInputOptions(Options& options, std::vector<ValueOption>& values) {
    // The entries point into options, which therefore has to stay in place for as long as the list
    // is used. An optional left empty means that the option was not given.
    values.push_back({"--drop", &options.drop});
    values.push_back({"--volt", &options.volt});
    values.push_back({"--res", &options.res});
}

void DesignOptions(Options& options, std::vector<ValueOption>& values) {
    // "--volt", "--line-volt", ..., the options of the table of inputs.
    for (const design::InputRow& row : design::kInputRows) {
        // The field's enumerator is the index into design_values, so the order of the rows in the
        // table does not matter, but each field must lie below design::kFieldCount.
        values.push_back({row.option, &options.design_values[static_cast<std::size_t>(row.field)]});
    }
    values.push_back({"--waveform", &options.waveform});
    values.push_back({"--waveform-startup", &options.waveform_startup});
    values.push_back({"--points", &options.points});
    values.push_back({"--periods", &options.periods});
    values.push_back({"--request", &options.request});
}

// Everything Main needs to know about a mode. The word search, the option parser, the help and the
// usage hint all go through this table, so a new mode needs an entry here and not a branch in
// Main.
struct Subcommand {
    std::string_view word;  // empty for the report, the mode without a word
    Mode mode;
    std::string (*help)();
    // Appends the mode's own value options to the global ones.
    void (*value_options)(Options&, std::vector<ValueOption>&);
    // Checks the mode's arguments and runs it; returns the exit status.
    int (*run)(Options&);
};

// The report must stay first: SubcommandOf and FindSubcommand fall back to entry 0.
constexpr Subcommand kSubcommands[] = {
    {"", Mode::kReport, MainHelp, ReportInputOptions, RunReportMode},
    {"compare", Mode::kCompare, CompareHelp, ReportInputOptions, RunCompareMode},
    {"sweep", Mode::kSweep, SweepHelp, ReportInputOptions, RunSweepMode},
    {"design", Mode::kDesign, DesignHelp, DesignOptions, RunDesignMode},
};

// Returns a reference into the static table, so it stays valid for the whole run. Mode::kBatch has
// no entry of its own and falls through the loop.
const Subcommand& SubcommandOf(Mode mode) {
    for (const Subcommand& command : kSubcommands) {
        if (command.mode == mode) {
            return command;
        }
    }
    return kSubcommands[0];  // batch mode is the report's
}

// The options that every mode reads.
constexpr std::string_view kSeparatorOption = "--decimal-separator";

// Does a word name an option that takes the next word as its value, in any
// mode?
bool TakesValue(std::string_view word) {
    // Tested apart because Main adds this option itself and no table entry registers it.
    if (word == kSeparatorOption) {
        return true;
    }
    // A throwaway target: the registration functions want an Options to point into, but only the
    // names are read here.
    Options scratch;
    std::vector<ValueOption> values;
    // Collects the options of all modes because the mode is not known yet. Names that several
    // modes register appear more than once, which a search does not mind. It follows that a name
    // taking a value in one mode must not be a plain flag in another.
    for (const Subcommand& command : kSubcommands) {
        command.value_options(scratch, values);
    }
    for (const ValueOption& option : values) {
        if (word == option.name) {
            return true;
        }
    }
    return false;
}

// The subcommand and the index of its word in argv (0 for the report): the
// first word that is no option nor an option's value, when it is a
// subcommand's word.
std::pair<const Subcommand*, int> FindSubcommand(int argc, const char* const* argv) {
    // After "--" a word that begins with '-' counts as an ordinary word. A subcommand's word is
    // still recognised there, so "rectcalc -- compare 0.7 6 8" runs compare.
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        if (!options_ended && IsOptionWord(arg)) {
            // Skips the value so that it is not taken for the first plain word: in "rectcalc
            // --drop 0.7 sweep bridge" the search has to pass 0.7 to reach sweep. When the option
            // is the last word, the index moves past argc and the loop simply ends.
            if (TakesValue(arg)) {
                ++i;
            }
            continue;
        }
        for (const Subcommand& command : kSubcommands) {
            // The report's empty word is left out of the comparison, or an empty argument would
            // match it and Main would drop that argument.
            if (!command.word.empty() && arg == command.word) {
                return {&command, i};
            }
        }
        // Only the first plain word can choose the mode: "rectcalc bridge compare" is a report
        // whose second word is "compare".
        break;
    }
    return {&kSubcommands[0], 0};
}

}  // namespace

// Begins with a space so that callers can append it directly to a word or a message.
std::string KindList() {
    std::string list = " (kinds: ";
    for (const batch::KindName& name : batch::kKindNames) {
        // Compares addresses to find the first entry, which works only while the loop variable is
        // a reference into the table and not a copy.
        if (&name != batch::kKindNames.data()) {
            list += ", ";
        }
        list += name.name;
    }
    list += ')';
    return list;
}

std::string UnknownKindProblem(std::string_view word) {
    return "unknown kind " + std::string(word) + KindList();
}

std::string ArgumentCount(std::size_t count) {
    return count == 1 ? "1 argument" : std::to_string(count) + " arguments";
}

int UsageError(Mode mode, std::string_view problem) {
    // The empty word of the report and batch mode gives "Try 'rectcalc --help'", without a doubled
    // space; compare gives "Try 'rectcalc compare --help'".
    const std::string_view word = SubcommandOf(mode).word;
    std::string text = "rectcalc: ";
    text += problem;
    text += "\nTry 'rectcalc ";
    text += word;
    text += word.empty() ? "" : " ";
    text += "--help' for more information.\n";
    WriteStderr(text);
    return kExitUsage;
}

// Hands the code back so that a caller can report and leave in one return statement.
int Failure(std::string_view problem, int code) {
    std::string text = "rectcalc: ";
    text += problem;
    text += '\n';
    WriteStderr(text);
    return code;
}

int Main(int argc, const char* const* argv) {
    UseBinaryStdio();
    // The mode has to be known before the options are scanned, because it decides which value
    // options are registered below.
    const auto [command, word_index] = FindSubcommand(argc, argv);
    Options options;
    options.mode = command->mode;

    // Every word but the subcommand's, read with the global options and the
    // mode's own.
    std::vector<const char*> args;
    for (int i = 0; i < argc; ++i) {
        // Index 0 means that no subcommand's word was found, and the program name at 0 is kept in
        // either case. "rectcalc --csv compare 0.7 6 8" becomes "rectcalc --csv 0.7 6 8", so
        // options may stand on both sides of the word.
        if (i != word_index || i == 0) {
            args.push_back(argv[i]);
        }
    }
    const FlagOption flags[] = {{"--version", &options.version},
                                {"--jsonl", &options.jsonl},
                                {"--json", &options.json},
                                {"--csv", &options.csv}};
    // The scan writes through these pointers into options, so options is declared before the list
    // and must not be copied or moved until the scan is done.
    std::vector<ValueOption> values = {{kSeparatorOption, &options.separator_text}};
    command->value_options(options, values);
    std::string problem =
        ScanOptions(static_cast<int>(args.size()), args.data(), flags, values, options.help,
                    [&options](std::string_view arg) { options.positional.push_back(arg); });
    // Skipped when the scan has already found a problem, so that the first fault is the one told.
    // Only one character is kept, and it is read after SeparatorProblem has raised no objection.
    if (problem.empty() && options.separator_text) {
        problem = batch::SeparatorProblem(*options.separator_text);
        if (problem.empty()) {
            options.separator = (*options.separator_text)[0];
        }
    }
    // Help comes before the version and before any problem found above, so a faulty command line
    // that also asks for help gets the help text and exit status 0.
    if (options.help) {
        WriteStdout(command->help());
        return kExitSuccess;
    }
    if (options.version) {
        WriteStdout(std::string("rectcalc ") + KORVAN_VERSION +
                    " (extended: " + kExtendedBackendName + ")\n");
        return kExitSuccess;
    }
    if (!problem.empty()) {
        // The mode is still the report here even with --jsonl, since RunReportMode makes the
        // switch later. The hint is the same for both.
        return UsageError(options.mode, problem);
    }
    return command->run(options);
}

}  // namespace korvan::rectcalc
