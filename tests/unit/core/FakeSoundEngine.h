#pragma once

#include "MessageLoop.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

// Stands in for the engine: holds the five engine parameters with the patch's
// ranges and defaults, and records what the processor sends it.
class FakeSoundEngine : public SoundEngine
{
public:
    struct Param { const char* id; double lo, hi, initial; bool whole; };
    static constexpr Param params[5] = { { "Fluid", 0, 500, 100, false }, { "Stress", 0, 500, 100, false },
                                         { "Bleed", 0, 100, 100, false }, { "Spike", 0, 200, 100, false },
                                         { "Bend", 0, 12, 7, true } };

    explicit FakeSoundEngine (Handler& h) : handler (h)
    {
        for (int i = 0; i < 5; ++i)
            values[i] = params[i].initial;
    }

    void prepare (double sr, int block) override { sampleRate = sr; preparedBlock = block; }
    double getCurrentTime() const override { return now; }

    void process (float* const* channels, int numChannels, int numFrames,
                  const std::vector<EngineMidiEvent>& midi) override
    {
        maxFramesSeen = std::max (maxFramesSeen, numFrames);
        for (const auto& e : midi)
            midiSeen.push_back (e);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numFrames; ++i)
                channels[ch][i] = outputValue;
        now += 1000.0 / sampleRate * numFrames;
        ++blocks;
    }

    std::int64_t findParameterIndex (const juce::String& id) const override
    {
        for (int i = 0; i < 5; ++i)
            if (id == params[i].id)
                return i;
        return -1;
    }

    double getParameterValue (std::int64_t i) const override { return i >= 0 && i < 5 ? values[i].load() : 0.0; }

    void setParameterValue (std::int64_t i, double v) override
    {
        if (i < 0 || i >= 5)
            return;
        v = juce::jlimit (params[i].lo, params[i].hi, v);
        values[i] = params[i].whole ? std::round (v) : v;

        std::lock_guard<std::mutex> lock (mutex);
        arrivals.push_back ((int) i);
    }

    void postList (std::uint32_t tag, const float* v, int n) override
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            tags.push_back (tag);
            lists.emplace_back (v, v + n);
            arrivals.push_back (listArrival);
        }
        if (whileListPosted)
            whileListPosted();
    }

    // Runs inside each postList, on the posting thread (which holds the processor's list lock).
    std::function<void()> whileListPosted;

    void deliverPendingEvents() override
    {
        ++deliveries;
    }

    double valueOf (const char* id) const { return getParameterValue (findParameterIndex (id)); }

    size_t numLists() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return lists.size();
    }

    std::vector<float> lastList() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return lists.empty() ? std::vector<float>() : lists.back();
    }

    Handler& handler;
    std::atomic<double> values[5];
    double sampleRate = 44100.0, now = 0.0;
    int preparedBlock = 0, maxFramesSeen = 0, blocks = 0, deliveries = 0;
    float outputValue = 0.0f;
    std::vector<EngineMidiEvent> midiSeen;

    mutable std::mutex mutex;
    std::vector<std::uint32_t> tags;
    std::vector<std::vector<float>> lists;

    // What reached the engine, in order: a parameter's index, or listArrival for a list.
    static constexpr int listArrival = -1;
    std::vector<int> arrivals;
};

// A processor on a fake engine, with direct access to the fake.
struct ProcessorWithFake
{
    FakeSoundEngine* engine = nullptr;
    std::unique_ptr<AudioPluginAudioProcessor> processor;

    ProcessorWithFake()
    {
        processor = std::make_unique<AudioPluginAudioProcessor> ([this] (SoundEngine::Handler& h) {
            auto e = std::make_unique<FakeSoundEngine> (h);
            engine = e.get();
            return e;
        });
    }

    AudioPluginAudioProcessor& operator*() { return *processor; }
    AudioPluginAudioProcessor* operator->() { return processor.get(); }

    juce::RangedAudioParameter& param (const char* id) { return *processor->getParameterById (juce::Identifier (id)); }

    std::vector<float> list() const
    {
        std::vector<float> v (ControlList::size);
        processor->finalParams.copyTo (v.data(), (int) v.size());
        return v;
    }
};

// Runs the message loop for this long, whatever happens meanwhile: paces a
// loop that gives the message thread its turns.
inline void pumpMessages (int milliseconds)
{
    quavirhost::runMessageLoop (milliseconds);
}

// Runs the message loop until what other threads handed the message thread
// has been handled: posted messages, and what the processor's work poller
// picks up. Fails the test when it never catches up.
inline void deliverMessages()
{
    EXPECT_TRUE (quavirhost::settleMessageThread (50))
        << "the message thread did not catch up within " << quavirhost::waitDeadlineMs / 1000 << " s";
}
