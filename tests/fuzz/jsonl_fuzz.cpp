// Fuzz target: arbitrary bytes through rectcalc's JSON Lines reader, the
// function the program itself answers each line with.
//
// Input: byte 0 picks the decimal separator among those rectcalc accepts
// (printable ASCII but for the space, digits, '+', '-', 'E' and 'e'); the
// rest is a JSON Lines stream.
// Checks, for every line of the rest:
//   - exactly one answer is appended, ending in the only line feed it holds;
//   - the answer is valid JSON (UTF-8 included): an object with either
//     "lines", an array of nine strings, and "values", an object of numbers,
//     or "error" and "message", both strings, and nothing else but, for an
//     EConvertError, "field", the input whose text was rejected.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "jsonl.h"
#include "numeric_text.h"

namespace {

char SeparatorFor(std::uint8_t byte) {
    std::string allowed;
    for (char c = 0x21; c <= 0x7E; ++c) {
        if ((c < '0' || c > '9') && c != '+' && c != '-' && c != 'E' && c != 'e') {
            allowed += c;
        }
    }
    return allowed[byte % allowed.size()];
}

bool IsReport(const nlohmann::json& answer) {
    if (answer.size() != 2 || !answer.contains("lines") || !answer.contains("values")) {
        return false;
    }
    const nlohmann::json& lines = answer["lines"];
    const nlohmann::json& values = answer["values"];
    if (!lines.is_array() || lines.size() != 9 || !values.is_object()) {
        return false;
    }
    for (const nlohmann::json& line : lines) {
        if (!line.is_string()) {
            return false;
        }
    }
    for (const nlohmann::json& value : values) {
        if (!value.is_number()) {
            return false;
        }
    }
    return true;
}

bool IsError(const nlohmann::json& answer) {
    if (!answer.contains("error") || !answer["error"].is_string() || !answer.contains("message") ||
        !answer["message"].is_string()) {
        return false;
    }
    if (answer["error"] != "EConvertError") {
        return answer.size() == 2;
    }
    const auto field = answer.find("field");
    return answer.size() == 3 && field != answer.end() &&
           (*field == "drop" || *field == "volt" || *field == "res");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const char separator = SeparatorFor(data[0]);
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string out;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);

        out.clear();
        korvan::batch::AnswerJsonLine(line, out, separator);
        KORVAN_FUZZ_CHECK(!out.empty() && out.back() == '\n' && out.find('\n') == out.size() - 1,
                          "not exactly one answer line", line);
        const nlohmann::json answer = nlohmann::json::parse(out, nullptr, false);
        KORVAN_FUZZ_CHECK(!answer.is_discarded(), "the answer is not valid JSON", out);
        KORVAN_FUZZ_CHECK(answer.is_object() && (IsReport(answer) || IsError(answer)),
                          "the answer is neither a report nor an error", out);
    }
    return 0;
}
