// The batch mode: JSON Lines in, one JSON answer per line out.
//
// Request:  {"kind": "bridge", "drop": "0.7", "volt": 6, "res": "8"}
//           drop, volt and res are strings (texts as a user types them) or
//           JSON numbers, read from their source text as written.
// Answers:  {"lines": [...nine report lines...], "values": {"load_voltage": 4.77, ...}}
//           {"error": "EZeroDivide", "message": "Floating point division by zero"}
//           {"error": "usage", "message": "..."} for a line that is no request
#pragma once

#include <string>
#include <string_view>

namespace korvan::rectcalc {

// Appends exactly one answer, a JSON object and "\n", for one input line
// (given without its "\n"). Texts are parsed, and the report printed, with
// the current decimal separator; a JSON number's "." becomes that separator
// before parsing. The "values" always use ".".
void AnswerJsonLine(std::string_view line, std::string& out);

// Answers every line of standard input, in order, until the input ends; a
// last line without "\n" is answered too. Returns the exit code.
int RunJsonLines();

}  // namespace korvan::rectcalc
