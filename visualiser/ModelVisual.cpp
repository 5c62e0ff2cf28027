#include "visualiser/ModelVisual.h"

#include "core/EmbeddedResources.h"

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

// Width and height from a PNG header, or false when the bytes are no PNG.
bool pngSize (const juce::MemoryBlock& block, juce::uint32& width, juce::uint32& height)
{
    static const unsigned char signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    const auto* b = static_cast<const unsigned char*> (block.getData());

    if (block.getSize() < 24 || std::memcmp (b, signature, sizeof (signature)) != 0
        || std::memcmp (b + 12, "IHDR", 4) != 0)
        return false;

    width = juce::ByteOrder::bigEndianInt (b + 16);
    height = juce::ByteOrder::bigEndianInt (b + 20);
    return true;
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

    juce::uint32 width = 0, height = 0;
    if (! pngSize (block, width, height) || width == 0 || height == 0
        || width > (juce::uint32) maxSceneTextureSide || height > (juce::uint32) maxSceneTextureSide)
        return {};

    juce::PNGImageFormat png;
    juce::MemoryInputStream in (block, false);
    return png.decodeImage (in);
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
