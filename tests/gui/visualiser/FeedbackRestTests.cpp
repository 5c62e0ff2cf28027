#include "VisualiserFixture.h"

#include "engine/Events.h"

#include <iostream>

using namespace vistest;
using namespace juce::gl;

// A stroke across the pad must not leave anything behind once the pad rests:
// every feedback that fades has to fade all the way on the 8-bit feedback
// textures, and no output pass may lift what is left of it into sight.
//
// Each bundle runs twice from one saved feedback state: once with the stroke,
// once with the pad parked all along. The frames are the renderer's own,
// drawn one after another on its render thread, so no frame goes by unseen and
// the frame count ("time") stays where it is for both runs.

namespace
{
constexpr int padSize = 192;
constexpr int settleFrames = 480;   // the history starts without contents
constexpr int strokeFrames = 180;   // 3 s of dragging
constexpr int restFrames = 300;     // 5 s with the pad parked
constexpr int toleranceLevels = 8;  // per channel, of 255
// Where the pad rests, the pour, the plankton or the ripples it makes go on:
// their exact edge on 8 bits depends on what came before, within a few levels,
// on under 1 % of the pad; away from it nothing is left.
constexpr double allowedOverFraction = 0.01;

const juce::Point<float> parked { 0.3f * padSize, 0.6f * padSize };

// A loop through most of the pad, from the parked point and back to it.
juce::Point<float> strokeAt (int frame)
{
    const double a = juce::MathConstants<double>::twoPi * frame / strokeFrames;
    return { (float) (parked.x + 0.35 * padSize * std::sin (a) + 0.1 * padSize * std::sin (3.0 * a)),
             (float) (parked.y - 0.3 * padSize * std::sin (2.0 * a)) };
}

std::vector<juce::uint8> readPixels (GLuint frameBuffer, int width, int height)
{
    std::vector<juce::uint8> rgba ((size_t) width * (size_t) height * 4);
    glBindFramebuffer (GL_FRAMEBUFFER, frameBuffer);
    glPixelStorei (GL_PACK_ALIGNMENT, 1);
    glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    return rgba;
}

std::vector<juce::uint8> readTexture (GLuint texture, int width, int height)
{
    GLuint fbo = 0;
    glGenFramebuffers (1, &fbo);
    glBindFramebuffer (GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    auto pixels = readPixels (fbo, width, height);
    glDeleteFramebuffers (1, &fbo);
    return pixels;
}

void writeTexture (GLuint texture, int width, int height, const std::vector<juce::uint8>& rgba)
{
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, texture);
    glPixelStorei (GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D (GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindTexture (GL_TEXTURE_2D, 0);
}

juce::MouseEvent mouseAt (OGL_RENDERER& r, juce::Point<float> p)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, juce::MouseInputSource::defaultPressure,
                             0.0f, 0.0f, 0.0f, 0.0f, &r, &r, juce::Time(), p, juce::Time(), 1, false);
}

struct Residual
{
    int worst = -1;  // the largest difference of one channel of one pixel
    int over = 0;    // pixels with a channel more than the tolerance apart
    int overAway = 0; // of those, the ones away from where the pad rests
    int pixels = 0;
};

Residual compare (const std::vector<juce::uint8>& a, const std::vector<juce::uint8>& b)
{
    Residual r;
    r.worst = 0;
    r.pixels = (int) (a.size() / 4);
    for (size_t i = 0; i + 3 < a.size(); i += 4)
    {
        int most = 0;
        for (size_t c = 0; c < 3; ++c)
            most = std::max (most, std::abs ((int) a[i + c] - (int) b[i + c]));
        r.worst = std::max (r.worst, most);
        r.over += most > toleranceLevels ? 1 : 0;
        // Read back bottom row first.
        const int x = (int) (i / 4) % padSize, y = padSize - 1 - (int) (i / 4) / padSize;
        if (most > toleranceLevels && juce::Point<float> ((float) x, (float) y).getDistanceFrom (parked) > 0.25f * padSize)
            ++r.overAway;
    }
    return r;
}

Residual strokeThenRest (int bundle)
{
    RendererOnWindow view (padSize, padSize);
    // The model's own list, without the random biases a new processor draws:
    // the list sets the visual's proportions, and the run must not depend on a draw.
    view.processor.setModel (bundle < 0 ? 7 : bundle);
    auto& r = *view.renderer;
    r.applyModelVisual (bundle < 0 ? loadDefaultVisual() : loadModelVisual (bundle));
    r.fpsChanged (0);  // the test draws the frames

    // A quiet held note: the visuals are lit, and stay as they are for both runs.
    view.level = 0.08f;
    r.timerCallback();
    for (auto [outport, value] : { std::pair { OGL_RENDERER::note, 60.0 / 127.0 }, { OGL_RENDERER::velocity, 0.6 },
                                   { OGL_RENDERER::hfRms, 0.2 }, { OGL_RENDERER::lfRms, 0.3 },
                                   { OGL_RENDERER::feedbackA, 0.2 }, { OGL_RENDERER::feedbackB, 0.2 } })
    {
        ORV::MessageEvent e;
        e.tag = OGL_RENDERER::outportTags[outport];
        e.number = value;
        r.handleMessage (e);
    }

    std::vector<juce::uint8> withStroke, without;

    // The whole run is one job on the render thread, which draws no other frame
    // meanwhile; the pad is moved from there too (the mouse handlers only take
    // the pad lock, and the pad callback does nothing here).
    const bool ran = runOnGL (r.openGLContext, [&] {
        auto frame = [&] (juce::Point<float> p) {
            r.mouseDrag (mouseAt (r, p));
            r.render();
        };

        r.mouseDown (mouseAt (r, parked));
        for (int i = 0; i < settleFrames; ++i)
            frame (parked);

        auto& feedback = r.getFeedbackProgram();
        const int w = feedback.targetWidth, h = feedback.targetHeight;
        const auto start = readTexture (feedback.readTexture, w, h);

        for (int i = 0; i < strokeFrames; ++i)
            frame (strokeAt (i));
        for (int i = 0; i < restFrames; ++i)
            frame (parked);
        withStroke = readPixels (0, padSize, padSize);

        writeTexture (feedback.readTexture, w, h, start);
        for (int i = 0; i < strokeFrames + restFrames; ++i)
            frame (parked);
        without = readPixels (0, padSize, padSize);
    }, 180000);  // some 1,500 frames: minutes on a loaded software rasteriser

    if (! ran || withStroke.empty() || without.size() != withStroke.size())
        return {};

    return compare (withStroke, without);
}
} // namespace

TEST (FeedbackVisuals, aStrokeLeavesNothingBehindOnceThePadRests)
{
    TemporaryFolders folders;

    for (int bundle = -1; bundle < 16; ++bundle)
    {
        const auto r = strokeThenRest (bundle);
        const auto allowed = (int) (allowedOverFraction * r.pixels);
        const auto figures = "bundle " + std::to_string (bundle) + ": worst " + std::to_string (r.worst) + " levels, "
                             + std::to_string (r.over) + " (" + std::to_string (r.overAway) + " away from the pad) of "
                             + std::to_string (r.pixels) + " pixels more than "
                             + std::to_string (toleranceLevels) + " apart";
        std::cout << figures << std::endl;  // reported: the margin is worth seeing when it passes too
        SCOPED_TRACE (figures);
        ASSERT_GE (r.worst, 0) << "no frame";
        EXPECT_LE (r.over, allowed);
    }
}
