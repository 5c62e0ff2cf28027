#pragma once
// The CPU time of the calling thread, in seconds: what the benchmarks divide
// the rendered audio by, so that other load on the machine weighs less.
#include <ctime>

namespace quavir_test
{
inline double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}
} // namespace quavir_test
