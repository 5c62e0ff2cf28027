#include "VisualiserFixture.h"

#include "engine/Events.h"

using namespace vistest;

namespace
{
struct Renderer : ::testing::Test
{
    TemporaryFolders folders;
    std::unique_ptr<RendererOnWindow> view = std::make_unique<RendererOnWindow>();
    OGL_RENDERER& renderer() { return *view->renderer; }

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

TEST_F (Renderer, drawsFramesThatCanBeReadBack)
{
    const auto frame = view->nextFrame();
    ASSERT_TRUE (frame.isValid());
    EXPECT_EQ (frame.getWidth(), 576);
    EXPECT_EQ (frame.getHeight(), 575);
}
