#pragma once

// The plug-in's own state text inside what the VST3 host keeps: the host wraps
// it, base64-encoded, in its XML.

#include "PluginHost.h"

#include <gtest/gtest.h>

namespace guitest
{
inline juce::String pluginText (juce::AudioPluginInstance& instance)
{
    const auto state = quavirhost::saveState (instance);
    auto outer = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock inner;
    if (component == nullptr || ! inner.fromBase64Encoding (component->getAllSubText()))
        return {};
    return inner.toString();
}

inline void restorePluginText (juce::AudioPluginInstance& instance, const juce::String& text)
{
    const auto state = quavirhost::saveState (instance);
    auto outer = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (outer, nullptr);
    auto* component = outer->getChildByName ("IComponent");
    ASSERT_NE (component, nullptr);
    juce::MemoryBlock inner (text.toRawUTF8(), text.getNumBytesAsUTF8());
    component->deleteAllTextElements();
    component->addTextElement (inner.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*outer, result);
    quavirhost::restoreState (instance, result);
}
} // namespace guitest
