// The plug-in's editor as a host shows it: opened from the built .vst3 into a
// window on the (virtual) display while audio runs on a thread of its own.
#include "EditorSession.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <map>
#include <thread>

#include <dlfcn.h>

extern juce::File pluginBundle;

namespace
{
const juce::Rectangle<int> padArea { 192, 49, 576, 575 };

// Keeps the plug-in's module and the OpenGL driver it draws with loaded to the
// end of the process, as hosts commonly do: what they keep for the life of the
// process is then still named when the leak check runs, rather than orphaned
// by their unloading (the sanitizer stage suppresses the driver alone).
void keepModuleResident()
{
    static const bool kept = [] {
        const auto module = pluginBundle.getChildFile ("Contents/x86_64-linux/QUAVIR.so").getFullPathName();
        dlopen (module.toRawUTF8(), RTLD_LAZY | RTLD_NODELETE);
        dlopen ("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
        return true;
    }();
    juce::ignoreUnused (kept);
}

class HostedEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        keepModuleResident();
        juce::String error;
        plugin = quavirhost::loadVst3 (pluginBundle, 48000.0, 256, error);
        ASSERT_NE (plugin.instance, nullptr) << error;
    }

    juce::AudioPluginInstance& instance() { return *plugin.instance; }

    // The plug-in's own state text, which the VST3 host wraps base64-encoded in its XML.
    static std::unique_ptr<juce::XmlElement> pluginState (const juce::MemoryBlock& chunk)
    {
        auto outer = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;
        juce::MemoryBlock inner;
        if (component == nullptr || ! inner.fromBase64Encoding (component->getAllSubText()))
            return {};
        return juce::parseXML (inner.toString());
    }

    // The parts of the state that the editor shows and must never change.
    static juce::String shownState (const juce::MemoryBlock& chunk)
    {
        auto xml = pluginState (chunk);
        if (xml == nullptr)
            return {};
        juce::String s;
        for (auto* name : { "BleedOverride", "SpikeOverride", "StressOverride" })
            s << name << "=" << xml->getStringAttribute (name) << " ";
        if (auto* model = xml->getChildByName ("modelIndex"))
            s << "model=" << model->getStringAttribute ("value") << " ";
        if (auto* biases = xml->getChildByName ("RANDOM_BIASES"))
            s << "biases=" << biases->toString().hashCode64();
        return s;
    }

    static int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }

    quavirhost::LoadedPlugin plugin;
};
} // namespace

TEST_F (HostedEditor, OpensAtItsSizeShowsItsFaceAndReopensWithTheSameStateWhileAudioRuns)
{
    // Model 4 and the Stress switch on, through a restored state as a host restores a project.
    ASSERT_TRUE (quavirhost::selectModel (instance(), 4));
    {
        const auto saved = quavirhost::saveState (instance());
        auto outer = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        auto inner = pluginState (saved);
        ASSERT_TRUE (outer != nullptr && inner != nullptr && outer->getChildByName ("IComponent") != nullptr);
        inner->setAttribute ("StressOverride", 1);
        const auto text = inner->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        auto* component = outer->getChildByName ("IComponent");
        component->deleteAllTextElements();
        component->addTextElement (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()).toBase64Encoding());
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*outer, chunk);
        quavirhost::restoreState (instance(), chunk);
    }
    ASSERT_TRUE (shownState (quavirhost::saveState (instance())).contains ("StressOverride=1"));

    quavirhost::LivePlayer player (instance(), quavirhost::builtInPhrase(), 48000.0, 256);
    juce::String shown;

    for (int opening = 0; opening < 3; ++opening)
    {
        quavirhost::EditorWindow window (instance());
        ASSERT_TRUE (window.isOpen());
        EXPECT_EQ (window.getEditorBounds().getWidth(), 768);
        EXPECT_EQ (window.getEditorBounds().getHeight(), 624);

        // QUAVIR's own face: the committed background shows where nothing draws over it.
        const auto background = juce::ImageFileFormat::loadFrom (
            juce::File (QUAVIR_RESOURCES_DIR).getChildFile ("background.png"));
        ASSERT_TRUE (background.isValid());
        const juce::Point<int> backgroundProbes[] { { 150, 30 }, { 24, 24 }, { 20, 610 }, { 96, 320 } };

        // The window draws in its own time: read the screen until it shows the
        // face with the Stress switch lit, then hold each probe to it.
        juce::Image image;
        const bool drawn = quavirhost::runMessageLoopUntil ([&] {
            image = window.capture();
            if (! image.isValid() || image.getWidth() != 768)
                return false;
            for (auto p : backgroundProbes)
                if (image.getPixelAt (p.x, p.y) != background.getPixelAt (p.x, p.y))
                    return false;
            return image.getPixelAt (40, 272) == juce::Colour (0xffffffff);
        });
        EXPECT_TRUE (drawn) << "opening " << opening << ": the window did not show the editor's face with the Stress "
                            << "switch lit within " << quavirhost::waitDeadlineMs / 1000 << " s";
        ASSERT_TRUE (image.isValid()) << "the display cannot be read";
        ASSERT_EQ (image.getWidth(), 768);

        for (auto p : backgroundProbes)
            EXPECT_EQ (image.getPixelAt (p.x, p.y), background.getPixelAt (p.x, p.y)) << p.toString();

        // The Stress switch is lit, the other two are not.
        EXPECT_EQ (image.getPixelAt (40, 272), juce::Colour (0xffffffff));
        EXPECT_NE (image.getPixelAt (40, 400), juce::Colour (0xffffffff));
        EXPECT_NE (image.getPixelAt (40, 528), juce::Colour (0xffffffff));

        const auto now = shownState (quavirhost::saveState (instance()));
        if (opening == 0)
            shown = now;
        else
            EXPECT_EQ (now, shown) << "opening " << opening;
    }

    EXPECT_GT (player.blocksPlayed(), 0);
    EXPECT_GT (player.lastPeak() + 1.0f, 0.0f);
}

TEST_F (HostedEditor, ThePadMovesWhileThePhrasePlays)
{
#if ! QUAVIR_HAS_MODEL_SHADERS
    GTEST_SKIP() << "the plug-in carries no model shaders yet: the pad draws nothing";
#endif
    quavirhost::LivePlayer player (instance(), quavirhost::builtInPhrase(), 48000.0, 256);
    quavirhost::EditorWindow window (instance());
    ASSERT_TRUE (window.isOpen());
    const int onePercent = padArea.getWidth() * padArea.getHeight() / 100;

    // The pad's first frames have replaced the picture the editor shows under it.
    const auto background = juce::ImageFileFormat::loadFrom (
        juce::File (QUAVIR_RESOURCES_DIR).getChildFile ("background.png"));
    ASSERT_TRUE (background.isValid());
    juce::Image first;
    ASSERT_TRUE (quavirhost::runMessageLoopUntil ([&] {
        first = window.capture();
        return first.isValid() && differingPixels (first, background, padArea) > onePercent;
    })) << "the pad's first frames on the screen within " << quavirhost::waitDeadlineMs / 1000 << " s";

    // Then it moves on its own while the phrase plays.
    juce::Image second;
    const bool moved = quavirhost::runMessageLoopUntil ([&] {
        second = window.capture();
        return second.isValid() && differingPixels (first, second, padArea) > onePercent;
    });
    EXPECT_TRUE (moved) << "waited " << quavirhost::waitDeadlineMs / 1000 << " s for the pad to move";
    ASSERT_TRUE (first.isValid() && second.isValid());
    EXPECT_GT (differingPixels (first, second, padArea), onePercent);
}

// With the editor open, the host's run loop drives the plug-in's (the window
// offers it through its frame): what a host's writes move while the transport
// rolls reaches the host's view at turns of that loop, with no state taken, as
// a twin whose transport stands shows it once it has taken its state.
TEST_F (HostedEditor, WhatTheHostsWritesMoveWhileTheTransportRollsReachesItsViewWithTheEditorOpen)
{
    juce::String error;
    auto standing = quavirhost::loadVst3 (pluginBundle, 48000.0, 256, error);
    ASSERT_NE (standing.instance, nullptr) << error;
    standing.instance->prepareToPlay (48000.0, 256);
    quavirhost::restoreState (*standing.instance, quavirhost::saveState (instance()));

    struct Rolling final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (120.0);
            return info;
        }
    } playHead;
    instance().setPlayHead (&playHead);
    instance().prepareToPlay (48000.0, 256);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        while (! stop)
        {
            juce::MidiBuffer midi;
            buffer.clear();
            instance().processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (5)); // paced, not timed
        }
    });

    {
        quavirhost::EditorWindow window (instance());
        ASSERT_TRUE (window.isOpen());
        ASSERT_TRUE (window.waitUntilDrawn());

        const std::pair<float, float> moves[] = { { 0.12f, 0.88f }, { 0.81f, 0.23f }, { 0.47f, 0.52f } };
        for (const auto& [x, y] : moves)
        {
            for (auto* p : { &instance(), standing.instance.get() })
            {
                quavirhost::findParameter (*p, "MatterX")->setValue (x);
                quavirhost::findParameter (*p, "MatterY")->setValue (y);
            }
            quavirhost::saveState (*standing.instance);
            const auto started = juce::Time::getMillisecondCounterHiRes();
            const bool shown = quavirhost::runMessageLoopUntil ([&] {
                for (const auto* name : { "Fluid", "Stress", "Bleed", "Spike", "MatterX", "MatterY" })
                    if (std::abs (quavirhost::findParameter (instance(), name)->getValue()
                                  - quavirhost::findParameter (*standing.instance, name)->getValue()) > 1.0e-5f)
                        return false;
                return true;
            });
            EXPECT_TRUE (shown) << "pad at " << x << ", " << y;
            // Reported, not judged: a loaded machine decides the time.
            std::cout << "  the host shows the pad's macros after "
                      << (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0 << " s" << std::endl;
        }
    }

    stop = true;
    audio.join();
    instance().setPlayHead (nullptr);
    EXPECT_GT (blocks.load(), 0);
}

// The user's own moves in the editor are edits the host records, each inside a
// gesture: the pad dragged, the randomise button pressed. What follows them
// (the macros the pad and the randomise step move) reaches the host's view
// without a gesture, as nothing a user did to those parameters.
TEST_F (HostedEditor, TheUsersMovesAreEditsInsideGesturesAndWhatFollowsThemIsNone)
{
    if (std::system ("command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "xdotool is missing (scripts/install-deps installs it)";

    struct Watch final : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int index, float) override { ++changes[index]; }
        void parameterGestureChanged (int index, bool starting) override { (starting ? begun : ended)[index]++; }
        std::map<int, int> changes, begun, ended;
    } watch;

    std::map<juce::String, int> indexOf;
    for (const auto* name : { "Fluid", "Stress", "Bleed", "Spike", "MatterX", "MatterY", "Random" })
    {
        auto* p = quavirhost::findParameter (instance(), name);
        ASSERT_NE (p, nullptr) << name;
        indexOf[name] = p->getParameterIndex();
        p->addListener (&watch);
    }
    const auto macrosBefore = [&] {
        std::map<juce::String, float> v;
        for (const auto* m : { "Fluid", "Stress", "Bleed", "Spike" })
            v[m] = quavirhost::findParameter (instance(), m)->getValue();
        return v;
    }();

    {
        quavirhost::EditorWindow window (instance());
        ASSERT_TRUE (window.isOpen());
        ASSERT_TRUE (window.waitUntilDrawn());
        const auto at = window.getScreenBounds().getPosition();
        auto pointer = [&] (const juce::String& what) {
            ASSERT_EQ (std::system (("xdotool " + what).toRawUTF8()), 0) << what;
            quavirhost::runMessageLoop (100);
        };

        // A drag across the pad, then a press of the randomise button.
        pointer ("mousemove " + juce::String (at.x + 300) + " " + juce::String (at.y + 300) + " mousedown 1");
        for (int step = 1; step <= 5; ++step)
            pointer ("mousemove " + juce::String (at.x + 300 + step * 40) + " " + juce::String (at.y + 300 + step * 20));
        pointer ("mouseup 1");
        pointer ("mousemove " + juce::String (at.x + 96) + " " + juce::String (at.y + 144) + " click 1");

        ASSERT_TRUE (quavirhost::runMessageLoopUntil ([&] {
            return watch.ended[indexOf["Random"]] >= 1 && quavirhost::findParameter (instance(), "Fluid")->getValue() != macrosBefore.at ("Fluid");
        })) << "the drag and the press reach the host";
    }

    for (const auto* edited : { "MatterX", "MatterY", "Random" })
    {
        EXPECT_GE (watch.begun[indexOf[edited]], 1) << edited;
        EXPECT_EQ (watch.begun[indexOf[edited]], watch.ended[indexOf[edited]]) << edited;
        EXPECT_GE (watch.changes[indexOf[edited]], 1) << edited;
    }
    for (const auto* following : { "Fluid", "Stress", "Bleed", "Spike" })
    {
        EXPECT_EQ (watch.begun[indexOf[following]], 0) << following << " is no user's edit";
        EXPECT_GE (watch.changes[indexOf[following]], 1) << following << " reaches the host's view";
    }
    EXPECT_NE (quavirhost::findParameter (instance(), "MatterX")->getValue(), 0.5f);

    for (const auto& [name, index] : indexOf)
        quavirhost::findParameter (instance(), name)->removeListener (&watch);
}
