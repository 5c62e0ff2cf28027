#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

// One model's visual: the three shader texts and the scene they run in.
struct ModelVisual
{
    juce::String vertexText;    // vertex shader, shared by both programs
    juce::String feedbackText;  // fragment shader of the feedback passes
    juce::String outputText;    // fragment shader of the pass to the screen
    juce::ValueTree sceneTree;  // invalid when the scene text did not parse
};

// The default bundle: resources "vertex_frag", "fb_fragment_frag",
// "output_fragment_frag" and "settings_xml".
ModelVisual loadDefaultVisual();

// The bundle of model index 0..15 (resources "vertex_<N>_frag" .. "settings_<N>_xml",
// N = index + 1); the default bundle when any of the four is missing or empty.
ModelVisual loadModelVisual (int modelIndex);

// An XML text as a tree; an invalid tree when the text is not well-formed.
juce::ValueTree parseSceneText (const juce::String& text);

// 512 x 512 RGB of 8 x 8 cells, 64 px each; the top-left cell is `first`.
juce::Image makeCheckerboardImage (juce::Colour first, juce::Colour second);

// The scene's texture text: the byte count, ".", then the bytes at 6 bits per
// character (the framework's memory-block text form), holding a PNG.
//
// A text that declares more bytes than it can carry or than maxSceneTextureBytes,
// or whose bytes are not an image of at most maxSceneTextureSide pixels a side,
// gives a null image.
juce::Image decodeSceneTexture (const juce::String& text);
juce::String encodeImageAsPng (const juce::Image& image);

// A PNG file's bytes as an image of its own size and format (RGB, or ARGB when
// it has alpha); a null image for anything that is not a whole, valid PNG of at
// most maxSceneTextureSide pixels a side. Damaged data is refused, never read past.
juce::Image decodePng (const void* data, size_t numBytes);

constexpr int maxSceneTextureBytes = 16 * 1024 * 1024;
constexpr int maxSceneTextureSide = 4096;

// The scene as the renderer starts with when a scene is not valid.
extern const char* const builtInSceneText;

// Documents / "Orvelstrand" / "VeldoPerc", created when missing.
juce::File getSceneFolder();

// The tree as XML text: declaration, attributes wrapped within 60 columns, CR LF.
// An invalid tree gives an empty text.
juce::String sceneToXmlText (const juce::ValueTree& scene);

// Writes the tree to getSceneFolder() / "settings.xml" through a temporary file
// beside it; failures are silent and leave an old file as it was.
void writeSceneFile (const juce::ValueTree& scene);
