#pragma once

#include "gui/CommonButton.h"
#include "gui/CommonLabel.h"
#include "gui/Window.h"

// Asks for the name of a new preset. It only reports the choice; the window
// manager checks the name and writes the file.
class WindowPresetSave : public Window
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void saveConfirmed (juce::String name) = 0;
        virtual void saveCancelled() = 0;
    };

    WindowPresetSave (WindowManager* owner, Listener* listener);

    int getWindowWidth() override { return 256; }
    int getWindowHeight() override { return 160; }
    void resized() override;
    void paint (juce::Graphics&) override;

    CommonButton cancelButton { "Cancel" };
    CommonButton confirmButton { "Confirm" };
    CommonLabel nameField;

private:
    Listener* listener;
};

// Asks whether an existing preset is to be replaced.
class WindowPresetOverwrite : public Window
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void overwriteConfirmed (juce::File target) = 0;
        virtual void overwriteCancelled() = 0;
    };

    WindowPresetOverwrite (WindowManager* owner, Listener* listener);

    void setPresetPath (juce::File target);
    const juce::File& getPresetPath() const noexcept { return target; }
    juce::String getQuestion() const;

    int getWindowWidth() override { return 320; }
    int getWindowHeight() override { return 160; }
    void resized() override;
    void paint (juce::Graphics&) override;

    CommonButton cancelButton { "Cancel" };
    CommonButton confirmButton { "Confirm" };

private:
    juce::File target;
    Listener* listener;
};
