#include "gui/CommonButton.h"

CommonButton::CommonButton (const juce::String& t) : text (t) {}

void CommonButton::setName (const juce::String& newText)
{
    text = newText;
    repaint();
}

void CommonButton::paint (juce::Graphics& g)
{
    if (pressed || toggled)
        g.fillAll (juce::Colour (pressedColour));
    else if (hover)
        g.fillAll (juce::Colour (hoverColour));

    g.setColour (outlineColour);
    g.drawRect (0, 0, getWidth(), getHeight(), 1);

    g.setColour (juce::Colour (textColour));
    g.drawText (text, 8, 8, juce::jmax (getWidth() - 16, 0), juce::jmax (getHeight() - 16, 0),
                justification, true);
}

void CommonButton::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void CommonButton::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void CommonButton::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    buttonPressed();
    repaint();
}

void CommonButton::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    buttonReleased();
    repaint();
    // Last: the handler may close the window this button sits in.
    if (onClick)
        onClick();
}
