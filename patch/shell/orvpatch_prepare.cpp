// Preparation of the sound patch for processing: block buffers sized for the
// largest block the host will pass, the rate and block size recorded, the
// rate-dependent set-up of every signal object re-run, the scope monitors
// announced, the delay lines sized and cleared, and the children prepared.
//
// All allocation of the signal graph happens here, so that a block allocates
// nothing. Buffers only grow; a preparation with a smaller or equal size costs
// no allocation. A rate that is not a finite positive number, or a block size
// of 0, cannot be run at: such a preparation is refused and changes nothing.
#include "patch/shell/orvpatch.h"

#include "patch/graph/BlockMaths.h"

#include "patch/mapping/ORVSubpatcher_09.h"
#include "patch/shell/SignalOrder.h"
#include "patch/shell/Subpatchers.h"

#include <algorithm>
#include <cstdint>

namespace ORV
{

void orvpatch::prepareToProcess (double newSampleRate, Index newMaxBlockSize, bool force)
{
    if (! isUsablePreparation (newSampleRate, newMaxBlockSize))
        return;

    // The vectorised functions pick their SIMD width on first use: here, not
    // on the audio thread.
    prepareBlockMaths();

    // 1. Buffer sizing: only for a larger size, or when nothing exists yet.
    if (newMaxBlockSize > maxBlockSize || ! buffersAllocated)
    {
        resizeBlockBuffers (newMaxBlockSize);
        buffersAllocated = true;
    }

    // 2. Rate and size. A set-up forced only by `force` records nothing.
    const bool rateChanged = ! (newSampleRate == sampleRate);
    const bool sizeChanged = newMaxBlockSize != maxBlockSize;
    const bool forceSetup = rateChanged || sizeChanged || force;
    if (rateChanged || sizeChanged)
    {
        blockSize = newMaxBlockSize;
        maxBlockSize = newMaxBlockSize;
        sampleRate = newSampleRate;
        samplePeriod = 1.0 / newSampleRate;
    }

    // 3 to 5. The object set-ups, in the order their objects first appear in
    // the signal order; the delay lines are sized among them.
    for (int i = 0; i < numSignalGraphSetups; ++i)
        runObjectSetup (i, forceSetup);

    // 6. The children, with the arguments this preparation received.
    SubpatcherBase* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (SubpatcherBase* child : children)
        if (child != nullptr)
            child->prepareToProcess (newSampleRate, newMaxBlockSize, force);

    // 7. What every block reads and writes, brought into the caches.
    warmBlockMemory();
}

namespace
{
// Reads one byte of every cache line of the range.
void readEveryLine (const void* memory, std::size_t bytes)
{
    if (memory == nullptr)
        return;
    const auto* bytesToRead = static_cast<const volatile unsigned char*> (memory);
    for (std::size_t i = 0; i < bytes; i += 64)
        (void) bytesToRead[i];
}
} // namespace

void orvpatch::warmBlockMemory() const
{
    // A host may run another plug-in, or nothing for a while, between preparing
    // and the first block, which then finds nothing of the patch in the caches
    // and is the slowest block of all. Reading, here, the patch's own state and
    // the buffers a block goes through makes it start from the caches instead;
    // nothing is changed.
    const auto blockBytes = static_cast<std::size_t> (maxBlockSize > 0 ? maxBlockSize : 0) * sizeof (double);
    readEveryLine (this, sizeof (*this));
    for (const SignalBlock& block : signalPool)
        readEveryLine (block.data(), blockBytes);
    for (const SignalStore& store : blockStores)
        readEveryLine (store.data(), blockBytes);
    for (const MessageToSignalBuffer& reader : messageToSignals)
        readEveryLine (reader.data(), blockBytes);
    for (const double* buffer : { phaseResetA, phaseResetB, phaseResetC, phaseResetD, zeroBuffer, dummyBuffer })
        readEveryLine (buffer, blockBytes);
    readEveryLine (subpatcher_09, sizeof (ORVSubpatcher_09));
    const OscillatorSubpatcher* oscillators[] = { subpatcher_10, subpatcher_11, subpatcher_12 };
    for (const OscillatorSubpatcher* subpatcher : oscillators)
        readEveryLine (subpatcher, sizeof (OscillatorSubpatcher));
    for (const auto& view : sineViews)
        if (view)
            readEveryLine (view->getData(), view->getSize() * sizeof (double));
}

void SignalBlockSet::resize (std::int64_t oldLength, std::int64_t newLength)
{
    if (newLength < 0)
        newLength = 0;
    if (oldLength < 0)
        oldLength = 0;
    constexpr std::int64_t line = 64 / sizeof (double);
    // Whole lines for a block (at least one sample), and one line more.
    const std::int64_t stride = ((std::max<std::int64_t> (newLength, 1) + line - 1) / line + 1) * line;
    const std::size_t bytes = count * static_cast<std::size_t> (stride) * sizeof (double) + 64;
    void* const fresh = currentPlatform->allocateMemory (bytes);
    const auto address = reinterpret_cast<std::uintptr_t> (fresh);
    double* const first = reinterpret_cast<double*> ((address + 63) & ~static_cast<std::uintptr_t> (63));
    for (std::size_t k = 0; k < count; ++k)
    {
        double* const block = first + k * static_cast<std::size_t> (stride);
        const double* const old = blocks[k].samples;
        const std::int64_t kept = old == nullptr ? 0 : std::min (oldLength, newLength);
        for (std::int64_t i = 0; i < kept; ++i)
            block[i] = old[i];
        fillSignal (block, stride, 0.0, kept);
        blocks[k].samples = block;
    }
    if (memory != nullptr)
        currentPlatform->freeMemory (memory);
    memory = fresh;
}

void SignalBlockSet::release() noexcept
{
    if (memory != nullptr && currentPlatform != nullptr)
        currentPlatform->freeMemory (memory);
    memory = nullptr;
    for (std::size_t k = 0; k < count; ++k)
        blocks[k].samples = nullptr;
}

void orvpatch::resizeBlockBuffers (std::int64_t newSize)
{
    // Samples up to the recorded size keep their values; the rest read 0.
    const std::int64_t oldSize = maxBlockSize;
    auto resizeRaw = [oldSize, newSize] (double*& buffer) { buffer = resizeSignalBuffer (buffer, oldSize, newSize); };
    auto resizeReaders = [this, newSize] (int first, int last) {
        for (int k = first; k <= last; ++k)
            messageToSignal (k).resize (newSize);
    };

    signalBlocks.resize (oldSize, newSize);
    resizeRaw (phaseResetA);
    blockStore (1).prepare (oldSize, newSize);
    resizeRaw (phaseResetB);
    blockStore (2).prepare (oldSize, newSize);
    blockStore (3).prepare (oldSize, newSize);
    resizeReaders (1, 4);
    resizeRaw (phaseResetC);
    resizeReaders (5, 14);
    blockStore (4).prepare (oldSize, newSize);
    resizeReaders (15, 16);
    blockStore (5).prepare (oldSize, newSize);
    blockStore (6).prepare (oldSize, newSize);
    resizeReaders (17, 18);
    blockStore (7).prepare (oldSize, newSize);
    resizeReaders (19, 19);
    resizeRaw (phaseResetD);
    resizeReaders (20, 33);
    resizeRaw (transportTempoSignal);
    resizeRaw (transportStateSignal);
    resizeRaw (zeroBuffer);
    resizeRaw (dummyBuffer);
    curveRampBlockSet.resize (oldSize, newSize);
    // The one-poles whose cutoff signal the next one-pole in the order reads too.
    for (int leader : { 1, 3, 17 })
        onePoleLowpass (leader).recordCoefficients (newSize);
}

void orvpatch::runObjectSetup (int setupIndex, bool forceSetup)
{
    bool& done = objectSetupDone[static_cast<std::size_t> (setupIndex)];
    if (done && ! forceSetup)
        return;

    const SetupRow& row = signalGraphSetupOrder[setupIndex];
    const int k = row.instance;
    switch (row.kind)
    {
        case SetupKind::phasorTick:          phasorTick (k).prepare (sampleRate); break;
        case SetupKind::phasor:              phasor_01.prepare (sampleRate); break;
        case SetupKind::messageToSignal:     messageToSignal (k).prepare(); break;
        case SetupKind::numberMonitor:       numberMonitor (k).prepare (sampleRate); break;
        case SetupKind::scopeMonitor:        scopeMonitor (k).prepare (graphTime(), this); break;
        case SetupKind::onePoleLowpass:
            onePoleLowpass (k).prepare();
            onePoleLowpass (k).vectorisedExp = ! onePoleOnLibraryExp (k);
            break;
        case SetupKind::fixedOnePoleLowpass: fixedOnePoleLowpass (k).prepare(); break;
        case SetupKind::resonator:           resonator (k).prepare(); break;
        case SetupKind::sineOscillator:      sineOscillator (k).prepare (sampleRate); break;
        case SetupKind::delayLine:           sizeDelayLine (k); break;
        case SetupKind::limiter:             limiter (k).prepare (sampleRate); break;
        case SetupKind::transportSignals:
            if (transportTempoSignal != nullptr)
                fillBlock (transportTempoSignal, transportTempo, blockSize);
            if (transportStateSignal != nullptr)
                fillBlock (transportStateSignal, static_cast<double> (transportState), blockSize);
            transportTempoChanged = false;
            transportStateChanged = false;
            break;
    }
    done = true;
}

void orvpatch::sizeDelayLine (int line)
{
    DelayLine& delay = delayLine (line);
    const DelayLineRow& row = delayLineTable[line - 1];
    const DelayLineSize size = delay.prepare (sampleRate);

    double* ring = nullptr;
    std::uint64_t frames = 0;
    auto& view = delayViews[static_cast<std::size_t> (line - 1)];
    if (view)
    {
        view->requestSize (size.capacity);
        ring = view->getData();
        frames = view->getSize();
    }
    if (EngineInterface* engine = getLinkedEngine())
        engine->sendDataRefUpdated (row.dataRefIndex);

    // Only a power-of-two ring can be wrapped with the mask; anything else
    // leaves the line silent rather than reading outside its storage.
    if (frames == 0 || (frames & (frames - 1)) != 0)
    {
        ring = nullptr;
        frames = 0;
    }
    delay.attachRing (ring, frames);
}

} // namespace ORV
