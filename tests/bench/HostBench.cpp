// What a host pays when the plug-in asks it to read its values back: JUCE's own
// VST3 host, like many, reads every parameter the controller lists, the MIDI
// controllers' too (over two thousand), whenever a state call ends with the
// macros a pad move shifted still to be shown. Measured against the same call
// with nothing to show.
//   build/tests/bench/quavir_host_bench
#include "PluginHost.h"

#include <benchmark/benchmark.h>

namespace
{
// Loaded in main, and let go there before the framework shuts down.
std::unique_ptr<juce::AudioPluginInstance> loaded;

juce::AudioPluginInstance& plugin() { return *loaded; }

void stateCall (benchmark::State& state, bool afterAPadMove)
{
    auto& instance = plugin();
    auto* matterX = quavirhost::findParameter (instance, "MatterX");
    state.counters["parameters read back"] = (double) instance.getParameters().size();
    float x = 0.25f;
    for (auto _ : state)
    {
        if (afterAPadMove)
        {
            state.PauseTiming();
            x = x == 0.25f ? 0.75f : 0.25f;
            matterX->setValue (x); // the macros move inside the write
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize (quavirhost::saveState (instance));
    }
}

void BM_StateCallWithNothingToShow (benchmark::State& state) { stateCall (state, false); }
void BM_StateCallThatAsksTheHostToReadEveryValueBack (benchmark::State& state) { stateCall (state, true); }
} // namespace

BENCHMARK (BM_StateCallWithNothingToShow)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_StateCallThatAsksTheHostToReadEveryValueBack)->Unit (benchmark::kMicrosecond);
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::String error;
    loaded = quavirhost::loadVst3 (juce::File (QUAVIR_VST3_BUNDLE), 48000.0, 512, error).instance;
    if (loaded == nullptr)
    {
        std::cerr << error << std::endl;
        return 1;
    }

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    loaded.reset();
    return 0;
}
