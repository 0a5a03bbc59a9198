// JSON output: strings, error objects and report answers, appended to a string.
#pragma once

#include <string>
#include <string_view>

#include "rectifier.h"

namespace korvan::batch {

// A JSON string. Bytes from 0x80 up pass through unchanged: the texts come
// from a validated JSON line, from the report, or from a command line.
void AppendJsonString(std::string& out, std::string_view text);

// {"error": "<class or usage>", "message": "..."}, without a line end.
void AppendJsonError(std::string& out, std::string_view error, std::string_view message);

// {"lines": [nine report lines], "values": {"load_voltage": 2.385, ...}},
// without a line end. The figures were printed with separator, which the
// lines keep; the values are JSON numbers with the report's digits and ".".
void AppendJsonReport(std::string& out, const TRectifierFigures& figures, char separator);

}  // namespace korvan::batch
