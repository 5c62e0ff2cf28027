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
#include "tests/support/CpuClock.h"
#include "tests/support/FlushDenormals.h"

#include <benchmark/benchmark.h>



namespace
{
void renderWithNotes (benchmark::State& state)
{
    const double rate = 48000.0;
    const int blockSize = static_cast<int> (state.range (0));
    quavir_test::EngineRig rig (rate, blockSize);
    const int notes[] = { 48, 60, 55, 67, 72, 43, 64, 59 };
    const double notePeriod = 0.25 * rate;

    quavir_test::ScopedFlushDenormals flush;
    double samplesSinceNote = notePeriod;
    long noteCount = 0;
    const double cpuStart = quavir_test::threadCpuSeconds();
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
    const double cpuSeconds = quavir_test::threadCpuSeconds() - cpuStart;
    const double audioSeconds = static_cast<double> (state.iterations()) * blockSize / rate;
    state.counters["x_realtime"] = benchmark::Counter (cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0);
}
} // namespace

BENCHMARK (renderWithNotes)->Arg (512)->Arg (64)->Unit (benchmark::kMicrosecond)->MinTime (3.0);

BENCHMARK_MAIN();
