#include <gtest/gtest.h>

#include <cmath>

#include "CoreFixture.h"
#include "engine/ParameterInterfaces.h"

using namespace ORV;
using namespace ORV::fakes;
using Kind = PatcherCall::Kind;

namespace {
std::vector<double> valuesOf (const std::vector<ParameterEvent>& events)
{
    std::vector<double> values;
    for (const auto& event : events)
        values.push_back (event.value);
    return values;
}
} // namespace

// Blocks of 5 ms: notifications may leave at 0, 15, 30 ... ms of engine time.
class Notifications : public CoreFixture
{
protected:
    static constexpr Index SHORT_BLOCK = 5;

    void SetUp() override
    {
        CoreFixture::SetUp();
        core->prepareToProcess (RATE, SHORT_BLOCK);
    }
};

TEST_F (Notifications, ValueChangesAreCoalescedOver15MillisecondsOfEngineTime)
{
    for (int block = 0; block < 7; ++block) // block starts 0, 5, 10, 15, 20, 25, 30
    {
        engine().scheduleParameterChange (0, 0.01 * block, 0.0);
        runBlock (nullptr, SHORT_BLOCK);
    }
    handler.drain();
    const auto events = handler.parameterEvents();
    EXPECT_EQ (valuesOf (events), (std::vector<double> { 0.0, 0.03, 0.06 }));
    for (const auto& event : events)
    {
        EXPECT_EQ (event.index, 0);
        EXPECT_EQ (event.source, nullptr);
    }
}

TEST_F (Notifications, ChangesDuringStartUpAreReportedAtOnceBetweenTheMarkers)
{
    build ({ { "p0", 0.0, 0.0, 1.0 } });
    // Re-install a patcher that schedules its start-up value change.
    auto made = makeRecordingPatcher ({ { "p0", 0.0, 0.0, 1.0 } });
    made.patcher->onInitialize = [] (RecordingPatcher& p) { p.engine()->scheduleParameterChange (0, 0.4, 0.0); };
    patcher = made.patcher;
    ASSERT_TRUE (core->installPatcher (std::move (made.owned)));
    runBlock (nullptr, SHORT_BLOCK);
    handler.drain();

    const auto received = handler.received();
    std::vector<int> kinds;
    for (const auto& event : received)
        kinds.push_back (getEventKind (event));
    // Three installations' start-up pairs; the value change sits inside the last.
    EXPECT_EQ (kinds, (std::vector<int> { EVENT_STARTUP, EVENT_STARTUP, EVENT_STARTUP, EVENT_STARTUP, EVENT_STARTUP,
                                          EVENT_PARAMETER, EVENT_STARTUP }));
    ASSERT_EQ (kinds.size(), 7u);
    EXPECT_EQ (std::get<ParameterEvent> (received[5]).value, 0.4);
    EXPECT_FALSE (engine().isInStartupOrPreset());
}

TEST_F (Notifications, OwnUnchangedValueDoesNotComeBackButAnotherInterfacesDoes)
{
    runBlock (nullptr, SHORT_BLOCK);
    handler.drain();
    handler.clear();

    FakeEventHandler otherHandler;
    auto other = engine().makeParameterInterface (ParameterInterfaceType::AsyncMultiProducer, &otherHandler);
    runBlock (nullptr, SHORT_BLOCK); // registers the second interface

    core->setParameterValue (0, 0.5, 0.0);
    for (int i = 0; i < 4; ++i)
        runBlock (nullptr, SHORT_BLOCK);
    handler.drain();
    otherHandler.drain();
    EXPECT_TRUE (handler.parameterEvents().empty());
    ASSERT_EQ (otherHandler.parameterEvents().size(), 1u);
    EXPECT_EQ (otherHandler.parameterEvents()[0].value, 0.5);

    other->setParameterValue (1, 0.25, 0.0);
    for (int i = 0; i < 4; ++i)
        runBlock (nullptr, SHORT_BLOCK);
    handler.drain();
    otherHandler.drain();
    ASSERT_EQ (handler.parameterEvents().size(), 1u);
    EXPECT_EQ (handler.parameterEvents()[0].index, 1);
    EXPECT_EQ (core->getParameterValue (1), 0.25);
    EXPECT_EQ (otherHandler.parameterEvents().size(), 1u); // still only the first
}

// The engine takes 0.5 at 5 ms and notifies it at 15 ms. The caller sets 0.7
// before that notification is delivered: the engine has not taken 0.7 yet, or
// has taken it at 20 ms while its own notification waits for 30 ms. Either
// way the notification of 0.5 is older than the value shown, whether the
// caller set 0.5 itself or the patch did (as it sets its values at start-up).
TEST_F (Notifications, ANotificationOlderThanAnOwnChangeOnItsWayOrTakenDoesNotUndoIt)
{
    struct Case { const char* what; int blocksBefore, blocksAfter; bool patchSetsTheFirst; };
    const Case cases[] = { { "on its way", 4, 0, false }, { "taken, its notification waiting", 3, 1, false },
                           { "on its way, after the patch's own value", 4, 0, true },
                           { "taken after the patch's own value, its notification waiting", 3, 1, true } };

    for (const auto& c : cases)
    {
        SetUp(); // a core of its own for each case
        runBlock (nullptr, SHORT_BLOCK); // 0 ms
        handler.drain();
        handler.clear();

        if (c.patchSetsTheFirst)
            engine().scheduleParameterChange (0, 0.5, 0.0);
        else
            core->setParameterValue (0, 0.5, 0.0);
        for (int i = 0; i < c.blocksBefore; ++i)
            runBlock (nullptr, SHORT_BLOCK);
        core->setParameterValue (0, 0.7, 0.0);
        for (int i = 0; i < c.blocksAfter; ++i)
            runBlock (nullptr, SHORT_BLOCK);
        handler.drain();
        EXPECT_EQ (core->getParameterValue (0), 0.7) << c.what;
        EXPECT_TRUE (handler.parameterEvents().empty()) << c.what;

        // Once the engine has taken it, its own notification is the newest word.
        for (int i = 0; i < 4; ++i)
            runBlock (nullptr, SHORT_BLOCK);
        handler.drain();
        EXPECT_EQ (core->getParameterValue (0), 0.7) << c.what;
        EXPECT_EQ (patcher->getParameterValue (0), 0.7) << c.what;
    }
}

TEST_F (Notifications, AValueThePatchAltersComesBackToItsSetter)
{
    patcher->onEvent = [] (RecordingPatcher& p, const PatcherCall& call) {
        if (call.kind == Kind::Parameter && call.index == 0 && call.value > 0.6)
            p.setParameterValue (0, 0.6, call.time); // the patch caps it further
    };
    runBlock (nullptr, SHORT_BLOCK);
    core->setParameterValue (0, 0.9, 0.0);
    EXPECT_EQ (core->getParameterValue (0), 0.9);
    for (int i = 0; i < 4; ++i)
        runBlock (nullptr, SHORT_BLOCK);
    handler.drain();
    ASSERT_EQ (handler.parameterEvents().size(), 1u);
    EXPECT_EQ (handler.parameterEvents()[0].value, 0.6);
    EXPECT_EQ (core->getParameterValue (0), 0.6);
}

TEST_F (Notifications, NothingQueuedMeansNoSignal)
{
    runBlock (nullptr, SHORT_BLOCK);
    const int afterStartup = handler.notifyCount.load();
    EXPECT_EQ (afterStartup, 1);
    for (int i = 0; i < 5; ++i)
        runBlock (nullptr, SHORT_BLOCK);
    EXPECT_EQ (handler.notifyCount.load(), afterStartup);
}

class Interfaces : public CoreFixture
{
};

TEST_F (Interfaces, SetValueIsConstrainedAndVisibleBeforeAnyBlock)
{
    core->setParameterValue (0, 5.0, 0.0);
    EXPECT_EQ (core->getParameterValue (0), 1.0);
    EXPECT_EQ (core->getParameterValue (1), 0.5);
    runBlock();
    EXPECT_EQ (patcher->getParameterValue (0), 1.0);
}

TEST_F (Interfaces, OutOfRangeIndicesReadZeroAndDropWrites)
{
    for (ParameterIndex index : { ParameterIndex (-1), ParameterIndex (2), ParameterIndex (1000) })
    {
        EXPECT_EQ (core->getParameterValue (index), 0.0);
        EXPECT_STREQ (core->getParameterId (index), "");
        core->setParameterValue (index, 0.7, 0.0);
        core->getParameterInterface()->scheduleEvent (EventVariant (ParameterEvent { index, 0.0, 0.7, nullptr, nullptr }));
    }
    runBlock();
    EXPECT_TRUE (patcher->callsOf (Kind::Parameter).empty());
}

TEST_F (Interfaces, NormalisedSettersGoThroughThePatchersConversion)
{
    build ({ { "gain", 0.0, -10.0, 10.0 } });
    core->setNormalizedParameterValue (0, 0.75, 0.0);
    EXPECT_EQ (core->getParameterValue (0), 5.0);
    EXPECT_EQ (core->getNormalizedParameterValue (0), 0.75);
    EXPECT_EQ (core->findParameterIndex ("gain"), 0);
}

TEST_F (Interfaces, TypesBuildTheirClassesAndUnknownTypesGetTheThreadSafeKind)
{
    FakeEventHandler other;
    auto sync = engine().makeParameterInterface (ParameterInterfaceType::Sync, nullptr);
    auto trigger = engine().makeParameterInterface (ParameterInterfaceType::Trigger, nullptr);
    auto single = engine().makeParameterInterface (ParameterInterfaceType::AsyncSingleProducer, nullptr);
    auto unknown = engine().makeParameterInterface (static_cast<ParameterInterfaceType> (7), &other);
    EXPECT_NE (dynamic_cast<ParameterInterfaceTrigger*> (trigger.get()), nullptr);
    EXPECT_NE (dynamic_cast<ParameterInterfaceSync*> (sync.get()), nullptr);
    EXPECT_EQ (dynamic_cast<ParameterInterfaceTrigger*> (sync.get()), nullptr);
    auto* unknownAsync = dynamic_cast<ParameterInterfaceAsync*> (unknown.get());
    ASSERT_NE (unknownAsync, nullptr);
    EXPECT_NE (dynamic_cast<ParameterInterfaceAsyncImpl<AtomicShadowValue>*> (unknownAsync->getImpl().get()), nullptr);
    EXPECT_EQ (other.attachedInterface, unknown.get());

    runBlock();
    EXPECT_EQ (engine().getParameterInterfaces().size(), 5u);
    unknown->setParameterValue (1, 0.125, 0.0);
    runBlock();
    EXPECT_EQ (patcher->getParameterValue (1), 0.125);
}

TEST_F (Interfaces, AHandleDestroyedBeforeAnyBlockNeverStaysRegistered)
{
    {
        auto transient = engine().makeParameterInterface (ParameterInterfaceType::AsyncMultiProducer, nullptr);
    }
    runBlock();
    EXPECT_EQ (engine().getParameterInterfaces().size(), 1u); // the core object's own

    auto later = engine().makeParameterInterface (ParameterInterfaceType::AsyncSingleProducer, nullptr);
    runBlock();
    EXPECT_EQ (engine().getParameterInterfaces().size(), 2u);
    later.reset();
    runBlock();
    EXPECT_EQ (engine().getParameterInterfaces().size(), 1u);
}

TEST_F (Interfaces, SingleProducerWithoutHandlerFollowsThePatchesValues)
{
    auto watcher = engine().makeParameterInterface (ParameterInterfaceType::AsyncSingleProducer, nullptr);
    runBlock();
    engine().scheduleParameterChange (1, 0.875, 0.0);
    runBlock();
    runBlock();
    EXPECT_EQ (watcher->getParameterValue (1), 0.875);
    watcher->deliverPendingEvents(); // nothing to deliver, nowhere to deliver it
}

TEST_F (Interfaces, TransferredEventsFollowPendingOnesOfTheSameTime)
{
    runBlock();
    engine().scheduleEvent (numberMessage (1, 12.0));
    core->postListMessage (2, std::make_unique<list> (list { 1.0 }), 12.0);
    runBlock();
    const auto calls = delivered();
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].tag, 1u);
    EXPECT_EQ (calls[1].tag, 2u);
}

TEST (SyncInterface, DeliversOutgoingEventsAtOnceAndRunsGetRequests)
{
    EngineCore engine;
    auto made = makeRecordingPatcher ({ { "p0", 0.0, 0.0, 1.0 } });
    RecordingPatcher* patcher = made.patcher;
    engine.installPatcher (std::move (made.owned));
    engine.prepareToProcess (1000.0, 10, false);
    FakeEventHandler handler;
    auto sync = engine.makeParameterInterface (ParameterInterfaceType::Sync, &handler);
    auto* syncImpl = dynamic_cast<ParameterInterfaceSync*> (sync.get());
    ASSERT_NE (syncImpl, nullptr);

    std::vector<double> left (10), right (10);
    double* outputs[] = { left.data(), right.data() };
    engine.process (nullptr, 0, outputs, 2, 10, nullptr, nullptr); // start-up

    sync->setParameterValue (0, 0.5, 0.0);
    engine.process (nullptr, 0, outputs, 2, 10, nullptr, nullptr);
    EXPECT_EQ (patcher->getParameterValue (0), 0.5);
    EXPECT_EQ (sync->getParameterValue (0), 0.5); // answered by the patcher
    EXPECT_EQ (syncImpl->getKnownValue (0), 0.5);
    ASSERT_EQ (handler.parameterEvents().size(), 1u); // not throttled, not filtered

    std::shared_ptr<PatcherState> captured;
    PresetEvent get;
    get.type = PresetEvent::GET;
    get.callback = [&captured] (std::shared_ptr<PatcherState> state) { captured = std::move (state); };
    sync->scheduleEvent (EventVariant (get));
    ASSERT_NE (captured, nullptr);
    EXPECT_EQ (captured->getSubState ("p0").getNumber ("value"), 0.5);

    PresetEvent getWithoutCallback;
    getWithoutCallback.type = PresetEvent::GET;
    const auto fills = patcher->callsOf (Kind::FillPreset).size();
    sync->scheduleEvent (EventVariant (getWithoutCallback)); // ignored, no crash
    EXPECT_EQ (patcher->callsOf (Kind::FillPreset).size(), fills);

    sync->setParameterValue (5, 0.5, 0.0); // no such parameter
    EXPECT_EQ (syncImpl->getKnownValue (5), 0.0);
}

TEST (TriggerInterface, ProcessesEverythingDueBeforeReturning)
{
    EngineCore engine;
    auto made = makeRecordingPatcher ({ { "p0", 0.0, 0.0, 1.0 } });
    RecordingPatcher* patcher = made.patcher;
    engine.installPatcher (std::move (made.owned));
    auto trigger = engine.makeParameterInterface (ParameterInterfaceType::Trigger, nullptr);

    engine.scheduleEvent (EventVariant (ParameterEvent { 0, 3.0, 0.2, nullptr, nullptr }));
    MessageEvent message;
    message.tag = 8;
    message.time = 5.0;
    trigger->scheduleEvent (EventVariant (message));
    const auto events = patcher->events();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].kind, Kind::Parameter);
    EXPECT_EQ (events[1].kind, Kind::NumberMessage);
    EXPECT_EQ (events[1].time, 5.0);

    std::vector<MillisecondTime> requested;
    trigger->setClockScheduledCallback ([&requested] (MillisecondTime t) { requested.push_back (t); });
    engine.scheduleClockEvent (patcher, 1, 42.0);
    EXPECT_EQ (requested, (std::vector<MillisecondTime> { 42.0 }));
}
