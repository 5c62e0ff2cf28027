// Time keeping and transport: every entry point first places itself in time,
// so that message-rate objects can act at the exact sample of their event.
#include "patch/shell/Subpatchers.h"
#include "patch/mapping/ORVSubpatcher_09.h"

#include <cmath>

namespace ORV
{

namespace
{
    // The largest sample index a transport lookup returns; far beyond any block.
    constexpr double maxTransportIndex = 4611686018427387904.0; // 2^62
} // namespace

GraphTime orvpatch::graphTime() const
{
    GraphTime t;
    t.sampleRate = sampleRate;
    t.samplePeriod = samplePeriod;
    t.currentTime = currentTime;
    t.sampleCounter = sampleCounter;
    t.sampleOffset = sampleOffset;
    t.blockSize = blockSize;
    return t;
}

void orvpatch::setCurrentTime (MillisecondTime time)
{
    currentTime = time;
    const EngineInterface* engine = getLinkedEngine();
    sampleOffset = sampleOffsetFor (time, engine == nullptr ? 0.0 : engine->getCurrentTime(), sampleRate, blockSize);
}

std::uint64_t orvpatch::transportSampleIndex (MillisecondTime time) const
{
    const EngineInterface* engine = getLinkedEngine();
    const double now = engine == nullptr ? 0.0 : engine->getCurrentTime();
    double delta = time - now;
    if (! (delta > 0.0))
        delta = 0.0; // also a NaN
    double index = std::trunc (delta * sampleRate * 0.001);
    if (! (index >= 0.0))
        index = 0.0;
    if (index > maxTransportIndex)
        index = maxTransportIndex;
    return static_cast<std::uint64_t> (index);
}

double orvpatch::transportTempoAt (MillisecondTime time) const
{
    const std::uint64_t i = transportSampleIndex (time);
    if (transportTempoSignal != nullptr && blockSize > 0 && i < static_cast<std::uint64_t> (blockSize))
        return transportTempoSignal[i];
    return transportTempo;
}

double orvpatch::transportStateAt (MillisecondTime time) const
{
    const std::uint64_t i = transportSampleIndex (time);
    if (transportStateSignal != nullptr && blockSize > 0 && i < static_cast<std::uint64_t> (blockSize))
        return transportStateSignal[i];
    return static_cast<double> (transportState);
}

double orvpatch::transportBeatTimeAt (MillisecondTime time) const
{
    // The first pair is used unless a later one has started by `time`.
    double beats = transportBeatTimes.valueAt (0);
    double since = transportBeatTimes.valueAt (1);
    for (std::size_t i = 2; i + 1 < transportBeatTimes.length; i += 2)
    {
        if (transportBeatTimes.items[i + 1] <= time)
        {
            beats = transportBeatTimes.items[i];
            since = transportBeatTimes.items[i + 1];
        }
    }
    if (transportStateAt (time) == 0.0)
        return beats;
    const double tempo = transportTempoAt (currentTime);
    return beats + ((tempo * (time - since)) * 0.008) / 480.0;
}

void orvpatch::transportTimeSignatureAt (MillisecondTime time, double& numerator, double& denominator) const
{
    numerator = transportTimeSignatures.valueAt (0);
    denominator = transportTimeSignatures.valueAt (1);
    for (std::size_t i = 3; i + 2 < transportTimeSignatures.length; i += 3)
    {
        if (transportTimeSignatures.items[i + 2] <= time)
        {
            numerator = transportTimeSignatures.items[i];
            denominator = transportTimeSignatures.items[i + 1];
        }
    }
}

void orvpatch::processTempoEvent (MillisecondTime time, double tempo)
{
    setCurrentTime (time);
    const std::uint64_t i = transportSampleIndex (currentTime);
    if (tempo == transportTempoAt (currentTime))
        return;
    transportBeatTimes.append (transportBeatTimeAt (currentTime));
    transportBeatTimes.append (currentTime);
    if (transportTempoSignal != nullptr && i < static_cast<std::uint64_t> (blockSize))
        fillSignal (transportTempoSignal, blockSize, tempo, static_cast<std::int64_t> (i));
    transportTempo = tempo;
    transportTempoChanged = true;
    SubpatcherBase* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (SubpatcherBase* child : children)
        if (child != nullptr)
            child->processTempoEvent (time, tempo);
}

void orvpatch::processTransportEvent (MillisecondTime time, std::int32_t state)
{
    setCurrentTime (time);
    const std::uint64_t i = transportSampleIndex (currentTime);
    if (static_cast<double> (state) == transportStateAt (currentTime))
        return;
    if (transportStateSignal != nullptr && i < static_cast<std::uint64_t> (blockSize))
        fillSignal (transportStateSignal, blockSize, static_cast<double> (state), static_cast<std::int64_t> (i));
    transportStateChanged = true;
    transportState = state;
    if (state == 0)
    {
        transportBeatTimes.append (transportBeatTimeAt (currentTime));
        transportBeatTimes.append (currentTime);
    }
    SubpatcherBase* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (SubpatcherBase* child : children)
        if (child != nullptr)
            child->processTransportEvent (time, state);
}

void orvpatch::processBeatTimeEvent (MillisecondTime time, double beatTime)
{
    setCurrentTime (time);
    const double before = transportBeatTimeAt (currentTime);
    transportBeatTimes.append (beatTime);
    transportBeatTimes.append (currentTime);
    const auto a = static_cast<float> (before);
    const auto b = static_cast<float> (beatTime);
    // Compared in single precision; a NaN on either side counts as a change.
    if (a == b)
        return;
    SubpatcherBase* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (SubpatcherBase* child : children)
        if (child != nullptr)
            child->processBeatTimeEvent (time, beatTime);
}

void orvpatch::processTimeSignatureEvent (MillisecondTime time, std::int32_t numerator, std::int32_t denominator)
{
    setCurrentTime (time);
    double n = 0.0, d = 0.0;
    transportTimeSignatureAt (currentTime, n, d);
    if (static_cast<double> (numerator) == n && static_cast<double> (denominator) == d)
        return;
    transportTimeSignatures.append (static_cast<double> (numerator));
    transportTimeSignatures.append (static_cast<double> (denominator));
    transportTimeSignatures.append (currentTime);
    SubpatcherBase* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (SubpatcherBase* child : children)
        if (child != nullptr)
            child->processTimeSignatureEvent (time, numerator, denominator);
}

void orvpatch::advanceTransport()
{
    if (transportTempoChanged)
    {
        if (transportTempoSignal != nullptr)
            fillSignal (transportTempoSignal, blockSize, transportTempo, 0);
        transportTempoChanged = false;
    }
    if (transportStateChanged)
    {
        if (transportStateSignal != nullptr)
            fillSignal (transportStateSignal, blockSize, static_cast<double> (transportState), 0);
        transportStateChanged = false;
    }
    if (transportBeatTimes.length > 2)
    {
        const std::size_t last = transportBeatTimes.length - 2;
        transportBeatTimes.items[0] = transportBeatTimes.items[last];
        transportBeatTimes.items[1] = transportBeatTimes.items[last + 1];
        transportBeatTimes.length = 2;
    }
    if (transportTimeSignatures.length > 3)
    {
        const std::size_t last = transportTimeSignatures.length - 3;
        for (std::size_t k = 0; k < 3; ++k)
            transportTimeSignatures.items[k] = transportTimeSignatures.items[last + k];
        transportTimeSignatures.length = 3;
    }
}

} // namespace ORV
