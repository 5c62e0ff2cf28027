// The unpacking of the "allParams" groups into the inputs of the signal
// objects: the element interpreter for regular rows, the hand-written elements
// and the Stress fan-out.
#include "patch/mapping/GroupTables.h"
#include "patch/shell/Subpatchers.h"

namespace ORV
{

void orvpatch::setMappingDefaultValues()
{
    for (auto& l : groupLists)
    {
        l.reserveValues (32, true);
        l.length = 0;
    }
    elementList.reserveValues (8, true);
    elementList.length = 0;
    morphScratch.reserveValues (8, true);
    morphScratch.length = 0;
    elementInput.fill (0.0);
    elementOutput.fill (0.0);

    signalOperator11Low_134 = 0.0;
    signalOperator11High_134 = 0.0;
    signalOperator13Time_218 = 0.0;
    signalScaleFactor_267 = 2.0;

    // Until the first list the flanger's two delay ranges run with a 1 ms
    // bottom and a 1 ms width (positions 27 to 30), not collapsed to 0.
    for (int reader : { 7, 11, 15, 16 })
        messageToSignal (reader).heldValue = 1.0;

    for (StressProduct* sp : { &stressProduct_95, &stressProduct_100, &stressProduct_112, &stressProduct_115,
                               &stressProduct_121, &stressProduct_124 })
        *sp = StressProduct {};

    // The Stress side is the value these two receive (1 until Stress runs);
    // the group side is their factor (0 until positions 87 and 103 deliver).
    scaleAndClip_87obj = ScaleAndClip {};
    scaleAndClip_87obj.input = 1.0;
    scaleAndClip_87obj.clipLow = 20.0;
    scaleAndClip_87obj.clipHigh = 6000.0;
    scaleAndClip_103obj = ScaleAndClip {};
    scaleAndClip_103obj.input = 1.0;
    scaleAndClip_103obj.clipLow = 24.0;
    scaleAndClip_103obj.clipHigh = 3333.0;
}

// ------------------------------------------------------------------------------------------
// Unpacking

void orvpatch::unpackGroup (int group, const list& values)
{
    if (group < 1 || group > numGroups)
        return;
    const GroupSpan span = groupSpans[group - 1];
    // Last element first; a short list leaves the missing elements untouched
    // and items past the group's size are ignored.
    for (int k = span.count - 1; k >= 0; --k)
        if (values.length > static_cast<std::size_t> (k))
            runElement (span.first + k, values.items[k]);
}

void orvpatch::unpackGroup_01 (const list& values) { unpackGroup (1, values); }
void orvpatch::unpackGroup_02 (const list& values) { unpackGroup (2, values); }
void orvpatch::unpackGroup_03 (const list& values) { unpackGroup (3, values); }
void orvpatch::unpackGroup_04 (const list& values) { unpackGroup (4, values); }
void orvpatch::unpackGroup_05 (const list& values) { unpackGroup (5, values); }
void orvpatch::unpackGroup_06 (const list& values) { unpackGroup (6, values); }
void orvpatch::unpackGroup_07 (const list& values) { unpackGroup (7, values); }
void orvpatch::unpackGroup_08 (const list& values) { unpackGroup (8, values); }
void orvpatch::unpackGroup_09 (const list& values) { unpackGroup (9, values); }
void orvpatch::unpackGroup_10 (const list& values) { unpackGroup (10, values); }
void orvpatch::unpackGroup_11 (const list& values) { unpackGroup (11, values); }
void orvpatch::unpackGroup_12 (const list& values) { unpackGroup (12, values); }
void orvpatch::unpackGroup_13 (const list& values) { unpackGroup (13, values); }
void orvpatch::unpackGroup_14 (const list& values) { unpackGroup (14, values); }
void orvpatch::unpackGroup_15 (const list& values) { unpackGroup (15, values); }
void orvpatch::unpackGroup_16 (const list& values) { unpackGroup (16, values); }
void orvpatch::unpackGroup_17 (const list& values) { unpackGroup (17, values); }
void orvpatch::unpackGroup_18 (const list& values) { unpackGroup (18, values); }
void orvpatch::unpackGroup_19 (const list& values) { unpackGroup (19, values); }

// ------------------------------------------------------------------------------------------
// Targets

namespace
{
    void toRamp (orvpatch& p, int ramp, double v)
    {
        p.elementList.length = 0;
        p.elementList.append (v);
        p.linearRampSetSegments (ramp, p.elementList);
    }

    void toBuffer (orvpatch& p, int reader, double v)
    {
        p.messageToSignal (reader).setValue (v, p.sampleOffset, p.blockSize);
    }

    double& scalarTarget (orvpatch& p, ScalarTarget target)
    {
        switch (target)
        {
            case ScalarTarget::resetPhase_25: return p.resetPhase_25;
            case ScalarTarget::resetPhase_52: return p.resetPhase_52;
            case ScalarTarget::resetPhase_53: return p.resetPhase_53;
            case ScalarTarget::velocityLevelFloor: return p.midiScales[scale_velocity2].scale.outputLow;
            case ScalarTarget::velocityDecibelFloor: return p.midiScales[scale_velocity4].scale.outputLow;
            case ScalarTarget::limiterPostamp: return p.limiter (1).postamp;
            case ScalarTarget::notePitchOutputHigh: return p.midiScales[scale_pitch].scale.outputHigh;
            case ScalarTarget::modWheelFactorLow: return p.midiScales[scale_modWheel3].scale.outputLow;
            case ScalarTarget::modWheelFactorHigh: return p.midiScales[scale_modWheel3].scale.outputHigh;
            case ScalarTarget::heldFirstValue_03: return p.envelopePacks[envelopeOf::group03].hotValue;
            case ScalarTarget::heldFirstValue_08: return p.envelopePacks[envelopeOf::group08].hotValue;
            case ScalarTarget::heldFirstValue_15: return p.envelopePacks[envelopeOf::group15].hotValue;
            case ScalarTarget::heldFirstValue_17: return p.envelopePacks[envelopeOf::group17].hotValue;
            case ScalarTarget::heldFirstValue_19: return p.envelopePacks[envelopeOf::group19].hotValue;
            case ScalarTarget::restartHotValue_09: return p.restartHotValue_09;
            case ScalarTarget::buttonStoredValue_1192: return p.buttonStoredValue_1192;
            case ScalarTarget::glideARise: return p.signalOperator13Time_149;
            case ScalarTarget::glideAFall: return p.signalOperator13Time_153;
            case ScalarTarget::glideBFall: return p.signalOperator13Time_158;
            case ScalarTarget::glideCRise: return p.signalOperator13Time_201;
            case ScalarTarget::stereoWidthLow: return p.signalOperator11Low_183;
            case ScalarTarget::stereoWidthHigh: return p.signalOperator11High_183;
            case ScalarTarget::signalScaleFactor_121: return p.signalScaleFactor_121;
            case ScalarTarget::signalScaleFactor_208: return p.signalScaleFactor_208;
            case ScalarTarget::signalScaleFactor_209: return p.signalScaleFactor_209;
            case ScalarTarget::signalScaleFactor_224: return p.signalScaleFactor_224;
            case ScalarTarget::signalScaleFactor_267: return p.signalScaleFactor_267;
            case ScalarTarget::signalOperator16Value_194: return p.signalOperator16Value_194;
        }
        return p.elementList.dummy; // unreachable: every target is listed above
    }

    double& packItem (orvpatch& p, int trigger, int item)
    {
        return p.envelopePacks[static_cast<std::size_t> (trigger)].stored[static_cast<std::size_t> (item - 1)];
    }

    double& restartItem (orvpatch& p, int restart, int item)
    {
        return p.restartEnvelopes[static_cast<std::size_t> (restart)].items[static_cast<std::size_t> (item)];
    }

    void writeTarget (orvpatch& p, const ElementTarget& target, double v)
    {
        switch (target.kind)
        {
            case TargetKind::messageToSignal: toBuffer (p, target.index, v); break;
            case TargetKind::linearRamp: toRamp (p, target.index, v); break;
            case TargetKind::scalar:
                scalarTarget (p, static_cast<ScalarTarget> (target.index)) = v;
                // Both limiters take the same output gain.
                if (static_cast<ScalarTarget> (target.index) == ScalarTarget::limiterPostamp)
                    p.limiter (2).postamp = v;
                break;
            case TargetKind::packItem: packItem (p, target.index, target.item) = v; break;
            case TargetKind::restartItem: restartItem (p, target.index, target.item) = v; break;
            case TargetKind::hand: break;
        }
    }

    // A morph input: its operation, then the subpatcher's morph list at the
    // patch's current time.
    template <typename Subpatcher>
    void setMorphPosition (orvpatch& p, MorphInput& input, Subpatcher* subpatcher, double x)
    {
        const double m = input.run (x);
        if (subpatcher == nullptr)
            return;
        subpatcher->setCurrentTime (p.currentTime);
        const auto morph = MorphInput::morphList (m);
        p.morphScratch.length = 0;
        for (double item : morph)
            p.morphScratch.append (item);
        subpatcher->morphListIn (p.morphScratch);
    }

    // The elements with ordered side effects or a factor from outside their
    // group. `x` is the raw value, `v` what the row's scale and operations made
    // of it.
    void runHandWritten (orvpatch& p, int position, double x, double v)
    {
        switch (position)
        {
            // Group 01: the second filter of the series pair follows the mod wheel.
            case 4: toRamp (p, 30, v * p.modWheelFactor); break;

            // Group 02: the output drive, times the velocity factor.
            case 15: p.multiplyIntoList_15 (v); break;

            // Group 04.
            case 24:
                // The raw value is LFO 2's restart phase; the scaled one, clipped
                // and times the mod-wheel cutoff factor, is glide C's fall time.
                p.resetPhase_24 = x;
                p.signalOperator13Time_218 = v * p.modWheelCutoffFactor;
                break;
            case 26:
                p.messageToSignalSetValue_26a (v);
                p.messageToSignalSetValue_26b (v);
                break;
            case 31: p.signalOperator11Low_134 = v * p.velocityLevel; break;
            case 32: p.signalOperator11High_134 = v * p.velocityLevel; break;
            case 33:
                // Both limiters detect on their input times this gain.
                p.limiter (1).preamp = p.limiter (2).preamp = decibelsToGain (v * p.velocityLevel);
                break;
            case 39:
                toBuffer (p, 2, v);                 // stage 1
                p.messageToSignalSetValue_39 (v);   // stage 2, times the mod-wheel cutoff factor
                break;
            case 40:
                // The drive offset follows a pulse of ones; nothing gives the
                // pulse a length, so it is the shortest one, a single sample.
                p.messageToSignal (1).startPulse (1, v, p.sampleOffset, p.blockSize);
                p.numberSetValue (number_129, v);
                break;
            case 43: p.multiplyIntoList_43 (x); break;
            case 44: p.multiplyIntoList_44 (x); break;
            case 45: p.setFluidCoefficient_12a (v * p.velocityFactor); break;
            case 46: p.setFluidCoefficient_12b (v); break;
            case 48: toRamp (p, 13, v * p.velocityLevel); break;
            case 49: toRamp (p, 15, v * p.velocityLevelHalf); break;

            // Group 05.
            case 56:
                toRamp (p, 32, v);  // the crossfade end, from the scaled value
                toBuffer (p, 31, x); // sine 2's gain, the raw value
                break;
            case 57: p.multiplyIntoList_57 (v); break;
            case 60: toRamp (p, 4, v * p.velocityFactor); break;

            // Groups 06 to 08.
            case 70: p.productLink_70.setLeft (v, packItem (p, envelopeOf::group06, 3)); break;
            case 76: p.productLink_76.setLeft (v, packItem (p, envelopeOf::group07, 4)); break;
            case 81:
                p.numberSetValue (number_410, v);
                packItem (p, envelopeOf::group08, 3) = v;
                break;

            // Group 09.
            case 84: p.productLink_84.setLeft (v, restartItem (p, envelopeOf::group09, 1)); break;
            case 86: p.productLink_86.setLeft (v, restartItem (p, envelopeOf::group09, 3)); break;
            case 87:
                p.scaleAndClip_87obj.factor1 = v;
                restartItem (p, envelopeOf::group09, 4) = p.scaleAndClip_87obj.recompute();
                break;
            case 89: p.scaleAndClip_89 (v); break;

            // Group 10.
            case 92:
                p.scaleAndClip_92obj.factor1 = v;
                restartItem (p, envelopeOf::group10, 1) = p.scaleAndClip_92obj.recompute();
                break;
            case 94: p.productLink_94.setLeft (v, restartItem (p, envelopeOf::group10, 3)); break;
            case 95:
                p.numberSetValue (number_349, v);
                p.stressProduct_95.groupOperand = v;
                p.numberSetValue (number_347, p.stressProduct_95.recompute());
                restartItem (p, envelopeOf::group10, 4) = p.stressProduct_95.product;
                break;
            case 97:
                p.scaleAndClip_97 (v);
                restartItem (p, envelopeOf::group10, 6) = 0.0;
                break;

            // Group 11.
            case 100:
                p.stressProduct_100.groupOperand = v;
                restartItem (p, envelopeOf::group11, 1) = p.stressProduct_100.recompute();
                break;
            case 102: p.productLink_102.setLeft (v, restartItem (p, envelopeOf::group11, 3)); break;
            case 103:
                p.scaleAndClip_103obj.factor1 = v;
                restartItem (p, envelopeOf::group11, 4) = p.scaleAndClip_103obj.recompute();
                break;
            case 105: p.scaleAndClip_105 (v); break;
            case 107: p.signalOperator13Time_156 = v * p.modWheelCutoffFactor; break;

            // Group 12: the factor of 108 is only stored by the mod wheel.
            case 108: p.buttonStoredValue_1027 = v * p.modWheelFactor; break;
            case 111: p.productLink_111.setLeft (v, restartItem (p, envelopeOf::group12, 3)); break;
            case 112:
                p.stressProduct_112.groupOperand = v;
                restartItem (p, envelopeOf::group12, 4) = p.stressProduct_112.recompute();
                break;
            case 115:
                p.stressProduct_115.groupOperand = v;
                restartItem (p, envelopeOf::group12, 7) = p.stressProduct_115.recompute();
                break;

            // Group 13.
            case 121:
                p.stressProduct_121.groupOperand = v;
                restartItem (p, envelopeOf::group13, 4) = p.stressProduct_121.recompute();
                break;
            case 124:
                p.stressProduct_124.groupOperand = v;
                restartItem (p, envelopeOf::group13, 7) = p.stressProduct_124.recompute();
                break;

            // Group 14.
            case 126: setMorphPosition (p, p.setMorphPosition_10obj, p.subpatcher_10, v); break;
            case 127: setMorphPosition (p, p.setMorphPosition_11obj, p.subpatcher_11, v); break;
            case 128: setMorphPosition (p, p.setMorphPosition_12obj, p.subpatcher_12, v); break;
            case 130: p.setFluidCoefficient_408 (v); break;
            case 131:
                // One value, two chains: the delay balance, then group 07's time factor.
                toRamp (p, 34, v);
                p.setFluidCoefficient_407 (scale_131b.map (x));
                break;
            case 132: p.setFluidCoefficient_409 (v); break;

            default: break;
        }
    }
} // namespace

// ------------------------------------------------------------------------------------------
// Elements

void orvpatch::runElement (int position, double value)
{
    if (position < 0 || position >= numSoundValues)
        return;
    if (elementTrace != nullptr)
        elementTrace (elementTraceContext, position, value);

    const ElementRow& row = elementRows[position];
    const double v = elementValue (row, value, sampleRate);
    elementInput[static_cast<std::size_t> (position)] = value;
    elementOutput[static_cast<std::size_t> (position)] = v; // 43 and 44 overwrite theirs after the product

    if (row.target.kind == TargetKind::hand)
        runHandWritten (*this, position, value, v);
    else
        writeTarget (*this, row.target, v);
}

// The scale objects that multiplyIntoList_43 and _44 feed.
void orvpatch::powScaleInput_43 (const list& values)
{
    const double x = values.length > 0 ? values.items[0] : 0.0;
    elementOutput[43] = elementValue (elementRows[43], x, sampleRate);
    toBuffer (*this, 23, elementOutput[43]);
}

void orvpatch::powScaleInput_44 (const list& values)
{
    const double x = values.length > 0 ? values.items[0] : 0.0;
    elementOutput[44] = elementValue (elementRows[44], x, sampleRate);
    toRamp (*this, 38, elementOutput[44] * velocityLevel);
}

// ------------------------------------------------------------------------------------------
// Stress

void orvpatch::scaleAndClip_97 (double value)
{
    const double c = scaleAndClip_97obj.run (value);
    scaleAndClip_97Product = c * scaleAndClip_97Factor;
    numberSetValue (number_348, scaleAndClip_97Product);
    restartEnvelopes[envelopeOf::group10].items[7] = scaleAndClip_97Product;
}

void orvpatch::applyStress (double s)
{
    triggerEnvelopes[envelopeOf::group15].timeFactor = s;                 // group 15
    triggerEnvelopes[envelopeOf::group17].timeFactor = s * 0.5 + 0.5;     // group 17

    scaleAndClip_89obj.factor2 = clipValue (s, 0.1, 17.0);
    restartEnvelopes[envelopeOf::group09].items[7] = scaleAndClip_89obj.recompute(); // group 09, segment 3

    const double f = s * 0.6;
    stressProduct_112.stressOperand = f;
    scaleAndClip_87obj.input = f;
    restartEnvelopes[envelopeOf::group12].items[4] = stressProduct_112.recompute(); // group 12, segment 2
    restartEnvelopes[envelopeOf::group09].items[4] = scaleAndClip_87obj.recompute(); // group 09, segment 2

    triggerEnvelopes[envelopeOf::group19].timeFactor = s * 0.7 + 0.35;    // group 19

    stressProduct_115.stressOperand = s;
    restartEnvelopes[envelopeOf::group12].items[7] = stressProduct_115.recompute(); // group 12, segment 3
    stressProduct_124.stressOperand = s;
    restartEnvelopes[envelopeOf::group13].items[7] = stressProduct_124.recompute(); // group 13, segment 3
    stressProduct_121.stressOperand = s * 0.64 + 0.12;
    restartEnvelopes[envelopeOf::group13].items[4] = stressProduct_121.recompute(); // group 13, segment 2

    scaleAndClip_97obj.factor1 = clipValue (s, 0.06, 16.0);
    scaleAndClip_97 (scaleAndClip_97obj.input);                  // group 10, segment 3

    const double w = clipValue (s * 0.6, 0.08, 25.0);
    numberSetValue (number_345, w);
    stressProduct_95.stressOperand = w;
    numberSetValue (number_347, stressProduct_95.recompute());
    restartEnvelopes[envelopeOf::group10].items[4] = stressProduct_95.product; // group 10, segment 2

    scaleAndClip_105obj.factor2 = s;
    restartEnvelopes[envelopeOf::group11].items[7] = scaleAndClip_105obj.recompute(); // group 11, segment 3

    const double x = s * 0.5;
    scaleAndClip_103obj.input = x;
    restartEnvelopes[envelopeOf::group11].items[4] = scaleAndClip_103obj.recompute(); // group 11, segment 2
    stressProduct_100.stressOperand = x;
    restartEnvelopes[envelopeOf::group11].items[1] = stressProduct_100.recompute(); // group 11, segment 1
}

} // namespace ORV
