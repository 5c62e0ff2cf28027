#include "VisualiserFixture.h"

using namespace vistest;

namespace
{
juce::String resourceText (const juce::String& name)
{
    int size = 0;
    const auto* data = findEmbeddedResource (name.toRawUTF8(), size);
    return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
}

juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

juce::Image gradient (int w, int h)
{
    juce::Image image (juce::Image::RGB, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 5), (juce::uint8) (x ^ y)));
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                return false;
    return true;
}
} // namespace

TEST (Checkerboard, hasEightByEightCellsOfSixtyFourPixelsStartingWithTheFirstColour)
{
    const auto board = makeCheckerboardImage (juce::Colour (0xff000000), juce::Colour (0xffffffff));
    ASSERT_EQ (board.getWidth(), 512);
    ASSERT_EQ (board.getHeight(), 512);
    EXPECT_EQ (board.getFormat(), juce::Image::RGB);

    const struct { int x, y; juce::uint32 argb; } probes[] = {
        { 0, 0, 0xff000000 }, { 63, 63, 0xff000000 }, { 64, 0, 0xffffffff }, { 0, 64, 0xffffffff },
        { 64, 64, 0xff000000 }, { 511, 511, 0xff000000 }, { 448, 0, 0xffffffff }, { 200, 130, 0xffffffff }, { 200, 200, 0xff000000 },
    };
    for (const auto& p : probes)
        EXPECT_EQ (board.getPixelAt (p.x, p.y).getARGB(), p.argb) << p.x << ", " << p.y;
}

TEST (SceneTexture, isThePngInTheMemoryBlockTextFormAndRoundTrips)
{
    const auto image = gradient (37, 23);
    const auto text = encodeImageAsPng (image);
    const auto png = pngOf (image);

    EXPECT_EQ (text, png.toBase64Encoding());
    EXPECT_TRUE (text.startsWith (juce::String ((int) png.getSize()) + "."));

    const auto back = decodeSceneTexture (text);
    ASSERT_TRUE (back.isValid());
    EXPECT_TRUE (samePixels (back, image));
}

TEST (SceneTexture, refusesTextsThatAreNotAPngOfASaneSize)
{
    const auto png = pngOf (gradient (16, 16));
    const auto half = juce::MemoryBlock (png.getData(), png.getSize() / 2);

    // A PNG whose header claims 100000 x 100000 pixels.
    juce::MemoryBlock huge (png);
    auto* b = static_cast<juce::uint8*> (huge.getData());
    for (int i : { 16, 20 })
    {
        b[i] = 0; b[i + 1] = 0x01; b[i + 2] = 0x86; b[i + 3] = 0xa0;
    }

    juce::String longText ("20000000.");
    longText += juce::String::repeatedString ("A", 30000000);

    const juce::String texts[] = {
        "", ".", "abc", "-5.AAAA", "12x.AAAAAAAAAAAAAAAAA", "100.ABCD",
        juce::MemoryBlock ("not a picture at all", 20).toBase64Encoding(),
        half.toBase64Encoding(),
        huge.toBase64Encoding(),
        longText,  // more than 16 MB declared, however much text follows
    };

    for (const auto& text : texts)
        EXPECT_FALSE (decodeSceneTexture (text).isValid()) << text.substring (0, 40);
}

TEST (ModelVisuals, outsideTheSixteenModelsGiveTheDefaultBundle)
{
    const auto fallback = loadDefaultVisual();
    EXPECT_TRUE (fallback.vertexText.startsWith ("#version 330 core"));
    EXPECT_EQ (fallback.feedbackText, resourceText ("fb_fragment_frag"));
    EXPECT_TRUE (fallback.sceneTree.isValid());

    for (int index : { -1, 16, 1000 })
    {
        const auto v = loadModelVisual (index);
        EXPECT_EQ (v.vertexText, fallback.vertexText) << index;
        EXPECT_EQ (v.feedbackText, fallback.feedbackText) << index;
        EXPECT_EQ (v.outputText, fallback.outputText) << index;
        EXPECT_TRUE (v.sceneTree.isEquivalentTo (fallback.sceneTree)) << index;
    }
}

TEST (ModelVisuals, eachModelHasItsOwnBundleAndSceneAsShipped)
{
    juce::StringArray feedbackTexts;

    for (int index = 0; index < 16; ++index)
    {
        const auto n = juce::String (index + 1);
        const auto v = loadModelVisual (index);
        SCOPED_TRACE (n);

        EXPECT_EQ (v.vertexText, resourceText ("vertex_" + n + "_frag"));
        EXPECT_EQ (v.feedbackText, resourceText ("fb_fragment_" + n + "_frag"));
        EXPECT_EQ (v.outputText, resourceText ("output_fragment_" + n + "_frag"));
        feedbackTexts.addIfNotAlreadyThere (v.feedbackText);

        // Every shipped scene: 60 fps, one pass, no plugin background, one texture.
        const auto& scene = v.sceneTree;
        ASSERT_TRUE (scene.hasType ("ROOT"));
        EXPECT_EQ ((int) scene["fps"], 60);
        EXPECT_EQ ((int) scene["fbopass"], 1);
        EXPECT_EQ ((int) scene["showPlugin"], 0);
        const bool keepsHistory = index == 5 || index == 6 || index == 7 || index == 10;
        EXPECT_EQ ((int) scene["clearOnSwap"], keepsHistory ? 0 : 1);

        const auto textures = scene.getChildWithName ("TEXTURES");
        const auto texture = decodeSceneTexture (textures["texture1"].toString());
        EXPECT_TRUE (texture.isValid());
        // The generator writes the same text form as the framework.
        juce::MemoryBlock block;
        block.fromBase64Encoding (textures["texture1"].toString());
        EXPECT_EQ (block.toBase64Encoding(), textures["texture1"].toString());
        for (auto* other : { "texture2", "texture3", "texture4" })
            EXPECT_TRUE (textures[other].toString().isEmpty());
    }

    EXPECT_EQ (feedbackTexts.size(), 16);
}

TEST (SceneFile, isTheTreeAsXmlWithCrLfInTheDocumentsFolder)
{
    TemporaryFolders folders;
    juce::ValueTree scene ("ROOT");
    scene.setProperty ("fps", 30, nullptr).setProperty ("fbopass", 2, nullptr);
    scene.appendChild (juce::ValueTree ("TEXTURES").setProperty ("texture1", "", nullptr), nullptr);

    writeSceneFile (scene);

    const auto file = folders.sceneFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<ROOT fps=\"30\" fbopass=\"2\">\r\n"
               "  <TEXTURES texture1=\"\"/>\r\n</ROOT>\r\n");
    EXPECT_EQ (getSceneFolder(), file.getParentDirectory());

    EXPECT_TRUE (sceneToXmlText (juce::ValueTree()).isEmpty());
}
