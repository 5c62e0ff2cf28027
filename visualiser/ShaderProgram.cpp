#include "visualiser/ShaderProgram.h"

using namespace juce::gl;

const char* const SHADER_PROGRAM::uniformNames[numUniforms] = {
    "uTexture", "texture1", "texture2", "texture3", "texture4", "data",
    "rms", "hf_rms", "lf_rms", "feedback_a", "feedback_b", "note", "velocity", "mod_wheel",
    "resolution", "time", "swap", "mouse", "previousMouse", "extraParams", "random_effect", "show_crosshair"
};

const float SHADER_PROGRAM::quadVertices[16] = {
    -1.0f, -1.0f, 0.0f, 0.0f,
     1.0f, -1.0f, 1.0f, 0.0f,
     1.0f,  1.0f, 1.0f, 1.0f,
    -1.0f,  1.0f, 0.0f, 1.0f,
};

namespace
{
constexpr GLsizei maxLogLength = 512;

const char* const passThroughVertex =
    "#version 330 core\n"
    "in vec2 position;\n"
    "in vec2 texCoord;\n"
    "out vec2 uv;\n"
    "void main() { uv = texCoord; gl_Position = vec4 (position, 0.0, 1.0); }\n";

const char* const passThroughOutput =
    "#version 330 core\n"
    "in vec2 uv;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D uTexture;\n"
    "void main() { fragColor = texture (uTexture, uv); }\n";

const char* const minimalFeedback =
    "#version 330 core\n"
    "in vec2 uv;\n"
    "out vec4 fragColor;\n"
    "uniform sampler2D textureBuffer;\n"
    "uniform float time;\n"
    "void main()\n"
    "{\n"
    "    vec3 previous = texture (textureBuffer, uv).rgb;\n"
    "    vec3 now = 0.5 + 0.5 * cos (time * 0.02 + uv.xyx * 6.2831 + vec3 (0.0, 2.0, 4.0));\n"
    "    fragColor = vec4 (mix (previous, now, 0.1), 1.0);\n"
    "}\n";

// Appends a shader's or program's log (at most maxLogLength characters) to `log`.
template <typename GetLog>
void appendLog (juce::String& log, GLuint object, GetLog getLog, const char* whenEmpty)
{
    GLchar buffer[maxLogLength] {};
    GLsizei length = 0;
    getLog (object, maxLogLength, &length, buffer);
    log << juce::String::fromUTF8 (buffer, juce::jlimit (0, (int) maxLogLength, (int) length))
        << (length > 0 ? "" : whenEmpty) << "\n";
}

void clearTexture (GLuint texture, float r, float g, float b, float a)
{
    GLuint temporary = 0;
    glGenFramebuffers (1, &temporary);
    glBindFramebuffer (GL_FRAMEBUFFER, temporary);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glClearColor (r, g, b, a);
    glClear (GL_COLOR_BUFFER_BIT);
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers (1, &temporary);
}
} // namespace

GLuint compileShader (GLenum type, const juce::String& source, juce::String* log)
{
    const GLuint shader = glCreateShader (type);
    const GLchar* text = source.toRawUTF8();
    glShaderSource (shader, 1, &text, nullptr);
    glCompileShader (shader);

    GLint ok = GL_FALSE;
    glGetShaderiv (shader, GL_COMPILE_STATUS, &ok);

    if (ok == GL_FALSE && log != nullptr)
        appendLog (*log, shader, glGetShaderInfoLog, "compile failed");

    return shader;
}

GLuint createColourTexture (int width, int height)
{
    GLuint texture = 0;
    glGenTextures (1, &texture);
    glBindTexture (GL_TEXTURE_2D, texture);
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture (GL_TEXTURE_2D, 0);
    return texture;
}

//==============================================================================
void SHADER_PROGRAM::compileAndLink()
{
    buildLog = {};
    const auto vertexShader = compileShader (GL_VERTEX_SHADER, vertexSource, &buildLog);
    const auto fragmentShader = compileShader (GL_FRAGMENT_SHADER, fragmentSource, &buildLog);

    const auto program = glCreateProgram();
    glAttachShader (program, vertexShader);
    glAttachShader (program, fragmentShader);
    glLinkProgram (program);

    GLint linked = GL_FALSE;
    glGetProgramiv (program, GL_LINK_STATUS, &linked);

    if (linked == GL_FALSE)
        appendLog (buildLog, program, glGetProgramInfoLog, "link failed");

    glDeleteShader (vertexShader);
    glDeleteShader (fragmentShader);
    programName = program;

    glGenBuffers (1, &vertexBuffer);
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData (GL_ARRAY_BUFFER, sizeof (quadVertices), quadVertices, GL_STATIC_DRAW);

    glGenVertexArrays (1, &vertexArray);
    glBindVertexArray (vertexArray);
    setVertexAttributes (programName);
    glBindVertexArray (0);
    glBindBuffer (GL_ARRAY_BUFFER, 0);

    createFrameBuffer();

    for (int i = 0; i < numUniforms; ++i)
        uniformLocations[i] = glGetUniformLocation (programName, uniformNames[i]);
}

void SHADER_PROGRAM::releaseGL()
{
    if (programName != 0)
        glDeleteProgram (programName);
    if (vertexBuffer != 0)
        glDeleteBuffers (1, &vertexBuffer);
    if (vertexArray != 0)
        glDeleteVertexArrays (1, &vertexArray);

    programName = vertexBuffer = vertexArray = 0;
    releaseFrameBuffer();
}

void SHADER_PROGRAM::build()
{
    releaseGL();
    compileAndLink();
}

void SHADER_PROGRAM::setVertexAttributes (GLuint program)
{
    constexpr GLsizei stride = 4 * sizeof (float);
    const std::pair<const char*, size_t> attributes[] = { { "position", 0 }, { "texCoord", 2 * sizeof (float) } };

    for (const auto& [name, offset] : attributes)
    {
        const auto location = glGetAttribLocation (program, name);

        if (location != -1)
        {
            glEnableVertexAttribArray ((GLuint) location);
            glVertexAttribPointer ((GLuint) location, 2, GL_FLOAT, GL_FALSE, stride, (const void*) offset);
        }
    }
}

void SHADER_PROGRAM::sendCommonUniforms (bool withSwap, int swap)
{
    const auto* u = uniformLocations;

    glUniform1i (u[uTexture], 0);
    glUniform1i (u[data], 1);
    glUniform1i (u[texture1], 2);
    glUniform1i (u[texture2], 3);
    glUniform1i (u[texture3], 4);
    glUniform1i (u[texture4], 5);

    for (int i = 0; i < 8; ++i)
        glUniform1f (u[rms + i], featureValues[i]);

    glUniform2f (u[resolution], (float) resolutionValue[0], (float) resolutionValue[1]);
    glUniform1f (u[time], (float) timeValue);

    if (withSwap)
        glUniform1i (u[SHADER_PROGRAM::swap], swap);

    glUniform2f (u[mouse], (float) mouseValue[0], (float) mouseValue[1]);
    glUniform2f (u[previousMouse], (float) previousMouseValue[0], (float) previousMouseValue[1]);

    if (extraParamValues != nullptr && ! extraParamValues->empty())
        glUniform1fv (u[extraParams], (GLsizei) extraParamValues->size(), extraParamValues->data());

    glUniform1f (u[random_effect], randomEffectValue);
    glUniform1f (u[show_crosshair], showCrosshairValue);
}

void SHADER_PROGRAM::setUniforms()
{
    sendCommonUniforms (false, 0);
}

void SHADER_PROGRAM::drawQuad()
{
    glBindVertexArray (vertexArray);
    glDrawArrays (GL_TRIANGLE_FAN, 0, 4);
    glBindVertexArray (0);
}

void SHADER_PROGRAM::render()
{
    // The request is taken before it is acted on: one made meanwhile stays for the next frame.
    if (rebuildRequested.exchange (false))
        build();

    if (inputTexture == 0)
        return;

    glViewport (0, 0, resolutionValue[0], resolutionValue[1]);
    glUseProgram (programName);
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, inputTexture);
    setUniforms();
    drawQuad();

    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, 0);
    glActiveTexture (GL_TEXTURE1);
    glBindTexture (GL_TEXTURE_2D, 0);
}

void SHADER_PROGRAM::loadDefaultSources()
{
    vertexSource = passThroughVertex;
    fragmentSource = passThroughOutput;
}

//==============================================================================
void SHADER_PROGRAM_FBO::createFrameBuffer()
{
    glGenFramebuffers (1, &frameBuffer);
    glBindFramebuffer (GL_FRAMEBUFFER, frameBuffer);
    writeTexture = createColourTexture (targetWidth, targetHeight);
    readTexture = createColourTexture (targetWidth, targetHeight);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, writeTexture, 0);
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
}

void SHADER_PROGRAM_FBO::releaseFrameBuffer()
{
    if (readTexture != 0)
        glDeleteTextures (1, &readTexture);
    if (writeTexture != 0)
        glDeleteTextures (1, &writeTexture);
    if (frameBuffer != 0)
        glDeleteFramebuffers (1, &frameBuffer);

    readTexture = writeTexture = frameBuffer = 0;
}

void SHADER_PROGRAM_FBO::setUniforms()
{
    sendCommonUniforms (true, swapValue);
}

void SHADER_PROGRAM_FBO::render()
{
    // The request is taken before it is acted on: one made meanwhile stays for the next frame.
    if (rebuildRequested.exchange (false))
        build();

    glBindFramebuffer (GL_FRAMEBUFFER, frameBuffer);

    if (frameBuffer == 0 || glCheckFramebufferStatus (GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        glBindFramebuffer (GL_FRAMEBUFFER, 0);
        return;
    }

    glViewport (0, 0, targetWidth, targetHeight);

    if (clearRequested.exchange (false))
    {
        clearTexture (readTexture, 0.0f, 0.0f, 0.0f, 1.0f);
        clearTexture (writeTexture, 0.0f, 0.0f, 0.0f, 1.0f);
        glBindFramebuffer (GL_FRAMEBUFFER, frameBuffer);
    }

    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, readTexture);
    glUseProgram (programName);
    setUniforms();
    drawQuad();
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, 0);

    std::swap (readTexture, writeTexture);

    glBindFramebuffer (GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, writeTexture, 0);

    if (clearOnSwapFlag.load())
    {
        const auto c = juce::Colour (swapClearColour);
        glClearColor (c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
        glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glClear (GL_COLOR_BUFFER_BIT);
    }

    glBindFramebuffer (GL_FRAMEBUFFER, 0);
}

void SHADER_PROGRAM_FBO::loadDefaultSources()
{
    vertexSource = passThroughVertex;
    fragmentSource = minimalFeedback;
}
