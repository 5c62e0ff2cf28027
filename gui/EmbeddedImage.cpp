#include "gui/EmbeddedImage.h"

#include "core/EmbeddedResources.h"

juce::Image loadEmbeddedImage (const char* resourceName)
{
    int size = 0;
    const char* data = findEmbeddedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    return juce::ImageCache::getFromMemory (data, size);
}
