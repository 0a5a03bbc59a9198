// One design solve per circuit with typical values: 12 V, 50 Hz, drop 0.7 V,
// diode slope 0.02 ohm, winding 0.3 ohm, 2200 uF, 47 ohm. The goal is a
// median of 20 us per solve or less; run with
//   design_bench --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// for medians. Also: the resistive load, no resistance (the capacitor
// clamped to the source), sizing a capacitor, the designs for a load voltage
// target (with a capacitor, and with a ripple target) and a waveform of 1000
// points.
#include <benchmark/benchmark.h>

#include <vector>

#include "design.h"

namespace {

using korvan::design::Circuit;
using korvan::design::Inputs;

Inputs Typical(Circuit circuit) {
    Inputs in;
    in.circuit = circuit;
    in.volt = 12;
    in.freq = 50;
    in.drop = 0.7;
    in.diode_resistance = 0.02;
    in.winding_resistance = 0.3;
    in.cap = 2200e-6;
    in.res = 47;
    return in;
}

void Solve(benchmark::State& state, Inputs in) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(korvan::design::Solve(in));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Solve(benchmark::State& state) {
    Solve(state, Typical(korvan::design::kCircuits[static_cast<std::size_t>(state.range(0))]));
}
BENCHMARK(BM_Solve)->DenseRange(0, 4)->ArgName("circuit");

void BM_SolveResistiveLoad(benchmark::State& state) {
    Inputs in = Typical(korvan::design::kCircuits[static_cast<std::size_t>(state.range(0))]);
    in.cap = 0;
    Solve(state, in);
}
BENCHMARK(BM_SolveResistiveLoad)->DenseRange(0, 4)->ArgName("circuit");

void BM_SolveNoResistance(benchmark::State& state) {
    Inputs in = Typical(korvan::design::kCircuits[static_cast<std::size_t>(state.range(0))]);
    in.diode_resistance = 0;
    in.winding_resistance = 0;
    Solve(state, in);
}
BENCHMARK(BM_SolveNoResistance)->DenseRange(0, 4)->ArgName("circuit");

void BM_SizeCapacitor(benchmark::State& state) {
    const Inputs in = Typical(Circuit::bridge);
    for (auto _ : state) {
        benchmark::DoNotOptimize(korvan::design::SizeCapacitor(in, 0.5));
    }
}
BENCHMARK(BM_SizeCapacitor);

// A load voltage target with a fixed capacitor: the secondary voltage found.
void BM_DesignTargetVoltage(benchmark::State& state) {
    korvan::design::Request q;
    q.circuit = Circuit::bridge;
    q.target_voltage = 15;
    q.drop = 0.7;
    q.diode_resistance = 0.02;
    q.winding_resistance = 0.3;
    q.cap = 2200e-6;
    q.res = 47;
    for (auto _ : state) {
        benchmark::DoNotOptimize(korvan::design::Design(q));
    }
}
BENCHMARK(BM_DesignTargetVoltage);

// A load voltage target with a ripple target: both the secondary voltage and
// the capacitor found (here 570 F, res x cap x freq = 3.7e6).
void BM_DesignTargetVoltageAndRipple(benchmark::State& state) {
    korvan::design::Request q;
    q.circuit = Circuit::half_wave;
    q.target_voltage = 40;
    q.ripple = 10e-6;
    q.drop = 0;
    q.winding_resistance = 0.3;
    q.res = 128;
    for (auto _ : state) {
        benchmark::DoNotOptimize(korvan::design::Design(q));
    }
}
BENCHMARK(BM_DesignTargetVoltageAndRipple);

void BM_Waveform1000(benchmark::State& state) {
    const Inputs in = Typical(Circuit::three_phase_bridge);
    std::vector<korvan::design::WaveformPoint> points(1000);
    for (auto _ : state) {
        korvan::design::SampleWaveform(in, points);
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_Waveform1000);

}  // namespace
