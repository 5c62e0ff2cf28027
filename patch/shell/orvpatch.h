#pragma once
// The sound patch: one heap object that the engine installs and drives through
// the patcher interfaces. Every object of the patch keeps its state as members
// of this class; the families are small types (patch/graph, patch/mapping,
// ControlObjects.h) and their instances are members here.
//
// The class is split by concern over several .cpp files:
//   orvpatch.cpp           construction, defaults, children, teardown, ports, tags, data references
//   orvpatch_params.cpp    parameters, presets and the five setters
//   orvpatch_startup.cpp   initialize, object set-up, data buffers, start-up actions
//   orvpatch_midi.cpp      MIDI parsing and the note, controller and pitch-bend actions
//   orvpatch_controls.cpp  envelopes, buttons, number and message boxes, the MIDI chains
//   orvpatch_messages.cpp  number, list and bang messages, clock events
//   orvpatch_time.cpp      time keeping and transport
//   orvpatch_prepare.cpp   preparation for processing
//   orvpatch_process.cpp   the block's entry and exit
//   orvpatch_signalorder.cpp  the block's fixed signal order
//   patch/mapping/*.cpp    the "allParams" distributor and the group chains
#include "engine/DataRef.h"
#include "engine/EngineInterface.h"
#include "engine/List.h"
#include "engine/PatcherInterface.h"
#include "engine/Tag.h"
#include "patch/graph/CurveRamp.h"
#include "patch/graph/DelayLine.h"
#include "patch/graph/Filters.h"
#include "patch/graph/GraphTypes.h"
#include "patch/graph/Limiter.h"
#include "patch/graph/LinearRamp.h"
#include "patch/graph/MessageToSignalBuffer.h"
#include "patch/graph/Monitors.h"
#include "patch/graph/OscillatorSubpatch.h"
#include "patch/graph/Resonator.h"
#include "patch/graph/SignalOperators.h"
#include "patch/graph/SineOscillator.h"
#include "patch/graph/SlideAndPhasor.h"
#include "patch/mapping/MappingFamilies.h"
#include "patch/shell/ControlObjects.h"
#include "patch/shell/PatchHelpers.h"
#include "patch/shell/SignalOrder.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace ORV
{

class orvpatch : public PatcherInterfaceImpl, public GraphEvents
{
public:
    class SubpatcherBase;
    class ORVSubpatcher_09;
    class OscillatorSubpatcher;
    class ORVSubpatcher_10;
    class ORVSubpatcher_11;
    class ORVSubpatcher_12;

    static constexpr ParameterIndex numOwnParameters = 5;
    enum ParameterIndexName : int { paramFluid = 0, paramStress, paramBleed, paramSpike, paramBend };

    static constexpr int numDataRefs = 10;
    static constexpr int numMessagePorts = 8;

    orvpatch();
    ~orvpatch() override;
    orvpatch (const orvpatch&) = delete;
    orvpatch& operator= (const orvpatch&) = delete;

    // --- ParameterInterface -----------------------------------------------------------------
    ParameterIndex getNumParameters() const override;
    const char* getParameterName (ParameterIndex index) const override;
    const char* getParameterId (ParameterIndex index) const override;
    void getParameterInfo (ParameterIndex index, ParameterInfo* info) const override;
    double getParameterValue (ParameterIndex index) const override;
    void setParameterValue (ParameterIndex index, double value, MillisecondTime time) override;
    void setNormalizedParameterValue (ParameterIndex index, double normalizedValue, MillisecondTime time) override;
    double convertToNormalizedParameterValue (ParameterIndex index, double value) const override;
    double convertFromNormalizedParameterValue (ParameterIndex index, double normalizedValue) const override;
    double constrainParameterValue (ParameterIndex index, double value) const override;

    // --- BaseInterface, ProcessInterface ------------------------------------------------------
    void initialize() override;
    Index getNumMidiInputPorts() const override { return 1; }
    Index getNumMidiOutputPorts() const override { return 0; }
    Index getNumInputChannels() const override { return 0; }
    Index getNumOutputChannels() const override { return 2; }
    void prepareToProcess (double sampleRate, Index maxBlockSize, bool force) override;
    void process (const SampleValue* const* inputs, Index numInputs, SampleValue* const* outputs, Index numOutputs,
                  Index frameCount) override;

    // --- PatcherInterface ------------------------------------------------------------------------
    void fillPreset (PatcherStateInterface& preset) override;
    void applyPreset (MillisecondTime time, PatcherStateInterface& preset) override;
    Index getDataRefCount() const override { return numDataRefs; }
    DataRef* getDataRefAt (Index index) override;
    const char* tagToName (MessageTag tag) const override;
    Index getMessagePortCount() const override { return numMessagePorts; }
    MessageInfo getMessagePortInfo (Index index) const override;
    Index getPreparedBlockSize() const override { return maxBlockSize; }
    double getPreparedSampleRate() const override { return sampleRate; }
    void reportParameterValue (ParameterIndex index, bool ignoreValue) override;

    // --- PatcherEventTarget ---------------------------------------------------------------------
    void processMidiEvent (MillisecondTime time, std::int32_t port, const std::uint8_t* data, Index length) override;
    void processClockEvent (MillisecondTime time, ClockId index, bool hasValue, double value) override;
    void processTargetValueEvent (TargetValueOwner* object, std::uint64_t index, double value,
                                  MillisecondTime time) override;
    void processDataViewUpdate (Index dataRefIndex, MillisecondTime time) override;
    void processNumberMessage (MessageTag tag, MessageTag objectId, MillisecondTime time, double number) override;
    void processListMessage (MessageTag tag, MessageTag objectId, MillisecondTime time, const list& payload) override;
    void processBangMessage (MessageTag tag, MessageTag objectId, MillisecondTime time) override;
    void processTempoEvent (MillisecondTime time, double tempo) override;
    void processTransportEvent (MillisecondTime time, std::int32_t state) override;
    void processBeatTimeEvent (MillisecondTime time, double beatTime) override;
    void processTimeSignatureEvent (MillisecondTime time, std::int32_t numerator, std::int32_t denominator) override;

    // --- GraphEvents: what the signal objects report back ---------------------------------------
    void scheduleClockEventWithValue (int32_t clockId, double time, double value) override;
    void sendListMessage (uint32_t tag, uint32_t objectId, const double* items, size_t count, double time) override;

    // --- lifecycle (orvpatch.cpp, orvpatch_startup.cpp) -------------------------------------------
    void setDefaultValues();
    void createSubpatchers();
    Index subpatcherParameterOffset (const PatcherInterface* child) const;
    void setupObjects();
    void prepareDataBuffers();
    void runStartupActions();

    // --- parameters (orvpatch_params.cpp) -----------------------------------------------------------
    void setFluid (double value);
    void setStress (double value);
    void setBleed (double value);
    void setSpike (double value);
    void setBend (double value);
    // The mapping's side of the Fluid multipliers: a new coefficient recomputes
    // the product with the operand the Fluid chain stored and passes it on.
    void setFluidCoefficient_409 (double coefficient);
    void setFluidCoefficient_407 (double coefficient);
    void setFluidCoefficient_408 (double coefficient);
    void setFluidCoefficient_12a (double coefficient);
    void setFluidCoefficient_12b (double coefficient);

    // --- time (orvpatch_time.cpp) ----------------------------------------------------------------------
    void setCurrentTime (MillisecondTime time);
    std::uint64_t transportSampleIndex (MillisecondTime time) const;
    double transportBeatTimeAt (MillisecondTime time) const;
    void transportTimeSignatureAt (MillisecondTime time, double& numerator, double& denominator) const;
    double transportTempoAt (MillisecondTime time) const;
    double transportStateAt (MillisecondTime time) const;
    void advanceTransport();
    GraphTime graphTime() const;

    // --- MIDI (orvpatch_midi.cpp) ------------------------------------------------------------------------
    // One step of the parser; the result stays valid until the next byte.
    const list& parseMidiByte (double byte);
    const list& parsed (std::initializer_list<double> items);
    void midiByteIn (double byte);
    void noteOnFanOut (double velocity);
    void sendNoteOut (double note);
    void controlChangeIn (const list& values);
    void setModWheel (double value);

    // --- control objects and MIDI chains (orvpatch_controls.cpp) -------------------------------------
    void triggerCurveEnvelope (int trigger);
    void runEnvelopePack (int trigger, double hotValue);
    void restartCurveEnvelope (int restart, const double* hotValue);
    void buttonBang (int button);
    void numberSetValue (int box, double value);
    void numberSetFormat (int box, double format);
    void messageBoxOutput (int box, const list& content);
    void messageBoxOutput (int box, double value);
    // The instances under their own names.
    void numberSetValue_343 (double value) { numberSetValue (number_343, value); }
    void numberSetValue_342 (double value) { numberSetValue (number_342, value); }
    void numberSetValue_273 (double value) { numberSetValue (number_273, value); }
    void numberSetValue_407 (double value) { numberSetValue (number_407, value); }
    void numberSetValue_408 (double value) { numberSetValue (number_408, value); }
    void numberSetValue_409 (double value) { numberSetValue (number_409, value); }
    void numberSetValue_168 (double value) { numberSetValue (number_168, value); }
    void numberSetValue_257 (double value) { numberSetValue (number_257, value); }
    void numberSetValue_347 (double value) { numberSetValue (number_347, value); }
    void numberSetValue_349 (double value) { numberSetValue (number_349, value); }
    void numberSetValue_345 (double value) { numberSetValue (number_345, value); }
    void numberSetValue_348 (double value) { numberSetValue (number_348, value); }
    void numberSetValue_410 (double value) { numberSetValue (number_410, value); }
    void numberSetValue_129 (double value) { numberSetValue (number_129, value); }
    void triggerCurveEnvelope_01() { triggerCurveEnvelope (trigger_01); }
    void triggerCurveEnvelope_03() { triggerCurveEnvelope (trigger_03); }
    void triggerCurveEnvelope_06() { triggerCurveEnvelope (trigger_06); }
    void triggerCurveEnvelope_07() { triggerCurveEnvelope (trigger_07); }
    void triggerCurveEnvelope_08() { triggerCurveEnvelope (trigger_08); }
    void triggerCurveEnvelope_11() { triggerCurveEnvelope (trigger_11); }
    void triggerCurveEnvelope_12() { triggerCurveEnvelope (trigger_12); }
    void restartCurveEnvelope_02() { restartCurveEnvelope (restart_02, nullptr); }
    void restartCurveEnvelope_10() { restartCurveEnvelope (restart_10, nullptr); }
    void restartCurveEnvelope_13() { restartCurveEnvelope (restart_13, nullptr); }
    void restartCurveEnvelope_04 (double hotValue) { restartCurveEnvelope (restart_04, &hotValue); }
    void restartCurveEnvelope_05 (double hotValue) { restartCurveEnvelope (restart_05, &hotValue); }
    void restartCurveEnvelope_09 (double hotValue) { restartCurveEnvelope (restart_09, &hotValue); }
    void messageBoxListIn_1557 (const list& content) { messageBoxOutput (message_1557, content); }
    void messageBoxListIn_1440 (const list& content) { messageBoxOutput (message_1440, content); }
    void loadmessStartup();
    void velocityFanOut (double velocity);
    void pitchChain (const list& clampedNote);
    void pitchBendChain (const list& offset);
    void modWheelChain (double value);
    void messageToSignalSetValue_39 (double value);
    void messageToSignalSetValue_26a (double value);
    void messageToSignalSetValue_26b (double value);
    void multiplyIntoList_15 (double value);
    void multiplyIntoList_43 (double value);
    void multiplyIntoList_44 (double value);
    void multiplyIntoList_57 (double value);
    void multiplyIntoList_velocityPitch();
    void scaleAndClip_89 (double value);
    void scaleAndClip_105 (double value);
    void scaleAndClip_92 (double value);
    void writePhaseReset (double* resetBuffer, double phase);
    void setOneItem (double value); // oneItemList = [value]

    // Segment inputs of the ramps, at the current time.
    void linearRampSetSegments (int ramp, const list& segments);
    void curveRampSetSegments (int ramp, const list& segments);
    void bleedRampSetSegments (const list& segments) { linearRampSetSegments (16, segments); }

    // Instances by their 1-based numbers, as the tables name them.
    LinearRamp& linearRamp (int n) { return linearRamps[static_cast<std::size_t> (n - 1)]; }
    CurveRamp& curveRamp (int n) { return curveRamps[static_cast<std::size_t> (n - 1)]; }
    MessageToSignalBuffer& messageToSignal (int n) { return messageToSignals[static_cast<std::size_t> (n - 1)]; }
    NumberMonitor& numberMonitor (int n) { return numberMonitors[static_cast<std::size_t> (n - 1)]; }
    Snapshot& snapshot (int n) { return snapshots[static_cast<std::size_t> (n - 1)]; }
    // The note signal is the buffer that messageToSignal_32 reads.
    MessageToSignalBuffer& noteSignal() { return messageToSignal (32); }

    // --- the mapping's entry points that the shell calls (patch/mapping) ---------------------------
    void setMappingDefaultValues(); // called last by setDefaultValues
    void applyStress (double p);
    void powScaleInput_43 (const list& values);
    void powScaleInput_44 (const list& values);

    // ================================================================================================
    // Members. Defaults are given by setDefaultValues() inside initialize().
    // ================================================================================================

    // Children, in the order 09, 10, 11, 12.
    ORVSubpatcher_09* subpatcher_09 = nullptr;
    ORVSubpatcher_10* subpatcher_10 = nullptr;
    ORVSubpatcher_11* subpatcher_11 = nullptr;
    ORVSubpatcher_12* subpatcher_12 = nullptr;

    // Parameters: values, the value last announced as a preset change, and the
    // members of the setters' chains.
    std::array<double, numOwnParameters> parameterValues {};
    std::array<double, numOwnParameters> lastAnnouncedValues {};
    double fluidFactor = 0.0;
    double stressFactor = 0.0;
    double bleedFactor = 0.0;
    double fluidScaled = 0.0;
    double fluidClipLow = 0.0, fluidClipHigh = 0.0;   // first clip of the Fluid chain
    double fluidClip2Low = 0.0, fluidClip2High = 0.0; // second clip
    // The five Fluid multipliers: left operand (set by the Fluid chain), right
    // operand (the coefficient, set by the mapping) and product.
    double fluidOperand_409 = 0.0, fluidCoefficient_409 = 0.0, fluidProduct_409 = 0.0;
    double fluidOperand_407 = 0.0, fluidCoefficient_407 = 0.0, fluidProduct_407 = 0.0;
    double fluidOperand_408 = 0.0, fluidCoefficient_408 = 0.0, fluidProduct_408 = 0.0;
    double fluidOperand_12a = 0.0, fluidCoefficient_12a = 0.0, fluidProduct_12a = 0.0;
    double fluidOperand_12b = 0.0, fluidCoefficient_12b = 0.0, fluidProduct_12b = 0.0;
    double slide_01Target = 0.0; // the Spike value the block processing smooths

    // Time keeping.
    MillisecondTime currentTime = 0.0;
    std::int64_t sampleOffset = 0;
    std::int64_t blockSize = 0;
    Index maxBlockSize = 0; // the prepared block size
    double sampleRate = 44100.0;
    double samplePeriod = 2.267573696e-05;
    std::int64_t sampleCounter = 0;
    bool buffersAllocated = false;

    // Transport.
    double transportTempo = 120.0;
    std::int32_t transportState = 0;
    double* transportTempoSignal = nullptr;
    double* transportStateSignal = nullptr;
    bool transportTempoChanged = false;
    bool transportStateChanged = false;
    list transportBeatTimes;      // pairs (beats, time in ms)
    list transportTimeSignatures; // triples (numerator, denominator, time in ms)

    // MIDI.
    std::int32_t midiStatus = -1;
    std::int32_t midiFirstDataByte = -1;
    double lastNoteNumber = 0.0;
    double bendOffset = 0.0;
    double bendRange = 12.0;
    double velocityDivisor = 127.0;
    double noteDivisor = 127.0;
    double modWheelDivisor = 127.0;
    double allSoundOffController = 120.0;
    double modWheelController = 1.0;
    double modWheelValue = 0.0;
    list outputGainOffSegment;
    list outputGainOnSegment;
    double pitchClampLow = 20.0;
    double pitchClampHigh = 88.0;

    // Signal objects driven from the control side.
    std::array<LinearRamp, numLinearRamps> linearRamps;
    std::array<CurveRamp, numCurveRamps> curveRamps;
    std::array<MessageToSignalBuffer, numMessageToSignalBuffers> messageToSignals;
    std::array<NumberMonitor, numNumberMonitors> numberMonitors;
    std::array<Snapshot, numSnapshots> snapshots;
    std::array<double, numSnapshots> snapshotLastSentValue {};
    std::array<ScopeMonitor, numScopeMonitors> scopeMonitors;
    std::array<DelayLine, numDelayLines> delayLines; // set up at initialisation, sized by the preparation

    // Phase-reset inputs of the four phasors (-1: no reset at that sample).
    double* phaseResetA = nullptr;
    double* phaseResetB = nullptr;
    double* phaseResetC = nullptr;
    double* phaseResetD = nullptr;
    double* zeroBuffer = nullptr;
    double* dummyBuffer = nullptr;

    // Reset phases stored by the mapping (list positions 24, 25, 52, 53).
    double resetPhase_24 = 0.0; // phasor_01 at every note-on
    double resetPhase_25 = 0.0; // phasorTick_03 at every note-on
    double resetPhase_52 = 0.0; // phasorTick_01 through "button_obj-851"
    double resetPhase_53 = 0.0; // phasorTick_02 through "button_obj-851"

    // Envelope objects.
    std::array<EnvelopePack, numTriggers> envelopePacks;
    std::array<TriggerCurveEnvelope, numTriggers> triggerEnvelopes;
    std::array<RestartCurveEnvelope, numRestarts> restartEnvelopes;
    double restartHotValue_09 = 0.0;   // first target of restartCurveEnvelope_09 (group 13)
    double buttonStoredValue_1027 = 0.0; // restart value "button_obj-1027" passes (group 12)
    double buttonStoredValue_1192 = 0.0; // restart value "button_obj-1192" passes (group 16)

    // Number boxes, message boxes.
    std::array<NumberBox, numNumberBoxes> numberBoxes;
    std::array<MessageBox, numMessageBoxes> messageBoxes;

    // Scale objects of the MIDI chains.
    std::array<ScaleObject, numMidiScales> midiScales;

    // Product links into envelope items: the left operand comes from the
    // mapping (list position), the right one from the mod-wheel chain.
    ProductLink productLink_84;  // item 1 of restartCurveEnvelope_02
    ProductLink productLink_86;  // item 3 of restartCurveEnvelope_02
    ProductLink productLink_111; // item 3 of restartCurveEnvelope_05
    ProductLink productLink_70;  // stored item 3 of envelopePack_03
    ProductLink productLink_76;  // stored item 4 of envelopePack_08
    ProductLink productLink_94;  // item 3 of restartCurveEnvelope_10
    ProductLink productLink_102; // item 3 of restartCurveEnvelope_13

    // Multiply-and-clip objects the mod-wheel chain reruns.
    ScaleAndClip scaleAndClip_89obj;  // into item 7 of restartCurveEnvelope_02
    ScaleAndClip scaleAndClip_105obj; // into item 7 of restartCurveEnvelope_13
    ScaleAndClip scaleAndClip_92obj;  // into item 1 of restartCurveEnvelope_10
    ScaleAndClip scaleAndClip_97obj;  // its output times scaleAndClip_97Factor into item 7 of restartCurveEnvelope_10
    double scaleAndClip_97Factor = 0.0;
    double scaleAndClip_97Product = 0.0;

    // Multiply-into-list objects.
    MultiplyIntoList multiplyIntoList_15obj; // into linearRamp_14
    MultiplyIntoList multiplyIntoList_43obj; // into the scale object of position 43
    MultiplyIntoList multiplyIntoList_44obj; // into the scale object of position 44
    MultiplyIntoList multiplyIntoList_57obj; // into linearRamp_39
    double velocityPitchLeft = 0.0;          // multiplyIntoList_velocityPitch: velocity amplitude x 0.7
    double velocityPitchRight = 0.0;         // and the pitch factor, into linearRamp_24

    // Message-to-signal inputs with a factor the MIDI chains write.
    MessageToSignalInput messageToSignalInput_39;  // into messageToSignal_17
    MessageToSignalInput messageToSignalInput_26a; // into messageToSignal_05
    MessageToSignalInput messageToSignalInput_26b; // into messageToSignal_19

    // Signal gains the block processing reads as scalar factors.
    double modWheelGain = 0.0;
    double modWheelGainB = 0.0;
    double modWheelGainC = 0.0;
    double modWheelGainD = 0.0;
    double velocityGain = 0.0;
    double pitchGain = 0.0;
    double bendGainA = 0.0;
    double bendGainB = 0.0;

    // Factors that the MIDI chains store for the mapping's element operations,
    // used the next time those run (0 until the first note or mod-wheel value).
    double velocityLevel = 0.0;        // positions 31, 32, 33, 44, 48 (powScaleInput_velocity2)
    double velocityLevelHalf = 0.0;    // position 49: velocityLevel x 0.5 + 0.5
    double velocityFactor = 0.0;       // positions 45, 60 and sine 1's phase (powScaleInput_velocity3)
    double modWheelCutoffFactor = 0.0; // positions 24 and 107: mod wheel x 0.007 + 0.3
    double modWheelFactor = 0.0;       // positions 4 and 108 (powScaleInput_modWheel3)

    // Morph inputs of the oscillator subpatchers; the velocity chain writes the
    // factors of 11 and 12.
    MorphInput setMorphPosition_10obj;
    MorphInput setMorphPosition_11obj;
    MorphInput setMorphPosition_12obj;

    // Data references and their views.
    std::array<DataRef, numDataRefs> dataRefs;
    std::array<DataViewRef<double, Float64Buffer>, 2> sineViews;
    std::array<DataViewRef<double, Float64Buffer>, 8> delayViews;
    std::array<DataViewRef<double, Float64Buffer>, 3> mtofViews;

    // Start-up parameter order (used once by runStartupActions).
    listbase<std::int64_t> parameterInitKeys;
    listbase<std::int64_t> parameterInitIndices;

    // Working lists with room reserved at initialisation, so that events and
    // blocks reuse them instead of allocating.
    list reportList;
    list scratchSegments;
    list oneItemList;
    list parsedMidi;
    list controlPair;

    // ---- parameter mapping ----
    // Members only the mapping needs go below this line.
    // The unpack functions: each hands its group's elements, last to first, to
    // their element operations (patch/mapping/orvpatch_mapping.cpp).
    void unpackGroup_01 (const list& values);
    void unpackGroup_02 (const list& values);
    void unpackGroup_03 (const list& values);
    void unpackGroup_04 (const list& values);
    void unpackGroup_05 (const list& values);
    void unpackGroup_06 (const list& values);
    void unpackGroup_07 (const list& values);
    void unpackGroup_08 (const list& values);
    void unpackGroup_09 (const list& values);
    void unpackGroup_10 (const list& values);
    void unpackGroup_11 (const list& values);
    void unpackGroup_12 (const list& values);
    void unpackGroup_13 (const list& values);
    void unpackGroup_14 (const list& values);
    void unpackGroup_15 (const list& values);
    void unpackGroup_16 (const list& values);
    void unpackGroup_17 (const list& values);
    void unpackGroup_18 (const list& values);
    void unpackGroup_19 (const list& values);
    // Group number 1..19.
    void unpackGroup (int group, const list& values);
    // One element: list position and its value.
    void runElement (int position, double value);
    void scaleAndClip_97 (double value);

    // The parent keeps the last list of every group (written by the packs).
    std::array<list, 19> groupLists;
    // The one-element list an element hands to a ramp, and the morph list.
    list elementList;
    list morphScratch;
    // Each list position's scale object (or operator): last input, last result.
    std::array<double, 182> elementInput {};
    std::array<double, 182> elementOutput {};

    // Scalar inlets of the block processing's operator steps that the mapping
    // writes, named by their step; the block processing reads them.
    double signalOperator11Low_134 = 0.0;   // start of the output saturators' drive envelope (position 31)
    double signalOperator11High_134 = 0.0;  // its end (position 32)
    double signalOperator13Time_218 = 0.0;  // fall time of pitch glide C, ms (position 24)
    double signalScaleFactor_267 = 2.0;     // key-tracked cutoff scaling (position 50)

    // Products with a Stress operand: the group side (F, 0 until its list
    // position delivers) and the Stress side (1 until Stress runs).
    struct StressProduct
    {
        double groupOperand = 0.0;
        double stressOperand = 1.0;
        double product = 0.0;
        double recompute() noexcept { return product = groupOperand * stressOperand; }
    };
    StressProduct stressProduct_95, stressProduct_100, stressProduct_112, stressProduct_115,
        stressProduct_121, stressProduct_124;
    ScaleAndClip scaleAndClip_87obj;  // into item 4 of restartCurveEnvelope_02
    ScaleAndClip scaleAndClip_103obj; // into item 4 of restartCurveEnvelope_13

    // Test seam: when set, every element operation reports its list position
    // and value before it runs. Null in normal use.
    void (*elementTrace) (void* context, int position, double value) = nullptr;
    void* elementTraceContext = nullptr;

    // ---- signal graph ----
    // Members only the block's signal order (orvpatch_signalorder.cpp) and its
    // preparation (orvpatch_prepare.cpp, which defines prepareToProcess()) need.

    // The block (orvpatch_signalorder.cpp): the host's block, cut into chunks
    // of at most maxBlockSize samples, each with entry, the fixed signal order
    // and exit; silence before the first preparation. process() calls it.
    void processHostBlock (double* output1, double* output2, std::int64_t n);
    void processBlockChunk (double* output1, double* output2, std::int64_t n, MillisecondTime startTime);
    void runSignalOrder (double* output1, double* output2, std::int64_t n);
    void processSubpatcher_09 (std::int64_t n);
    void processSubpatcher_10 (const double* a, const double* b, double* out1, double* out2, std::int64_t n);
    void processSubpatcher_11 (const double* a, const double* b, const double* c, double* out, std::int64_t n);
    void processSubpatcher_12 (const double* a, const double* b, double* out, std::int64_t n);
    // The phasors and morph weights of subpatchers 10, 11 and 12 in one loop, at their frequency inputs.
    void runOscillatorRecursions (const double* tenth, const double* eleventh, const double* twelfth, std::int64_t n);
    // A block store's writer: infinities and NaNs are stored as 0 so that they
    // cannot circle through a feedback path block after block.
    void storeFinite (SignalStore& store, const double* in, std::int64_t n);

    // Preparation steps (orvpatch_prepare.cpp).
    void resizeBlockBuffers (std::int64_t newMaxBlockSize);
    // Reads the state and block buffers every block uses, so that the first
    // block after preparing finds them in the caches (changes nothing).
    void warmBlockMemory() const;
    void runObjectSetup (int setupIndex, bool forceSetup);
    void sizeDelayLine (int line);

    // Instances by their 1-based numbers, as the signal order names them.
    OnePoleLowpass& onePoleLowpass (int n) { return onePoleLowpasses[static_cast<std::size_t> (n - 1)]; }
    FixedOnePoleLowpass& fixedOnePoleLowpass (int n) { return fixedOnePoleLowpasses[static_cast<std::size_t> (n - 1)]; }
    Resonator& resonator (int n) { return resonators[static_cast<std::size_t> (n - 1)]; }
    DelayLine& delayLine (int n) { return delayLines[static_cast<std::size_t> (n - 1)]; }
    Slide& slide (int n) { return slides[static_cast<std::size_t> (n - 1)]; }
    Phasor& phasorTick (int n) { return phasorTicks[static_cast<std::size_t> (n - 1)]; }
    SineOscillator& sineOscillator (int n) { return sineOscillators[static_cast<std::size_t> (n - 1)]; }
    Mtof& mtof (int n) { return mtofs[static_cast<std::size_t> (n - 1)]; }
    Limiter& limiter (int n) { return limiters[static_cast<std::size_t> (n - 1)]; }
    ScopeMonitor& scopeMonitor (int n) { return scopeMonitors[static_cast<std::size_t> (n - 1)]; }
    // Store k (1..7) of the table in SignalOperators.h: its writer and reader.
    SignalStore& blockStore (int k) { return blockStores[static_cast<std::size_t> (k - 1)]; }

    std::array<OnePoleLowpass, numOnePoleLowpasses> onePoleLowpasses {};
    std::array<FixedOnePoleLowpass, numFixedOnePoleLowpasses> fixedOnePoleLowpasses = makeFixedOnePoleLowpasses();
    std::array<Resonator, numResonators> resonators {};
    std::array<Slide, numSlides> slides {};
    std::array<Phasor, 3> phasorTicks {}; // phasorTick_01 .. _03, stepped inline
    Phasor phasor_01;
    std::array<SineOscillator, numTopLevelSineOscillators> sineOscillators {};
    std::array<Mtof, numMtofs> mtofs {};
    std::array<Limiter, numLimiters> limiters {};
    std::array<SignalStore, numSignalStores> blockStores {};

    // The signal pool.
    std::array<SignalBlock, numSignalPoolBuffers> signalPool {};
    // The curve ramps' outputs: all fourteen are computed together before the
    // first of their steps, so each keeps a block of its own until its last reader.
    std::array<SignalBlock, numCurveRamps> curveRampBlocks {};
    // Their memory: each set of blocks in one allocation.
    SignalBlockSet signalBlocks { signalPool.data(), numSignalPoolBuffers };
    SignalBlockSet curveRampBlockSet { curveRampBlocks.data(), numCurveRamps };
    // Whether each object with a rate-dependent set-up has had it (set-up order).
    std::array<bool, numSignalGraphSetups> objectSetupDone {};

    // Scalar inlets of operator steps, named by their step, that the mapping
    // writes and the signal order reads (the others are declared with the
    // mapping's members above or are the MIDI chains' signal gains).
    double signalScaleFactor_121 = 0.0; // note-on envelope into the fixed 531 Hz low-pass (position 14)
    double signalScaleFactor_208 = 8.0; // gain of the second mtof frequency, weight-0 side (position 161)
    double signalScaleFactor_209 = 8.0; // the same, weight-1 side (position 162)
    double signalScaleFactor_224 = 0.125; // third mtof frequency into the delay-time cutoff (position 165)
    double signalOperator13Time_149 = 0.0; // rise time of pitch glide A, ms (position 91)
    double signalOperator13Time_153 = 0.0; // fall time of pitch glide A, ms (position 99)
    double signalOperator13Time_156 = 0.0; // rise time of pitch glide B, ms (position 107)
    double signalOperator13Time_158 = 0.0; // fall time of pitch glide B, ms (position 134)
    double signalOperator13Time_201 = 0.0; // rise time of pitch glide C, ms (position 133)
    double signalOperator11Low_183 = 0.0;  // stereo-width map, start (positions 159, 66)
    double signalOperator11High_183 = 0.0; // stereo-width map, end (position 160 x 0.8)
    double signalOperator16Value_194 = 0.0; // start of the first resonator's Q crossfade (position 62)
};

class PlatformInterface;

// The patch factory: a new, not yet initialised patch.
PatcherInterface* newOrvpatchPatcher();
// Makes `platform` the platform of the whole runtime (a null one is ignored)
// and returns the factory above.
PatcherCreationFunction orvpatchFactoryEntry (PlatformInterface* platform);

} // namespace ORV
