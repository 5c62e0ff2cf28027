// The block's entry and exit. The signal order runs between them.
#include "patch/shell/Subpatchers.h"
#include "patch/mapping/ORVSubpatcher_09.h"

namespace ORV
{

void orvpatch::process (const SampleValue* const*, Index, SampleValue* const* outputs, Index numOutputs,
                        Index frameCount)
{
    double* out1 = numOutputs >= 1 && outputs != nullptr && outputs[0] != nullptr ? outputs[0] : nullptr;
    double* out2 = numOutputs >= 2 && outputs != nullptr && outputs[1] != nullptr ? outputs[1] : nullptr;

    // Block entry, the signal order (step 4 of it runs the distributor) and
    // block exit, per chunk of at most the prepared size: orvpatch_signalorder.cpp.
    processHostBlock (out1, out2, frameCount < 0 ? 0 : frameCount);
}

} // namespace ORV
