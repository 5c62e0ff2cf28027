#include "visualiser/OglRenderer.h"

#include "engine/Events.h"

using namespace juce::gl;

// The runtime's tag hash of each outport name.
const juce::uint32 OGL_RENDERER::outportTags[numOutports] = {
    0x4a8bd71a,  // hfRms
    0x5a3d531e,  // lfRms
    0x6d3f7a7c,  // feedbackA
    0x6d3f7a7d,  // feedbackB
    0x350a87f2,  // note
    0xa99971bd,  // velocity
    0x22b662f9,  // modWheel
};

namespace
{
constexpr juce::uint32 frameClearColour = 0xffe4e7ee;

float normalisedValueOf (AudioPluginAudioProcessor& p, const juce::Identifier& id)
{
    if (auto* param = p.getParameterById (id))
        return param->getValue();
    return 0.0f;
}
} // namespace

//==============================================================================
OGL_RENDERER::OGL_RENDERER (AudioPluginAudioProcessor& p, Listener* l)
    : processor (p), ownerListener (l)
{
    applyModelVisual (loadDefaultVisual());

    startTimer (16);

    openGLContext.setContinuousRepainting (false);
    openGLContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);

    processor.addMessageListener (this);
    processor.addStateListener (&stateWatcher);

    outputProgram.extraParamValues = &extraParamsForFrame;
    feedbackProgram.extraParamValues = &extraParamsForFrame;
}

OGL_RENDERER::~OGL_RENDERER()
{
    processor.removeMessageListener (this);
    processor.removeStateListener (&stateWatcher);
    stopTimer();
    shutdownOpenGL();  // runs shutdown on the render thread and stops it
    saveScene();
}

//==============================================================================
void OGL_RENDERER::StateWatcher::stateLoaded (bool, bool, bool, int modelIndex)
{
    // A loaded state that names a model brings that model's visual, here on the
    // message thread whatever thread the state was loaded on.
    if (modelIndex >= 0)
        owner.applyModelVisual (loadModelVisual (modelIndex));
}

//==============================================================================
void OGL_RENDERER::setRandomEffect (float level)
{
    const std::lock_guard<std::mutex> lock (padLock);
    randomEffect = level;
}

void OGL_RENDERER::applyModelVisual (ModelVisual visual)
{
    auto scene = visual.sceneTree;

    {
        const std::lock_guard<std::mutex> lock (pendingLock);
        visual.sceneTree = {};
        pending.shaders = std::move (visual);
    }

    applyScene (scene);
}

void OGL_RENDERER::applyScene (juce::ValueTree scene)
{
    checkerboard = makeCheckerboardImage (juce::Colour (0xff000000), juce::Colour (0xffffffff));

    if (scene.isValid())
    {
        sceneTree = scene;
        clearOnSwapChanged ((bool) scene.getProperty ("clearOnSwap"));
        showPluginChanged ((bool) scene.getProperty ("showPlugin"));
        feedbackPassesChanged ((int) scene.getProperty ("fbopass"));
        fpsChanged ((int) scene.getProperty ("fps"));

        const auto textures = scene.getChildWithName ("TEXTURES");

        for (int i = 1; i <= 4; ++i)
        {
            const auto text = textures.getProperty ("texture" + juce::String (i)).toString();
            auto image = text.isNotEmpty() ? decodeSceneTexture (text) : juce::Image();
            // A texture that does not decode never reaches the upload.
            sceneImages[(size_t) i] = image.isValid() ? image : checkerboard;
        }
    }
    else
    {
        sceneTree = parseSceneText (defaultSceneText);

        for (int i = 1; i <= 4; ++i)
            sceneImages[(size_t) i] = checkerboard;

        clearOnSwapChanged (true);
    }

    publishImages();

    const juce::Image previews[4] = { sceneImages[1], sceneImages[2], sceneImages[3], sceneImages[4] };
    settingsPanel.showScene (frameRate, feedbackPasses.load(), clearOnSwapFlag, showPluginFlag, previews);
}

void OGL_RENDERER::publishImages()
{
    {
        const std::lock_guard<std::mutex> lock (pendingLock);
        pending.images = std::array<juce::Image, 4> { sceneImages[1], sceneImages[2], sceneImages[3], sceneImages[4] };
    }

    texturesChanged.store (true);
}

void OGL_RENDERER::captureScene()
{
    sceneTree.setProperty ("fps", frameRate, nullptr);
    sceneTree.setProperty ("fbopass", feedbackPasses.load(), nullptr);
    sceneTree.setProperty ("clearOnSwap", clearOnSwapFlag ? 1 : 0, nullptr);
    sceneTree.setProperty ("showPlugin", showPluginFlag ? 1 : 0, nullptr);

    auto textures = sceneTree.getChildWithName ("TEXTURES");

    if (! textures.isValid())
    {
        textures = juce::ValueTree ("TEXTURES");
        sceneTree.appendChild (textures, nullptr);
    }

    for (int i = 1; i <= 4; ++i)
        if (sceneImages[(size_t) i] != checkerboard)
            textures.setProperty ("texture" + juce::String (i), encodeImageAsPng (sceneImages[(size_t) i]), nullptr);
}

void OGL_RENDERER::saveScene()
{
    captureScene();
    writeSceneFile (sceneTree);
}

//==============================================================================
void OGL_RENDERER::handleMessage (const ORV::MessageEvent& event)
{
    for (int i = 0; i < numOutports; ++i)
    {
        if (event.tag == outportTags[i])
        {
            outportValues[i].store ((float) event.number);
            return;
        }
    }
}

float OGL_RENDERER::getOutportValue (int outport) const noexcept
{
    return juce::isPositiveAndBelow (outport, (int) numOutports) ? outportValues[outport].load() : 0.0f;
}

juce::Point<int> OGL_RENDERER::getCurrentPoint() const
{
    const std::lock_guard<std::mutex> lock (padLock);
    return currentPoint;
}

juce::Point<int> OGL_RENDERER::getPreviousPoint() const
{
    const std::lock_guard<std::mutex> lock (padLock);
    return previousPoint;
}

int OGL_RENDERER::getFrameCounter() const
{
    const std::lock_guard<std::mutex> lock (padLock);
    return frameCounter;
}

float OGL_RENDERER::getRandomEffect() const
{
    const std::lock_guard<std::mutex> lock (padLock);
    return randomEffect;
}

float OGL_RENDERER::getExtraParam (int index) const
{
    const std::lock_guard<std::mutex> lock (padLock);
    return juce::isPositiveAndBelow (index, (int) extraParamValues.size()) ? extraParamValues[(size_t) index] : 0.0f;
}

//==============================================================================
void OGL_RENDERER::textureSelected (int index, juce::Image image)
{
    // The render thread gets its own copy: the caller may go on drawing into theirs.
    if (index >= 1 && index <= 4)
        sceneImages[(size_t) index] = image.isValid() ? image.createCopy() : checkerboard;

    publishImages();
}

void OGL_RENDERER::feedbackPassesChanged (int passes)
{
    // A scene may say 0 (or nothing); the panel offers 1..64. Every frame runs at least one pass.
    feedbackPasses.store (juce::jlimit (1, 64, passes));
}

void OGL_RENDERER::fpsChanged (int fps)
{
    frameRate = fps;
    stopTimer();

    if (fps > 0)
        startTimer (juce::jmax (1, 1000 / fps));
}

void OGL_RENDERER::renderNextFrame()
{
    repaint();
    const std::lock_guard<std::mutex> lock (padLock);
    ++frameCounter;
}

void OGL_RENDERER::clearOnSwapChanged (bool on)
{
    clearOnSwapFlag = on;
    feedbackProgram.clearOnSwapFlag.store (on);
}

void OGL_RENDERER::showPluginChanged (bool on)
{
    showPluginFlag = on;
}

void OGL_RENDERER::clearFrameBufferRequested()
{
    feedbackProgram.clearRequested.store (true);
}

void OGL_RENDERER::textureCleared (int index)
{
    if (index >= 1 && index <= 4)
        sceneImages[(size_t) index] = checkerboard;

    publishImages();
}

void OGL_RENDERER::extraParamChanged (int index, float value)
{
    const std::lock_guard<std::mutex> lock (padLock);

    if (juce::isPositiveAndBelow (index, (int) extraParamValues.size()))
        extraParamValues[(size_t) index] = value;
}

void OGL_RENDERER::saveStateRequested()
{
    saveScene();
}

//==============================================================================
void OGL_RENDERER::timerCallback()
{
    const int width = getWidth(), height = getHeight();
    const auto x = normalisedValueOf (processor, IDs::MatterX);
    const auto y = normalisedValueOf (processor, IDs::MatterY);
    const float level = ownerListener != nullptr ? ownerListener->getOutputLevel() : processor.outputRms.load();

    {
        const std::lock_guard<std::mutex> lock (padLock);
        currentPoint = { (int) (x * (float) width), (int) ((1.0 - (double) y) * (double) height) };
        outputLevel = level;
        ++frameCounter;

        if (randomEffect > 0.0f)
            randomEffect = juce::jmax (0.0f, randomEffect - randomEffectDecay);
    }

    repaint();
}

void OGL_RENDERER::handOverPoint (const juce::MouseEvent& e, bool alsoPrevious)
{
    const auto position = e.getPosition();

    {
        const std::lock_guard<std::mutex> lock (padLock);
        currentPoint = position;
        if (alsoPrevious)
            previousPoint = position;
    }

    auto clamp01 = [] (float v) { return v < 0.0f ? 0.0f : juce::jmin (v, 1.0f); };
    const float x = clamp01 ((float) position.x / (float) getWidth());
    const float y = clamp01 (1.0f - (float) position.y / (float) getHeight());

    // Outside the lock: the owner's handler reaches the host and the processor.
    onXYChanged ((double) x, (double) y);
}

void OGL_RENDERER::mouseDown (const juce::MouseEvent& e)
{
    handOverPoint (e, true);
}

void OGL_RENDERER::mouseDrag (const juce::MouseEvent& e)
{
    handOverPoint (e, false);
}

void OGL_RENDERER::paint (juce::Graphics& g)
{
    pixelScale.store (g.getInternalContext().getPhysicalPixelScaleFactor());
}

void OGL_RENDERER::resized()
{
    viewWidth.store (getWidth());
    viewHeight.store (getHeight());
}

//==============================================================================
void OGL_RENDERER::takePendingBundle()
{
    PendingBundle taken;

    {
        const std::lock_guard<std::mutex> lock (pendingLock);
        std::swap (taken, pending);
    }

    if (taken.shaders.has_value())
    {
        feedbackProgram.vertexSource = taken.shaders->vertexText;
        feedbackProgram.fragmentSource = taken.shaders->feedbackText;
        outputProgram.vertexSource = taken.shaders->vertexText;
        outputProgram.fragmentSource = taken.shaders->outputText;
        outputProgram.rebuildRequested.store (true);
        feedbackProgram.rebuildRequested.store (true);
    }

    if (taken.images.has_value())
        for (int i = 1; i <= 4; ++i)
            uploadedImages[(size_t) i] = (*taken.images)[(size_t) i - 1];
}

void OGL_RENDERER::uploadSceneTextures()
{
    for (int i = 1; i <= 4; ++i)
    {
        auto& texture = sceneTextures[(size_t) i];
        texture.bind();
        texture.release();

        if (uploadedImages[(size_t) i].isValid())
        {
            texture.loadImage (uploadedImages[(size_t) i]);
            // Scene textures tile: shaders may scroll and scale them freely.
            texture.bind();
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            texture.unbind();
        }
    }
}

void OGL_RENDERER::initialise()
{
    glGenTextures (1, &dataTexture);
    glBindTexture (GL_TEXTURE_2D, dataTexture);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D (GL_TEXTURE_2D, 0, GL_R32F, PublishedList::size, 1, 0, GL_RED, GL_FLOAT, nullptr);
    glBindTexture (GL_TEXTURE_2D, 0);

    feedbackProgram.targetWidth = juce::jmax (1, viewWidth.load());
    feedbackProgram.targetHeight = juce::jmax (1, viewHeight.load());

    // Flags first, then what they announce: images published after the clear
    // raise the flag again and are uploaded with the next frame, never left
    // waiting in the slot until a later publish.
    texturesChanged.store (false);
    takePendingBundle();

    // These take the texts just taken; the first frame need not build them again.
    feedbackProgram.rebuildRequested.store (false);
    outputProgram.rebuildRequested.store (false);
    feedbackProgram.compileAndLink();
    outputProgram.compileAndLink();

    uploadSceneTextures();
}

void OGL_RENDERER::shutdown()
{
    outputProgram.releaseGL();
    feedbackProgram.releaseGL();

    for (auto& texture : sceneTextures)
    {
        texture.bind();
        texture.release();
    }

    glActiveTexture (GL_TEXTURE1);
    glBindTexture (GL_TEXTURE_2D, 0);

    if (dataTexture != 0)
        glDeleteTextures (1, &dataTexture);
    dataTexture = 0;
}

void OGL_RENDERER::render()
{
    // The flag is read before the slot is taken: images published after the
    // read are uploaded with the next frame.
    const bool imagesChanged = texturesChanged.exchange (false);
    takePendingBundle();

    if (imagesChanged)
        uploadSceneTextures();

    crosshairLevel = settings->getShowCrosshair() ? 1.0f : 0.0f;

    // The framework draws its component layer with this context too, and may
    // leave blending or a scissor on: every pass here writes whole pixels.
    glDisable (GL_BLEND);
    glDisable (GL_SCISSOR_TEST);
    glDisable (GL_DEPTH_TEST);

    int time = 0;
    float level = 0.0f, effect = 0.0f;
    juce::Point<int> now, before;

    {
        const std::lock_guard<std::mutex> lock (padLock);
        time = frameCounter;
        level = outputLevel;
        effect = randomEffect;
        now = currentPoint;
        before = previousPoint;
        previousPoint = currentPoint;
        std::copy (extraParamValues.begin(), extraParamValues.end(), extraParamsForFrame.begin());
    }

    const int width = viewWidth.load(), height = viewHeight.load();
    const float scale = pixelScale.load();
    float features[8] = { level };
    for (int i = 0; i < numOutports; ++i)
        features[i + 1] = outportValues[i].load();

    auto fill = [&] (SHADER_PROGRAM& program) {
        program.timeValue = time;
        std::copy (std::begin (features), std::end (features), program.featureValues);
        program.randomEffectValue = effect;
    };

    fill (outputProgram);
    const int scaledWidth = (int) ((float) width * scale), scaledHeight = (int) ((float) height * scale);
    outputProgram.resolutionValue[0] = scaledWidth;
    outputProgram.resolutionValue[1] = scaledHeight;
    outputProgram.mouseValue[0] = (int) ((float) before.x * scale);
    outputProgram.mouseValue[1] = scaledHeight - (int) ((float) before.y * scale);
    outputProgram.previousMouseValue[0] = (int) ((float) now.x * scale);
    outputProgram.previousMouseValue[1] = scaledHeight - (int) ((float) now.y * scale);
    outputProgram.showCrosshairValue = crosshairLevel;

    fill (feedbackProgram);
    feedbackProgram.resolutionValue[0] = width;
    feedbackProgram.resolutionValue[1] = height;
    feedbackProgram.mouseValue[0] = before.x;
    feedbackProgram.mouseValue[1] = height - before.y;
    feedbackProgram.previousMouseValue[0] = now.x;
    feedbackProgram.previousMouseValue[1] = height - now.y;
    feedbackProgram.showCrosshairValue = 0.0f;

    const auto clear = juce::Colour (frameClearColour);
    glClearColor (clear.getFloatRed(), clear.getFloatGreen(), clear.getFloatBlue(), clear.getFloatAlpha());
    glClear (GL_COLOR_BUFFER_BIT);

    // One whole list, however often other threads recompute it meanwhile.
    const int n = processor.finalParams.copyTo (listValues.data(), (int) listValues.size());
    glActiveTexture (GL_TEXTURE1);
    glBindTexture (GL_TEXTURE_2D, dataTexture);
    glTexSubImage2D (GL_TEXTURE_2D, 0, 0, 0, n, 1, GL_RED, GL_FLOAT, listValues.data());

    for (int i = 1; i <= 4; ++i)
    {
        glActiveTexture ((GLenum) (GL_TEXTURE1 + i));
        sceneTextures[(size_t) i].bind();
    }

    for (int pass = 0; pass < feedbackPasses.load(); ++pass)
        feedbackProgram.render();

    outputProgram.inputTexture = feedbackProgram.readTexture;
    outputProgram.render();

    if (captureRequested.exchange (false))
        readBackFrame (scaledWidth, scaledHeight);

    for (int unit = 1; unit <= 5; ++unit)
    {
        glActiveTexture ((GLenum) (GL_TEXTURE0 + unit));
        glBindTexture (GL_TEXTURE_2D, 0);
    }
    glActiveTexture (GL_TEXTURE0);
}

//==============================================================================
void OGL_RENDERER::captureNextFrame (std::function<void (juce::Image)> done)
{
    {
        const std::lock_guard<std::mutex> lock (captureLock);
        captureCallback = std::move (done);
    }

    captureRequested.store (true);
    repaint();
}

void OGL_RENDERER::readBackFrame (int width, int height)
{
    std::function<void (juce::Image)> done;

    {
        const std::lock_guard<std::mutex> lock (captureLock);
        std::swap (done, captureCallback);
    }

    if (! done || width <= 0 || height <= 0)
        return;

    std::vector<juce::uint8> rgba ((size_t) width * (size_t) height * 4);
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    glPixelStorei (GL_PACK_ALIGNMENT, 1);
    glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

    juce::Image image (juce::Image::ARGB, width, height, false);
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
        {
            const auto* row = rgba.data() + (size_t) (height - 1 - y) * (size_t) width * 4;  // GL rows go up
            for (int x = 0; x < width; ++x)
                pixels.setPixelColour (x, y, juce::Colour (row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]));
        }
    }

    juce::MessageManager::callAsync ([done = std::move (done), image] { done (image); });
}
