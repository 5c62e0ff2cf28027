#include "core/StandaloneSettings.h"

#include "core/PluginProcessor.h"
#include "core/UntrustedInput.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <unordered_map>

namespace
{
// The framework's settings file, element by element.
constexpr const char* documentTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

// The keys the framework's standalone window reads and writes. It saves the
// plug-in's state under "filterState", as a base64 block.
constexpr const char* pluginStateKey = "filterState";
constexpr const char* audioSetupKey = "audioSetup";
constexpr const char* lastStateFileKey = "lastStateFile";
constexpr const char* windowKeys[] { pluginStateKey, audioSetupKey, lastStateFileKey, "shouldMuteInput", "windowX", "windowY" };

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

// What a load makes of a settings file's bytes: why it is refused (nothing
// when it is not), and its values, each name once with the value it last
// has, in the order the document first names them. A document that is not a
// settings document at all holds no values and is not refused: it is one the
// program may write over.
struct Reading
{
    juce::String refusal;
    juce::StringArray names, values;
};

Reading readSettings (const void* bytes, size_t numBytes)
{
    Reading reading;
    const auto document = untrusted::parseXml (bytes, numBytes, fileLimits);
    if (document.outcome == untrusted::XmlOutcome::refused)
    {
        reading.refusal = "is not a settings file that can be read safely";
        return reading;
    }
    if (document.outcome == untrusted::XmlOutcome::notXml || ! document.tree.hasType (documentTag))
        return reading;

    // Looked up by name as they are met: a file of many values reads in a
    // time linear in its size.
    std::unordered_map<juce::String, int> positions;

    for (const auto& element : document.tree)
    {
        const auto name = element[nameAttribute].toString();
        if (! element.hasType (valueTag) || name.isEmpty())
            continue;

        // As the framework reads its file: an element inside VALUE is the
        // value, written out as text; otherwise the "val" attribute is.
        auto value = element.getNumChildren() > 0 ? asFrameworkWritesIt (element.getChild (0))
                                                  : element[valueAttribute].toString();

        if (const auto xml = readValueText (value); xml.outcome == untrusted::XmlOutcome::refused)
        {
            reading.refusal = "\"" + name + "\" holds XML that cannot be read safely";
            return reading;
        }
        else if (xml.outcome == untrusted::XmlOutcome::tree)
        {
            value = asFrameworkWritesIt (xml.tree);
        }

        // The window hands whatever decodes to the plug-in, which reads it as
        // an outside state; the decoding itself must not trust the block. It
        // is kept as the window writes a block (what the window decodes from
        // either is the same), so its text is bounded by the state's limit.
        if (name == pluginStateKey && value.isNotEmpty())
        {
            juce::MemoryBlock state;
            if (! untrusted::decodeBase64Block (value, AudioPluginAudioProcessor::maxStateBytes, state))
            {
                reading.refusal = "\"" + name + "\" is not a plug-in state that can be decoded";
                return reading;
            }
            value = state.toBase64Encoding();
        }

        if (const auto [at, isNew] = positions.emplace (name, reading.names.size()); isNew)
        {
            reading.names.add (name);
            reading.values.add (value);
        }
        else
        {
            reading.values.set (at->second, value);
        }
    }

    return reading;
}

bool isWindowKey (const juce::String& name)
{
    return std::any_of (std::begin (windowKeys), std::end (windowKeys), [&] (const char* key) { return name == key; });
}

// The settings document the framework's settings file writes for these values.
juce::String settingsText (const juce::StringPairArray& values, const std::function<bool (const juce::String&)>& keep)
{
    juce::XmlElement document (documentTag);

    // Added last first: the element appends each child after a walk along all
    // those before it.
    for (int i = values.size(); --i >= 0;)
    {
        const auto& name = values.getAllKeys()[i];
        if (! keep (name))
            continue;

        auto* element = new juce::XmlElement (valueTag);
        element->setAttribute (nameAttribute, name);

        // A value that is XML goes in as an element, as the framework stores it.
        const auto& value = values.getAllValues()[i];
        const auto xml = readValueText (value);
        if (auto asElement = xml.outcome == untrusted::XmlOutcome::tree ? xml.tree.createXml() : nullptr)
            element->addChildElement (asElement.release());
        else
            element->setAttribute (valueAttribute, value);

        document.prependChildElement (element);
    }

    return document.toString();
}

// Replaces the file with the text through a temporary file beside it, as the
// framework's settings file does.
bool replaceWith (const juce::File& file, const juce::String& text)
{
    juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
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

    auto reading = readSettings (bytes.getData(), bytes.getSize());
    if (reading.refusal.isNotEmpty())
        return file.getFullPathName() + ": " + reading.refusal;

    // The set's own way in (set) looks for each name among all before it:
    // quadratic in the number of values. The names are unique by now and in
    // the document's order, so its two lists are filled as they are; nothing
    // else is kept in it.
    auto& values = getAllProperties();
    const_cast<juce::StringArray&> (values.getAllKeys()) = std::move (reading.names);
    const_cast<juce::StringArray&> (values.getAllValues()) = std::move (reading.values);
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

    // Each set of values in turn, until a load takes the text. What the window
    // writes itself always fits: the plug-in's state is a chunk a load takes
    // (at most 1 MiB, so under 1.4 MB in base64, whose characters are written
    // as they are), the window's position two numbers, the mute switch a flag.
    // Only values read from the file and not yet replaced by the window's
    // can keep even the last set out; then nothing is written this time.
    const std::function<bool (const juce::String&)> keeps[] {
        [] (const juce::String&) { return true; },
        isWindowKey,
        [] (const juce::String& name) { return isWindowKey (name) && name != audioSetupKey; },
        [] (const juce::String& name) { return isWindowKey (name) && name != audioSetupKey && name != lastStateFileKey; },
    };

    for (const auto& keep : keeps)
    {
        const auto text = settingsText (getAllProperties(), keep);
        if (readSettings (text.toRawUTF8(), text.getNumBytesAsUTF8()).refusal.isNotEmpty())
            continue;

        if (! replaceWith (file, text))
            return false;
        needsWriting = false;
        return true;
    }

    return false;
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
