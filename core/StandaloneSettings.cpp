#include "core/StandaloneSettings.h"

#include "core/PluginProcessor.h"
#include "core/UntrustedInput.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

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

juce::String asFrameworkWritesIt (const juce::XmlElement& element)
{
    // Where it would crash, with line ends that are empty: the same elements
    // and text, with blanks of indentation between.
    auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    if (StandaloneSettings::singleLineWriterCrashesOn (element))
        format.newLineChars = "";
    return element.toString (format);
}

// Whether the framework's reader takes every name in the element: it takes a
// name only of letters, digits and "_-:." among the first 128 characters, and
// refuses the whole file for any other, where XML and our reader take many
// more.
bool frameworkTakesNames (const juce::XmlElement& element)
{
    auto takes = [] (const juce::String& name) {
        for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            if (! ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                   || c == ':' || c == '.'))
                return false;
        }
        return name.isNotEmpty();
    };

    if (! takes (element.getTagName()))
        return false;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! takes (element.getAttributeName (i)))
            return false;
    for (const auto* child : element.getChildIterator())
        if (! child->isTextElement() && ! frameworkTakesNames (*child))
            return false;
    return true;
}

// Whether the framework writes the element on one line, as its reader of
// settings files and its set of values (setValue with an element) do: only
// such an element is written into the file as one, or handed to the window.
bool frameworkWritesOnOneLine (const juce::XmlElement& element)
{
    return ! StandaloneSettings::singleLineWriterCrashesOn (element);
}

// The audio set-up without any text. The window hands it to the device
// manager, which hands it back unchanged at shutdown when the device it names
// is missing, and the window then writes it on one line: text before an
// element is what makes that writer crash, and the framework never writes any
// text into an audio set-up. Without text it is also one that reads back the
// same at every load (blank text the framework's parser drops where the window
// parses it again, a CDATA section kept).
void dropText (juce::XmlElement& element)
{
    for (auto* child = element.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (child->isTextElement())
            element.removeChildElement (child, true);
        else
            dropText (*child);
        child = next;
    }
}

// A value held as text, read as one element: only text that starts as an
// element can be one, the rest (numbers, a path, a base64 block) is left
// without a look. Its names count in the budget of the document it came from,
// which it joins when written.
untrusted::XmlElementRead readValueText (const juce::String& text, untrusted::NameBudget& names)
{
    if (! text.trimStart().startsWithChar ('<'))
        return { untrusted::XmlOutcome::notXml, {} };
    return untrusted::parseXmlElement (text.toRawUTF8(), text.getNumBytesAsUTF8(), fileLimits, names,
                                       untrusted::BlankText::dropped);
}

// What a load makes of a settings file's bytes: why it is refused (nothing
// when it is not), and its values, each name once with the value it last
// has, in the order the document first names them. A document that is not a
// settings document at all holds no values and is not refused: it is one the
// program may write over.
//
// Each value is what the framework's own reader makes of it: the element a
// VALUE holds, written out as the framework writes it, text and all; else its
// "val" string as it is, whatever it looks like. The one exception is the
// audio set-up, which the window parses again with the framework's own
// parser: it keeps only text our writer wrote from an element our reader
// checked, without the text inside it, and an audio set-up that is no element
// is left out (the window then uses its defaults).
struct Reading
{
    juce::String refusal;
    juce::StringArray names, values;
};

Reading readSettings (const void* bytes, size_t numBytes)
{
    Reading reading;
    // The file's names, those of the audio set-up held as text included,
    // count against one limit: each one reaches the framework's list of names.
    untrusted::NameBudget names;
    const auto document = untrusted::parseXmlElement (bytes, numBytes, fileLimits, names, untrusted::BlankText::dropped);
    if (document.outcome == untrusted::XmlOutcome::refused)
    {
        reading.refusal = "is not a settings file that can be read safely";
        return reading;
    }
    if (document.outcome == untrusted::XmlOutcome::notXml || ! document.element->hasTagName (documentTag))
        return reading;

    // Looked up by name as they are met, in an ordered map: a file of many
    // values reads in a time that grows no faster than n log n, whatever
    // the names (no hash of theirs to collide).
    std::map<juce::String, int> positions;
    std::vector<bool> leftOut;

    for (const auto* element : document.element->getChildWithTagNameIterator (valueTag))
    {
        const auto name = element->getStringAttribute (nameAttribute);
        if (name.isEmpty())
            continue;

        const auto* held = element->getFirstChildElement();
        auto value = held != nullptr ? asFrameworkWritesIt (*held) : element->getStringAttribute (valueAttribute);
        bool omitted = false;

        if (name == audioSetupKey)
        {
            // Written as text, by hand or by an earlier build: read as an
            // element by our reader, or not handed on at all.
            auto xml = held != nullptr && ! held->isTextElement()
                           ? untrusted::XmlElementRead { untrusted::XmlOutcome::tree, std::make_unique<juce::XmlElement> (*held) }
                           : held == nullptr ? readValueText (value, names)
                                             : untrusted::XmlElementRead { untrusted::XmlOutcome::notXml, {} };
            if (xml.outcome == untrusted::XmlOutcome::refused)
            {
                reading.refusal = "\"" + name + "\" holds XML that cannot be read safely";
                return reading;
            }
            // Without text, it is one the framework writes on one line.
            omitted = xml.outcome != untrusted::XmlOutcome::tree;
            if (! omitted)
                dropText (*xml.element);
            value = omitted ? juce::String() : asFrameworkWritesIt (*xml.element);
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
            leftOut.push_back (omitted);
        }
        else
        {
            reading.values.set (at->second, value);
            leftOut[(size_t) at->second] = omitted;
        }
    }

    // At most one name is left out: the audio set-up.
    if (const auto at = positions.find (audioSetupKey); at != positions.end() && leftOut[(size_t) at->second])
    {
        reading.names.remove (at->second);
        reading.values.remove (at->second);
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

    // Values read as elements here bring their names into the framework's
    // list of names, and into the document a load counts them in: they are
    // counted against the file's one limit, the document's own names
    // included, and past it the rest are written as strings.
    untrusted::NameBudget names;
    for (const auto* own : { documentTag, valueTag, nameAttribute, valueAttribute })
        names.names.emplace (own);

    // A value that is XML goes in as an element, as the framework stores it,
    // when a load reads exactly the value back from the element, ours and the
    // framework's, and the framework's reader can write the element on one
    // line, as it does to read it (else it crashes); any other value as a
    // string, which a load reads back as it is. The names are spent on the
    // audio set-up first, the value the window writes and parses again, then
    // on the rest in their order: what becomes of a value does not hang on
    // where it stands.
    const int n = values.size();
    std::vector<std::unique_ptr<juce::XmlElement>> asElements ((size_t) n);
    std::vector<int> order;
    order.reserve ((size_t) n);
    if (const auto setup = values.getAllKeys().indexOf (audioSetupKey); setup >= 0)
        order.push_back (setup);
    for (int i = 0; i < n; ++i)
        if (values.getAllKeys()[i] != audioSetupKey)
            order.push_back (i);

    for (const auto i : order)
    {
        if (! keep (values.getAllKeys()[i]))
            continue;
        const auto& value = values.getAllValues()[i];
        auto xml = readValueText (value, names);
        if (xml.outcome == untrusted::XmlOutcome::tree && frameworkTakesNames (*xml.element)
            && frameworkWritesOnOneLine (*xml.element) && asFrameworkWritesIt (*xml.element) == value)
            asElements[(size_t) i] = std::move (xml.element);
    }

    // Added last first: the element appends each child after a walk along all
    // those before it.
    for (int i = n; --i >= 0;)
    {
        const auto& name = values.getAllKeys()[i];
        if (! keep (name))
            continue;

        auto* element = new juce::XmlElement (valueTag);
        element->setAttribute (nameAttribute, name);
        if (asElements[(size_t) i] != nullptr)
            element->addChildElement (asElements[(size_t) i].release());
        else
            element->setAttribute (valueAttribute, values.getAllValues()[i]);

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

bool StandaloneSettings::singleLineWriterCrashesOn (const juce::XmlElement& element, int level)
{
    if (level >= 0)
    {
        // Its attributes are wrapped, with a line end, past this many bytes.
        size_t lineLength = 0;
        for (int i = 0; i < element.getNumAttributes(); ++i)
        {
            if (lineLength > 60)
                return true;
            juce::XmlElement one ("x");
            one.setAttribute (element.getAttributeName (i), element.getAttributeValue (i));
            lineLength += one.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).getNumBytesAsUTF8() - 4;
        }
    }
    bool afterText = false;
    for (const auto* child : element.getChildIterator())
    {
        if (! child->isTextElement())
        {
            if ((level >= 0 && ! afterText) || singleLineWriterCrashesOn (*child, afterText ? 0 : (level >= 0 ? level + 2 : -1)))
                return true;
        }
        afterText = child->isTextElement();
    }
    return level >= 0 && element.getFirstChildElement() != nullptr && ! afterText;
}
