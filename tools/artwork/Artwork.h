#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace artwork
{
struct Picture
{
    juce::String fileName;  // as it lies in resources/, e.g. "background.png"
    juce::MemoryBlock png;  // the encoded file
};

// Draws every picture of the editor. Empty, with the reason in error, when the
// pinned font cannot be read.
std::vector<Picture> drawAll (juce::String& error);
} // namespace artwork
