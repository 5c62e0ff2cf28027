// How much faster than real time one instance renders: the patch in the
// engine, driven as the processor drives it (a note-on with its "allParams"
// list every 250 ms, the outgoing events drained after each block), with
// denormals flushed as the processor does for every block.
//
// The counter "x_realtime" is seconds of audio rendered per second of
// processing on one core (the thread's CPU time), a plain number: 50 means
// fifty times faster than real time. Run it on a quiet core, e.g.
//   taskset -c 3 build/tests/bench/quavir_render_bench
#include "EngineRig.h"

#include <benchmark/benchmark.h>

#include <ctime>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace
{
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + 1.0e-9 * static_cast<double> (now.tv_nsec);
}

struct FlushDenormals
{
#if defined(__SSE__) || defined(__x86_64__)
    FlushDenormals() : saved (_mm_getcsr()) { _mm_setcsr (saved | 0x8040); } // flush to zero, denormals are zero
    ~FlushDenormals() { _mm_setcsr (saved); }
    unsigned int saved;
#endif
};

void renderWithNotes (benchmark::State& state)
{
    const double rate = 48000.0;
    const int blockSize = static_cast<int> (state.range (0));
    quavir_test::EngineRig rig (rate, blockSize);
    const int notes[] = { 48, 60, 55, 67, 72, 43, 64, 59 };
    const double notePeriod = 0.25 * rate;

    FlushDenormals flush;
    double samplesSinceNote = notePeriod;
    long noteCount = 0;
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state)
    {
        if (samplesSinceNote >= notePeriod)
        {
            samplesSinceNote -= notePeriod;
            rig.noteOn (notes[noteCount % 8], 50 + static_cast<int> (noteCount % 70));
            rig.postAllParams();
            ++noteCount;
        }
        rig.process();
        rig.drain();
        benchmark::DoNotOptimize (rig.left.data());
        samplesSinceNote += blockSize;
    }
    const double cpuSeconds = threadCpuSeconds() - cpuStart;
    const double audioSeconds = static_cast<double> (state.iterations()) * blockSize / rate;
    state.counters["x_realtime"] = benchmark::Counter (cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0);
}
} // namespace

BENCHMARK (renderWithNotes)->Arg (512)->Arg (64)->Unit (benchmark::kMicrosecond)->MinTime (3.0);

BENCHMARK_MAIN();
