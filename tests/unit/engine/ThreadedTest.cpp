#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "FakeEventHandler.h"
#include "RecordingPatcher.h"
#include "engine/CoreObject.h"
#include "engine/Tag.h"

using namespace ORV;
using namespace ORV::fakes;
using Kind = PatcherCall::Kind;

namespace {
constexpr Index FRAMES = 16;

// Runs blocks on its own thread until stopped.
class AudioThread
{
public:
    explicit AudioThread (CoreObject& coreObject) : core (coreObject), thread ([this] { run(); }) {}
    ~AudioThread() { stop(); }

    void stop()
    {
        running.store (false);
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks { 0 };
    std::atomic<int> badSamples { 0 };
    float expectedValue = 0.25f;

private:
    void run()
    {
        std::vector<float> left (FRAMES), right (FRAMES);
        float* channels[] = { left.data(), right.data() };
        while (running.load())
        {
            core.process (channels, 2, channels, 2, FRAMES, nullptr);
            for (float sample : left)
                if (sample != 0.0f && sample != expectedValue)
                    ++badSamples;
            ++blocks;
        }
    }

    CoreObject& core;
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace

TEST (Threaded, AsyncInterfaceFedFromSeveralThreadsWhileAnotherDrains)
{
    constexpr int PRODUCERS = 4;
    constexpr int VALUES = 2000;

    FakeEventHandler handler;
    CoreObject core (&handler);
    std::vector<RecordingPatcher::Parameter> parameters;
    for (int i = 0; i < PRODUCERS; ++i)
        parameters.push_back ({ "p" + std::to_string (i), 0.0, 0.0, 10000.0 });
    auto made = makeRecordingPatcher (parameters);
    RecordingPatcher* patcher = made.patcher;
    std::atomic<int> listsSeen { 0 };
    patcher->onEvent = [&listsSeen] (RecordingPatcher&, const PatcherCall& call) {
        if (call.kind == Kind::ListMessage)
            ++listsSeen;
    };
    patcher->calls.reserve (1 << 16);
    ASSERT_TRUE (core.installPatcher (std::move (made.owned)));
    core.prepareToProcess (48000.0, FRAMES);

    std::atomic<bool> producing { true };
    AudioThread audio (core);
    audio.expectedValue = 0.0f;

    std::thread drainer ([&] {
        while (producing.load())
        {
            handler.drain();
            std::this_thread::yield();
        }
    });

    std::vector<std::thread> producers;
    for (int t = 0; t < PRODUCERS; ++t)
        producers.emplace_back ([&core, t] {
            for (int k = 1; k <= VALUES; ++k)
            {
                core.setParameterValue (t, k, 0.0);
                if (k % 100 == 0)
                    core.postListMessage (static_cast<MessageTag> (t), std::make_unique<list> (list { double (k) }), 0.0);
                EXPECT_GE (core.getParameterValue (t), 1.0);
            }
        });
    for (auto& producer : producers)
        producer.join();

    // Let the engine take in what is left, then stop everything.
    const int target = audio.blocks.load() + 20;
    while (audio.blocks.load() < target)
        std::this_thread::yield();
    producing.store (false);
    drainer.join();
    audio.stop();
    handler.drain();

    EXPECT_EQ (listsSeen.load(), PRODUCERS * VALUES / 100);
    for (int t = 0; t < PRODUCERS; ++t)
    {
        // Each producer's events keep their order: its last value wins.
        EXPECT_EQ (patcher->getParameterValue (t), double (VALUES)) << t;
        EXPECT_EQ (core.getParameterValue (t), double (VALUES)) << t;
    }
    EXPECT_EQ (audio.badSamples.load(), 0);
}

TEST (Threaded, SwapsWhileTheAudioThreadRunsNeverOverlapABlock)
{
    FakeEventHandler handler;
    CoreObject core (&handler);
    core.prepareToProcess (48000.0, FRAMES);
    AudioThread audio (core);

    std::atomic<int> inside { 0 };
    std::atomic<int> overlaps { 0 };
    for (int i = 0; i < 40; ++i)
    {
        auto made = makeRecordingPatcher ({ { "p", 0.0, 0.0, 1.0 } });
        made.patcher->outputValue = 0.25;
        made.patcher->onProcess = [&inside, &overlaps] (RecordingPatcher&, SampleValue* const*, Index, Index) {
            if (inside.fetch_add (1) != 0)
                ++overlaps;
            inside.fetch_sub (1);
        };
        made.patcher->onFillPreset = [&inside, &overlaps] (PatcherStateInterface&) {
            if (inside.fetch_add (1) != 0)
                ++overlaps;
            inside.fetch_sub (1);
        };
        EXPECT_TRUE (core.installPatcher (std::move (made.owned)));
        auto preset = core.getEngine()->capturePreset();
        core.getEngine()->applyPresetNow (preset);
        const int seen = audio.blocks.load();
        while (audio.blocks.load() < seen + 2)
            std::this_thread::yield();
    }
    audio.stop();
    EXPECT_EQ (overlaps.load(), 0);
    EXPECT_EQ (audio.badSamples.load(), 0); // every sample is the patch's or silence
}

TEST (Threaded, ASwapGivesUpWhileABlockHoldsTheEngine)
{
    FakeEventHandler handler;
    CoreObject core (&handler);
    auto made = makeRecordingPatcher();
    std::atomic<bool> release { false };
    std::atomic<bool> entered { false };
    made.patcher->onProcess = [&] (RecordingPatcher&, SampleValue* const*, Index, Index) {
        entered.store (true);
        while (! release.load())
            std::this_thread::yield();
    };
    ASSERT_TRUE (core.installPatcher (std::move (made.owned)));
    core.prepareToProcess (48000.0, FRAMES);
    core.getEngine()->setSwapTimeout (std::chrono::milliseconds (50));

    std::thread audio ([&core] {
        std::vector<float> left (FRAMES), right (FRAMES);
        float* channels[] = { left.data(), right.data() };
        core.process (channels, 2, channels, 2, FRAMES, nullptr);
    });
    while (! entered.load())
        std::this_thread::yield();

    int destroyed = 0;
    auto offered = makeRecordingPatcher();
    offered.patcher->destroyedCounter = &destroyed;
    EXPECT_FALSE (core.installPatcher (std::move (offered.owned)));
    EXPECT_EQ (destroyed, 1);
    release.store (true);
    audio.join();

    auto accepted = makeRecordingPatcher();
    EXPECT_TRUE (core.installPatcher (std::move (accepted.owned)));
}

// The audio thread writes lists into pooled records while the message thread
// reads and lets go of earlier ones: a record is written again only after its
// last reader is done with it, so every list arrives whole.
TEST (Threaded, PooledOutgoingListsArriveWholeWhileTheirRecordsAreReused)
{
    constexpr int LISTS = 6000;
    constexpr std::size_t VALUES = 32;

    FakeEventHandler handler;
    CoreObject core (&handler);
    auto made = makeRecordingPatcher();
    std::atomic<int> sent { 0 };
    made.patcher->onProcess = [&sent] (RecordingPatcher& p, SampleValue* const*, Index, Index) {
        list payload;
        payload.reserveValues (VALUES, false);
        for (int i = 0; i < 3 && sent.load() < LISTS; ++i)
        {
            const double k = static_cast<double> (sent.fetch_add (1));
            payload.length = 0;
            for (std::size_t v = 0; v < VALUES; ++v)
                payload.append (k);
            p.engine()->sendListMessage (TAG ("monitor"), 1, payload, p.engine()->getCurrentTime());
        }
    };
    ASSERT_TRUE (core.installPatcher (std::move (made.owned)));
    core.prepareToProcess (48000.0, FRAMES);

    AudioThread audio (core);
    audio.expectedValue = 0.0f;
    int received = 0, torn = 0;
    double last = -1.0;
    bool ordered = true;
    while (received + static_cast<int> (core.getEngine()->getOutgoingListPool().getNumDropped()) < LISTS)
    {
        handler.drain();
        for (const MessageEvent& m : handler.messageEvents())
        {
            ++received;
            const double first = m.list->items[0];
            ordered = ordered && first > last;
            last = first;
            for (double v : *m.list)
                torn += v != first ? 1 : 0;
        }
        handler.clear();
        std::this_thread::yield();
    }
    audio.stop();
    EXPECT_GT (received, 0);
    EXPECT_EQ (torn, 0);
    EXPECT_TRUE (ordered);
}
