// The block's entry and exit. The signal order runs between them.
#include "patch/shell/Subpatchers.h"
#include "patch/mapping/ORVSubpatcher_09.h"

namespace ORV
{

void orvpatch::process (const SampleValue* const*, Index, SampleValue* const* outputs, Index numOutputs,
                        Index frameCount)
{
    // Block entry.
    blockSize = frameCount < 0 ? 0 : frameCount;
    const EngineInterface* engine = getLinkedEngine();
    setCurrentTime (engine == nullptr ? 0.0 : engine->getCurrentTime());

    double* out1 = numOutputs >= 1 && outputs != nullptr && outputs[0] != nullptr ? outputs[0] : nullptr;
    double* out2 = numOutputs >= 2 && outputs != nullptr && outputs[1] != nullptr ? outputs[1] : nullptr;

    // Step 4 of the signal order: the distributor takes its block.
    if (subpatcher_09 != nullptr)
        subpatcher_09->process (nullptr, 0, nullptr, 0, blockSize);

    // ---- signal order ----------------------------------------------------------------------------------
    // Until the full order is in place, the control side still advances every
    // block: the ramps run their segments, the message-to-signal readers
    // close their block and the phasors' reset inputs are consumed, so that
    // events keep their sample-exact meaning. The outputs are silent.
    const bool runnable = buffersAllocated && blockSize <= maxBlockSize;
    if (runnable)
    {
        const GraphTime time = graphTime();
        for (auto& ramp : linearRamps)
            ramp.perform (dummyBuffer, blockSize, time, this);
        for (auto& ramp : curveRamps)
            ramp.perform (dummyBuffer, blockSize, time, this);
        for (auto& buffer : messageToSignals)
            buffer.perform (dummyBuffer, blockSize);
        for (double* reset : { phaseResetA, phaseResetB, phaseResetC, phaseResetD })
            fillSignal (reset, blockSize, -1.0, 0);
    }
    for (double* out : { out1, out2 })
        if (out != nullptr)
            fillSignal (out, blockSize, 0.0, 0);
    // ---- end of the signal order -------------------------------------------------------------------------

    // Block exit.
    advanceTransport();
    sampleCounter += blockSize;
}

} // namespace ORV
