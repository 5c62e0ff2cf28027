#include "core/PluginProcessor.h"
#include "gui/ComboSelector.h"
#include "gui/EditorButtons.h"
#include "gui/Sliders.h"
#include "support/GuiTestSupport.h"

#include <cmath>
#include <thread>

using namespace guitest;

namespace
{
// Records what a host would see of a parameter: values and gestures.
struct HostSide : juce::AudioProcessorParameter::Listener
{
    explicit HostSide (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
    ~HostSide() override { param.removeListener (this); }
    void parameterValueChanged (int, float v) override { values.push_back (v); }
    void parameterGestureChanged (int, bool starting) override { gestures.push_back (starting); }
    juce::AudioProcessorParameter& param;
    std::vector<float> values;
    std::vector<bool> gestures;
};

struct Amount : ButtonRandomize::Listener
{
    float getRandomizeAmount() override { return amount; }
    void randomizeTriggered() override { ++triggered; }
    float amount = 1.0f;
    int triggered = 0;
};

bool isLight (juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() > 0.8f; }

// Runs the button's animation to its end.
void settle (ButtonRandomize& b)
{
    for (int i = 0; i < 400 && b.animator.isTimerRunning(); ++i)
        b.animationStep();
}
} // namespace

//==============================================================================
TEST (ButtonRandomize, ASpinCoversTheAmountsShareOfItsTurnsAndEndsReducedModulo360)
{
    Amount amount;
    ButtonRandomize button (nullptr, &amount);
    for (float a : { 1.0f, 0.1f })
    {
        amount.amount = a;
        const float before = button.angle;
        button.spin();
        const float c = button.targetAngle - button.startAngle;
        const float factor = (a + 0.2f) * (a + 0.2f);
        EXPECT_GE (c, factor * 360.0f - 1e-3f);
        EXPECT_LE (c, factor * 719.0f + 1e-3f);
        EXPECT_NEAR (std::abs (button.angleStep), c / 5.0f, 1e-3f);
        settle (button);
        EXPECT_FALSE (button.animator.isTimerRunning());
        EXPECT_FLOAT_EQ (button.angle, std::fmod (button.targetAngle, 360.0f));
        EXPECT_NEAR (button.angle, std::fmod (before + c, 360.0f), 1e-3f);
        EXPECT_EQ (button.currentImage, 0) << "a spin ends sharp";
    }
}

TEST (ButtonRandomize, NoteOnWobble)
{
    ButtonRandomize button (nullptr, nullptr);
    button.setRandomSeed (7);

    // Instability 0: the rest angle follows the angle and nothing moves, ever.
    button.angle = 40.0f;
    button.restAngle = 12.5f;
    button.currentImage = 2;
    for (int i = 0; i < 20; ++i)
    {
        button.wobble (0.0f);
        EXPECT_FALSE (button.animator.isTimerRunning());
    }
    EXPECT_FLOAT_EQ (button.angle, 40.0f);
    EXPECT_FLOAT_EQ (button.restAngle, 40.0f);
    EXPECT_EQ (button.currentImage, 0);

    // Below 10 %: the rest angle is reset to the current angle.
    button.angle = 100.0f;
    button.wobble (0.05f);
    EXPECT_FLOAT_EQ (button.restAngle, 100.0f);
    EXPECT_LE (std::abs (button.targetAngle - 100.0f), 50.0f * 0.05f + 1e-4f);

    // Full Instability: towards the rest angle plus up to 50 degrees, eased there.
    button.angle = 130.0f;
    button.restAngle = 100.0f;
    for (int i = 0; i < 10; ++i)
    {
        button.wobble (1.0f);
        EXPECT_GE (button.targetAngle, 100.0f - 50.0f - 1e-3f);
        EXPECT_LT (button.targetAngle, 100.0f + 50.0f);
        EXPECT_NEAR (button.angleStep, (button.targetAngle - button.startAngle) / 5.0f, 1e-4f);
        settle (button);
        EXPECT_FALSE (button.animator.isTimerRunning());
    }
}

TEST (ButtonRandomize, ANoteOnFromTheAudioThreadOnlyQueuesTheWobble)
{
    ButtonRandomize button (nullptr, nullptr);
    button.angle = button.restAngle = 80.0f;
    std::thread audio ([&button] { for (int i = 0; i < 5; ++i) button.queueWobble (0.0f); });
    audio.join();
    // Instability 0 would leave everything but the rest angle alone; with
    // 0.05 the wobble resets it and moves at most 2.5 degrees.
    EXPECT_FLOAT_EQ (button.angle, 80.0f);
    button.restAngle = 10.0f;
    EXPECT_TRUE (pumpUntil ([&] { return button.restAngle != 10.0f; })) << "the queued wobble on the message thread";
    pump();
    EXPECT_FLOAT_EQ (button.restAngle, 80.0f) << "the queued wobble ran on the message thread";
    EXPECT_FALSE (button.animator.isTimerRunning());
}

//==============================================================================
TEST (ButtonLed, DrawsItsWhiteCentreWhenToggledAndItsPictureWhilePressed)
{
    ButtonLed led;
    led.setSize (32, 32);
    EXPECT_EQ (pixel (led, 16, 16).getAlpha(), 0) << "idle: the background shows";
    led.toggled = true;
    EXPECT_EQ (pixel (led, 15, 15), juce::Colour (0xffffffff));
    EXPECT_EQ (pixel (led, 16, 16), juce::Colour (0xffffffff));
    EXPECT_EQ (pixel (led, 3, 3).getAlpha(), 0);
    led.toggled = false;
    led.pressed = true;
    ASSERT_TRUE (led.downImage.isValid());
    EXPECT_EQ (pixel (led, 3, 3), led.downImage.getPixelAt (3, 3));

    ButtonUndoRedo undo (false), redo (true);
    for (auto* b : { &undo, &redo })
    {
        b->setSize (32, 32);
        EXPECT_EQ (pixel (*b, 16, 16).getAlpha(), 0);
        b->pressed = true;
        EXPECT_EQ (pixel (*b, 16, 16), b->downImage.getPixelAt (16, 16));
    }
    int differing = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            differing += undo.downImage.getPixelAt (x, y) != redo.downImage.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 20) << "two different pictures";
}

//==============================================================================
namespace
{
// The point of an arc at an angle (0 up, clockwise), in a filler of size s.
juce::Point<int> arcPoint (int size, float degrees)
{
    const float r = ((float) size - 10.0f) * 0.5f;
    const float a = degrees * juce::MathConstants<float>::pi / 180.0f;
    return { juce::roundToInt ((float) size * 0.5f + r * std::sin (a) - 0.5f),
             juce::roundToInt ((float) size * 0.5f - r * std::cos (a) - 0.5f) };
}
} // namespace

TEST (Fillers, TheArcSweepsToTheValue)
{
    RotaryFiller2 knob;
    knob.setSize (72, 72);
    // The knob's arc reaches 90 degrees (right) at (90 + 135) / 270 = 0.833.
    knob.arcValue = 0.8f;
    EXPECT_FALSE (isLight (pixel (knob, arcPoint (72, 90.0f).x, arcPoint (72, 90.0f).y)));
    EXPECT_TRUE (isLight (pixel (knob, arcPoint (72, -90.0f).x, arcPoint (72, -90.0f).y)));
    knob.arcValue = 0.87f;
    EXPECT_TRUE (isLight (pixel (knob, arcPoint (72, 90.0f).x, arcPoint (72, 90.0f).y)));
    knob.arcValue = 0.0f;
    EXPECT_FALSE (isLight (pixel (knob, arcPoint (72, -90.0f).x, arcPoint (72, -90.0f).y))) << "empty at the minimum";

    // Left quarter grows upwards from -135: -90 is reached at 0.5.
    RotaryFiller left (true);
    left.setSize (106, 106);
    left.arcValue = 0.45f;
    EXPECT_FALSE (isLight (pixel (left, arcPoint (106, -90.0f).x, arcPoint (106, -90.0f).y)));
    left.arcValue = 0.55f;
    EXPECT_TRUE (isLight (pixel (left, arcPoint (106, -90.0f).x, arcPoint (106, -90.0f).y)));

    // Right quarter grows upwards from 135: 90 is reached at 0.5.
    RotaryFiller right (false);
    right.setSize (106, 106);
    right.arcValue = 0.45f;
    EXPECT_FALSE (isLight (pixel (right, arcPoint (106, 90.0f).x, arcPoint (106, 90.0f).y)));
    right.arcValue = 0.55f;
    EXPECT_TRUE (isLight (pixel (right, arcPoint (106, 90.0f).x, arcPoint (106, 90.0f).y)));
    bool clicks = true, childClicks = true;
    right.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks || childClicks);
}

TEST (Rotary1, TheDotSitsAtMinus135AtTheMinimumAndPlus135AtTheMaximum)
{
    AudioPluginAudioProcessor processor;
    Rotary1 knob (processor.getParameterById (IDs::Stress));
    knob.setSize (64, 64);
    // The dot circles 12 pixels from the centre.
    const float r = 12.0f, d = 12.0f * std::sqrt (0.5f);
    juce::ignoreUnused (r);
    knob.setValue (knob.getMinimum(), juce::dontSendNotification);
    EXPECT_TRUE (isLight (pixel (knob, juce::roundToInt (32 - d - 0.5f), juce::roundToInt (32 + d - 0.5f))));
    EXPECT_FALSE (isLight (pixel (knob, juce::roundToInt (32 + d - 0.5f), juce::roundToInt (32 + d - 0.5f))));
    knob.setValue (knob.getMaximum(), juce::dontSendNotification);
    EXPECT_TRUE (isLight (pixel (knob, juce::roundToInt (32 + d - 0.5f), juce::roundToInt (32 + d - 0.5f))));
    EXPECT_FLOAT_EQ (knob.normalisedValue(), 1.0f);
}

TEST (ArcSliders, HitOnlyTheirOwnStripSoTwoShareOneSquare)
{
    AudioPluginAudioProcessor processor;
    Slider1 amount (true);
    SliderParameter1 instability (processor.getParameterById (IDs::Instability), false);
    amount.setSize (136, 136);
    instability.setSize (136, 136);

    struct Case { int x, y; bool left, right; };
    for (auto c : { Case { 0, 16, true, false }, Case { 31, 119, true, false }, Case { 32, 60, false, false },
                    Case { 68, 68, false, false }, Case { 103, 60, false, false }, Case { 104, 16, false, true },
                    Case { 135, 119, false, true }, Case { 10, 15, false, false }, Case { 120, 120, false, false } })
    {
        EXPECT_EQ (amount.hitTest (c.x, c.y), c.left) << c.x << "," << c.y;
        EXPECT_EQ (instability.hitTest (c.x, c.y), c.right) << c.x << "," << c.y;
    }
}

TEST (ParameterSlider, UserChangesReachTheParameterInAGestureHostChangesComeBackSilently)
{
    AudioPluginAudioProcessor processor;
    auto* stress = processor.getParameterById (IDs::Stress);

    struct Holder : juce::Component
    {
        explicit Holder (juce::RangedAudioParameter* p) : knob (p)
        {
            addAndMakeVisible (knob);
            knob.setBounds (20, 20, 64, 64);
            knob.onUserChange = [this] { ++userChanges; };
        }
        Rotary1 knob;
        int userChanges = 0;
    } holder (stress);
    OnDesktop desk (holder, { 100, 100, 200, 200 });
    HostSide host (*stress);

    // A drag upwards turns the knob: one gesture around every value it sends.
    press (holder.knob, { 32, 32 });
    for (int y = 30; y >= 10; y -= 5)
        mouseEvent (holder.knob, { 32, y }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    release (holder.knob, { 32, 10 });
    ASSERT_FALSE (host.values.empty());
    EXPECT_EQ (host.gestures, (std::vector<bool> { true, false }));
    EXPECT_EQ (holder.userChanges, (int) host.values.size());
    EXPECT_FLOAT_EQ (stress->getValue(), holder.knob.normalisedValue());
    EXPECT_FLOAT_EQ (holder.knob.filler.arcValue, holder.knob.normalisedValue());

    // Automation from the host's thread moves knob and arc, without a user change.
    const int before = holder.userChanges;
    std::thread automation ([stress] { stress->setValueNotifyingHost (0.8f); });
    automation.join();
    EXPECT_TRUE (pumpUntil ([&] { return std::abs (holder.knob.getValue() - 400.0) <= 1e-3; }))
        << "the knob following the automation";
    pump();
    EXPECT_NEAR (holder.knob.getValue(), 400.0, 1e-3);
    EXPECT_FLOAT_EQ (holder.knob.filler.arcValue, 0.8f);
    EXPECT_EQ (holder.userChanges, before);

    // A double-click returns to the default (100 of 500) as a user change in a gesture of its own.
    host.gestures.clear();
    mouseEvent (holder.knob, { 32, 32 }, {});
    for (int i = 0; i < 2; ++i)
    {
        mouseEvent (holder.knob, { 32, 32 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        mouseEvent (holder.knob, { 32, 32 }, {});
    }
    EXPECT_NEAR (holder.knob.getValue(), 100.0, 1e-3);
    EXPECT_NEAR (stress->getValue(), 0.2f, 1e-6);
    EXPECT_GT (holder.userChanges, before);
    ASSERT_GE (host.gestures.size(), 2u);
    EXPECT_TRUE (host.gestures.front());
    EXPECT_FALSE (host.gestures.back());
}

TEST (SliderParameter1, InstabilityStepsInWholeUnits)
{
    AudioPluginAudioProcessor processor;
    auto* instability = processor.getParameterById (IDs::Instability);
    SliderParameter1 slider (instability, false);
    slider.setValue (42.4, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (slider.getValue(), 42.0);
    EXPECT_FLOAT_EQ (instability->getValue(), 0.42f);
    EXPECT_FLOAT_EQ (slider.filler.arcValue, 0.42f);
}

//==============================================================================
namespace
{
struct SelectorHost : juce::Component
{
    SelectorHost()
    {
        addAndMakeVisible (selector);
        selector.setBounds (560, 12, 192, 24);
        for (int i = 0; i < 16; ++i)
            selector.items.push_back ("Model " + juce::String (i));
        selector.onChange = [this] (int i) { changes.push_back (i); };
    }
    ComboSelector selector;
    std::vector<int> changes;
};
} // namespace

TEST (ComboSelector, ArrowsStepWithoutWrappingAndReportEvenAtTheEnds)
{
    SelectorHost host;
    EXPECT_EQ (host.selector.previousButton.getBounds(), juce::Rectangle<int> (160, 0, 16, 24));
    EXPECT_EQ (host.selector.nextButton.getBounds(), juce::Rectangle<int> (176, 0, 16, 24));
    host.selector.stepBack();
    host.selector.selectedIndex = 15;
    host.selector.stepForward();
    host.selector.stepBack();
    EXPECT_EQ (host.changes, (std::vector<int> { 0, 15, 14 }));
}

TEST (ComboSelector, TheListOpensUnderTheSelectorAndARowBoundaryBelongsToTheLowerRow)
{
    SelectorHost host;
    OnDesktop desk (host, { 50, 50, 768, 624 });
    click (host.selector, { 40, 12 });
    auto& list = host.selector.list;
    ASSERT_TRUE (list.isOnDesktop());
    EXPECT_EQ (list.getScreenBounds(), juce::Rectangle<int> (50 + 560, 50 + 36, 192, 512));
    EXPECT_EQ (list.items.size(), 16u);
    moveTo (list, { 20, 3 * 32 + 4 });
    EXPECT_EQ (list.highlightIndex, 3) << "the highlight follows the mouse";

    // A mouse-down at y 32 of the list picks row 1 and closes the list.
    mouseEvent (list, { 20, 32 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    mouseEvent (list, { 20, 32 }, {});
    pump();
    EXPECT_EQ (host.changes, (std::vector<int> { 1 }));
    EXPECT_EQ (host.selector.selectedIndex, 1);
    EXPECT_FALSE (list.isOnDesktop());

    // A click elsewhere closes it without a choice.
    click (host.selector, { 40, 12 });
    ASSERT_TRUE (list.isOnDesktop());
    click (host, { 300, 300 });
    pump();
    EXPECT_FALSE (list.isOnDesktop());
    EXPECT_EQ (host.changes.size(), 1u);
}

TEST (ComboSelector, ClosingItsOwnerWithTheListOpenLeavesNoListenerBehind)
{
    juce::Component other;
    OnDesktop otherDesk (other, { 0, 0, 100, 100 });
    {
        auto host = std::make_unique<SelectorHost>();
        OnDesktop desk (*host, { 150, 150, 768, 624 });
        click (host->selector, { 40, 12 });
        ASSERT_TRUE (host->selector.list.isOnDesktop());
    }
    // The list went with its owner; a click anywhere must not reach it.
    click (other, { 50, 50 });
    pump();
    SUCCEED();
}
