#include "core/StandaloneSettings.h"

#include "core/PluginProcessor.h"
#include "core/UntrustedInput.h"

namespace
{
// The framework's settings file, element by element.
constexpr const char* documentTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

// The window saves the plug-in's state under this key, as a base64 block.
constexpr const char* pluginStateKey = "filterState";

// Wait this long after a change before writing, as the framework's settings
// file does: moving the window would write the file at every step.
constexpr int millisecondsBeforeSaving = 3000;

constexpr untrusted::XmlLimits fileLimits { StandaloneSettings::maxFileBytes, StandaloneSettings::maxFileDepth,
                                               StandaloneSettings::maxFileNames };

juce::String asFrameworkWritesIt (const juce::ValueTree& element)
{
    if (auto xml = element.createXml())
        return xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return {};
}

// A value held as text may be XML that the window parses again (it stores its
// audio set-up so): only text that starts as an element can be, the rest
// (numbers, a path, a base64 block) is kept as it is without a look.
untrusted::XmlTree readValueText (const juce::String& text)
{
    if (! text.trimStart().startsWithChar ('<'))
        return { untrusted::XmlOutcome::notXml, {} };
    return untrusted::parseXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), fileLimits);
}
} // namespace

StandaloneSettings::StandaloneSettings (const juce::File& fileToUse)
    : file (fileToUse)
{
    refusal = load();
    if (wasRefused())
        getAllProperties().clear();
}

juce::String StandaloneSettings::load()
{
    if (! file.exists())
        return {};

    juce::MemoryBlock bytes;
    if (const auto read = untrusted::readFile (file, maxFileBytes, bytes); read.failed())
        return read.getErrorMessage();

    const auto document = untrusted::parseXml (bytes.getData(), bytes.getSize(), fileLimits);
    if (document.outcome == untrusted::XmlOutcome::refused)
        return file.getFullPathName() + ": is not a settings file that can be read safely";

    // Not a settings document at all (no markup, or another document):
    // the framework would start without settings and write over it, and so do we.
    if (document.outcome == untrusted::XmlOutcome::notXml || ! document.tree.hasType (documentTag))
        return {};

    if (const auto why = loadValues (document.tree); why.isNotEmpty())
        return file.getFullPathName() + ": " + why;
    return {};
}

StandaloneSettings::~StandaloneSettings()
{
    stopTimer();
    saveIfNeeded();
}

juce::File StandaloneSettings::defaultFile (const juce::String& applicationName)
{
    // The options the framework's standalone program gives its settings file.
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
   #if JUCE_LINUX || JUCE_BSD
    options.folderName = "~/.config";
   #endif
    return options.getDefaultFile();
}

juce::String StandaloneSettings::loadValues (const juce::ValueTree& document)
{
    auto& values = getAllProperties();

    for (const auto& element : document)
    {
        const auto name = element[nameAttribute].toString();
        if (! element.hasType (valueTag) || name.isEmpty())
            continue;

        // As the framework reads its file: an element inside VALUE is the
        // value, written out as text; otherwise the "val" attribute is.
        auto value = element.getNumChildren() > 0 ? asFrameworkWritesIt (element.getChild (0))
                                                  : element[valueAttribute].toString();

        if (const auto xml = readValueText (value); xml.outcome == untrusted::XmlOutcome::refused)
            return "\"" + name + "\" holds XML that cannot be read safely";
        else if (xml.outcome == untrusted::XmlOutcome::tree)
            value = asFrameworkWritesIt (xml.tree);

        // The window hands whatever decodes to the plug-in, which reads it as
        // an outside state; the decoding itself must not trust the block.
        if (name == pluginStateKey && value.isNotEmpty())
        {
            juce::MemoryBlock state;
            if (! untrusted::decodeBase64Block (value, AudioPluginAudioProcessor::maxStateBytes, state))
                return "\"" + name + "\" is not a plug-in state that can be decoded";
        }

        values.set (name, value);
    }

    return {};
}

bool StandaloneSettings::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    return ! needsWriting || save();
}

bool StandaloneSettings::save()
{
    const juce::ScopedLock sl (getLock());
    stopTimer();

    // Replacing goes through a temporary file renamed over the target, which
    // would take a folder of that name with it.
    if (wasRefused() || file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement document (documentTag);
    const auto& values = getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* element = document.createNewChildElement (valueTag);
        element->setAttribute (nameAttribute, values.getAllKeys()[i]);

        // A value that is XML goes in as an element, as the framework stores it.
        const auto& value = values.getAllValues()[i];
        const auto xml = readValueText (value);
        if (auto asElement = xml.outcome == untrusted::XmlOutcome::tree ? xml.tree.createXml() : nullptr)
            element->addChildElement (asElement.release());
        else
            element->setAttribute (valueAttribute, value);
    }

    if (! document.writeTo (file))
        return false;

    needsWriting = false;
    return true;
}

void StandaloneSettings::propertyChanged()
{
    needsWriting = true;
    if (! wasRefused())
        startTimer (millisecondsBeforeSaving);
}

void StandaloneSettings::timerCallback()
{
    saveIfNeeded();
}
