// CSV output after RFC 4180: fields separated by ",", records ended by CRLF,
// and a field that holds ",", '"', CR or LF enclosed in '"' with every '"'
// doubled. Texts pass through as UTF-8.
//   plain        -> plain
//   1,5          -> "1,5"
//   say "hi"     -> "say ""hi"""
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace korvan::rectcalc {

void AppendCsvField(std::string& out, std::string_view field);

// Appends the field with a leading "," unless it is the first of its record.
inline void AppendCsvCell(std::string& out, std::string_view field, bool first) {
    if (!first) {
        out += ',';
    }
    AppendCsvField(out, field);
}

inline void EndCsvRecord(std::string& out) {
    out += "\r\n";
}

void AppendCsvRecord(std::string& out, std::initializer_list<std::string_view> fields);

}  // namespace korvan::rectcalc
