// What the sizing (sizing.cpp) gives the request layer (request.cpp) beyond
// design.h: the sized design together with its solution, so that Design does
// not solve it again.
#pragma once

#include <optional>

#include "design.h"

namespace korvan::design::detail {

// A design and its solution.
struct Sized {
    Inputs inputs;
    Solution solution;
};

// Throws out_of_range for `field` unless value is finite and above 0:
// "must be greater than 0, not -1".
void CheckTarget(double value, Field field);

// SizeSecondaryVoltage, with the solution of the design found.
Sized SizeVoltage(const Inputs& inputs, double target, std::optional<double> ripple);

// The secondary voltage for `target` with the capacitor of `in`, searched
// from `guess` (0: from the lowest voltage that could give it), or the
// refusal of the target with the range of load voltages the supported
// volts give.
Sized VoltageFor(const Inputs& in, double target, double guess);

}  // namespace korvan::design::detail
