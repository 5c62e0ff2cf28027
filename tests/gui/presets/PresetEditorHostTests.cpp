// Presets through the editor of the built .vst3, as a user meets them: the
// editor opened by a host, clicked with the display's own pointer (xdotool),
// saving into the user folder under HOME and loading back through the browser
// and the selector's stepping, while the host watches the state chunk.

#include "EditorSession.h"
#include "PluginHost.h"
#include "presets/HostedState.h"
#include "ScreenCapture.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using guitest::pluginText;
using guitest::isWarningColour;
using guitest::pumpUntil;

namespace
{
// A click of the display's pointer at a point of the screen; the plug-in's
// windows then get it as from a user.
void clickAt (juce::Point<int> p)
{
    const auto command = "xdotool mousemove " + juce::String (p.x) + " " + juce::String (p.y) + " click 1";
    ASSERT_EQ (std::system (command.toRawUTF8()), 0) << command;
    quavirhost::runMessageLoop (100);
}

juce::uint32 screenPixel (juce::Point<int> p)
{
    std::vector<std::uint32_t> argb;
    return quavirhost::captureScreenArea (p.x, p.y, 1, 1, argb) && ! argb.empty() ? argb[0] : 0;
}

// A pop-up window shows on the screen: its header strip and its fill.
bool windowShownAt (juce::Point<int> topLeft)
{
    return screenPixel (topLeft + juce::Point<int> (5, 5)) == 0xffd9dde6
        && screenPixel (topLeft + juce::Point<int> (5, 45)) == 0xffe4e7ee;
}

juce::File userPresets()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Orvelstrand/QUAVIR/User Presets");
}
// The built .vst3 loaded as a host loads it, with an empty user preset folder.
class EditorPresets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::system ("command -v xdotool >/dev/null") != 0)
            GTEST_SKIP() << "xdotool is missing (scripts/install-deps installs it)";

        juce::String error;
        plugin = quavirhost::loadVst3 (juce::File (QUAVIR_VST3_BUNDLE), 48000.0, 256, error);
        ASSERT_NE (plugin.instance, nullptr) << error;
        userPresets().deleteRecursively();
    }

    void TearDown() override { userPresets().deleteRecursively(); }

    quavirhost::LoadedPlugin plugin;
};
} // namespace

TEST_F (EditorPresets, SaveThenLoadBackThroughTheBrowserAndTheSelector)
{
    auto& instance = *plugin.instance;

    quavirhost::setParameterByName (instance, "MatterX", "0.35");
    quavirhost::setParameterByName (instance, "Bend", "5");
    pluginText (instance);  // hands over the changes the host still holds

    quavirhost::EditorWindow window (instance);
    ASSERT_TRUE (window.isOpen());
    const auto editor = window.getScreenBounds().getPosition();
    const auto saveWindow = editor + juce::Point<int> ((768 - 256) / 2, (624 - 160) / 2);
    const auto browserWindow = editor + juce::Point<int> (64, 56);
    ASSERT_TRUE (pumpUntil ([&] { return window.capture().isValid() && screenPixel (editor + juce::Point<int> (300, 300)) != 0; }))
        << "the display read back";
    ASSERT_TRUE (window.waitUntilDrawn()) << "the editor drawn on the screen";
    quavirhost::runMessageLoop (300);

    // The save area left of the preset name, then "Confirm" with the offered name.
    clickAt (editor + juce::Point<int> (272 + 20, 16 + 8));
    ASSERT_TRUE (pumpUntil ([&] { return windowShownAt (saveWindow); })) << "the save window";
    clickAt (saveWindow + juce::Point<int> (144 + 48, 124 + 12));
    const auto file = userPresets().getChildFile ("untitled preset.preset");
    ASSERT_TRUE (pumpUntil ([&] { return file.existsAsFile(); })) << "the saved file " << file.getFullPathName();
    const auto saved = file.loadFileAsString();
    EXPECT_EQ (saved, pluginText (instance)) << "a preset is the host's state chunk, in the same format";

    // Changed by the host, loaded back through the browser: the user root on the
    // left, the preset on the right, then "confirm".
    quavirhost::setParameterByName (instance, "MatterX", "0.9");
    quavirhost::setParameterByName (instance, "Bend", "11");
    EXPECT_NE (pluginText (instance), saved);
    clickAt (editor + juce::Point<int> (272 + 48 + 66, 16 + 8));
    ASSERT_TRUE (pumpUntil ([&] { return windowShownAt (browserWindow); })) << "the browser window";
    clickAt (browserWindow + juce::Point<int> (16 + 100, 32 + 56 + 32 + 16));
    // The preset's row shows in the right column once the user root is listed.
    // This probe paces the click only (it does not tell the row reliably); the
    // wait on the state below decides.
    const auto presetRow = browserWindow + juce::Point<int> (336 + 100, 32 + 56 + 16);
    pumpUntil ([&] { return screenPixel (presetRow + juce::Point<int> (-80, -14)) != 0xffe4e7ee; }, 5000);
    clickAt (presetRow);
    ASSERT_TRUE (pumpUntil ([&] { return pluginText (instance) == saved; })) << "the preset chosen in the browser";
    clickAt (browserWindow + juce::Point<int> (336 + 144, 32 + 444 + 12));
    EXPECT_TRUE (pumpUntil ([&] { return ! windowShownAt (browserWindow); })) << "the browser window closed";
    EXPECT_EQ (pluginText (instance), saved);
    EXPECT_EQ (quavirhost::findParameter (instance, "MatterX")->getCurrentValueAsText().getFloatValue(), 0.35f);

    // Changed again, loaded back by the selector's next and previous steps (one
    // preset in the user root: each step comes back to it).
    quavirhost::setParameterByName (instance, "MatterX", "0.1");
    EXPECT_NE (pluginText (instance), saved);  // the host hands its change over before the click
    clickAt (editor + juce::Point<int> (272 + 208 + 8, 16 + 8));
    EXPECT_TRUE (pumpUntil ([&] { return pluginText (instance) == saved; })) << "next";
    quavirhost::setParameterByName (instance, "Bend", "2");
    EXPECT_NE (pluginText (instance), saved);
    clickAt (editor + juce::Point<int> (272 + 188 + 8, 16 + 8));
    EXPECT_TRUE (pumpUntil ([&] { return pluginText (instance) == saved; })) << "previous";
}

TEST_F (EditorPresets, AnUnreadablePresetIsNamedAsSuchNotAsTheLoadedOne)
{
    auto& instance = *plugin.instance;
    ASSERT_TRUE (userPresets().createDirectory());

    // A good preset, then one cut short, as a failed copy leaves it.
    quavirhost::setParameterByName (instance, "MatterX", "0.35");
    const auto good = pluginText (instance);
    ASSERT_TRUE (userPresets().getChildFile ("1 good.preset").replaceWithText (good));
    ASSERT_TRUE (userPresets().getChildFile ("2 cut.preset").replaceWithText (good.substring (0, good.length() / 2)));

    quavirhost::EditorWindow window (instance);
    ASSERT_TRUE (window.isOpen());
    const auto editor = window.getScreenBounds().getPosition();
    ASSERT_TRUE (pumpUntil ([&] { return window.capture().isValid() && screenPixel (editor + juce::Point<int> (300, 300)) != 0; }))
        << "the display read back";
    ASSERT_TRUE (window.waitUntilDrawn()) << "the editor drawn on the screen";
    quavirhost::runMessageLoop (300);

    // Into the user root through the browser, the good preset, "confirm".
    const auto browserWindow = editor + juce::Point<int> (64, 56);
    clickAt (editor + juce::Point<int> (272 + 48 + 66, 16 + 8));
    ASSERT_TRUE (pumpUntil ([&] { return windowShownAt (browserWindow); })) << "the browser window";
    clickAt (browserWindow + juce::Point<int> (16 + 100, 32 + 56 + 32 + 16));
    const auto firstRow = browserWindow + juce::Point<int> (336 + 100, 32 + 56 + 16);
    pumpUntil ([&] { return screenPixel (firstRow + juce::Point<int> (-80, -14)) != 0xffe4e7ee; });
    clickAt (firstRow);
    clickAt (browserWindow + juce::Point<int> (336 + 144, 32 + 444 + 12));
    ASSERT_TRUE (pumpUntil ([&] { return ! windowShownAt (browserWindow); }));
    ASSERT_EQ (pluginText (instance), good);

    // The line under the selector, in the editor's header: the warning colour
    // shows there only once a file has been refused.
    auto warningPixels = [&]
    {
        std::vector<std::uint32_t> argb;
        if (! quavirhost::captureScreenArea (editor.x + 272, editor.y + 37, 224, 12, argb))
            return -1;
        int n = 0;
        for (auto c : argb)
            n += isWarningColour (juce::Colour (c)) ? 1 : 0;
        return n;
    };
    ASSERT_EQ (warningPixels(), 0);

    // Next, onto the cut file: the good preset still plays, the host's state
    // does not change, and the user is told.
    quavirhost::setParameterByName (instance, "Bend", "7");
    const auto edited = pluginText (instance);
    clickAt (editor + juce::Point<int> (272 + 208 + 8, 16 + 8));
    EXPECT_TRUE (pumpUntil ([&] { return warningPixels() > 10; })) << "the warning under the selector";
    EXPECT_EQ (pluginText (instance), edited);
    if (auto dir = juce::SystemStats::getEnvironmentVariable ("QUAVIR_SNAPSHOT_DIR", {}); dir.isNotEmpty())
    {
        const auto shot = window.capture();
        juce::FileOutputStream out (juce::File (dir).getChildFile ("editor-refused-preset.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (shot, out);
    }

    // Next again goes on past the cut file, back to the good one, and the
    // warning goes.
    clickAt (editor + juce::Point<int> (272 + 208 + 8, 16 + 8));
    EXPECT_TRUE (pumpUntil ([&] { return pluginText (instance) == good; })) << "stepped past the cut file";
    EXPECT_TRUE (pumpUntil ([&] { return warningPixels() == 0; }));

    userPresets().deleteRecursively();
}
