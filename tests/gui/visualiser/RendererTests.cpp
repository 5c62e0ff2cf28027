#include "VisualiserFixture.h"

#include "engine/Events.h"

#include <optional>
#include <thread>

using namespace vistest;

namespace
{
struct Renderer : ::testing::Test
{
    TemporaryFolders folders;
    std::unique_ptr<RendererOnWindow> view = std::make_unique<RendererOnWindow>();
    RecordingRenderer& renderer() { return *view->renderer; }

    static ORV::MessageEvent numberMessage (juce::uint32 tag, double value)
    {
        ORV::MessageEvent e;
        e.tag = tag;
        e.number = value;
        return e;
    }

    void setPad (float x, float y)
    {
        view->processor.getParameterById (IDs::MatterX)->setValueNotifyingHost (x);
        view->processor.getParameterById (IDs::MatterY)->setValueNotifyingHost (y);
    }

    // The program values of the last frame, read on the render thread.
    using Sent = SentValues;
    Sent lastSent()
    {
        Sent s {};
        const bool ran = runOnGL (renderer().openGLContext, [&] { s = Sent::of (renderer()); });
        EXPECT_TRUE (ran) << "the render thread did not run the read-back";
        return s;
    }

    // What the first frame drawn since `frames` frames that sends `point` (in
    // component pixels) as the pad point sent. Frames the framework draws for
    // its own reasons may come before and after it: one started before the
    // mouse still sends the old point, one after has no movement left to send.
    Sent firstFrameSending (size_t frames, juce::Point<int> point)
    {
        std::optional<Sent> found;
        const bool drawn = pumpUntil ([&] {
            for (const auto& s : renderer().framesSince (frames))
                if (s.fbPrevious[0] == point.x && s.fbPrevious[1] == renderer().getHeight() - point.y)
                {
                    found = s;
                    return true;
                }
            return false;
        });
        EXPECT_TRUE (drawn) << "no frame sent the point " << point.toString() << " within "
                            << quavirhost::waitDeadlineMs / 1000 << " s";
        return found.value_or (Sent {});
    }

    // Mouse events at a position of the renderer, as the framework delivers them.
    void press (juce::Point<float> p, bool drag = false)
    {
        auto& r = renderer();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p, {}, juce::MouseInputSource::defaultPressure,
                                  0.0f, 0.0f, 0.0f, 0.0f, &r, &r, juce::Time::getCurrentTime(), p,
                                  juce::Time::getCurrentTime(), 1, false);
        if (drag)
            r.mouseDrag (e);
        else
            r.mouseDown (e);
    }
};
} // namespace

TEST_F (Renderer, padMapsTheComponentToZeroOneWithYUpAndClampsAtTheEdges)
{
    std::vector<std::pair<double, double>> got;
    renderer().onXYChanged = [&] (double x, double y) { got.emplace_back (x, y); };

    press ({ 0.0f, 0.0f });
    press ({ 575.0f, 574.0f });
    press ({ -40.0f, 900.0f }, true);
    press ({ 700.0f, -3.0f }, true);

    ASSERT_EQ (got.size(), 4u);
    EXPECT_EQ (got[0], std::make_pair (0.0, 1.0));
    EXPECT_DOUBLE_EQ (got[1].first, (double) (575.0f / 576.0f));
    EXPECT_DOUBLE_EQ (got[1].second, (double) (1.0f - 574.0f / 575.0f));
    EXPECT_EQ (got[2], std::make_pair (0.0, 0.0));
    EXPECT_EQ (got[3], std::make_pair (1.0, 1.0));

    // The point keeps the unclamped pixel until the next tick rebuilds it from the parameters.
    EXPECT_EQ (renderer().getCurrentPoint(), juce::Point<int> (700, -3));
    EXPECT_EQ (renderer().getPreviousPoint(), juce::Point<int> (575, 574));  // a drag leaves it
}


TEST_F (Renderer, aClickSendsEqualPointsAndADragTheMovementSinceTheLastFrame)
{
    renderer().fpsChanged (0);  // no ticks: only the mouse moves the point
    auto frames = renderer().framesDrawn();
    press ({ 100.0f, 200.0f });
    view->nextFrame();
    auto s = firstFrameSending (frames, { 100, 200 });
    EXPECT_EQ (s.fbMouse[0], 100);
    EXPECT_EQ (s.fbMouse[1], 575 - 200);
    EXPECT_EQ (s.fbPrevious[0], 100);
    EXPECT_EQ (s.fbPrevious[1], 575 - 200);

    frames = renderer().framesDrawn();
    press ({ 150.0f, 220.0f }, true);
    view->nextFrame();
    s = firstFrameSending (frames, { 150, 220 });
    // "mouse" is the point one frame earlier, "previousMouse" the point now.
    EXPECT_EQ (s.fbMouse[0], 100);
    EXPECT_EQ (s.fbMouse[1], 375);
    EXPECT_EQ (s.fbPrevious[0], 150);
    EXPECT_EQ (s.fbPrevious[1], 355);
    EXPECT_EQ (s.fbResolution[0], 576);
    EXPECT_EQ (s.fbResolution[1], 575);
    EXPECT_EQ (s.resolution[0], 576);  // display scale 1 here
    EXPECT_EQ (s.mouse[1], 375);
    EXPECT_EQ (s.fbCrosshair, 0.0f);
}

TEST_F (Renderer, theTickFollowsThePadParametersAndLetsTheRandomEffectFade)
{
    renderer().fpsChanged (0);
    setPad (0.25f, 0.75f);
    const int before = renderer().getFrameCounter();
    renderer().setRandomEffect (0.5f);
    view->level = 0.125f;

    renderer().timerCallback();
    EXPECT_EQ (renderer().getCurrentPoint(), juce::Point<int> (144, (int) ((1.0 - (double) 0.75f) * 575.0)));
    EXPECT_EQ (renderer().getFrameCounter(), before + 1);
    EXPECT_FLOAT_EQ (renderer().getRandomEffect(), 0.2f);
    renderer().timerCallback();
    EXPECT_FLOAT_EQ (renderer().getRandomEffect(), 0.0f);

    view->nextFrame();
    EXPECT_EQ (lastSent().time, before + 2);
}

TEST_F (Renderer, keepsTheLatestValueOfEachOutportAndIgnoresOtherTags)
{
    for (int i = 0; i < OGL_RENDERER::numOutports; ++i)
        renderer().handleMessage (numberMessage (OGL_RENDERER::outportTags[i], 0.1 * (i + 1)));

    auto list = numberMessage (0x350a87f2, 0.9);  // "note", whatever the payload type
    list.payloadType = ORV::MessageEvent::LIST;
    renderer().handleMessage (list);
    renderer().handleMessage (numberMessage (0xB4FCECA7, 0.77));  // "allParams": not an outport

    const float expected[] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.9f, 0.6f, 0.7f };
    for (int i = 0; i < OGL_RENDERER::numOutports; ++i)
        EXPECT_FLOAT_EQ (renderer().getOutportValue (i), expected[i]) << i;

    // The processor delivers its outport messages to the renderer.
    AudioPluginAudioProcessor::MessageListener& asListener = renderer();
    asListener.handleMessage (numberMessage (0x22b662f9, 0.5));
    EXPECT_FLOAT_EQ (renderer().getOutportValue (OGL_RENDERER::modWheel), 0.5f);
}

TEST_F (Renderer, panelOperationsChangeOnlyWhatTheyName)
{
    renderer().extraParamChanged (3, 0.5f);
    renderer().extraParamChanged (16, 0.9f);
    renderer().extraParamChanged (-1, 0.9f);
    EXPECT_FLOAT_EQ (renderer().getExtraParam (3), 0.5f);
    for (int i : { 0, 15 })
        EXPECT_FLOAT_EQ (renderer().getExtraParam (i), 0.0f);

    const auto before = renderer().getSceneImage (1);
    renderer().textureSelected (5, juce::Image (juce::Image::RGB, 8, 8, true));
    EXPECT_TRUE (renderer().getSceneImage (1) == before);
    renderer().textureSelected (2, juce::Image (juce::Image::RGB, 8, 8, true));
    EXPECT_EQ (renderer().getSceneImage (2).getWidth(), 8);
    renderer().textureCleared (2);
    EXPECT_TRUE (renderer().getSceneImage (2) == renderer().getCheckerboard());

    renderer().feedbackPassesChanged (0);
    EXPECT_EQ (renderer().getFeedbackPasses(), 1);
    renderer().feedbackPassesChanged (500);
    EXPECT_EQ (renderer().getFeedbackPasses(), 64);

    renderer().fpsChanged (0);
    EXPECT_FALSE (renderer().isTimerRunning());
    renderer().fpsChanged (40);
    EXPECT_EQ (renderer().getTimerInterval(), 25);
    renderer().fpsChanged (5000);
    EXPECT_EQ (renderer().getTimerInterval(), 1);

    renderer().clearOnSwapChanged (false);
    EXPECT_FALSE (renderer().getFeedbackProgram().clearOnSwapFlag.load());
    renderer().clearFrameBufferRequested();
    EXPECT_TRUE (renderer().getFeedbackProgram().clearRequested.load());
    view->nextFrame();
    EXPECT_FALSE (renderer().getFeedbackProgram().clearRequested.load());
}

TEST_F (Renderer, appliesAScenesFlagsAndImagesAndFallsBackWhereItIsNotValid)
{
    auto scene = parseSceneText ("<ROOT fps=\"30\" fbopass=\"3\" clearOnSwap=\"0\" showPlugin=\"1\">"
                                 "<TEXTURES texture1=\"" + encodeImageAsPng (juce::Image (juce::Image::RGB, 4, 4, true))
                                 + "\" texture2=\"100.ABCD\" texture3=\"\"/></ROOT>");
    renderer().applyScene (scene);

    EXPECT_EQ (renderer().getFrameRate(), 30);
    EXPECT_EQ (renderer().getTimerInterval(), 33);
    EXPECT_EQ (renderer().getFeedbackPasses(), 3);
    EXPECT_FALSE (renderer().getClearOnSwap());
    EXPECT_FALSE (renderer().getFeedbackProgram().clearOnSwapFlag.load());
    EXPECT_TRUE (renderer().getShowPlugin());
    EXPECT_EQ (renderer().getSceneImage (1).getWidth(), 4);
    for (int i : { 2, 3, 4 })  // not decodable, empty, missing
        EXPECT_TRUE (renderer().getSceneImage (i) == renderer().getCheckerboard()) << i;

    // The panel mirrors the scene without telling anyone.
    auto& panel = renderer().getSettingsPanel();
    EXPECT_EQ (panel.fpsSelect.getValue(), 30);
    EXPECT_EQ (panel.fpsSelect.getText(), "FPS: 30");
    EXPECT_EQ (panel.passesSelect.getValue(), 3);
    EXPECT_FALSE (panel.clearOnSwapButton.toggled);
    EXPECT_TRUE (panel.showPluginButton.toggled);
    EXPECT_EQ (panel.previews[0].getWidth(), 4);

    // A scene without attributes: timer stopped, one pass, no clearing.
    renderer().applyScene (juce::ValueTree ("ROOT"));
    EXPECT_FALSE (renderer().isTimerRunning());
    EXPECT_EQ (renderer().getFeedbackPasses(), 1);

    // Not valid: the built-in scene, the checkerboard everywhere, clear on swap;
    // the frame rate, passes and background flag stay.
    renderer().fpsChanged (25);
    renderer().feedbackPassesChanged (2);
    renderer().applyScene (juce::ValueTree());
    EXPECT_TRUE (renderer().getSceneTree().isEquivalentTo (parseSceneText (builtInSceneText)));
    EXPECT_TRUE (renderer().getClearOnSwap());
    EXPECT_EQ (renderer().getFrameRate(), 25);
    EXPECT_EQ (renderer().getFeedbackPasses(), 2);
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE (renderer().getSceneImage (i) == renderer().getCheckerboard()) << i;
}

TEST_F (Renderer, closingWritesTheCurrentSceneWhichTheNextRendererDoesNotRead)
{
    renderer().applyModelVisual (loadModelVisual (6));  // Illusium keeps its history
    renderer().fpsChanged (30);
    const auto shipped = decodeSceneTexture (loadModelVisual (6).sceneTree.getChildWithName ("TEXTURES")["texture1"]);
    view->nextFrame();
    view.reset();

    const auto file = folders.sceneFile();
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    const auto saved = parseSceneText (text);
    EXPECT_EQ ((int) saved["fps"], 30);
    EXPECT_EQ ((int) saved["fbopass"], 1);
    EXPECT_EQ ((int) saved["clearOnSwap"], 0);
    EXPECT_EQ ((int) saved["showPlugin"], 0);
    const auto textures = saved.getChildWithName ("TEXTURES");
    const auto image = decodeSceneTexture (textures["texture1"]);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (meanDifference (image, shipped), 0.0);
    EXPECT_TRUE (textures["texture2"].toString().isEmpty());

    // A new renderer starts from the default bundle, whatever the file says.
    view = std::make_unique<RendererOnWindow>();
    EXPECT_EQ (renderer().getFrameRate(), 60);
    EXPECT_TRUE (renderer().getClearOnSwap());

    // And writes the file again when it closes, even unchanged.
    file.deleteFile();
    view.reset();
    const auto again = parseSceneText (file.loadFileAsString());
    EXPECT_EQ ((int) again["fps"], 60);
    EXPECT_EQ ((int) again["clearOnSwap"], 1);
}

TEST_F (Renderer, aLoadedStateSwitchesTheVisualOnTheMessageThread)
{
    auto state = view->processor.buildStateTree();
    state.getOrCreateChildWithName (IDs::modelIndex, nullptr).setProperty (IDs::value, 10, nullptr);  // Neptilium keeps its history

    std::thread host ([&] { view->processor.loadStateTree (state); });
    host.join();
    EXPECT_TRUE (renderer().getClearOnSwap());  // not yet: the switch waits for the message thread
    ASSERT_TRUE (pumpUntil ([&] { return ! renderer().getClearOnSwap(); })) << "the model's visual switched";
    EXPECT_TRUE (renderer().getSceneTree().isEquivalentTo (loadModelVisual (10).sceneTree));
}

namespace
{
// What a played note changes, against what the same number of quiet frames changes.
struct Response
{
    int colours = 0;
    double quiet = 0.0, played = 0.0, drift = 0.0;
};

Response respond (int bundle)
{
    RendererOnWindow view (192, 192);
    auto& r = *view.renderer;
    r.applyModelVisual (bundle < 0 ? loadDefaultVisual() : loadModelVisual (bundle));
    r.fpsChanged (0);  // the test ticks

    auto step = [&] (int ticks) {
        for (int i = 0; i < ticks; ++i)
            r.timerCallback();
        return view.nextFrame();
    };
    auto send = [&] (int outport, double v) {
        ORV::MessageEvent e;
        e.tag = OGL_RENDERER::outportTags[outport];
        e.number = v;
        r.handleMessage (e);
    };

    view.processor.getParameterById (IDs::MatterX)->setValueNotifyingHost (0.3f);
    view.processor.getParameterById (IDs::MatterY)->setValueNotifyingHost (0.6f);
    send (OGL_RENDERER::note, 48.0 / 127.0);
    send (OGL_RENDERER::velocity, 0.0);

    for (int i = 0; i < 8; ++i)  // the feedback history starts without contents: let it settle
        step (1);
    const auto a = step (1);
    step (1);
    const auto c = step (1);

    // A note: its number and velocity, the level and the analysis values rise.
    send (OGL_RENDERER::note, 67.0 / 127.0);
    send (OGL_RENDERER::velocity, 1.0);
    for (auto o : { OGL_RENDERER::hfRms, OGL_RENDERER::lfRms, OGL_RENDERER::feedbackA, OGL_RENDERER::feedbackB })
        send (o, 0.8);
    view.level = 0.3f;
    step (1);
    const auto d = step (1);
    const auto e = step (20);

    Response out;
    out.colours = distinctColours (e);
    out.quiet = meanDifference (a, c);
    out.played = meanDifference (c, d);
    out.drift = maxDifference (d, e);
    return out;
}
} // namespace

TEST (Visuals, eachDrawsAPictureThatMovesAndAnswersANote)
{
    TemporaryFolders folders;

    for (int bundle = -1; bundle < 16; ++bundle)
    {
        const auto r = respond (bundle);
        SCOPED_TRACE ("bundle " + std::to_string (bundle) + ": colours " + std::to_string (r.colours) + ", quiet "
                      + std::to_string (r.quiet) + ", played " + std::to_string (r.played) + ", drift " + std::to_string (r.drift));
        EXPECT_GE (r.colours, 12);                            // a picture, not a flat colour
        EXPECT_GE (r.drift, 3);                               // it moves from frame to frame
        EXPECT_GT (r.played, std::max (3.0 * r.quiet, 0.5));  // and a note moves it far more than two quiet frames
    }
}

TEST_F (Renderer, theSceneFileHoldsTheRenderersCurrentValuesAsXml)
{
    renderer().applyScene (parseSceneText ("<ROOT fps=\"30\" fbopass=\"2\" clearOnSwap=\"1\" showPlugin=\"0\">"
                                           "<TEXTURES texture1=\"\" texture2=\"\" texture3=\"\" texture4=\"\"/></ROOT>"));
    renderer().clearOnSwapChanged (false);
    renderer().showPluginChanged (true);
    renderer().feedbackPassesChanged (5);
    view.reset();

    EXPECT_EQ (folders.sceneFile().loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
               "<ROOT fps=\"30\" fbopass=\"5\" clearOnSwap=\"0\" showPlugin=\"1\">\r\n"
               "  <TEXTURES texture1=\"\" texture2=\"\" texture3=\"\" texture4=\"\"/>\r\n"
               "</ROOT>\r\n");
}

TEST (RendererScale, theOutputPassWorksInPhysicalPixelsAndTheFeedbackPassInLogicalOnes)
{
    TemporaryFolders folders;
    juce::Desktop::getInstance().setGlobalScaleFactor (2.0f);
    {
        RendererOnWindow view (200, 150);
        auto& r = *view.renderer;
        r.fpsChanged (0);
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 50.0f, 30.0f }, {},
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &r, &r,
                                  juce::Time::getCurrentTime(), { 50.0f, 30.0f }, juce::Time::getCurrentTime(), 1, false);
        r.mouseDown (e);
        r.repaint();
        view.nextFrame();
        const auto frame = view.nextFrame();

        int output[4] {}, feedback[4] {};
        const bool ran = runOnGL (r.openGLContext, [&] {
            auto& o = r.getOutputProgram();
            auto& f = r.getFeedbackProgram();
            output[0] = o.resolutionValue[0]; output[1] = o.resolutionValue[1];
            output[2] = o.previousMouseValue[0]; output[3] = o.previousMouseValue[1];
            feedback[0] = f.resolutionValue[0]; feedback[1] = f.resolutionValue[1];
            feedback[2] = f.previousMouseValue[0]; feedback[3] = f.previousMouseValue[1];
        });
        EXPECT_TRUE (ran) << "the render thread did not run the read-back";

        EXPECT_EQ (frame.getWidth(), 400);
        EXPECT_EQ (std::vector<int> (output, output + 4), (std::vector<int> { 400, 300, 100, 300 - 60 }));
        EXPECT_EQ (std::vector<int> (feedback, feedback + 4), (std::vector<int> { 200, 150, 50, 150 - 30 }));
    }
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}
