// The guarded XML reader on arbitrary text, with small limits. Whatever it
// returns keeps to them: no element deeper than the limit, none with more
// attributes than the limit, none the framework would decode; both of its
// builders agree; and a tree it read, written by the framework's writer,
// reads back the same. And, from the same input, a tree of random names and
// strings holding any character a framework string yields, written by the
// framework's writer, reads back with exactly those characters.
#include "FuzzHarness.h"

#include "core/UntrustedInput.h"
#include "tests/support/HeldStrings.h"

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    checkWrittenTreesReadBack (data, size);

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
