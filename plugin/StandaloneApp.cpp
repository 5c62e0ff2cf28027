// The standalone program: the framework's standalone window around the plug-in,
// as the framework's own application class opens it, but with settings read by
// our guarded reader (core/StandaloneSettings.h). The framework's class would
// read ~/.config/QUAVIR.settings with its own parser before anything of ours runs.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "core/StandaloneSettings.h"

namespace
{
class QuavirStandaloneApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override           { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override        { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override                 { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        settings = std::make_unique<StandaloneSettings> (StandaloneSettings::defaultFile (getApplicationName()));

        // The program opens all the same: a user who starts it from a desktop
        // would otherwise see nothing at all.
        if (settings->wasRefused())
            juce::Logger::writeToLog (settings->getRefusal()
                                      + "\nStarting with default settings; the file is left as it is and this run's "
                                        "settings are not kept. Remove the file to have them kept again.");

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.get(),
            false);
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        // The window writes its position, audio set-up and state into the
        // settings as it goes; they are written out after it.
        mainWindow = nullptr;
        settings = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    std::unique_ptr<StandaloneSettings> settings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new QuavirStandaloneApp();
}
