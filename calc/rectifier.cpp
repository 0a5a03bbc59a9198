/*
 * Turns three typed texts into the figures and lines of one circuit's report, in three stages:
 * parse, compute, print. BuildRectifierReport relies on BuildRectifierFigures, which parses the
 * inputs and passes the computed results to FormRectifierFigures. Coefficients and labels come
 * from constant tables indexed by enum value, so enum order and row order must agree. No state is
 * kept between calls.
 */
#include "rectifier.h"

#include "numeric_text.h"

namespace korvan {

// The order matters, because current needs the voltage, and power, rating and diode current need
// the current. For the single-phase half-wave circuit with drop 1, secondary 101 and load 10:
// voltage 0.45 * 100 = 45, current 4.5, power 202.5, reverse voltage 1.41 * 101 = 142.41, rating
// 3.09 * 45 * 4.5 = 625.725.
TRectifierResults ComputeRectifierResults(TRectifierKind kind, const TRectifierInputs& inputs) {
    const TRectifierCoefficients& factors = CoefficientsOf(kind);
    TRectifierResults results;

    // The difference stays extended; only the product is rounded to double.
    const Extended net_voltage = Extended::Subtract(inputs.SecondaryVoltage, inputs.DiodeDrop);
    results.LoadVoltage = Extended::Multiply(net_voltage, factors.LoadVoltageFactor).ToDouble();
    // Divides the voltage already rounded to double, so the current agrees with the stored
    // LoadVoltage. A zero resistance raises here, before any later result is formed.
    results.LoadCurrent = Extended::Divide(results.LoadVoltage, inputs.LoadResistance).ToDouble();
    results.LoadPower = Extended::Multiply(results.LoadVoltage, results.LoadCurrent).ToDouble();
    // Uses the full secondary voltage, without subtracting the diode drop.
    results.DiodeReverseVoltage =
        Extended::Multiply(factors.ReverseVoltageFactor, inputs.SecondaryVoltage).ToDouble();
    // Formed from the extended product, not from the rounded load power.
    const Extended rating_voltage =
        Extended::Multiply(factors.TransformerFactor, results.LoadVoltage);
    results.TransformerRating = Extended::Multiply(rating_voltage, results.LoadCurrent).ToDouble();
    results.DiodeCurrent = Extended::Multiply(factors.DiodeCurrentFactor, results.LoadCurrent);
    return results;
}

namespace {

double ParseToDouble(std::string_view text, char separator) {
    return ParseInputValue(text, separator).ToDouble();
}

TRectifierFigure ComputedFigure(TRectifierQuantity quantity, Extended value, char separator) {
    const TRectifierQuantityInfo& info = RectifierQuantityTable[static_cast<std::size_t>(quantity)];
    return {info.Label, FormatResultValue(value, separator), info.Unit, value};
}

// Cuts the label off by its length in bytes, so "波纹系数:1.21" leaves "1.21". The header's
// static_assert guarantees that the line starts with this label and has something after it.
TRectifierFigure FixedFigure(TRectifierQuantity quantity, std::string_view line) {
    const TRectifierQuantityInfo& info = RectifierQuantityTable[static_cast<std::size_t>(quantity)];
    return {info.Label, std::string(line.substr(info.Label.size())), info.Unit, std::nullopt};
}

}  // namespace

TRectifierFigures BuildRectifierFigures(TRectifierKind kind, std::string_view diode_drop_text,
                                        std::string_view secondary_voltage_text,
                                        std::string_view load_resistance_text, char separator) {
    TRectifierInputs inputs;
    // With several bad texts, this order decides which one the error quotes.
    inputs.DiodeDrop = ParseToDouble(diode_drop_text, separator);
    inputs.SecondaryVoltage = ParseToDouble(secondary_voltage_text, separator);
    inputs.LoadResistance = ParseToDouble(load_resistance_text, separator);

    // Every result exists before the first text is formed.
    return FormRectifierFigures(kind, ComputeRectifierResults(kind, inputs), separator);
}

TRectifierFigures FormRectifierFigures(TRectifierKind kind, const TRectifierResults& results,
                                       char separator) {
    const TRectifierCoefficients& factors = CoefficientsOf(kind);
    // Entries must follow TRectifierQuantity, since FigureOf finds a figure by its position.
    return {
        ComputedFigure(TRectifierQuantity::rqLoadVoltage, results.LoadVoltage, separator),
        ComputedFigure(TRectifierQuantity::rqLoadCurrent, results.LoadCurrent, separator),
        ComputedFigure(TRectifierQuantity::rqLoadPower, results.LoadPower, separator),
        FixedFigure(TRectifierQuantity::rqRippleFactor, factors.RippleLine),
        FixedFigure(TRectifierQuantity::rqPulsationFactor, factors.PulsationLine),
        ComputedFigure(TRectifierQuantity::rqDiodeReverseVoltage, results.DiodeReverseVoltage,
                       separator),
        ComputedFigure(TRectifierQuantity::rqDiodeCurrent, results.DiodeCurrent, separator),
        ComputedFigure(TRectifierQuantity::rqTransformerRating, results.TransformerRating,
                       separator),
    };
}

TRectifierReport BuildRectifierReport(TRectifierKind kind, std::string_view diode_drop_text,
                                      std::string_view secondary_voltage_text,
                                      std::string_view load_resistance_text, char separator) {
    const TRectifierFigures figures = BuildRectifierFigures(
        kind, diode_drop_text, secondary_voltage_text, load_resistance_text, separator);
    TRectifierReport report;
    report[0] = kReportHeader;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        // The header takes slot 0, so figure 0, the load voltage, lands in report[1].
        report[i + 1] = ReportLine(figures[i]);
    }
    return report;
}

}  // namespace korvan
