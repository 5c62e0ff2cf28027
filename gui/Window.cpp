#include "gui/Window.h"

Window::Window (WindowManager* o) : owner (o)
{
    setAlwaysOnTop (true);
}

void Window::parentHierarchyChanged()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    const int w = juce::jmin (getWindowWidth(), parent->getWidth() - 64);
    const int h = juce::jmin (getWindowHeight(), parent->getHeight() - 64);
    setBounds ((parent->getWidth() - w) / 2, (parent->getHeight() - h) / 2, w, h);

    // Taking the window out of its parent keeps its place on the screen, so it
    // stays centred over the editor as its own always-on-top window.
    addToDesktop (juce::ComponentPeer::windowIsTemporary);
}

void Window::showProblem (const juce::String& message)
{
    problem = message;
    repaint();
}

WindowContrast::WindowContrast (Listener* l) : listener (l)
{
    setInterceptsMouseClicks (true, false);
    setAlwaysOnTop (true);
}

void WindowContrast::mouseDown (const juce::MouseEvent& e)
{
    if (listener != nullptr)
        listener->contrastClicked (e);
}

void WindowContrast::parentHierarchyChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (0, 0, parent->getWidth(), parent->getHeight());
}

void WindowPresetBrowser::paint (juce::Graphics& g)
{
    paintWindowBackground (getLocalBounds(), g);
    paintWindowTitle ("Select Preset", { 0, 0, getWidth(), juce::jmin (getHeight(), 32) }, juce::Font(), 14.0f,
                      juce::Colour (windowColours::text), juce::Justification::left, g);
}

juce::Rectangle<int> insetForText (juce::Rectangle<int> area)
{
    return { area.getX() + 16, area.getY(), juce::jmax (area.getWidth() - 32, 0), juce::jmax (area.getHeight(), 0) };
}

void paintWindowBackground (juce::Rectangle<int> area, juce::Graphics& g)
{
    g.fillAll (juce::Colour (windowColours::fill));

    const int header = juce::jmin (area.getHeight(), 32);
    g.setColour (juce::Colour (windowColours::frame));
    g.drawRect (area.toFloat(), 1.0f);
    g.fillRect (area.getX(), area.getY(), area.getWidth(), header);

    g.setColour (juce::Colour (windowColours::headerLine));
    g.fillRect (area.getX(), area.getY() + header, area.getWidth(), juce::jmin (area.getHeight() - header, 1));
}

void paintWindowTitle (const juce::String& text, juce::Rectangle<int> area, juce::Font font, float height,
                       juce::Colour colour, juce::Justification justification, juce::Graphics& g)
{
    g.setColour (colour);
    g.setFont (font.withHeight (height));
    g.drawText (text, insetForText (area), justification, true);
}

float measureTextHeight (const juce::String& text, juce::Font font, float height, float maximumWidth)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (font.withHeight (height), text, 0.0f, 0.0f, maximumWidth, juce::Justification::left);
    return glyphs.getBoundingBox (0, -1, true).getHeight();
}

void paintWindowMessage (const juce::String& text, juce::Rectangle<int>& area, juce::Font font, float height,
                         juce::Colour colour, juce::Justification justification, juce::Graphics& g)
{
    area = insetForText (area);
    g.setColour (colour);
    g.setFont (font.withHeight (height));

    // Empty first and last lines keep the text clear of the area's edges while
    // the block stays centred in it.
    const auto padded = "\n" + text + "\n";
    const float textHeight = measureTextHeight (padded, font, height, (float) area.getWidth());
    g.drawMultiLineText (padded, area.getX(), area.getY() + (int) ((area.getHeight() - textHeight) * 0.5f),
                         area.getWidth(), justification, 0.0f);
}

void paintSeparatorLine (juce::Rectangle<int>& area, juce::Colour colour, juce::Graphics& g)
{
    area = insetForText (area);
    g.setColour (colour);
    g.fillRect (area.getX(), area.getY(), area.getWidth(), juce::jmin (area.getHeight(), 1));
}

void paintFrame (juce::Rectangle<int> area, juce::Colour colour, juce::Graphics& g)
{
    g.setColour (colour);
    g.drawRect (area.toFloat(), 1.0f);
}

void styleWindowButton (CommonButton& b)
{
    b.outlineColour = juce::Colour (windowColours::accent);
    b.justification = juce::Justification::centred;
}
