#include "VisualiserFixture.h"

using namespace vistest;
using namespace juce::gl;

namespace
{
const char* const vertexText =
    "#version 330 core\nin vec2 position;\nin vec2 texCoord;\nout vec2 vUv;\n"
    "void main() { vUv = texCoord; gl_Position = vec4 (position, 0.0, 1.0); }\n";

// Pixel x of a 32 x 1 target shows input number x, so one pass reads back every uniform.
const char* const probeText = R"(#version 330 core
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uTexture;
uniform sampler2D data;
uniform sampler2D texture1;
uniform sampler2D texture2;
uniform sampler2D texture3;
uniform sampler2D texture4;
uniform float rms, hf_rms, lf_rms, feedback_a, feedback_b, note, velocity, mod_wheel;
uniform vec2 resolution;
uniform float time;
uniform int swap;
uniform vec2 mouse;
uniform vec2 previousMouse;
uniform float extraParams[16];
uniform float random_effect;
uniform float show_crosshair;
void main()
{
    int i = int (gl_FragCoord.x);
    float v = 0.0;
    if (i == 0) v = rms; else if (i == 1) v = hf_rms; else if (i == 2) v = lf_rms;
    else if (i == 3) v = feedback_a; else if (i == 4) v = feedback_b; else if (i == 5) v = note;
    else if (i == 6) v = velocity; else if (i == 7) v = mod_wheel;
    else if (i == 8) v = resolution.x / 255.0; else if (i == 9) v = resolution.y / 255.0;
    else if (i == 10) v = time / 255.0; else if (i == 11) v = float (swap + 1) / 255.0;
    else if (i == 12) v = mouse.x / 255.0; else if (i == 13) v = mouse.y / 255.0;
    else if (i == 14) v = previousMouse.x / 255.0; else if (i == 15) v = previousMouse.y / 255.0;
    else if (i == 16) v = random_effect; else if (i == 17) v = show_crosshair;
    else if (i == 18) v = extraParams[0]; else if (i == 19) v = extraParams[15];
    else if (i == 20) v = texture (uTexture, vec2 (0.5)).r; else if (i == 21) v = texture (data, vec2 (0.5)).r;
    else if (i == 22) v = texture (texture1, vec2 (0.5)).r; else if (i == 23) v = texture (texture2, vec2 (0.5)).r;
    else if (i == 24) v = texture (texture3, vec2 (0.5)).r; else if (i == 25) v = texture (texture4, vec2 (0.5)).r;
    else if (i == 26) v = vUv.x; else if (i == 27) v = vUv.y;
    fragColor = vec4 (v, 0.0, 0.0, 1.0);
}
)";

// Draws nothing: where a pass discards, the target keeps what it held.
const char* const discardText =
    "#version 330 core\nout vec4 fragColor;\nvoid main() { discard; }\n";

// Copies the previous result.
const char* const copyText =
    "#version 330 core\nin vec2 vUv;\nout vec4 fragColor;\nuniform sampler2D textureBuffer;\n"
    "void main() { fragColor = texture (textureBuffer, vUv); }\n";

// Writes the frame count as red.
const char* const timeText =
    "#version 330 core\nout vec4 fragColor;\nuniform float time;\n"
    "void main() { fragColor = vec4 (time / 255.0, 0.0, 0.0, 1.0); }\n";

std::vector<juce::uint8> readTexture (GLuint texture, int width, int height)
{
    std::vector<juce::uint8> rgba ((size_t) width * (size_t) height * 4);
    GLuint fbo = 0;
    glGenFramebuffers (1, &fbo);
    glBindFramebuffer (GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glPixelStorei (GL_PACK_ALIGNMENT, 1);
    glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers (1, &fbo);
    return rgba;
}

// A 1 x 1 texture of one grey level.
GLuint greyTexture (juce::uint8 level)
{
    const juce::uint8 pixel[4] = { level, level, level, 255 };
    GLuint t = 0;
    glGenTextures (1, &t);
    glBindTexture (GL_TEXTURE_2D, t);
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture (GL_TEXTURE_2D, 0);
    return t;
}

juce::uint8 byteOf (float v) { return (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, v) * 255.0f); }

struct ShaderPrograms : ::testing::Test
{
    GLWindow gl;
};
} // namespace

TEST_F (ShaderPrograms, everyShippedBundleCompilesAndLinksWithoutALog)
{
    std::vector<ModelVisual> bundles { loadDefaultVisual() };
    for (int i = 0; i < 16; ++i)
        bundles.push_back (loadModelVisual (i));

    std::vector<juce::String> logs;
    std::vector<juce::String> unread;

    ASSERT_TRUE (gl.run ([&] {
        for (const auto& bundle : bundles)
        {
            SHADER_PROGRAM_FBO feedback;
            SHADER_PROGRAM output;
            feedback.vertexSource = output.vertexSource = bundle.vertexText;
            feedback.fragmentSource = bundle.feedbackText;
            output.fragmentSource = bundle.outputText;
            feedback.compileAndLink();
            output.compileAndLink();

            GLint linkedA = 0, linkedB = 0;
            glGetProgramiv (feedback.programName, GL_LINK_STATUS, &linkedA);
            glGetProgramiv (output.programName, GL_LINK_STATUS, &linkedB);
            logs.push_back (feedback.buildLog + output.buildLog + (linkedA && linkedB ? "" : "not linked"));

            // Each visual answers the list, the level, the note, the velocity, the mod wheel and the pad.
            juce::String missing;
            for (auto u : { SHADER_PROGRAM::data, SHADER_PROGRAM::rms, SHADER_PROGRAM::note, SHADER_PROGRAM::velocity,
                            SHADER_PROGRAM::mod_wheel, SHADER_PROGRAM::previousMouse, SHADER_PROGRAM::time })
                if (feedback.uniformLocations[u] == -1 && output.uniformLocations[u] == -1)
                    missing << SHADER_PROGRAM::uniformNames[u] << " ";
            // The output pass draws the feedback result and the crosshair.
            for (auto u : { SHADER_PROGRAM::uTexture, SHADER_PROGRAM::show_crosshair })
                if (output.uniformLocations[u] == -1)
                    missing << SHADER_PROGRAM::uniformNames[u] << " ";
            unread.push_back (missing);

            feedback.releaseGL();
            output.releaseGL();
        }
    }));

    ASSERT_EQ (logs.size(), bundles.size());
    for (size_t i = 0; i < logs.size(); ++i)
    {
        EXPECT_TRUE (logs[i].isEmpty()) << "bundle " << i << ": " << logs[i];
        EXPECT_TRUE (unread[i].isEmpty()) << "bundle " << i << " does not read " << unread[i];
    }
}

TEST_F (ShaderPrograms, sendEveryUniformOnItsUnitAndDrawTheQuad)
{
    std::vector<juce::uint8> pixels;
    std::vector<float> buffer;
    GLint positionSize = 0, positionStride = 0, texSize = 0, texStride = 0;
    void* texOffset = nullptr;
    const std::vector<float> extra = [] { std::vector<float> v (16, 0.0f); v[0] = 0.25f; v[15] = 0.75f; return v; }();

    ASSERT_TRUE (gl.run ([&] {
        SHADER_PROGRAM_FBO program;
        program.vertexSource = vertexText;
        program.fragmentSource = probeText;
        program.targetWidth = 32;
        program.targetHeight = 1;
        program.compileAndLink();

        const float features[8] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f };
        std::copy (std::begin (features), std::end (features), program.featureValues);
        program.resolutionValue[0] = 32; program.resolutionValue[1] = 1;
        program.timeValue = 77;
        program.mouseValue[0] = 11; program.mouseValue[1] = 12;
        program.previousMouseValue[0] = 13; program.previousMouseValue[1] = 14;
        program.randomEffectValue = 0.9f;
        program.showCrosshairValue = 1.0f;
        program.extraParamValues = &extra;

        // Units 1..5 each with its own grey; unit 0 is the previous result, cleared black.
        std::vector<GLuint> textures;
        for (int unit = 1; unit <= 5; ++unit)
            textures.push_back (greyTexture ((juce::uint8) (unit * 40)));
        for (int unit = 1; unit <= 5; ++unit)
        {
            glActiveTexture ((GLenum) (GL_TEXTURE0 + unit));
            glBindTexture (GL_TEXTURE_2D, textures[(size_t) unit - 1]);
        }
        program.clearRequested = true;
        program.render();
        pixels = readTexture (program.readTexture, 32, 1);

        // The quad and its two attributes.
        buffer.resize (16);
        glBindBuffer (GL_ARRAY_BUFFER, program.vertexBuffer);
        glGetBufferSubData (GL_ARRAY_BUFFER, 0, 64, buffer.data());
        glBindBuffer (GL_ARRAY_BUFFER, 0);
        glBindVertexArray (program.vertexArray);
        const auto position = (GLuint) glGetAttribLocation (program.programName, "position");
        const auto texCoord = (GLuint) glGetAttribLocation (program.programName, "texCoord");
        glGetVertexAttribiv (position, GL_VERTEX_ATTRIB_ARRAY_SIZE, &positionSize);
        glGetVertexAttribiv (position, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &positionStride);
        glGetVertexAttribiv (texCoord, GL_VERTEX_ATTRIB_ARRAY_SIZE, &texSize);
        glGetVertexAttribiv (texCoord, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &texStride);
        glGetVertexAttribPointerv (texCoord, GL_VERTEX_ATTRIB_ARRAY_POINTER, &texOffset);
        glBindVertexArray (0);

        for (auto t : textures)
            glDeleteTextures (1, &t);
        program.releaseGL();
    }));

    const float expected[28] = {
        0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f,
        32.0f / 255, 1.0f / 255, 77.0f / 255, 1.0f / 255,  // resolution, time, swap (0) + 1
        11.0f / 255, 12.0f / 255, 13.0f / 255, 14.0f / 255,
        0.9f, 1.0f, 0.25f, 0.75f,
        0.0f, 40.0f / 255, 80.0f / 255, 120.0f / 255, 160.0f / 255, 200.0f / 255,  // units 0..5
        -1.0f, 0.5f,  // u varies along the row; v is the middle of the one-pixel row
    };
    ASSERT_EQ (pixels.size(), 32u * 4);
    for (int i = 0; i < 28; ++i)
        if (expected[i] >= 0.0f)
            EXPECT_NEAR (pixels[(size_t) i * 4], byteOf (expected[i]), 1) << "input " << i;
    EXPECT_LT (pixels[0 * 4 + 1], 1);
    EXPECT_NEAR (pixels[26 * 4], byteOf (26.5f / 32.0f), 1);  // u at the pixel's centre

    const std::vector<float> quad (std::begin (SHADER_PROGRAM::quadVertices), std::end (SHADER_PROGRAM::quadVertices));
    EXPECT_EQ (quad, (std::vector<float> { -1, -1, 0, 0, 1, -1, 1, 0, 1, 1, 1, 1, -1, 1, 0, 1 }));
    EXPECT_EQ (buffer, quad);
    EXPECT_EQ (positionSize, 2);
    EXPECT_EQ (positionStride, 16);
    EXPECT_EQ (texSize, 2);
    EXPECT_EQ (texStride, 16);
    EXPECT_EQ ((size_t) texOffset, 8u);
}

TEST_F (ShaderPrograms, aSwapClearsTheNewTargetOnlyWithClearOnSwap)
{
    // Three passes: time 10, time 20, then one that draws nothing. The last
    // pass's target is the one the first pass drew into.
    std::vector<juce::uint8> withClear, without;

    ASSERT_TRUE (gl.run ([&] {
        for (bool clearOnSwap : { true, false })
        {
            SHADER_PROGRAM_FBO timeProgram, discardProgram;
            for (auto* p : { &timeProgram, &discardProgram })
            {
                p->vertexSource = vertexText;
                p->targetWidth = p->targetHeight = 4;
            }
            timeProgram.fragmentSource = timeText;
            timeProgram.clearOnSwapFlag = clearOnSwap;
            timeProgram.compileAndLink();
            discardProgram.fragmentSource = discardText;
            discardProgram.compileAndLink();

            timeProgram.timeValue = 10;
            timeProgram.render();
            timeProgram.timeValue = 20;
            timeProgram.render();

            // The discarding shader run through the same frame buffer and textures.
            std::swap (timeProgram.programName, discardProgram.programName);
            timeProgram.render();
            std::swap (timeProgram.programName, discardProgram.programName);

            (clearOnSwap ? withClear : without) = readTexture (timeProgram.readTexture, 4, 4);
            EXPECT_EQ (timeProgram.swapValue, 0);
            timeProgram.releaseGL();
            discardProgram.releaseGL();
        }
    }));

    ASSERT_EQ (withClear.size(), 64u);
    const auto c = juce::Colour (SHADER_PROGRAM_FBO::swapClearColour);
    EXPECT_EQ (withClear[0], c.getRed());
    EXPECT_EQ (withClear[1], c.getGreen());
    EXPECT_EQ (withClear[2], c.getBlue());
    EXPECT_EQ (withClear[3], 255);
    // Without it, the target still holds the result of two passes earlier.
    ASSERT_EQ (without.size(), 64u);
    EXPECT_EQ (without[0], 10);
    EXPECT_EQ (without[1], 0);
}

TEST_F (ShaderPrograms, aClearRequestGivesOpaqueBlackToTheNextPass)
{
    std::vector<juce::uint8> pixels;

    ASSERT_TRUE (gl.run ([&] {
        SHADER_PROGRAM_FBO program;
        program.vertexSource = vertexText;
        program.fragmentSource = timeText;
        program.targetWidth = program.targetHeight = 4;
        program.compileAndLink();
        program.timeValue = 200;
        program.render();

        program.fragmentSource = copyText;
        program.build();
        program.clearRequested = true;
        program.render();
        EXPECT_FALSE (program.clearRequested.load());
        pixels = readTexture (program.readTexture, 4, 4);
        program.releaseGL();
    }));

    ASSERT_EQ (pixels.size(), 64u);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        EXPECT_EQ (pixels[i], 0);
        EXPECT_EQ (pixels[i + 3], 255);
    }
}

// A rebuild asked for while the program builds (new texts handed over
// meanwhile) is not lost with the one being served: the next pass builds again.
TEST_F (ShaderPrograms, aRebuildAskedForWhileBuildingIsKeptForTheNextPass)
{
    struct Asking : SHADER_PROGRAM
    {
        void build() override
        {
            SHADER_PROGRAM::build();
            if (++builds == 1)
                rebuildRequested = true;
        }
        int builds = 0;
    };

    ASSERT_TRUE (gl.run ([&] {
        Asking program;
        program.loadDefaultSources();
        program.rebuildRequested = true;
        program.render();
        EXPECT_EQ (program.builds, 1);
        EXPECT_TRUE (program.rebuildRequested.load()) << "the request made during the build waits";
        program.render();
        EXPECT_EQ (program.builds, 2);
        EXPECT_FALSE (program.rebuildRequested.load());
        program.render();
        EXPECT_EQ (program.builds, 2);
        program.releaseGL();
    }));
}

TEST_F (ShaderPrograms, anOutputPassDrawsItsInputOnlyWhenItHasOneAndABrokenShaderDrawsNothing)
{
    std::vector<juce::uint8> withoutInput, withInput, broken;

    ASSERT_TRUE (gl.run ([&] {
        const auto target = createColourTexture (4, 4);
        const auto input = greyTexture (99);
        GLuint fbo = 0;
        glGenFramebuffers (1, &fbo);

        auto drawWith = [&] (SHADER_PROGRAM& program, GLuint inputTexture) {
            glBindFramebuffer (GL_FRAMEBUFFER, fbo);
            glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
            glClearColor (0.0f, 1.0f, 0.0f, 1.0f);
            glClear (GL_COLOR_BUFFER_BIT);
            program.inputTexture = inputTexture;
            program.resolutionValue[0] = program.resolutionValue[1] = 4;
            program.render();
            glBindFramebuffer (GL_FRAMEBUFFER, 0);
            return readTexture (target, 4, 4);
        };

        // The built-in pass-through texts declare neither "swap" nor "extraParams".
        SHADER_PROGRAM output;
        output.loadDefaultSources();
        output.rebuildRequested = true;
        std::vector<float> extra (16, 0.5f);
        output.extraParamValues = &extra;
        withoutInput = drawWith (output, 0);
        withInput = drawWith (output, input);
        EXPECT_TRUE (output.buildLog.isEmpty()) << output.buildLog;
        EXPECT_FALSE (output.rebuildRequested.load());

        SHADER_PROGRAM bad;
        bad.vertexSource = vertexText;
        bad.fragmentSource = "#version 330 core\nthis is not a shader\n";
        bad.compileAndLink();
        EXPECT_TRUE (bad.buildLog.isNotEmpty());
        broken = drawWith (bad, input);

        output.releaseGL();
        bad.releaseGL();
        glDeleteFramebuffers (1, &fbo);
        glDeleteTextures (1, &target);
        glDeleteTextures (1, &input);
    }));

    ASSERT_EQ (withInput.size(), 64u);
    EXPECT_EQ (withoutInput[0], 0);
    EXPECT_EQ (withoutInput[1], 255);  // untouched
    EXPECT_EQ (withInput[0], 99);
    EXPECT_EQ (withInput[1], 99);
    EXPECT_EQ (broken[1], 255);        // untouched
}
