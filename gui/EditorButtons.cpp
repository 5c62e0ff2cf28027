#include "gui/EditorButtons.h"

#include "gui/EmbeddedImage.h"

#include <cmath>

namespace
{
constexpr float degreesToRadians = 0.017453292f;
}

//==============================================================================
ButtonRandomize::ButtonRandomize (juce::RangedAudioParameter* p, Listener* l)
    : CommonButton ("randomize button"), listener (l), parameter (p)
{
    animator.rate = 50;
    animator.onTick = [this] { animationStep(); };

    const char* names[numImages] = { "rndm_blur_0_png", "rndm_blur_1_png", "rndm_blur_2_png", "rndm_blur_3_png" };
    for (int i = 0; i < numImages; ++i)
        images[(size_t) i] = loadEmbeddedImage (names[i]);

    random.setSeedRandomly();

    // Picks up the audio thread's note-ons.
    startTimer (10);
}

ButtonRandomize::~ButtonRandomize()
{
    stopTimer();
    animator.stopTimer();
}

void ButtonRandomize::buttonPressed()
{
    if (parameter == nullptr)
        return;

    // A step runs as the switch turns On: one a host left On turns Off first,
    // so that every click is a press. A press is the user's own edit, which a
    // host records only inside a gesture.
    parameter->beginChangeGesture();
    if (parameter->getValue() >= 0.5f)
        parameter->setValueNotifyingHost (0.0f);
    parameter->setValueNotifyingHost (1.0f);
    parameter->endChangeGesture();
}

void ButtonRandomize::buttonReleased()
{
    if (parameter != nullptr)
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (0.0f);
        parameter->endChangeGesture();
    }
}

void ButtonRandomize::queueWobble (float instability) noexcept
{
    wobbleInstability.store (instability);
    pendingWobbles.fetch_add (1);
}

void ButtonRandomize::timerCallback()
{
    // Several note-ons between two ticks make one wobble, as a new wobble
    // would restart from the current angle anyway.
    if (pendingWobbles.exchange (0) > 0)
        wobble (wobbleInstability.load());
}

void ButtonRandomize::startAnimator()
{
    if (animator.rate > 0)
        animator.startTimer (1000 / animator.rate);
    else
        animator.stopTimer();
}

void ButtonRandomize::spin()
{
    animator.stopTimer();

    const float amount = listener != nullptr ? listener->getRandomizeAmount() : 1.0f;
    const int turns = random.nextInt (juce::Range<int> (360, 720));
    const float c = (amount + 0.2f) * (amount + 0.2f) * (float) turns;
    const float direction = random.nextBool() ? -1.0f : 1.0f;

    angleStep = direction * c / 5.0f;
    startAngle = angle;
    targetAngle = angle + c;
    restAngle = std::fmod (angle + c, 360.0f);

    startAnimator();

    if (listener != nullptr)
        listener->randomizeTriggered();
}

void ButtonRandomize::wobble (float instability)
{
    animator.stopTimer();

    if (instability < 0.1f)
    {
        currentImage = 0;
        restAngle = angle;
    }

    const int r = random.nextInt (juce::Range<int> (-50, 50));
    startAngle = angle;
    const float delta = (float) r * instability + restAngle - angle;
    angleStep = delta / 5.0f;
    targetAngle = angle + delta;

    if (std::abs (delta) > 1.0f)
        startAnimator();
}

void ButtonRandomize::animationStep()
{
    float span = std::abs (targetAngle - startAngle);
    if (span <= 1.0f)
        span = 1.0f;

    const float progress = std::abs (angle - startAngle) / span;
    const float ease = juce::jlimit (0.05f, 0.9f, progress < 0.5f ? progress + 0.1f : 1.0f - progress);

    angle += angleStep * ease;

    const float speed = std::abs (angleStep) * ease / 25.0f;
    currentImage = speed > 1.25f ? 3 : speed > 0.75f ? 2 : speed > 0.1f ? 1 : 0;

    if (progress >= 1.0f)
    {
        currentImage = 0;
        angle = std::fmod (targetAngle, 360.0f);
        animator.stopTimer();
    }

    repaint();
}

void ButtonRandomize::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (juce::Colour (0xff000000));
    g.drawEllipse (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 2.0f);

    const auto& image = images[(size_t) currentImage];
    if (image.isValid())
        g.drawImageTransformed (image, juce::AffineTransform::rotation (angle * degreesToRadians, w * 0.5f, h * 0.5f));
}

//==============================================================================
ButtonLed::ButtonLed() : CommonButton ({})
{
    downImage = loadEmbeddedImage ("btn_led_down_png");
}

void ButtonLed::paint (juce::Graphics& g)
{
    if (pressed && downImage.isValid())
        g.drawImage (downImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    if (toggled)
    {
        g.setColour (juce::Colour (0xffffffff));
        g.fillEllipse ((float) ((getWidth() - 4) / 2), (float) ((getHeight() - 4) / 2), 4.0f, 4.0f);
    }
}

//==============================================================================
ButtonUndoRedo::ButtonUndoRedo (bool redo) : CommonButton ({})
{
    downImage = loadEmbeddedImage (redo ? "btn_redo_down_png" : "btn_undo_down_png");
}

void ButtonUndoRedo::paint (juce::Graphics& g)
{
    if (pressed && downImage.isValid())
        g.drawImage (downImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
