#pragma once
// The "allParams" distributor: keeps every value of the control list and hands
// the 182 sound values on as 19 group lists, one pack per group, each to the
// parent's unpack function of that group. The four macro values at the end are
// only stored: the macros reach the patch as its parameters.
#include "patch/shell/Subpatchers.h"

#include <array>

namespace ORV
{

class orvpatch::ORVSubpatcher_09 : public SubpatcherBase
{
public:
    static constexpr std::size_t numValues = 186;
    static constexpr int numPacks = 19;
    static constexpr int maxPackSize = 28;

    // A pack of N elements: inlet 0 is hot (stores and emits), inlets 1..N-1
    // are cold (store only); the output list is the last list it emitted.
    struct Pack
    {
        std::array<double, maxPackSize> inlets {};
        list output;
    };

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

    // Stores items 185 down to 0 of the list (those present) and emits every
    // group whose first position it holds, group 19 first.
    void allParamsIn (const list& values);
    // Runs every group again with the stored values, group 19 first.
    void resendAllGroups();

    // The hot inlets of the 19 packs (group number 1..19 for packGroup).
    void packGroup (int group, double value);
    void packGroup_01 (double value) { packGroup (1, value); }
    void packGroup_02 (double value) { packGroup (2, value); }
    void packGroup_03 (double value) { packGroup (3, value); }
    void packGroup_04 (double value) { packGroup (4, value); }
    void packGroup_05 (double value) { packGroup (5, value); }
    void packGroup_06 (double value) { packGroup (6, value); }
    void packGroup_07 (double value) { packGroup (7, value); }
    void packGroup_08 (double value) { packGroup (8, value); }
    void packGroup_09 (double value) { packGroup (9, value); }
    void packGroup_10 (double value) { packGroup (10, value); }
    void packGroup_11 (double value) { packGroup (11, value); }
    void packGroup_12 (double value) { packGroup (12, value); }
    void packGroup_13 (double value) { packGroup (13, value); }
    void packGroup_14 (double value) { packGroup (14, value); }
    void packGroup_15 (double value) { packGroup (15, value); }
    void packGroup_16 (double value) { packGroup (16, value); }
    void packGroup_17 (double value) { packGroup (17, value); }
    void packGroup_18 (double value) { packGroup (18, value); }
    void packGroup_19 (double value) { packGroup (19, value); }

    std::array<double, numValues> storedValues {};
    std::array<Pack, numPacks> packs;

    MillisecondTime currentTime = 0.0;
    std::int64_t sampleOffset = 0;
    std::int64_t sampleCounter = 0;
    std::int64_t blockSize = 0;
    Index maxBlockSize = 0;
    double sampleRate = 44100.0;
    double samplePeriod = 2.267573696e-05;

private:
    // The list a pack builds; kept with its room so an emission allocates nothing.
    list emission;
};

} // namespace ORV
