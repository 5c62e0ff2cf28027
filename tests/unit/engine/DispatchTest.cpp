#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CoreFixture.h"
#include "engine/Tag.h"

using namespace ORV;
using namespace ORV::fakes;
using Kind = PatcherCall::Kind;

namespace {
std::vector<MessageTag> tagsOf (const std::vector<PatcherCall>& calls)
{
    std::vector<MessageTag> tags;
    for (const auto& call : calls)
        tags.push_back (call.tag);
    return tags;
}

std::vector<double> timesOf (const std::vector<PatcherCall>& calls)
{
    std::vector<double> times;
    for (const auto& call : calls)
        times.push_back (call.time);
    return times;
}
} // namespace

class Dispatch : public CoreFixture
{
};

TEST_F (Dispatch, EqualTimesKeepTheOrderOfScheduling)
{
    engine().scheduleEvent (numberMessage (1, 3.0));
    engine().scheduleEvent (numberMessage (2, 3.0));
    engine().scheduleEvent (numberMessage (3, 1.0));
    engine().scheduleEvent (numberMessage (4, 3.0));
    runBlock();
    const auto calls = delivered();
    EXPECT_EQ (tagsOf (calls), (std::vector<MessageTag> { 3, 1, 2, 4 }));
    EXPECT_EQ (timesOf (calls), (std::vector<double> { 1.0, 3.0, 3.0, 3.0 }));
}

TEST_F (Dispatch, NoteOnArrivesBeforeTheListPostedForIt)
{
    runBlock(); // start-up
    const MillisecondTime now = core->getCurrentTime();
    engine().scheduleEvent (numberMessage (9, now)); // already pending at the same time
    core->postListMessage (TAG ("allParams"), std::make_unique<list> (list { 0.25, 0.75 }), now);
    const MidiEventList midi { CoreFixture::midi (now, 0x90, 60, 100) };
    runBlock (&midi);

    const auto calls = delivered();
    ASSERT_EQ (calls.size(), 3u);
    EXPECT_EQ (calls[0].kind, Kind::NumberMessage);
    EXPECT_EQ (calls[1].kind, Kind::Midi);
    EXPECT_EQ (calls[1].values, (std::vector<double> { 0x90, 60, 100 }));
    EXPECT_EQ (calls[2].kind, Kind::ListMessage);
    EXPECT_EQ (calls[2].tag, 0xB4FCECA7u);
    EXPECT_EQ (calls[2].values, (std::vector<double> { 0.25, 0.75 }));
    for (const auto& call : calls)
        EXPECT_EQ (call.time, now);
}

TEST_F (Dispatch, AnEventAtTheBlockEndIsDeliveredInThatBlock)
{
    engine().scheduleEvent (numberMessage (1, 10.0));
    engine().scheduleEvent (numberMessage (2, 10.5));
    runBlock(); // 0 .. 10
    ASSERT_EQ (delivered().size(), 1u);
    EXPECT_EQ (delivered()[0].tag, 1u);
    EXPECT_EQ (delivered()[0].time, 10.0);
    runBlock();
    ASSERT_EQ (delivered().size(), 2u);
    EXPECT_EQ (delivered()[1].time, 10.5);
}

TEST_F (Dispatch, AnEventStampedBeforeTheBlockIsDeliveredAtItsStart)
{
    runBlock();
    runBlock(); // now 20
    engine().scheduleEvent (numberMessage (1, 4.0));
    core->postListMessage (2, std::make_unique<list> (list { 1.0 }), 15.0);
    core->postListMessage (3, std::make_unique<list> (list { 2.0 }), 27.0);
    runBlock();
    const auto calls = delivered();
    EXPECT_EQ (tagsOf (calls), (std::vector<MessageTag> { 1, 2, 3 }));
    EXPECT_EQ (timesOf (calls), (std::vector<double> { 20.0, 20.0, 27.0 }));
}

TEST_F (Dispatch, TimesThatAreNotNumbersAreDueAtOnce)
{
    runBlock();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    engine().scheduleEvent (numberMessage (1, nan));
    core->postListMessage (2, std::make_unique<list> (list { 1.0 }), nan);
    const MidiEventList midi { CoreFixture::midi (nan, 0x90, 1, 2) };
    engine().scheduleEvent (numberMessage (3, 15.0));
    runBlock (&midi);
    const auto calls = delivered();
    ASSERT_EQ (calls.size(), 4u);
    EXPECT_EQ (timesOf (calls), (std::vector<double> { 10.0, 10.0, 10.0, 15.0 }));
    EXPECT_EQ (calls[3].tag, 3u); // the order of the list is intact
}

TEST_F (Dispatch, MidiNeverClaimsMoreThanThreeBytes)
{
    MidiEvent event = CoreFixture::midi (0.0, 0x90, 60, 100);
    event.length = 7;
    const MidiEventList midi { event };
    runBlock (&midi);
    const auto notes = patcher->callsOf (Kind::Midi);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].values.size(), 3u);
}

TEST_F (Dispatch, AClockRescheduledWithoutDelayTicksOneSampleApart)
{
    patcher->onEvent = [] (RecordingPatcher& p, const PatcherCall& call) {
        if (call.kind == Kind::Clock && call.index == 7)
            p.engine()->scheduleClockEvent (&p, 7, call.time);
    };
    engine().scheduleClockEvent (patcher, 7, 0.0);
    runBlock();

    const auto ticks = patcher->callsOf (Kind::Clock);
    ASSERT_EQ (ticks.size(), 11u); // 0, 1, ... 10 ms: one sample apart, the end included
    for (std::size_t i = 0; i < ticks.size(); ++i)
        EXPECT_EQ (ticks[i].time, static_cast<double> (i));
    ASSERT_EQ (engine().getPendingEvents().size(), 1u);
    EXPECT_EQ (getEventTime (engine().getPendingEvents()[0]), 11.0);
}

TEST_F (Dispatch, ClockSpacingFollowsTheSampleRate)
{
    core->prepareToProcess (48000.0, 64);
    patcher->onEvent = [] (RecordingPatcher& p, const PatcherCall& call) {
        if (call.kind == Kind::Clock && call.index == 7 && call.time < 0.1)
            p.engine()->scheduleClockEvent (&p, 7, call.time);
    };
    engine().scheduleClockEvent (patcher, 7, 0.0);
    runBlock (nullptr, 64);
    const auto ticks = patcher->callsOf (Kind::Clock);
    ASSERT_GT (ticks.size(), 2u);
    for (std::size_t i = 1; i < ticks.size(); ++i)
        EXPECT_NEAR (ticks[i].time - ticks[i - 1].time, 1000.0 / 48000.0, 1e-12);
}

TEST_F (Dispatch, ClockSpacingLeavesOtherClocksAlone)
{
    patcher->onEvent = [] (RecordingPatcher& p, const PatcherCall& call) {
        if (call.kind == Kind::Clock && call.index == 7)
            p.engine()->scheduleClockEvent (&p, 8, call.time);
    };
    engine().scheduleClockEvent (patcher, 7, 2.0);
    runBlock();
    const auto ticks = patcher->callsOf (Kind::Clock);
    ASSERT_EQ (ticks.size(), 2u);
    EXPECT_EQ (ticks[1].index, 8);
    EXPECT_EQ (ticks[1].time, 2.0);
}

TEST_F (Dispatch, FlushWithExecuteDeliversEachTickOnceEvenWhenItReschedules)
{
    patcher->onEvent = [] (RecordingPatcher& p, const PatcherCall& call) {
        if (call.kind == Kind::NumberMessage)
            p.engine()->flushClockEvents (&p, 1, true);
        if (call.kind == Kind::Clock && call.index == 1)
            p.engine()->scheduleClockEvent (&p, 1, call.time + 100.0); // would feed a naive flush forever
    };
    engine().scheduleClockEvent (patcher, 1, 5.0);  // in this block, after the cursor
    engine().scheduleClockEvent (patcher, 1, 30.0); // pending
    engine().scheduleClockEvent (patcher, 1, 20.0); // pending
    engine().scheduleClockEvent (patcher, 2, 6.0);  // another clock: untouched
    engine().scheduleEvent (numberMessage (1, 2.0));
    runBlock();

    const auto calls = delivered();
    ASSERT_EQ (calls.size(), 5u);
    EXPECT_EQ (calls[0].kind, Kind::NumberMessage);
    EXPECT_EQ (timesOf ({ calls[1], calls[2], calls[3] }), (std::vector<double> { 5.0, 20.0, 30.0 }));
    EXPECT_EQ (calls[4].index, 2); // clock 2 at 6
    std::vector<double> pending;
    for (const auto& event : engine().getPendingEvents())
        pending.push_back (getEventTime (event));
    EXPECT_EQ (pending, (std::vector<double> { 105.0, 120.0, 130.0 }));
}

TEST_F (Dispatch, FlushWithoutExecuteRemovesMatchingTicksOnly)
{
    engine().scheduleClockEventWithValue (patcher, 1, 20.0, 0.5);
    engine().scheduleClockEventWithValue (patcher, 1, 21.0, 0.25);
    engine().scheduleClockEventWithValue (patcher, 1, 22.0, std::numeric_limits<double>::quiet_NaN());
    engine().flushClockEventsWithValue (patcher, 1, 0.5, false);
    engine().flushClockEventsWithValue (patcher, 1, std::numeric_limits<double>::quiet_NaN(), false);
    // Two installations' start-up markers (the null patch's and this one's) and two ticks.
    ASSERT_EQ (engine().getPendingEvents().size(), 6u);
    engine().flushClockEvents (patcher, 1, false);
    EXPECT_EQ (engine().getPendingEvents().size(), 4u);
    runBlock();
    runBlock();
    runBlock();
    EXPECT_TRUE (patcher->callsOf (Kind::Clock).empty());
}

TEST_F (Dispatch, AnEventScheduledBeforeTheDeliveredOneFollowsItOnce)
{
    patcher->onEvent = [] (RecordingPatcher& p, const PatcherCall& call) {
        if (call.kind == Kind::NumberMessage && call.tag == 1)
        {
            MessageEvent earlier;
            earlier.tag = 2;
            earlier.time = 1.0;
            dynamic_cast<EngineCore*> (p.engine())->scheduleEvent (EventVariant (earlier));
        }
    };
    engine().scheduleEvent (numberMessage (1, 5.0));
    engine().scheduleEvent (numberMessage (3, 6.0));
    runBlock();
    const auto calls = delivered();
    EXPECT_EQ (tagsOf (calls), (std::vector<MessageTag> { 1, 2, 3 }));
    EXPECT_EQ (timesOf (calls), (std::vector<double> { 5.0, 5.0, 6.0 }));
}

TEST_F (Dispatch, HandlersMayScheduleManyEventsWhileBeingDelivered)
{
    patcher->onEvent = [] (RecordingPatcher& p, const PatcherCall& call) {
        if (call.kind == Kind::ListMessage)
            for (int i = 0; i < 600; ++i) // grows the list of the block beyond its reserve
                p.engine()->sendNumberMessage (0, 0, i, call.time);
        if (call.kind == Kind::ListMessage)
            for (int i = 0; i < 600; ++i)
                p.engine()->scheduleParameterChange (0, 0.001 * i, 1.0);
    };
    core->postListMessage (5, std::make_unique<list> (list { 1.0, 2.0, 3.0 }), 2.0);
    runBlock();
    const auto lists = patcher->callsOf (Kind::ListMessage);
    ASSERT_EQ (lists.size(), 1u);
    EXPECT_EQ (lists[0].values, (std::vector<double> { 1.0, 2.0, 3.0 }));
    EXPECT_EQ (patcher->callsOf (Kind::Parameter).size(), 600u);
    EXPECT_DOUBLE_EQ (patcher->getParameterValue (0), 0.599);
}

TEST_F (Dispatch, DataRefUpdatesDuringDeliveryArriveAtOnce)
{
    patcher->onEvent = [] (RecordingPatcher& p, const PatcherCall& call) {
        if (call.kind == Kind::NumberMessage)
            p.engine()->sendDataRefUpdated (4);
    };
    engine().scheduleEvent (numberMessage (1, 3.0));
    runBlock();
    auto updates = patcher->callsOf (Kind::DataViewUpdate);
    ASSERT_EQ (updates.size(), 1u);
    EXPECT_EQ (updates[0].time, 3.0);
    EXPECT_EQ (updates[0].index, 4);

    engine().sendDataRefUpdated (6); // outside a delivery: queued at the current time
    EXPECT_EQ (patcher->callsOf (Kind::DataViewUpdate).size(), 1u);
    runBlock();
    updates = patcher->callsOf (Kind::DataViewUpdate);
    ASSERT_EQ (updates.size(), 2u);
    EXPECT_EQ (updates[1].time, 10.0);
    EXPECT_EQ (updates[1].index, 6);
}

TEST_F (Dispatch, DataRefUpdatesDuringALateEventNeverGoBeforeTheBlock)
{
    runBlock(); // the next block starts at 10 ms
    patcher->onEvent = [] (RecordingPatcher& p, const PatcherCall& call) {
        if (call.kind == Kind::Midi)
            p.engine()->sendDataRefUpdated (2);
    };
    const MidiEventList late { midi (4.0, 0x90, 60, 100) };
    runBlock (&late);
    ASSERT_EQ (patcher->callsOf (Kind::Midi).size(), 1u);
    EXPECT_EQ (patcher->callsOf (Kind::Midi)[0].time, 10.0);
    const auto updates = patcher->callsOf (Kind::DataViewUpdate);
    ASSERT_EQ (updates.size(), 1u);
    EXPECT_EQ (updates[0].time, 10.0);
}

namespace {
struct Owner : TargetValueOwner
{
    PatcherEventTarget* target = nullptr;
    PatcherEventTarget* getTargetValueEventTarget() override { return target; }
};
} // namespace

TEST_F (Dispatch, TargetValuesInsideProcessLandOnePreparedBlockLater)
{
    core->prepareToProcess (RATE, 64);
    Owner owner;
    owner.target = patcher;
    patcher->onProcess = [&owner] (RecordingPatcher& p, SampleValue* const*, Index, Index) {
        if (p.processCount == 1)
            p.engine()->scheduleTargetValueEvent (&owner, 3, 0.5, 10);
    };
    runBlock (nullptr, 64);
    ASSERT_EQ (engine().getPendingEvents().size(), 1u);
    const auto& event = std::get<TargetValueEvent> (engine().getPendingEvents()[0]);
    EXPECT_EQ (event.time, 74.0);
    EXPECT_EQ (event.index, 3u);
    runBlock (nullptr, 64);
    const auto values = patcher->callsOf (Kind::TargetValue);
    ASSERT_EQ (values.size(), 1u);
    EXPECT_EQ (values[0].time, 74.0);

    engine().scheduleTargetValueEvent (&owner, 2, 0.25, 0); // outside process: applied at once
    const auto applied = patcher->callsOf (Kind::ApplyTargetValue);
    ASSERT_EQ (applied.size(), 1u);
    EXPECT_EQ (applied[0].value, 0.25);
}

TEST_F (Dispatch, TransportInformationGoesOutNotToThePatch)
{
    runBlock();
    handler.drain();
    handler.clear();
    engine().sendTempoEvent (140.0);
    engine().sendTransportEvent (1);
    engine().sendBeatTimeEvent (4.0);
    engine().sendTimeSignatureEvent (3, 4);
    handler.drain();
    const auto received = handler.received();
    ASSERT_EQ (received.size(), 4u);
    EXPECT_EQ (std::get<TempoEvent> (received[0]).tempo, 140.0);
    EXPECT_EQ (std::get<TimeSignatureEvent> (received[3]).numerator, 3);
    EXPECT_TRUE (delivered().empty());
}

TEST_F (Dispatch, OutgoingMessagesCarryTheirPayloadToTheHandler)
{
    patcher->onEvent = [] (RecordingPatcher& p, const PatcherCall& call) {
        if (call.kind != Kind::NumberMessage)
            return;
        p.engine()->sendNumberMessage (TAG ("hfRms"), 0, 0.125, call.time);
        const list payload { 1.0, 2.0 };
        p.engine()->sendListMessage (TAG ("note"), 3, payload, call.time);
        p.engine()->sendBangMessage (TAG ("velocity"), 4, call.time);
    };
    engine().scheduleEvent (numberMessage (1, 2.0));
    runBlock();
    EXPECT_EQ (handler.notifyCount.load(), 1);
    handler.drain();
    const auto messages = handler.messageEvents();
    ASSERT_EQ (messages.size(), 3u);
    EXPECT_EQ (messages[0].tag, 0x4a8bd71au);
    EXPECT_EQ (messages[0].payloadType, MessageEvent::NUMBER);
    EXPECT_EQ (messages[0].number, 0.125);
    EXPECT_EQ (messages[0].time, 2.0);
    EXPECT_EQ (messages[1].payloadType, MessageEvent::LIST);
    ASSERT_NE (messages[1].list, nullptr);
    EXPECT_EQ (messages[1].list->length, 2u);
    EXPECT_EQ (messages[1].objectId, 3u);
    EXPECT_EQ (messages[2].payloadType, MessageEvent::BANG);
}

// --- MIDI output, on a bare engine with a synchronous interface ---------------------------------

class MidiOutput : public ::testing::Test
{
protected:
    void SetUp() override { sync = engine.makeParameterInterface (ParameterInterfaceType::Sync, &handler); }

    EngineCore engine;
    FakeEventHandler handler;
    std::unique_ptr<ParameterEventInterface> sync;
};

TEST_F (MidiOutput, LengthFollowsTheStatusByte)
{
    struct Case
    {
        int status;
        std::uint64_t length;
    };
    const Case cases[] = { { 0xC5, 2 }, { 0xD0, 2 }, { 0xDF, 2 }, { 0xF1, 2 }, { 0xF3, 2 }, { 0xF8, 1 }, { 0xF6, 1 },
                           { 0xFF, 1 }, { 0xF2, 3 }, { 0x90, 3 }, { 0xB0, 3 }, { 0xE0, 3 }, { 0xF0, 3 } };
    for (const auto& c : cases)
    {
        handler.clear();
        engine.sendMidiEvent (0, c.status, 1, 2);
        const auto events = handler.midiEvents();
        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0].length, c.length) << std::hex << c.status;
        EXPECT_EQ (events[0].data[0], c.status);
    }
}

TEST_F (MidiOutput, ListsAreCutIntoGroupsOfThreeAndBadNumbersBecomeZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    const list numbers { 144.0, 60.9, std::nan (""), 300.0, -1.0, 1e300, inf };
    engine.sendMidiEventList (2, numbers);
    const auto events = handler.midiEvents();
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0].length, 3u);
    EXPECT_EQ (events[1].length, 3u);
    EXPECT_EQ (events[2].length, 1u);
    EXPECT_EQ (events[0].port, 2);
    EXPECT_EQ (std::vector<int> (events[0].data, events[0].data + 3), (std::vector<int> { 144, 60, 0 }));
    EXPECT_EQ (std::vector<int> (events[1].data, events[1].data + 3), (std::vector<int> { 44, 255, 0 }));
    EXPECT_EQ (std::vector<int> (events[2].data, events[2].data + 3), (std::vector<int> { 0, 0, 0 }));
}

TEST_F (MidiOutput, ProcessFillsTheCallersOutputListInTimeOrder)
{
    auto made = makeRecordingPatcher();
    made.patcher->onProcess = [] (RecordingPatcher& p, SampleValue* const*, Index, Index) {
        p.engine()->sendMidiEvent (0, 0x90, 60, 1);
        p.engine()->sendMidiEvent (0, 0x80, 60, 0);
    };
    engine.installPatcher (std::move (made.owned));
    engine.prepareToProcess (1000.0, 4, false);
    std::vector<double> left (4), right (4);
    double* outputs[] = { left.data(), right.data() };
    MidiEventList out;
    engine.process (nullptr, 0, outputs, 2, 4, nullptr, &out);
    ASSERT_EQ (out.size(), 2u);
    EXPECT_EQ (out[0].data[0], 0x90);
    EXPECT_EQ (out[1].data[0], 0x80);
    engine.sendMidiEvent (0, 0xF8, 0, 0); // outside process: no list to fill
    EXPECT_EQ (out.size(), 2u);
}
