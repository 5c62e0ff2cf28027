#pragma once
// Flushes denormals to zero for a scope, as the processor does for every
// block: renders that stand in for the plug-in's must run in the same mode.
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace quavir_test
{
struct ScopedFlushDenormals
{
#if defined(__SSE__) || defined(__x86_64__)
    ScopedFlushDenormals() : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040); } // flush to zero, denormals are zero
    ~ScopedFlushDenormals() { _mm_setcsr (saved); }
    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;
    unsigned int saved;
#endif
};
} // namespace quavir_test
