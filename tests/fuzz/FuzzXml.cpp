// The guarded XML reader on arbitrary text, with small limits. Whatever it
// returns keeps to them: no element deeper than the limit, none with more
// attributes than the limit, none the framework would decode; both of its
// builders agree; and a tree it read, written by the framework's writer,
// reads back the same. And, from the same input, a tree of random names and
// strings holding any character a framework string yields, written by the
// framework's writer, reads back with exactly those characters.
//
// From the same input, that tree with text among its elements: the settings
// reader's prediction of where the framework's single-line writer fails is
// that writer's own. And the input as the standalone program's settings file,
// whole, and held as XML where a settings file holds it (in a value and in the
// audio set-up, as elements and as text): the audio set-up handed to the
// window is one the framework writes on one line when it hands it back at
// shutdown; every element the settings writer writes is one the framework
// writes on one line, as its reader of settings files does; and what it
// writes reads back the same through ours and through the framework's reader.
#include "FuzzHarness.h"

#include "core/StandaloneSettings.h"
#include "core/UntrustedInput.h"
#include "tests/support/HeldStrings.h"
#include "tests/support/SingleLineWriter.h"

#include <string>

#include <iterator>
#include <vector>

namespace
{
using heldstrings::charsOf;
using heldstrings::holding;

constexpr untrusted::XmlLimits limits { 16384, 8, 64 };
constexpr untrusted::XmlLimits roomy { 1 << 20, limits.maxDepth, 1024 };

// What the outcome must be for text that holds no markup: it ends at a NUL,
// and a byte order mark and blanks come before the markup.
bool holdsMarkup (const std::uint8_t* data, size_t size)
{
    size_t i = 0;
    if (size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf)
        i = 3;
    while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return i < size && data[i] == '<';
}

// Walks the tree without recursion: a reader that let a deep tree through
// must fail here, not overflow the stack.
void checkWithinLimits (const juce::ValueTree& root)
{
    std::vector<std::pair<juce::ValueTree, int>> pending { { root, 1 } };
    while (! pending.empty())
    {
        auto [tree, depth] = pending.back();
        pending.pop_back();
        if (depth > limits.maxDepth)
            quavirfuzz::fail ("a tree deeper than the limit");
        if (tree.getNumProperties() > untrusted::maxAttributes)
            quavirfuzz::fail ("an element with more attributes than the limit");
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i).toString();
            if (name.startsWith ("base64:") || ! tree[tree.getPropertyName (i)].isString())
                quavirfuzz::fail ("a property that is not plain text, or would be decoded");
        }
        for (const auto& child : tree)
            pending.push_back ({ child, depth + 1 });
    }
}

// Any value a framework string yields (1 to 0x3FFFFF), mostly those XML
// cannot carry, and those the reader's stand-ins are made of.
juce::juce_wchar anyHeldChar (quavirfuzz::Input& in)
{
    static const juce::juce_wchar near[] = { 0x10FFFF, 0xF0000, 0xF0001, 0xFFFFF, 0x100000, 0x100011, 0x10003F, 0x100040,
                                             0x10FFFE, '&', '<', '>', '"', '\'', ';', '#', 'x', ' ' };
    const auto kind = in.byte();
    const auto r = in.u32();
    switch (kind % 8)
    {
        case 0:  return (juce::juce_wchar) (1 + r % 31);
        case 1:  return (juce::juce_wchar) (0xD800 + r % 0x800);
        case 2:  return (juce::juce_wchar) (0xFFFE + r % 2);
        case 3:  return (juce::juce_wchar) (0x110000 + r % (0x400000 - 0x110000));
        case 4:  return near[r % std::size (near)];
        case 5:  return (juce::juce_wchar) (0x20 + r % 0x60);
        default: return (juce::juce_wchar) (1 + r % 0x3FFFFF);
    }
}

// A name both the writer and the reader take: letters, a few beyond ASCII.
juce::String anyName (quavirfuzz::Input& in)
{
    static const juce::juce_wchar letters[] = { 'a', 'b', 'Q', 'Z', '_', 0xE9, 0xDF, 0xF1, 0x3A9, 0x3B1, 0x436, 0x5D0 };
    std::vector<juce::juce_wchar> chars;
    for (int i = 0, length = 1 + in.byte() % 3; i < length; ++i)
        chars.push_back (letters[in.byte() % std::size (letters)]);
    return holding (chars);
}


// A tree of up to a dozen elements within the depth limit, each with a few
// attributes of random names and strings.
std::unique_ptr<juce::XmlElement> anyTree (quavirfuzz::Input& in)
{
    auto root = std::make_unique<juce::XmlElement> (anyName (in));
    std::vector<std::pair<juce::XmlElement*, int>> elements { { root.get(), 1 } };
    for (int i = 0, count = in.byte() % 12; i < count; ++i)
    {
        const auto [parent, depth] = elements[in.byte() % elements.size()];
        if (depth < limits.maxDepth)
            elements.push_back ({ parent->createNewChildElement (anyName (in)), depth + 1 });
    }
    for (auto [element, depth] : elements)
        for (int a = 0, count = in.byte() % 4; a < count; ++a)
        {
            const auto name = anyName (in);
            std::vector<juce::juce_wchar> value;
            for (int c = 0, length = in.byte() % 8; c < length; ++c)
                value.push_back (anyHeldChar (in));
            element->setAttribute (juce::Identifier (name), holding (value));
        }
    return root;
}

bool sameTree (const juce::XmlElement& written, const juce::ValueTree& read)
{
    if (written.getTagName() != read.getType().toString() || written.getNumAttributes() != read.getNumProperties()
        || written.getNumChildElements() != read.getNumChildren())
        return false;
    for (int i = 0; i < written.getNumAttributes(); ++i)
        if (written.getAttributeName (i) != read.getPropertyName (i).toString()
            || charsOf (written.getAttributeValue (i)) != charsOf (read[read.getPropertyName (i)].toString()))
            return false;
    for (int i = 0; i < read.getNumChildren(); ++i)
        if (! sameTree (*written.getChildElement (i), read.getChild (i)))
            return false;
    return true;
}

// The elements alone: an indented document has blanks between them.
bool sameElements (const juce::XmlElement& written, const juce::XmlElement& read)
{
    std::vector<const juce::XmlElement*> children;
    for (const auto* child : read.getChildIterator())
        if (! child->isTextElement())
            children.push_back (child);

    if (written.getTagName() != read.getTagName() || written.getNumAttributes() != read.getNumAttributes()
        || written.getNumChildElements() != (int) children.size())
        return false;
    for (int i = 0; i < written.getNumAttributes(); ++i)
        if (written.getAttributeName (i) != read.getAttributeName (i)
            || charsOf (written.getAttributeValue (i)) != charsOf (read.getAttributeValue (i)))
            return false;
    for (size_t i = 0; i < children.size(); ++i)
        if (! sameElements (*written.getChildElement ((int) i), *children[i]))
            return false;
    return true;
}

void checkWrittenTreesReadBack (const std::uint8_t* data, size_t size)
{
    quavirfuzz::Input in { data, size };
    const auto root = anyTree (in);
    const juce::String texts[] = {
        root->toString(),
        root->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
    };
    for (const auto& text : texts)
    {
        const auto read = untrusted::parseXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), roomy);
        const auto element = untrusted::parseXmlElement (text.toRawUTF8(), text.getNumBytesAsUTF8(), roomy);
        if (read.outcome != untrusted::XmlOutcome::tree || element.outcome != untrusted::XmlOutcome::tree
            || ! sameTree (*root, read.tree) || ! sameElements (*root, *element.element))
        {
            std::fprintf (stderr, "written:\n%s\n", text.toRawUTF8());
            quavirfuzz::fail ("a tree the framework's writer wrote does not read back with the same characters");
        }
    }
}
// The same random tree with text put among its elements: where the settings
// reader predicts that the framework's single-line writer fails is where that
// writer itself would stream its line end.
void checkSingleLineWriterPrediction (const std::uint8_t* data, size_t size)
{
    quavirfuzz::Input in { data, size };
    const auto root = anyTree (in);
    std::vector<juce::XmlElement*> elements { root.get() };
    for (size_t i = 0; i < elements.size(); ++i)
        for (auto* child : elements[i]->getChildIterator())
            elements.push_back (child);
    for (int i = 0, count = in.byte() % 8; i < count; ++i)
    {
        auto* parent = elements[in.byte() % elements.size()];
        parent->insertChildElement (juce::XmlElement::createTextElement ("t"), in.byte() % (parent->getNumChildElements() + 1));
    }

    if (StandaloneSettings::singleLineWriterCrashesOn (*root) != singlelinewriter::streamsLineEnd (*root))
    {
        std::fprintf (stderr, "element:\n%s\n", root->toString (juce::XmlElement::TextFormat().withoutHeader()).toRawUTF8());
        quavirfuzz::fail ("the prediction of where the single-line writer fails is not the writer's own");
    }
}

// A folder of this process's own for the settings file, removed at its end:
// in memory where there is such a file system, since each write of the
// settings waits for the disk.
struct SettingsFolder
{
    SettingsFolder() { folder.createDirectory(); }
    ~SettingsFolder() { folder.deleteRecursively(); }
    static juce::File place()
    {
        const juce::File memory ("/dev/shm");
        const auto name = "quavir-fuzz-settings-" + juce::String (juce::Random::getSystemRandom().nextInt64());
        return memory.isDirectory() && memory.hasWriteAccess() ? memory.getChildFile (name) : juce::File::createTempFile (name);
    }
    const juce::File folder = place();
    const juce::File file = folder.getChildFile ("QUAVIR.settings");
};

void checkSettingsFile (const std::string& text)
{
    static SettingsFolder where;
    const auto& file = where.file;
    if (! file.replaceWithData (text.data(), text.size()))
        quavirfuzz::fail ("the settings file could not be written for the check");

    juce::StringPairArray saved;
    {
        StandaloneSettings settings (file);
        if (settings.wasRefused())
            return;

        // What the window does with the audio set-up: the framework's parser
        // reads it, and when the device it names is missing, the framework
        // hands that element back at shutdown and writes it on one line
        // (PropertySet::setValue with an element).
        if (const auto setup = settings.getXmlValue ("audioSetup"))
        {
            if (singlelinewriter::streamsLineEnd (*setup))
            {
                std::fprintf (stderr, "audio set-up:\n%s\n", settings.getValue ("audioSetup").toRawUTF8());
                quavirfuzz::fail ("an audio set-up handed to the window that the framework cannot write on one line");
            }
            setup->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        }

        if (! settings.save())
            return;
        saved = settings.getAllProperties();
    }

    juce::MemoryBlock written;
    file.loadFileAsData (written);
    // Blank text dropped, as the framework's reader drops it.
    untrusted::NameBudget names;
    const auto document = untrusted::parseXmlElement (written.getData(), written.getSize(),
                                                      { 2 * StandaloneSettings::maxFileBytes, 100, 1 << 20 }, names,
                                                      untrusted::BlankText::dropped);
    if (document.element == nullptr)
        quavirfuzz::fail ("the settings written are not XML");
    for (const auto* value : document.element->getChildIterator())
        if (const auto* held = value->getFirstChildElement(); held != nullptr && ! held->isTextElement()
                                                              && singlelinewriter::streamsLineEnd (*held))
        {
            std::fprintf (stderr, "written:\n%s\n", file.loadFileAsString().toRawUTF8());
            quavirfuzz::fail ("a value written as an element the framework cannot write on one line");
        }

    StandaloneSettings ours (file);
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile frameworks (file, options);
    if (ours.wasRefused() || ours.getAllProperties() != saved || frameworks.getAllProperties() != saved)
    {
        std::fprintf (stderr, "written:\n%s\n", file.loadFileAsString().toRawUTF8());
        quavirfuzz::fail ("the settings written do not read back the same through both readers");
    }
}

// The input held as XML text in a settings file's attribute.
std::string asAttribute (const std::uint8_t* data, size_t size)
{
    std::string text;
    for (size_t i = 0; i < size; ++i)
    {
        switch (data[i])
        {
            case '&': text += "&amp;"; break;
            case '<': text += "&lt;"; break;
            case '"': text += "&quot;"; break;
            default:  text += (char) data[i]; break;
        }
    }
    return text;
}

void checkSettings (const std::uint8_t* data, size_t size)
{
    const std::string input (reinterpret_cast<const char*> (data), size);
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n<VALUE name=\"windowX\" val=\"40\"/>\n";
    const std::string tail = "</PROPERTIES>\n";
    const auto held = asAttribute (data, size);

    checkSettingsFile (input);
    checkSettingsFile (head + "<VALUE name=\"notes\">" + input + "</VALUE>\n<VALUE name=\"audioSetup\">" + input + "</VALUE>\n" + tail);
    checkSettingsFile (head + "<VALUE name=\"notes\" val=\"" + held + "\"/>\n<VALUE name=\"audioSetup\" val=\"" + held + "\"/>\n" + tail);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    checkWrittenTreesReadBack (data, size);
    checkSingleLineWriterPrediction (data, size);
    checkSettings (data, size);

    const auto read = untrusted::parseXml (data, size, limits);
    const auto element = untrusted::parseXmlElement (data, size, limits);

    if (read.outcome != element.outcome)
        quavirfuzz::fail ("the two builders disagree");
    if (size > limits.maxBytes && read.outcome != untrusted::XmlOutcome::refused)
        quavirfuzz::fail ("text over the size limit was not refused");
    if (size <= limits.maxBytes && (read.outcome == untrusted::XmlOutcome::notXml) == holdsMarkup (data, size))
        quavirfuzz::fail ("notXml is not exactly the text without markup");
    if ((read.outcome == untrusted::XmlOutcome::tree) != read.tree.isValid()
        || (read.outcome == untrusted::XmlOutcome::tree) != (element.element != nullptr))
        quavirfuzz::fail ("a tree without the outcome tree, or the outcome without a tree");

    if (read.outcome != untrusted::XmlOutcome::tree)
        return 0;

    checkWithinLimits (read.tree);
    if (! element.element->hasTagName (read.tree.getType().toString())
        || element.element->getNumAttributes() != read.tree.getNumProperties())
        quavirfuzz::fail ("the two builders read different roots");

    const auto written = read.tree.toXmlString();
    const auto again = untrusted::parseXml (written.toRawUTF8(), written.getNumBytesAsUTF8(), roomy);
    if (again.outcome != untrusted::XmlOutcome::tree || ! again.tree.isEquivalentTo (read.tree))
    {
        std::fprintf (stderr, "written:\n%s\n", written.toRawUTF8());
        quavirfuzz::fail ("a tree read, written and read again is not the same");
    }
    return 0;
}
