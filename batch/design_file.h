// A design file's text read into the inputs it gives, as the design window
// and the page open one: one JSON object with a kind, each input a number
// or a text, the inputs together as rectcalc takes them, and the members of
// other names named, not read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "design.h"

namespace korvan::batch {

// At most this many members of other names are named.
inline constexpr std::size_t kMaxUnknownMembers = 64;

struct DesignFileContents {
    design::Circuit circuit = design::Circuit::bridge;
    // The inputs given, in the order of the fields, each with its text: a
    // string's text, or a number as it is written ("1e3" stays "1e3").
    std::vector<std::pair<design::Field, std::string>> texts;
    // The members of other names, in the order they are written.
    std::vector<std::string> unknown;
};

// The design of a file's text (without a byte order mark), or why it holds
// none, in rectcalc's words: "not a valid JSON text", "expected a JSON
// object", a member given twice, a missing or unknown kind, an input that
// is no number or text, or the choices rectcalc refuses.
std::variant<DesignFileContents, std::string> ReadDesignFile(std::string_view text);

}  // namespace korvan::batch
