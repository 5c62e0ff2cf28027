#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class CommonLabel;

// The label's own look: only the label drawing differs from JUCE's.
class CommonLabelLook : public juce::LookAndFeel_V4
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;

    bool bold = false;
    float height = 19.0f;
    juce::Font font;
    juce::Colour colour { 0xff000000 };
    juce::Justification justification { juce::Justification::centred };
    CommonLabel* label = nullptr;
};

class CommonLabel : public juce::Label
{
public:
    CommonLabel();
    ~CommonLabel() override;

    // An empty text keeps the label's current one, so a restyle never blanks it.
    void setStyle (juce::Font font, float height, juce::Colour colour, bool bold, bool editable,
                   juce::Justification justification, juce::String text);

    std::function<void (juce::String)> onTextEdited = [] (juce::String) {};
    CommonLabelLook look;
};
