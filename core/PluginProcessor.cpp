#include "core/PluginProcessor.h"

#include "core/Parameters.h"

#include <cmath>
#include <cstring>
#include <limits>

//==============================================================================
// A sequence lock: the count is odd while a write is under way, and a reader
// keeps its copy only when the count was even and unchanged around it.
void PublishedList::publish (const float* v, int n) noexcept
{
    const auto s = sequence.load (std::memory_order_relaxed);
    sequence.store (s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    for (int i = 0; i < size; ++i)
        values[(size_t) i].store (i < n ? v[i] : 0.0f, std::memory_order_relaxed);
    sequence.store (s + 2, std::memory_order_release);
}

void PublishedList::publishSlot (int index, float value) noexcept
{
    if (index < 0 || index >= size)
        return;

    const auto s = sequence.load (std::memory_order_relaxed);
    sequence.store (s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    values[(size_t) index].store (value, std::memory_order_relaxed);
    sequence.store (s + 2, std::memory_order_release);
}

int PublishedList::copyTo (float* dest, int capacity) const noexcept
{
    const int n = juce::jmin (capacity, (int) size);

    for (;;)
    {
        const auto before = sequence.load (std::memory_order_acquire);

        if ((before & 1u) != 0)
        {
            std::this_thread::yield();
            continue;
        }

        for (int i = 0; i < n; ++i)
            dest[i] = values[(size_t) i].load (std::memory_order_relaxed);

        std::atomic_thread_fence (std::memory_order_acquire);

        if (sequence.load (std::memory_order_relaxed) == before)
            return n;
    }
}

juce::Array<float> PublishedList::get() const
{
    juce::Array<float> a;
    a.resize (size);
    copyTo (a.begin(), size);
    return a;
}

//==============================================================================
class AudioPluginAudioProcessor::RandomizeVector : public juce::UndoableAction
{
public:
    RandomizeVector (AudioPluginAudioProcessor& o, juce::Array<float> oldB, juce::Array<float> newB)
        : owner (&o), oldBiases (std::move (oldB)), newBiases (std::move (newB)) {}

    bool perform() override
    {
        owner->setBiases (newBiases);
        owner->updateAllParams();
        return true;
    }

    bool undo() override
    {
        owner->setBiases (oldBiases);
        owner->updateAllParams();
        return true;
    }

    int getSizeInUnits() override { return 10; }

private:
    AudioPluginAudioProcessor* owner;
    juce::Array<float> oldBiases, newBiases;
};

//==============================================================================
AudioPluginAudioProcessor::AudioPluginAudioProcessor (EngineFactory engineFactory)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, &undoManager, IDs::VELDO_QUAVIR, createParameterLayout (*this))
{
    network = &models[7].network;  // replaced by setModel below; never left empty

    random.setSeed (1);
    random.setSeedRandomly();

    const int n = ControlList::getListSize (IDs::allParams);
    for (auto* a : { &networkOutput, &randomBiases, &noteJitter, &biasedOutput, &biasedFrom.biases, &listScratch })
        a->insertMultiple (0, 0.0f, n);

    midiEvents.reserve ((size_t) midiRoom);

    matterX = getParameterById (IDs::MatterX);
    matterY = getParameterById (IDs::MatterY);
    instability = getParameterById (IDs::Instability);
    randomParam = getParameterById (IDs::Random);
    stressParam = getParameterById (IDs::Stress);
    spikeParam = getParameterById (IDs::Spike);
    bleedParam = getParameterById (IDs::Bleed);
    fluidParam = getParameterById (IDs::Fluid);

    orvObject = engineFactory ? engineFactory (*this) : createSoundEngine (*this);

    setModel (7);
    performRandomizeStep();  // the constructor runs on the message thread

    numAnnounceable = getParameters().size();
    owedAnnouncements = std::make_unique<std::atomic<bool>[]> ((size_t) numAnnounceable);
    toldHost = std::make_unique<std::atomic<float>[]> ((size_t) numAnnounceable);
    modelGave = std::make_unique<std::atomic<float>[]> ((size_t) numAnnounceable);
    for (int i = 0; i < numAnnounceable; ++i)
    {
        owedAnnouncements[(size_t) i].store (false);
        toldHost[(size_t) i].store (std::numeric_limits<float>::quiet_NaN());
        modelGave[(size_t) i].store (std::numeric_limits<float>::quiet_NaN());
    }

    if (randomParam != nullptr)
        randomHeldOn.store (randomParam->getValue() >= 0.5f);

    for (auto* p : getParameters())
        p->addListener (this);

    workPoller.startTimer (10);
}

AudioPluginAudioProcessor::~AudioPluginAudioProcessor()
{
    // The editor side refers to the processor: it goes while everything is whole.
    editorHome.reset();

    // Nothing may run against half-destroyed members: no pending update, no callbacks.
    workPoller.stopTimer();
    cancelPendingUpdate();

    for (auto* p : getParameters())
        p->removeListener (this);

    // The engine and the patch go first; from here on the engine parameters read 0.
    orvObject.reset();
}

juce::RangedAudioParameter* AudioPluginAudioProcessor::getParameterById (const juce::Identifier& id) const
{
    return apvts.getParameter (id.toString());
}

//==============================================================================
bool AudioPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void AudioPluginAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    preparedBlockSize = juce::jmax (1, samplesPerBlock);

    if (orvObject != nullptr)
        orvObject->prepare (sampleRate, preparedBlockSize);
}

void AudioPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int numChannels = buffer.getNumChannels();
    const int numFrames = buffer.getNumSamples();

    for (int ch = getTotalNumInputChannels(); ch < numChannels; ++ch)
        buffer.clear (ch, 0, numFrames);

    // Nothing started from inside the block may post to the message thread's queue:
    // with the block rendered on the message thread itself, posting would grow it.
    inProcessBlock.store (true, std::memory_order_relaxed);

    // A computation handed over in the last block whose lock holder has not run
    // it yet, or a list that found no room off the message thread.
    if (listOwedToAudioThread.exchange (false, std::memory_order_acq_rel))
        owed.fetch_or (owesRecompute, std::memory_order_acq_rel);
    runOwed (true);
    if (orvObject != nullptr)
        orvObject->beginBlock();

    // Every event of the block carries the engine time of the block's start, so
    // the list keeps the buffer's order.
    const double now = orvObject != nullptr ? orvObject->getCurrentTime() : 0.0;
    noteRunStart = 0;

    for (const auto metadata : midi)
    {
        const auto* bytes = metadata.data;
        const int size = metadata.numBytes;

        EngineMidiEvent event;
        event.time = now;
        event.port = 0;
        event.length = juce::jmin (size, 3);
        for (int i = 0; i < event.length; ++i)
            event.data[i] = bytes[i];

        addBlockMidiEvent (event);

        if (event.length >= 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] != 0)
        {
            recomputeOrOwe (owesNoteOn, true);

            const auto message = metadata.getMessage();
            noteOnListeners.call ([&message] (NoteOnListener& l) { l.handleNoteOn (message); });
        }
    }

    if (orvObject != nullptr && numChannels > 0 && numFrames > 0)
    {
        auto* const* channels = buffer.getArrayOfWritePointers();
        const int chunk = preparedBlockSize > 0 ? preparedBlockSize : numFrames;

        // A host block longer than prepared runs in prepared-size pieces; the
        // MIDI of the block goes with the first piece.
        static const std::vector<EngineMidiEvent> noMidi;
        float* pieceChannels[64];
        const int usableChannels = juce::jmin (numChannels, 64);

        for (int start = 0; start < numFrames; start += chunk)
        {
            const int frames = juce::jmin (chunk, numFrames - start);
            for (int ch = 0; ch < usableChannels; ++ch)
                pieceChannels[ch] = channels[ch] + start;

            orvObject->process (pieceChannels, usableChannels, frames, start == 0 ? midiEvents : noMidi);
        }
    }
    else if (orvObject == nullptr)
    {
        buffer.clear();
    }

    midiEvents.clear();

    // Non-finite samples never leave the plug-in. Every sample is written back
    // (itself or 0), which lets the compiler do several at once.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* d = buffer.getWritePointer (ch);
        for (int i = 0; i < numFrames; ++i)
            d[i] = std::isfinite (d[i]) ? d[i] : 0.0f;
    }

    float rms = 0.0f;
    if (numFrames > 0 && numChannels > 0 && ! buffer.hasBeenCleared())
    {
        const auto* d = buffer.getReadPointer (0);
        double sum = 0.0;
        for (int i = 0; i < numFrames; ++i)
        {
            const float square = d[i] * d[i];
            sum += (double) square;
        }
        rms = (float) std::sqrt (sum / (double) numFrames);
    }
    outputRms.exchange (rms);

    // What the host holds of each macro once the block ends: the value the
    // block reports, or the one it held already. A host that plays a macro's
    // lane sends it back with its next blocks (one sends every lane in every
    // block, whatever its mode); once the model has moved the macro on, that
    // is a value the macro has left (echoesAValueLeftBehind).
    for (auto* macro : { stressParam, spikeParam, bleedParam, fluidParam })
        if (const auto index = macro != nullptr ? macro->getParameterIndex() : -1; index >= 0 && index < numAnnounceable)
            toldHost[(size_t) index].store (macro->getValue(), std::memory_order_release);

    inProcessBlock.store (false, std::memory_order_relaxed);
}

void AudioPluginAudioProcessor::addBlockMidiEvent (const EngineMidiEvent& event)
{
    const int kind = event.length > 0 ? event.data[0] & 0xf0 : 0;
    const bool isNote = kind == 0x80 || kind == 0x90;
    // Controller-like: a newer event of the same kind supersedes an older one.
    const bool isControllerLike = kind >= 0xa0 && kind <= 0xe0;

    auto sameKind = [&event, kind] (const EngineMidiEvent& e) {
        if (e.length == 0 || e.data[0] != event.data[0])
            return false;
        // Polyphonic pressure and control changes are kinds per key or controller.
        return (kind != 0xa0 && kind != 0xb0) || (e.length >= 2 && event.length >= 2 && e.data[1] == event.data[1]);
    };

    if (isControllerLike && midiEvents.size() >= (size_t) midiRoom / 2)
    {
        for (size_t i = midiEvents.size(); i-- > noteRunStart;)
        {
            if (sameKind (midiEvents[i]))
            {
                midiEvents[i] = event;
                ++midiThinned;
                return;
            }
        }
    }

    if (midiEvents.size() >= (size_t) midiRoom)
    {
        auto firstOther = isNote ? std::find_if (midiEvents.begin(), midiEvents.end(), [] (const EngineMidiEvent& e) {
                                       const int k = e.length > 0 ? e.data[0] & 0xf0 : 0;
                                       return k != 0x80 && k != 0x90;
                                   })
                                 : midiEvents.end();
        ++midiDropped;
        if (firstOther == midiEvents.end())
            return;
        if ((size_t) (firstOther - midiEvents.begin()) < noteRunStart)
            --noteRunStart;
        midiEvents.erase (firstOther);
    }

    midiEvents.push_back (event);
    if (isNote)
        noteRunStart = midiEvents.size();
}

AudioPluginAudioProcessor::RealtimeCounters AudioPluginAudioProcessor::getRealtimeCounters() const
{
    RealtimeCounters counters;
    if (orvObject != nullptr)
        static_cast<SoundEngine::RealtimeCounters&> (counters) = orvObject->getRealtimeCounters();
    counters.midiThinned = midiThinned.load();
    counters.midiDropped = midiDropped.load();
    counters.noteOnsHandedOver = noteOnsHandedOver.load();
    return counters;
}

juce::AudioProcessorEditor* AudioPluginAudioProcessor::createEditor()
{
    if (editorHome != nullptr)
        return editorHome->createEditor (*this);

    return new juce::GenericAudioProcessorEditor (*this);
}

//==============================================================================
void AudioPluginAudioProcessor::eventsPending()
{
    requestMessageThreadWork();
}

void AudioPluginAudioProcessor::requestMessageThreadWork()
{
    if (juce::MessageManager::existsAndIsCurrentThread() && ! inProcessBlock.load (std::memory_order_relaxed))
        triggerAsyncUpdate();
    else
        messageThreadWorkPending.store (true, std::memory_order_release);
}

void AudioPluginAudioProcessor::WorkPoller::timerCallback()
{
    if (owner.messageThreadWorkPending.exchange (false, std::memory_order_acquire))
        owner.handleAsyncUpdate();
}

void AudioPluginAudioProcessor::messageReceived (const ORV::MessageEvent& event)
{
    messageListeners.call ([&event] (MessageListener& l) { l.handleMessage (event); });
}

void AudioPluginAudioProcessor::handleAsyncUpdate()
{
    for (int steps = pendingRandomizeSteps.exchange (0); steps > 0; --steps)
        randomizeAndTell();

    if (pendingStateNotification.exchange (false))
    {
        const int flags = pendingStateFlags.load();
        sendStateToListeners ((flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, pendingStateModel.load());
    }

    if (orvObject != nullptr)
        orvObject->deliverPendingEvents();
}

thread_local bool AudioPluginAudioProcessor::announcingOwedValues = false;
thread_local bool AudioPluginAudioProcessor::notifyingOwnChanges = false;

bool AudioPluginAudioProcessor::actsAsMessageThread() noexcept
{
    // The message thread itself, or a thread that holds its loop: a VST3 host's
    // write arrives on the host's UI thread holding it.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->currentThreadHasLockedMessageManager();
}

void AudioPluginAudioProcessor::oweHostAnnouncement (int parameterIndex) noexcept
{
    if (parameterIndex < 0 || parameterIndex >= numAnnounceable)
        return;

    owedAnnouncements[(size_t) parameterIndex].store (true, std::memory_order_release);
    anyAnnouncementOwed.store (true, std::memory_order_release);
}

void AudioPluginAudioProcessor::forgetOwedAnnouncements() noexcept
{
    for (int i = 0; i < numAnnounceable; ++i)
    {
        owedAnnouncements[(size_t) i].store (false, std::memory_order_release);
        toldHost[(size_t) i].store (std::numeric_limits<float>::quiet_NaN(), std::memory_order_release);
    }
}

void AudioPluginAudioProcessor::announceOwedValues()
{
    // Never while a state is being applied on another thread: the load forgets
    // what is owed (a host reads every value back after a load). No lock is
    // held while a value goes out: the host may take locks of its own in the call.
    if (loadsUnderWay.load (std::memory_order_acquire) != 0)
        return;

    // The flag goes before the marks are read, and each mark before its value
    // is read: whatever is owed meanwhile goes out now or next time.
    if (! anyAnnouncementOwed.exchange (false, std::memory_order_acq_rel))
        return;

    const auto& params = getParameters();
    const juce::ScopedValueSetter<bool> announcing (announcingOwedValues, true);
    for (int i = 0; i < numAnnounceable && i < params.size(); ++i)
    {
        if (owedAnnouncements[(size_t) i].exchange (false, std::memory_order_acq_rel))
        {
            auto* p = params.getUnchecked (i);
            const auto value = p->getValue();
            toldHost[(size_t) i].store (value, std::memory_order_release);
            p->sendValueChangedMessageToListeners (value);
        }
    }
}

bool AudioPluginAudioProcessor::echoesAValueLeftBehind (const juce::AudioProcessorParameter& macro, float written) const noexcept
{
    const auto i = (size_t) macro.getParameterIndex();
    const auto* flag = &macro == stressParam ? &stressOverride : &macro == spikeParam ? &spikeOverride : &bleedOverride;
    const auto told = toldHost[i].load (std::memory_order_acquire);
    const auto given = modelGave[i].load (std::memory_order_acquire);
    // A host hands a value back at the precision it keeps, not always ours.
    constexpr float hostPrecision = 1.0e-6f;
    return ! flag->load() && std::abs (written - told) <= hostPrecision && ! std::isnan (given)
           && ! (std::abs (given - written) <= hostPrecision);
}

//==============================================================================
thread_local const AudioPluginAudioProcessor* AudioPluginAudioProcessor::stateLoadOnThisThread = nullptr;

void AudioPluginAudioProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    const auto& params = getParameters();

    if (parameterIndex < 0 || parameterIndex >= params.size())
        return;

    // An owed value going out to the host: nothing changed here.
    if (announcingOwedValues)
        return;

    auto* p = params.getUnchecked (parameterIndex);

    // A value written from outside (not the plug-in's own change going out to
    // its listeners). A writer may give a value between a parameter's steps
    // (the switch at 0.7): the parameter keeps the nearest legal one, and the
    // writer is told which on the thread that wrote, as every own change is
    // (a VST3 wrapper keeps only the echo of the host's own value from the
    // host, and tells it the rest on its UI thread). The host is owed the
    // value kept at its next state call too, and so it is for every write of
    // a macro: a host may hand a value the plug-in reported with a block back
    // to the plug-in's controller, later, as a write it never shows itself.
    if (! notifyingOwnChanges && parameterIndex < numAnnounceable)
    {
        const auto kept = p->getValue();
        if (! (std::abs (kept - newValue) <= 1.0e-5f))
        {
            const juce::ScopedValueSetter<bool> own (notifyingOwnChanges, true);
            p->sendValueChangedMessageToListeners (kept);
            oweHostAnnouncement (parameterIndex);
        }
        else if (p == stressParam || p == spikeParam || p == bleedParam || p == fluidParam)
        {
            if (echoesAValueLeftBehind (*p, newValue))
            {
                // The model's value stands, and the host hears it again, like
                // a step kept in place of a write.
                const auto given = modelGave[(size_t) parameterIndex].load (std::memory_order_acquire);
                p->setValue (given);
                if (actsAsMessageThread())
                    toldHost[(size_t) parameterIndex].store (given, std::memory_order_release);

                const juce::ScopedValueSetter<bool> own (notifyingOwnChanges, true);
                p->sendValueChangedMessageToListeners (given);
                oweHostAnnouncement (parameterIndex);
            }
            else
            {
                oweHostAnnouncement (parameterIndex);
            }
        }
    }

    // A pad change made by a state load on this thread (restoring the pad, then
    // announcing it) recomputes without moving the macros the load restores.
    if (p == matterX || p == matterY)
    {
        updateAllParams (false, stateLoadOnThisThread != this);
    }
    else if (p == randomParam)
    {
        // A press is the turn from Off to On, whatever value turns it on (a
        // ramp passes 0.5 before it reaches 1). A state gives "Random" back as
        // it was saved; a saved press runs no step.
        const bool on = p->getValue() >= 0.5f;
        if (on && ! randomHeldOn.exchange (true) && stateLoadOnThisThread != this)
            randomize();
        else if (! on)
            randomHeldOn.store (false);
    }
}

//==============================================================================
// Equal bit for bit, so that even 0 and -0 count as different inputs.
static bool sameBits (float a, float b) noexcept
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

bool AudioPluginAudioProcessor::BiasedInputs::matches (const MappingNetwork* net, float x, float y,
                                                       const juce::Array<float>& currentBiases) const noexcept
{
    return network != nullptr && network == net && sameBits (padX, x) && sameBits (padY, y)
           && biases.size() == currentBiases.size()
           && std::memcmp (biases.begin(), currentBiases.begin(), sizeof (float) * (size_t) biases.size()) == 0;
}

void AudioPluginAudioProcessor::BiasedInputs::remember (const MappingNetwork* net, float x, float y,
                                                        const juce::Array<float>& currentBiases) noexcept
{
    network = net;
    padX = x;
    padY = y;
    // Sized like the biases when constructing: this copies and never allocates.
    std::copy (currentBiases.begin(), currentBiases.begin() + juce::jmin (biases.size(), currentBiases.size()),
               biases.begin());
    if (biases.size() != currentBiases.size())
        network = nullptr; // never matches: everything is computed again each time
}

void AudioPluginAudioProcessor::computeListLocked (float* macroValues, bool* macroFollowsModel, bool onAudioThread,
                                                   bool macroParametersFollow)
{
    const int n = networkOutput.size();
    // A host may hand the pad a value that is not a number; the list must stay within 0..1.
    auto padValue = [] (const juce::RangedAudioParameter* p) {
        const float v = p != nullptr ? p->getValue() : 0.5f;
        return std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.5f;
    };
    const float x = padValue (matterX);
    const float y = padValue (matterY);
    const bool onMessageThread = ! onAudioThread && actsAsMessageThread();

    // A note-on draws new jitter but mostly leaves the pad, the model and the
    // biases as they were: the network's output with the biases on it is then
    // the one already made, and only the jitter goes on again.
    if (! biasedFrom.matches (network, x, y, randomBiases))
    {
        network->evaluate ((double) x, (double) y, networkOutput.begin(), n);
        ControlList::addAndReflect (networkOutput.begin(), n, biasedOutput.begin(), randomBiases.begin(),
                                    randomBiases.size());
        biasedFrom.remember (network, x, y, randomBiases);
    }
    ControlList::addAndReflect (biasedOutput.begin(), n, listScratch.begin(), noteJitter.begin(), noteJitter.size());

    // Stress, Spike, then Bleed and Fluid (both under the Bleed flag).
    struct Macro { int slot; juce::RangedAudioParameter* param; const std::atomic<bool>* flag; };
    const Macro macros[4] = { { n - 3, stressParam, &stressOverride },
                              { n - 1, spikeParam, &spikeOverride },
                              { n - 4, bleedParam, &bleedOverride },
                              { n - 2, fluidParam, &bleedOverride } };

    for (int m = 0; m < 4; ++m)
    {
        const auto& macro = macros[m];
        const bool exists = macro.slot >= 0 && macro.slot < n;
        const bool userWins = macro.flag->load();

        if (userWins)
        {
            if (exists && macro.param != nullptr)
                listScratch.getReference (macro.slot) = juce::jlimit (0.0f, 1.0f, macro.param->getValue());
        }

        macroValues[m] = exists ? listScratch[macro.slot] : 0.0f;
        macroFollowsModel[m] = ! userWins && macro.param != nullptr && macroParametersFollow;

        // The model wins: the macro parameter takes the slot before the list is
        // posted, so the engine receives the parameter change ahead of the list,
        // and two computations reach the engine in the order they ran. The host
        // and the parameter's other listeners hear of it once the lock is released.
        // Computed for a state load, the engine takes the model's value all the
        // same, but the parameter goes on showing what the state saved.
        // The host is owed it as well (see oweHostAnnouncement).
        if (macroFollowsModel[m])
        {
            if (const auto index = macro.param->getParameterIndex(); index < numAnnounceable)
                modelGave[(size_t) index].store (macroValues[m], std::memory_order_release);
            macro.param->setValue (macroValues[m]);
            oweHostAnnouncement (macro.param->getParameterIndex());
        }
        else if (! userWins && macro.param != nullptr)
            if (auto* shownApart = dynamic_cast<FloatParameter*> (macro.param))
                shownApart->setEngineValueOnly (macroValues[m]);
    }

    finalParams.publish (listScratch.begin(), n);

    if (orvObject == nullptr)
        return;
    if (onAudioThread)
        orvObject->postListFromAudioThread (ControlList::allParamsTag, listScratch.begin(), n);
    else if (onMessageThread)
        sendListToInport (ControlList::allParamsTag, listScratch.begin(), n);
    // Off the message thread (a VST3 host automates the pad on its audio thread)
    // a list is posted only in one of the lists made beforehand; with every one
    // still queued, the audio thread computes it again at its next block.
    else if (! orvObject->tryPostList (ControlList::allParamsTag, listScratch.begin(), n))
        listOwedToAudioThread.store (true, std::memory_order_release);
}

void AudioPluginAudioProcessor::sendListToInport (std::uint32_t tag, const float* values, int numValues)
{
    if (orvObject != nullptr)
        orvObject->postList (tag, values, numValues);
}

void AudioPluginAudioProcessor::notifyMacroParameters (const float* macroValues, const bool* macroFollowsModel)
{
    juce::RangedAudioParameter* params[4] = { stressParam, spikeParam, bleedParam, fluidParam };

    // Told here on a thread acting for the message thread, the host hears it
    // as an edit at once, which it hands back to the processor with a block.
    const bool asEdits = actsAsMessageThread();
    const juce::ScopedValueSetter<bool> own (notifyingOwnChanges, true);
    for (int m = 0; m < 4; ++m)
    {
        if (macroFollowsModel[m])
        {
            if (const auto index = params[m]->getParameterIndex(); asEdits && index < numAnnounceable)
                toldHost[(size_t) index].store (macroValues[m], std::memory_order_release);
            params[m]->sendValueChangedMessageToListeners (macroValues[m]);
        }
    }
}

void AudioPluginAudioProcessor::updateAllParams()
{
    updateAllParams (false, true);
}

void AudioPluginAudioProcessor::updateAllParams (bool drawJitter, bool macroParametersFollow)
{
    if (! actsAsMessageThread())
    {
        recomputeOrOwe (drawJitter ? owesNoteOn : macroParametersFollow ? owesRecompute : owesRecomputeKeepingMacros,
                        false);
        return;
    }

    float macroValues[4] {};
    bool follows[4] {};

    {
        const ComputeScope scope (*this);

        if (drawJitter)
            drawJitterLocked();

        computeListLocked (macroValues, follows, false, macroParametersFollow);
    }

    notifyMacroParameters (macroValues, follows);
}

void AudioPluginAudioProcessor::drawJitterLocked()
{
    float s = instability != nullptr ? instability->getValue() : 0.0f;
    s = std::isfinite (s) ? juce::jlimit (0.0f, 1.0f, s) : 0.0f;
    for (auto& j : noteJitter)
        j = (random.nextFloat() - 0.5f) * (s * 0.2f);
}

void AudioPluginAudioProcessor::recomputeOrOwe (int what, bool onAudioThread)
{
    owed.fetch_or (what, std::memory_order_acq_rel);
    if (! runOwed (onAudioThread) && (what & owesNoteOn) != 0)
        ++noteOnsHandedOver;
}

bool AudioPluginAudioProcessor::runOwed (bool onAudioThread)
{
    // Whoever takes the lock next runs it; a thread that finds the lock held
    // leaves it to the holder, who looks again once it has let go.
    while (owed.load (std::memory_order_acquire) != 0)
    {
        if (! computeLock.tryEnter())
            return false;

        float macroValues[4] {};
        bool follows[4] {};
        const int what = owed.exchange (0, std::memory_order_acq_rel);
        if (what != 0)
        {
            if ((what & owesNoteOn) != 0)
                drawJitterLocked();
            // Owed work folds together: any request that moves the macro parameters does.
            computeListLocked (macroValues, follows, onAudioThread, (what & (owesNoteOn | owesRecompute)) != 0);
        }
        computeLock.exit();

        if (what != 0)
            notifyMacroParameters (macroValues, follows);
    }
    return true;
}

void AudioPluginAudioProcessor::setMacroSlot (int slot, float value)
{
    if (slot < ControlList::bleedSlot || slot > ControlList::spikeSlot || ! std::isfinite (value))
        return;

    const ComputeScope scope (*this);
    listScratch.getReference (slot) = juce::jlimit (0.0f, 1.0f, value);
    finalParams.publishSlot (slot, listScratch[slot]);
}

juce::Array<float> AudioPluginAudioProcessor::getRandomBiases() const
{
    juce::Array<float> copy;
    copy.resize (randomBiases.size());

    const juce::SpinLock::ScopedLockType lock (computeLock);
    std::copy (randomBiases.begin(), randomBiases.end(), copy.begin());
    return copy;
}

void AudioPluginAudioProcessor::setBiases (const juce::Array<float>& biases)
{
    const ComputeScope scope (*this);
    for (int i = 0; i < randomBiases.size(); ++i)
        randomBiases.getReference (i) = i < biases.size() ? biases[i] : 0.0f;
}

//==============================================================================
void AudioPluginAudioProcessor::setModel (int index)
{
    selectModel (index, true);
}

void AudioPluginAudioProcessor::selectModel (int index, bool macroParametersFollow)
{
    if (! ModelList::isValidIndex (index))
        return;

    {
        const ComputeScope scope (*this);
        // The networks live as long as the processor: switching only changes which one is read.
        network = &models[index].network;
        for (auto& b : randomBiases)
            b = 0.0f;
        currentModel.store (index);
    }

    updateAllParams (false, macroParametersFollow);
}

//==============================================================================
void AudioPluginAudioProcessor::randomize()
{
    if (actsAsMessageThread())
    {
        // A press arrives inside the "Random" parameter's listener lock, which a
        // state load on a host's thread takes while it holds the undo lock: a
        // press that finds that lock held waits for the message thread's next
        // turn instead of waiting here.
        randomizeAndTell (false);
        return;
    }

    handRandomizeStepToMessageThread();
}

void AudioPluginAudioProcessor::handRandomizeStepToMessageThread()
{
    // Presses from a host thread wait for the message thread. A host that presses
    // faster than that thread can follow (dense automation, a slow machine) must
    // not queue work without end: beyond a few waiting steps, a press folds into
    // those already waiting.
    for (int pending = pendingRandomizeSteps.load(); pending < maxPendingRandomizeSteps;)
        if (pendingRandomizeSteps.compare_exchange_weak (pending, pending + 1))
            break;

    requestMessageThreadWork();
}

bool AudioPluginAudioProcessor::performRandomizeStep (bool waitForTheUndoLock)
{
    if (waitForTheUndoLock)
    {
        undoLock.enter();
    }
    else if (! undoLock.tryEnter())
    {
        handRandomizeStepToMessageThread();
        return false;
    }
    struct ExitOnReturn { juce::CriticalSection& lock; ~ExitOnReturn() { lock.exit(); } } exitOnReturn { undoLock };

    // An undo or redo that moves "Random" back to 1 must not start a step inside itself.
    if (undoManager.isPerformingUndoRedo())
        return false;

    auto amount = (float) (double) randomAmount.getValue();
    if (! std::isfinite (amount))
        amount = 1.0f;
    amount = juce::jlimit (0.0f, 1.0f, amount);

    const int n = ControlList::getListSize (IDs::allParams);
    juce::Array<float> oldBiases, newBiases;
    oldBiases.resize (randomBiases.size());
    newBiases.resize (n);

    {
        const ComputeScope scope (*this);
        std::copy (randomBiases.begin(), randomBiases.end(), oldBiases.begin());
        ControlList::makeRandomBiases (oldBiases.begin(), oldBiases.size(), amount, random, newBiases.begin(), n);
    }

    undoManager.beginNewTransaction();
    undoManager.perform (new RandomizeVector (*this, std::move (oldBiases), std::move (newBiases)));
    return true;
}

void AudioPluginAudioProcessor::randomizeAndTell (bool waitForTheUndoLock)
{
    // The listeners hear of the step once the undo manager is let go.
    if (performRandomizeStep (waitForTheUndoLock))
        randomizeListeners.call ([] (RandomizeListener& l) { l.randomized(); });
}

bool AudioPluginAudioProcessor::undo()
{
    const juce::ScopedLock sl (undoLock);
    return undoManager.undo();
}

bool AudioPluginAudioProcessor::redo()
{
    const juce::ScopedLock sl (undoLock);
    return undoManager.redo();
}
