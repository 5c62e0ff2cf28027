#pragma once

#include "gui/CommonButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class WindowManager;

// The base of every pop-up: a fixed-size panel that, once the window manager
// adds it to the editor, centres itself there and moves to the desktop as a
// borderless temporary window above everything else.
class Window : public juce::Component
{
public:
    explicit Window (WindowManager* owner);

    virtual int getWindowHeight() { return 256; }
    virtual int getWindowWidth() { return 384; }

    void parentHierarchyChanged() override;

    // Told when the window manager lets the window go. Its deletion waits for
    // the click that asked for it to return, by which time the processor may be
    // gone: anything bound to the processor is let go here.
    virtual void windowClosing() {}

    // A short line telling the user why the window stays open (a refused name,
    // a failed save); the window draws it in place of its prompt.
    void showProblem (const juce::String& message);
    const juce::String& getProblem() const noexcept { return problem; }

protected:
    WindowManager* owner;
    juce::String problem;
};

// Lies over the whole editor while a window is shown: it draws nothing and
// turns any press on the editor into a request to close the window, so the
// press never reaches the control underneath.
class WindowContrast : public juce::Component
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void contrastClicked (const juce::MouseEvent&) = 0;
    };

    explicit WindowContrast (Listener* listener);

    void mouseDown (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override {}

private:
    Listener* listener;
};

// The frame around the preset browser (which the window manager adds).
class WindowPresetBrowser : public Window
{
public:
    using Window::Window;
    int getWindowHeight() override { return 512; }
    int getWindowWidth() override { return 640; }
    void paint (juce::Graphics&) override;
};

namespace windowColours
{
constexpr juce::uint32 fill = 0xffe4e7ee;
constexpr juce::uint32 frame = 0xffd9dde6;
constexpr juce::uint32 headerLine = 0xffedeff3;
constexpr juce::uint32 text = 0xff000000;
constexpr juce::uint32 accent = 0xffa0aabc;
constexpr juce::uint32 problem = 0xffb3261e;
} // namespace windowColours

// Painting shared by the windows. Areas are in the component's coordinates;
// the helpers that take the area by reference shrink it as they draw.
void paintWindowBackground (juce::Rectangle<int> area, juce::Graphics& g);
void paintWindowTitle (const juce::String& text, juce::Rectangle<int> area, juce::Font font, float height,
                       juce::Colour colour, juce::Justification justification, juce::Graphics& g);
void paintWindowMessage (const juce::String& text, juce::Rectangle<int>& area, juce::Font font, float height,
                         juce::Colour colour, juce::Justification justification, juce::Graphics& g);
float measureTextHeight (const juce::String& text, juce::Font font, float height, float maximumWidth);
void paintSeparatorLine (juce::Rectangle<int>& area, juce::Colour colour, juce::Graphics& g);
void paintFrame (juce::Rectangle<int> area, juce::Colour colour, juce::Graphics& g);

// Gives a window's button the look all windows share.
void styleWindowButton (CommonButton&);

// The text area the title, message and separator helpers draw into: 16 pixels in from both sides.
juce::Rectangle<int> insetForText (juce::Rectangle<int> area);
