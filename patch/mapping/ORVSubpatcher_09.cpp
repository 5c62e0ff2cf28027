#include "patch/mapping/ORVSubpatcher_09.h"

#include "patch/mapping/GroupTables.h"

namespace ORV
{

void orvpatch::ORVSubpatcher_09::initialize()
{
    storedValues.fill (0.0);
    for (auto& pack : packs)
    {
        pack.inlets.fill (0.0);
        pack.output.reserveValues (maxPackSize, true);
    }
    emission.reserveValues (maxPackSize, true);
    currentTime = 0.0;
    sampleOffset = 0;
    sampleCounter = 0;
    blockSize = 0;
    maxBlockSize = 0;
    sampleRate = 44100.0;
    samplePeriod = 2.267573696e-05;
}

void orvpatch::ORVSubpatcher_09::prepareToProcess (double newSampleRate, Index newMaxBlockSize, bool)
{
    // A NaN rate counts as a change, like every comparison with NaN.
    if (! (newSampleRate == sampleRate) || newMaxBlockSize != maxBlockSize)
    {
        blockSize = newMaxBlockSize;
        maxBlockSize = newMaxBlockSize;
        sampleRate = newSampleRate;
        samplePeriod = 1.0 / newSampleRate;
    }
}

void orvpatch::ORVSubpatcher_09::process (const SampleValue* const*, Index, SampleValue* const*, Index,
                                          Index frameCount)
{
    blockSize = frameCount;
    setCurrentTime (engineTime());
    sampleCounter += blockSize;
}

void orvpatch::ORVSubpatcher_09::setCurrentTime (MillisecondTime time)
{
    currentTime = time;
    sampleOffset = sampleOffsetFor (time, engineTime(), sampleRate, blockSize);
}

void orvpatch::ORVSubpatcher_09::allParamsIn (const list& values)
{
    // From the last position down, so every group is emitted after all its
    // present items are stored, and the groups go out from 19 down to 01.
    const std::size_t count = values.length < numValues ? values.length : numValues;
    for (std::size_t i = count; i-- > 0;)
    {
        const double item = values.items[i];
        storedValues[i] = item;

        const int group = positionGroups.group[i];
        if (group < 0)
            continue; // the macro values are stored only

        const int k = static_cast<int> (i) - groupSpans[group].first;
        if (k == 0)
            packGroup (group + 1, item);
        else
            packs[static_cast<std::size_t> (group)].inlets[static_cast<std::size_t> (k)] = item;
    }
}

void orvpatch::ORVSubpatcher_09::resendAllGroups()
{
    for (int group = numPacks; group >= 1; --group)
    {
        const GroupSpan span = groupSpans[group - 1];
        Pack& pack = packs[static_cast<std::size_t> (group - 1)];
        for (int k = 1; k < span.count; ++k)
            pack.inlets[static_cast<std::size_t> (k)] = storedValues[static_cast<std::size_t> (span.first + k)];
        packGroup (group, storedValues[static_cast<std::size_t> (span.first)]);
    }
}

void orvpatch::ORVSubpatcher_09::packGroup (int group, double value)
{
    if (group < 1 || group > numPacks)
        return;
    const GroupSpan span = groupSpans[group - 1];
    Pack& pack = packs[static_cast<std::size_t> (group - 1)];

    pack.inlets[0] = value;
    emission.length = 0;
    for (int k = 0; k < span.count; ++k)
        emission.append (pack.inlets[static_cast<std::size_t> (k)]);
    assignFrom (pack.output, emission);

    orvpatch* parent = parentPatcher();
    if (parent == nullptr)
        return;

    parent->setCurrentTime (currentTime);
    assignFrom (parent->groupLists[static_cast<std::size_t> (group - 1)], emission);
    if (group == 18)
        parent->messageBoxOutput (message_1440, emission);
    parent->unpackGroup (group, emission);
}

} // namespace ORV
