#include "HostStateFile.h"

#include "core/UntrustedInput.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iterator>

namespace quavirhost
{
namespace
{
constexpr juce::uint32 wrappedXmlMagic = 0x21324356;  // what the framework writes before the text
const char* const partNames[] = { "IComponent", "IEditController" };

// The root and its parts, text in each part: a part nested deeper, or a third
// element beside the two, is refused as it opens. Three names, with room.
constexpr untrusted::XmlLimits fileLimits { maxStateFileBytes, 2, 16, (int) std::size (partNames) };

bool refuse (juce::String& error, const juce::String& why)
{
    error = "not a state this host saved: " + why;
    return false;
}
} // namespace

bool checkedHostState (const void* data, size_t size, juce::MemoryBlock& out, juce::String& error)
{
    if (size > maxStateFileBytes)
        return refuse (error, "too large");
    if (size <= 8 || juce::ByteOrder::littleEndianInt (data) != wrappedXmlMagic)
        return refuse (error, "no state header");

    // The framework reads as much of the text as the header says, within the data.
    const auto declared = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declared == 0)
        return refuse (error, "no text");
    const auto* text = static_cast<const char*> (data) + 8;
    const auto read = untrusted::parseXmlElement (text, juce::jmin (declared, size - 8), fileLimits);
    if (read.outcome != untrusted::XmlOutcome::tree)
        return refuse (error, "its XML is refused");

    const auto& root = *read.element;
    if (! root.hasTagName ("VST3PluginState") || root.getNumAttributes() != 0)
        return refuse (error, "another root element");

    juce::XmlElement rewritten ("VST3PluginState");
    for (const auto* part : root.getChildIterator())
    {
        if (part->isTextElement())
        {
            if (! part->getText().containsOnly (" \t\r\n"))
                return refuse (error, "text outside the parts");
            continue;
        }

        const auto name = part->getTagName();
        if (name != partNames[0] && name != partNames[1])
            return refuse (error, "an unknown part <" + name + ">");
        if (rewritten.getChildByName (name) != nullptr)
            return refuse (error, "the part <" + name + "> twice");
        if (part->getNumAttributes() != 0)
            return refuse (error, "attributes on <" + name + ">");

        // Only in the form the framework writes: the size it holds, then its
        // own base64 of exactly that many bytes.
        const auto blockText = part->getAllSubText();
        juce::MemoryBlock block;
        if (! untrusted::decodeBase64Block (blockText, maxStateFileBytes, block) || block.toBase64Encoding() != blockText)
            return refuse (error, "a block in <" + name + "> that is malformed or declares more than its text holds");

        rewritten.createNewChildElement (name)->addTextElement (block.toBase64Encoding());
    }

    if (rewritten.getChildByName (partNames[0]) == nullptr)
        return refuse (error, "no plug-in state in it");

    juce::AudioProcessor::copyXmlToBinary (rewritten, out);
    return true;
}
} // namespace quavirhost
