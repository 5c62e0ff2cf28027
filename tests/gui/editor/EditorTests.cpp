#include "EditorFixture.h"

#include "core/ControlList.h"
#include "gui/EditorLayout.h"

#include <thread>

using namespace guitest;
using namespace editortest;

namespace
{
juce::Rectangle<int> rect (const layout::Box& b) { return { b.x, b.y, b.w, b.h }; }

// Drags a control upwards by `pixels`, as a user does.
void dragUp (juce::Component& c, int pixels)
{
    const auto centre = c.getLocalBounds().getCentre();
    press (c, centre);
    for (int d = 4; d <= pixels; d += 4)
        mouseEvent (c, centre.translated (0, -d), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    release (c, centre.translated (0, -pixels));
}

float slot (AudioPluginAudioProcessor& p, int index) { return p.finalParams.get()[index]; }
} // namespace

using Editor = EditorFixture;

TEST_F (Editor, ChildrenSitWhereTheLayoutSaysInStackingOrder)
{
    auto& e = open();
    EXPECT_EQ (e.getWidth(), 768);
    EXPECT_EQ (e.getHeight(), 624);
    EXPECT_FALSE (e.isResizable());

    const std::pair<juce::Component*, layout::Box> expected[] = {
        { &e.renderer, layout::renderer },
        { &e.windowManager.presetSelector, layout::presetSelector },
        { &e.windowManager.settingsButton, layout::settingsButton },
        { &e.randomizeButton, layout::randomizeButton },
        { &e.stressRotary, layout::stressRotary },
        { &e.stressRotary.filler, layout::stressArc },
        { &e.fluidSlider, layout::fluidSlider },
        { &e.fluidSlider.filler, layout::fluidArc },
        { &e.bleedRotary, layout::bleedRotary },
        { &e.bleedRotary.filler, layout::bleedArc },
        { &e.spikeRotary, layout::spikeRotary },
        { &e.spikeRotary.filler, layout::spikeArc },
        { &e.randomAmountSlider, layout::randomAmountSlider },
        { &e.randomAmountSlider.filler, layout::randomAmountArc },
        { &e.instabilitySlider, layout::instabilitySlider },
        { &e.instabilitySlider.filler, layout::instabilityArc },
        { &e.undoButton, layout::undoButton },
        { &e.redoButton, layout::redoButton },
        { &e.modelSelector, layout::modelSelector },
        { &e.stressLed, layout::stressLed },
        { &e.spikeLed, layout::spikeLed },
        { &e.bleedLed, layout::bleedLed },
    };

    ASSERT_GE (e.getNumChildComponents(), (int) std::size (expected));
    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        EXPECT_EQ (e.getChildComponent (i), expected[i].first) << "child " << i + 1;
        EXPECT_EQ (expected[i].first->getBounds(), rect (expected[i].second)) << "child " << i + 1;
        EXPECT_TRUE (expected[i].first->isVisible()) << "child " << i + 1;
    }

    // The background is the embedded picture, and it shows where no child draws.
    ASSERT_TRUE (e.background.isValid());
    EXPECT_EQ (e.background.getWidth(), 768);
    EXPECT_EQ (e.background.getHeight(), 624);
    EXPECT_EQ (pixel (e, 150, 30), e.background.getPixelAt (150, 30));

    // The selector shows the processor's model.
    EXPECT_EQ (e.modelSelector.items.size(), 16u);
    EXPECT_EQ (e.modelSelector.items.front(), "Celestium");
    EXPECT_EQ (e.modelSelector.selectedIndex, 7);
}

TEST_F (Editor, AHandMoveOfAMacroLightsItsSwitchAndWritesItsSlotHostAutomationDoesNot)
{
    auto& e = open();
    struct Case { ParameterSlider* control; ButtonLed* led; std::atomic<bool>* flag; int slot; const char* name; };
    for (auto c : { Case { &e.stressRotary, &e.stressLed, &processor.stressOverride, ControlList::stressSlot, "Stress" },
                    Case { &e.spikeRotary, &e.spikeLed, &processor.spikeOverride, ControlList::spikeSlot, "Spike" },
                    Case { &e.bleedRotary, &e.bleedLed, &processor.bleedOverride, ControlList::bleedSlot, "Bleed" } })
    {
        // Host automation first: the control follows, the switch stays off.
        auto* p = c.control->parameter;
        std::thread host ([p] { p->setValueNotifyingHost (0.9f); });
        host.join();
        ASSERT_TRUE (pumpUntil ([&] { return std::abs (c.control->normalisedValue() - 0.9f) < 1e-5f; })) << c.name;
        EXPECT_FALSE (c.led->toggled) << c.name;
        EXPECT_FALSE (c.flag->load()) << c.name;

        dragUp (*c.control, 40);
        EXPECT_TRUE (c.led->toggled) << c.name;
        EXPECT_TRUE (c.flag->load()) << c.name;
        EXPECT_FLOAT_EQ (p->getValue(), c.control->normalisedValue()) << c.name;
        EXPECT_FLOAT_EQ (slot (processor, c.slot), c.control->normalisedValue()) << c.name;
        EXPECT_EQ (pixel (e, c.led->getBounds().getCentreX(), c.led->getBounds().getCentreY()),
                   juce::Colour (0xffffffff)) << c.name << ": the switch is drawn lit";
    }
}

TEST_F (Editor, FluidLightsBleedsSwitchAndSwitchingItOffReleasesBothToTheModel)
{
    auto& e = open();
    const auto strip = juce::Point<int> (120, 60);  // inside Fluid's right-hand strip
    press (e.fluidSlider, strip);
    mouseEvent (e.fluidSlider, strip.translated (0, -30), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    release (e.fluidSlider, strip.translated (0, -30));
    EXPECT_TRUE (e.bleedLed.toggled);
    EXPECT_TRUE (processor.bleedOverride.load());
    EXPECT_FLOAT_EQ (slot (processor, ControlList::fluidSlot), e.fluidSlider.normalisedValue());

    // While on, the pad leaves Fluid and Bleed where the user put them.
    const float userFluid = param (IDs::Fluid).getValue();
    param (IDs::MatterX).setValueNotifyingHost (0.1f);
    param (IDs::MatterY).setValueNotifyingHost (0.9f);
    EXPECT_FLOAT_EQ (param (IDs::Fluid).getValue(), userFluid);

    // Off: the model drives both again at the next computation.
    click (e.bleedLed);
    EXPECT_FALSE (e.bleedLed.toggled);
    EXPECT_FALSE (processor.bleedOverride.load());
    param (IDs::MatterX).setValueNotifyingHost (0.8f);
    EXPECT_FLOAT_EQ (param (IDs::Fluid).getValue(), slot (processor, ControlList::fluidSlot));
    EXPECT_FLOAT_EQ (param (IDs::Bleed).getValue(), slot (processor, ControlList::bleedSlot));
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (e.fluidSlider.normalisedValue() - param (IDs::Fluid).getValue()) < 1e-6f; }))
        << "the Fluid control following the model";
    EXPECT_FLOAT_EQ (e.fluidSlider.normalisedValue(), param (IDs::Fluid).getValue()) << "and the control follows";
}

TEST_F (Editor, RandomiseUndoAndRedo)
{
    auto& e = open();
    // Every macro held by the user, so undo and redo only move the biases.
    for (auto* led : { &e.stressLed, &e.spikeLed, &e.bleedLed })
        click (*led);

    const auto before = processor.getRandomBiases();
    click (e.randomizeButton);
    const auto after = processor.getRandomBiases();
    EXPECT_NE (before, after);
    EXPECT_FLOAT_EQ (param (IDs::Random).getValue(), 0.0f);

    click (e.undoButton);
    EXPECT_EQ (processor.getRandomBiases(), before);
    click (e.redoButton);
    EXPECT_EQ (processor.getRandomBiases(), after);
    click (e.redoButton);
    EXPECT_EQ (processor.getRandomBiases(), after) << "nothing left to redo";
}

TEST_F (Editor, AClickStepsEvenWhereAHostLeftRandomOn)
{
    auto& e = open();
    param (IDs::Random).setValueNotifyingHost (1.0f);
    const auto before = processor.getRandomBiases();

    click (e.randomizeButton);
    EXPECT_NE (processor.getRandomBiases(), before);
    EXPECT_FLOAT_EQ (param (IDs::Random).getValue(), 0.0f);
}

TEST_F (Editor, TheRandomiseAmountLivesOnAcrossEditors)
{
    {
        auto& e = open();
        EXPECT_DOUBLE_EQ (e.randomAmountSlider.getValue(), 1.0);
        EXPECT_DOUBLE_EQ (e.randomAmountSlider.getMinimum(), 0.1);
        // Drag the amount's left strip down.
        const auto strip = juce::Point<int> (14, 30);
        press (e.randomAmountSlider, strip);
        mouseEvent (e.randomAmountSlider, strip.translated (0, 40), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        release (e.randomAmountSlider, strip.translated (0, 40));
        EXPECT_LT (e.randomAmountSlider.getValue(), 1.0);
        EXPECT_DOUBLE_EQ ((double) processor.randomAmount.getValue(), e.randomAmountSlider.getValue());
        EXPECT_FLOAT_EQ (e.getRandomizeAmount(), (float) e.randomAmountSlider.getValue());
    }
    const double chosen = processor.randomAmount.getValue();
    close();
    EXPECT_DOUBLE_EQ ((double) processor.randomAmount.getValue(), chosen);

    auto& again = open();
    EXPECT_DOUBLE_EQ (again.randomAmountSlider.getValue(), chosen);
    again.randomAmountSlider.setValue (0.42, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) processor.randomAmount.getValue(), 0.42);
}

TEST_F (Editor, ChoosingAModelReloadsItAndClearsItsBiasesEvenWhenAlreadyChosen)
{
    auto& e = open();
    click (e.randomizeButton);
    auto nonZero = [this] {
        for (float b : processor.getRandomBiases())
            if (b != 0.0f)
                return true;
        return false;
    };
    ASSERT_TRUE (nonZero());

    e.modelSelector.optionChosen (7);
    EXPECT_EQ (processor.currentModel.load(), 7);
    EXPECT_FALSE (nonZero());

    click (e.modelSelector.nextButton);
    EXPECT_EQ (processor.currentModel.load(), 8);
    EXPECT_EQ (e.modelSelector.selectedIndex, 8);

    // The drop-down picks row 2 and the processor follows.
    click (e.modelSelector, { 40, 12 });
    ASSERT_TRUE (e.modelSelector.list.isOnDesktop());
    click (e.modelSelector.list, { 30, 2 * 32 + 5 });
    pump();
    EXPECT_EQ (processor.currentModel.load(), 2);
    EXPECT_FALSE (e.modelSelector.list.isOnDesktop());
}

TEST_F (Editor, AStateLoadedOnAnyThreadReachesTheSwitchesAndTheSelectorOnTheMessageThread)
{
    auto& e = open();
    juce::ValueTree tree (IDs::VELDO_QUAVIR);
    tree.setProperty (IDs::StressOverride, true, nullptr);
    tree.setProperty (IDs::BleedOverride, true, nullptr);
    juce::ValueTree model (IDs::modelIndex);
    model.setProperty (IDs::value, 3, nullptr);
    tree.appendChild (model, nullptr);

    // A preset, on the message thread.
    processor.loadStateTree (tree);
    EXPECT_TRUE (e.stressLed.toggled);
    EXPECT_TRUE (e.bleedLed.toggled);
    EXPECT_FALSE (e.spikeLed.toggled);
    EXPECT_EQ (e.modelSelector.selectedIndex, 3);

    // A host's state chunk, on the host's thread.
    tree.setProperty (IDs::StressOverride, false, nullptr);
    tree.setProperty (IDs::SpikeOverride, true, nullptr);
    model.setProperty (IDs::value, 12, nullptr);
    juce::MemoryBlock chunk;
    {
        const auto text = tree.toXmlString();
        chunk.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    std::thread host ([&] { processor.setStateInformation (chunk.getData(), (int) chunk.getSize()); });
    host.join();
    ASSERT_TRUE (pumpUntil ([&] { return e.modelSelector.selectedIndex == 12; }));
    EXPECT_FALSE (e.stressLed.toggled);
    EXPECT_TRUE (e.spikeLed.toggled);
    EXPECT_TRUE (e.bleedLed.toggled);
}

TEST_F (Editor, ADragOnThePadSetsTheAxesInsideOneGesture)
{
    auto& e = open();
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { ++values; }
        void parameterGestureChanged (int, bool starting) override { log.push_back (starting); }
        std::vector<bool> log;
        int values = 0;
    } x, y;
    param (IDs::MatterX).addListener (&x);
    param (IDs::MatterY).addListener (&y);

    press (e.renderer, { 0, 0 });
    mouseEvent (e.renderer, { 288, 287 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    mouseEvent (e.renderer, { 575, 574 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    release (e.renderer, { 575, 574 });

    param (IDs::MatterX).removeListener (&x);
    param (IDs::MatterY).removeListener (&y);
    EXPECT_EQ (x.log, (std::vector<bool> { true, false }));
    EXPECT_EQ (y.log, (std::vector<bool> { true, false }));
    EXPECT_GE (x.values, 3);
    EXPECT_NEAR (param (IDs::MatterX).getValue(), 575.0f / 576.0f, 1e-6);
    EXPECT_NEAR (param (IDs::MatterY).getValue(), 1.0f - 574.0f / 575.0f, 1e-6);
}

TEST_F (Editor, NoteOnsWobbleTheButtonOnlyWithInstability)
{
    auto& e = open();
    processor.prepareToPlay (48000.0, 256);
    auto play = [this] {
        std::thread audio ([this] {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            processor.processBlock (buffer, midi);
        });
        audio.join();
    };

    e.randomizeButton.angle = e.randomizeButton.restAngle = 30.0f;
    play();
    pump (60);
    EXPECT_FLOAT_EQ (e.randomizeButton.angle, 30.0f) << "Instability 0 never moves it";
    EXPECT_FALSE (e.randomizeButton.animator.isTimerRunning());

    param (IDs::Instability).setValueNotifyingHost (1.0f);
    // A wobble may land where it started: another note every 300 ms, until it moves or the deadline passes.
    bool moved = false;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + quavirhost::waitDeadlineMs;
    while (! moved && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        play();
        moved = pumpUntil ([&] { return e.randomizeButton.angle != 30.0f; }, 300);
    }
    EXPECT_TRUE (moved) << "the button wobbling after notes at full Instability";
}

TEST_F (Editor, ClosingWithAWindowOpenDropsItAndTheNextEditorFindsTheSameState)
{
    auto& e = open();
    click (e.stressLed);
    e.windowManager.showWindow (WindowManager::settingsWindow);
    ASSERT_NE (e.windowManager.currentWindow, nullptr);
    close();
    auto& home = *findQuavirEditorHome (processor);
    EXPECT_EQ (home.getWindowManager().currentWindow, nullptr);
    EXPECT_EQ (home.getWindowManager().presetSelector.getParentComponent(), nullptr);

    auto& again = open();
    EXPECT_TRUE (again.stressLed.toggled);
    EXPECT_EQ (again.windowManager.presetSelector.getParentComponent(), &again);
}

// The parameter state records a held press of "Random" in the undo history
// with the randomise step, so an undo or a redo sets "Random" again; a state
// may carry a saved press too. None of them randomises, so none may spin the
// button or start the visual's random effect; a press does, from the user or
// from a host's thread.
TEST_F (Editor, OnlyARandomiseThatHappensSpinsTheButtonAndPlaysTheEffect)
{
    auto& e = open();
    auto& button = e.randomizeButton;
    ASSERT_TRUE (e.renderer.isTimerRunning()) << "the effect plays only while the visual ticks";
    // Every macro held by the user: an undo that moved them would be recorded
    // as a new change and leave nothing to redo.
    for (auto* led : { &e.stressLed, &e.spikeLed, &e.bleedLed })
        click (*led);

    auto randomInTree = [this] {
        return (float) processor.apvts.state.getChildWithProperty ("id", IDs::Random.toString())["value"];
    };
    auto settle = [&] {
        EXPECT_TRUE (pumpUntil ([&] { return ! button.animator.isTimerRunning() && e.renderer.getRandomEffect() == 0.0f; }));
    };
    struct Seen
    {
        bool spun = false, effect = false;
    };
    // What a step does to the button and to the visual, looked at as soon as
    // it returns (the effect fades within a few ticks).
    auto after = [&] (const std::function<void()>& step) {
        settle();
        const float target = button.targetAngle;
        step();
        return Seen { button.targetAngle != target || button.animator.isTimerRunning(), e.renderer.getRandomEffect() > 0.0f };
    };

    const auto before = processor.getRandomBiases();
    auto seen = after ([&] { press (button, { 32, 32 }); });
    EXPECT_TRUE (seen.spun);
    EXPECT_TRUE (seen.effect);
    ASSERT_TRUE (pumpUntil ([&] { return randomInTree() == 1.0f; })) << "the held press reaches the history"
        << "; the parameter is at " << processor.getParameterById (IDs::Random)->getValue() << ", the tree at " << randomInTree()
        << ", the button " << (button.isMouseButtonDown() ? "held" : "let go");
    release (button, { 32, 32 });
    ASSERT_TRUE (pumpUntil ([&] { return randomInTree() == 0.0f; }));
    const auto randomised = processor.getRandomBiases();
    ASSERT_NE (randomised, before);

    for (int round = 0; round < 2; ++round)
    {
        seen = after ([&] { click (e.undoButton); });
        EXPECT_EQ (processor.getRandomBiases(), before);
        EXPECT_FALSE (seen.spun) << "undo, round " << round;
        EXPECT_FALSE (seen.effect) << "undo, round " << round;

        seen = after ([&] { click (e.redoButton); });
        EXPECT_EQ (processor.getRandomBiases(), randomised);
        EXPECT_FALSE (seen.spun) << "redo, round " << round;
        EXPECT_FALSE (seen.effect) << "redo, round " << round;
    }

    // A preset and a host's chunk that were saved while "Random" was held.
    auto saved = processor.buildStateTree();
    saved.getChildWithProperty ("id", IDs::Random.toString()).setProperty (IDs::value, 1.0, nullptr);
    juce::ValueTree model (IDs::modelIndex);
    model.setProperty (IDs::value, 4, nullptr);
    saved.removeChild (saved.getChildWithName (IDs::modelIndex), nullptr);
    saved.appendChild (model, nullptr);

    seen = after ([&] { e.applyState (saved); });
    EXPECT_EQ (e.modelSelector.selectedIndex, 4);
    EXPECT_FALSE (seen.spun) << "preset";
    EXPECT_FALSE (seen.effect) << "preset";

    model.setProperty (IDs::value, 9, nullptr);
    const auto text = saved.toXmlString();
    seen = after ([&] {
        std::thread host ([&] { processor.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()); });
        host.join();
        EXPECT_TRUE (pumpUntil ([&] { return e.modelSelector.selectedIndex == 9; }));
        pump (100);
    });
    EXPECT_FALSE (seen.spun) << "host chunk";

    // A real press still spins and plays the effect, from the user and from a host.
    seen = after ([&] { click (button); });
    EXPECT_TRUE (seen.spun);
    EXPECT_TRUE (seen.effect);
    EXPECT_NE (processor.getRandomBiases(), randomised);
}

TEST_F (Editor, PressSetsRandomReleaseClearsItAndOnlyTheRiseSpins)
{
    auto& e = open();
    auto& button = e.randomizeButton;
    auto* random = processor.getParameterById (IDs::Random);
    const auto biases = processor.getRandomBiases();
    const float rest = button.targetAngle;

    press (button, { 32, 32 });
    EXPECT_EQ (random->getValue(), 1.0f);
    EXPECT_NE (processor.getRandomBiases(), biases);
    EXPECT_NE (button.targetAngle, rest);
    EXPECT_TRUE (button.animator.isTimerRunning());
    EXPECT_GT (e.renderer.getRandomEffect(), 0.0f);

    const float spun = button.targetAngle;
    release (button, { 32, 32 });
    EXPECT_EQ (random->getValue(), 0.0f);
    EXPECT_EQ (button.targetAngle, spun) << "the fall to 0 does not spin";
}

TEST_F (Editor, HostAutomationFromAnotherThreadSpinsOnTheMessageThread)
{
    auto& e = open();
    auto& button = e.randomizeButton;
    auto* random = processor.getParameterById (IDs::Random);
    const auto biases = processor.getRandomBiases();
    const float rest = button.targetAngle;

    std::thread host ([random] { random->setValueNotifyingHost (1.0f); random->setValueNotifyingHost (0.0f); });
    host.join();
    EXPECT_EQ (button.targetAngle, rest) << "nothing of the button runs on the host's thread";
    EXPECT_EQ (e.renderer.getRandomEffect(), 0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return button.targetAngle != rest; }));
    EXPECT_NE (processor.getRandomBiases(), biases) << "the spin follows the step the press made";
}
