#include "patch/shell/Subpatchers.h"

#include "patch/graph/SineOscillator.h"

namespace ORV
{

void orvpatch::OscillatorSubpatcher::initialize()
{
    morphList.reserveValues (8, false);
    morphList.length = 0;
    core.initialize (nullptr);
    bindParentSineTable();
}

void orvpatch::OscillatorSubpatcher::bindParentSineTable()
{
    orvpatch* parent = parentPatcher();
    if (parent == nullptr)
        return;
    DataRef* sinus = parent->getDataRefAt (0);
    // Only a table of the full length is read; anything else would read past it.
    if (sinus == nullptr || sinus->data == nullptr || sinus->size < sineTableSize * sizeof (double))
        return;
    core.bindSineTable (reinterpret_cast<const double*> (sinus->data));
}

void orvpatch::OscillatorSubpatcher::prepareToProcess (double newSampleRate, Index newMaxBlockSize, bool force)
{
    core.prepareToProcess (newSampleRate, newMaxBlockSize, force, engineTime(), parentPatcher());
}

void orvpatch::OscillatorSubpatcher::process (const SampleValue* const* inputs, Index numInputs,
                                              SampleValue* const* outputs, Index numOutputs, Index frameCount)
{
    core.process (inputs, numInputs, outputs, numOutputs, frameCount, engineTime(), parentPatcher());
}

const char* orvpatch::OscillatorSubpatcher::tagToName (MessageTag tag) const
{
    if (core.row().numScopes == 0)
        return nullptr;
    for (const char* name : { "setup", "monitor" })
        if (TAG (name) == tag)
            return name;
    for (const char* name : subpatchScopeNames)
        if (TAG (name) == tag)
            return name;
    return nullptr;
}

void orvpatch::OscillatorSubpatcher::processDataViewUpdate (Index dataRefIndex, MillisecondTime time)
{
    setCurrentTime (time);
    if (dataRefIndex == 0)
        bindParentSineTable();
}

void orvpatch::OscillatorSubpatcher::morphListIn (const list& values)
{
    assignFrom (morphList, values);
    core.morphListIn (morphList.items, morphList.length);
}

} // namespace ORV
