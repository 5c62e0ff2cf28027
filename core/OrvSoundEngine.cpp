// The processor's engine: the runtime's core object with the sound patch
// installed, behind the small interface the processor uses.
#include "core/ControlList.h"
#include "core/SoundEngine.h"
#include "core/SoundPatch.h"

#include "engine/CoreObject.h"
#include "engine/Events.h"
#include "engine/ParameterInterfaces.h"
#include "engine/Tag.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

static_assert (ORV::tagHash ("allParams") == ControlList::allParamsTag, "the list's inport is named \"allParams\"");

namespace
{
class OrvSoundEngine final : public SoundEngine, private ORV::EventHandler
{
public:
    explicit OrvSoundEngine (Handler& h) : handler (h), core (this)
    {
        // The core object starts with the null patch; the sound patch replaces it here.
        core.installPatcher (createSoundPatch());

        midi.reserve ((size_t) maxMidiEventsPerBlock);

        // Lists handed to the engine come from these pools, so that posting one
        // allocates nothing while a pooled one is free. A list is reused once the
        // engine has let go of it. The audio thread has a pool of its own, which
        // other threads' lists, queued while no block runs, never exhaust.
        for (auto* pool : { &listPool, &audioListPool })
            for (auto& l : *pool)
            {
                l = std::make_shared<ORV::list>();
                l->reserveValues (listCapacity, false);
            }

        allocateBuffers (2, 512);
    }

    void prepare (double sampleRate, int maximumBlockSize) override
    {
        warmUp (sampleRate, maximumBlockSize);
        core.prepareToProcess (sampleRate, maximumBlockSize);
        allocateBuffers (2, maximumBlockSize);
        // The sound patch is an instrument: it reads no input channel, and a
        // block copies none for it.
        patchInputs = (int) juce::jmax<ORV::Index> (0, core.getNumInputChannels());
    }

    double getCurrentTime() const override { return core.getCurrentTime(); }

    void beginBlock() override
    {
        // A list the engine took here is no longer this block's to refill: a
        // note-on's list must follow its note, not replace what went ahead.
        if (core.takeQueuedEventsAheadOfStartupMidi ((std::size_t) maxMidiEventsPerBlock))
            audioList.reset();
    }

    void process (float* const* channels, int numChannels, int numFrames,
                  const std::vector<EngineMidiEvent>& events) override
    {
        midi.clear();
        for (const auto& e : events)
        {
            if (midi.size() == midi.capacity())
                break; // never more than the processor hands over; growing would allocate
            ORV::MidiEvent m;
            m.time = e.time;
            m.port = e.port;
            m.length = (std::uint64_t) e.length;
            for (int i = 0; i < 3; ++i)
                m.data[i] = e.data[i];
            midi.push_back (m);
        }

        const int usable = juce::jmin (numChannels, bufferChannels);

        if (usable <= 0 || numFrames > bufferFrames)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                std::fill (channels[ch], channels[ch] + numFrames, 0.0f);
            return;
        }

        const int usableInputs = juce::jmin (usable, patchInputs);
        for (int ch = 0; ch < usableInputs; ++ch)
            for (int i = 0; i < numFrames; ++i)
                inputs[(size_t) ch][(size_t) i] = (double) channels[ch][i];

        core.process (inputPointers.data(), usableInputs, outputPointers.data(), usable, numFrames, &midi);
        // The engine has taken this block's note-on list: the next one is a new list.
        audioList.reset();

        for (int ch = 0; ch < usable; ++ch)
            for (int i = 0; i < numFrames; ++i)
                channels[ch][i] = (float) outputs[(size_t) ch][(size_t) i];

        for (int ch = usable; ch < numChannels; ++ch)
            std::fill (channels[ch], channels[ch] + numFrames, 0.0f);
    }

    std::int64_t findParameterIndex (const juce::String& id) const override
    {
        return core.findParameterIndex (id.toRawUTF8());
    }

    double getParameterValue (std::int64_t index) const override { return core.getParameterValue (index); }
    void setParameterValue (std::int64_t index, double value) override { core.setParameterValue (index, value, 0.0); }

    void postList (std::uint32_t tag, const float* values, int numValues) override
    {
        if (tryPostList (tag, values, numValues))
            return;

        // Every pooled list still queued: a fresh one (allocates; the processor never asks so off the message thread).
        auto* parameters = core.getParameterInterface();
        if (parameters == nullptr || numValues < 0)
            return;
        auto payload = std::make_shared<ORV::list>();
        fill (*payload, values, numValues);
        schedule (*parameters, tag, std::move (payload));
    }

    bool tryPostList (std::uint32_t tag, const float* values, int numValues) override
    {
        auto* parameters = core.getParameterInterface();
        if (parameters == nullptr || numValues < 0)
            return true; // nowhere to post: nothing to try again
        auto payload = (size_t) numValues <= listCapacity ? freeList (listPool) : nullptr;
        if (payload == nullptr)
            return false;
        fill (*payload, values, numValues);
        schedule (*parameters, tag, std::move (payload));
        return true;
    }

    void postListFromAudioThread (std::uint32_t tag, const float* values, int numValues) override
    {
        auto* parameters = core.getParameterInterface();
        if (parameters == nullptr || numValues < 0 || (size_t) numValues > listCapacity)
        {
            ++droppedLists;
            return;
        }

        // A list this block posted is still queued for the engine, which only this
        // thread drains: the newer values replace it where it waits.
        if (audioList != nullptr && audioListTag == tag)
        {
            fill (*audioList, values, numValues);
            ++coalescedLists;
            return;
        }

        auto payload = freeList (audioListPool);
        if (payload == nullptr)
        {
            ++droppedLists;
            return;
        }

        fill (*payload, values, numValues);
        audioList = payload;
        audioListTag = tag;
        schedule (*parameters, tag, std::move (payload));
    }

    RealtimeCounters getRealtimeCounters() const override
    {
        RealtimeCounters counters;
        if (auto* async = dynamic_cast<const ORV::ParameterInterfaceAsync*> (attachedInterface))
        {
            const auto queues = async->getImpl()->getQueueCounters();
            counters.droppedIncoming = queues.droppedIncoming;
            counters.droppedOutgoing = queues.droppedOutgoing;
            counters.coalescedIncoming = queues.coalescedIncoming;
            counters.coalescedOutgoing = queues.coalescedOutgoing;
        }
        counters.coalescedLists = coalescedLists.load();
        counters.droppedLists = droppedLists.load();
        return counters;
    }

    void deliverPendingEvents() override
    {
        if (attachedInterface != nullptr)
            attachedInterface->deliverPendingEvents();
    }

private:
    using ListPool = std::array<std::shared_ptr<ORV::list>, 64>;

    static std::shared_ptr<ORV::list> freeList (ListPool& pool)
    {
        for (auto& l : pool)
        {
            if (l.use_count() == 1)
            {
                std::atomic_thread_fence (std::memory_order_acquire);
                return l;
            }
        }
        return nullptr;
    }

    static void fill (ORV::list& payload, const float* values, int numValues)
    {
        payload.length = 0;
        payload.reserveValues ((size_t) numValues, false);
        for (int i = 0; i < numValues; ++i)
            payload.items[i] = (double) values[i];
        payload.length = (size_t) numValues;
    }

    static void schedule (ORV::ParameterEventInterface& parameters, std::uint32_t tag, std::shared_ptr<ORV::list> payload)
    {
        ORV::MessageEvent event;
        event.tag = tag;
        event.objectId = 0;
        event.time = 0.0;
        event.payloadType = ORV::MessageEvent::LIST;
        event.list = std::move (payload);
        parameters.scheduleEvent (ORV::EventVariant (std::move (event)));
    }

    void notifyEventsPending() override { handler.eventsPending(); }
    void onMessageEvent (const ORV::MessageEvent& e) override { handler.messageReceived (e); }

    // Right after preparing, the first block would meet a cold instruction
    // cache and branch history (another plug-in may have run for seconds since
    // this one last did) and take several times its usual share of the
    // deadline. A throwaway copy of the patch, with nothing listening to it,
    // renders a block of silence and a block with a note and a control list
    // here, off the audio thread, before the real patch prepares (and so leaves
    // its own memory in the caches last): the real first block then runs at its
    // usual cost, and the real patch's state is untouched.
    static void warmUp (double sampleRate, int maximumBlockSize)
    {
        struct Deaf final : ORV::EventHandler
        {
            void notifyEventsPending() override {}
        } deaf;
        // Any block length runs the same code: a long one would only cost time and memory.
        const int frames = juce::jlimit (1, 512, maximumBlockSize);
        ORV::CoreObject scratch (&deaf);
        scratch.installPatcher (createSoundPatch());
        scratch.prepareToProcess (sampleRate, frames);

        std::vector<double> left ((size_t) frames), right ((size_t) frames);
        double* channels[] = { left.data(), right.data() };
        ORV::MidiEventList notes;
        scratch.process (nullptr, 0, channels, 2, frames, &notes);

        auto values = std::make_unique<ORV::list>();
        for (int i = 0; i < ControlList::size; ++i)
            values->append (0.5);
        scratch.postListMessage (ControlList::allParamsTag, std::move (values), scratch.getCurrentTime());
        ORV::MidiEvent note;
        note.time = scratch.getCurrentTime();
        note.length = 3;
        note.data[0] = 0x90;
        note.data[1] = 60;
        note.data[2] = 100;
        notes.push_back (note);
        scratch.process (nullptr, 0, channels, 2, frames, &notes);
    }

    void allocateBuffers (int numChannels, int numFrames)
    {
        numFrames = juce::jmax (1, numFrames);
        if (numChannels == bufferChannels && numFrames == bufferFrames)
            return;

        inputs.assign ((size_t) numChannels, std::vector<double> ((size_t) numFrames, 0.0));
        outputs.assign ((size_t) numChannels, std::vector<double> ((size_t) numFrames, 0.0));
        inputPointers.clear();
        outputPointers.clear();
        for (int ch = 0; ch < numChannels; ++ch)
        {
            inputPointers.push_back (inputs[(size_t) ch].data());
            outputPointers.push_back (outputs[(size_t) ch].data());
        }
        bufferChannels = numChannels;
        bufferFrames = numFrames;
    }

    static constexpr size_t listCapacity = 192;

    Handler& handler;
    ORV::CoreObject core;
    ORV::MidiEventList midi;
    ListPool listPool, audioListPool;
    std::shared_ptr<ORV::list> audioList; // this block's note-on list, while the engine has not taken it
    std::uint32_t audioListTag = 0;
    std::atomic<std::uint64_t> coalescedLists { 0 }, droppedLists { 0 };

    std::vector<std::vector<double>> inputs, outputs;
    std::vector<const double*> inputPointers;
    std::vector<double*> outputPointers;
    int bufferChannels = 0, bufferFrames = 0;
    int patchInputs = 2; // until prepared, as many as there are buffers
};
} // namespace

std::unique_ptr<SoundEngine> createSoundEngine (SoundEngine::Handler& handler)
{
    return std::make_unique<OrvSoundEngine> (handler);
}
