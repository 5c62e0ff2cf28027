#pragma once

#include <cstdint>
#include <vector>

// Reads what the display shows, as a window system's screenshot does: OpenGL
// content and embedded plug-in windows included. Kept apart from every JUCE
// header: Xlib's macros clash with JUCE's names.
namespace quavirhost
{
// ARGB pixels of the screen area, row by row. False when the display cannot be read.
bool captureScreenArea (int x, int y, int width, int height, std::vector<std::uint32_t>& argb);

// A host process answers X errors itself (a bare virtual display has no window
// manager, and JUCE asks for its properties): this one ignores them.
void installForgivingXErrorHandler();
} // namespace quavirhost
