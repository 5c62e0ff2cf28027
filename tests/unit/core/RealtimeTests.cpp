// The processor on the real engine with the sound patch, and a count of every
// heap allocation the audio thread makes once it runs steadily.
#include "MessageLoop.h"
#include "core/PluginProcessor.h"
#include "core/ControlList.h"
#include "core/SoundEngine.h"
#include "core/SoundPatch.h"
#include "engine/CoreObject.h"
#include "engine/Events.h"
#include "engine/Tag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool countingThisThread = false;
std::atomic<int> allocations { 0 };

void* counted (std::size_t size)
{
    if (countingThisThread)
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

struct CountAllocationsHere
{
    CountAllocationsHere() { countingThisThread = true; }
    ~CountAllocationsHere() { countingThisThread = false; }
};
} // namespace

void* operator new (std::size_t size) { return counted (size); }
void* operator new[] (std::size_t size) { return counted (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
void runBlock (AudioPluginAudioProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int block)
{
    midi.clear();
    if (block % 3 == 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + block % 48, (juce::uint8) (20 + block % 100)), block % 64);
    if (block % 3 == 1)
        midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (block - 1) % 48), 3);
    if (block % 7 == 0)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block % 128), 10);
    if (block % 11 == 0)
        midi.addEvent (juce::MidiMessage::pitchWheel (1, (block * 97) % 16384), 20);
    p.processBlock (buffer, midi);
}

struct MessageRecorder : AudioPluginAudioProcessor::MessageListener
{
    std::vector<juce::uint32> tags;
    bool onMessageThread = true;
    void handleMessage (const ORV::MessageEvent& e) override
    {
        tags.push_back (e.tag);
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
};
} // namespace

// Stands in for the engine without allocating, so that the count below is the processor's own.
class QuietEngine final : public SoundEngine
{
public:
    void prepare (double, int) override {}
    double getCurrentTime() const override { return now; }
    void process (float* const* channels, int numChannels, int numFrames, const std::vector<EngineMidiEvent>&) override
    {
        for (int ch = 0; ch < numChannels; ++ch)
            std::fill (channels[ch], channels[ch] + numFrames, 0.1f);
        now += numFrames;
    }
    std::int64_t findParameterIndex (const juce::String& id) const override
    {
        for (int i = 0; i < 5; ++i)
            if (id == ids[i])
                return i;
        return -1;
    }
    double getParameterValue (std::int64_t i) const override { return i >= 0 && i < 5 ? values[i].load() : 0.0; }
    void setParameterValue (std::int64_t i, double v) override
    {
        if (i >= 0 && i < 5)
            values[i] = v;
    }
    void postList (std::uint32_t, const float*, int) override { ++lists; }
    void deliverPendingEvents() override {}

    const char* ids[5] = { "Fluid", "Stress", "Bleed", "Spike", "Bend" };
    std::atomic<double> values[5] {};
    double now = 0.0;
    std::atomic<int> lists { 0 };
};

struct SpinningListener : AudioPluginAudioProcessor::NoteOnListener
{
    int calls = 0;
    void handleNoteOn (const juce::MidiMessage&) override { ++calls; }
};

TEST (Realtime, theProcessorsAudioPathAllocatesNothing)
{
    QuietEngine* engine = nullptr;
    AudioPluginAudioProcessor p ([&] (SoundEngine::Handler&) {
        auto e = std::make_unique<QuietEngine>();
        engine = e.get();
        return e;
    });
    SpinningListener listener;
    p.addNoteOnListener (&listener);
    p.prepareToPlay (48000.0, 128);
    p.getParameterById (IDs::Instability)->setValueNotifyingHost (1.0f);
    auto* padX = p.getParameterById (IDs::MatterX);

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    for (int block = 0; block < 50; ++block)
        runBlock (p, buffer, midi, block);

    const int listsBefore = engine->lists;
    allocations = 0;
    {
        CountAllocationsHere counting;
        for (int block = 50; block < 650; ++block)
        {
            runBlock (p, buffer, midi, block);
            if (block % 5 == 0)
                padX->setValueNotifyingHost ((float) (block % 100) / 100.0f);  // automation on the audio thread
        }
    }
    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (engine->lists - listsBefore, 200 + 120);
    EXPECT_EQ (listener.calls, 200 + 17);
    p.removeNoteOnListener (&listener);
}

// The whole audio path, engine and sound patch included.
TEST (RealEngine, steadyProcessingWithNoteOnsAllocatesNothing)
{
    AudioPluginAudioProcessor p;
    p.prepareToPlay (48000.0, 128);
    p.getParameterById (IDs::Instability)->setValueNotifyingHost (0.5f);

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    for (int block = 0; block < 400; ++block)  // warm up: first note-ons, queues, buffers
        runBlock (p, buffer, midi, block);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    allocations = 0;
    {
        CountAllocationsHere counting;
        for (int block = 400; block < 1000; ++block)
            runBlock (p, buffer, midi, block);
    }
    EXPECT_EQ (allocations.load(), 0);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 128; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}

TEST (RealEngine, outportMessagesReachTheListenersOnTheMessageThread)
{
    AudioPluginAudioProcessor p;
    MessageRecorder recorder;
    p.addMessageListener (&recorder);
    p.prepareToPlay (44100.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    std::thread audio ([&] {
        for (int block = 0; block < 50; ++block)
            runBlock (p, buffer, midi, block);
    });
    audio.join();
    const auto seen = [&] (juce::uint32 tag) { return std::find (recorder.tags.begin(), recorder.tags.end(), tag) != recorder.tags.end(); };
    EXPECT_TRUE (quavirhost::runMessageLoopUntil ([&] { return seen (ORV::tagHash ("note")) && seen (ORV::tagHash ("velocity")); }))
        << "the played notes' messages on the message thread";

    EXPECT_TRUE (recorder.onMessageThread);
    EXPECT_TRUE (seen (ORV::tagHash ("note")));
    EXPECT_TRUE (seen (ORV::tagHash ("velocity")));
    p.removeMessageListener (&recorder);
}

TEST (RealEngine, theEngineParametersFollowTheHostParameters)
{
    AudioPluginAudioProcessor p;
    auto* bend = p.getParameterById (IDs::Bend);
    bend->setValueNotifyingHost (0.5f);
    EXPECT_EQ (p.getSoundEngine()->getParameterValue (p.getSoundEngine()->findParameterIndex ("Bend")), 6.0);
    bend->setValueNotifyingHost (0.51f);
    EXPECT_EQ (p.getSoundEngine()->getParameterValue (p.getSoundEngine()->findParameterIndex ("Bend")), 6.0);
    EXPECT_EQ (p.getSoundEngine()->findParameterIndex ("bend"), -1);

    // The pad drives the macros through the model: each reads back what the list says.
    p.getParameterById (IDs::MatterX)->setValueNotifyingHost (0.8f);
    float list[186];
    p.finalParams.copyTo (list, 186);
    EXPECT_FLOAT_EQ (p.getParameterById (IDs::Stress)->getValue(), list[183]);
    EXPECT_FLOAT_EQ (p.getParameterById (IDs::Spike)->getValue(), list[185]);
    EXPECT_FLOAT_EQ (p.getParameterById (IDs::Bleed)->getValue(), list[182]);
    EXPECT_FLOAT_EQ (p.getParameterById (IDs::Fluid)->getValue(), list[184]);
}

TEST (RealEngine, theMacrosTheModelSetsAtConstructionOutlastThePatchesStartUp)
{
    // A fresh instance settles the macro slots against the model: each macro
    // parameter takes its slot's value at once, not only after a user action,
    // and the patch's own start-up in the first blocks must not put it back to
    // its default.
    AudioPluginAudioProcessor p;
    p.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
    {
        float list[186];
        p.finalParams.copyTo (list, 186);
        const std::pair<const juce::Identifier*, int> macros[] = { { &IDs::Bleed, 182 }, { &IDs::Stress, 183 },
                                                                   { &IDs::Fluid, 184 }, { &IDs::Spike, 185 } };
        for (const auto& [id, slot] : macros)
            EXPECT_FLOAT_EQ (p.getParameterById (*id)->getValue(), list[slot]) << id->toString() << " block " << block;

        midi.clear();
        p.processBlock (buffer, midi);
    }
}

namespace
{
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}
} // namespace

// Preparing the engine also renders a throwaway copy of the patch, so that the
// first real block meets warm caches. The copy must leave no trace: the engine
// sounds exactly as a freshly prepared patch on its own, note for note, with the
// same float conversion, and after a second preparation too.
TEST (RealEngine, preparingLeavesTheSoundAsAFreshPatchGivesIt)
{
    struct Quiet final : SoundEngine::Handler, ORV::EventHandler
    {
        void eventsPending() override {}
        void messageReceived (const ORV::MessageEvent&) override {}
        void notifyEventsPending() override {}
    } quiet;

    constexpr double rate = 48000.0;
    constexpr int block = 64, blocks = 40;
    const std::uint8_t notes[][3] = { { 0x90, 60, 100 }, { 0xB0, 1, 90 }, { 0x80, 60, 0 }, { 0x90, 43, 30 } };

    for (int preparations : { 1, 2 })
    {
        auto engine = createSoundEngine (quiet);
        for (int k = 0; k < preparations; ++k)
            engine->prepare (rate, block);

        ORV::CoreObject reference (&quiet);
        reference.installPatcher (createSoundPatch());
        reference.prepareToProcess (rate, block);

        std::vector<float> left (block), right (block);
        float* channels[] = { left.data(), right.data() };
        std::vector<double> refLeft (block), refRight (block);
        double* refChannels[] = { refLeft.data(), refRight.data() };
        bool sounded = false;
        for (int b = 0; b < blocks; ++b)
        {
            std::vector<EngineMidiEvent> events;
            ORV::MidiEventList refEvents;
            if (b % 10 == 0)
            {
                // The processor's note-on: the network's list, then the note.
                float values[ControlList::size];
                auto list = std::make_unique<ORV::list>();
                for (int i = 0; i < ControlList::size; ++i)
                {
                    values[i] = (float) ((i * 37 + b) % 100) / 100.0f;
                    list->append ((double) values[i]);
                }
                engine->postList (ControlList::allParamsTag, values, ControlList::size);
                reference.postListMessage (ControlList::allParamsTag, std::move (list), reference.getCurrentTime());
                const auto* bytes = notes[(b / 10) % 4];
                EngineMidiEvent e;
                e.time = engine->getCurrentTime();
                e.length = 3;
                ORV::MidiEvent r;
                r.time = reference.getCurrentTime();
                r.length = 3;
                for (int i = 0; i < 3; ++i)
                    e.data[i] = r.data[i] = bytes[i];
                events.push_back (e);
                refEvents.push_back (r);
            }
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            engine->process (channels, 2, block, events);
            reference.process (nullptr, 0, refChannels, 2, block, &refEvents);
            for (size_t i = 0; i < (size_t) block; ++i)
            {
                ASSERT_TRUE (sameBits (left[i], (float) refLeft[i]) && sameBits (right[i], (float) refRight[i]))
                    << "preparations " << preparations << " block " << b << " sample " << i;
                sounded = sounded || left[i] != 0.0f;
            }
        }
        EXPECT_TRUE (sounded);
    }
}
