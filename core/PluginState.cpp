// The processor's persistent state: the tree it builds and applies, and its
// text form in the host's state chunk. Everything that arrives from outside (a
// chunk, a preset) is treated as untrusted.
#include "core/PluginProcessor.h"

#include "core/Parameters.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace
{
bool treeDeeperThan (const juce::ValueTree& t, int levelsLeft)
{
    if (levelsLeft <= 0)
        return true;

    for (const auto& child : t)
        if (treeDeeperThan (child, levelsLeft - 1))
            return true;

    return false;
}

double finiteOr (const juce::var& v, double fallback)
{
    const auto d = (double) v;
    return std::isfinite (d) ? d : fallback;
}

// A number property read as a whole index, or -1 when it is not a finite
// number within 0..limit-1 (missing reads as 0).
int indexWithin (const juce::var& v, int limit)
{
    const auto d = (double) v;
    if (! std::isfinite (d) || d < 0.0 || d >= (double) limit)
        return -1;
    return (int) d;
}

const juce::Identifier paramType { "PARAM" };

// A parameter's value in a state tree, normalised; its default when the tree
// has none (as the parameter state gives it then).
float savedValueOf (const juce::ValueTree& t, const juce::RangedAudioParameter& param)
{
    for (const auto& child : t)
        if (child.hasType (paramType) && child[IDs::id].toString() == param.getParameterID() && child.hasProperty (IDs::value))
        {
            const auto& range = param.getNormalisableRange();
            const auto v = finiteOr (child[IDs::value], (double) range.convertFrom0to1 (param.getDefaultValue()));
            return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (range.snapToLegalValue ((float) v)));
        }
    return param.getDefaultValue();
}
} // namespace

//==============================================================================
untrusted::XmlTree AudioPluginAudioProcessor::readStateText (const void* utf8, size_t numBytes)
{
    // Every state this plug-in has written has its own root, and a preset must
    // have it: a chunk under another root is refused like such a preset, never
    // taken and saved back under that root as a state its preset load refuses.
    auto read = untrusted::parseXml (utf8, numBytes, stateLimits);
    if (read.outcome == untrusted::XmlOutcome::tree
        && (! read.tree.hasType (IDs::VELDO_QUAVIR) || treeDeeperThan (read.tree, maxStateDepth)))
        return {};
    return read;
}

juce::ValueTree AudioPluginAudioProcessor::parseStateText (const char* utf8, size_t numBytes)
{
    return readStateText (utf8, numBytes).tree;
}

juce::ValueTree AudioPluginAudioProcessor::buildStateTree()
{
    return buildSavedState().tree;
}

juce::String AudioPluginAudioProcessor::buildStateText()
{
    return buildSavedState().text;
}

AudioPluginAudioProcessor::SavedState AudioPluginAudioProcessor::buildSavedState()
{
    // A loaded state keeps whatever else its document carried, and the writer
    // may make that larger than it was read (a quote as "&quot;", a character
    // outside ASCII as a reference, an empty element on a line of its own) or
    // take it past another limit (a root with as many attributes as the reader
    // takes, before the three flags). The text is checked as a load reads it;
    // the state's own content alone is some 12 KB with every value at its
    // longest, far within every limit.
    SavedState saved { buildStateTree (false), {} };
    saved.text = textOf (saved.tree);
    if (readStateText (saved.text.toRawUTF8(), saved.text.getNumBytesAsUTF8()).outcome == untrusted::XmlOutcome::refused)
    {
        saved.tree = buildStateTree (true);
        saved.text = textOf (saved.tree);
    }
    return saved;
}

juce::ValueTree AudioPluginAudioProcessor::buildStateTree (bool ownContentOnly)
{
    juce::ValueTree t;

    if (ownContentOnly)
    {
        // One "PARAM" per parameter of the parameter state, in its own order
        // (by id, code point by code point), each given its value below.
        std::vector<juce::String> ids;
        for (auto* param : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                if (apvts.getParameter (ranged->getParameterID()) == ranged)
                    ids.push_back (ranged->getParameterID());
        std::sort (ids.begin(), ids.end(), [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });

        t = juce::ValueTree (IDs::VELDO_QUAVIR);
        for (const auto& id : ids)
            t.appendChild (juce::ValueTree (paramType, { { IDs::id, id } }), nullptr);
    }
    else
    {
        // copyState takes the parameter state's own lock and may record the
        // latest parameter values in the undo manager.
        const juce::ScopedLock sl (undoLock);
        t = apvts.copyState();
    }

    if (! t.isValid())
        t = juce::ValueTree (IDs::VELDO_QUAVIR);

    // The parameter state writes a value into its tree only when the value has
    // changed since the tree was installed, so a parameter that a loaded state
    // left without one (and at its default) would be saved without one too.
    // A value that is not a number (a host may send anything) is saved as the
    // parameter's own current value, or its default: a chunk never carries one.
    // And the value it writes is the last one its listener heard of: with a
    // host's thread and this one setting a parameter at once, that may be the
    // earlier of the two. The chunk saves what the parameter holds.
    for (auto child : t)
    {
        if (! child.hasType (paramType))
            continue;

        if (auto* param = apvts.getParameter (child[IDs::id].toString()))
        {
            const auto held = param->getValue();
            if (child.hasProperty (IDs::value) && std::isfinite ((double) child[IDs::value])
                && std::abs (param->convertTo0to1 ((float) (double) child[IDs::value]) - held) <= 1.0e-6f)
                continue;

            auto v = param->convertFrom0to1 (held);
            if (! std::isfinite (v))
                v = param->convertFrom0to1 (param->getDefaultValue());
            child.setProperty (IDs::value, v, nullptr);
        }
    }

    auto biasesTree = t.getOrCreateChildWithName (IDs::RANDOM_BIASES, nullptr);
    biasesTree.removeAllChildren (nullptr);

    const auto biases = getRandomBiases();
    for (int i = 0; i < biases.size(); ++i)
    {
        juce::ValueTree bias (IDs::RANDOM_BIAS);
        bias.setProperty (IDs::index, i, nullptr);
        bias.setProperty (IDs::value, (double) biases[i], nullptr);
        biasesTree.appendChild (bias, nullptr);
    }

    t.getOrCreateChildWithName (IDs::modelIndex, nullptr).setProperty (IDs::value, currentModel.load(), nullptr);

    t.setProperty (IDs::BleedOverride, bleedOverride.load(), nullptr);
    t.setProperty (IDs::SpikeOverride, spikeOverride.load(), nullptr);
    t.setProperty (IDs::StressOverride, stressOverride.load(), nullptr);
    return t;
}

juce::String AudioPluginAudioProcessor::textOf (const juce::ValueTree& state)
{
    if (auto xml = state.createXml())
        return xml->toString();
    return {};
}

void AudioPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A host takes the state and reads the values it has heard of in one go. On
    // a thread acting for the message thread (a VST3 host's UI thread holds the
    // plug-in's loop while it takes the state), whatever waits for the message
    // thread runs first and every value owed reaches the host, so the state holds
    // nothing the host has not heard of.
    if (actsAsMessageThread())
    {
        messageThreadWorkPending.store (false, std::memory_order_release);
        handleAsyncUpdate();
        announceOwedValues();
    }

    const auto text = buildStateText();
    destData.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void AudioPluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes < 0)
        return;

    // What the guard refuses leaves the current state and its undo history as
    // they are; text that is safe but not XML applies as an empty tree:
    // defaults, model and biases kept.
    const auto read = readStateText (data, (size_t) sizeInBytes);
    if (read.outcome == untrusted::XmlOutcome::refused)
        return;

    loadStateTree (read.tree);
}

void AudioPluginAudioProcessor::loadStateTree (const juce::ValueTree& tree)
{
    if ((tree.isValid() && ! tree.hasType (IDs::VELDO_QUAVIR)) || treeDeeperThan (tree, maxStateDepth))
        return;

    // No owed value goes out to the host while the state is applied, and none
    // owed before it afterwards: a host reads every value back after a load.
    loadsUnderWay.fetch_add (1, std::memory_order_acq_rel);
    struct LoadEnds
    {
        std::atomic<int>& count;
        ~LoadEnds() { count.fetch_sub (1, std::memory_order_acq_rel); }
    } loadEnds { loadsUnderWay };

    // The parameter state gets its own copy, never the caller's tree; an invalid
    // tree becomes an empty one of our type so that later saves stay complete.
    auto t = tree.isValid() ? tree.createCopy() : juce::ValueTree (IDs::VELDO_QUAVIR);

    // A value that is not a number falls back to the parameter's default.
    for (auto child : t)
        if (child.hasType (paramType) && child.hasProperty (IDs::value) && ! std::isfinite ((double) child[IDs::value]))
            child.removeProperty (IDs::value, nullptr);

    // Everything is read from the copy before it is installed: from then on the
    // parameter state (and its timer on the message thread) owns it.
    const bool bleed = t[IDs::BleedOverride];
    const bool spike = t[IDs::SpikeOverride];
    const bool stress = t[IDs::StressOverride];

    const auto modelTree = t.getChildWithName (IDs::modelIndex);
    const int modelToApply = modelTree.isValid() ? indexWithin (modelTree[IDs::value], ModelList::numModels) : -1;

    const auto biasesTree = t.getChildWithName (IDs::RANDOM_BIASES);
    const bool hasBiases = biasesTree.isValid();
    std::vector<std::pair<int, float>> biasesToApply;
    double instabilityValue = 0.0;

    if (hasBiases)
    {
        for (const auto& bias : biasesTree)
        {
            const int i = indexWithin (bias[IDs::index], ControlList::size);
            if (i >= 0)
                biasesToApply.emplace_back (i, (float) juce::jlimit (-0.5, 0.5, finiteOr (bias[IDs::value], 0.0)));
        }

        for (const auto& child : t)
            if (child.hasType (paramType) && child[IDs::id].toString() == IDs::Instability.toString())
                instabilityValue = finiteOr (child[IDs::value], 0.0);
    }

    // The macros' saved values too: once installed, the tree is written by the
    // parameter state's timer on the message thread while this thread may be a
    // host's.
    juce::RangedAudioParameter* const macros[] { stressParam, spikeParam, bleedParam, fluidParam };
    float savedMacroValues[std::size (macros)] {};
    for (size_t m = 0; m < std::size (macros); ++m)
        if (macros[m] != nullptr)
            savedMacroValues[m] = savedValueOf (t, *macros[m]);

    // Every parameter's saved value, for the same reason.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> savedParameterValues;
    for (auto* param : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            savedParameterValues.emplace_back (ranged, savedValueOf (t, *ranged));

    bleedOverride.store (bleed);
    spikeOverride.store (spike);
    stressOverride.store (stress);

    // A state gives back what was saved, the macros too: Fluid, Stress, Bleed
    // and Spike show their saved values, to the host and in the next chunk,
    // even where their override switch is off. The computations of the load
    // (the pad's own restore among them) give the engine and the list the
    // model's values for those as ever, so what sounds after a load is what
    // always did; the next computation that drives the macros (a note-on, a pad
    // move, a model switch, a randomise step) shows the model's values again.
    {
        const juce::ScopedValueSetter<const AudioPluginAudioProcessor*> loading (stateLoadOnThisThread, this);

        {
            const juce::ScopedLock sl (undoLock);
            apvts.replaceState (t);  // also clears the undo history
            // A press from a host thread still waiting for the message thread was
            // made before this state: run afterwards, it would change what the
            // host has just restored.
            pendingRandomizeSteps.store (0);
        }

        // The parameter state skips a parameter whose value it believes it holds
        // already, and that belief is a copy its timer on the message thread can
        // leave behind while a host's thread writes the parameter: a value the
        // host wrote just before the load would then outlive it. Each parameter
        // is held to the state itself.
        for (const auto& [param, value] : savedParameterValues)
            if (! (std::abs (param->getValue() - value) <= 1.0e-6f))
                param->setValueNotifyingHost (value);

        // Taken from the tree, not the parameters: the pad's restore above may
        // already have given the engine the model's values.
        for (size_t m = 0; m < std::size (macros); ++m)
            if (auto* shownApart = dynamic_cast<FloatParameter*> (macros[m]))
                shownApart->showUntilSet (savedMacroValues[m]);

        for (auto* p : { matterX, matterY })
            if (p != nullptr)
                p->sendValueChangedMessageToListeners (p->getValue());

        // A saved On is where the switch stands, not a press: the next press is
        // the next turn from Off to On.
        if (randomParam != nullptr)
            randomHeldOn.store (randomParam->getValue() >= 0.5f);
    }

    int appliedModel = -1;

    if (ModelList::isValidIndex (modelToApply))
    {
        selectModel (modelToApply, false);
        appliedModel = modelToApply;
    }

    if (hasBiases)
    {
        {
            const ComputeScope scope (*this);
            for (const auto& [i, v] : biasesToApply)
                if (i < randomBiases.size())
                    randomBiases.getReference (i) = v;
        }

        if (instability != nullptr)
            instability->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, instabilityValue / 100.0));
    }

    updateAllParams (false, false);
    forgetOwedAnnouncements();

    // The editor and the visualiser learn about the new state on the message thread.
    if (actsAsMessageThread())
    {
        sendStateToListeners (stress, spike, bleed, appliedModel);
    }
    else
    {
        pendingStateFlags.store ((stress ? 1 : 0) | (spike ? 2 : 0) | (bleed ? 4 : 0));
        pendingStateModel.store (appliedModel);
        pendingStateNotification.store (true);
        requestMessageThreadWork();
    }
}

void AudioPluginAudioProcessor::sendStateToListeners (bool stress, bool spike, bool bleed, int model)
{
    stateListeners.call ([=] (StateListener& l) { l.stateLoaded (stress, spike, bleed, model); });
}
