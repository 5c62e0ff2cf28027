#pragma once
// The morphing oscillator of the three oscillator subpatchers: phasors at the
// input frequency times two partial numbers, read through the shared cosine
// table with phase modulation, crossfaded by a smoothed morph weight.
//
// OscillatorSubpatch is the whole behaviour of one subpatcher without the
// engine: the patch's ORVSubpatcher_10, _11 and _12 put it behind the engine's
// patcher interface, and the tests drive it directly.
#include "patch/graph/GraphTypes.h"
#include "patch/graph/MessageToSignalBuffer.h"
#include "patch/graph/Monitors.h"
#include "patch/graph/SineOscillator.h"
#include "patch/graph/SlideAndPhasor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ORV
{

struct OscillatorSubpatchRow
{
    int number;                 // 10, 11 or 12
    const char* presetKey;
    int numInputs;
    int numOutputs;
    int numSignalBuffers;
    int numPhasors;             // also the number of sine oscillators
    double fundamentalPhaseModulation;   // phase-modulation gain of the fundamental (0: none)
    double fundamentalFactor;            // frequency factor of the fundamental
    int numScopes;
};

inline constexpr int numOscillatorSubpatches = 3;

inline constexpr OscillatorSubpatchRow oscillatorSubpatchTable[numOscillatorSubpatches] = {
    { 10, "patcher_obj-163", 2, 2, 6, 3, -0.7, 1.0, 0 },
    { 11, "patcher_obj-511", 3, 1, 5, 3, -0.5, 2.0, 3 },
    { 12, "patcher_obj-521", 2, 1, 4, 2, 0.0, 0.0, 0 },
};

class OscillatorSubpatch
{
public:
    static constexpr double weightSmoothing = 0.0009765625;   // 1 / 1024 per sample

    // number: 10, 11 or 12.
    explicit OscillatorSubpatch (int number);

    const OscillatorSubpatchRow& row() const { return *config; }
    int getNumInputChannels() const { return config->numInputs; }
    int getNumOutputChannels() const { return config->numOutputs; }

    // Member defaults and the shared cosine table (16,384 entries, owned by the parent).
    void initialize (const double* sinus);
    // A data-view update of the parent's table.
    void bindSineTable (const double* sinus);

    // Sizes the buffers and runs the rate set-ups. engineTime is the engine's
    // current time; events receives subpatcher 11's "setup" messages.
    void prepareToProcess (double sampleRate, int64_t maxBlockSize, bool force, double engineTime, GraphEvents* events);

    // inputs: frequency (Hz), phase modulation (cycles), and for subpatcher 11
    // the crossfade from fundamental to partials. Missing inputs read zeros,
    // missing outputs go to the subpatcher's own dummy block.
    void process (const double* const* inputs, int64_t numInputs, double* const* outputs, int64_t numOutputs,
                  int64_t n, double engineTime, GraphEvents* events);

    // The phasors and morph weights of subpatchers 10, 11 and 12 (in that
    // order) for their next blocks of n samples at these frequency blocks, in
    // one loop: three short chains side by side instead of one after the
    // other. Each subpatcher keeps a mark that its next `process` with the
    // same frequency block and length consumes instead of running its own;
    // any other call runs them itself, as alone. Call it only right before
    // those three calls, with nothing in between that sends a morph list or
    // writes the frequency blocks. Does nothing (every process then runs on
    // its own) unless all three are there, in that order, prepared for n.
    static void runRecursionsTogether (OscillatorSubpatch* tenth, const double* tenthFrequency,
                                       OscillatorSubpatch* eleventh, const double* eleventhFrequency,
                                       OscillatorSubpatch* twelfth, const double* twelfthFrequency, int64_t n);

    void setCurrentTime (double time, double engineTime);

    // [even partial number, odd partial number, weight of the odd one]; a
    // shorter list changes only the items it has.
    void morphListIn (const double* items, size_t count);

    int64_t getPreparedBlockSize() const { return (int64_t) maxBlockSize; }
    double getPreparedSampleRate() const { return sampleRate; }

    // State, as the parent and the tests see it.
    int64_t blockSize = 0;
    uint64_t maxBlockSize = 0;
    double sampleRate = 44100.0;
    double samplePeriod = 1.0 / 44100.0;
    double currentTime = 0.0;
    int64_t sampleOffset = 0;
    int64_t sampleCounter = 0;
    bool buffersAllocated = false;

    double evenPartial = 0.0;
    double oddPartial = 0.0;
    MessageToSignalBuffer weight { 0.0 };
    double smoothedWeight = 0.0;
    bool setupDone = false;

    std::array<Phasor, 3> phasors {};
    std::array<SineOscillator, 3> oscillators {};
    std::array<ScopeMonitor, 3> scopes {};

    const double* dummyOutput() const { return dummyBuffer.data(); }

private:
    void resizeBuffers (int64_t newSize);
    // Where the fundamental's phasor takes its frequency from: none (subpatcher
    // 12), the input (10), the input times the row's factor (11).
    enum class Fundamental { none, input, scaled };
    // The serial recursions in one loop: the fundamental's phasor into a, the
    // odd and the even partial's phasors at the frequency f times the partial
    // numbers, and the morph weight, read and smoothed in s.
    template <Fundamental fundamental>
    void runRecursions (const double* f, double* a, double* odd, double* even, double* s, int64_t n);
    // The samples the block's buffers hold of an n-sample block.
    int64_t preparedLength (int64_t n) const;
    // The odd and the even partial's oscillators (from `first` on), each phase-modulated by p, in place.
    void runPartialOscillators (int first, const double* p, double* odd, double* even, int64_t n);
    GraphTime timeRecord() const;

    const OscillatorSubpatchRow* config;
    std::vector<std::vector<double>> signals;
    std::vector<double> zeroBuffer;
    std::vector<double> dummyBuffer;

    // Left by runRecursionsTogether: the frequency block and length whose
    // phases and weights already are in the signal buffers.
    const double* recursionsDoneFor = nullptr;
    int64_t recursionsDoneLength = 0;
};

} // namespace ORV
