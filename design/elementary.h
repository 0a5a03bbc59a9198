// Elementary functions for the design calculation, written out in double
// arithmetic so that every build gives the same bits.
//
// The C libraries the design is built against (glibc natively, musl in the
// WebAssembly module, the MinGW runtime on Windows) each compute sin, cos,
// exp, expm1 and log to within an ulp, but not to the same ulp: a figure
// that passes through a few hundred of them then differs in its last digits
// between rectcalc and the page. These versions use only +, -, *, / and
// exact operations on the representation (scaling by powers of two,
// rounding to an integer), each of which IEEE 754 defines to the bit, so
// they give one result on every target. The library is compiled without
// contraction into fused multiply-adds for the same reason.
//
// Accuracy: below one ulp over the whole range (the classic argument
// reductions and minimax polynomials on a small interval); the tests compare
// them with the C library's on millions of arguments. Sin and Cos reduce
// by pi/2 in three parts, exact for |x| < 2^19 pi/2 (about 823,000); beyond
// that they hand over to the C library, which the design never reaches
// (its angles stay within a few periods).
#pragma once

namespace korvan::design::elementary {

struct SineCosine {
    double sin;
    double cos;
};

double Sin(double x);
double Cos(double x);
// Both at once, sharing one argument reduction.
SineCosine SinCos(double x);
double Exp(double x);
// e^x - 1, accurate where x is near 0.
double Expm1(double x);
double Log(double x);

}  // namespace korvan::design::elementary
