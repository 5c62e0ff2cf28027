#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A flat text button: white outline, a light fill when toggled, onClick on mouse up.
class BTN : public juce::Component
{
public:
    explicit BTN (juce::String text = {});

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::String text;
    bool toggled = false;
    std::function<void()> onClick = [] {};
};

// An integer stepper: "-" and "+" at the sides, drag to change, the label and
// value in between.
class SELECT : public juce::Component
{
public:
    SELECT (juce::String label, int minimum, int maximum, int initialValue);

    // value = v clamped to the range; the text follows; onChange is told.
    void setValue (int v);
    // The same, without telling onChange (the renderer mirrors scenes with it).
    void setValueWithoutNotification (int v);
    int getValue() const noexcept { return value; }
    const juce::String& getText() const noexcept { return shownText; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    std::function<void (SELECT*, int)> onChange = [] (SELECT*, int) {};

    BTN minusButton { "-" }, plusButton { "+" };

private:
    void store (int v);

    juce::String label;
    int minimum, maximum, value;
    int valueAtDragStart = 0;
    juce::String shownText;
};

// The visualiser's developer panel. The product builds one per renderer and
// never shows it or gives it a listener; the renderer keeps it in line with
// each scene it applies.
class OGL_SETTINGS_WINDOW : public juce::Component,
                            private juce::Slider::Listener
{
public:
    // What the panel's controls ask of the renderer.
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void textureSelected (int index, juce::Image image) = 0;
        virtual void feedbackPassesChanged (int passes) = 0;
        virtual void fpsChanged (int fps) = 0;
        virtual void renderNextFrame() = 0;
        virtual void clearOnSwapChanged (bool on) = 0;
        virtual void showPluginChanged (bool on) = 0;
        virtual void clearFrameBufferRequested() = 0;
        virtual void textureCleared (int index) = 0;
        virtual void extraParamChanged (int index, float value) = 0;
        virtual void saveStateRequested() = 0;
    };

    static constexpr int numSliders = 32;

    OGL_SETTINGS_WINDOW();
    ~OGL_SETTINGS_WINDOW() override;

    void setListener (Listener* l) noexcept { listener = l; }

    // The renderer mirrors a scene: steppers without notification, toggles and previews.
    void showScene (int fps, int feedbackPasses, bool clearOnSwap, bool showPlugin,
                    const juce::Image* previews /* four */);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    // The text "Print Sliders" builds: "mod_<n> = <value>;\n" per slider.
    juce::String slidersText() const;

    SELECT fpsSelect { "FPS", 0, 100, 60 };
    SELECT passesSelect { "FB Passes", 1, 64, 1 };
    BTN textureButtons[4] { BTN ("Texture 1"), BTN ("Texture 2"), BTN ("Texture 3"), BTN ("Texture 4") };
    BTN clearButtons[4] { BTN ("Clear"), BTN ("Clear"), BTN ("Clear"), BTN ("Clear") };
    BTN renderNextButton { "Render Next Frame" };
    BTN clearOnSwapButton { "Clear on swap" };
    BTN showPluginButton { "Show plugin background" };
    BTN revealFeedbackButton { "Reveal fb shader" };
    BTN revealOutputButton { "Reveal output shader" };
    BTN clearFrameBufferButton { "Clear frame buffer" };
    BTN spareButton;
    juce::TextButton randomizeButton { "Randomize Sliders" }, printButton { "Print Sliders" },
        saveButton { "save state" };
    juce::OwnedArray<juce::Slider> sliders;
    juce::OwnedArray<juce::Label> labels;
    juce::Image previews[4];

private:
    void sliderValueChanged (juce::Slider*) override;
    void chooseTexture (int index);

    Listener* listener = nullptr;
    juce::File lastTexturePath;
    int pendingTextureIndex = 0;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Point<int> positionAtDragStart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OGL_SETTINGS_WINDOW)
};
