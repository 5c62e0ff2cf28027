#pragma once

#include "gui/CommonLabel.h"
#include "gui/ParameterWatcher.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// Listens to its own slider's moves and resizes; every slider here leaves the
// hook empty.
class ResizeHack : public juce::ComponentListener
{
public:
    explicit ResizeHack (juce::Component& slider);
    ~ResizeHack() override;

    void componentMovedOrResized (juce::Component&, bool, bool) override { sliderMovedOrResized(); }
    virtual void sliderMovedOrResized() {}

private:
    juce::Component& slider;
};

// The value arc that sits beside a control (a sibling the editor places): a
// white line over the background's dark channel. A left or right quarter.
class RotaryFiller : public juce::Component
{
public:
    explicit RotaryFiller (bool leftSide = true);
    void paint (juce::Graphics&) override;

    bool leftSide;
    float arcValue = 0.0f;

protected:
    void strokeArc (juce::Graphics&, float fromDegrees, float toDegrees);
};

// A knob's arc: three quarters of a turn, clockwise from -135 degrees.
class RotaryFiller2 : public RotaryFiller
{
public:
    void paint (juce::Graphics&) override;
};

// A slider bound to nothing but its own value (the randomise amount).
class CommonSlider : public juce::Slider, public ResizeHack
{
public:
    CommonSlider();
    void valueChanged() override;

    virtual void updateDisplay() {}
    virtual void valueChangedByUser() {}

    CommonLabel nameLabel, valueLabel;
    bool showNameLabel = false, showValueLabel = false;
    int trackMargin = 0;
};

// A slider bound to one of the processor's parameters. A change by the user
// goes to the parameter with host notification, inside a change gesture (a
// drag is one gesture from press to release; a double-click reset is one of
// its own), so hosts record it as automation. A change from anywhere else
// comes back on the message thread and sets the slider silently.
class ParameterSlider : public juce::Slider, public ResizeHack
{
public:
    explicit ParameterSlider (juce::RangedAudioParameter* parameter);
    ~ParameterSlider() override;

    void valueChanged() override;
    void startedDragging() override;
    void stoppedDragging() override;

    virtual void updateDisplay() {}
    virtual void valueChangedByUser() {}

    // The slider's value in the parameter's normalised form, snapped to its steps.
    float normalisedValue() const;

    std::function<void()> onUserChange;
    CommonLabel nameLabel, valueLabel;
    bool showNameLabel = false, showValueLabel = false;
    int trackMargin = 0;
    juce::RangedAudioParameter* parameter;

private:
    std::unique_ptr<ParameterWatcher> attachment;
    bool inGesture = false;
};

// A macro knob (Stress, Spike, Bleed): the dial's dot circles the centre.
class Rotary1 : public ParameterSlider
{
public:
    explicit Rotary1 (juce::RangedAudioParameter* parameter);
    void paint (juce::Graphics&) override;
    void updateDisplay() override;
    void valueChangedByUser() override { updateDisplay(); }

    juce::Image dial;
    RotaryFiller2 filler;
};

// The quarter-circle dial of an arc slider and its hit strip, shared by both kinds.
struct ArcSliderLook
{
    static void paint (juce::Slider&, juce::Graphics&, const juce::Image& dial, bool leftSide, float normalised);
    static bool hitTest (const juce::Component&, bool leftSide, int x, int y);
};

// The randomise amount: its value is shared with the processor (juce::Value).
class Slider1 : public CommonSlider
{
public:
    explicit Slider1 (bool leftSide);
    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override { return ArcSliderLook::hitTest (*this, leftSide, x, y); }
    void updateDisplay() override;
    void valueChangedByUser() override { updateDisplay(); }
    float normalisedValue() const;

    bool leftSide;
    juce::Image dial;
    RotaryFiller filler;
};

// Fluid and Instability.
class SliderParameter1 : public ParameterSlider
{
public:
    SliderParameter1 (juce::RangedAudioParameter* parameter, bool leftSide);
    void paint (juce::Graphics&) override;
    bool hitTest (int x, int y) override { return ArcSliderLook::hitTest (*this, leftSide, x, y); }
    void updateDisplay() override;
    void valueChangedByUser() override { updateDisplay(); }

    bool leftSide;
    juce::Image dial;
    RotaryFiller filler;
};
