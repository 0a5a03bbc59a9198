// One request of the batch protocol (JSON Lines) and its answer.
//
// Request:  {"kind": "bridge", "drop": "0.7", "volt": 6, "res": "8"}
//           drop, volt and res are strings (texts as a user types them) or
//           JSON numbers, read from their source text as written.
// Answers:  {"lines": [...nine report lines...], "values": {"load_voltage": 4.77, ...}}
//           {"error": "EZeroDivide", "message": "Floating point division by zero"}
//           {"error": "EConvertError", "message": "'abc' is not a valid floating point
//            value", "field": "res"} for a text that is no number, naming its member
//           {"error": "usage", "message": "..."} for a line that is no request
#pragma once

#include <string>
#include <string_view>

namespace korvan::batch {

// Appends exactly one answer, a JSON object and "\n", for one input line
// (given without its "\n"). String members are texts as a user types them,
// read with separator, and the report lines are printed with it; a member
// given as a JSON number is read with ".", as JSON writes it. The "values"
// always use ".".
void AnswerJsonLine(std::string_view line, std::string& out, char separator);

}  // namespace korvan::batch
