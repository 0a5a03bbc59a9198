// Seeded random numbers for the design tests, so that every failure is
// reproducible from its seed.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace korvan::design::test_support {

class Random {
  public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    // Uniform in [0, 1), from the top 53 bits.
    double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    // Uniform in the logarithm between lo and hi (> 0).
    double LogUniform(double lo, double hi) { return lo * std::pow(hi / lo, Uniform()); }

  private:
    std::mt19937_64 engine_;
};

}  // namespace korvan::design::test_support
