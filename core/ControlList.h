#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The "allParams" list: 182 sound values in 19 groups, then the four macros.
namespace ControlList
{
constexpr int size = 186;

// The macro slots at the end of the list.
constexpr int bleedSlot  = size - 4;  // 182
constexpr int stressSlot = size - 3;  // 183
constexpr int fluidSlot  = size - 2;  // 184
constexpr int spikeSlot  = size - 1;  // 185

// Tag of the engine inport that takes the list: the runtime's tag hash of "allParams".
constexpr std::uint32_t allParamsTag = 0xB4FCECA7u;

// Size of the list or of one of its groups by name; 0 for any other name.
int getListSize (const juce::Identifier& name);

// Folds a value back into 0..1 by one reflection at the edges.
inline float reflect (float v) noexcept
{
    if (v < 0.0f) return -v;
    if (v > 1.0f) return 2.0f - v;
    return v;
}

// out[i] = reflect (a[i] + b[i]) for every index of a; a missing b[i] counts as 0.
void addAndReflect (const float* a, int sizeOfA, float* out, const float* b, int sizeOfB) noexcept;
void addAndReflect (const juce::Array<float>& a, juce::Array<float>& out, const juce::Array<float>& b);

// new[i] = clamp (old[i] + (r - 0.5) * amount, -0.5, 0.5), one draw of r per
// entry in index order; a missing old entry counts as 0.
void makeRandomBiases (const float* oldBiases, int numOld, float amount, juce::Random& random,
                       float* newBiases, int numNew) noexcept;
} // namespace ControlList
