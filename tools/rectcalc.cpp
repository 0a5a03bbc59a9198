// rectcalc: the rectifier report from the command line.
//
//   rectcalc KIND DROP VOLT RES        nine report lines on stdout
//   rectcalc --jsonl                   JSON Lines in, one JSON object out per line
//
// Exit codes: 0 success, 1 calculation error (message on stderr), 2 wrong usage.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors.h"
#include "numeric_text.h"
#include "rectifier.h"

namespace {

using korvan::TRectifierKind;

// One entry of the table that KindFromName searches. The view points at a string literal, so it
// stays valid for the whole run.
struct KindName {
    std::string_view name;
    TRectifierKind kind;
};

// Both the command line and the JSON mode look a kind up here, so a circuit that is not in this
// table is an unknown kind in both. kUsage repeats the names by hand and has to be changed with
// them.
constexpr KindName kKindNames[] = {
    {"half-wave", TRectifierKind::rkSinglePhaseHalfWave},
    {"full-wave", TRectifierKind::rkSinglePhaseFullWave},
    {"bridge", TRectifierKind::rkSinglePhaseBridge},
    {"three-phase-half-wave", TRectifierKind::rkThreePhaseHalfWave},
    {"three-phase-bridge", TRectifierKind::rkThreePhaseBridge},
};

constexpr std::string_view kUsage =
    "usage: rectcalc [--decimal-separator C] KIND DROP VOLT RES\n"
    "       rectcalc [--decimal-separator C] --jsonl\n"
    "\n"
    "Prints the nine-line rectifier report for a diode drop, a transformer\n"
    "secondary voltage and a load resistance, given as texts as a user types them.\n"
    "KIND is one of: half-wave, full-wave, bridge, three-phase-half-wave,\n"
    "three-phase-bridge. A text that begins with '-' is a value; '--' ends the options.\n"
    "\n"
    "  --jsonl                  read JSON Lines from standard input, one object per line:\n"
    "                           {\"kind\": \"...\", \"drop\": \"...\", \"volt\": \"...\", \"res\": "
    "\"...\"}\n"
    "                           and write {\"lines\": [...]} or {\"error\": ..., \"message\": "
    "...}\n"
    "  --decimal-separator C    use the ASCII character C as decimal separator\n"
    "                           (default: the locale's)\n"
    "  --help                   show this text\n"
    "\n"
    "Exit status: 0 success, 1 calculation error, 2 wrong usage.\n";

// Compares whole names, case included: "bridge" is found, "Bridge" and "bridg" are not. Callers
// turn the empty result into a usage error.
std::optional<TRectifierKind> KindFromName(std::string_view name) {
    for (const KindName& entry : kKindNames) {
        if (entry.name == name) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

// write may take only part of the data, so the loop drops what was taken and offers the rest: of
// 10 bytes with 4 written, 6 go into the next call.
void WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            // A signal cut the call short before anything was written, so the same bytes are tried
            // again.
            if (errno == EINTR) {
                continue;
            }
            return;  // nowhere left to report to
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Returns the exit code as well as printing, so that main can write "return UsageError(...)". The
// text is put together first and handed over in one piece.
int UsageError(std::string_view problem) {
    std::string text = "rectcalc: ";
    text += problem;
    text += "\n";
    text += kUsage;
    WriteAll(STDERR_FILENO, text);
    return 2;
}

// Appends s as a JSON string. Bytes from 0x80 up pass through unchanged; the
// texts come from a JSON parser or from the report, so they are valid UTF-8.
void AppendJsonString(std::string& out, std::string_view s) {
    // Copies stretches of ordinary characters in one append and stops only at those that need an
    // escape. For a"b the loop stops at index 1, appends "a", writes \" and moves run_start to 2;
    // the append after the loop adds "b".
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Where char is signed, a byte from 0x80 up would be negative and would fall below 0x20.
        // The cast keeps such bytes out of the escape branch.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(s, run_start, i - run_start);
        // The next stretch begins after the escaped character, which the switch writes itself.
        run_start = i + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out.append(s, run_start, s.size() - run_start);
    out += '"';
}

// Writes the whole answer line, its "\n" included, so a caller returns after it without adding
// anything.
void AppendError(std::string& out, std::string_view error, std::string_view message) {
    out += "{\"error\": ";
    AppendJsonString(out, error);
    out += ", \"message\": ";
    AppendJsonString(out, message);
    out += "}\n";
}

// Collects the four string members of a request object straight from the
// parser's events, without building a document.
class RequestReader : public nlohmann::json_sax<nlohmann::json> {
  public:
    // A request counts as an object until an event says otherwise: Value sets kNotObject for a
    // top-level value of another sort, and parse_error overrides either state with kInvalidJson.
    enum class Shape { kObject, kNotObject, kInvalidJson };

    Shape shape = Shape::kObject;
    // Stays set once it is set: a known member given first as a number and then again as a string
    // still makes the request fail.
    bool wrong_member_type = false;
    // The index is the position in key()'s kNames, and ProcessJsonLine unpacks the array in the
    // same order. An empty entry means that no string came for that member; if a member is
    // repeated, the last string counts.
    std::optional<std::string> members[4];  // kind, drop, volt, res

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool string(string_t& value) override {
        // Only a string directly inside the outermost container, right after a known key, is
        // stored. Strings in nested values, and those of unknown members, go to Value.
        if (depth_ == 1 && current_ >= 0) {
            // The parser hands its string over by non-const reference, so the text can be moved
            // out instead of copied.
            members[current_] = std::move(value);
            current_ = -1;
            return true;
        }
        return Value();
    }
    bool start_object(std::size_t) override {
        // The outermost object is the expected shape and is not reported to Value. A nested one is
        // a value like any other, and is a wrong type if a known member was waiting for it.
        if (depth_ > 0) {
            Value();
        }
        ++depth_;
        return true;
    }
    bool key(string_t& name) override {
        // Keys of nested objects are passed over, so {"x": {"kind": "bridge"}} does not supply a
        // kind.
        if (depth_ == 1) {
            static constexpr std::string_view kNames[4] = {"kind", "drop", "volt", "res"};
            // Forgets the previous key first, so that the value of an unknown member is not taken
            // for a known one.
            current_ = -1;
            for (int i = 0; i < 4; ++i) {
                if (name == kNames[i]) {
                    current_ = i;
                }
            }
        }
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        // Called before depth_ grows, so that a top-level array is seen at depth 0 and marks the
        // request as no object.
        Value();
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        // Also replaces kNotObject: "1 2" first reports a number and then fails at the second one,
        // and the answer is that the text is invalid. Returning false ends the parse.
        shape = Shape::kInvalidJson;
        return false;
    }

  private:
    // Any value other than a string for a known member, or a top level that is
    // not an object.
    bool Value() {
        if (depth_ == 0) {
            shape = Shape::kNotObject;
        } else if (depth_ == 1 && current_ >= 0) {
            wrong_member_type = true;
            // The pending member has had its value, so what follows inside a nested container is
            // not taken for it.
            current_ = -1;
        }
        return true;
    }

    // Number of objects and arrays that are open at the moment; 0 is the top level and 1 the
    // inside of the request.
    int depth_ = 0;
    // Index in members of the known key whose value comes next, or -1 if there is none.
    int current_ = -1;
};

// Appends one line to out for each call: a report, a usage error or a calculation error. The
// checks run from the outside in, that is syntax, shape, members and kind, so the first failure
// decides the message.
void ProcessJsonLine(std::string_view line, std::string& out) {
    RequestReader request;
    // The returned bool is not needed, because parse_error records a failure in shape.
    nlohmann::json::sax_parse(line, &request);
    if (request.shape == RequestReader::Shape::kInvalidJson) {
        // Only a line of length zero is called empty; one that holds just spaces is reported as
        // invalid JSON.
        AppendError(out, "usage", line.empty() ? "empty line" : "not a valid JSON text");
        return;
    }
    if (request.shape == RequestReader::Shape::kNotObject) {
        AppendError(out, "usage", "expected a JSON object");
        return;
    }
    const auto& [kind_name, drop, volt, res] = request.members;
    if (request.wrong_member_type || !kind_name || !drop || !volt || !res) {
        AppendError(out, "usage",
                    "expected the string members \"kind\", \"drop\", \"volt\" and \"res\"");
        return;
    }
    const std::optional<TRectifierKind> kind = KindFromName(*kind_name);
    if (!kind) {
        // The quotes around the name are part of the message and are escaped when AppendError
        // writes it.
        AppendError(out, "usage", "unknown kind \"" + *kind_name + "\"");
        return;
    }
    try {
        const korvan::TRectifierReport report =
            korvan::BuildRectifierReport(*kind, *drop, *volt, *res);
        // Output starts only after the report has been built, so a calculation error leaves no
        // half-written line in front of its own answer.
        out += "{\"lines\": [";
        for (std::size_t i = 0; i < report.size(); ++i) {
            if (i != 0) {
                out += ", ";
            }
            AppendJsonString(out, report[i]);
        }
        out += "]}\n";
    } catch (const korvan::Exception& error) {
        AppendError(out, error.ClassName(), error.Message());
    }
}

// Reads standard input in blocks and answers every complete line of a block
// before writing the answers out in one go.
int RunJsonLines() {
    constexpr std::size_t kBlockSize = 1 << 20;
    std::vector<char> block(kBlockSize);
    std::string pending;  // an incomplete line carried over to the next block
    std::string out;
    out.reserve(kBlockSize * 2);
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (got == 0) {
            break;
        }
        std::string_view data(block.data(), static_cast<std::size_t>(got));
        std::size_t newline = data.find('\n');
        // The first newline of the block ends the carried-over line, so the two parts are joined
        // and answered before the rest of the block.
        if (!pending.empty() && newline != std::string_view::npos) {
            pending.append(data.substr(0, newline));
            ProcessJsonLine(pending, out);
            pending.clear();
            data.remove_prefix(newline + 1);
            newline = data.find('\n');
        } else if (!pending.empty()) {
            // A line longer than the block keeps growing here over several reads. There is no
            // answer to write yet.
            pending.append(data);
            continue;
        }
        while (newline != std::string_view::npos) {
            ProcessJsonLine(data.substr(0, newline), out);
            data.remove_prefix(newline + 1);
            newline = data.find('\n');
        }
        // Copies the rest, since the next read overwrites the block that data points into. If the
        // block ended with a newline, this leaves pending empty.
        pending.assign(data);
        WriteAll(STDOUT_FILENO, out);
        out.clear();
    }
    // The input may end without a newline; its last line is answered all the same.
    if (!pending.empty()) {
        ProcessJsonLine(pending, out);
    }
    WriteAll(STDOUT_FILENO, out);
    return 0;
}

// texts must hold at least the drop, the voltage and the resistance, in that order; main has
// checked the count. The output is built completely before it is written, so an error leaves
// stdout empty.
int RunOnce(TRectifierKind kind, const std::vector<std::string_view>& texts) {
    try {
        const korvan::TRectifierReport report =
            korvan::BuildRectifierReport(kind, texts[0], texts[1], texts[2]);
        std::string out;
        for (const std::string& line : report) {
            out += line;
            out += '\n';
        }
        WriteAll(STDOUT_FILENO, out);
        return 0;
    } catch (const korvan::Exception& error) {
        WriteAll(STDERR_FILENO, error.Message() + "\n");
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool json_lines = false;
    bool options_ended = false;
    std::optional<char> separator;
    std::vector<std::string_view> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Only "--" words are options, so a negative value such as "-5" is a text.
        if (options_ended || arg.size() < 2 || arg.substr(0, 2) != "--") {
            positional.push_back(arg);
        } else if (arg == "--") {
            // Everything after this is a text, even if it starts with "--".
            options_ended = true;
        } else if (arg == "--help") {
            WriteAll(STDOUT_FILENO, kUsage);
            return 0;
        } else if (arg == "--jsonl") {
            json_lines = true;
        } else if (arg == "--decimal-separator" || arg.starts_with("--decimal-separator=")) {
            std::string_view value;
            if (arg == "--decimal-separator") {
                if (i + 1 >= argc) {
                    return UsageError("--decimal-separator needs a character");
                }
                // Takes the next argument whatever it looks like and steps over it, so the loop
                // does not see it again.
                value = argv[++i];
            } else {
                value = arg.substr(std::strlen("--decimal-separator="));
            }
            // The length is checked first, so value[0] is not read from an empty value such as
            // that of "--decimal-separator=". A character of several UTF-8 bytes fails by its
            // length.
            if (value.size() != 1 || static_cast<unsigned char>(value[0]) >= 0x80) {
                return UsageError("the decimal separator must be one ASCII character");
            }
            // If the option is given more than once, the last one counts.
            separator = value[0];
        } else {
            return UsageError("unknown option " + std::string(arg));
        }
    }

    // Has to come before either mode runs: the calls to BuildRectifierReport pass no separator of
    // their own.
    korvan::SetDecimalSeparator(separator ? *separator : korvan::ReadLocaleDecimalSeparator());

    if (json_lines) {
        if (!positional.empty()) {
            return UsageError("--jsonl takes no other arguments");
        }
        return RunJsonLines();
    }
    if (positional.size() != 4) {
        return UsageError("expected KIND DROP VOLT RES");
    }
    const std::optional<TRectifierKind> kind = KindFromName(positional[0]);
    if (!kind) {
        return UsageError("unknown kind " + std::string(positional[0]));
    }
    // Removes KIND, so that RunOnce finds the three values at indexes 0 to 2.
    positional.erase(positional.begin());
    return RunOnce(*kind, positional);
}
