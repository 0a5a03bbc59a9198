// How every mode of rectcalc shows one computed report: as a message for a
// person, as the fields of a CSV record, and (through the batch library) as
// JSON. The machine formats are the same whatever the mode:
//   CSV   one record per report: the figures in the columns of kCsvFigureColumns,
//         numbers with ".", then "error": empty, or "CLASS: text" with the
//         figures left empty;
//   JSON  the batch answer's members, see batch::AppendJsonAnswerMembers.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "csv_writer.h"
#include "outcome.h"
#include "rectifier.h"

namespace korvan::rectcalc {

// The names a mode gives the inputs in its messages: the arguments of the
// report and of compare, the options of sweep.
using InputNames = std::array<std::string_view, batch::kInputCount>;
inline constexpr InputNames kArgumentNames = {"DROP", "VOLT", "RES"};
inline constexpr InputNames kOptionNames = {"--drop", "--volt", "--res"};

// The CSV columns of the inputs and of the figures, each with its unit.
inline constexpr std::array<std::string_view, batch::kInputCount> kCsvInputColumns = {
    "drop_V", "volt_V", "res_ohm"};
inline constexpr std::array<std::string_view, kRectifierQuantityCount> kCsvFigureColumns = {
    "load_voltage_V",   "load_current_A",          "load_power_W",    "ripple_factor",
    "pulsation_factor", "diode_reverse_voltage_V", "diode_current_A", "transformer_rating_VA",
};

// The error of a failed report as a person reads it, the rejected input
// named first:
//   "RES: 'abc' is not a valid floating point value"
//   "Floating point division by zero"
std::string ErrorText(const batch::ReportOutcome& outcome, const InputNames& names);

// Appends the figure columns and the error column of kCsvFigureColumns'
// header to a record.
void AppendCsvFigureHeader(CsvRecord& record);

// Appends the figures of a report (printed with figure_separator) and its
// error field to a record.
void AppendCsvOutcome(CsvRecord& record, const batch::ReportOutcome& outcome, char figure_separator,
                      const InputNames& names);

}  // namespace korvan::rectcalc
