#pragma once

#include "core/PluginProcessor.h"
#include "gui/ComboSelector.h"
#include "gui/ComponentMovementWatcher.h"
#include "gui/EditorButtons.h"
#include "gui/Sliders.h"
#include "gui/WindowManager.h"
#include "visualiser/OglRenderer.h"

// QUAVIR's face: a fixed 768 x 624 panel with the visualiser that is also the
// XY pad, the randomise button with undo and redo, the randomise amount and
// Instability arcs, the four macro controls with their override switches, the
// model selector and the window manager's preset selector and settings button.
//
// Everything it shows lives in the processor or the window manager; an editor
// may come and go any number of times. It runs on the message thread, but for
// handleNoteOn, which the audio thread calls and which only stores atomics.
//
// It does not listen to the parameter state's tree: a host replaces that tree
// on its own thread, while the editor comes and goes on the message thread,
// and a tree's listener list is not safe across threads. The processor reports
// every applied state on the message thread instead (stateLoaded), which sets
// the switches and the model selector.
class AudioPluginAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public WindowManager::Listener,
                                        public OGL_RENDERER::Listener,
                                        public ButtonRandomize::Listener,
                                        public AudioPluginAudioProcessor::NoteOnListener,
                                        private AudioPluginAudioProcessor::StateListener,
                                        private AudioPluginAudioProcessor::RandomizeListener
{
public:
    AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor&, WindowManager&);
    ~AudioPluginAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override {}

    // WindowManager::Listener
    juce::AudioProcessorValueTreeState& getValueTreeState() override { return processor.apvts; }
    void applyState (juce::ValueTree tree) override { processor.loadStateTree (tree); }
    juce::ValueTree getStateToSave() override { return processor.buildStateTree(); }

    // OGL_RENDERER::Listener
    float getOutputLevel() override { return processor.outputRms.load(); }

    // ButtonRandomize::Listener
    float getRandomizeAmount() override { return (float) (double) processor.randomAmount.getValue(); }
    void randomizeTriggered() override;

    // AudioPluginAudioProcessor::NoteOnListener: audio thread.
    void handleNoteOn (const juce::MidiMessage&) override;

    // The pad's hand-over: x and y normalised, y upwards. The first position of
    // a drag begins a change gesture on both axes, the release ends it.
    void setXYParameters (double x, double y);
    void selectModel (int index);
    void followEditorMove (juce::Point<int> delta);

    OGL_RENDERER renderer;
    ButtonLed bleedLed, spikeLed, stressLed;
    AudioPluginAudioProcessor& processor;
    const int editorWidth = 768, editorHeight = 624;
    int matterXIndex = -1, matterYIndex = -1;
    juce::Image background;
    ButtonRandomize randomizeButton;
    Rotary1 stressRotary;
    SliderParameter1 fluidSlider;
    Rotary1 bleedRotary;
    Rotary1 spikeRotary;
    Slider1 randomAmountSlider;
    SliderParameter1 instabilitySlider;
    WindowManager& windowManager;
    ButtonUndoRedo undoButton, redoButton;
    ComboSelector modelSelector;
    util::ComponentMovementWatcher movementWatcher;

private:
    struct Macro
    {
        ParameterSlider& control;
        ButtonLed& led;
        std::atomic<bool>& flag;
        int slot;
    };
    void macroChanged (const Macro&);
    void toggleOverride (ButtonLed&, std::atomic<bool>& flag);
    void stateLoaded (bool stress, bool spike, bool bleed, int modelIndex) override;
    // The button spins, and the visual plays its effect, for a step that ran.
    void randomized() override { randomizeButton.spin(); }
    void endPadGesture();

    // Sees the release of a drag on the pad, to end its gesture.
    struct PadRelease : juce::MouseListener
    {
        explicit PadRelease (AudioPluginAudioProcessorEditor& e) : editor (e) {}
        void mouseUp (const juce::MouseEvent&) override { editor.endPadGesture(); }
        AudioPluginAudioProcessorEditor& editor;
    };
    PadRelease padRelease { *this };

    juce::RangedAudioParameter* instability = nullptr;
    bool padGesture = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessorEditor)
};
