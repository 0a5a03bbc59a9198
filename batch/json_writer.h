// JSON output: strings, error objects and report answers, appended to a string.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "outcome.h"
#include "rectifier.h"

namespace korvan::batch {

// A JSON string. Bytes from 0x80 up pass through unchanged: the texts come
// from a validated JSON line, from the report, or from a command line.
void AppendJsonString(std::string& out, std::string_view text);

// How much of a text a message quotes back: a rejected value of a megabyte
// must not make an answer of a megabyte.
inline constexpr std::size_t kEchoCharacters = 60;

// The text as a message quotes it: whole when it has at most kEchoCharacters
// characters, else its first kEchoCharacters characters and "…". The cut
// falls between UTF-8 sequences (a sequence is a lead byte and at most three
// continuation bytes, valid or not), so that it never splits a character.
std::string EchoCut(std::string_view text);

// " (N bytes in all)" after a text that EchoCut cuts, else "".
std::string EchoNote(std::string_view text);

// 'text' as a message quotes it: "'abc'", or "'first characters…' (N bytes
// in all)".
std::string QuotedEcho(std::string_view text);

// {"error": "<class, usage or input>", "message": "..."}, and "field": "..."
// after them when a field is given (even an empty name: a member may be
// called ""); without a line end. The message is written whole, whatever
// bytes it holds.
void AppendJsonError(std::string& out, std::string_view error, std::string_view message,
                     std::optional<std::string_view> field = std::nullopt);

// The members of the answer for one report, without the braces around them,
// so that a front end can put members of its own before them:
//   "lines": [nine report lines], "values": {"load_voltage": 2.385, ...}
//   "error": "EZeroDivide", "message": "Floating point division by zero"
//   "error": "EConvertError", "message": "'abc' is not ...", "field": "res"
// "field" names the input whose text was rejected and comes only with that
// error. The figures were printed with figure_separator, which the lines
// keep; the values are JSON numbers with the report's digits and ".".
void AppendJsonAnswerMembers(std::string& out, const ReportOutcome& outcome, char figure_separator);

// The same members as one JSON object, without a line end.
void AppendJsonAnswer(std::string& out, const ReportOutcome& outcome, char figure_separator);

}  // namespace korvan::batch
