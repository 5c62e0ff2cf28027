#pragma once

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <vector>

// One vertex-plus-fragment program that draws the full-screen quad with the
// visualiser's uniforms. Every GL call runs on the render thread with the
// context current; the owner fills the value members there right before render.
class SHADER_PROGRAM
{
public:
    SHADER_PROGRAM() = default;
    virtual ~SHADER_PROGRAM() = default;

    // Deletes the program, the quad's buffer and vertex array, releases the
    // frame buffer, then compiles and links anew.
    virtual void build();
    virtual void createFrameBuffer() {}
    virtual void releaseFrameBuffer() {}
    virtual void setUniforms();
    virtual void setVertexAttributes (GLuint program);
    // One pass: rebuilds first when asked to; draws nothing without an input texture.
    virtual void render();
    // Pass-through texts; nothing in the product calls it.
    virtual void loadDefaultSources();

    // First build of the GL objects. Failures are not reported: the program then draws nothing.
    void compileAndLink();
    // Deletes the program, the quad's buffer and vertex array, and releases the frame buffer.
    void releaseGL();

    // The uniforms, in the order their locations are looked up after each link.
    enum Uniform
    {
        uTexture, texture1, texture2, texture3, texture4, data,
        rms, hf_rms, lf_rms, feedback_a, feedback_b, note, velocity, mod_wheel,
        resolution, time, swap, mouse, previousMouse, extraParams, random_effect, show_crosshair,
        numUniforms
    };
    static const char* const uniformNames[numUniforms];

    GLuint vertexArray = 0, vertexBuffer = 0, programName = 0;
    GLuint inputTexture = 0;
    GLint uniformLocations[numUniforms] {};

    int timeValue = 0;
    float featureValues[8] {};  // rms, hf_rms, lf_rms, feedback_a, feedback_b, note, velocity, mod_wheel
    float randomEffectValue = 0.0f;
    float showCrosshairValue = 0.0f;
    int resolutionValue[2] {};
    int mouseValue[2] {}, previousMouseValue[2] {};
    const std::vector<float>* extraParamValues = nullptr;  // not owned; null: "extraParams" is not sent

    std::atomic<bool> rebuildRequested { false };
    juce::String vertexSource, fragmentSource;

    // The compile and link logs of the last build, empty when it succeeded.
    // Nothing in the product reads it; tests do, on the render thread.
    juce::String buildLog;

    // The quad: four (x, y, u, v) vertices drawn as a triangle fan.
    static const float quadVertices[16];

protected:
    void sendCommonUniforms (bool withSwap, int swapValue);
    void drawQuad();

    JUCE_DECLARE_NON_COPYABLE (SHADER_PROGRAM)
};

// A program that draws into one of two colour textures through its own frame
// buffer and swaps them after each pass, so each pass reads the one before.
class SHADER_PROGRAM_FBO : public SHADER_PROGRAM
{
public:
    SHADER_PROGRAM_FBO() = default;

    void createFrameBuffer() override;
    void releaseFrameBuffer() override;
    void setUniforms() override;
    void render() override;
    void loadDefaultSources() override;

    GLuint frameBuffer = 0, readTexture = 0, writeTexture = 0;
    int swapValue = 0;
    std::atomic<bool> clearOnSwapFlag { true };
    std::atomic<bool> clearRequested { false };
    int targetWidth = 1, targetHeight = 1;

    // The colour a target is cleared to after a swap: 0xffe4e7ee.
    static constexpr juce::uint32 swapClearColour = 0xffe4e7ee;
};

// Compiles one shader; a failed compile is not reported, but its log (at most
// 512 characters) goes to `log` when given. Returns its name in any case.
GLuint compileShader (GLenum type, const juce::String& source, juce::String* log = nullptr);

// An RGBA8 texture of that size, linear filtering, clamped to its edges, no contents.
GLuint createColourTexture (int width, int height);
