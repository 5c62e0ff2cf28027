// quavir-host's check of a state file on arbitrary bytes. What it accepts it
// gives back as the framework's own writing of the parts it checked: checked
// again, that is unchanged, and every part decodes to no more bytes than the
// file held.
#include "FuzzHarness.h"

#include "HostStateFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    juce::MemoryBlock checked;
    juce::String error;
    if (! quavirhost::checkedHostState (data, size, checked, error))
    {
        if (error.isEmpty() || checked.getSize() != 0)
            quavirfuzz::fail ("a refusal without a reason, or with a state");
        return 0;
    }

    juce::MemoryBlock again;
    if (! quavirhost::checkedHostState (checked.getData(), checked.getSize(), again, error) || again != checked)
        quavirfuzz::fail ("the rewritten state does not check to itself");

    // Ours to parse: the framework wrote it.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (checked.getData(), (int) checked.getSize());
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        quavirfuzz::fail ("the rewritten state has no plug-in part");
    for (const auto* part : xml->getChildIterator())
    {
        juce::MemoryBlock block;
        if (! block.fromBase64Encoding (part->getAllSubText()) || block.getSize() > size)
            quavirfuzz::fail ("a rewritten part does not decode within the file's size");
    }
    return 0;
}
