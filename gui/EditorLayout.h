#pragma once

// Where everything sits on the editor's 768 x 624 face. The editor places its
// children from this table and the artwork generator draws the background's
// frames, rings and labels around the same numbers, so the two never drift
// apart. Plain numbers only: the generator builds without the editor.
namespace layout
{
struct Box
{
    int x, y, w, h;
    constexpr int right() const noexcept { return x + w; }
    constexpr int bottom() const noexcept { return y + h; }
    constexpr float centreX() const noexcept { return (float) x + (float) w * 0.5f; }
    constexpr float centreY() const noexcept { return (float) y + (float) h * 0.5f; }
};

constexpr int editorWidth = 768;
constexpr int editorHeight = 624;

// In stacking order, bottom first.
constexpr Box renderer { 192, 49, 576, 575 };
constexpr Box presetSelector { 272, 16, 224, 16 };
constexpr Box settingsButton { 0, 0, 48, 48 };
constexpr Box randomizeButton { 64, 112, 64, 64 };
constexpr Box stressRotary { 64, 240, 64, 64 };
constexpr Box stressArc { 60, 236, 72, 72 };
constexpr Box fluidSlider { 28, 460, 136, 136 };
constexpr Box fluidArc { 43, 475, 106, 106 };
constexpr Box bleedRotary { 64, 496, 64, 64 };
constexpr Box bleedArc { 60, 492, 72, 72 };
constexpr Box spikeRotary { 64, 368, 64, 64 };
constexpr Box spikeArc { 60, 364, 72, 72 };
constexpr Box randomAmountSlider { 28, 76, 136, 136 };
constexpr Box randomAmountArc { 43, 91, 106, 106 };
constexpr Box instabilitySlider { 28, 76, 136, 136 };
constexpr Box instabilityArc { 43, 91, 106, 106 };
constexpr Box undoButton { 68, 176, 32, 32 };
constexpr Box redoButton { 92, 176, 32, 32 };
constexpr Box modelSelector { 560, 12, 192, 24 };
constexpr Box stressLed { 24, 256, 32, 32 };
constexpr Box spikeLed { 24, 384, 32, 32 };
constexpr Box bleedLed { 24, 512, 32, 32 };
// The warning line under the preset selector, in the header below its frame.
constexpr Box presetProblem { 272, 37, 224, 12 };

// The preset selector's own areas, relative to it: save, name, previous, next.
constexpr Box presetSave { 0, 0, 40, 16 };
constexpr Box presetPrevious { 188, 0, 16, 16 };
constexpr Box presetNext { 208, 0, 16, 16 };

// The widget pictures' sizes.
constexpr int randomizeImageSize = 64;
constexpr int ledImageSize = 32;
constexpr int undoRedoImageSize = 32;
constexpr int rotaryDialSize = 8;
constexpr int sliderDialSize = 40;

// An arc's radius inside its box, and the orbit of a slider's dial: the dial
// picture sits at (5, 5) in the slider's square and turns about its centre.
constexpr float arcRadius (const Box& arc) noexcept { return ((float) arc.w - 10.0f) * 0.5f; }
constexpr float sliderDialOrbit = 60.8112f; // |(68, 68) - (25, 25)|
// Rotary dial: its dot is centred 16 + 4 pixels below the knob's top edge.
constexpr float rotaryDialOrbit = 12.0f;
} // namespace layout
