#pragma once
// The "allParams" distributor: keeps every value of the control list. The
// group chains that take the stored values apart grow from here.
#include "patch/shell/Subpatchers.h"

#include <array>

namespace ORV
{

class orvpatch::ORVSubpatcher_09 : public SubpatcherBase
{
public:
    static constexpr std::size_t numValues = 186;

    ORVSubpatcher_09() = default;

    void initialize() override;
    Index getNumInputChannels() const override { return 0; }
    Index getNumOutputChannels() const override { return 0; }
    void prepareToProcess (double sampleRate, Index maxBlockSize, bool force) override;
    void process (const SampleValue* const* inputs, Index numInputs, SampleValue* const* outputs, Index numOutputs,
                  Index frameCount) override;
    Index getPreparedBlockSize() const override { return maxBlockSize; }
    double getPreparedSampleRate() const override { return sampleRate; }

    void setCurrentTime (MillisecondTime time) override;

    // Stores items 0..185 of the list (fewer when it is shorter; items past
    // 185 are ignored).
    void allParamsIn (const list& values);
    // Runs every group again with the stored values.
    void resendAllGroups();

    std::array<double, numValues> storedValues {};

    MillisecondTime currentTime = 0.0;
    std::int64_t sampleOffset = 0;
    std::int64_t sampleCounter = 0;
    std::int64_t blockSize = 0;
    Index maxBlockSize = 0;
    double sampleRate = 44100.0;
    double samplePeriod = 2.267573696e-05;
};

} // namespace ORV
