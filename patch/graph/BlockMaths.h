#pragma once
// atan, exp and cos over whole blocks, in SIMD lanes at the widest width the
// machine offers (chosen when the library is first used, from SSE2 to AVX-512).
//
// They are not the C library's functions: the vectorised polynomials are
// within 3 ulp (atan, cos) and 1 ulp (exp) of the exact result, and the last
// bits may differ between SIMD widths where a width fuses multiply-adds.
// Inputs outside the polynomials' range (exp beyond +-700, cos beyond +-39000,
// anything not finite) take the C library's function, so overflow, underflow,
// infinities and NaNs come out exactly as they always did.
//
// The test of the whole patch against the C library's functions switches them
// in with useLibraryMaths (true); nothing else does.
#include <cstdint>

namespace ORV
{

void blockAtan (const double* in, double* out, int64_t n);
void blockExp (const double* in, double* out, int64_t n);
void blockCos (const double* in, double* out, int64_t n);

// out[k] = exp (r * (ns + k)) for k < count, ns a whole number from 0 up to
// 2^52 (so that every ns + k is exact): a curve segment's exponentials, whose
// exponents step by r. Most are products of two exponentials, exp (r * B) *
// exp (r * j) with B + j = ns + k, and each result is within (4 + |x|) * 2^-52,
// relative, of the C library's exp (x) for x = r * (ns + k) as rounded:
//  - an ulp (2^-52 relative) for each of the two vectorised exponentials, half
//    an ulp for their product, and an ulp for the C library's own;
//  - r * B and r * j, rounded apart, add up to within (|r * B| + |r * j|) *
//    2^-53 = |x| * 2^-53 of the exact r * (ns + k), as x is rounded to within
//    |x| * 2^-53 of it: the exponents may differ by |x| * 2^-52, which exp
//    turns into the same relative difference.
// Only exponents within +-700 take that way, where the results stay far from
// overflow and from the subnormals; the rest, and NaN or infinite r, are
// blockExp's results for the same exponents (the C library's beyond +-700).
void blockExpProgression (double* out, int64_t count, double r, double ns);

// Chooses the SIMD width now (it is otherwise chosen on the first call, which
// may be on the audio thread).
void prepareBlockMaths();

// The C library's atan and exp sample by sample instead, process-wide: the
// reference the vectorised functions are measured against.
void useLibraryMaths (bool useLibrary);
bool usesLibraryMaths();

// Names of the SIMD widths this machine can run (the best first), and a way to
// run the functions at one of them (index into that list; -1 restores the
// automatic choice). For the tests that check every width.
int numBlockMathsTargets();
const char* blockMathsTargetName (int index);
void forceBlockMathsTarget (int index);

} // namespace ORV
