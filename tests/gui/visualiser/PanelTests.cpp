#include "VisualiserFixture.h"

#include "support/GuiTestSupport.h"

using namespace vistest;

namespace
{
struct Recorder : OGL_SETTINGS_WINDOW::Listener
{
    juce::StringArray calls;
    void textureSelected (int i, juce::Image) override { calls.add ("textureSelected " + juce::String (i)); }
    void feedbackPassesChanged (int p) override { calls.add ("feedbackPassesChanged " + juce::String (p)); }
    void fpsChanged (int f) override { calls.add ("fpsChanged " + juce::String (f)); }
    void renderNextFrame() override { calls.add ("renderNextFrame"); }
    void clearOnSwapChanged (bool on) override { calls.add ("clearOnSwapChanged " + juce::String ((int) on)); }
    void showPluginChanged (bool on) override { calls.add ("showPluginChanged " + juce::String ((int) on)); }
    void clearFrameBufferRequested() override { calls.add ("clearFrameBufferRequested"); }
    void textureCleared (int i) override { calls.add ("textureCleared " + juce::String (i)); }
    void extraParamChanged (int i, float v) override { calls.add ("extraParamChanged " + juce::String (i) + " " + juce::String (v)); }
    void saveStateRequested() override { calls.add ("saveStateRequested"); }
};
} // namespace

TEST (SettingsPanel, steppersKeepToTheirRangesAndTellTheirListener)
{
    OGL_SETTINGS_WINDOW panel;
    Recorder recorder;
    panel.setListener (&recorder);
    guitest::OnDesktop shown (panel, { 0, 0, 500, 800 });

    EXPECT_EQ (panel.fpsSelect.getText(), "FPS: 60");
    EXPECT_EQ (panel.passesSelect.getText(), "FB Passes: 1");

    panel.passesSelect.setValue (64);
    guitest::click (panel.passesSelect.plusButton);
    EXPECT_EQ (panel.passesSelect.getValue(), 64);
    guitest::click (panel.passesSelect.minusButton);
    EXPECT_EQ (panel.passesSelect.getValue(), 63);

    panel.fpsSelect.setValue (0);
    EXPECT_EQ (panel.fpsSelect.getText(), "FPS: 0");
    panel.fpsSelect.setValueWithoutNotification (-4);
    EXPECT_EQ (panel.fpsSelect.getValue(), 0);

    EXPECT_EQ (recorder.calls.joinIntoString ("|"),
               "feedbackPassesChanged 64|feedbackPassesChanged 64|feedbackPassesChanged 63|fpsChanged 0");

    // Dragging right and up by 10 and 5 pixels steps by (10 + 5) / 5.
    const auto centre = panel.fpsSelect.getLocalBounds().getCentre();
    guitest::press (panel.fpsSelect, centre);
    guitest::mouseEvent (panel.fpsSelect, centre + juce::Point<int> (10, -5),
                         juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    guitest::release (panel.fpsSelect, centre + juce::Point<int> (10, -5));
    EXPECT_EQ (panel.fpsSelect.getValue(), 3);
}

TEST (SettingsPanel, controlsCallTheOperationTheyName)
{
    OGL_SETTINGS_WINDOW panel;
    Recorder recorder;
    panel.setListener (&recorder);
    guitest::OnDesktop shown (panel, { 0, 0, 500, 800 });

    panel.previews[1] = juce::Image (juce::Image::RGB, 4, 4, true);
    guitest::click (panel.clearButtons[1]);
    EXPECT_FALSE (panel.previews[1].isValid());
    guitest::click (panel.renderNextButton);
    guitest::click (panel.clearOnSwapButton);
    EXPECT_FALSE (panel.clearOnSwapButton.toggled);
    guitest::click (panel.showPluginButton);
    guitest::click (panel.clearFrameBufferButton);
    guitest::click (panel.revealFeedbackButton);
    panel.sliders[7]->setValue (0.25, juce::sendNotificationSync);
    panel.saveButton.triggerClick();
    guitest::pump();

    EXPECT_EQ (recorder.calls.joinIntoString ("|"),
               "textureCleared 2|renderNextFrame|clearOnSwapChanged 0|showPluginChanged 0|"
               "clearFrameBufferRequested|extraParamChanged 7 0.25|saveStateRequested");

    EXPECT_TRUE (panel.slidersText().startsWith ("mod_0 = 0;\nmod_1 = 0;\n"));
    EXPECT_TRUE (panel.slidersText().contains ("mod_7 = 0.25;\n"));
    EXPECT_EQ (panel.sliders.size(), 32);
}

TEST (SettingsPanel, mirrorsTheRenderersSceneWithoutTellingAnyone)
{
    TemporaryFolders folders;
    RendererOnWindow view (64, 64);
    auto& panel = view.renderer->getSettingsPanel();
    Recorder recorder;
    panel.setListener (&recorder);

    EXPECT_FALSE (panel.isShowing());
    EXPECT_EQ (panel.getParentComponent(), nullptr);

    view.renderer->applyModelVisual (loadModelVisual (7));  // Quixilium keeps its history
    EXPECT_FALSE (panel.clearOnSwapButton.toggled);
    EXPECT_FALSE (panel.showPluginButton.toggled);
    EXPECT_EQ (panel.fpsSelect.getValue(), 60);
    EXPECT_TRUE (panel.previews[0].isValid());
    EXPECT_TRUE (recorder.calls.isEmpty()) << recorder.calls.joinIntoString ("|");
    panel.setListener (nullptr);
}
