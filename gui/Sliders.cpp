#include "gui/Sliders.h"

#include "gui/EmbeddedImage.h"

namespace
{
constexpr float degreesToRadians = 0.017453292f;

juce::AffineTransform rotationDegrees (float degrees, float cx, float cy)
{
    return juce::AffineTransform::rotation (degrees * degreesToRadians, cx, cy);
}
} // namespace

//==============================================================================
ResizeHack::ResizeHack (juce::Component& s) : slider (s) { slider.addComponentListener (this); }
ResizeHack::~ResizeHack() { slider.removeComponentListener (this); }

//==============================================================================
RotaryFiller::RotaryFiller (bool left) : leftSide (left) { setInterceptsMouseClicks (false, false); }

void RotaryFiller::strokeArc (juce::Graphics& g, float fromDegrees, float toDegrees)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    juce::Path arc;
    arc.addCentredArc (w * 0.5f, h * 0.5f, (w - 10.0f) * 0.5f, (h - 10.0f) * 0.5f, 0.0f,
                       fromDegrees * degreesToRadians, toDegrees * degreesToRadians, true);
    g.setColour (juce::Colour (0xffffffff));
    g.strokePath (arc, juce::PathStrokeType (2.0f));
}

void RotaryFiller::paint (juce::Graphics& g)
{
    if (leftSide)
        strokeArc (g, -135.0f, arcValue * 90.0f - 135.0f);
    else
        strokeArc (g, (1.0f - arcValue) * 90.0f + 45.0f, 135.0f);
}

void RotaryFiller2::paint (juce::Graphics& g) { strokeArc (g, -135.0f, arcValue * 270.0f - 135.0f); }

//==============================================================================
CommonSlider::CommonSlider() : ResizeHack (static_cast<juce::Component&> (*this))
{
    setTextBoxStyle (juce::Slider::NoTextBox, true, 1, 1);
}

void CommonSlider::valueChanged()
{
    valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
    updateDisplay();
}

//==============================================================================
ParameterSlider::ParameterSlider (juce::RangedAudioParameter* p)
    : ResizeHack (static_cast<juce::Component&> (*this)), parameter (p)
{
    setTextBoxStyle (juce::Slider::NoTextBox, true, 1, 1);
    if (parameter == nullptr)
        return;

    attachment = std::make_unique<ParameterWatcher> (*parameter, [this] (float normalised) {
        setValue (parameter->convertFrom0to1 (normalised), juce::dontSendNotification);
        updateDisplay();
    });

    const auto& range = parameter->getNormalisableRange();
    setNormalisableRange (juce::NormalisableRange<double> (range.start, range.end, range.interval));
    setDoubleClickReturnValue (true, range.convertFrom0to1 (parameter->getDefaultValue()), juce::ModifierKeys::altModifier);
    setValue (range.convertFrom0to1 (parameter->getValue()), juce::dontSendNotification);
}

ParameterSlider::~ParameterSlider()
{
    if (inGesture && parameter != nullptr)
        parameter->endChangeGesture();
}

float ParameterSlider::normalisedValue() const
{
    return parameter != nullptr ? parameter->convertTo0to1 ((float) getValue()) : 0.0f;
}

void ParameterSlider::startedDragging()
{
    if (parameter != nullptr && ! inGesture)
    {
        inGesture = true;
        parameter->beginChangeGesture();
    }
}

void ParameterSlider::stoppedDragging()
{
    if (parameter != nullptr && inGesture)
    {
        inGesture = false;
        parameter->endChangeGesture();
    }
}

void ParameterSlider::valueChanged()
{
    if (parameter == nullptr)
        return;

    const float n = normalisedValue();
    if (inGesture)
    {
        parameter->setValueNotifyingHost (n);
    }
    else
    {
        // A change outside a drag (a double-click reset) is a gesture of its own.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (n);
        parameter->endChangeGesture();
    }

    valueLabel.setText (getTextFromValue (getValue()), juce::dontSendNotification);
    valueChangedByUser();
    if (onUserChange)
        onUserChange();
}

//==============================================================================
Rotary1::Rotary1 (juce::RangedAudioParameter* p) : ParameterSlider (p)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    dial = loadEmbeddedImage ("rotary_dial_png");
    filler.arcValue = normalisedValue();
    setBufferedToImage (true);
}

void Rotary1::updateDisplay()
{
    filler.arcValue = normalisedValue();
    filler.repaint();
    repaint();
}

void Rotary1::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float angle = normalisedValue() * 0.75f * 360.0f - 135.0f;
    g.addTransform (rotationDegrees (angle, w * 0.5f, h * 0.5f));
    if (dial.isValid())
        g.drawImageTransformed (dial, rotationDegrees (-angle, 4.0f, 4.0f).translated (w * 0.5f - 4.0f, 16.0f));
}

//==============================================================================
void ArcSliderLook::paint (juce::Slider& s, juce::Graphics& g, const juce::Image& dial, bool leftSide, float normalised)
{
    const float a = leftSide ? normalised : 1.0f - normalised;
    const float angle = leftSide ? a * 90.0f - 90.0f : a * 90.0f + 90.0f;
    g.addTransform (rotationDegrees (angle, (float) s.getWidth() * 0.5f, (float) s.getHeight() * 0.5f));
    if (dial.isValid())
    {
        const float d = (float) dial.getWidth();
        g.drawImageTransformed (dial, rotationDegrees (-angle, d * 0.5f, d * 0.5f).translated (5.0f, 5.0f));
    }
}

bool ArcSliderLook::hitTest (const juce::Component& c, bool leftSide, int x, int y)
{
    const int w = c.getWidth(), h = c.getHeight();
    const int strip = juce::jmin (w, 32);
    const bool inColumns = leftSide ? (x >= 0 && x < strip) : (x >= w - strip && x < w);
    return inColumns && y >= 16 && y < juce::jmax (h - 32, 0) + 16;
}

//==============================================================================
Slider1::Slider1 (bool left) : leftSide (left), filler (left)
{
    setSliderStyle (juce::Slider::LinearVertical);
    dial = loadEmbeddedImage ("slider_dial_png");
    filler.arcValue = normalisedValue();
}

float Slider1::normalisedValue() const
{
    const float lo = (float) getMinimum(), hi = (float) getMaximum();
    return hi > lo ? ((float) getValue() - lo) / (hi - lo) : 0.0f;
}

void Slider1::updateDisplay()
{
    filler.arcValue = normalisedValue();
    filler.repaint();
    repaint();
}

void Slider1::paint (juce::Graphics& g) { ArcSliderLook::paint (*this, g, dial, leftSide, normalisedValue()); }

//==============================================================================
SliderParameter1::SliderParameter1 (juce::RangedAudioParameter* p, bool left)
    : ParameterSlider (p), leftSide (left), filler (left)
{
    setSliderStyle (juce::Slider::LinearVertical);
    dial = loadEmbeddedImage ("slider_dial_png");
    filler.arcValue = normalisedValue();
}

void SliderParameter1::updateDisplay()
{
    filler.arcValue = normalisedValue();
    filler.repaint();
    repaint();
}

void SliderParameter1::paint (juce::Graphics& g) { ArcSliderLook::paint (*this, g, dial, leftSide, normalisedValue()); }
