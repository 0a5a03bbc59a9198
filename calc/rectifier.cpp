#include "rectifier.h"

#include "numeric_text.h"

namespace korvan {

TRectifierResults ComputeRectifierResults(TRectifierKind kind, const TRectifierInputs& inputs) {
    const TRectifierCoefficients& factors = CoefficientsOf(kind);
    TRectifierResults results;

    // The difference stays extended; only the product is rounded to double.
    const Extended net_voltage = Extended::Subtract(inputs.SecondaryVoltage, inputs.DiodeDrop);
    results.LoadVoltage = Extended::Multiply(net_voltage, factors.LoadVoltageFactor).ToDouble();
    results.LoadCurrent = Extended::Divide(results.LoadVoltage, inputs.LoadResistance).ToDouble();
    results.LoadPower = Extended::Multiply(results.LoadVoltage, results.LoadCurrent).ToDouble();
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

double ParseToDouble(std::string_view text) {
    return ParseInputValue(text).ToDouble();
}

TRectifierFigure ComputedFigure(TRectifierQuantity quantity, Extended value) {
    const TRectifierQuantityInfo& info = RectifierQuantityTable[static_cast<std::size_t>(quantity)];
    return {info.Label, FormatResultValue(value), info.Unit};
}

TRectifierFigure FixedFigure(TRectifierQuantity quantity, std::string_view line) {
    const TRectifierQuantityInfo& info = RectifierQuantityTable[static_cast<std::size_t>(quantity)];
    return {info.Label, std::string(line.substr(info.Label.size())), info.Unit};
}

}  // namespace

TRectifierFigures BuildRectifierFigures(TRectifierKind kind, std::string_view diode_drop_text,
                                        std::string_view secondary_voltage_text,
                                        std::string_view load_resistance_text) {
    TRectifierInputs inputs;
    inputs.DiodeDrop = ParseToDouble(diode_drop_text);
    inputs.SecondaryVoltage = ParseToDouble(secondary_voltage_text);
    inputs.LoadResistance = ParseToDouble(load_resistance_text);

    // Every result exists before the first text is formed.
    const TRectifierResults results = ComputeRectifierResults(kind, inputs);
    const TRectifierCoefficients& factors = CoefficientsOf(kind);
    return {
        ComputedFigure(rqLoadVoltage, results.LoadVoltage),
        ComputedFigure(rqLoadCurrent, results.LoadCurrent),
        ComputedFigure(rqLoadPower, results.LoadPower),
        FixedFigure(rqRippleFactor, factors.RippleLine),
        FixedFigure(rqPulsationFactor, factors.PulsationLine),
        ComputedFigure(rqDiodeReverseVoltage, results.DiodeReverseVoltage),
        ComputedFigure(rqDiodeCurrent, results.DiodeCurrent),
        ComputedFigure(rqTransformerRating, results.TransformerRating),
    };
}

TRectifierReport BuildRectifierReport(TRectifierKind kind, std::string_view diode_drop_text,
                                      std::string_view secondary_voltage_text,
                                      std::string_view load_resistance_text) {
    const TRectifierFigures figures =
        BuildRectifierFigures(kind, diode_drop_text, secondary_voltage_text, load_resistance_text);
    TRectifierReport report;
    report[0] = kReportHeader;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        report[i + 1] = ReportLine(figures[i]);
    }
    return report;
}

}  // namespace korvan
