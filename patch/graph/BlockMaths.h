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
