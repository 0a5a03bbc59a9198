/*
 * Walks the argument words once, left to right, and writes what it finds through the target
 * pointers of the caller's tables, while other words go to the callback. An error ends the walk at
 * once, so targets set and words handed over before it keep their effect.
 */
#include "option_scan.h"

namespace korvan::rectcalc {

bool IsOptionWord(std::string_view word) {
    return word == "-h" || (word.size() > 2 && word.starts_with("--"));
}

std::string ScanOptions(int argc, const char* const* argv, std::span<const FlagOption> flags,
                        std::span<const ValueOption> values, bool& help,
                        const std::function<void(std::string_view)>& positional) {
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        if (options_ended || !IsOptionWord(arg)) {
            positional(arg);
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            help = true;
            continue;
        }
        bool matched = false;
        for (const FlagOption& flag : flags) {
            if (arg == flag.name) {
                *flag.target = true;
                matched = true;
                break;
            }
        }
        if (matched) {
            continue;
        }
        // Cuts at the first "=", so "--res=a=b" has the value "a=b"; without one, find gives npos
        // and the whole word is the name.
        const std::string_view name = arg.substr(0, arg.find('='));
        for (const ValueOption& option : values) {
            if (name != option.name) {
                continue;
            }
            // "--res=" gives an empty value, not a missing one. A following word is taken as it
            // stands, even "--" or another option.
            if (name.size() < arg.size()) {
                *option.target = arg.substr(name.size() + 1);
            } else if (i + 1 < argc) {
                *option.target = argv[++i];
            } else {
                return std::string(name) + " needs a value";
            }
            matched = true;
            break;
        }
        if (!matched) {
            return "unknown option " + std::string(name);
        }
    }
    return "";
}

}  // namespace korvan::rectcalc
