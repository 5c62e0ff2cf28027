#pragma once

#include <juce_graphics/juce_graphics.h>

// One of the module's embedded pictures ("background_png", ...), decoded once
// and kept in JUCE's image cache; an invalid image when the name is unknown.
juce::Image loadEmbeddedImage (const char* resourceName);
