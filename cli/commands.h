// The modes of rectcalc and what they share: the parsed command line, the
// table of subcommands, the exit status and the two ways an error is told.
//
// Exit status, one rule for every mode (kExitStatusHelp tells it in --help):
//   0  success;
//   1  the command line was understood but the work failed: a report whose
//      calculation fails (a rejected input text too), a circuit of compare or
//      a point of a range that fails, a design that cannot be done (the
//      diodes never conduct, a target out of reach, a bound of the solver), a
//      waveform file that cannot be written;
//   2  the command line is wrong. A fault in its shape (an unknown option or
//      kind, a missing argument, an option without its value, a malformed
//      range or --points) is told by UsageError, with a second line that
//      points to the mode's --help; an input text or value that design
//      rejects is told by Failure, on one line.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design.h"
#include "rectifier.h"

namespace korvan::rectcalc {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The exit status paragraph of every --help text.
inline constexpr std::string_view kExitStatusHelp =
    "Exit status, the same in every mode:\n"
    "  0  success\n"
    "  1  the work failed: a report's calculation or a rejected input text\n"
    "     (report, compare), one or more circuits or points (compare, sweep, a\n"
    "     design range), a design that cannot be done (the diodes never\n"
    "     conduct, a target out of reach, a bound of the solver), a waveform\n"
    "     file that cannot be written\n"
    "  2  wrong usage: an unknown option or kind, a missing argument, an option\n"
    "     without its value, a malformed range or --points (a second line\n"
    "     points to --help); in design also an input text or value that is\n"
    "     rejected (one line)\n";

// Report is the mode without a word; batch is the report's --jsonl.
enum class Mode { kReport, kBatch, kCompare, kSweep, kDesign };

struct Options {
    Mode mode = Mode::kReport;
    // The options every mode reads, wherever they stand.
    bool help = false;
    bool version = false;
    bool csv = false;  // output formats as given; each mode takes some of them
    bool json = false;
    bool jsonl = false;
    std::optional<std::string_view> separator_text;  // --decimal-separator as given
    std::optional<char> separator;  // report modes: settled by Main before they run
    // Report modes: the sweep inputs (the report and compare refuse them).
    std::optional<std::string_view> drop;
    std::optional<std::string_view> volt;
    std::optional<std::string_view> res;
    // Design: the inputs by design::Field, the waveform file and its points.
    std::array<std::optional<std::string_view>, design::kFieldCount> design_values;
    std::optional<std::string_view> waveform;
    std::optional<std::string_view> waveform_startup;  // the start-up's file
    std::optional<std::string_view> points;
    std::optional<std::string_view> periods;   // of the start-up
    std::optional<std::string_view> request;   // a design file to answer
    std::vector<std::string_view> positional;  // without the subcommand word
    std::optional<TRectifierKind> kind;        // report modes: settled from KIND
};

// The whole program: finds the mode, reads the arguments and runs it.
int Main(int argc, const char* const* argv);

// A fault in the command line's shape: writes "rectcalc: PROBLEM" and
// "Try 'rectcalc[ MODE] --help' for more information." to stderr; returns
// kExitUsage.
int UsageError(Mode mode, std::string_view problem);

// Any other error: writes "rectcalc: PROBLEM" alone to stderr; returns code.
int Failure(std::string_view problem, int code);

// "unknown kind WORD (kinds: half-wave, ..., three-phase-bridge)", the same
// in every mode.
std::string UnknownKindProblem(std::string_view word);
// " (kinds: half-wave, ..., three-phase-bridge)"
std::string KindList();
// "1 argument", "3 arguments"
std::string ArgumentCount(std::size_t count);

int RunReport(const Options& options);
int RunJsonLines(char separator);
int RunCompare(const Options& options);
int RunSweep(const Options& options);
int RunDesign(const Options& options);

// The help text of rectcalc design.
std::string DesignHelp();

// Reads standard input line by line and hands each line (without its "\n")
// to answer, which appends the answer; every line is answered before more
// input is awaited. Returns the exit code, 0.
int AnswerInputLines(const std::function<void(std::string_view, std::string&)>& answer);

// The same with lines of at most line_limit bytes (without the "\n"): once a
// line grows beyond that, too_long appends its answer and the rest of the
// line is read and dropped, so that memory stays bounded whatever the input.
int AnswerInputLines(const std::function<void(std::string_view, std::string&)>& answer,
                     std::size_t line_limit, const std::function<void(std::string&)>& too_long);

}  // namespace korvan::rectcalc
