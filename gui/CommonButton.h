#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The flat text button every window and the editor are built from. It never
// flips its own toggled state: the owner decides what a click means.
class CommonButton : public juce::Component
{
public:
    explicit CommonButton (const juce::String& text);

    // Changes the caption, not the component's own name, so owners can relabel
    // a button ("on"/"off", a preset's name) without disturbing lookups by name.
    void setName (const juce::String& newText) override;

    virtual void buttonReleased() {}
    virtual void buttonPressed() {}

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    static constexpr juce::uint32 pressedColour = 0xffbabec5;
    static constexpr juce::uint32 hoverColour = 0xffced2d9;
    static constexpr juce::uint32 textColour = 0xff282727;

    bool hover = false;
    bool pressed = false;
    bool toggled = false;
    juce::String text;
    juce::Colour outlineColour { 0xff000000 };
    juce::Justification justification { juce::Justification::centred };
    std::function<void()> onClick = [] {};
};

// An invisible click area: it tracks hover and press and calls onClick, but
// draws nothing, so an image or another widget underneath shows through.
class CommonButtonTransparent : public CommonButton
{
public:
    CommonButtonTransparent() : CommonButton ("null") {}
    void paint (juce::Graphics&) override {}
};
