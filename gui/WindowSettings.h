#pragma once

#include "core/SharedSettings.h"
#include "gui/CommonButton.h"
#include "gui/CommonLabel.h"
#include "gui/Window.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The settings pop-up: version, the maker's web site, credits, the crosshair
// switch of the visualiser and the pitch-bend range.
class WindowSettings : public Window
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void creditsRequested() = 0;
        virtual void settingsClosed() = 0;
    };

    WindowSettings (WindowManager& owner, Listener* listener);
    ~WindowSettings() override;

    void windowClosing() override;

    int getWindowWidth() override { return 256; }
    int getWindowHeight() override { return 320; }
    void resized() override;
    void paint (juce::Graphics&) override;

    // Opens an address in the default browser. A seam: tests never launch one.
    static std::function<void (const juce::URL&)>& websiteOpener();
    static const char* websiteAddress;

    CommonButton websiteButton { "Go to the orvelstrand website" };
    CommonButton creditsButton { "Credits" };
    CommonButton crosshairToggle { "off" };
    CommonLabel crosshairLabel;
    CommonLabel pitchBendLabel;
    juce::Slider pitchBendSlider;
    CommonButton closeButton { "Close" };

private:
    void setCrosshairShown (bool shown);

    Listener* listener;
    juce::SharedResourcePointer<SharedSettings> settings;
    std::unique_ptr<juce::SliderParameterAttachment> pitchBendAttachment;
};

// The thanks, in a new order every time it opens.
class WindowCredits : public Window
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void creditsClosed() = 0;
    };

    WindowCredits (WindowManager& owner, Listener* listener);

    int getWindowWidth() override { return 256; }
    int getWindowHeight() override { return 336; }
    void resized() override;
    void paint (juce::Graphics&) override;

    // The comma-separated list, trimmed, shuffled and joined with ", ".
    static juce::String shuffleNames (const juce::String& list);

    juce::String names;
    CommonButton closeButton { "Close" };

private:
    Listener* listener;
};
