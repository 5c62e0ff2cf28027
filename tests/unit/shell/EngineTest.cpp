// The patch installed in the engine's core object, as the processor holds it:
// start-up, MIDI, messages and presets through the engine, with everything the
// patch sends out recorded by the event handler.
#include "ShellTestSupport.h"

#include "engine/Engine.h"
#include "engine/PatcherState.h"

#include <gtest/gtest.h>

using namespace ORV;
using namespace shelltest;

namespace
{
// True when `expected` appears in `got` in this order (other items between).
bool inOrder (const std::vector<MessageTag>& got, const std::vector<MessageTag>& expected)
{
    std::size_t k = 0;
    for (MessageTag t : got)
        if (k < expected.size() && t == expected[k])
            ++k;
    return k == expected.size();
}

std::vector<MessageTag> objectsOf (const std::vector<MessageEvent>& messages, const char* tag)
{
    std::vector<MessageTag> result;
    for (const auto& m : messages)
        if (m.tag == TAG (tag))
            result.push_back (m.objectId);
    return result;
}
} // namespace

TEST (InEngine, InstallingSendsTheSetUpAnnouncements)
{
    PatchInEngine rig;
    rig.drain();
    const auto messages = rig.handler.messages();
    std::vector<MessageTag> announced;
    for (const auto& m : messages)
        if (m.tag == TAG ("setup") && m.payloadType == MessageEvent::NUMBER)
            announced.push_back (m.objectId);
    ASSERT_EQ (announced.size(), 23u);
    EXPECT_EQ (announced.front(), TAG ("number_obj-343"));
    EXPECT_EQ (announced.back(), TAG ("number_obj-129"));
    EXPECT_EQ (objectsOf (messages, "listout"),
               (std::vector<MessageTag> { TAG ("message_obj-1557"), TAG ("message_obj-1440") }));
}

TEST (InEngine, TheFirstBlockRunsTheStartUpInOrder)
{
    PatchInEngine rig;
    rig.drain();
    rig.handler.events.clear();
    rig.block();

    const auto messages = rig.handler.messages();
    // The mod wheel's start-up value, then its chain's number boxes, then the
    // parameter chains of Fluid and Stress.
    EXPECT_EQ (outport (messages, "modWheel"), (std::vector<double> { 64.0 / 127.0 }));
    EXPECT_TRUE (inOrder (objectsOf (messages, "valout"),
                          { TAG ("number_obj-273"), TAG ("number_obj-168"), TAG ("number_obj-257"),
                            TAG ("number_obj-409"), TAG ("number_obj-407"), TAG ("number_obj-408"),
                            TAG ("number_obj-343"), TAG ("number_obj-342") }));

    const auto parameters = rig.handler.parameters();
    ASSERT_GE (parameters.size(), 5u);
    const double values[] = { 100, 100, 100, 100, 7 };
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (parameters[i].index, static_cast<ParameterIndex> (i));
        EXPECT_EQ (parameters[i].value, values[i]);
    }

    // The chains ran: Bleed jumped its ramp, Bend set the bend range, and the
    // start-up envelopes hold their default lists scaled by 1.1.
    EXPECT_EQ (rig.patch->linearRamp (16).currentValue, 1.4000000000000001);
    EXPECT_EQ (rig.patch->bendRange, 7.0);
    EXPECT_EQ (rig.patch->slide_01Target, 100.0);

    for (double v : rig.left)
        EXPECT_TRUE (std::isfinite (v));
}

TEST (InEngine, MidiReachesTheOutports)
{
    PatchInEngine rig;
    rig.block();
    rig.handler.events.clear();

    const double now = rig.core.getCurrentTime();
    rig.block ({ PatchInEngine::midiEvent (now, 0x90, 60, 100), PatchInEngine::midiEvent (now + 0.5, 0xB0, 1, 127) });
    const auto messages = rig.handler.messages();
    EXPECT_EQ (outport (messages, "velocity"), (std::vector<double> { 100.0 / 127.0 }));
    EXPECT_EQ (outport (messages, "note"), (std::vector<double> { 60.0 / 127.0 }));
    EXPECT_EQ (outport (messages, "modWheel"), (std::vector<double> { 1.0 }));
    EXPECT_EQ (objectsOf (messages, "bangout"),
               (std::vector<MessageTag> { TAG ("button_obj-851"), TAG ("button_obj-289"), TAG ("button_obj-1027"),
                                          TAG ("button_obj-1192"), TAG ("button_obj-684") }));

    // A pitch bend at full range with Bend 7.
    rig.handler.events.clear();
    rig.block ({ PatchInEngine::midiEvent (rig.core.getCurrentTime(), 0xE0, 0x7F, 0x7F) });
    EXPECT_EQ (outport (rig.handler.messages(), "note"),
               (std::vector<double> { (60.0 + 7.0 * (8191.0 / 8192.0)) / 127.0 }));
}

TEST (InEngine, MessagesReachTheirObjectsByTagAndObjectId)
{
    PatchInEngine rig;
    rig.block();
    rig.handler.events.clear();

    auto values = std::make_unique<list>();
    for (int i = 0; i < 186; ++i)
        values->append (0.5);
    rig.core.postListMessage (TAG ("allParams"), std::move (values), 0.0);

    MessageEvent bang;
    bang.tag = TAG ("bangin");
    bang.objectId = TAG ("button_obj-684");
    bang.payloadType = MessageEvent::BANG;
    rig.postToPatch (bang);

    rig.block();
    EXPECT_EQ (rig.patch->subpatcher_09->storedValues[185], 0.5);
    EXPECT_EQ (objectsOf (rig.handler.messages(), "bangout"), (std::vector<MessageTag> { TAG ("button_obj-684") }));
}

TEST (InEngine, PresetsAreCapturedAndApplied)
{
    PatchInEngine rig;
    rig.block();

    rig.patch->setSpike (25.0);
    auto captured = rig.core.getEngine()->capturePreset();
    ASSERT_TRUE (captured);
    EXPECT_EQ (captured->getSubState ("Spike").getNumber ("value"), 25.0);

    auto preset = std::make_shared<PatcherState>();
    preset->getSubState ("Spike").addNumber ("value", 50.0);
    rig.core.getEngine()->applyPresetNow (preset);
    EXPECT_EQ (rig.patch->getParameterValue (3), 50.0);
    EXPECT_EQ (rig.patch->getParameterValue (0), 100.0);
}

TEST (InEngine, MidiThatSendsNothingAndRunningStatusAcrossEvents)
{
    PatchInEngine rig;
    rig.block();
    const double now = rig.core.getCurrentTime();

    // Velocity 0, a note-off and controller 120 report nothing on any outport
    // and press no button.
    rig.handler.events.clear();
    rig.block ({ PatchInEngine::midiEvent (now + 1.0, 0x90, 60, 0), PatchInEngine::midiEvent (now + 1.0, 0x80, 60, 64),
                 PatchInEngine::midiEvent (now + 1.0, 0xB0, 120, 0) });
    for (const char* port : { "velocity", "note", "modWheel" })
        EXPECT_TRUE (outport (rig.handler.messages(), port).empty()) << port;
    EXPECT_TRUE (objectsOf (rig.handler.messages(), "bangout").empty());

    // Running status: a note-on, then an event of two data bytes only.
    rig.handler.events.clear();
    ORV::MidiEvent dataOnly = PatchInEngine::midiEvent (rig.core.getCurrentTime(), 62, 90, 0);
    dataOnly.length = 2;
    rig.block ({ PatchInEngine::midiEvent (rig.core.getCurrentTime(), 0x90, 60, 100), dataOnly });
    EXPECT_EQ (outport (rig.handler.messages(), "note"), (std::vector<double> { 60.0 / 127.0, 62.0 / 127.0 }));
    EXPECT_EQ (outport (rig.handler.messages(), "velocity"), (std::vector<double> { 100.0 / 127.0, 90.0 / 127.0 }));
}
