#pragma once

#include "core/PluginProcessor.h"
#include "core/SharedSettings.h"
#include "visualiser/ModelVisual.h"
#include "visualiser/OglSettingsWindow.h"
#include "visualiser/ShaderProgram.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

// The visualiser, whose area is also the XY pad. It draws the current model's
// shader scene on the OpenGL render thread from the processor's list, the
// patch's outport values, the output level and the pad, and hands positions
// clicked or dragged on it to its owner as pad coordinates.
//
// Threads: the message thread builds, ticks, takes the mouse, messages and model
// switches; the render thread draws. They meet at three hand-overs only:
// padLock (the pad points, level, counters and random effect, copied whole by
// each frame), a pending bundle slot that the render thread takes whole (shader
// texts and scene images), and atomics (outport values, flags, view size).
class OGL_RENDERER : public juce::OpenGLAppComponent,
                     public juce::Timer,
                     public OGL_SETTINGS_WINDOW::Listener,
                     public AudioPluginAudioProcessor::MessageListener
{
public:
    // The owner (the editor).
    struct Listener
    {
        virtual ~Listener() = default;
        // The processor's current output level.
        virtual float getOutputLevel() = 0;
    };

    OGL_RENDERER (AudioPluginAudioProcessor& processor, Listener* ownerListener);
    ~OGL_RENDERER() override;

    // Pad hand-over: x and y in 0..1, y upward. Called on the message thread,
    // with no lock of the renderer held.
    std::function<void (double x, double y)> onXYChanged = [] (double, double) {};

    void setRandomEffect (float level);

    // Message thread: switch to a bundle (its programs are rebuilt on the next frame) and apply its scene.
    void applyModelVisual (ModelVisual visual);
    void applyScene (juce::ValueTree scene);
    void captureScene();
    void saveScene();

    // MessageListener: keeps the latest value of each of the seven outports.
    void handleMessage (const ORV::MessageEvent&) override;

    // OGL_SETTINGS_WINDOW::Listener
    void textureSelected (int index, juce::Image image) override;
    void feedbackPassesChanged (int passes) override;
    void fpsChanged (int fps) override;
    void renderNextFrame() override;
    void clearOnSwapChanged (bool on) override;
    void showPluginChanged (bool on) override;
    void clearFrameBufferRequested() override;
    void textureCleared (int index) override;
    void extraParamChanged (int index, float value) override;
    void saveStateRequested() override;

    // juce::Component, juce::OpenGLAppComponent, juce::Timer
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void initialise() override;
    void shutdown() override;
    void render() override;
    void timerCallback() override;

    //==============================================================================
    // Read-only views, for the owner and for tests.
    enum Outport { hfRms, lfRms, feedbackA, feedbackB, note, velocity, modWheel, numOutports };
    static const juce::uint32 outportTags[numOutports];

    float getOutportValue (int outport) const noexcept;
    juce::Point<int> getCurrentPoint() const;
    juce::Point<int> getPreviousPoint() const;
    int getFrameCounter() const;
    float getRandomEffect() const;
    int getFrameRate() const noexcept { return frameRate; }
    int getFeedbackPasses() const noexcept { return feedbackPasses.load(); }
    bool getClearOnSwap() const noexcept { return clearOnSwapFlag; }
    bool getShowPlugin() const noexcept { return showPluginFlag; }
    const juce::ValueTree& getSceneTree() const noexcept { return sceneTree; }
    const juce::Image& getSceneImage (int index) const { return sceneImages[(size_t) index]; }  // 1..4
    const juce::Image& getCheckerboard() const noexcept { return checkerboard; }
    float getExtraParam (int index) const;
    OGL_SETTINGS_WINDOW& getSettingsPanel() noexcept { return settingsPanel; }

    // The two programs; touch their GL state on the render thread only.
    SHADER_PROGRAM& getOutputProgram() noexcept { return outputProgram; }
    SHADER_PROGRAM_FBO& getFeedbackProgram() noexcept { return feedbackProgram; }

    // Asks the render thread to read the next frame it draws back into an image,
    // which `done` receives on the message thread. For the demo pictures and tests.
    void captureNextFrame (std::function<void (juce::Image)> done);

private:
    struct PendingBundle
    {
        std::optional<ModelVisual> shaders;                // new texts for both programs
        std::optional<std::array<juce::Image, 4>> images;  // new scene images 1..4
    };

    struct StateWatcher : AudioPluginAudioProcessor::StateListener
    {
        explicit StateWatcher (OGL_RENDERER& r) : owner (r) {}
        void stateLoaded (bool, bool, bool, int modelIndex) override;
        OGL_RENDERER& owner;
    };

    void publishImages();
    void takePendingBundle();
    void uploadSceneTextures();
    void handOverPoint (const juce::MouseEvent&, bool alsoPrevious);
    void readBackFrame (int width, int height);

    AudioPluginAudioProcessor& processor;
    Listener* ownerListener;

    // Message thread only.
    bool showPluginFlag = false;
    bool clearOnSwapFlag = false;
    int frameRate = 60;
    juce::ValueTree sceneTree;
    const juce::String defaultSceneText { builtInSceneText };
    juce::Image checkerboard;
    std::array<juce::Image, 5> sceneImages;  // 1..4 used

    // Guarded by padLock.
    mutable std::mutex padLock;
    int frameCounter = 0;
    float outputLevel = 0.0f;
    float randomEffect = 0.0f;
    const float randomEffectDecay = 0.3f;
    juce::Point<int> currentPoint, previousPoint;

    // Single words shared without a lock.
    std::atomic<float> outportValues[numOutports] {};
    std::atomic<int> viewWidth { 832 }, viewHeight { 640 };
    std::atomic<float> pixelScale { 1.0f };
    std::atomic<int> feedbackPasses { 1 };
    std::atomic<bool> texturesChanged { false };

    // The hand-over of shader texts and scene images: the message thread fills
    // the slot, the render thread takes it whole.
    std::mutex pendingLock;
    PendingBundle pending;

    // Render thread only (apart from construction).
    SHADER_PROGRAM outputProgram;
    SHADER_PROGRAM_FBO feedbackProgram;
    GLuint dataTexture = 0;
    std::array<juce::OpenGLTexture, 5> sceneTextures;  // 1..4 used
    std::array<float, PublishedList::size> listValues {};
    float crosshairLevel = 0.0f;

    // The extra shader values: written under padLock, copied by each frame into
    // the render thread's own vector, which both programs send.
    std::vector<float> extraParamValues = std::vector<float> (16, 0.0f);
    std::vector<float> extraParamsForFrame = std::vector<float> (16, 0.0f);
    std::array<juce::Image, 5> uploadedImages;  // render thread: the images its textures hold, 1..4

    std::mutex captureLock;
    std::function<void (juce::Image)> captureCallback;
    std::atomic<bool> captureRequested { false };

    juce::SharedResourcePointer<SharedSettings> settings;
    OGL_SETTINGS_WINDOW settingsPanel;
    StateWatcher stateWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OGL_RENDERER)
};
