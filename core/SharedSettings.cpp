#include "core/SharedSettings.h"

#include "core/EmbeddedResources.h"
#include "core/Identifiers.h"

juce::File SharedSettings::getFile()
{
    return getUserDataFolder().getChildFile ("settings.xml");
}

SharedSettings::SharedSettings()
{
    const auto file = getFile();

    if (file.existsAsFile())
        if (auto xml = juce::parseXML (file.loadFileAsString()))
            settings = juce::ValueTree::fromXml (*xml);

    if (! settings.isValid())
    {
        settings = defaultSettings;
        needsSave = true;
    }

    mirror();
    settings.addListener (this);
}

SharedSettings::~SharedSettings()
{
    settings.removeListener (this);

    if (needsSave)
        save();
}

void SharedSettings::save()
{
    // Replacing goes through a delete of the target, which would take an
    // (empty) folder of that name with it: a folder is never ours to replace.
    const auto file = getFile();
    if (file.isDirectory())
        return;

    if (auto xml = settings.createXml())
        if (file.replaceWithText (xml->toString()))
            needsSave = false;
}

void SharedSettings::setShowCrosshair (bool shouldShow)
{
    settings.setProperty (IDs::showCrosshair, shouldShow, nullptr);
}

void SharedSettings::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    mirror();
    needsSave = true;
    save();
}

void SharedSettings::mirror() noexcept
{
    showCrosshair.store ((bool) settings.getProperty (IDs::showCrosshair), std::memory_order_relaxed);
}
