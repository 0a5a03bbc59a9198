// The rectifier report: three input texts of one circuit in, nine lines out.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "extended.h"

namespace korvan {

// The five circuits, in page order.
enum class TRectifierKind {
    rkSinglePhaseHalfWave,
    rkSinglePhaseFullWave,  // centre-tapped transformer
    rkSinglePhaseBridge,
    rkThreePhaseHalfWave,
    rkThreePhaseBridge,
};

inline constexpr std::size_t kRectifierKindCount = 5;

struct TRectifierInputs {
    double DiodeDrop = 0;         // V, forward drop of one diode
    double SecondaryVoltage = 0;  // V, transformer secondary
    double LoadResistance = 0;    // ohm
};

struct TRectifierResults {
    double LoadVoltage = 0;          // V
    double LoadCurrent = 0;          // A
    double LoadPower = 0;            // W
    double DiodeReverseVoltage = 0;  // V, peak reverse voltage of a diode
    Extended DiodeCurrent;           // A, average current of a diode; never rounded to double
    double TransformerRating = 0;    // VA, average rating of the transformer
};

struct TRectifierCoefficients {
    double LoadVoltageFactor;
    double ReverseVoltageFactor;
    Extended DiodeCurrentFactor;
    double TransformerFactor;
    std::string_view RippleLine;
    std::string_view PulsationLine;
};

// One third as the nearest double, widened unchanged (not the nearest extended).
inline constexpr double kOneThird = 1.0 / 3.0;

inline constexpr std::array<TRectifierCoefficients, kRectifierKindCount> RectifierCoefficientTable =
    {{
        // rkSinglePhaseHalfWave
        {0.45, 1.41, Extended(1.0), 3.09, "波纹系数:1.21", "脉动系数:1.57"},
        // rkSinglePhaseFullWave: the diode current is the load current itself
        {0.9, 2.83, Extended(1.0), 1.48, "波纹系数:0.67", "脉动系数:0.484"},
        // rkSinglePhaseBridge
        {0.9, 1.41, Extended(0.5), 1.32, "波纹系数:0.67", "脉动系数:0.484"},
        // rkThreePhaseHalfWave: same fixed lines as the single-phase full-wave
        {1.17, 2.45, Extended(kOneThird), 1.38, "波纹系数:0.67", "脉动系数:0.484"},
        // rkThreePhaseBridge
        {2.34, 2.45, Extended(kOneThird), 1.05, "波纹系数:0.06", "脉动系数:0.042"},
    }};
static_assert(RectifierCoefficientTable.size() ==
                  static_cast<std::size_t>(TRectifierKind::rkThreePhaseBridge) + 1,
              "one coefficient row per rectifier kind");

constexpr const TRectifierCoefficients& CoefficientsOf(TRectifierKind kind) {
    return RectifierCoefficientTable[static_cast<std::size_t>(kind)];
}

inline constexpr std::size_t kReportLineCount = 9;
using TRectifierReport = std::array<std::string, kReportLineCount>;

// Line 1 of every report.
inline constexpr std::string_view kReportHeader = "****计算结果****";

// The eight figures of a report, in the order of lines 2 to 9.
enum class TRectifierQuantity {
    rqLoadVoltage,
    rqLoadCurrent,
    rqLoadPower,
    rqRippleFactor,
    rqPulsationFactor,
    rqDiodeReverseVoltage,
    rqDiodeCurrent,
    rqTransformerRating,
};

inline constexpr std::size_t kRectifierQuantityCount = 8;

struct TRectifierQuantityInfo {
    std::string_view Label;  // ends in the ASCII colon
    std::string_view Unit;   // empty for the two dimensionless factors
};

inline constexpr std::array<TRectifierQuantityInfo, kRectifierQuantityCount>
    RectifierQuantityTable = {{
        {"负载电压:", "V"},
        {"负载电流:", "A"},
        {"负载功率:", "W"},
        {"波纹系数:", ""},
        {"脉动系数:", ""},
        {"二极管承受最大反向电压Vdr:", "V"},
        {"二极管平均电流:", "A"},
        {"整流变压器平均计算容量Pt:", "VA"},
    }};
static_assert(RectifierQuantityTable.size() ==
                  static_cast<std::size_t>(TRectifierQuantity::rqTransformerRating) + 1,
              "one row per report quantity");

// The fixed ripple and pulsation lines are a label of the table above and a
// number, so that they too can be handed out as figures.
constexpr bool FixedLinesSplitIntoLabelAndNumber() {
    for (const TRectifierCoefficients& row : RectifierCoefficientTable) {
        const std::string_view ripple =
            RectifierQuantityTable[static_cast<std::size_t>(TRectifierQuantity::rqRippleFactor)]
                .Label;
        const std::string_view pulsation =
            RectifierQuantityTable[static_cast<std::size_t>(TRectifierQuantity::rqPulsationFactor)]
                .Label;
        if (!row.RippleLine.starts_with(ripple) || row.RippleLine.size() == ripple.size() ||
            !row.PulsationLine.starts_with(pulsation) ||
            row.PulsationLine.size() == pulsation.size()) {
            return false;
        }
    }
    return true;
}
static_assert(FixedLinesSplitIntoLabelAndNumber());

// One figure: the report line is Label + Text + Unit.
struct TRectifierFigure {
    std::string_view Label;
    std::string Text;  // the value as the report prints it, with the report's decimal separator
    std::string_view Unit;
    // The computed value that Text prints, so that a machine format can print
    // it with a separator of its own; empty for the circuit's fixed ripple and
    // pulsation lines, whose Text always uses '.'.
    std::optional<Extended> Value;
};
using TRectifierFigures = std::array<TRectifierFigure, kRectifierQuantityCount>;
static_assert(kReportLineCount == kRectifierQuantityCount + 1, "a header and one line per figure");

// The report line of a figure: its label, text and unit with nothing between.
inline std::string ReportLine(const TRectifierFigure& figure) {
    std::string line;
    line.reserve(figure.Label.size() + figure.Text.size() + figure.Unit.size());
    line += figure.Label;
    line += figure.Text;
    line += figure.Unit;
    return line;
}

constexpr const TRectifierFigure& FigureOf(const TRectifierFigures& figures,
                                           TRectifierQuantity quantity) {
    return figures[static_cast<std::size_t>(quantity)];
}

// Raises EInvalidOp, EZeroDivide or EOverflow at the first step that meets a fault.
TRectifierResults ComputeRectifierResults(TRectifierKind kind, const TRectifierInputs& inputs);

// The figures of lines 2 to 9 for results already computed, the computed
// ones printed with the given decimal separator.
TRectifierFigures FormRectifierFigures(TRectifierKind kind, const TRectifierResults& results,
                                       char separator);

// The figures of lines 2 to 9 of the report that BuildRectifierReport forms
// from these same texts, with the same errors. The texts are read, and the
// computed figures printed, with the given decimal separator; the ripple and
// pulsation texts are the numbers of the circuit's fixed lines ("1.21"),
// which always print with ".".
TRectifierFigures BuildRectifierFigures(TRectifierKind kind, std::string_view diode_drop_text,
                                        std::string_view secondary_voltage_text,
                                        std::string_view load_resistance_text, char separator);

// Parses the texts in the order given (each rounded to double before the next
// is read), computes every result, then forms the nine UTF-8 lines: the
// header and one line per figure of BuildRectifierFigures. Raises the
// first error met; never returns part of a report.
TRectifierReport BuildRectifierReport(TRectifierKind kind, std::string_view diode_drop_text,
                                      std::string_view secondary_voltage_text,
                                      std::string_view load_resistance_text, char separator);

}  // namespace korvan
