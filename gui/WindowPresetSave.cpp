#include "gui/WindowPresetSave.h"

#include "gui/PresetFiles.h"

namespace
{
void paintTitle (const juce::String& text, juce::Rectangle<int> area, juce::Colour colour, juce::Graphics& g)
{
    paintWindowTitle (text, area, juce::Font(), 14.0f, colour, juce::Justification::left, g);
}
} // namespace

WindowPresetSave::WindowPresetSave (WindowManager* o, Listener* l) : Window (o), listener (l)
{
    styleWindowButton (cancelButton);
    styleWindowButton (confirmButton);
    nameField.setStyle (juce::Font(), 14.0f, juce::Colour (windowColours::text), false, true,
                        juce::Justification::centred, "untitled preset");
    nameField.setColour (juce::Label::textWhenEditingColourId, juce::Colour (windowColours::text));

    addAndMakeVisible (nameField);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (confirmButton);

    // Either action may close this window; nothing here runs after it.
    cancelButton.onClick = [this] { listener->saveCancelled(); };
    confirmButton.onClick = [this]
    {
        // A name still being typed counts as typed.
        if (nameField.isBeingEdited())
            nameField.hideEditor (false);
        listener->saveConfirmed (nameField.getText());
    };
}

void WindowPresetSave::resized()
{
    nameField.setBounds (16, 76, 224, 24);
    cancelButton.setBounds (16, 124, 96, 24);
    confirmButton.setBounds (144, 124, 96, 24);
}

void WindowPresetSave::paint (juce::Graphics& g)
{
    paintWindowBackground ({ 0, 0, 256, 160 }, g);
    paintTitle ("Save Preset", { 0, 0, 256, 32 }, juce::Colour (windowColours::text), g);
    if (problem.isEmpty())
        paintTitle ("Please, enter a preset name.", { 0, 40, 256, 32 }, juce::Colour (windowColours::text), g);
    else
        paintTitle (problem, { 0, 40, 256, 32 }, juce::Colour (windowColours::problem), g);
    paintFrame ({ 16, 76, 224, 24 }, juce::Colour (windowColours::accent), g);
    juce::Rectangle<int> line (0, 112, 256, 16);
    paintSeparatorLine (line, juce::Colour (windowColours::accent), g);
}

WindowPresetOverwrite::WindowPresetOverwrite (WindowManager* o, Listener* l) : Window (o), listener (l)
{
    styleWindowButton (cancelButton);
    styleWindowButton (confirmButton);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (confirmButton);

    // Either action may close this window; nothing here runs after it.
    cancelButton.onClick = [this] { listener->overwriteCancelled(); };
    confirmButton.onClick = [this] { listener->overwriteConfirmed (target); };
}

void WindowPresetOverwrite::setPresetPath (juce::File t)
{
    target = t;
    repaint();
}

juce::String WindowPresetOverwrite::getQuestion() const
{
    const auto name = target == juce::File() ? juce::String() : presetDisplayName (target);
    return "A preset with the name \"" + name + "\" already exists, would you like to overwrite?";
}

void WindowPresetOverwrite::resized()
{
    cancelButton.setBounds (16, 124, 128, 24);
    confirmButton.setBounds (176, 124, 128, 24);
}

void WindowPresetOverwrite::paint (juce::Graphics& g)
{
    paintWindowBackground ({ 0, 0, 320, 160 }, g);
    paintTitle ("Overwrite Preset", { 0, 0, 320, 32 }, juce::Colour (windowColours::text), g);
    juce::Rectangle<int> message (0, 40, 320, 64);
    paintWindowMessage (problem.isEmpty() ? getQuestion() : problem, message, juce::Font(), 14.0f,
                        juce::Colour (problem.isEmpty() ? windowColours::text : windowColours::problem),
                        juce::Justification::centred, g);
    juce::Rectangle<int> line (0, 112, 320, 48);
    paintSeparatorLine (line, juce::Colour (windowColours::accent), g);
}
