// MIDI input: the parser, running status, the outports "velocity", "note" and
// "modWheel", and the order of a note-on's actions.
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

using namespace ORV;
using namespace shelltest;

namespace
{
std::vector<double> pendingTargets (const LinearRamp& ramp)
{
    std::vector<double> targets;
    const auto& s = ramp.pendingSegments();
    for (std::size_t i = 0; i < s.size(); i += 3)
        targets.push_back (s[i]);
    return targets;
}

std::vector<double> pendingTargets (const CurveRamp& ramp)
{
    std::vector<double> targets;
    const auto& s = ramp.pendingSegments();
    for (std::size_t i = 0; i < s.size(); i += 4)
        targets.push_back (s[i]);
    return targets;
}
} // namespace

TEST (Midi, ParserReturnsTheListOfEachMessageKind)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;

    struct Case
    {
        std::vector<std::uint8_t> bytes;
        std::vector<double> last;
    };
    const Case cases[] = {
        { { 0x91, 60, 100 }, { 0, 60, 100, 2 } },
        { { 0x80, 60, 64 }, { 0, 60, 0, 1 } },
        { { 0xA3, 61, 20 }, { 1, 61, 20, 4 } },
        { { 0xB0, 1, 127 }, { 2, 1, 127, 1 } },
        { { 0xC5, 7 }, { 3, 7, 6 } },
        { { 0xDF, 33 }, { 4, 33, 16 } },
        { { 0xE0, 0x00, 0x40 }, { 5, 0, 1 } },
        { { 0xE0, 0x00, 0x00 }, { 5, -1, 1 } },
        { { 0xE0, 0x7F, 0x7F }, { 5, 8191.0 / 8192.0, 1 } },
        { { 0xF8, 60 }, { -1 } },
    };
    for (const Case& c : cases)
    {
        list result;
        for (std::uint8_t b : c.bytes)
            result = patch.parseMidiByte (b);
        std::vector<double> got (result.begin(), result.end());
        EXPECT_EQ (got, c.last) << int (c.bytes[0]);
    }
}

TEST (Midi, NoteOnSendsVelocityThenNoteAndOpensTheOutputGain)
{
    PatchOnRecordingEngine rig;
    rig.midi ({ 0x90, 60, 100 });

    std::vector<std::pair<MessageTag, double>> outports;
    for (const Call& c : rig.engine.calls)
        if (c.kind == Call::number && c.objectId == 0)
            outports.emplace_back (c.tag, c.value);
    ASSERT_EQ (outports.size(), 2u);
    EXPECT_EQ (outports[0].first, TAG ("velocity"));
    EXPECT_EQ (outports[0].second, 100.0 / 127.0);
    EXPECT_EQ (outports[1].first, TAG ("note"));
    EXPECT_EQ (outports[1].second, 60.0 / 127.0);

    // [1, 0] into the output gain: a one-sample segment to 1.
    EXPECT_EQ (pendingTargets (rig.patch->linearRamp (17)), (std::vector<double> { 1.0 }));
    EXPECT_EQ (rig.patch->lastNoteNumber, 60.0);
}

TEST (Midi, NoteOnRestartsTheEnvelopesInOrder)
{
    PatchOnRecordingEngine rig;
    rig.midi ({ 0x90, 60, 100 });

    const std::vector<MessageTag> expectedBangs = { TAG ("button_obj-851"), TAG ("button_obj-289"),
                                                    TAG ("button_obj-1027"), TAG ("button_obj-1192"),
                                                    TAG ("button_obj-684") };
    EXPECT_EQ (rig.engine.bangs(), expectedBangs);
    for (int r = 1; r <= 14; ++r)
        EXPECT_FALSE (rig.patch->curveRamp (r).pendingSegments().empty()) << "curveRamp_" << r;

    // The triggered envelope 01 plays its pack: [hot 0, 10, 1, 0, 20, 2] with
    // times scaled by 1.1.
    EXPECT_EQ (pendingTargets (rig.patch->curveRamp (1)), (std::vector<double> { 0.0, 0.0 }));
    const auto& segments = rig.patch->curveRamp (1).pendingSegments();
    EXPECT_DOUBLE_EQ (segments[1], 11.0 * 44100.0 * 0.001);
    EXPECT_DOUBLE_EQ (segments[5] - segments[1], 22.0 * 44100.0 * 0.001);
    // Envelope 09 restarts towards its stored first target, 440.
    EXPECT_EQ (pendingTargets (rig.patch->curveRamp (9)), (std::vector<double> { 440.0, 0.5, 0.0 }));
    // message_obj-1557 reports the pack of envelope 03.
    const auto lists = rig.engine.ofKind (Call::listMessage);
    ASSERT_EQ (lists.size(), 1u);
    EXPECT_EQ (lists[0].objectId, TAG ("message_obj-1557"));
    EXPECT_EQ (lists[0].items, (std::vector<double> { 0, 10, 1, 0, 20, 2 }));
}

TEST (Midi, VelocityZeroAndNoteOffDoNothing)
{
    PatchOnRecordingEngine rig;
    rig.midi ({ 0x90, 60, 0 });
    rig.midi ({ 0x80, 60, 64 });
    EXPECT_TRUE (rig.engine.calls.empty());
    EXPECT_TRUE (rig.patch->curveRamp (1).pendingSegments().empty());
    EXPECT_TRUE (rig.patch->linearRamp (17).pendingSegments().empty());
}

TEST (Midi, RunningStatusMakesFurtherNotesFromOneStatusByte)
{
    PatchOnRecordingEngine rig;
    rig.midiStream ({ 0x90, 60, 100, 62, 90 });
    EXPECT_EQ (rig.engine.numbers ("note"), (std::vector<double> { 60.0 / 127.0, 62.0 / 127.0 }));
    EXPECT_EQ (rig.engine.numbers ("velocity"), (std::vector<double> { 100.0 / 127.0, 90.0 / 127.0 }));
}

TEST (Midi, RealTimeByteCancelsTheStatusAndDataBeforeAnyStatusIsIgnored)
{
    PatchOnRecordingEngine rig;
    rig.midiStream ({ 60, 100 });
    rig.midiStream ({ 0x90, 60, 0xF8, 100, 62, 90 });
    EXPECT_TRUE (rig.engine.numbers ("note").empty());
    rig.midi ({ 0x90, 64, 80 });
    EXPECT_EQ (rig.engine.numbers ("note"), (std::vector<double> { 64.0 / 127.0 }));
}

TEST (Midi, PitchBendShiftsTheReportedNote)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    patch.setBend (7.0);

    // Before any note the last note is 0.
    rig.midi ({ 0xE0, 0x7F, 0x7F });
    const double offset = 7.0 * (8191.0 / 8192.0);
    EXPECT_EQ (rig.engine.numbers ("note"), (std::vector<double> { offset / 127.0 }));

    rig.engine.calls.clear();
    rig.midi ({ 0x90, 60, 100 });
    EXPECT_EQ (rig.engine.numbers ("note"), (std::vector<double> { (60.0 + offset) / 127.0 }));

    rig.engine.calls.clear();
    rig.midi ({ 0xE0, 0x00, 0x40 });
    EXPECT_EQ (rig.engine.numbers ("note"), (std::vector<double> { 60.0 / 127.0 }));
    EXPECT_EQ (patch.bendOffset, 0.0);
    // The note signal holds the sounding note.
    EXPECT_EQ (patch.noteSignal().heldValue, 60.0);
}

TEST (Midi, ControllersFadeTheOutputAndDriveTheModWheel)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;

    rig.midi ({ 0xB3, 120, 10 });
    EXPECT_TRUE (rig.engine.calls.empty());
    EXPECT_EQ (pendingTargets (patch.linearRamp (17)), (std::vector<double> { 0.0 }));
    const auto& fade = patch.linearRamp (17).pendingSegments();
    EXPECT_DOUBLE_EQ (fade[2], 5.0 * 44100.0 * 0.001); // 5 ms

    // Controller 1 on any channel.
    rig.midi ({ 0xB7, 1, 127 });
    EXPECT_EQ (rig.engine.numbers ("modWheel"), (std::vector<double> { 1.0 }));
    EXPECT_EQ (patch.modWheelValue, 127.0);

    rig.engine.calls.clear();
    rig.midi ({ 0xB0, 7, 127 });
    EXPECT_TRUE (rig.engine.calls.empty());
}

TEST (Midi, ProgramChangeAndPressureChangeNothing)
{
    PatchOnRecordingEngine rig;
    rig.midi ({ 0xC0, 5 });
    rig.midi ({ 0xD0, 70 });
    rig.midi ({ 0xA0, 60, 70 });
    EXPECT_TRUE (rig.engine.calls.empty());
}

TEST (Midi, AnEventNeverReadsPastThreeBytes)
{
    PatchOnRecordingEngine rig;
    // The fourth and fifth bytes would complete a second note by running
    // status; they must not be read.
    const std::uint8_t bytes[5] = { 0x90, 60, 100, 62, 90 };
    rig.patch->processMidiEvent (0.0, 0, bytes, 5);
    EXPECT_EQ (rig.engine.numbers ("note"), (std::vector<double> { 60.0 / 127.0 }));

    rig.engine.calls.clear();
    rig.patch->processMidiEvent (0.0, 0, nullptr, 3);
    rig.patch->processMidiEvent (0.0, 0, bytes, -4);
    EXPECT_TRUE (rig.engine.calls.empty());
}

TEST (Midi, NoteOnWritesThePhaseResetsAtTheEventsSample)
{
    PatchOnRecordingEngine rig;
    orvpatch& patch = *rig.patch;
    patch.resetPhase_24 = 0.25;
    patch.resetPhase_25 = 0.5;
    patch.resetPhase_52 = 0.75;
    patch.resetPhase_53 = -1.0; // below 0: no reset
    for (double* reset : { patch.phaseResetA, patch.phaseResetB, patch.phaseResetC, patch.phaseResetD })
        fillSignal (reset, 64, -1.0, 0);

    const double time = 10.0 * 1000.0 / 44100.0; // sample 10
    const std::uint8_t noteOn[3] = { 0x90, 60, 100 };
    patch.processMidiEvent (time, 0, noteOn, 3);
    EXPECT_EQ (patch.sampleOffset, 10);
    EXPECT_EQ (patch.phaseResetA[10], 0.75);
    EXPECT_EQ (patch.phaseResetB[10], -1.0);
    EXPECT_EQ (patch.phaseResetC[10], 0.5);
    EXPECT_EQ (patch.phaseResetD[10], 0.25);
    EXPECT_EQ (patch.phaseResetD[9], -1.0);
}
