// MIDI input: a byte-at-a-time parser with running status, and the actions of
// note-on, control change and pitch bend.
#include "patch/shell/Subpatchers.h"

namespace ORV
{

namespace
{
    const MessageTag tagVelocity = TAG ("velocity");
    const MessageTag tagNote = TAG ("note");
    const MessageTag tagModWheel = TAG ("modWheel");

    // A MIDI event carries at most three bytes, whatever length it claims.
    constexpr Index maxMidiBytes = 3;

    double divideOrZero (double value, double divisor) { return divisor == 0.0 ? 0.0 : value / divisor; }
} // namespace

const list& orvpatch::parsed (std::initializer_list<double> items)
{
    parsedMidi.length = 0;
    for (double v : items)
        parsedMidi.append (v);
    return parsedMidi;
}

void orvpatch::processMidiEvent (MillisecondTime time, std::int32_t, const std::uint8_t* data, Index length)
{
    setCurrentTime (time);
    if (data == nullptr)
        return;
    const Index count = length < maxMidiBytes ? length : maxMidiBytes;
    for (Index i = 0; i < count; ++i)
        midiByteIn (static_cast<double> (data[i]));
}

const list& orvpatch::parseMidiByte (double byte)
{
    // Bytes arrive as 0..255; anything else is bounded before it is used.
    const auto b = static_cast<std::int32_t> (boundedToInt64 (clamp (byte, 0.0, 255.0)));

    if (b > 127)
    {
        midiStatus = b & 0xFF;
        midiFirstDataByte = -1;
        return parsed ({ -1.0 });
    }

    const double d = static_cast<double> (b & 0x7F);
    if (midiStatus < 0)
        return parsed ({ -1.0 });
    const double channel = static_cast<double> ((midiStatus & 0x0F) + 1);

    switch (midiStatus & 0xF0)
    {
        case 0x80:
        case 0x90:
        case 0xA0:
        case 0xB0:
        case 0xE0:
        {
            if (midiFirstDataByte == -1)
            {
                midiFirstDataByte = static_cast<std::int32_t> (d);
                return parsed ({ -1.0 });
            }
            const double first = static_cast<double> (midiFirstDataByte);
            midiFirstDataByte = -1;
            switch (midiStatus & 0xF0)
            {
                case 0x80: return parsed ({ 0.0, first, 0.0, channel });
                case 0x90: return parsed ({ 0.0, first, d, channel });
                case 0xA0: return parsed ({ 1.0, first, d, channel });
                case 0xB0: return parsed ({ 2.0, first, d, channel });
                default: return parsed ({ 5.0, (first + 128.0 * d - 8192.0) / 8192.0, channel });
            }
        }
        case 0xC0: return parsed ({ 3.0, d, channel });
        case 0xD0: return parsed ({ 4.0, d, channel });
        default: return parsed ({ -1.0 });
    }
}

void orvpatch::midiByteIn (double byte)
{
    const list& message = parseMidiByte (byte);
    const double kind = message.valueAt (0);

    if (kind == 0.0)
    {
        const double note = message.valueAt (1);
        const double velocity = message.valueAt (2);
        if (velocity == 0.0)
            return;

        if (EngineInterface* engine = getLinkedEngine())
            engine->sendNumberMessage (tagVelocity, 0, divideOrZero (velocity, velocityDivisor), currentTime);
        noteOnFanOut (velocity);
        lastNoteNumber = note;
        sendNoteOut (note + bendOffset);

        const double clamped = note > pitchClampHigh ? pitchClampHigh : (note < pitchClampLow ? pitchClampLow : note);
        setOneItem (clamped);
        pitchChain (oneItemList);
    }
    else if (kind == 2.0)
    {
        const double controller = message.valueAt (1);
        const double value = message.valueAt (2);
        if (controller == allSoundOffController)
            linearRampSetSegments (17, outputGainOffSegment);
        controlPair.length = 0;
        controlPair.append (controller);
        controlPair.append (value);
        controlChangeIn (controlPair);
    }
    else if (kind == 5.0)
    {
        const double offset = message.valueAt (1) * bendRange;
        setOneItem (offset);
        pitchBendChain (oneItemList);
        bendOffset = offset;
        sendNoteOut (lastNoteNumber + bendOffset);
    }
}

void orvpatch::noteOnFanOut (double velocity)
{
    // 1. The velocity chain, with the velocity as a whole number.
    velocityFanOut (boundedTruncate (velocity));

    // 2. The note-on button.
    buttonBang (button_851);

    // 3. The flanger LFOs restart from their stored phases at this sample.
    writePhaseReset (phaseResetC, resetPhase_25);
    writePhaseReset (phaseResetD, resetPhase_24);

    // 4. The output gain opens.
    linearRampSetSegments (17, outputGainOnSegment);

    // 5. The envelope packs.
    runEnvelopePack (trigger_01, envelopePacks[trigger_01].hotValue);
    runEnvelopePack (trigger_03, 0.0);
    runEnvelopePack (trigger_06, envelopePacks[trigger_06].hotValue);
    runEnvelopePack (trigger_07, envelopePacks[trigger_07].hotValue);
    runEnvelopePack (trigger_08, 0.0);
    runEnvelopePack (trigger_11, envelopePacks[trigger_11].hotValue);
    runEnvelopePack (trigger_12, envelopePacks[trigger_12].hotValue);

    // 6. The envelope restarts, in this exact order.
    triggerCurveEnvelope (trigger_01);
    buttonBang (button_289);
    buttonBang (button_1027);
    buttonBang (button_1192);
    triggerCurveEnvelope (trigger_03);
    triggerCurveEnvelope (trigger_08);
    triggerCurveEnvelope (trigger_06);
    triggerCurveEnvelope (trigger_07);
    restartCurveEnvelope (restart_09, &restartHotValue_09);
    buttonBang (button_684);
    triggerCurveEnvelope (trigger_11);
    triggerCurveEnvelope (trigger_12);
    restartCurveEnvelope (restart_13, nullptr);
}

void orvpatch::sendNoteOut (double note)
{
    if (EngineInterface* engine = getLinkedEngine())
        engine->sendNumberMessage (tagNote, 0, divideOrZero (note, noteDivisor), currentTime);
    noteSignal().setValue (note, sampleOffset, blockSize);
}

void orvpatch::controlChangeIn (const list& values)
{
    if (values.length == 0)
        return;
    if (values.items[0] != modWheelController)
        return;
    const double value = values.length > 1 ? values.items[1] : modWheelValue;
    modWheelValue = value;
    setModWheel (boundedTruncate (value));
}

void orvpatch::setModWheel (double value)
{
    if (EngineInterface* engine = getLinkedEngine())
        engine->sendNumberMessage (tagModWheel, 0, divideOrZero (value, modWheelDivisor), currentTime);
    modWheelChain (value);
}

} // namespace ORV
