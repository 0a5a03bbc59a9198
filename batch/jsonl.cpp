/*
 * Turns one request line into one answer line by a chain of checks, each of which writes its own
 * error answer and returns. The line is parsed, its shape and member types are checked, the kind
 * is looked up, and other member names are refused; then ComputeReport runs and AppendJsonAnswer
 * writes its figures or its error.
 */
#include "jsonl.h"

#include <optional>

#include "json_reader.h"
#include "json_writer.h"
#include "names.h"
#include "outcome.h"

namespace korvan::batch {
namespace {

void AppendUsageAnswer(std::string& out, std::string_view message) {
    AppendJsonError(out, "usage", message);
    out += '\n';
}

// An input member as a text: a string as a user types it, read with the
// separator in force, a number as JSON writes it, read with ".".
InputText InputOf(const JsonMember& member, char separator) {
    // The result only views the member's text, so the member must outlive it.
    return {member.text, member.type == JsonMember::Type::kNumber ? '.' : separator};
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
    // Absent members fail here too, as do values such as null or true, whose type is neither
    // string nor number.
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
    // Checked last, so a misspelt name that leaves a required member absent gets the usage answer
    // above; this one is reached when all four members are usable and there is an extra one.
    if (request.unknown) {
        AppendJsonError(out, "input", UnknownMemberMessage(*request.unknown, kRequestMemberNames),
                        *request.unknown);
        out += '\n';
        return;
    }
    const ReportOutcome outcome = ComputeReport(
        *kind, {InputOf(drop, separator), InputOf(volt, separator), InputOf(res, separator)},
        separator);
    AppendJsonAnswer(out, outcome, separator);
    out += '\n';
}

}  // namespace korvan::batch
