// A text table for the terminal: columns padded to the widest cell, measured
// in terminal columns, so that Chinese labels (two columns per character)
// line up with ASCII text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvan::rectcalc {

// Terminal columns taken by a UTF-8 text: 2 for East Asian wide and
// full-width characters, 0 for combining marks, 1 for everything else
// (including each byte that is not part of a valid sequence).
//   "V" -> 1     "负载电压" -> 8     "Vdr电压" -> 7
std::size_t DisplayWidth(std::string_view text);

class TextTable {
  public:
    enum class Align { kLeft, kRight };

    explicit TextTable(std::vector<Align> columns) : align_(std::move(columns)) {}

    void AddRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

    // Two spaces between columns, no trailing blanks, "\n" after every row.
    std::string Render() const;

  private:
    std::vector<Align> align_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace korvan::rectcalc
