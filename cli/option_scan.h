// The command line's option words, read the same way by every mode: "--"
// ends the options, only words that start with "--" (and -h) are options (so
// a value such as "-5" is a text), and an option with a value is written
// "--name VALUE" or "--name=VALUE".
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvan::rectcalc {

struct FlagOption {
    std::string_view name;
    bool* target;
};

struct ValueOption {
    std::string_view name;
    std::optional<std::string_view>* target;  // the last one given counts
};

// Is the word an option: "-h", or "--" and more?
bool IsOptionWord(std::string_view word);

// Reads argv[1..argc): -h and --help set *help, a listed flag its target, a
// listed value option its target; every other word is handed to positional
// in order. Returns "" when every word was read, else the problem with the
// first word that cannot be ("unknown option --x", "--x needs a value").
std::string ScanOptions(int argc, const char* const* argv, std::span<const FlagOption> flags,
                        std::span<const ValueOption> values, bool& help,
                        const std::function<void(std::string_view)>& positional);

}  // namespace korvan::rectcalc
