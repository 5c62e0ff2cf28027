#pragma once

// The plug-in's own state text inside what the VST3 host keeps: the host wraps
// it, base64-encoded, in its XML.

#include "PluginHost.h"

#include <gtest/gtest.h>

namespace guitest
{
inline juce::String pluginText (juce::AudioPluginInstance& instance)
{
    return quavirhost::pluginChunk (quavirhost::saveState (instance)).toString();
}

inline void restorePluginText (juce::AudioPluginInstance& instance, const juce::String& text)
{
    const auto state = quavirhost::withPluginChunk (quavirhost::saveState (instance), text.toRawUTF8(),
                                                    text.getNumBytesAsUTF8());
    ASSERT_FALSE (state.isEmpty());
    quavirhost::restoreState (instance, state);
}
} // namespace guitest
