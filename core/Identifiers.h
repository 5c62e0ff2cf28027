#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

// The names shared by the processor, the editor, the windows, the settings store
// and the visualiser. Identifiers compare by their pooled text, so a name made at
// run time from the same text is equal to the constant here.
namespace IDs
{
// Root type of the parameter state, the state chunk and preset files.
inline const juce::Identifier VELDO_QUAVIR { "VELDO_QUAVIR" };

// Keys of the embedded parameter description.
inline const juce::Identifier parameters   { "parameters" };
inline const juce::Identifier paramId      { "paramId" };
inline const juce::Identifier name         { "name" };
inline const juce::Identifier minimum      { "minimum" };
inline const juce::Identifier maximum      { "maximum" };
inline const juce::Identifier steps        { "steps" };
inline const juce::Identifier exponent     { "exponent" };
inline const juce::Identifier initialValue { "initialValue" };
inline const juce::Identifier unit         { "unit" };

// The processor's own host parameters.
inline const juce::Identifier MatterX     { "MatterX" };
inline const juce::Identifier MatterY     { "MatterY" };
inline const juce::Identifier Instability { "Instability" };
inline const juce::Identifier Random      { "Random" };

// The control list and its groups, in list order.
inline const juce::Identifier allParams                  { "allParams" };
inline const juce::Identifier OnePoles                   { "OnePoles" };
inline const juce::Identifier GainOsc                    { "GainOsc" };
inline const juce::Identifier EnvFeedback                { "EnvFeedback" };
inline const juce::Identifier FlangerSet                 { "FlangerSet" };
inline const juce::Identifier NoiseGenerator             { "NoiseGenerator" };
inline const juce::Identifier EnvOneSegmentFlangeA       { "EnvOneSegmentFlangeA" };
inline const juce::Identifier EnvOneSegmentFlangeB       { "EnvOneSegmentFlangeB" };
inline const juce::Identifier EnvOneSegmentFlangeMix     { "EnvOneSegmentFlangeMix" };
inline const juce::Identifier FmSynth_OSCC_Amp           { "FmSynth_OSCC_Amp" };
inline const juce::Identifier FmSynth_OSCA_Amp           { "FmSynth_OSCA_Amp" };
inline const juce::Identifier FmSynth_FmAmountA          { "FmSynth_FmAmountA" };
inline const juce::Identifier FmSynth_OSCB_Amp           { "FmSynth_OSCB_Amp" };
inline const juce::Identifier FmSynth_Params             { "FmSynth_Params" };
inline const juce::Identifier FmSynth_FmAmountB          { "FmSynth_FmAmountB" };
inline const juce::Identifier EnvOneSegmentOscABMix      { "EnvOneSegmentOscABMix" };
inline const juce::Identifier FmSynth_PitchEnv           { "FmSynth_PitchEnv" };
inline const juce::Identifier EnvOneSegmentMultiPurpose  { "EnvOneSegmentMultiPurpose" };
inline const juce::Identifier VariousMaster              { "VariousMaster" };
inline const juce::Identifier EnvOneSegmentMultiPurposeB { "EnvOneSegmentMultiPurposeB" };

// The macro (engine) parameters.
inline const juce::Identifier Stress { "Stress" };
inline const juce::Identifier Fluid  { "Fluid" };
inline const juce::Identifier Bleed  { "Bleed" };
inline const juce::Identifier Spike  { "Spike" };

// Root properties of the state tree.
inline const juce::Identifier BleedOverride  { "BleedOverride" };
inline const juce::Identifier SpikeOverride  { "SpikeOverride" };
inline const juce::Identifier StressOverride { "StressOverride" };

inline const juce::Identifier Bend { "Bend" };

// Children and properties of the state tree.
inline const juce::Identifier RANDOM_BIASES { "RANDOM_BIASES" };
inline const juce::Identifier RANDOM_BIAS   { "RANDOM_BIAS" };
inline const juce::Identifier index         { "index" };
inline const juce::Identifier value         { "value" };
inline const juce::Identifier id            { "id" };
inline const juce::Identifier modelIndex    { "modelIndex" };

// The shared settings tree.
inline const juce::Identifier SETTINGS      { "SETTINGS" };
inline const juce::Identifier showCrosshair { "showCrosshair" };
} // namespace IDs

// Two colours of the widget palette.
inline const juce::Colour shadeColour       { 0x20282727u };
inline const juce::Colour transparentColour { 0x00000000u };

// The settings store starts from this tree.
inline const juce::ValueTree defaultSettings { IDs::SETTINGS, { { IDs::showCrosshair, true } } };
