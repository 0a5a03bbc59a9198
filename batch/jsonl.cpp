#include "jsonl.h"

#include <optional>

#include "errors.h"
#include "json_reader.h"
#include "json_writer.h"
#include "names.h"
#include "numeric_text.h"
#include "rectifier.h"

namespace korvan::batch {
namespace {

void AppendUsageAnswer(std::string& out, std::string_view message) {
    AppendJsonError(out, "usage", message);
    out += '\n';
}

// An input member as a value: a string as a user's text, a number as JSON's.
double InputValue(const JsonMember& member, char separator) {
    const char member_separator = member.type == JsonMember::Type::kNumber ? '.' : separator;
    return ParseInputValue(member.text, member_separator).ToDouble();
}

}  // namespace

void AnswerJsonLine(std::string_view line, std::string& out, char separator) {
    const JsonRequest request = ReadJsonRequest(line);
    if (request.shape == JsonRequest::Shape::kInvalid) {
        AppendUsageAnswer(out, line.empty() ? "empty line" : "not a valid JSON text");
        return;
    }
    if (request.shape == JsonRequest::Shape::kNotObject) {
        AppendUsageAnswer(out, "expected a JSON object");
        return;
    }
    const auto& [kind_member, drop, volt, res] = request.members;
    const auto is_input = [](const JsonMember& member) {
        return member.type == JsonMember::Type::kString || member.type == JsonMember::Type::kNumber;
    };
    if (kind_member.type != JsonMember::Type::kString || !is_input(drop) || !is_input(volt) ||
        !is_input(res)) {
        AppendUsageAnswer(out,
                          "expected the members \"kind\" (a string) and \"drop\", \"volt\" and "
                          "\"res\" (strings or numbers)");
        return;
    }
    const std::optional<TRectifierKind> kind = KindFromName(kind_member.text);
    if (!kind) {
        std::string message = "unknown kind ";
        AppendJsonString(message, kind_member.text);
        AppendUsageAnswer(out, message);
        return;
    }
    try {
        // Read in the report's order, each rounded before the next is read.
        TRectifierInputs inputs;
        inputs.DiodeDrop = InputValue(drop, separator);
        inputs.SecondaryVoltage = InputValue(volt, separator);
        inputs.LoadResistance = InputValue(res, separator);
        const TRectifierFigures figures =
            FormRectifierFigures(*kind, ComputeRectifierResults(*kind, inputs), separator);
        AppendJsonReport(out, figures, separator);
    } catch (const Exception& error) {
        AppendJsonError(out, error.ClassName(), error.Message());
    }
    out += '\n';
}

}  // namespace korvan::batch
