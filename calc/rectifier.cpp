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

std::string ValueLine(std::string_view label, Extended value, std::string_view unit) {
    std::string line;
    line.reserve(label.size() + 24 + unit.size());
    line += label;
    line += FormatResultValue(value);
    line += unit;
    return line;
}

double ParseToDouble(std::string_view text) {
    return ParseInputValue(text).ToDouble();
}

}  // namespace

TRectifierReport BuildRectifierReport(TRectifierKind kind, std::string_view diode_drop_text,
                                      std::string_view secondary_voltage_text,
                                      std::string_view load_resistance_text) {
    TRectifierInputs inputs;
    inputs.DiodeDrop = ParseToDouble(diode_drop_text);
    inputs.SecondaryVoltage = ParseToDouble(secondary_voltage_text);
    inputs.LoadResistance = ParseToDouble(load_resistance_text);

    const TRectifierResults results = ComputeRectifierResults(kind, inputs);
    const TRectifierCoefficients& factors = CoefficientsOf(kind);
    return {
        std::string("****计算结果****"),
        ValueLine("负载电压:", results.LoadVoltage, "V"),
        ValueLine("负载电流:", results.LoadCurrent, "A"),
        ValueLine("负载功率:", results.LoadPower, "W"),
        std::string(factors.RippleLine),
        std::string(factors.PulsationLine),
        ValueLine("二极管承受最大反向电压Vdr:", results.DiodeReverseVoltage, "V"),
        ValueLine("二极管平均电流:", results.DiodeCurrent, "A"),
        ValueLine("整流变压器平均计算容量Pt:", results.TransformerRating, "VA"),
    };
}

}  // namespace korvan
