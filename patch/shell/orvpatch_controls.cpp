// The envelope and control objects, and the chains that a note, its velocity,
// its pitch, the pitch bend and the mod wheel drive.
#include "patch/shell/Subpatchers.h"

#include <cmath>

namespace ORV
{

namespace
{
    const MessageTag tagBangout = TAG ("bangout");
    const MessageTag tagValout = TAG ("valout");
    const MessageTag tagListout = TAG ("listout");
} // namespace

// --- ramps -----------------------------------------------------------------------------------------------------

void orvpatch::linearRampSetSegments (int ramp, const list& segments)
{
    linearRamp (ramp).setSegments (segments.items, segments.length, graphTime());
}

void orvpatch::curveRampSetSegments (int ramp, const list& segments)
{
    curveRamp (ramp).setSegments (segments.items, segments.length, graphTime());
}

void orvpatch::setOneItem (double value)
{
    oneItemList.length = 0;
    oneItemList.append (value);
}

// --- envelopes ---------------------------------------------------------------------------------------------------

void orvpatch::triggerCurveEnvelope (int trigger)
{
    const TriggerRow& row = triggerTable[trigger];
    const TriggerCurveEnvelope& envelope = triggerEnvelopes[static_cast<std::size_t> (trigger)];
    scaleSegmentTimesInto (envelope.storedSegments, envelope.timeFactor, scratchSegments);
    curveRampSetSegments (row.curveRamp, scratchSegments);
    if (row.secondCurveRamp != 0)
    {
        scaleSegmentTimesInto (envelope.storedSegments, envelope.timeFactorB, scratchSegments);
        curveRampSetSegments (row.secondCurveRamp, scratchSegments);
    }
}

void orvpatch::runEnvelopePack (int trigger, double hotValue)
{
    auto& envelope = triggerEnvelopes[static_cast<std::size_t> (trigger)];
    envelopePacks[static_cast<std::size_t> (trigger)].run (hotValue, envelope.storedSegments);
    if (trigger == trigger_03)
        messageBoxOutput (message_1557, envelope.storedSegments);
}

void orvpatch::restartCurveEnvelope (int restart, const double* hotValue)
{
    restartEnvelopes[static_cast<std::size_t> (restart)].buildList (scratchSegments, hotValue);
    curveRampSetSegments (restartTable[restart].curveRamp, scratchSegments);
}

// --- buttons, number boxes, message boxes ----------------------------------------------------------------------

void orvpatch::writePhaseReset (double* resetBuffer, double phase)
{
    if (! (phase >= 0.0) || resetBuffer == nullptr)
        return;
    const std::int64_t allocated = maxBlockSize > 0 ? maxBlockSize : 1;
    if (sampleOffset >= 0 && sampleOffset < allocated)
        resetBuffer[sampleOffset] = phase;
}

void orvpatch::buttonBang (int button)
{
    if (button < 0 || button >= numButtons)
        return;
    if (EngineInterface* engine = getLinkedEngine())
        engine->sendBangMessage (tagBangout, TAG (buttonTable[button].tag), currentTime);

    switch (button)
    {
        case button_851:
            // Phasor 2 first, then phasor 1.
            writePhaseReset (phaseResetB, resetPhase_53);
            writePhaseReset (phaseResetA, resetPhase_52);
            break;
        case button_289: restartCurveEnvelope (restart_02, nullptr); break;
        case button_1027: restartCurveEnvelope (restart_05, &buttonStoredValue_1027); break;
        case button_1192: restartCurveEnvelope (restart_04, &buttonStoredValue_1192); break;
        case button_684: restartCurveEnvelope (restart_10, nullptr); break;
        default: break;
    }
}

void orvpatch::numberSetValue (int box, double value)
{
    auto& number = numberBoxes[static_cast<std::size_t> (box)];
    // A box that keeps whole numbers truncates through a bounded conversion,
    // so a NaN or an infinity becomes a fixed whole number.
    number.set (number.format == 6 ? value : boundedTruncate (value));
    if (EngineInterface* engine = getLinkedEngine())
        engine->sendNumberMessage (tagValout, TAG (numberBoxTable[box].tag), number.value, currentTime);
    if (box == number_168)
        modWheelGainD = number.value;
}

void orvpatch::numberSetFormat (int box, double format)
{
    numberBoxes[static_cast<std::size_t> (box)].setFormat (format);
}

void orvpatch::messageBoxOutput (int box, const list& content)
{
    auto& messageBox = messageBoxes[static_cast<std::size_t> (box)];
    assignFrom (messageBox.content, content);
    if (EngineInterface* engine = getLinkedEngine())
        engine->sendListMessage (tagListout, TAG (messageBoxTable[box].tag), messageBox.content, currentTime);
}

void orvpatch::messageBoxOutput (int box, double value)
{
    setOneItem (value);
    messageBoxOutput (box, oneItemList);
}

void orvpatch::loadmessStartup()
{
    modWheelValue = loadmessValue;
    setModWheel (loadmessValue);
}

// --- operators the MIDI chains rerun ----------------------------------------------------------------------------

void orvpatch::messageToSignalSetValue_39 (double value)
{
    messageToSignal (17).setValue (messageToSignalInput_39.run (value), sampleOffset, blockSize);
}

void orvpatch::messageToSignalSetValue_26a (double value)
{
    messageToSignal (5).setValue (messageToSignalInput_26a.run (value), sampleOffset, blockSize);
}

void orvpatch::messageToSignalSetValue_26b (double value)
{
    messageToSignal (19).setValue (messageToSignalInput_26b.run (value), sampleOffset, blockSize);
}

void orvpatch::multiplyIntoList_15 (double value)
{
    setOneItem (multiplyIntoList_15obj.run (value));
    linearRampSetSegments (14, oneItemList);
}

void orvpatch::multiplyIntoList_43 (double value)
{
    setOneItem (multiplyIntoList_43obj.run (value));
    powScaleInput_43 (oneItemList);
}

void orvpatch::multiplyIntoList_44 (double value)
{
    setOneItem (multiplyIntoList_44obj.run (value));
    powScaleInput_44 (oneItemList);
}

void orvpatch::multiplyIntoList_57 (double value)
{
    setOneItem (multiplyIntoList_57obj.run (value));
    linearRampSetSegments (39, oneItemList);
}

void orvpatch::multiplyIntoList_velocityPitch()
{
    setOneItem (velocityPitchLeft * velocityPitchRight);
    linearRampSetSegments (24, oneItemList);
}

void orvpatch::scaleAndClip_89 (double value)
{
    restartEnvelopes[restart_02].items[7] = scaleAndClip_89obj.run (value);
}

void orvpatch::scaleAndClip_105 (double value)
{
    restartEnvelopes[restart_13].items[7] = scaleAndClip_105obj.run (value);
}

void orvpatch::scaleAndClip_92 (double value)
{
    restartEnvelopes[restart_10].items[1] = scaleAndClip_92obj.run (value);
}

// --- the MIDI chains ----------------------------------------------------------------------------------------------

void orvpatch::velocityFanOut (double velocity)
{
    // 1. The velocity gain.
    auto& scale1 = midiScales[scale_velocity1];
    const double o1 = scale1.run (velocity);
    linearRampSetSegments (12, scale1.outputList);
    velocityGain = o1 * 0.5 + 0.5;

    // 2. The velocity level.
    auto& scale2 = midiScales[scale_velocity2];
    const double o2 = scale2.run (velocity);
    linearRampSetSegments (6, scale2.outputList);
    velocityLevelHalf = o2 * 0.5 + 0.5;
    velocityLevel = o2;
    setMorphPosition_12obj.operand1 = o2;

    // 3. The velocity factor.
    auto& scale3 = midiScales[scale_velocity3];
    const double o3 = scale3.run (velocity);
    linearRampSetSegments (2, scale3.outputList);
    setMorphPosition_11obj.operand1 = o3;
    velocityFactor = o3;
    multiplyIntoList_57obj.factor = o3;
    multiplyIntoList_57 (multiplyIntoList_57obj.input);
    multiplyIntoList_43obj.factor = o3;
    multiplyIntoList_43 (multiplyIntoList_43obj.input);

    // 4. The velocity in decibels.
    const double o4 = midiScales[scale_velocity4].run (velocity);
    const double c = std::pow (10.0, o4 / 20.0);
    multiplyIntoList_15obj.factor = clip (c, 0.3, 1.0) + 0.1;
    multiplyIntoList_15 (multiplyIntoList_15obj.input);
    velocityPitchLeft = c * 0.7;
    multiplyIntoList_velocityPitch();
}

void orvpatch::pitchChain (const list& clampedNote)
{
    const double o = midiScales[scale_pitch].run (clampedNote);
    pitchGain = o;
    velocityPitchRight = o;
    multiplyIntoList_velocityPitch();
}

void orvpatch::pitchBendChain (const list& offset)
{
    const double o = midiScales[scale_pitchBend].run (offset);
    bendGainA = o;
    messageToSignalInput_26a.operand1 = o;
    messageToSignalSetValue_26a (messageToSignalInput_26a.input);
    bendGainB = o;
}

void orvpatch::modWheelChain (double x)
{
    // 1. The cutoff factor.
    const double d = x * 0.007 + 0.3;
    modWheelGain = d;
    messageToSignalInput_39.operand1 = d;
    messageToSignalSetValue_39 (messageToSignalInput_39.input);
    modWheelGainB = d * 0.5 + 0.5;
    modWheelCutoffFactor = d;

    // 2.
    auto& scale1 = midiScales[scale_modWheel1];
    scale1.run (x);
    linearRampSetSegments (26, scale1.outputList);

    // 3. The inverse scale, clipped.
    const double c = clip (midiScales[scale_modWheel2].run (x), 0.3, 1.0);
    productLink_84.setRight (c, restartEnvelopes[restart_02].items[1]);
    scaleAndClip_92 (c);
    numberSetValue (number_273, c);

    // 4. The factor scale.
    const double o3 = midiScales[scale_modWheel3].run (x);
    messageToSignalInput_26b.operand1 = o3;
    messageToSignalSetValue_26b (messageToSignalInput_26b.input);
    modWheelFactor = o3;
    productLink_111.setRight (o3, restartEnvelopes[restart_05].items[3]);
    productLink_70.setRight (o3, envelopePacks[trigger_03].stored[2]);
    scaleAndClip_89obj.factor1 = o3;
    scaleAndClip_89 (scaleAndClip_89obj.input);
    productLink_102.setRight (o3, restartEnvelopes[restart_13].items[3]);
    multiplyIntoList_44obj.factor = o3;
    multiplyIntoList_44 (multiplyIntoList_44obj.input);

    // 5. The narrow scale.
    const double o4 = midiScales[scale_modWheel4].run (x);
    productLink_86.setRight (o4, restartEnvelopes[restart_02].items[3]);
    numberSetValue (number_168, o4);
    modWheelGainC = o4;
    numberSetValue (number_257, o4);
    productLink_76.setRight (o4, envelopePacks[trigger_08].stored[3]);
    scaleAndClip_97Factor = o4;
    scaleAndClip_97Product = o4 * scaleAndClip_97obj.output;
    numberSetValue (number_348, scaleAndClip_97Product);
    restartEnvelopes[restart_10].items[7] = scaleAndClip_97Product;
    productLink_94.setRight (o4, restartEnvelopes[restart_10].items[3]);
    scaleAndClip_105obj.factor1 = o4;
    scaleAndClip_105 (scaleAndClip_105obj.input);
}

} // namespace ORV
