#include "core/SharedSettings.h"

#include "core/EmbeddedResources.h"
#include "core/Identifiers.h"
#include "core/UntrustedInput.h"

namespace
{
constexpr untrusted::XmlLimits fileLimits { SharedSettings::maxFileBytes, SharedSettings::maxFileDepth,
                                            SharedSettings::maxFileNames };
} // namespace

juce::File SharedSettings::getFile()
{
    return getUserDataFolder().getChildFile ("settings.xml");
}

SharedSettings::SharedSettings()
{
    // Read as any outside document is: the store is made when a window or the
    // visualiser first needs it, and a pipe, a huge or a crafted file must not
    // hang or crash the host there.
    const auto file = getFile();
    const auto read = untrusted::parseXmlFile (file, fileLimits);
    settings = read.tree;

    if (! settings.isValid())
    {
        settings = defaultSettings;
        // A missing file, or one that is not XML, is replaced by the defaults
        // when the store goes. One the guard refused stays as it is until a
        // setting is changed: it may not be ours to replace (a pipe, a device).
        needsSave = read.outcome == untrusted::XmlOutcome::notXml || ! file.exists();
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

    const auto textOf = [] (const juce::ValueTree& tree) {
        auto xml = tree.createXml();
        return xml != nullptr ? xml->toString() : juce::String();
    };

    auto text = textOf (settings);
    if (untrusted::parseXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), fileLimits).outcome != untrusted::XmlOutcome::tree)
    {
        auto own = defaultSettings.createCopy();
        own.setProperty (IDs::showCrosshair, getShowCrosshair(), nullptr);
        text = textOf (own);
    }

    if (file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()))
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
