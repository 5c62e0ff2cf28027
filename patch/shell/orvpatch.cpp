// Construction, defaults, children and teardown of the sound patch; its ports,
// tags and data references; the factory.
#include "patch/shell/orvpatch.h"

#include "engine/Platform.h"
#include "patch/mapping/ORVSubpatcher_09.h"
#include "patch/shell/Subpatchers.h"

#include <new>

namespace ORV
{

namespace
{
    // The texts the patch knows by their tag.
    constexpr const char* knownTagNames[] = {
        // ports
        "hfRms", "lfRms", "feedbackA", "feedbackB", "note", "velocity", "modWheel", "allParams",
        // message verbs
        "valin", "valout", "listin", "listout", "bangin", "bangout", "format", "mode", "sig", "setup", "monitor",
        "assign", "startupbang",
        // number boxes
        "number_obj-129", "number_obj-168", "number_obj-257", "number_obj-273", "number_obj-342", "number_obj-343",
        "number_obj-345", "number_obj-347", "number_obj-348", "number_obj-349", "number_obj-407", "number_obj-408",
        "number_obj-409", "number_obj-410",
        // number~ monitors
        "number~_obj-24", "number~_obj-25", "number~_obj-136", "number~_obj-167", "number~_obj-285",
        "number~_obj-371", "number~_obj-384", "number~_obj-388", "number~_obj-1089",
        // scope~ monitors
        "scope~_obj-37", "scope~_obj-94", "scope~_obj-105", "scope~_obj-133", "scope~_obj-173", "scope~_obj-244",
        "scope~_obj-255", "scope~_obj-256", "scope~_obj-287", "scope~_obj-310", "scope~_obj-311", "scope~_obj-312",
        "scope~_obj-313", "scope~_obj-375", "scope~_obj-734", "scope~_obj-777", "scope~_obj-832", "scope~_obj-1040",
        "scope~_obj-1090", "scope~_obj-1205", "scope~_obj-1325", "scope~_obj-1926",
        // buttons
        "button_obj-289", "button_obj-684", "button_obj-851", "button_obj-1027", "button_obj-1192",
        // message boxes and the start-up object
        "message_obj-1440", "message_obj-1557", "loadmess_obj-396",
    };
    static_assert (sizeof (knownTagNames) / sizeof (knownTagNames[0]) == 74, "the patch knows 74 tag texts");

    constexpr MessageInfo messagePorts[orvpatch::numMessagePorts] = {
        { "hfRms", MessageInfo::OUTPORT },    { "lfRms", MessageInfo::OUTPORT },
        { "feedbackA", MessageInfo::OUTPORT }, { "feedbackB", MessageInfo::OUTPORT },
        { "note", MessageInfo::OUTPORT },     { "velocity", MessageInfo::OUTPORT },
        { "modWheel", MessageInfo::OUTPORT }, { "allParams", MessageInfo::INPORT },
    };
} // namespace

orvpatch::orvpatch() = default;

orvpatch::~orvpatch()
{
    // Children first, in the order 09, 10, 11, 12.
    delete subpatcher_09;
    subpatcher_09 = nullptr;
    delete subpatcher_10;
    subpatcher_10 = nullptr;
    delete subpatcher_11;
    subpatcher_11 = nullptr;
    delete subpatcher_12;
    subpatcher_12 = nullptr;

    // Every block buffer the preparation allocated.
    for (double** buffer : { &phaseResetA, &phaseResetB, &phaseResetC, &phaseResetD, &transportTempoSignal,
                             &transportStateSignal, &zeroBuffer, &dummyBuffer })
    {
        if (*buffer != nullptr)
            currentPlatform->freeMemory (*buffer);
        *buffer = nullptr;
    }
    // Lists, data views and data references release themselves as members,
    // the references from 9 down to 0.
}

void orvpatch::setDefaultValues()
{
    parameterValues = { 100.0, 100.0, 100.0, 100.0, 7.0 };
    lastAnnouncedValues.fill (0.0);
    fluidFactor = 0.01;
    stressFactor = 0.028;
    bleedFactor = 0.014;
    fluidScaled = 0.0;
    fluidClipLow = 0.13;
    fluidClipHigh = 7.0;
    fluidClip2Low = 0.1;
    fluidClip2High = 3.0;
    fluidOperand_409 = fluidCoefficient_409 = fluidProduct_409 = 0.0;
    fluidOperand_407 = fluidCoefficient_407 = fluidProduct_407 = 0.0;
    fluidOperand_408 = fluidCoefficient_408 = fluidProduct_408 = 0.0;
    fluidOperand_12a = fluidCoefficient_12a = fluidProduct_12a = 0.0;
    fluidOperand_12b = fluidCoefficient_12b = fluidProduct_12b = 0.0;
    slide_01Target = 0.0;

    currentTime = 0.0;
    sampleOffset = 0;
    blockSize = 0;
    maxBlockSize = 0;
    sampleRate = 44100.0;
    samplePeriod = 2.267573696e-05;
    sampleCounter = 0;

    transportTempo = 120.0;
    transportState = 0;
    transportTempoChanged = false;
    transportStateChanged = false;
    transportBeatTimes.length = 0;
    transportBeatTimes.append (0.0);
    transportBeatTimes.append (0.0);
    transportTimeSignatures.length = 0;
    transportTimeSignatures.append (4.0);
    transportTimeSignatures.append (4.0);
    transportTimeSignatures.append (0.0);

    midiStatus = -1;
    midiFirstDataByte = -1;
    lastNoteNumber = 0.0;
    bendOffset = 0.0;
    bendRange = 12.0;
    velocityDivisor = 127.0;
    noteDivisor = 127.0;
    modWheelDivisor = 127.0;
    allSoundOffController = 120.0;
    modWheelController = 1.0;
    modWheelValue = 0.0;
    outputGainOffSegment = makeList2 (0.0, 5.0);
    outputGainOnSegment = makeList2 (1.0, 0.0);
    pitchClampLow = 20.0;
    pitchClampHigh = 88.0;

    for (int i = 0; i < numLinearRamps; ++i)
        linearRamps[static_cast<std::size_t> (i)] = LinearRamp (linearRampTable[i]);
    for (int i = 0; i < numCurveRamps; ++i)
        curveRamps[static_cast<std::size_t> (i)] = CurveRamp (curveRampTable[i]);
    for (int i = 0; i < numMessageToSignalBuffers; ++i)
        messageToSignals[static_cast<std::size_t> (i)] = MessageToSignalBuffer (0.0);
    for (int i = 0; i < numNumberMonitors; ++i)
        numberMonitors[static_cast<std::size_t> (i)] = NumberMonitor (numberMonitorTable[i]);
    for (int i = 0; i < numSnapshots; ++i)
        snapshots[static_cast<std::size_t> (i)] = Snapshot (snapshotTable[i]);
    snapshotLastSentValue.fill (0.0);
    for (int i = 0; i < numScopeMonitors; ++i)
        scopeMonitors[static_cast<std::size_t> (i)] = ScopeMonitor (scopeMonitorTable[i]);
    for (int i = 0; i < numDelayLines; ++i)
        delayLines[static_cast<std::size_t> (i)] = DelayLine (delayLineTable[i]);

    resetPhase_24 = resetPhase_25 = resetPhase_52 = resetPhase_53 = 0.0;

    for (int i = 0; i < numTriggers; ++i)
    {
        const TriggerRow& row = triggerTable[i];
        auto& pack = envelopePacks[static_cast<std::size_t> (i)];
        pack.hotValue = row.initialHotValue;
        pack.storedCount = row.storedCount;
        for (int k = 0; k < EnvelopePack::maxStored; ++k)
            pack.stored[static_cast<std::size_t> (k)] = row.initialStored[k];

        auto& trigger = triggerEnvelopes[static_cast<std::size_t> (i)];
        trigger.storedSegments.reserveValues (EnvelopePack::maxStored + 1, false);
        trigger.storedSegments.length = 0;
        for (double v : initialTriggerSegments)
            trigger.storedSegments.append (v);
        trigger.timeFactor = 1.1;
        trigger.timeFactorB = 0.5;
    }
    for (auto& restart : restartEnvelopes)
        for (std::size_t k = 0; k < restart.items.size(); ++k)
            restart.items[k] = initialRestartItems[k];
    restartHotValue_09 = 440.0;
    buttonStoredValue_1027 = 0.0;
    buttonStoredValue_1192 = 0.0;

    for (auto& box : numberBoxes)
        box = NumberBox {};
    for (auto& box : messageBoxes)
    {
        box.content.reserveValues (32, false);
        box.content.length = 0;
    }

    for (int i = 0; i < numMidiScales; ++i)
    {
        const ScaleRow& row = midiScaleTable[i];
        auto& object = midiScales[static_cast<std::size_t> (i)];
        object.scale = PowScale { row.inputLow, row.inputHigh, row.outputLow, row.outputHigh, row.exponent };
        object.inputList.reserveValues (8, false);
        object.outputList.reserveValues (8, false);
        object.inputList.length = 0;
        object.outputList.length = 0;
    }

    for (ProductLink* link : { &productLink_84, &productLink_86, &productLink_111, &productLink_70, &productLink_76,
                               &productLink_94, &productLink_102 })
        *link = ProductLink {};

    scaleAndClip_89obj = ScaleAndClip {};
    scaleAndClip_89obj.factor1 = 1.0; // mod-wheel factor
    scaleAndClip_89obj.factor2 = 1.0; // Stress side
    scaleAndClip_89obj.hasSecondFactor = true;
    scaleAndClip_89obj.clipLow = 20.0;
    scaleAndClip_89obj.clipHigh = 20000.0;

    scaleAndClip_105obj = ScaleAndClip {};
    scaleAndClip_105obj.factor1 = 0.0; // mod-wheel factor
    scaleAndClip_105obj.factor2 = 1.0; // Stress side
    scaleAndClip_105obj.hasSecondFactor = true;
    scaleAndClip_105obj.clipLow = 24.0;
    scaleAndClip_105obj.clipHigh = 3333.0;

    scaleAndClip_92obj = ScaleAndClip {};
    scaleAndClip_92obj.input = 1.0;   // the mod-wheel side
    scaleAndClip_92obj.factor1 = 0.0; // group 10's side
    scaleAndClip_92obj.clipLow = 0.9;
    scaleAndClip_92obj.clipHigh = 333.0;

    scaleAndClip_97obj = ScaleAndClip {};
    scaleAndClip_97obj.factor1 = 1.0; // Stress side
    scaleAndClip_97obj.clipLow = 30.0;
    scaleAndClip_97obj.clipHigh = 5000.0;
    scaleAndClip_97Factor = 0.0;
    scaleAndClip_97Product = 0.0;

    multiplyIntoList_15obj = MultiplyIntoList {};
    multiplyIntoList_15obj.factor = 1.0;
    multiplyIntoList_43obj = MultiplyIntoList {};
    multiplyIntoList_44obj = MultiplyIntoList {};
    multiplyIntoList_57obj = MultiplyIntoList {};
    velocityPitchLeft = 0.0;
    velocityPitchRight = 0.0;

    messageToSignalInput_39 = MessageToSignalInput {};
    messageToSignalInput_39.operation = MessageToSignalInput::Operation::multiply;
    messageToSignalInput_26a = MessageToSignalInput {};
    messageToSignalInput_26a.operation = MessageToSignalInput::Operation::multiply;
    messageToSignalInput_26a.output = 2.0; // both flanger LFOs start at 2 Hz
    messageToSignalInput_26b = MessageToSignalInput {};
    messageToSignalInput_26b.operation = MessageToSignalInput::Operation::multiply;
    messageToSignalInput_26b.output = 2.0;

    modWheelGain = modWheelGainB = modWheelGainC = modWheelGainD = 0.0;
    velocityGain = pitchGain = bendGainA = bendGainB = 0.0;
    velocityLevel = velocityLevelHalf = velocityFactor = 0.0;
    modWheelCutoffFactor = modWheelFactor = 0.0;

    setMorphPosition_10obj = MorphInput {};
    setMorphPosition_10obj.operation = MorphInput::Operation::clip;
    setMorphPosition_10obj.operand1 = 1.0;
    setMorphPosition_10obj.operand2 = 33.0;
    setMorphPosition_11obj = MorphInput {};
    setMorphPosition_12obj = MorphInput {};

    reportList.reserveValues (2 * ScopeMonitor::pointsPerList, false);
    scratchSegments.reserveValues (64, false);
    oneItemList.reserveValues (8, false);
    parsedMidi.reserveValues (8, false);
    controlPair.reserveValues (8, false);
    transportBeatTimes.reserveValues (64, true);
    transportTimeSignatures.reserveValues (64, true);

    setMappingDefaultValues();
}

void orvpatch::createSubpatchers()
{
    auto link = [this] (SubpatcherBase* child) {
        child->setEngineAndParent (getLinkedEngine(), static_cast<PatcherEventTarget*> (this));
        child->initialize();
        child->parameterOffset = subpatcherParameterOffset (child);
    };

    subpatcher_09 = new ORVSubpatcher_09();
    link (subpatcher_09);
    subpatcher_10 = new ORVSubpatcher_10();
    link (subpatcher_10);
    subpatcher_11 = new ORVSubpatcher_11();
    link (subpatcher_11);
    subpatcher_12 = new ORVSubpatcher_12();
    link (subpatcher_12);
}

Index orvpatch::subpatcherParameterOffset (const PatcherInterface* child) const
{
    const PatcherInterface* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    Index offset = numOwnParameters;
    for (const PatcherInterface* c : children)
    {
        if (c == nullptr)
            break;
        if (c == child)
            return offset;
        offset += c->getNumParameters();
    }
    return 0;
}

DataRef* orvpatch::getDataRefAt (Index index)
{
    if (index < 0 || index >= numDataRefs)
        return nullptr;
    return &dataRefs[static_cast<std::size_t> (index)];
}

MessageInfo orvpatch::getMessagePortInfo (Index index) const
{
    if (index < 0 || index >= numMessagePorts)
        return MessageInfo {};
    return messagePorts[index];
}

const char* orvpatch::tagToName (MessageTag tag) const
{
    if (tag == 0)
        return "";
    for (const char* name : knownTagNames)
        if (TAG (name) == tag)
            return name;
    const PatcherInterface* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (const PatcherInterface* child : children)
        if (child != nullptr)
            if (const char* name = child->tagToName (tag))
                return name;
    return "";
}

void orvpatch::processDataViewUpdate (Index dataRefIndex, MillisecondTime time)
{
    setCurrentTime (time);

    // Renewed in place: this runs on the audio thread, in the block after a preparation.
    auto rebind = [this] (DataViewRef<double, Float64Buffer>& view, Index refIndex) {
        view.remake (&dataRefs[static_cast<std::size_t> (refIndex)]);
    };

    if (dataRefIndex == 0)
    {
        for (auto& view : sineViews)
            rebind (view, 0);
    }
    else if (dataRefIndex >= 1 && dataRefIndex <= 8)
    {
        auto& view = delayViews[static_cast<std::size_t> (dataRefIndex - 1)];
        rebind (view, dataRefIndex);
        delayLines[static_cast<std::size_t> (dataRefIndex - 1)].rebindRing (view->data, view->size);
    }
    else if (dataRefIndex == 9)
    {
        for (auto& view : mtofViews)
            rebind (view, 9);
    }

    SubpatcherBase* children[] = { subpatcher_09, subpatcher_10, subpatcher_11, subpatcher_12 };
    for (SubpatcherBase* child : children)
        if (child != nullptr)
            child->processDataViewUpdate (dataRefIndex, time);
}

void orvpatch::reportParameterValue (ParameterIndex index, bool ignoreValue)
{
    if (EngineInterface* engine = getLinkedEngine())
        engine->notifyParameterValueChanged (index, ignoreValue ? 0.0 : getParameterValue (index), ignoreValue);
}

void orvpatch::scheduleClockEventWithValue (int32_t clockId, double time, double value)
{
    if (EngineInterface* engine = getLinkedEngine())
        engine->scheduleClockEventWithValue (this, clockId, time, value);
}

void orvpatch::sendListMessage (uint32_t tag, uint32_t objectId, const double* items, size_t count, double time)
{
    EngineInterface* engine = getLinkedEngine();
    if (engine == nullptr)
        return;
    reportList.length = 0;
    reportList.reserveValues (count, false);
    for (size_t i = 0; i < count; ++i)
        reportList.append (items[i]);
    engine->sendListMessage (tag, objectId, reportList, time);
}

// --- the factory ----------------------------------------------------------------------------------

PatcherInterface* newOrvpatchPatcher()
{
    return new orvpatch();
}

PatcherCreationFunction orvpatchFactoryEntry (PlatformInterface* platform)
{
    if (platform != nullptr)
        currentPlatform = platform;
    return &newOrvpatchPatcher;
}

} // namespace ORV
