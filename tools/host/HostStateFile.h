#pragma once

#include <juce_core/juce_core.h>

// quavir-host's state file is the VST3 host's own state: the framework's
// binary-wrapped XML, a VST3PluginState element holding the plug-in's parts
// (IComponent, IEditController) as blocks "SIZE.BASE64". The framework reads
// it with its recursive XML parser and allocates whatever SIZE says, so a file
// is checked here first, with the same reader as every outside document, and
// the framework is handed only the state written anew from what the check read.
namespace quavirhost
{
constexpr size_t maxStateFileBytes = 16 * 1024 * 1024;

// The state in data rewritten by the framework's own writer from its checked
// parts, into out. False, with error saying why, when it is not such a state:
// not the binary wrapping, XML the reader refuses, an element of another
// layout, or a block that is not in the form the framework writes or that
// declares more bytes than its text holds.
bool checkedHostState (const void* data, size_t size, juce::MemoryBlock& out, juce::String& error);
} // namespace quavirhost
