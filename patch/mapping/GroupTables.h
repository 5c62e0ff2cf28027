#pragma once

// The groups of the "allParams" list and the element rows that map each value
// onto the input of a signal object. A regular element is one row: an optional
// scale object, up to two operations after it, and one target; the interpreter
// in the patch (orvpatch::runElement) reads it. Elements whose steps have
// ordered side effects or depend on a value from outside the group (velocity,
// mod wheel, pitch bend, Fluid, Stress) are written by hand; their rows still
// carry their scale object's constants and are marked `handWritten`.

#include "patch/mapping/MappingFamilies.h"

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

enum class ElementOp : std::uint8_t
{
    none,
    clip,           // operands: low, high
    add,            // operand: addend
    multiply,       // operand: factor
    decibelsToGain, // 10^(x * 0.05)
};

enum class TargetKind : std::uint8_t
{
    handWritten,     // the element's own function does the rest
    messageToSignal, // catch up and hold in messageToSignal_NN (index NN)
    linearRamp,      // the one-element list into linearRamp_NN's segment input
    scalar,          // a member the graph or another object reads (index: ScalarTarget)
};

// Scalar members that regular rows write.
enum class ScalarTarget : std::uint8_t
{
    flangerLfo1ResetPhase,    // written into LFO 1's reset input at every note-on
    limiterPostamp,           // output gain of both look-ahead limiters
    signalScaleFactor_267,    // factor of the key-tracked cutoff scaling
    notePitchOutputHigh,      // output high of the note-pitch scale
};

struct ElementOperation
{
    ElementOp op = ElementOp::none;
    double a = 0.0;
    double b = 0.0;
};

struct ElementRow
{
    int listPosition;
    bool hasScale;
    PowScale scale;
    ElementOperation first;
    ElementOperation second;
    TargetKind target;
    int targetIndex;
};

namespace rows
{
    constexpr ElementOperation none {};
    constexpr ElementOperation clip (double lo, double hi) { return { ElementOp::clip, lo, hi }; }
    constexpr ElementOperation add (double v) { return { ElementOp::add, v, 0.0 }; }
    constexpr ElementOperation multiply (double v) { return { ElementOp::multiply, v, 0.0 }; }
    constexpr ElementOperation dbToGain { ElementOp::decibelsToGain, 0.0, 0.0 };
    constexpr PowScale unit (double lo, double hi, double e) { return { 0.0, 1.0, lo, hi, e }; }
    constexpr PowScale noScale {};

    constexpr ElementRow scaled (int p, PowScale s, ElementOperation o1, ElementOperation o2, TargetKind k, int i)
    {
        return { p, true, s, o1, o2, k, i };
    }
    constexpr ElementRow raw (int p, ElementOperation o1, TargetKind k, int i)
    {
        return { p, false, noScale, o1, none, k, i };
    }
    constexpr ElementRow byHand (int p, PowScale s) { return { p, true, s, none, none, TargetKind::handWritten, 0 }; }
    constexpr ElementRow byHandRaw (int p) { return { p, false, noScale, none, none, TargetKind::handWritten, 0 }; }

    constexpr auto toBuffer = TargetKind::messageToSignal;
    constexpr auto toRamp = TargetKind::linearRamp;
    constexpr auto toScalar = TargetKind::scalar;
    constexpr int scalarIndex (ScalarTarget t) { return static_cast<int> (t); }
} // namespace rows

// Group 04: flanger, saturators, output stage (list positions 24 to 51), in
// group order. Buffer indices name the readers messageToSignal_NN.
inline constexpr ElementRow group04Rows[28] = {
    rows::byHand (24, rows::unit (-1000.0, 2000.0, 1.2)),                                  // reset phase LFO 2; glide C fall
    rows::raw (25, rows::none, rows::toScalar, rows::scalarIndex (ScalarTarget::flangerLfo1ResetPhase)),
    rows::byHand (26, rows::unit (0.005, 0.4, 2.2)),                                       // both LFO rates
    rows::scaled (27, rows::unit (0.01, 8.0, 1.0), rows::clip (0.01, 16.0), rows::none, rows::toBuffer, 7),
    rows::scaled (28, rows::unit (1.0, 27.0, 1.0), rows::clip (0.01, 27.0), rows::none, rows::toBuffer, 11),
    rows::scaled (29, rows::unit (0.01, 15.0, 1.0), rows::none, rows::none, rows::toBuffer, 15),
    rows::scaled (30, rows::unit (0.2, 45.0, 1.5), rows::clip (0.01, 30.0), rows::none, rows::toBuffer, 16),
    rows::byHandRaw (31),                                                                  // drive start, velocity level
    rows::byHandRaw (32),                                                                  // drive end, velocity level
    rows::byHand (33, rows::unit (6.0, 34.0, 1.0)),                                        // limiter input gain, velocity level
    rows::scaled (34, rows::unit (-5.0, -1.0, 1.0), rows::dbToGain, rows::none, rows::toScalar,
                  rows::scalarIndex (ScalarTarget::limiterPostamp)),
    rows::raw (35, rows::add (0.5), rows::toBuffer, 6),
    rows::raw (36, rows::add (0.5), rows::toBuffer, 13),
    rows::raw (37, rows::none, rows::toBuffer, 14),
    rows::raw (38, rows::none, rows::toBuffer, 22),
    rows::byHand (39, rows::unit (44.0, 686.0, 1.8)),                                      // both high-pass cutoffs
    rows::byHand (40, rows::unit (0.0, 1.745, 1.4)),                                       // saturator drive, number box 129
    rows::scaled (41, rows::unit (0.1, 1.0, 0.85), rows::none, rows::none, rows::toBuffer, 25),
    rows::scaled (42, rows::unit (0.2, 1.0, 0.8), rows::none, rows::none, rows::toBuffer, 24),
    rows::byHand (43, rows::unit (200.0, 18000.0, 0.7)),                                   // after multiplyIntoList_43
    rows::byHand (44, rows::unit (200.0, 15000.0, 2.4)),                                   // after multiplyIntoList_44
    rows::byHandRaw (45),                                                                  // feedback envelope A factor
    rows::byHandRaw (46),                                                                  // feedback envelope B factor
    rows::scaled (47, rows::unit (444.0, 19400.0, 0.8), rows::clip (20.0, 20000.0), rows::none, rows::toBuffer, 3),
    rows::byHand (48, rows::unit (144.0, 19400.0, 1.25)),                                  // times velocity level
    rows::byHand (49, rows::unit (244.0, 19400.0, 1.3)),                                   // times 0.5 level + 0.5
    rows::scaled (50, rows::unit (0.2, 6.0, 1.0), rows::none, rows::none, rows::toScalar,
                  rows::scalarIndex (ScalarTarget::signalScaleFactor_267)),
    rows::scaled (51, rows::unit (0.3, 0.9, 1.0), rows::none, rows::none, rows::toScalar,
                  rows::scalarIndex (ScalarTarget::notePitchOutputHigh)),
};

// The value a regular row hands to its target, without the target's side
// effects: the scale object (when present), then the two operations.
inline double elementValue (const ElementRow& row, double x) noexcept
{
    double v = row.hasScale ? row.scale.map (x) : x;
    for (const ElementOperation* o : { &row.first, &row.second })
    {
        switch (o->op)
        {
            case ElementOp::none: break;
            case ElementOp::clip: v = clipValue (v, o->a, o->b); break;
            case ElementOp::add: v = v + o->a; break;
            case ElementOp::multiply: v = v * o->a; break;
            case ElementOp::decibelsToGain: v = decibelsToGain (v); break;
        }
    }
    return v;
}

// Rows of hand-written elements whose clip follows the scale object.
inline constexpr double clipLow_24 = 66.0, clipHigh_24 = 2000.0;
inline constexpr double clipLow_26 = 0.001, clipHigh_26 = 0.4;
inline constexpr double clipLow_43 = 20.0, clipHigh_43 = 20000.0;
inline constexpr double clipLow_44 = 20.0, clipHigh_44 = 19732.0;

} // namespace ORV
