#include "gui/WindowSettings.h"

#include "core/Credits.h"
#include "gui/WindowManager.h"

#include <random>

namespace
{
void styleLabel (CommonLabel& label, const juce::String& text)
{
    label.setStyle (juce::Font(), 14.0f, juce::Colour (windowColours::text), false, false,
                    juce::Justification::left, text);
}
} // namespace

// The plug-in's own site (its COMPANY_WEBSITE).
const char* WindowSettings::websiteAddress = "https://orvelstrand.example";

std::function<void (const juce::URL&)>& WindowSettings::websiteOpener()
{
    static std::function<void (const juce::URL&)> opener = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
    return opener;
}

WindowSettings::WindowSettings (WindowManager& o, Listener* l) : Window (&o), listener (l)
{
    if (auto* editorSide = o.listener)
        if (auto* bend = editorSide->getValueTreeState().getParameter ("Bend"))
            pitchBendAttachment = std::make_unique<juce::SliderParameterAttachment> (
                *bend, pitchBendSlider, editorSide->getValueTreeState().undoManager);

    addAndMakeVisible (websiteButton);
    addAndMakeVisible (creditsButton);
    addAndMakeVisible (crosshairToggle);
    addAndMakeVisible (crosshairLabel);
    addAndMakeVisible (pitchBendLabel);
    addAndMakeVisible (pitchBendSlider);
    addAndMakeVisible (closeButton);

    websiteButton.justification = juce::Justification::left;
    creditsButton.justification = juce::Justification::left;
    closeButton.justification = juce::Justification::centred;
    for (auto* b : { &websiteButton, &creditsButton, &closeButton })
        b->outlineColour = juce::Colour (windowColours::accent);

    websiteButton.onClick = [] { websiteOpener() (juce::URL (websiteAddress)); };
    creditsButton.onClick = [this] { listener->creditsRequested(); };

    crosshairToggle.outlineColour = juce::Colour (windowColours::accent);
    crosshairToggle.justification = juce::Justification::centred;
    crosshairToggle.toggled = settings->getShowCrosshair();
    crosshairToggle.setName (crosshairToggle.toggled ? "on" : "off");
    crosshairToggle.onClick = [this] { setCrosshairShown (! crosshairToggle.toggled); };

    styleLabel (crosshairLabel, "show crosshair");
    styleLabel (pitchBendLabel, "pitchbend");

    pitchBendSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    pitchBendSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 48, 32);
    pitchBendSlider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff000000));
    pitchBendSlider.setColour (juce::Slider::thumbColourId, juce::Colour (0xff808080));
    pitchBendSlider.setColour (juce::Slider::trackColourId, juce::Colour (0xffd3d3d3));
    pitchBendSlider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xffd3d3d3));
    pitchBendSlider.setRange (0.0, 12.0, 1.0);
    pitchBendSlider.setTextValueSuffix (" st");
    pitchBendSlider.setNumDecimalPlacesToDisplay (0);

    // Either action may close this window; nothing here runs after it.
    closeButton.onClick = [this] { listener->settingsClosed(); };
}

WindowSettings::~WindowSettings()
{
    // The slider stops driving the parameter before anything else goes.
    pitchBendAttachment.reset();
}

void WindowSettings::windowClosing()
{
    pitchBendAttachment.reset();
}

void WindowSettings::setCrosshairShown (bool shown)
{
    crosshairToggle.toggled = shown;
    crosshairToggle.repaint();
    crosshairToggle.setName (shown ? "on" : "off");
    settings->setShowCrosshair (shown);  // written to the settings file at once
}

void WindowSettings::resized()
{
    const int w = getWidth(), h = getHeight();
    websiteButton.setBounds (16, 76, 224, 24);
    creditsButton.setBounds (16, 108, 224, 24);
    crosshairToggle.setBounds (32, 156, 32, 32);
    crosshairLabel.setBounds (72, 156, 144, 32);
    pitchBendLabel.setBounds (40, 204, 176, 32);
    pitchBendSlider.setBounds (32, 236, 192, 24);
    closeButton.setBounds (w / 2 + 16, h - 36, w / 2 - 32, 24);
}

void WindowSettings::paint (juce::Graphics& g)
{
    const int w = getWidth();
    paintWindowBackground (getLocalBounds(), g);
    const juce::Rectangle<int> header (0, 0, w, 32);
    paintWindowTitle ("Settings", header, juce::Font(), 14.0f, juce::Colour (windowColours::text),
                      juce::Justification::left, g);
    paintWindowTitle (QUAVIR_VERSION, header, juce::Font(), 14.0f, juce::Colour (windowColours::text),
                      juce::Justification::right, g);
    for (int y : { 144, 200, 272 })
    {
        juce::Rectangle<int> line (0, y, w, 1);
        paintSeparatorLine (line, juce::Colour (windowColours::accent), g);
    }
}

//==============================================================================
WindowCredits::WindowCredits (WindowManager& o, Listener* l) : Window (&o), listener (l)
{
    addAndMakeVisible (closeButton);
    styleWindowButton (closeButton);
    names = shuffleNames (creditsText);
    // Closing may delete this window; nothing here runs after it.
    closeButton.onClick = [this] { listener->creditsClosed(); };
}

juce::String WindowCredits::shuffleNames (const juce::String& list)
{
    juce::StringArray tokens;
    tokens.addTokens (list, ",", "");
    tokens.trim();

    std::random_device device;
    std::mt19937 generator (device());
    std::shuffle (tokens.begin(), tokens.end(), generator);
    return tokens.joinIntoString (", ");
}

void WindowCredits::resized()
{
    const int w = getWidth(), h = getHeight();
    closeButton.setBounds (w / 2 + 16, h - 36, w / 2 - 32, 24);
}

void WindowCredits::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto black = juce::Colour (windowColours::text);
    paintWindowBackground (getLocalBounds(), g);
    paintWindowTitle ("Credits", { 0, 0, w, 32 }, juce::Font(), 14.0f, black, juce::Justification::left, g);
    juce::Rectangle<int> heading (0, 56, w, 0);
    paintWindowMessage ("ORVELSTRAND & VELDO would like to thank:", heading, juce::Font(), 14.0f, black,
                        juce::Justification::left, g);
    juce::Rectangle<int> body (0, 56, w, h - 88);
    paintWindowMessage (names, body, juce::Font(), 14.0f, black, juce::Justification::left, g);
}
