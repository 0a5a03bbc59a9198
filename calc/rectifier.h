// The rectifier report: three input texts of one circuit in, nine lines out.
#pragma once

#include <array>
#include <cstddef>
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
using enum TRectifierKind;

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

// Raises EInvalidOp, EZeroDivide or EOverflow at the first step that meets a fault.
TRectifierResults ComputeRectifierResults(TRectifierKind kind, const TRectifierInputs& inputs);

// Parses the texts in the order given (each rounded to double before the next
// is read), computes every result, then forms the nine UTF-8 lines. Raises the
// first error met; never returns part of a report.
TRectifierReport BuildRectifierReport(TRectifierKind kind, std::string_view diode_drop_text,
                                      std::string_view secondary_voltage_text,
                                      std::string_view load_resistance_text);

}  // namespace korvan
