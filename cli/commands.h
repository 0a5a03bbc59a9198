// The modes of rectcalc and what they share: the parsed command line and the
// usage error.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rectifier.h"

namespace korvan::rectcalc {

enum class Mode { kReport, kBatch, kCompare, kSweep };

struct Options {
    Mode mode = Mode::kReport;
    bool help = false;
    bool version = false;
    bool csv = false;  // output formats as given; each mode takes some of them
    bool json = false;
    bool jsonl = false;
    std::optional<char> separator;         // as given; Main settles it before a mode runs
    std::optional<std::string_view> drop;  // sweep inputs
    std::optional<std::string_view> volt;
    std::optional<std::string_view> res;
    std::vector<std::string_view> positional;  // without the subcommand word
    std::optional<TRectifierKind> kind;        // settled from KIND before a mode runs
};

// The whole program: parses the arguments and runs one mode.
int Main(int argc, const char* const* argv);

// Writes "rectcalc: PROBLEM" and a line that points to the mode's help to
// stderr; returns 2, the exit status of wrong usage.
int UsageError(Mode mode, std::string_view problem);

int RunReport(const Options& options);
int RunJsonLines(char separator);
int RunCompare(const Options& options);
int RunSweep(const Options& options);

// Reads standard input line by line and hands each line (without its "\n")
// to answer, which appends the answer; every line is answered before more
// input is awaited. Returns the exit code, 0.
int AnswerInputLines(const std::function<void(std::string_view, std::string&)>& answer);

// rectcalc design, which parses its own arguments: is this that command (its
// word first, after any --decimal-separator), and the command itself.
bool IsDesignCommand(int argc, const char* const* argv);
int RunDesign(int argc, const char* const* argv);

}  // namespace korvan::rectcalc
