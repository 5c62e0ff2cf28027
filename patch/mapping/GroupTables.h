#pragma once

// The groups of the "allParams" list and the element rows that map each of its
// 182 sound values onto the input of a signal object. A regular element is one
// row: an optional scale object, up to three operations after it, and one
// target; orvpatch::runElement reads it. Elements whose steps have ordered side
// effects or depend on a value from outside the group (velocity, mod wheel,
// Fluid, Stress, a number box on the way) are written by hand; their rows still
// carry their scale object and the operations that follow it, and are marked
// `hand`.

#include "patch/mapping/MappingFamilies.h"
#include "patch/shell/ControlObjects.h"

#include <cstdint>

namespace ORV
{

inline constexpr int numGroups = 19;
inline constexpr int numSoundValues = 182;
inline constexpr int numListValues = 186;

struct GroupSpan
{
    int first;
    int count;
};

// Group NN (1-based) is groupSpans[NN - 1].
inline constexpr GroupSpan groupSpans[numGroups] = {
    { 0, 8 }, { 8, 8 }, { 16, 8 }, { 24, 28 }, { 52, 16 }, { 68, 5 }, { 73, 5 }, { 78, 6 },
    { 84, 8 }, { 92, 8 }, { 100, 8 }, { 108, 9 }, { 117, 9 }, { 126, 9 }, { 135, 6 },
    { 141, 9 }, { 150, 6 }, { 156, 20 }, { 176, 6 },
};

// The group (0-based) that holds list position p, or -1 for the macro positions.
constexpr int groupOfPosition (int p) noexcept
{
    for (int g = 0; g < numGroups; ++g)
        if (p >= groupSpans[g].first && p < groupSpans[g].first + groupSpans[g].count)
            return g;
    return -1;
}

// groupOfPosition for every list position, worked out when compiling: the
// distributor looks up each of the 186 items of every list it receives.
struct PositionGroupTable
{
    std::int8_t group[numListValues];

    constexpr PositionGroupTable() : group {}
    {
        for (int p = 0; p < numListValues; ++p)
            group[p] = static_cast<std::int8_t> (groupOfPosition (p));
    }
};

inline constexpr PositionGroupTable positionGroups {};

// Which patch object each group's envelope is: the one place that ties a
// group to the object it fills. The objects keep the names of the envelope
// objects that run them (triggered envelopes with their packs, three-segment
// restart envelopes).
namespace envelopeOf
{
    inline constexpr int group03 = trigger_12; // the two feedback envelopes, one pack
    inline constexpr int group06 = trigger_03;
    inline constexpr int group07 = trigger_08;
    inline constexpr int group08 = trigger_11;
    inline constexpr int group15 = trigger_01;
    inline constexpr int group17 = trigger_07;
    inline constexpr int group19 = trigger_06;
    inline constexpr int group09 = restart_02; // "button_obj-289"
    inline constexpr int group10 = restart_10; // "button_obj-684"
    inline constexpr int group11 = restart_13; // the last restart of a note-on
    inline constexpr int group12 = restart_05; // "button_obj-1027"
    inline constexpr int group13 = restart_09; // restarted at every note-on
    inline constexpr int group16 = restart_04; // "button_obj-1192"
} // namespace envelopeOf

enum class ElementOp : std::uint8_t
{
    none,
    clip,                  // operands: low, high
    add,                   // operand: addend
    multiply,              // operand: factor
    square,                // x * x
    decibelsToGain,        // 10^(x * 0.05)
    millisecondsToSamples, // x * sampleRate * 0.001, at the rate in force
};

enum class TargetKind : std::uint8_t
{
    hand,            // the element's own steps do the rest
    messageToSignal, // catch up and hold in messageToSignal_NN (index NN)
    linearRamp,      // the one-element list into linearRamp_NN's segment input
    scalar,          // a member the graph or another object reads (index: ScalarTarget)
    packItem,        // stored item `item` (1..11) of the envelope pack of trigger `index`
    restartItem,     // item `item` (0..8) of restart envelope `index`
};

// Scalar members that regular rows write.
enum class ScalarTarget : std::uint8_t
{
    resetPhase_25,              // flanger LFO 1, written into its reset input at every note-on
    resetPhase_52,              // noise phasor 1, through "button_obj-851"
    resetPhase_53,              // noise phasor 2, through "button_obj-851"
    velocityLevelFloor,         // output low of the velocity level scaler
    velocityDecibelFloor,       // output low of the velocity decibel scaler
    limiterPostamp,             // output gain of both look-ahead limiters
    notePitchOutputHigh,        // output high of the note-pitch scale
    modWheelFactorLow,          // output ends of the mod-wheel factor scale
    modWheelFactorHigh,
    heldFirstValue_03,          // the value each note-on hands to a pack's item 0
    heldFirstValue_08,
    heldFirstValue_15,
    heldFirstValue_17,
    heldFirstValue_19,
    restartHotValue_09,         // item 0 of restartCurveEnvelope_09 at the next note-on
    buttonStoredValue_1192,     // item 0 "button_obj-1192" passes to restartCurveEnvelope_04
    glideARise,                 // pitch glide times, ms
    glideAFall,
    glideBFall,
    glideCRise,
    stereoWidthLow,             // bounds of the stereo-width map
    stereoWidthHigh,
    signalScaleFactor_121,      // factors and values of operator steps, by step
    signalScaleFactor_208,
    signalScaleFactor_209,
    signalScaleFactor_224,
    signalScaleFactor_267,
    signalOperator16Value_194,
};

struct ElementOperation
{
    ElementOp op = ElementOp::none;
    double a = 0.0;
    double b = 0.0;
};

struct ElementTarget
{
    TargetKind kind = TargetKind::hand;
    int index = 0;
    int item = 0;
};

struct ElementRow
{
    int listPosition;
    bool hasScale;
    PowScale scale;
    ElementOperation ops[3];
    ElementTarget target;
};

namespace rows
{
    constexpr ElementOperation none {};
    constexpr ElementOperation clip (double lo, double hi) { return { ElementOp::clip, lo, hi }; }
    constexpr ElementOperation add (double v) { return { ElementOp::add, v, 0.0 }; }
    constexpr ElementOperation multiply (double v) { return { ElementOp::multiply, v, 0.0 }; }
    constexpr ElementOperation square { ElementOp::square, 0.0, 0.0 };
    constexpr ElementOperation dbToGain { ElementOp::decibelsToGain, 0.0, 0.0 };
    constexpr ElementOperation msToSamples { ElementOp::millisecondsToSamples, 0.0, 0.0 };
    constexpr PowScale unit (double lo, double hi, double e) { return { 0.0, 1.0, lo, hi, e }; }
    constexpr PowScale noScale {};

    constexpr ElementTarget hand() { return {}; }
    constexpr ElementTarget ramp (int n) { return { TargetKind::linearRamp, n, 0 }; }
    constexpr ElementTarget buffer (int n) { return { TargetKind::messageToSignal, n, 0 }; }
    constexpr ElementTarget scalar (ScalarTarget t) { return { TargetKind::scalar, static_cast<int> (t), 0 }; }
    constexpr ElementTarget packItem (int trigger, int item) { return { TargetKind::packItem, trigger, item }; }
    constexpr ElementTarget restartItem (int restart, int item) { return { TargetKind::restartItem, restart, item }; }
} // namespace rows

// Every sound value of the list, in list order. Ramps and buffers are named by
// their instance numbers (linearRamp_NN, messageToSignal_NN).
inline constexpr ElementRow elementRows[numSoundValues] = {
    { 0, true, rows::unit (10.0, 18000.0, 2.0), { rows::clip (4.0, 19000.0), rows::none, rows::none }, rows::ramp (35) },
    { 1, true, rows::unit (10.0, 18000.0, 2.0), { rows::clip (4.0, 19000.0), rows::none, rows::none }, rows::ramp (37) },
    { 2, true, rows::unit (10.0, 18000.0, 2.0), { rows::clip (4.0, 19000.0), rows::none, rows::none }, rows::ramp (36) },
    { 3, true, rows::unit (70.0, 18000.0, 0.74), { rows::clip (4.0, 19000.0), rows::none, rows::none }, rows::ramp (28) },
    { 4, true, rows::unit (70.0, 18000.0, 0.8), { rows::clip (4.0, 19000.0), rows::none, rows::none }, rows::hand () },
    { 5, true, rows::unit (10.0, 18000.0, 2.0), { rows::clip (4.0, 19000.0), rows::none, rows::none }, rows::ramp (10) },
    { 6, false, rows::noScale, { rows::add (0.3), rows::clip (0.2, 1.0), rows::none }, rows::scalar (ScalarTarget::velocityLevelFloor) },
    { 7, true, rows::unit (-24.0, 0.0, 1.0), { rows::clip (-22.0, -6.0), rows::multiply (0.5), rows::none }, rows::scalar (ScalarTarget::velocityDecibelFloor) },
    { 8, true, rows::unit (0.0, 4.0, 1.4), { rows::clip (0.0, 4.3), rows::none, rows::none }, rows::ramp (19) },
    { 9, true, rows::unit (0.0, 4.0, 2.0), { rows::clip (0.0, 4.3), rows::none, rows::none }, rows::ramp (21) },
    { 10, true, rows::unit (0.0, 4.0, 2.6), { rows::clip (0.0, 4.3), rows::none, rows::none }, rows::ramp (25) },
    { 11, true, rows::unit (-0.5, 1.4, 2.6), { rows::clip (0.0, 4.3), rows::none, rows::none }, rows::ramp (27) },
    { 12, true, rows::unit (-18.0, 14.0, 1.0), { rows::clip (0.0, 14.0), rows::msToSamples, rows::none }, rows::ramp (33) },
    { 13, true, rows::unit (-19.0, 19.0, 1.0), { rows::clip (0.0, 18.0), rows::msToSamples, rows::none }, rows::ramp (18) },
    { 14, false, rows::noScale, { rows::clip (0.0, 1.0), rows::add (0.8), rows::none }, rows::scalar (ScalarTarget::signalScaleFactor_121) },
    { 15, false, rows::noScale, { rows::multiply (4.0), rows::none, rows::none }, rows::hand () },
    { 16, false, rows::noScale, { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::heldFirstValue_03) },
    { 17, true, rows::unit (22.0, 115.0, 1.4), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group03, 4) },
    { 18, true, rows::unit (-0.7, 0.7, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group03, 5) },
    { 19, true, rows::unit (0.4, 0.98, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group03, 6) },
    { 20, true, rows::unit (68.0, 400.0, 1.5), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group03, 7) },
    { 21, true, rows::unit (-0.77, 0.77, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group03, 8) },
    { 22, true, rows::unit (143.0, 600.0, 1.4), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group03, 10) },
    { 23, true, rows::unit (-0.77, 0.68, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group03, 11) },
    { 24, true, rows::unit (-1000.0, 2000.0, 1.2), { rows::clip (66.0, 2000.0), rows::none, rows::none }, rows::hand () },
    { 25, false, rows::noScale, { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::resetPhase_25) },
    { 26, true, rows::unit (0.005, 0.4, 2.2), { rows::clip (0.001, 0.4), rows::none, rows::none }, rows::hand () },
    { 27, true, rows::unit (0.01, 8.0, 1.0), { rows::clip (0.01, 16.0), rows::none, rows::none }, rows::buffer (7) },
    { 28, true, rows::unit (1.0, 27.0, 1.0), { rows::clip (0.01, 27.0), rows::none, rows::none }, rows::buffer (11) },
    { 29, true, rows::unit (0.01, 15.0, 1.0), { rows::none, rows::none, rows::none }, rows::buffer (15) },
    { 30, true, rows::unit (0.2, 45.0, 1.5), { rows::clip (0.01, 30.0), rows::none, rows::none }, rows::buffer (16) },
    { 31, false, rows::noScale, { rows::multiply (3.9), rows::none, rows::none }, rows::hand () },
    { 32, false, rows::noScale, { rows::multiply (2.9), rows::none, rows::none }, rows::hand () },
    { 33, true, rows::unit (6.0, 34.0, 1.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 34, true, rows::unit (-5.0, -1.0, 1.0), { rows::dbToGain, rows::none, rows::none }, rows::scalar (ScalarTarget::limiterPostamp) },
    { 35, false, rows::noScale, { rows::add (0.5), rows::none, rows::none }, rows::buffer (6) },
    { 36, false, rows::noScale, { rows::add (0.5), rows::none, rows::none }, rows::buffer (13) },
    { 37, false, rows::noScale, { rows::none, rows::none, rows::none }, rows::buffer (14) },
    { 38, false, rows::noScale, { rows::none, rows::none, rows::none }, rows::buffer (22) },
    { 39, true, rows::unit (44.0, 686.0, 1.8), { rows::none, rows::none, rows::none }, rows::hand () },
    { 40, true, rows::unit (0.0, 1.745, 1.4), { rows::none, rows::none, rows::none }, rows::hand () },
    { 41, true, rows::unit (0.1, 1.0, 0.85), { rows::none, rows::none, rows::none }, rows::buffer (25) },
    { 42, true, rows::unit (0.2, 1.0, 0.8), { rows::none, rows::none, rows::none }, rows::buffer (24) },
    { 43, true, rows::unit (200.0, 18000.0, 0.7), { rows::clip (20.0, 20000.0), rows::none, rows::none }, rows::hand () },
    { 44, true, rows::unit (200.0, 15000.0, 2.4), { rows::clip (20.0, 19732.0), rows::none, rows::none }, rows::hand () },
    { 45, false, rows::noScale, { rows::multiply (1.4), rows::add (0.2), rows::none }, rows::hand () },
    { 46, false, rows::noScale, { rows::add (0.4), rows::none, rows::none }, rows::hand () },
    { 47, true, rows::unit (444.0, 19400.0, 0.8), { rows::clip (20.0, 20000.0), rows::none, rows::none }, rows::buffer (3) },
    { 48, true, rows::unit (144.0, 19400.0, 1.25), { rows::none, rows::none, rows::none }, rows::hand () },
    { 49, true, rows::unit (244.0, 19400.0, 1.3), { rows::none, rows::none, rows::none }, rows::hand () },
    { 50, true, rows::unit (0.2, 6.0, 1.0), { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::signalScaleFactor_267) },
    { 51, true, rows::unit (0.3, 0.9, 1.0), { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::notePitchOutputHigh) },
    { 52, false, rows::noScale, { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::resetPhase_52) },
    { 53, false, rows::noScale, { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::resetPhase_53) },
    { 54, true, rows::unit (0.33, 28.0, 2.0), { rows::none, rows::none, rows::none }, rows::ramp (3) },
    { 55, false, rows::noScale, { rows::none, rows::none, rows::none }, rows::ramp (40) },
    { 56, true, rows::unit (-0.66, 1.0, 1.0), { rows::clip (0.0, 1.0), rows::none, rows::none }, rows::hand () },
    { 57, false, rows::noScale, { rows::add (0.35), rows::none, rows::none }, rows::hand () },
    { 58, false, rows::noScale, { rows::add (0.5), rows::none, rows::none }, rows::buffer (29) },
    { 59, true, rows::unit (0.2, 823.0, 3.0), { rows::none, rows::none, rows::none }, rows::ramp (1) },
    { 60, true, rows::unit (0.01, 30.0, 3.5), { rows::none, rows::none, rows::none }, rows::hand () },
    { 61, true, rows::unit (0.01, 130.0, 4.4), { rows::none, rows::none, rows::none }, rows::ramp (5) },
    { 62, true, rows::unit (0.01, 6.0, 2.5), { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::signalOperator16Value_194) },
    { 63, true, rows::unit (0.01, 5.0, 2.5), { rows::none, rows::none, rows::none }, rows::ramp (8) },
    { 64, true, rows::unit (-2.0, 2.0, 1.5), { rows::clip (0.0, 2.0), rows::none, rows::none }, rows::ramp (7) },
    { 65, true, rows::unit (-1.8, 3.0, 1.9), { rows::clip (0.0, 12.0), rows::none, rows::none }, rows::ramp (9) },
    { 66, false, rows::noScale, { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::stereoWidthLow) },
    { 67, true, rows::unit (-1.0, 1.0, 1.5), { rows::clip (0.0, 12.0), rows::none, rows::none }, rows::ramp (11) },
    { 68, false, rows::noScale, { rows::multiply (20.0), rows::add (2.0), rows::none }, rows::packItem (envelopeOf::group06, 1) },
    { 69, true, rows::unit (-0.79, 0.79, 1.0), { rows::clip (-0.83, 0.83), rows::none, rows::none }, rows::packItem (envelopeOf::group06, 2) },
    { 70, true, rows::unit (0.56, 1.0, 1.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 71, true, rows::unit (66.0, 1888.0, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group06, 4) },
    { 72, true, rows::unit (-0.79, 0.79, 1.0), { rows::clip (-0.83, 0.83), rows::none, rows::none }, rows::packItem (envelopeOf::group06, 5) },
    { 73, false, rows::noScale, { rows::multiply (8.0), rows::add (2.0), rows::none }, rows::packItem (envelopeOf::group07, 1) },
    { 74, true, rows::unit (-0.79, 0.79, 1.0), { rows::clip (-0.83, 0.83), rows::none, rows::none }, rows::packItem (envelopeOf::group07, 2) },
    { 75, true, rows::unit (1.0, 1.0, 1.0), { rows::clip (0.0, 1.0), rows::none, rows::none }, rows::packItem (envelopeOf::group07, 3) },
    { 76, true, rows::unit (66.0, 1200.0, 2.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 77, true, rows::unit (-0.79, 0.79, 1.0), { rows::clip (-0.83, 0.83), rows::none, rows::none }, rows::packItem (envelopeOf::group07, 5) },
    { 78, true, rows::unit (0.0, 1.0, 3.0), { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::heldFirstValue_08) },
    { 79, true, rows::unit (1.0, 14.0, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group08, 1) },
    { 80, true, rows::unit (-0.829, 0.73, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group08, 2) },
    { 81, true, rows::unit (0.0, 1.0, 0.88), { rows::none, rows::none, rows::none }, rows::hand () },
    { 82, true, rows::unit (166.0, 700.0, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group08, 4) },
    { 83, true, rows::unit (-0.79, 0.7, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group08, 5) },
    { 84, true, rows::unit (0.2, 74.0, 3.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 85, true, rows::unit (-0.66, 0.66, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group09, 2) },
    { 86, true, rows::unit (0.1, 0.9, 2.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 87, true, rows::unit (39.0, 179.0, 1.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 88, true, rows::unit (-0.66, 0.66, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group09, 5) },
    { 89, true, rows::unit (39.0, 492.0, 2.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 90, true, rows::unit (-0.66, 0.66, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group09, 8) },
    { 91, true, rows::unit (-1000.0, 2000.0, 1.5), { rows::clip (0.0, 2000.0), rows::none, rows::none }, rows::scalar (ScalarTarget::glideARise) },
    { 92, true, rows::unit (0.7, 100.0, 3.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 93, true, rows::unit (-0.66, 0.66, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group10, 2) },
    { 94, true, rows::unit (0.1, 0.9, 1.3), { rows::none, rows::none, rows::none }, rows::hand () },
    { 95, true, rows::unit (33.0, 122.0, 1.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 96, true, rows::unit (-0.66, 0.66, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group10, 5) },
    { 97, true, rows::unit (33.0, 932.0, 2.2), { rows::none, rows::none, rows::none }, rows::hand () },
    { 98, true, rows::unit (-0.66, 0.66, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group10, 8) },
    { 99, true, rows::unit (-1240.0, 1500.0, 1.5), { rows::clip (20.0, 2000.0), rows::none, rows::none }, rows::scalar (ScalarTarget::glideAFall) },
    { 100, true, rows::unit (0.2, 94.0, 2.7), { rows::none, rows::none, rows::none }, rows::hand () },
    { 101, true, rows::unit (-0.66, 0.66, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group11, 2) },
    { 102, true, rows::unit (0.1, 0.9, 2.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 103, true, rows::unit (3.0, 77.0, 1.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 104, true, rows::unit (-0.66, 0.4, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group11, 5) },
    { 105, true, rows::unit (33.0, 132.0, 1.6), { rows::none, rows::none, rows::none }, rows::hand () },
    { 106, true, rows::unit (-0.66, 0.3, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group11, 8) },
    { 107, true, rows::unit (-1000.0, 2000.0, 1.5), { rows::clip (0.0, 2000.0), rows::none, rows::none }, rows::hand () },
    { 108, true, rows::unit (0.0, 1.0, 2.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 109, true, rows::unit (0.2, 84.0, 2.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group12, 1) },
    { 110, true, rows::unit (-0.66, 0.66, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group12, 2) },
    { 111, true, rows::unit (0.0, 1.0, 2.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 112, true, rows::unit (33.0, 422.0, 1.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 113, true, rows::unit (-0.66, 0.66, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group12, 5) },
    { 114, true, rows::unit (0.0, 0.7, 2.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group12, 6) },
    { 115, true, rows::unit (33.0, 632.0, 1.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 116, true, rows::unit (-0.69, 0.6, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group12, 8) },
    { 117, true, rows::unit (0.0, 1.0, 1.66), { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::restartHotValue_09) },
    { 118, true, rows::unit (0.2, 84.0, 1.66), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group13, 1) },
    { 119, true, rows::unit (-0.66, 0.66, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group13, 2) },
    { 120, true, rows::unit (0.1, 1.0, 2.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group13, 3) },
    { 121, true, rows::unit (33.0, 1222.0, 2.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 122, true, rows::unit (-0.66, 0.66, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group13, 5) },
    { 123, true, rows::unit (0.0, 0.7, 2.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group13, 6) },
    { 124, true, rows::unit (33.0, 532.0, 1.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 125, true, rows::unit (-0.66, 0.66, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group13, 8) },
    { 126, true, rows::unit (1.0, 10.0, 2.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 127, true, rows::unit (1.0, 24.0, 2.2), { rows::clip (1.0, 33.0), rows::none, rows::none }, rows::hand () },
    { 128, true, rows::unit (1.0, 30.0, 2.5), { rows::clip (1.0, 33.0), rows::none, rows::none }, rows::hand () },
    { 129, true, rows::unit (-0.74, 1.2, 1.0), { rows::clip (0.002, 1.0), rows::none, rows::none }, rows::ramp (31) },
    { 130, true, rows::unit (0.54, 1.3, 1.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 131, true, rows::unit (-0.7, 0.9, 1.0), { rows::clip (0.0, 1.0), rows::none, rows::none }, rows::hand () },
    { 132, true, rows::unit (0.35, 1.6, 1.0), { rows::none, rows::none, rows::none }, rows::hand () },
    { 133, true, rows::unit (-1000.0, 2000.0, 1.5), { rows::clip (20.0, 2000.0), rows::none, rows::none }, rows::scalar (ScalarTarget::glideCRise) },
    { 134, true, rows::unit (-1000.0, 3330.0, 1.89), { rows::clip (0.0, 3000.0), rows::none, rows::none }, rows::scalar (ScalarTarget::glideBFall) },
    { 135, true, rows::unit (-0.1, 1.06, 1.3), { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::heldFirstValue_15) },
    { 136, true, rows::unit (1.0, 10.0, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group15, 1) },
    { 137, true, rows::unit (-0.79, 0.79, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group15, 2) },
    { 138, true, rows::unit (0.0, 1.0, 0.4), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group15, 3) },
    { 139, true, rows::unit (46.0, 371.0, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group15, 4) },
    { 140, true, rows::unit (-0.79, 0.7, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group15, 5) },
    { 141, true, rows::unit (0.9, 1.0, 1.0), { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::buttonStoredValue_1192) },
    { 142, true, rows::unit (0.2, 4.0, 2.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group16, 1) },
    { 143, true, rows::unit (-0.66, 0.66, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group16, 2) },
    { 144, true, rows::unit (0.1, 0.7, 1.9), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group16, 3) },
    { 145, true, rows::unit (4.0, 44.0, 1.8), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group16, 4) },
    { 146, true, rows::unit (-0.66, 0.66, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group16, 5) },
    { 147, true, rows::unit (4.0, 75.0, 1.5), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group16, 7) },
    { 148, true, rows::unit (-0.66, 0.66, 1.0), { rows::none, rows::none, rows::none }, rows::restartItem (envelopeOf::group16, 8) },
    { 149, true, rows::unit (-12.0, 24.0, 1.0), { rows::none, rows::none, rows::none }, rows::buffer (33) },
    { 150, true, rows::unit (-0.3, 1.3, 1.0), { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::heldFirstValue_17) },
    { 151, true, rows::unit (1.0, 110.0, 2.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group17, 1) },
    { 152, true, rows::unit (-0.79, 0.79, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group17, 2) },
    { 153, true, rows::unit (-0.6, 1.6, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group17, 3) },
    { 154, true, rows::unit (66.0, 950.0, 1.5), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group17, 4) },
    { 155, true, rows::unit (-0.69, 0.71, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group17, 5) },
    { 156, true, rows::unit (-0.9, 0.6, 1.2), { rows::clip (0.0, 0.6), rows::square, rows::none }, rows::ramp (42) },
    { 157, false, rows::noScale, { rows::add (-0.5), rows::clip (0.05, 1.0), rows::square }, rows::ramp (41) },
    { 158, true, PowScale { 1.0, 0.0, -0.7, 78.0, 1.25 }, { rows::clip (0.05, 0.6), rows::square, rows::none }, rows::ramp (43) },
    { 159, false, rows::noScale, { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::stereoWidthLow) },
    { 160, false, rows::noScale, { rows::multiply (0.8), rows::none, rows::none }, rows::scalar (ScalarTarget::stereoWidthHigh) },
    { 161, true, rows::unit (-10.0, 60.0, 1.0), { rows::clip (2.0, 68.0), rows::none, rows::none }, rows::scalar (ScalarTarget::signalScaleFactor_208) },
    { 162, true, rows::unit (-10.0, 60.0, 1.0), { rows::clip (1.0, 60.0), rows::none, rows::none }, rows::scalar (ScalarTarget::signalScaleFactor_209) },
    { 163, true, rows::unit (-10.0, 39.0, 1.55), { rows::clip (1.0, 44.0), rows::none, rows::none }, rows::buffer (28) },
    { 164, true, rows::unit (-8.0, 28.0, 1.33), { rows::clip (2.0, 24.0), rows::none, rows::none }, rows::buffer (30) },
    { 165, true, rows::unit (0.125, 16.0, 2.2), { rows::clip (0.1, 16.0), rows::none, rows::none }, rows::scalar (ScalarTarget::signalScaleFactor_224) },
    { 166, true, rows::unit (0.3, 1.56, 1.0), { rows::clip (0.5, 1.0), rows::none, rows::none }, rows::ramp (22) },
    { 167, true, rows::unit (0.2, 1.66, 1.0), { rows::clip (0.5, 1.0), rows::none, rows::none }, rows::ramp (29) },
    { 168, true, rows::unit (40.0, 12000.0, 3.0), { rows::clip (20.0, 14000.0), rows::none, rows::none }, rows::buffer (20) },
    { 169, true, rows::unit (30.0, 7000.0, 3.0), { rows::clip (20.0, 14000.0), rows::none, rows::none }, rows::buffer (21) },
    { 170, true, rows::unit (0.1, 0.8, 1.0), { rows::none, rows::none, rows::none }, rows::ramp (20) },
    { 171, true, rows::unit (0.1, 0.8, 1.0), { rows::none, rows::none, rows::none }, rows::ramp (23) },
    { 172, true, rows::unit (-10.0, 39.0, 1.55), { rows::clip (1.0, 44.0), rows::multiply (0.001), rows::none }, rows::buffer (26) },
    { 173, true, rows::unit (-8.0, 28.0, 1.33), { rows::clip (2.0, 24.0), rows::multiply (0.00891), rows::none }, rows::buffer (27) },
    { 174, true, rows::unit (0.2, 0.6, 1.0), { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::modWheelFactorLow) },
    { 175, true, rows::unit (0.6, 1.3, 1.0), { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::modWheelFactorHigh) },
    { 176, true, rows::unit (-0.3, 1.3, 1.0), { rows::none, rows::none, rows::none }, rows::scalar (ScalarTarget::heldFirstValue_19) },
    { 177, true, rows::unit (1.0, 99.0, 1.4), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group19, 1) },
    { 178, true, rows::unit (-0.79, 0.79, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group19, 2) },
    { 179, true, rows::unit (-0.6, 1.6, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group19, 3) },
    { 180, true, rows::unit (76.0, 750.0, 1.2), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group19, 4) },
    { 181, true, rows::unit (-0.69, 0.71, 1.0), { rows::none, rows::none, rows::none }, rows::packItem (envelopeOf::group19, 5) },
};

// Second scale object of position 131 (it feeds two chains): the time factor
// of the envelope of group 07, through the Fluid multiplier.
inline constexpr PowScale scale_131b { 0.0, 1.0, 0.4, 1.6, 1.0 };

// The value a row hands on: its scale object (when present), then its
// operations in order.
inline double elementValue (const ElementRow& row, double x, double sampleRate) noexcept
{
    double v = row.hasScale ? row.scale.map (x) : x;
    for (const ElementOperation& o : row.ops)
    {
        switch (o.op)
        {
            case ElementOp::none: break;
            case ElementOp::clip: v = clipValue (v, o.a, o.b); break;
            case ElementOp::add: v = v + o.a; break;
            case ElementOp::multiply: v = v * o.a; break;
            case ElementOp::square: v = v * v; break;
            case ElementOp::decibelsToGain: v = decibelsToGain (v); break;
            case ElementOp::millisecondsToSamples: v = v * sampleRate * 0.001; break;
        }
    }
    return v;
}

} // namespace ORV
