// Messages by tag and object id, clock events by clock id, and the snapshot
// outports that report only changes.
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

using namespace ORV;
using namespace shelltest;

TEST (Messages, AllParamsReachesTheDistributorAsAList)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;

    list values;
    for (int i = 0; i < 200; ++i)
        values.append (i * 0.001);
    patch.processListMessage (TAG ("allParams"), 0, 0.0, values);
    EXPECT_EQ (patch.subpatcher_09->storedValues[0], 0.0);
    EXPECT_EQ (patch.subpatcher_09->storedValues[185], 0.185);

    // A number changes element 0 only, whatever the object id.
    patch.processNumberMessage (TAG ("allParams"), TAG ("anything"), 0.0, 0.25);
    EXPECT_EQ (patch.subpatcher_09->storedValues[0], 0.25);
    EXPECT_EQ (patch.subpatcher_09->storedValues[1], 0.001);

    // The distributor takes the patch's time for the list.
    rig.engine.now = 100.0;
    patch.processListMessage (TAG ("allParams"), 0, 100.5, values);
    EXPECT_EQ (patch.subpatcher_09->currentTime, 100.5);
    EXPECT_EQ (patch.subpatcher_09->sampleOffset, patch.sampleOffset);
}

TEST (Messages, ModeAndSigReachTheNumberMonitors)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    NumberMonitor& monitor = patch.numberMonitor (1); // "number~_obj-25"
    ASSERT_EQ (monitor.mode, 1);

    patch.processNumberMessage (TAG ("mode"), TAG ("number~_obj-25"), 0.0, 1.0);
    EXPECT_EQ (monitor.mode, 0);
    patch.processNumberMessage (TAG ("mode"), TAG ("number~_obj-25"), 0.0, 3.0);
    EXPECT_EQ (monitor.mode, 0);
    patch.processNumberMessage (TAG ("mode"), TAG ("number~_obj-25"), 0.0, 2.0);
    EXPECT_EQ (monitor.mode, 1);

    patch.processNumberMessage (TAG ("sig"), TAG ("number~_obj-1089"), 0.0, 0.75);
    EXPECT_EQ (patch.numberMonitor (6).sigValue, 0.75);
    patch.processListMessage (TAG ("sig"), TAG ("number~_obj-388"), 0.0, makeList ({ 0.5, 9 }));
    EXPECT_EQ (patch.numberMonitor (8).sigValue, 0.5);
    patch.processListMessage (TAG ("sig"), TAG ("number~_obj-388"), 0.0, list {});
    EXPECT_EQ (patch.numberMonitor (8).sigValue, 0.0);
}

TEST (Messages, NumberBoxesStoreEchoAndTakeTheirFormat)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    const MessageTag box = TAG ("number_obj-409");

    patch.processNumberMessage (TAG ("valin"), box, 0.0, 0.75);
    EXPECT_EQ (rig.engine.calls.back().tag, TAG ("valout"));
    EXPECT_EQ (rig.engine.calls.back().objectId, box);
    EXPECT_EQ (rig.engine.calls.back().value, 0.75);

    struct Case { double format; std::int64_t expected; };
    for (const Case c : { Case { 7.9, 6 }, { -3, 0 }, { 2.7, 2 }, { std::nan (""), 2 }, { 6, 6 } })
    {
        patch.processNumberMessage (TAG ("format"), box, 0.0, c.format);
        EXPECT_EQ (patch.numberBoxes[number_409].format, c.expected) << c.format;
    }

    patch.processNumberMessage (TAG ("format"), box, 0.0, 0.0);
    struct Value { double in, out; };
    for (const Value v : { Value { 0.75, 0 }, { 2.75, 2 }, { -2.75, -2 }, { std::nan (""), 0 } })
    {
        patch.processNumberMessage (TAG ("valin"), box, 0.0, v.in);
        EXPECT_EQ (rig.engine.calls.back().value, v.out) << v.in;
        EXPECT_EQ (patch.numberBoxes[number_409].value, v.out);
    }

    // "number_obj-168" also sets a signal gain.
    patch.processNumberMessage (TAG ("valin"), TAG ("number_obj-168"), 0.0, 0.9);
    EXPECT_EQ (patch.modWheelGainD, 0.9);
}

TEST (Messages, MessageBoxesTakeNumbersAndLists)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;

    patch.processNumberMessage (TAG ("listin"), TAG ("message_obj-1557"), 0.0, 3.5);
    patch.processListMessage (TAG ("listin"), TAG ("message_obj-1440"), 0.0, makeList ({ 1, 2, 3 }));
    const auto lists = rig.engine.ofKind (Call::listMessage);
    ASSERT_EQ (lists.size(), 2u);
    EXPECT_EQ (lists[0].tag, TAG ("listout"));
    EXPECT_EQ (lists[0].objectId, TAG ("message_obj-1557"));
    EXPECT_EQ (lists[0].items, (std::vector<double> { 3.5 }));
    EXPECT_EQ (lists[1].objectId, TAG ("message_obj-1440"));
    EXPECT_EQ (lists[1].items, (std::vector<double> { 1, 2, 3 }));
}

TEST (Messages, BangsPressButtonsAndTheStartUpObject)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;

    patch.processBangMessage (TAG ("bangin"), TAG ("button_obj-1"), 0.0);
    EXPECT_TRUE (rig.engine.calls.empty());

    patch.processBangMessage (TAG ("bangin"), TAG ("button_obj-289"), 0.0);
    EXPECT_EQ (rig.engine.bangs(), (std::vector<MessageTag> { TAG ("button_obj-289") }));
    EXPECT_FALSE (patch.curveRamp (2).pendingSegments().empty());

    rig.engine.calls.clear();
    patch.processBangMessage (TAG ("startupbang"), TAG ("loadmess_obj-396"), 0.0);
    EXPECT_EQ (rig.engine.numbers ("modWheel"), (std::vector<double> { 64.0 / 127.0 }));
    EXPECT_EQ (patch.modWheelValue, 64.0);
    EXPECT_DOUBLE_EQ (patch.modWheelGain, 0.748);

    rig.engine.calls.clear();
    patch.processBangMessage (TAG ("startupbang"), TAG ("button_obj-289"), 0.0);
    EXPECT_TRUE (rig.engine.calls.empty());
}

TEST (Messages, StartUpClocksRunTheirEnvelopesWithTheDefaultLists)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;

    patch.processClockEvent (0.0, -194093566, false, 0.0);
    // [1, 1, 0, 0, 22, 0] scaled by 1.1: up to 1 in 1.1 ms, back to 0 in 24.2 ms.
    const auto& segments = patch.curveRamp (1).pendingSegments();
    ASSERT_EQ (segments.size(), 8u);
    EXPECT_EQ (segments[0], 1.0);
    EXPECT_DOUBLE_EQ (segments[1], 1.1 * 44100.0 * 0.001);
    EXPECT_EQ (segments[4], 0.0);
    EXPECT_NEAR (segments[5] - segments[1], 24.2 * 44100.0 * 0.001, 1e-9);

    // Envelope 12 drives two ramps from one list: times x 1.1 and x 0.5.
    patch.processClockEvent (0.0, 69196294, false, 0.0);
    EXPECT_DOUBLE_EQ (patch.curveRamp (12).pendingSegments()[1], 1.1 * 44100.0 * 0.001);
    EXPECT_DOUBLE_EQ (patch.curveRamp (14).pendingSegments()[1], 0.5 * 44100.0 * 0.001);
}

TEST (Messages, UnknownClockIdsOnlyMoveTheTime)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    patch.processClockEvent (12.5, 12345, true, 3.0);
    EXPECT_EQ (patch.currentTime, 12.5);
    EXPECT_TRUE (rig.engine.calls.empty());
}

TEST (Messages, SnapshotOutportsSendOnlyChanges)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    const ClockId feedbackA = -1508480176;

    patch.processClockEvent (0.0, feedbackA, true, 0.0); // equal to the initial 0: nothing
    patch.processClockEvent (0.0, feedbackA, true, 0.5);
    patch.processClockEvent (0.0, feedbackA, true, 0.5);
    patch.processClockEvent (0.0, feedbackA, true, std::nan (""));
    patch.processClockEvent (0.0, feedbackA, true, std::nan (""));
    patch.processClockEvent (0.0, -368915887, true, 0.5); // "hfRms" keeps its own last value

    const auto a = rig.engine.numbers ("feedbackA");
    ASSERT_EQ (a.size(), 3u);
    EXPECT_EQ (a[0], 0.5);
    EXPECT_TRUE (std::isnan (a[1]) && std::isnan (a[2]));
    EXPECT_EQ (rig.engine.numbers ("hfRms"), (std::vector<double> { 0.5 }));
}
