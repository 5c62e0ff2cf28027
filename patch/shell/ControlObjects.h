#pragma once
// The message-rate control objects of the patch that turn notes, velocity,
// pitch, pitch bend and the mod wheel into envelope restarts and control
// values. Each family is one small type; the patch holds the instances and the
// tables below give each instance its constants, one row per instance.
#include "engine/List.h"
#include "engine/Tag.h"
#include "patch/mapping/MappingFamilies.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace ORV
{

// A copy of a (target, time, curve) list with every time multiplied by the
// factor. A list whose length is not a multiple of three reads its missing
// items as 0 (with the one-time out-of-range report).
list scaleSegmentTimes (const list& segments, double factor);
// The same into `out`, reusing its storage.
void scaleSegmentTimesInto (const list& segments, double factor, list& out);

// --- envelope pack ----------------------------------------------------------------
// A hot value and a fixed number of stored values; its output list becomes the
// stored segment list of one triggered envelope.
struct EnvelopePack
{
    static constexpr int maxStored = 11;

    double hotValue = 0.0;
    std::array<double, maxStored> stored {};
    int storedCount = 5;

    // Stores the hot value and writes [hot, stored...] into `destination`.
    void run (double hot, list& destination);
};

// --- triggered envelope --------------------------------------------------------------
// Restarts a curve ramp from its stored segment list, times scaled by its time
// factor. The instance of envelope 12 drives a second ramp with its own factor.
struct TriggerCurveEnvelope
{
    list storedSegments;
    double timeFactor = 1.1;
    double timeFactorB = 0.5; // second ramp only
};

// --- restart envelope -----------------------------------------------------------------
// Nine stored values forming three (target, time, curve) segments.
struct RestartCurveEnvelope
{
    std::array<double, 9> items {};

    // The list to hand to the ramp: the items, item 0 replaced by `hot` when given.
    void buildList (list& out, const double* hot) const;
};

// --- product link -------------------------------------------------------------------------
// A destination that holds left x right and is rewritten whenever either side
// stores a new operand. The caller passes the destination.
struct ProductLink
{
    double left = 0.0;
    double right = 0.0;

    void setLeft (double value, double& destination) noexcept
    {
        left = value;
        destination = left * right;
    }

    void setRight (double value, double& destination) noexcept
    {
        right = value;
        destination = left * right;
    }
};

// --- scale object -------------------------------------------------------------------------
// A PowScale that keeps the last list it was given and the last list it made.
struct ScaleObject
{
    PowScale scale;
    list inputList;
    list outputList;

    // Maps every item; returns the first output item (0 for an empty list).
    double run (const list& input);
    double run (double x);
};

// --- message box --------------------------------------------------------------------------
struct MessageBox
{
    list content;
};

// --- instance tables ------------------------------------------------------------------------

// The five buttons, in the order the "bangin" handler tests them.
enum ButtonIndex : int
{
    button_851 = 0,
    button_289,
    button_1027,
    button_1192,
    button_684,
    numButtons
};

struct ButtonRow
{
    const char* tag;
};

inline constexpr ButtonRow buttonTable[numButtons] = {
    { "button_obj-851" }, { "button_obj-289" }, { "button_obj-1027" }, { "button_obj-1192" }, { "button_obj-684" },
};

// The fourteen number boxes, in the order the "valin" and "format" handlers
// test them.
enum NumberBoxIndex : int
{
    number_343 = 0,
    number_342,
    number_273,
    number_407,
    number_408,
    number_409,
    number_168,
    number_257,
    number_347,
    number_349,
    number_345,
    number_348,
    number_410,
    number_129,
    numNumberBoxes
};

struct NumberBoxRow
{
    const char* tag;
};

inline constexpr NumberBoxRow numberBoxTable[numNumberBoxes] = {
    { "number_obj-343" }, { "number_obj-342" }, { "number_obj-273" }, { "number_obj-407" }, { "number_obj-408" },
    { "number_obj-409" }, { "number_obj-168" }, { "number_obj-257" }, { "number_obj-347" }, { "number_obj-349" },
    { "number_obj-345" }, { "number_obj-348" }, { "number_obj-410" }, { "number_obj-129" },
};

enum MessageBoxIndex : int
{
    message_1557 = 0,
    message_1440,
    numMessageBoxes
};

struct MessageBoxRow
{
    const char* tag;
    std::size_t initialCount;
    double initialContent[20];
};

inline constexpr MessageBoxRow messageBoxTable[numMessageBoxes] = {
    { "message_obj-1557", 6, { 0, 10.42, -0.12798, 0.845995, 982.466, -0.32074 } },
    { "message_obj-1440", 20, { 0.652, 0.364, 0.957, 0.499, 0.618, 0.388, 0.81, 0.961, 0.495, 0.401,
                                0.413, 0.968, 0.638, 0.244, 0.24, 0.462, 0.236, 0.024, 0.909, 0.024 } },
};

// The seven triggered envelopes with their packs. Pack k and envelope k share
// a row: the pack's output is the envelope's stored segment list.
enum TriggerIndex : int
{
    trigger_01 = 0,
    trigger_03,
    trigger_06,
    trigger_07,
    trigger_08,
    trigger_11,
    trigger_12,
    numTriggers
};

struct TriggerRow
{
    const char* instance;
    int curveRamp;           // 1-based number of the ramp it restarts
    int secondCurveRamp;     // 0 when none
    double initialHotValue;  // of its envelope pack
    int storedCount;         // stored values of its envelope pack
    double initialStored[EnvelopePack::maxStored];
};

inline constexpr TriggerRow triggerTable[numTriggers] = {
    { "triggerCurveEnvelope_01", 1, 0, 0.0, 5, { 10, 1, 0, 20, 2 } },
    { "triggerCurveEnvelope_03", 3, 0, 0.0, 5, { 10, 1, 0, 20, 2 } },
    { "triggerCurveEnvelope_06", 6, 0, 1.0, 5, { 10, 1, 0, 20, 2 } },
    { "triggerCurveEnvelope_07", 7, 0, 1.0, 5, { 10, 1, 0, 20, 2 } },
    { "triggerCurveEnvelope_08", 8, 0, 0.0, 5, { 10, 1, 0, 20, 2 } },
    { "triggerCurveEnvelope_11", 11, 0, 440.0, 5, { 10, 1, 0, 20, 2 } },
    { "triggerCurveEnvelope_12", 12, 14, 440.0, 11, { 2, 1, 1.1, 1, 1, 0, 0, 0, 0, 0, 0 } },
};

// Every triggered envelope starts from this list until its pack first runs:
// to 1 in 1 ms, then to 0 in 22 ms, both with curve 0.
inline constexpr double initialTriggerSegments[6] = { 1, 1, 0, 0, 22, 0 };

// The six restart envelopes.
enum RestartIndex : int
{
    restart_02 = 0,
    restart_04,
    restart_05,
    restart_09,
    restart_10,
    restart_13,
    numRestarts
};

struct RestartRow
{
    const char* instance;
    int curveRamp;
};

inline constexpr RestartRow restartTable[numRestarts] = {
    { "restartCurveEnvelope_02", 2 }, { "restartCurveEnvelope_04", 4 }, { "restartCurveEnvelope_05", 5 },
    { "restartCurveEnvelope_09", 9 }, { "restartCurveEnvelope_10", 10 }, { "restartCurveEnvelope_13", 13 },
};

// to 1 in 1 ms (curve 0), to 0.5 in 11 ms (curve -0.5), to 0 in 100 ms (curve -0.2).
inline constexpr double initialRestartItems[9] = { 1, 1, 0, 0.5, 11, -0.5, 0, 100, -0.2 };

// The scale objects of the MIDI chains.
enum MidiScaleIndex : int
{
    scale_velocity1 = 0,
    scale_velocity2,
    scale_velocity3,
    scale_velocity4,
    scale_pitch,
    scale_pitchBend,
    scale_modWheel1,
    scale_modWheel2,
    scale_modWheel3,
    scale_modWheel4,
    numMidiScales
};

struct ScaleRow
{
    const char* instance;
    double inputLow, inputHigh, outputLow, outputHigh, exponent;
};

inline constexpr ScaleRow midiScaleTable[numMidiScales] = {
    { "powScaleInput_velocity1", 1, 127, 0.2, 1.3, 1 },
    { "powScaleInput_velocity2", 1, 127, 0.4, 1.0, 1 },   // output low: group 01
    { "powScaleInput_velocity3", 1, 127, 0.75, 1.0, 1 },
    { "powScaleInput_velocity4", 1, 127, 0.0, 0.0, 1 },   // decibels; output low: group 01
    { "powScaleInput_pitch", 20, 88, 1.0, 0.55, 1 },      // output high: group 04
    { "powScaleInput_pitchBend", -1, 1, 1.5, 0.5, 1 },
    { "powScaleInput_modWheel1", 0, 127, 0.1, 1.2, 2 },
    { "powScaleInput_modWheel2", 0, 127, 1.2, 0.3, 1 },
    { "powScaleInput_modWheel3", 0, 127, 0.7, 1.2, 1 },   // both output ends: group 18
    { "powScaleInput_modWheel4", 0, 127, 0.778, 1.1, 1 },
};

// The start-up clock events, in the order they are scheduled.
enum StartupAction : int
{
    startup_trigger01,
    startup_trigger03,
    startup_loadmess,
    startup_trigger06,
    startup_trigger07,
    startup_trigger08,
    startup_trigger11,
    startup_trigger12,
    numStartupClocks
};

struct StartupClockRow
{
    ClockId clockId;
    StartupAction action;
};

inline constexpr StartupClockRow startupClockTable[numStartupClocks] = {
    { -194093566, startup_trigger01 }, { -1070367995, startup_trigger03 }, { 892732297, startup_loadmess },
    { 1821745152, startup_trigger06 }, { -1333657855, startup_trigger07 }, { 2085035012, startup_trigger08 },
    { 945470723, startup_trigger11 },  { 69196294, startup_trigger12 },
};

// The value "loadmess_obj-396" holds.
inline constexpr double loadmessValue = 64.0;

} // namespace ORV
