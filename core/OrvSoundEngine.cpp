// The processor's engine: the runtime's core object with the sound patch
// installed, behind the small interface the processor uses.
#include "core/ControlList.h"
#include "core/SoundEngine.h"
#include "core/SoundPatch.h"

#include "engine/CoreObject.h"
#include "engine/Events.h"
#include "engine/Tag.h"

#include <array>
#include <atomic>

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

        midi.reserve (256);

        // Lists handed to the engine come from this pool, so that posting one (on
        // a note-on, on the audio thread) allocates nothing. A list is reused once
        // the engine has let go of it.
        for (auto& l : listPool)
        {
            l = std::make_shared<ORV::list>();
            l->reserveValues (listCapacity, false);
        }

        allocateBuffers (2, 512);
    }

    void prepare (double sampleRate, int maximumBlockSize) override
    {
        core.prepareToProcess (sampleRate, maximumBlockSize);
        allocateBuffers (2, maximumBlockSize);
    }

    double getCurrentTime() const override { return core.getCurrentTime(); }

    void process (float* const* channels, int numChannels, int numFrames,
                  const std::vector<EngineMidiEvent>& events) override
    {
        midi.clear();
        for (const auto& e : events)
        {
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

        for (int ch = 0; ch < usable; ++ch)
            for (int i = 0; i < numFrames; ++i)
                inputs[(size_t) ch][(size_t) i] = (double) channels[ch][i];

        core.process (inputPointers.data(), usable, outputPointers.data(), usable, numFrames, &midi);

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
        auto* parameters = core.getParameterInterface();
        if (parameters == nullptr || numValues < 0)
            return;

        std::shared_ptr<ORV::list> payload;

        for (auto& l : listPool)
        {
            if (l.use_count() == 1)
            {
                std::atomic_thread_fence (std::memory_order_acquire);
                payload = l;
                break;
            }
        }

        // Every pooled list still queued: fall back to a fresh one (allocates).
        if (payload == nullptr || (size_t) numValues > payload->capacity)
            payload = std::make_shared<ORV::list>();

        payload->length = 0;
        payload->reserveValues ((size_t) numValues, false);
        for (int i = 0; i < numValues; ++i)
            payload->items[i] = (double) values[i];
        payload->length = (size_t) numValues;

        ORV::MessageEvent event;
        event.tag = tag;
        event.objectId = 0;
        event.time = 0.0;
        event.payloadType = ORV::MessageEvent::LIST;
        event.list = std::move (payload);
        parameters->scheduleEvent (ORV::EventVariant (std::move (event)));
    }

    void deliverPendingEvents() override
    {
        if (attachedInterface != nullptr)
            attachedInterface->deliverPendingEvents();
    }

private:
    void notifyEventsPending() override { handler.eventsPending(); }
    void onMessageEvent (const ORV::MessageEvent& e) override { handler.messageReceived (e); }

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
    std::array<std::shared_ptr<ORV::list>, 64> listPool;

    std::vector<std::vector<double>> inputs, outputs;
    std::vector<const double*> inputPointers;
    std::vector<double*> outputPointers;
    int bufferChannels = 0, bufferFrames = 0;
};
} // namespace

std::unique_ptr<SoundEngine> createSoundEngine (SoundEngine::Handler& handler)
{
    return std::make_unique<OrvSoundEngine> (handler);
}
