// The guarded XML reader on arbitrary text, with small limits. Whatever it
// returns keeps to them: no element deeper than the limit, none with more
// attributes than the limit, none the framework would decode; both of its
// builders agree; and a tree it read, written by the framework's writer,
// reads back the same.
#include "FuzzHarness.h"

#include "core/UntrustedInput.h"

#include <vector>

namespace
{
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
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
