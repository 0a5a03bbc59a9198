// Fuzz target: arbitrary bytes through rectcalc's JSON Lines reader, the
// function the program itself answers each line with, against an oracle.
//
// Input: byte 0 picks the decimal separator among those rectcalc accepts
// (printable ASCII but for the space, digits, '+', '-', 'E' and 'e'); the
// rest is a JSON Lines stream.
// Checks, for every line of the rest:
//   - exactly one answer is appended, ending in the only line feed it holds,
//     and the answer is one JSON object (UTF-8 included);
//   - nlohmann-json, an independent parser, decides whether the line is a
//     request: a JSON object whose members "kind" (the last one, where a
//     member repeats) is a string naming one of the five circuits and
//     "drop", "volt" and "res" are strings or numbers. If it is not, the
//     answer is {"error": "usage", "message": "..."};
//   - a request with a member of any other name is refused for the first
//     such member: {"error": "input", "message": "...", "field": its name};
//   - for a request, the expected figures come from BuildRectifierFigures on
//     the same texts (a string member as written, read with the separator; a
//     number member by its source text, which uses '.', and so given to it
//     with the separator in the place of the '.'). Then the answer is either
//     the report, "lines" being the nine report lines and "values" exactly
//     the eight figures' keys in report order, each the figure's number as
//     its source text; or the same error class and message, and at most a
//     "field" that names an input: for a rejected text, that text's input.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "errors.h"
#include "fuzz_check.h"
#include "jsonl.h"
#include "numeric_text.h"
#include "rectifier.h"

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

// A JSON value as nlohmann-json reads it, down to the members of the members
// of the outermost value; deeper values are checked by the parser and
// dropped. A number keeps its source text.
struct JsonValue {
    enum class Type { kNull, kBoolean, kNumber, kString, kArray, kObject };
    Type type = Type::kNull;
    std::string text;               // a string or a number
    std::vector<JsonValue> values;  // an array's elements, an object's member values
    std::vector<std::string> keys;  // an object's member names, in order, repeats kept

    // The last member of that name, as a JSON object's reader takes it.
    const JsonValue* Member(std::string_view name) const {
        const JsonValue* found = nullptr;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == name) {
                found = &values[i];
            }
        }
        return found;
    }
};

using Json = nlohmann::json;

class TreeBuilder : public nlohmann::json_sax<Json> {
  public:
    static constexpr std::size_t kKeptDepth = 2;

    // overrides: number texts by their place among the line's numbers.
    explicit TreeBuilder(const std::map<std::size_t, std::string>& overrides)
        : overrides_(overrides) {}

    JsonValue root;
    std::size_t numbers = 0;  // numbers read so far
    int error_id = 0;
    std::size_t error_position = 0;
    std::string error_token;

    bool null() override { return Add(JsonValue{}); }
    bool boolean(bool) override { return Add({JsonValue::Type::kBoolean, {}, {}, {}}); }
    // An integer's text is its value written out, which is its source text
    // but for "-0": that gives "0", the same report, as no report shows the
    // sign of a zero.
    bool number_integer(number_integer_t value) override {
        return AddNumber(std::to_string(value));
    }
    bool number_unsigned(number_unsigned_t value) override {
        return AddNumber(std::to_string(value));
    }
    bool number_float(number_float_t, const string_t& source) override { return AddNumber(source); }
    bool string(string_t& value) override { return Add({JsonValue::Type::kString, value, {}, {}}); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return Open(JsonValue::Type::kObject); }
    bool key(string_t& name) override {
        key_ = name;
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(JsonValue::Type::kArray); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& error) override {
        error_id = error.id;
        error_position = position;
        error_token = token;
        return false;
    }

  private:
    bool AddNumber(std::string text) {
        const auto override = overrides_.find(numbers++);
        return Add({JsonValue::Type::kNumber,
                    override == overrides_.end() ? std::move(text) : override->second,
                    {},
                    {}});
    }

    // The new value's place, or null below the kept depth.
    JsonValue* Place(JsonValue value) {
        if (depth_ == 0) {
            root = std::move(value);
            return &root;
        }
        if (depth_ > kKeptDepth) {
            return nullptr;
        }
        JsonValue& parent = *open_.back();
        if (parent.type == JsonValue::Type::kObject) {
            parent.keys.push_back(key_);
        }
        parent.values.push_back(std::move(value));
        return &parent.values.back();
    }
    bool Add(JsonValue value) {
        Place(std::move(value));
        return true;
    }
    // A container is filled while it is open, and nothing is added to its
    // parent meanwhile, so the pointer to it stays valid.
    bool Open(JsonValue::Type type) {
        JsonValue* container = Place({type, {}, {}, {}});
        if (container != nullptr) {
            open_.push_back(container);
        }
        ++depth_;
        return true;
    }
    bool Close() {
        --depth_;
        if (depth_ <= kKeptDepth) {
            open_.pop_back();
        }
        return true;
    }

    const std::map<std::size_t, std::string>& overrides_;
    std::size_t depth_ = 0;
    std::vector<JsonValue*> open_;
    std::string key_;
};

// One JSON text (RFC 8259) as nlohmann-json reads it, or nothing if the text
// is none. Where nlohmann-json differs, this follows RFC 8259 as the program
// does: a NUL byte is no end of the text but a byte that no JSON text holds
// (nlohmann takes it for the end), a number beyond the range of a double is
// still a number (nlohmann rejects it; it is read here again with a "0" in
// its place, keeping its text), and a leading byte order mark is not skipped
// (RFC 8259 lets a reader choose).
std::optional<JsonValue> ParseJson(std::string_view line) {
    if (line.find('\0') != std::string_view::npos || line.starts_with("\xEF\xBB\xBF")) {
        return std::nullopt;
    }
    std::string text(line);
    std::map<std::size_t, std::string> overrides;
    for (;;) {
        TreeBuilder builder(overrides);
        if (Json::sax_parse(text, &builder)) {
            return std::move(builder.root);
        }
        // 406: a complete number token that overflows; position is just after it.
        const std::string& token = builder.error_token;
        if (builder.error_id != 406 || builder.error_position < token.size() ||
            text.compare(builder.error_position - token.size(), token.size(), token) != 0) {
            return std::nullopt;
        }
        // The token ends a number only if what follows cannot go on with
        // it: nlohmann stops at "1e999" in "1e999.5" and reports the
        // overflow first, though the text is no JSON; with a "0" in its
        // place, ".5" would make a new number of the rest.
        if (builder.error_position < text.size() &&
            std::string_view("0123456789.eE+-").find(text[builder.error_position]) !=
                std::string_view::npos) {
            return std::nullopt;
        }
        overrides[builder.numbers] = token;
        const std::size_t start = builder.error_position - token.size();
        text = text.substr(0, start) + "0" + text.substr(builder.error_position);
    }
}

constexpr std::array<std::pair<std::string_view, korvan::TRectifierKind>, 5> kKinds = {{
    {"half-wave", korvan::TRectifierKind::rkSinglePhaseHalfWave},
    {"full-wave", korvan::TRectifierKind::rkSinglePhaseFullWave},
    {"bridge", korvan::TRectifierKind::rkSinglePhaseBridge},
    {"three-phase-half-wave", korvan::TRectifierKind::rkThreePhaseHalfWave},
    {"three-phase-bridge", korvan::TRectifierKind::rkThreePhaseBridge},
}};

constexpr std::array<std::string_view, 3> kInputNames = {"drop", "volt", "res"};

constexpr std::array<std::string_view, 8> kValueKeys = {
    "load_voltage",     "load_current",          "load_power",    "ripple_factor",
    "pulsation_factor", "diode_reverse_voltage", "diode_current", "transformer_rating",
};

struct Request {
    korvan::TRectifierKind kind;
    std::array<const JsonValue*, 3> inputs;  // drop, volt, res
};

std::optional<Request> RequestOf(const std::optional<JsonValue>& line) {
    if (!line || line->type != JsonValue::Type::kObject) {
        return std::nullopt;
    }
    const JsonValue* kind = line->Member("kind");
    if (kind == nullptr || kind->type != JsonValue::Type::kString) {
        return std::nullopt;
    }
    Request request{};
    bool named = false;
    for (const auto& [name, value] : kKinds) {
        if (kind->text == name) {
            request.kind = value;
            named = true;
        }
    }
    for (std::size_t i = 0; i < kInputNames.size(); ++i) {
        request.inputs[i] = line->Member(kInputNames[i]);
        const JsonValue* input = request.inputs[i];
        if (input == nullptr ||
            (input->type != JsonValue::Type::kString && input->type != JsonValue::Type::kNumber)) {
            return std::nullopt;
        }
    }
    if (!named) {
        return std::nullopt;
    }
    return request;
}

// An input as the report reads it with the separator: a number's '.' becomes
// the separator (which never occurs in a number otherwise).
std::string InputText(const JsonValue& input, char separator) {
    std::string text = input.text;
    if (input.type == JsonValue::Type::kNumber) {
        for (char& c : text) {
            if (c == '.') {
                c = separator;
            }
        }
    }
    return text;
}

bool IsString(const JsonValue* value, std::string_view text) {
    return value != nullptr && value->type == JsonValue::Type::kString && value->text == text;
}

// The members of an answer, by name; false if a name repeats or is not allowed.
bool HasOnly(const JsonValue& answer, std::initializer_list<std::string_view> allowed) {
    std::vector<std::string_view> seen;
    for (const std::string& key : answer.keys) {
        bool ok = false;
        for (const std::string_view name : allowed) {
            ok = ok || key == name;
        }
        for (const std::string_view earlier : seen) {
            ok = ok && key != earlier;
        }
        if (!ok) {
            return false;
        }
        seen.push_back(key);
    }
    return true;
}

void CheckUsageError(const JsonValue& answer, std::string_view out) {
    KORVAN_FUZZ_CHECK(answer.keys.size() == 2 && IsString(answer.Member("error"), "usage") &&
                          answer.Member("message") != nullptr &&
                          answer.Member("message")->type == JsonValue::Type::kString,
                      "a line that is no request did not get a usage error", out);
}

// The first member of a request that is none of its four, in line order.
std::optional<std::string> FirstUnknownMember(const JsonValue& line) {
    for (const std::string& key : line.keys) {
        if (key != "kind" && key != "drop" && key != "volt" && key != "res") {
            return key;
        }
    }
    return std::nullopt;
}

void CheckUnknownMember(const JsonValue& answer, const std::string& name, std::string_view out) {
    KORVAN_FUZZ_CHECK(answer.keys.size() == 3 && IsString(answer.Member("error"), "input") &&
                          IsString(answer.Member("field"), name) &&
                          answer.Member("message") != nullptr &&
                          answer.Member("message")->type == JsonValue::Type::kString,
                      "a request with an unknown member was not refused for it", out);
}

void CheckReport(const JsonValue& answer, const korvan::TRectifierFigures& figures,
                 std::string_view out) {
    KORVAN_FUZZ_CHECK(answer.keys.size() == 2 && HasOnly(answer, {"lines", "values"}),
                      "a report is not \"lines\" and \"values\"", out);
    const JsonValue* lines = answer.Member("lines");
    KORVAN_FUZZ_CHECK(lines->type == JsonValue::Type::kArray && lines->values.size() == 9 &&
                          IsString(&lines->values[0], korvan::kReportHeader),
                      "the report has not nine lines under its header", out);
    for (std::size_t i = 0; i < figures.size(); ++i) {
        KORVAN_FUZZ_CHECK(IsString(&lines->values[i + 1], korvan::ReportLine(figures[i])),
                          "a report line differs from the report of the same texts", out);
    }
    const JsonValue* numbers = answer.Member("values");
    KORVAN_FUZZ_CHECK(
        numbers->type == JsonValue::Type::kObject && numbers->keys.size() == kValueKeys.size(),
        "\"values\" has not exactly eight members", out);
    for (std::size_t i = 0; i < kValueKeys.size(); ++i) {
        const std::string& key = numbers->keys[i];
        const JsonValue& value = numbers->values[i];
        const korvan::TRectifierFigure& figure = figures[i];
        const std::string expected =
            figure.Value ? korvan::FormatResultValue(*figure.Value, '.') : figure.Text;
        KORVAN_FUZZ_CHECK(key == kValueKeys[i], "\"values\" has other keys or another order", out);
        KORVAN_FUZZ_CHECK(value.type == JsonValue::Type::kNumber && value.text == expected,
                          "a value is not the report's number", out);
    }
}

void CheckError(const JsonValue& answer, const Request& request, const korvan::Exception& error,
                char separator, std::string_view out) {
    KORVAN_FUZZ_CHECK(HasOnly(answer, {"error", "message", "field"}) &&
                          IsString(answer.Member("error"), error.ClassName()),
                      "the answer is not the error of the report of the same texts", out);
    const JsonValue* field = answer.Member("field");
    KORVAN_FUZZ_CHECK(field == nullptr || IsString(field, "drop") || IsString(field, "volt") ||
                          IsString(field, "res"),
                      "\"field\" names no input", out);
    std::string message = error.Message();
    if (typeid(error) == typeid(korvan::EConvertError)) {
        // The first text that does not read; the message quotes it as the
        // request gives it, a number with its '.'.
        for (std::size_t i = 0; i < kInputNames.size(); ++i) {
            try {
                korvan::ParseInputValue(InputText(*request.inputs[i], separator), separator);
            } catch (const korvan::EConvertError&) {
                message = "'" + request.inputs[i]->text + "' is not a valid floating point value";
                KORVAN_FUZZ_CHECK(field == nullptr || IsString(field, kInputNames[i]),
                                  "\"field\" names another input than the rejected one", out);
                break;
            }
        }
    }
    KORVAN_FUZZ_CHECK(IsString(answer.Member("message"), message),
                      "the error message is not the report's", out);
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
        const std::optional<JsonValue> answer = ParseJson(out);
        KORVAN_FUZZ_CHECK(answer && answer->type == JsonValue::Type::kObject,
                          "the answer is not one JSON object", out);

        const std::optional<JsonValue> parsed = ParseJson(line);
        const std::optional<Request> request = RequestOf(parsed);  // points into parsed
        if (!request) {
            CheckUsageError(*answer, out);
            continue;
        }
        if (const std::optional<std::string> unknown = FirstUnknownMember(*parsed)) {
            CheckUnknownMember(*answer, *unknown, out);
            continue;
        }
        try {
            const korvan::TRectifierFigures figures = korvan::BuildRectifierFigures(
                request->kind, InputText(*request->inputs[0], separator),
                InputText(*request->inputs[1], separator),
                InputText(*request->inputs[2], separator), separator);
            CheckReport(*answer, figures, out);
        } catch (const korvan::Exception& error) {
            CheckError(*answer, *request, error, separator, out);
        }
    }
    return 0;
}
