#pragma once
// CPU time, in seconds: what a test bounds the cost of a piece of work by, and
// what the benchmarks divide the rendered audio by. Unlike the wall clock it
// counts only the time the work ran, so a busy machine, which makes the work
// wait for a core, barely moves it.
#include <ctime>

namespace quavir_test
{
namespace detail
{
inline double cpuSeconds (clockid_t clock)
{
    timespec now {};
    clock_gettime (clock, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}
} // namespace detail

// The calling thread's: right where the work runs on that thread alone.
inline double threadCpuSeconds() { return detail::cpuSeconds (CLOCK_THREAD_CPUTIME_ID); }

// The whole process's, every thread's together: right where the work may run
// on, or be handed to, other threads, as long as nothing else in the process
// is busy meanwhile (an audio thread, a drawing loop), which this counts too.
inline double processCpuSeconds() { return detail::cpuSeconds (CLOCK_PROCESS_CPUTIME_ID); }
} // namespace quavir_test
