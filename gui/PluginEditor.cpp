#include "gui/PluginEditor.h"

#include "core/ControlList.h"
#include "gui/EditorLayout.h"
#include "gui/EmbeddedImage.h"
#include "visualiser/ModelVisual.h"

namespace
{
juce::Rectangle<int> boundsOf (const layout::Box& b) { return { b.x, b.y, b.w, b.h }; }
} // namespace

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor& p, WindowManager& wm)
    : juce::AudioProcessorEditor (p),
      renderer (p, this),
      processor (p),
      randomizeButton (p.getParameterById (IDs::Random), this),
      stressRotary (p.getParameterById (IDs::Stress)),
      fluidSlider (p.getParameterById (IDs::Fluid), false),
      bleedRotary (p.getParameterById (IDs::Bleed)),
      spikeRotary (p.getParameterById (IDs::Spike)),
      randomAmountSlider (true),
      instabilitySlider (p.getParameterById (IDs::Instability), false),
      windowManager (wm),
      undoButton (false),
      redoButton (true),
      movementWatcher (*this, [this] (juce::Point<int> delta) { followEditorMove (delta); })
{
    setSize (editorWidth, editorHeight);
    background = loadEmbeddedImage ("background_png");
    instability = p.getParameterById (IDs::Instability);

    const auto& params = processor.getParameters();
    for (int i = 0; i < params.size(); ++i)
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (params[i]))
        {
            if (f->getParameterID() == IDs::MatterX.toString())
                matterXIndex = i;
            else if (f->getParameterID() == IDs::MatterY.toString())
                matterYIndex = i;
        }

    renderer.onXYChanged = [this] (double x, double y) { setXYParameters (x, y); };
    renderer.addMouseListener (&padRelease, false);

    // The children in stacking order, bottom first.
    using namespace layout;
    const std::pair<juce::Component*, Box> children[] = {
        { &renderer, layout::renderer },
        { &windowManager.presetSelector, presetSelector },
        { &windowManager.settingsButton, settingsButton },
        { &randomizeButton, layout::randomizeButton },
        { &stressRotary, layout::stressRotary },
        { &stressRotary.filler, stressArc },
        { &fluidSlider, layout::fluidSlider },
        { &fluidSlider.filler, fluidArc },
        { &bleedRotary, layout::bleedRotary },
        { &bleedRotary.filler, bleedArc },
        { &spikeRotary, layout::spikeRotary },
        { &spikeRotary.filler, spikeArc },
        { &randomAmountSlider, layout::randomAmountSlider },
        { &randomAmountSlider.filler, randomAmountArc },
        { &instabilitySlider, layout::instabilitySlider },
        { &instabilitySlider.filler, instabilityArc },
        { &undoButton, layout::undoButton },
        { &redoButton, layout::redoButton },
        { &modelSelector, layout::modelSelector },
    };
    for (auto& [child, box] : children)
        addAndMakeVisible (child);
    for (auto& [child, box] : children)
        child->setBounds (boundsOf (box));

    windowManager.attachEditor (this, this);

    // The randomise amount: the slider takes over the processor's value, and the
    // value outlives the slider, so the next editor starts from it.
    randomAmountSlider.setRange (0.1, 1.0, 0.01);
    randomAmountSlider.setValue ((double) processor.randomAmount.getValue(), juce::sendNotificationAsync);
    processor.randomAmount.referTo (randomAmountSlider.getValueObject());

    undoButton.onClick = [this] { processor.undo(); };
    redoButton.onClick = [this] { processor.redo(); };

    const Macro stress { stressRotary, stressLed, processor.stressOverride, ControlList::stressSlot };
    const Macro spike { spikeRotary, spikeLed, processor.spikeOverride, ControlList::spikeSlot };
    const Macro bleed { bleedRotary, bleedLed, processor.bleedOverride, ControlList::bleedSlot };
    const Macro fluid { fluidSlider, bleedLed, processor.bleedOverride, ControlList::fluidSlot };
    const std::pair<const Macro*, Box> leds[] = { { &stress, layout::stressLed }, { &spike, layout::spikeLed }, { &bleed, layout::bleedLed } };
    for (auto& [m, box] : leds)
    {
        addAndMakeVisible (m->led);
        m->led.toggled = m->flag.load();
        m->led.repaint();
        m->led.setBounds (boundsOf (box));
        m->led.onClick = [this, &led = m->led, &flag = m->flag] { toggleOverride (led, flag); };
        m->control.onUserChange = [this, macro = *m] { macroChanged (macro); };
    }
    fluidSlider.onUserChange = [this, fluid] { macroChanged (fluid); };

    // It takes no clicks, so its place in the stacking order does not matter.
    addAndMakeVisible (windowManager.presetSelector.problemLine);
    windowManager.presetSelector.problemLine.setBounds (boundsOf (layout::presetProblem));

    modelSelector.items.clear();
    for (const auto& name : processor.models.getNames())
        modelSelector.items.push_back (name);
    modelSelector.selectedIndex = processor.currentModel.load();
    modelSelector.repaint();
    renderer.applyModelVisual (loadModelVisual (processor.currentModel.load()));
    modelSelector.onChange = [this] (int index) { selectModel (index); };

    processor.addStateListener (this);
    processor.addRandomizeListener (this);
    processor.addNoteOnListener (this);

    setSize (editorWidth, editorHeight);
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor()
{
    // Returns only when no note-on call into this editor can still be running.
    processor.removeNoteOnListener (this);
    processor.removeStateListener (this);
    processor.removeRandomizeListener (this);
    endPadGesture();
    renderer.removeMouseListener (&padRelease);

    windowManager.showWindow (WindowManager::none);
    // The selector and the settings button belong to the window manager and
    // wait there for the next editor.
    removeChildComponent (&windowManager.presetSelector);
    removeChildComponent (&windowManager.presetSelector.problemLine);
    removeChildComponent (&windowManager.settingsButton);
    windowManager.editor = nullptr;
    windowManager.listener = nullptr;
}

void AudioPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.drawImageAt (background, 0, 0);
}

//==============================================================================
void AudioPluginAudioProcessorEditor::randomizeTriggered()
{
    if (renderer.isTimerRunning())
        renderer.setRandomEffect ((float) (double) processor.randomAmount.getValue());
}

void AudioPluginAudioProcessorEditor::handleNoteOn (const juce::MidiMessage&)
{
    randomizeButton.queueWobble (instability != nullptr ? instability->getValue() : 0.0f);
}

void AudioPluginAudioProcessorEditor::stateLoaded (bool stress, bool spike, bool bleed, int modelIndex)
{
    spikeLed.toggled = spike;
    bleedLed.toggled = bleed;
    stressLed.toggled = stress;
    for (auto* led : { &spikeLed, &bleedLed, &stressLed })
        led->repaint();

    // The renderer follows the same report with the model's visual.
    juce::ignoreUnused (modelIndex);
    modelSelector.selectedIndex = processor.currentModel.load();
    modelSelector.repaint();
}

//==============================================================================
void AudioPluginAudioProcessorEditor::setXYParameters (double x, double y)
{
    const auto& params = processor.getParameters();
    auto* px = matterXIndex >= 0 ? params[matterXIndex] : nullptr;
    auto* py = matterYIndex >= 0 ? params[matterYIndex] : nullptr;

    if (! padGesture)
    {
        padGesture = true;
        for (auto* p : { px, py })
            if (p != nullptr)
                p->beginChangeGesture();
    }

    if (px != nullptr)
        px->setValueNotifyingHost ((float) x);
    if (py != nullptr)
        py->setValueNotifyingHost ((float) y);
}

void AudioPluginAudioProcessorEditor::endPadGesture()
{
    if (! padGesture)
        return;

    padGesture = false;
    const auto& params = processor.getParameters();
    for (int index : { matterXIndex, matterYIndex })
        if (index >= 0)
            params[index]->endChangeGesture();
}

void AudioPluginAudioProcessorEditor::macroChanged (const Macro& m)
{
    m.led.toggled = true;
    m.led.repaint();
    m.flag.store (true);
    if (m.control.parameter != nullptr)
        processor.setMacroSlot (m.slot, m.control.parameter->getNormalisableRange().convertTo0to1 ((float) m.control.getValue()));
}

void AudioPluginAudioProcessorEditor::toggleOverride (ButtonLed& led, std::atomic<bool>& flag)
{
    led.toggled = ! led.toggled;
    led.repaint();
    flag.exchange (led.toggled);
}

void AudioPluginAudioProcessorEditor::selectModel (int index)
{
    processor.setModel (index);
    renderer.applyModelVisual (loadModelVisual (index));
}

void AudioPluginAudioProcessorEditor::followEditorMove (juce::Point<int> delta)
{
    if (auto* w = windowManager.currentWindow.get(); w != nullptr && w->isVisible())
        w->setBounds (w->getBounds() + delta);
}
