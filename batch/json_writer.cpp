/*
 * Appends JSON pieces to the caller's string, so that the caller can put text before or after each
 * piece. Text that may need escaping goes through AppendJsonString; AppendJsonMember pairs two
 * such strings, and the error and answer writers add the commas and braces. The echo functions
 * share one length rule, EchoLength, so the shortened text and its byte-count note agree on
 * whether anything was cut.
 */
#include "json_writer.h"

#include "names.h"

namespace korvan::batch {

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    // Start of the bytes not yet copied. Plain bytes are appended as one run when an escape or the
    // end comes: for a"b the run a is copied, then the escaped quote, run_start becomes 2, and the
    // last append copies b.
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without the cast, a byte from 0x80 up would be negative where char is signed and would
        // be escaped as a control character.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(text, run_start, i - run_start);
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
    out.append(text, run_start, text.size() - run_start);
    out += '"';
}

namespace {

// The length of the first `characters` characters of text, or text.size()
// if it has no more than that.
std::size_t EchoLength(std::string_view text, std::size_t characters) {
    std::size_t count = 0;
    std::size_t continuations = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
        // A continuation byte at the very start, or a fourth one in a row, continues no character
        // and is counted as one itself.
        if (continuation && continuations < 3 && i != 0) {
            ++continuations;  // part of the character before
            continue;
        }
        continuations = 0;
        // Tested before counting, so a cut needs a further character to begin; a text of exactly
        // this many characters runs to the end and stays whole.
        if (count == characters) {
            return i;
        }
        ++count;
    }
    return text.size();
}

}  // namespace

std::string EchoCut(std::string_view text) {
    const std::size_t length = EchoLength(text, kEchoCharacters);
    std::string shown(text.substr(0, length));
    if (length < text.size()) {
        shown += "\xE2\x80\xA6";  // …
    }
    return shown;
}

std::string EchoNote(std::string_view text) {
    if (EchoLength(text, kEchoCharacters) == text.size()) {
        return "";
    }
    return " (" + std::to_string(text.size()) + " bytes in all)";
}

std::string QuotedEcho(std::string_view text) {
    std::string quoted(1, '\'');
    quoted += EchoCut(text);
    quoted += '\'';
    quoted += EchoNote(text);
    return quoted;
}

namespace {

// "key": "text"
void AppendJsonMember(std::string& out, std::string_view key, std::string_view text) {
    AppendJsonString(out, key);
    out += ": ";
    AppendJsonString(out, text);
}

}  // namespace

void AppendJsonError(std::string& out, std::string_view error, std::string_view message,
                     std::optional<std::string_view> field) {
    out += '{';
    AppendJsonMember(out, "error", error);
    out += ", ";
    AppendJsonMember(out, "message", message);
    if (field) {
        out += ", ";
        AppendJsonMember(out, "field", *field);
    }
    out += '}';
}

void AppendJsonAnswerMembers(std::string& out, const ReportOutcome& outcome,
                             char figure_separator) {
    if (!outcome.figures) {
        AppendJsonMember(out, "error", outcome.error);
        out += ", ";
        AppendJsonMember(out, "message", outcome.message);
        if (outcome.rejected) {
            out += ", ";
            AppendJsonMember(out, "field", kInputKeys[static_cast<std::size_t>(*outcome.rejected)]);
        }
        return;
    }
    const TRectifierFigures& figures = *outcome.figures;
    out += "\"lines\": [";
    AppendJsonString(out, kReportHeader);
    for (const TRectifierFigure& figure : figures) {
        out += ", ";
        AppendJsonString(out, ReportLine(figure));
    }
    out += "], \"values\": {";
    for (std::size_t i = 0; i < figures.size(); ++i) {
        if (i != 0) {
            out += ", ";
        }
        // Keys and figures share the index, so their orders must match. The number goes in without
        // quotes.
        out += '"';
        out += kQuantityKeys[i];
        out += "\": ";
        AppendFigureNumber(out, figures[i], figure_separator);
    }
    out += '}';
}

void AppendJsonAnswer(std::string& out, const ReportOutcome& outcome, char figure_separator) {
    out += '{';
    AppendJsonAnswerMembers(out, outcome, figure_separator);
    out += '}';
}

}  // namespace korvan::batch
