#pragma once

#include "core/EmbeddedResources.h"
#include "core/PluginProcessor.h"
#include "support/GuiTestSupport.h"
#include "visualiser/OglRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vistest
{
using guitest::pumpUntil;

// Runs `work` on the context's render thread with the context current and
// waits for it, keeping the message loop going meanwhile.
inline bool runOnGL (juce::OpenGLContext& context, std::function<void()> work, int timeoutMs = 20000)
{
    auto finished = std::make_shared<std::atomic<bool>> (false);
    context.executeOnGLThread ([work = std::move (work), finished] (juce::OpenGLContext&) {
        work();
        finished->store (true);
    }, false);

    return pumpUntil ([finished] { return finished->load(); }, timeoutMs);
}

// Every user folder of a test (data, common data, documents) inside one
// temporary folder, never the real home.
struct TemporaryFolders
{
    TemporaryFolders()
    {
        root = juce::File::createTempFile ("quavir-visualiser");
        root.createDirectory();
        setDataFolderRootsForTesting (root.getChildFile ("user"), root.getChildFile ("common"));
        setDocumentsFolderRootForTesting (root.getChildFile ("documents"));
    }

    ~TemporaryFolders()
    {
        setDataFolderRootsForTesting ({}, {});
        setDocumentsFolderRootForTesting ({});
        root.deleteRecursively();
    }

    juce::File sceneFile() const
    {
        return root.getChildFile ("documents").getChildFile ("Orvelstrand").getChildFile ("VeldoPerc").getChildFile ("settings.xml");
    }

    juce::File root;
};

// A bare GL context of the renderer's kind on a small window, for the programs alone.
struct GLWindow
{
    explicit GLWindow (int width = 64, int height = 64)
    {
        component.setOpaque (true);
        component.setSize (width, height);
        context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
        context.setComponentPaintingEnabled (false);
        context.setContinuousRepainting (false);
        context.attachTo (component);
        component.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        component.setVisible (true);
    }

    ~GLWindow() { context.detach(); }

    bool run (std::function<void()> work) { return runOnGL (context, std::move (work)); }

    juce::Component component;
    juce::OpenGLContext context;
};

// The values the two programs hold, as a frame left them.
struct SentValues
{
    int mouse[2], previousMouse[2], resolution[2], fbResolution[2], fbMouse[2], fbPrevious[2], time;
    float crosshair, fbCrosshair;

    // Render thread only.
    static SentValues of (OGL_RENDERER& r)
    {
        SentValues s {};
        auto& o = r.getOutputProgram();
        auto& f = r.getFeedbackProgram();
        std::copy (o.mouseValue, o.mouseValue + 2, s.mouse);
        std::copy (o.previousMouseValue, o.previousMouseValue + 2, s.previousMouse);
        std::copy (o.resolutionValue, o.resolutionValue + 2, s.resolution);
        std::copy (f.resolutionValue, f.resolutionValue + 2, s.fbResolution);
        std::copy (f.mouseValue, f.mouseValue + 2, s.fbMouse);
        std::copy (f.previousMouseValue, f.previousMouseValue + 2, s.fbPrevious);
        s.time = o.timeValue;
        s.crosshair = o.showCrosshairValue;
        s.fbCrosshair = f.showCrosshairValue;
        return s;
    }
};

// The renderer, keeping what each frame it draws sends, in drawing order. The
// framework draws frames of its own (for its work queue, the window, repaints),
// so "the last frame" is a moving target by the time a test reads it; this
// record lets a test pick the very frame it means.
struct RecordingRenderer : OGL_RENDERER
{
    using OGL_RENDERER::OGL_RENDERER;

    // The render thread stops before this part goes: it never draws into a half-destroyed renderer.
    ~RecordingRenderer() override { shutdownOpenGL(); }

    void render() override
    {
        OGL_RENDERER::render();
        const auto sent = SentValues::of (*this);
        const std::lock_guard<std::mutex> lock (recordLock);
        record.push_back (sent);
    }

    size_t framesDrawn() const
    {
        const std::lock_guard<std::mutex> lock (recordLock);
        return record.size();
    }

    std::vector<SentValues> framesSince (size_t first) const
    {
        const std::lock_guard<std::mutex> lock (recordLock);
        return { record.begin() + (std::ptrdiff_t) std::min (first, record.size()), record.end() };
    }

private:
    mutable std::mutex recordLock;
    std::vector<SentValues> record;
};

// The renderer as the editor places it: 576 x 575 on a window of its own.
struct RendererOnWindow : OGL_RENDERER::Listener
{
    explicit RendererOnWindow (int width = 576, int height = 575)
    {
        renderer = std::make_unique<RecordingRenderer> (processor, this);
        window.setOpaque (true);
        window.setSize (width, height);
        window.addAndMakeVisible (*renderer);
        renderer->setBounds (0, 0, width, height);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
    }

    ~RendererOnWindow() override
    {
        renderer.reset();
        window.removeFromDesktop();
    }

    float getOutputLevel() override { return level; }

    // The next frame the renderer draws, read back from its GL context.
    juce::Image nextFrame()
    {
        auto result = std::make_shared<juce::Image>();
        auto got = std::make_shared<std::atomic<bool>> (false);
        renderer->captureNextFrame ([result, got] (juce::Image image) {
            *result = image;
            got->store (true);
        });
        EXPECT_TRUE (pumpUntil ([got] { return got->load(); }))
            << "no frame drawn within " << quavirhost::waitDeadlineMs / 1000 << " s";
        return *result;
    }

    float level = 0.0f;
    AudioPluginAudioProcessor processor;
    juce::Component window;
    std::unique_ptr<RecordingRenderer> renderer;
};

// How many distinct colours (quantised to 4 bits a channel) a picture holds.
inline int distinctColours (const juce::Image& image)
{
    std::vector<bool> seen (4096, false);
    int count = 0;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
        {
            const auto c = image.getPixelAt (x, y);
            const int key = (c.getRed() >> 4) << 8 | (c.getGreen() >> 4) << 4 | (c.getBlue() >> 4);
            if (! seen[(size_t) key])
            {
                seen[(size_t) key] = true;
                ++count;
            }
        }
    return count;
}

// Mean absolute difference of two pictures of one size, per channel, 0..255.
inline double meanDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || ! a.isValid())
        return -1.0;

    double sum = 0.0;
    int n = 0;
    for (int y = 0; y < a.getHeight(); y += 2)
        for (int x = 0; x < a.getWidth(); x += 2)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                 + std::abs (p.getBlue() - q.getBlue());
            n += 3;
        }
    return sum / n;
}
// The largest difference of one channel of one pixel between two pictures of one size.
inline int maxDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || ! a.isValid())
        return -1;

    int most = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            most = std::max ({ most, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                               std::abs (p.getBlue() - q.getBlue()) });
        }
    return most;
}
} // namespace vistest
