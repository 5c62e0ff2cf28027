#include "patch/mapping/ORVSubpatcher_09.h"

namespace ORV
{

void orvpatch::ORVSubpatcher_09::initialize()
{
    storedValues.fill (0.0);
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
    const std::size_t count = values.length < numValues ? values.length : numValues;
    for (std::size_t i = count; i-- > 0;)
        storedValues[i] = values.items[i];
}

void orvpatch::ORVSubpatcher_09::resendAllGroups()
{
    // No group chain yet: the stored values stay as they are.
}

} // namespace ORV
