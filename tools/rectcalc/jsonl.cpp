/*
 * Answers JSON Lines requests with a rectifier report or an error object each. RunJsonLines cuts
 * the input into lines, carrying an unfinished one over to the next block, and passes each to
 * AnswerJsonLine, which checks the request, computes the figures and appends the answer to the
 * shared output buffer. The buffer is flushed before the next read.
 */
#include "jsonl.h"

#include <optional>
#include <vector>

#include "byte_streams.h"
#include "errors.h"
#include "json_reader.h"
#include "json_writer.h"
#include "names.h"
#include "numeric_text.h"
#include "rectifier.h"

namespace korvan::rectcalc {
namespace {

void AppendUsageAnswer(std::string& out, std::string_view message) {
    AppendJsonError(out, "usage", message);
    out += '\n';
}

// The text that the parser reads for one input member.
std::string InputText(const JsonMember& member) {
    // Strings stay as the user typed them. A number is rewritten for the parser: with ',' as
    // separator, 4.5 becomes "4,5".
    if (member.type != JsonMember::Type::kNumber) {
        return member.text;
    }
    std::string text = member.text;
    const char separator = DecimalSeparator();
    for (char& c : text) {
        if (c == '.') {
            c = separator;
        }
    }
    return text;
}

}  // namespace

void AnswerJsonLine(std::string_view line, std::string& out) {
    const JsonRequest request = ReadJsonRequest(line);
    if (request.shape == JsonRequest::Shape::kInvalid) {
        AppendUsageAnswer(out, line.empty() ? "empty line" : "not a valid JSON text");
        return;
    }
    if (request.shape == JsonRequest::Shape::kNotObject) {
        AppendUsageAnswer(out, "expected a JSON object");
        return;
    }
    // Unpacks by position, so the names here must follow the order of members in JsonRequest.
    const auto& [kind_member, drop, volt, res] = request.members;
    const auto is_input = [](const JsonMember& member) {
        return member.type == JsonMember::Type::kString || member.type == JsonMember::Type::kNumber;
    };
    // The kind has to be a string, while the three inputs may be strings or numbers. A member of
    // any other type ends here.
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
        // Computed before anything is appended, so an exception here leaves no partial report in
        // out.
        const TRectifierFigures figures =
            BuildRectifierFigures(*kind, InputText(drop), InputText(volt), InputText(res));
        AppendJsonReport(out, figures);
    } catch (const Exception& error) {
        AppendJsonError(out, error.ClassName(), error.Message());
    }
    // Ends the report and the calculation error alike; the usage answers above bring their own
    // newline.
    out += '\n';
}

int RunJsonLines() {
    constexpr std::size_t kBlockSize = 1 << 20;
    std::vector<char> block(kBlockSize);
    std::string pending;  // an incomplete line carried over to the next block
    OutputBuffer out;
    for (;;) {
        const std::size_t got = ReadStdin(block.data(), block.size());
        if (got == 0) {
            break;
        }
        std::string_view data(block.data(), got);
        std::size_t newline = data.find('\n');
        // With "ab" pending and "c\nd\nef" read, this answers "abc"; the loop below then answers
        // "d" and leaves "ef" pending.
        if (!pending.empty() && newline != std::string_view::npos) {
            pending.append(data.substr(0, newline));
            AnswerJsonLine(pending, out.Text());
            pending.clear();
            data.remove_prefix(newline + 1);
            newline = data.find('\n');
        }
        // Still not empty only if the block held no newline, so the whole block belongs to the
        // unfinished line.
        if (!pending.empty()) {
            pending.append(data);
        } else {
            while (newline != std::string_view::npos) {
                AnswerJsonLine(data.substr(0, newline), out.Text());
                out.MaybeFlush();
                data.remove_prefix(newline + 1);
                newline = data.find('\n');
            }
            // A copy is needed because the next read overwrites the block under data.
            pending.assign(data);
        }
        // Every complete line read so far is answered before waiting for more.
        out.Flush();
    }
    if (!pending.empty()) {
        AnswerJsonLine(pending, out.Text());
    }
    out.Flush();
    return 0;
}

}  // namespace korvan::rectcalc
