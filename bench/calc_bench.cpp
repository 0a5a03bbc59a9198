// Each operation beside a baseline that does the same work with the C
// library's strtold and snprintf("%.15Lg") on the x87 long double. The
// calculation itself uses whichever extended backend the build selected;
// scripts/bench.sh runs a native and a software build side by side.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "numeric_text.h"
#include "rectifier.h"

namespace {

using korvan::Extended;

// Both parsers must accept each text, since ParseInputValue throws EConvertError for one it
// rejects and that would end the run. The entries reach different branches: surrounding blanks, no
// fraction, an exponent. For "2.5e-3" the digits accumulate to 25, and the exponent -3 less one
// fraction digit scales that by 10^-4, giving 0.0025.
const std::array<const char*, 8> kTexts = {"0.7", "6",      "8",     "220",
                                           "100", "2.5e-3", " 0.7 ", "12345.678901"};
// 2.385e-5 is the one value laid out in scientific notation: its decimal exponent is -4, below the
// -3 where the fixed form ends. The rest take the fixed form.
const std::array<double, 8> kValues = {2.385,         0.298125, 0.711028125,    8.46,
                                       2.19707690625, 2.385e-5, 908.5065719418, 0.340714285714286};

void BM_ParseInputValue(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* text : kTexts) {
            benchmark::DoNotOptimize(korvan::ParseInputValue(text, '.'));
        }
    }
    // One item is one conversion, so items per second compare directly with the strtold loop over
    // the same texts.
    state.SetItemsProcessed(state.iterations() * kTexts.size());
}
BENCHMARK(BM_ParseInputValue);

void BM_ParseBaselineStrtold(benchmark::State& state) {
    for (auto _ : state) {
        for (const char* text : kTexts) {
            // The null end pointer drops the position where reading stopped, so the blank after "
            // 0.7 " goes unchecked here, while ParseInputValue must reach the end of the text.
            benchmark::DoNotOptimize(std::strtold(text, nullptr));
        }
    }
    state.SetItemsProcessed(state.iterations() * kTexts.size());
}
BENCHMARK(BM_ParseBaselineStrtold);

void BM_FormatResultValue(benchmark::State& state) {
    for (auto _ : state) {
        for (double value : kValues) {
            benchmark::DoNotOptimize(korvan::FormatResultValue(Extended(value), '.'));
        }
    }
    state.SetItemsProcessed(state.iterations() * kValues.size());
}
BENCHMARK(BM_FormatResultValue);

std::string SnprintfText(long double value) {
    // The longest result is 23 characters: a sign, 15 digits, a point and an exponent such as
    // e-4932. The length snprintf returns therefore stays within the buffer.
    char buffer[48];
    const int length = std::snprintf(buffer, sizeof buffer, "%.15Lg", value);
    return std::string(buffer, static_cast<std::size_t>(length));
}

void BM_FormatBaselineSnprintf(benchmark::State& state) {
    for (auto _ : state) {
        for (double value : kValues) {
            benchmark::DoNotOptimize(SnprintfText(value));
        }
    }
    state.SetItemsProcessed(state.iterations() * kValues.size());
}
BENCHMARK(BM_FormatBaselineSnprintf);

void BM_BuildRectifierReport(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(korvan::BuildRectifierReport(
            korvan::TRectifierKind::rkThreePhaseHalfWave, "0.7", "220", "7", '.'));
    }
    // An item here is a whole report, not a single conversion.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildRectifierReport);

void BM_ComputeRectifierResults(benchmark::State& state) {
    // The numbers are ready before the loop, so no text parsing is timed.
    const korvan::TRectifierInputs inputs{0.7, 220, 7};
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            korvan::ComputeRectifierResults(korvan::TRectifierKind::rkThreePhaseHalfWave, inputs));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComputeRectifierResults);

// The same report with the C library's conversions and plain long double arithmetic.
void BM_ReportBaselineLibc(benchmark::State& state) {
    const korvan::TRectifierCoefficients& f =
        korvan::CoefficientsOf(korvan::TRectifierKind::rkThreePhaseHalfWave);
    for (auto _ : state) {
        const double drop = static_cast<double>(std::strtold("0.7", nullptr));
        const double volt = static_cast<double>(std::strtold("220", nullptr));
        const double res = static_cast<double>(std::strtold("7", nullptr));
        // The cast makes the subtraction and the product run in long double, with one rounding to
        // double at the end. Without it, 220 - 0.7 would already be rounded to double.
        const double voltage =
            static_cast<double>((static_cast<long double>(volt) - drop) * f.LoadVoltageFactor);
        const double current = static_cast<double>(static_cast<long double>(voltage) / res);
        const double power = static_cast<double>(static_cast<long double>(voltage) * current);
        const double reverse =
            static_cast<double>(static_cast<long double>(f.ReverseVoltageFactor) * volt);
        // Evaluated left to right, so factor times voltage stays in long double until current is
        // multiplied in.
        const double rating =
            static_cast<double>(static_cast<long double>(f.TransformerFactor) * voltage * current);
        // Kept in long double up to the formatting, unlike the values above, which are narrowed to
        // double.
        const long double diode =
            static_cast<long double>(f.DiodeCurrentFactor.ToDouble()) * current;
        // Built inside the loop so that the cost of creating and freeing the strings counts in
        // each iteration.
        std::array<std::string, 9> lines = {
            "****计算结果****",
            "负载电压:" + SnprintfText(voltage) + "V",
            "负载电流:" + SnprintfText(current) + "A",
            "负载功率:" + SnprintfText(power) + "W",
            std::string(f.RippleLine),
            std::string(f.PulsationLine),
            "二极管承受最大反向电压Vdr:" + SnprintfText(reverse) + "V",
            "二极管平均电流:" + SnprintfText(diode) + "A",
            "整流变压器平均计算容量Pt:" + SnprintfText(rating) + "VA"};
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReportBaselineLibc);

}  // namespace
