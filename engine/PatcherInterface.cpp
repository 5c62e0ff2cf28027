#include "engine/PatcherInterface.h"

namespace ORV {

void PatcherDeleter::operator() (PatcherInterface* patcher) const noexcept
{
    if (patcher != nullptr)
        patcher->destroy();
}

void NullPatcher::process (const SampleValue* const*, Index, SampleValue* const* outputs, Index numOutputs,
                           Index frameCount)
{
    if (outputs == nullptr || frameCount <= 0)
        return;
    for (Index channel = 0; channel < numOutputs; ++channel)
        if (SampleValue* out = outputs[channel])
            for (Index i = 0; i < frameCount; ++i)
                out[i] = 0.0;
}

PatcherPtr makeNullPatcher() { return PatcherPtr (new NullPatcher()); }

} // namespace ORV
