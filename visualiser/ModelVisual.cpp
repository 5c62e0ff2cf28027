#include "visualiser/ModelVisual.h"

#include "core/EmbeddedResources.h"

#include <png.h>

#include <vector>

namespace
{
// A shader or scene text from its resource: the whole block for the default
// bundle, up to the first zero byte for a model's.
juce::String textOf (const char* data, int size, bool stopAtZero)
{
    if (data == nullptr || size <= 0)
        return {};

    if (stopAtZero)
        return juce::String::fromUTF8 (data);

    return juce::String::fromUTF8 (data, size);
}

juce::String resourceText (const char* name, bool stopAtZero)
{
    int size = 0;
    const auto* data = findEmbeddedResource (name, size);
    return textOf (data, size, stopAtZero);
}

// The declared byte count of a memory-block text, or -1 when the text is not of
// that form, declares more than its characters carry, or more than the limit.
juce::int64 declaredTextureBytes (const juce::String& text)
{
    const int dot = text.indexOfChar ('.');
    if (dot <= 0 || dot > 9)
        return -1;

    const auto count = text.substring (0, dot);
    if (! count.containsOnly ("0123456789"))
        return -1;

    const auto bytes = count.getLargeIntValue();
    if (bytes <= 0 || bytes > maxSceneTextureBytes)
        return -1;

    // Every character the decoder takes carries six bits.
    juce::int64 carriers = 0;
    for (auto p = text.getCharPointer() + dot + 1; ! p.isEmpty(); ++p)
        if (const auto c = (int) *p; c >= 43 && c < 43 + 80)
            ++carriers;

    if (bytes > carriers * 6 / 8)
        return -1;

    return bytes;
}

} // namespace

const char* const builtInSceneText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<ROOT fps=\"60\" fbopass=\"1\" clearOnSwap=\"1\" showPlugin=\"0\">\r\n"
    "  <TEXTURES texture1=\"\" texture2=\"\" texture3=\"\" texture4=\"\"/>\r\n"
    "</ROOT>\r\n";

juce::ValueTree parseSceneText (const juce::String& text)
{
    if (auto xml = juce::parseXML (text))
        return juce::ValueTree::fromXml (*xml);

    return {};
}

ModelVisual loadDefaultVisual()
{
    ModelVisual v;
    v.vertexText = resourceText ("vertex_frag", false);
    v.feedbackText = resourceText ("fb_fragment_frag", false);
    v.outputText = resourceText ("output_fragment_frag", false);
    v.sceneTree = parseSceneText (resourceText ("settings_xml", false));
    return v;
}

ModelVisual loadModelVisual (int modelIndex)
{
    const auto n = juce::String (modelIndex + 1);
    const juce::String names[] = { "vertex_" + n + "_frag", "fb_fragment_" + n + "_frag",
                                   "output_fragment_" + n + "_frag", "settings_" + n + "_xml" };
    const char* data[4] {};
    int sizes[4] {};

    for (int i = 0; i < 4; ++i)
    {
        data[i] = findEmbeddedResource (names[i].toRawUTF8(), sizes[i]);
        if (data[i] == nullptr || sizes[i] == 0)
            return loadDefaultVisual();
    }

    ModelVisual v;
    v.vertexText = textOf (data[0], sizes[0], true);
    v.feedbackText = textOf (data[1], sizes[1], true);
    v.outputText = textOf (data[2], sizes[2], true);
    v.sceneTree = parseSceneText (textOf (data[3], sizes[3], true));
    return v;
}

juce::Image makeCheckerboardImage (juce::Colour first, juce::Colour second)
{
    constexpr int side = 512, cell = 64;
    juce::Image image (juce::Image::RGB, side, side, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pixels.setPixelColour (x, y, ((x / cell + y / cell) % 2 == 0) ? first : second);

    return image;
}

juce::Image decodeSceneTexture (const juce::String& text)
{
    if (declaredTextureBytes (text) < 0)
        return {};

    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (text))
        return {};

    return decodePng (block.getData(), block.getSize());
}

juce::Image decodePng (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes < 8 || numBytes > (size_t) maxSceneTextureBytes)
        return {};

    png_image png {};
    png.version = PNG_IMAGE_VERSION;

    if (png_image_begin_read_from_memory (&png, data, numBytes) == 0)
        return {};

    if (png.width == 0 || png.height == 0
        || png.width > (png_uint_32) maxSceneTextureSide || png.height > (png_uint_32) maxSceneTextureSide)
    {
        png_image_free (&png);
        return {};
    }

    const bool hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba (PNG_IMAGE_SIZE (png));

    if (png_image_finish_read (&png, nullptr, rgba.data(), 0, nullptr) == 0)
    {
        png_image_free (&png);
        return {};
    }

    const int width = (int) png.width, height = (int) png.height;
    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        const auto* row = rgba.data() + (size_t) y * (size_t) width * 4;
        for (int x = 0; x < width; ++x)
            pixels.setPixelColour (x, y, juce::Colour (row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]));
    }

    return image;
}

juce::String encodeImageAsPng (const juce::Image& image)
{
    if (! image.isValid())
        return {};

    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, out))
        return {};

    return out.getMemoryBlock().toBase64Encoding();
}

juce::File getSceneFolder()
{
    auto folder = getUserDocumentsFolder().getChildFile ("Orvelstrand").getChildFile ("VeldoPerc");

    if (folder.getFullPathName().isEmpty() || ! folder.exists())
        folder.createDirectory();

    return folder;
}

juce::String sceneToXmlText (const juce::ValueTree& scene)
{
    if (auto xml = scene.createXml())
        return xml->toString (juce::XmlElement::TextFormat());  // declaration, 60 columns, CR LF

    return {};
}

void writeSceneFile (const juce::ValueTree& scene)
{
    const auto file = getSceneFolder().getChildFile ("settings.xml");

    // Replacing deletes the target first, which would take a folder of that name with it.
    if (file.isDirectory())
        return;

    file.replaceWithText (sceneToXmlText (scene), false, false, "\r\n");
}
