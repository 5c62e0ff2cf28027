#pragma once

#include "gui/Animator.h"
#include "gui/CommonButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// The circular randomise button. Pressing it sets "Random" to 1 and releasing
// it back to 0. Its owner spins the picture for every randomise step that the
// processor runs, from a click or from the host; "Random" alone is no sign of
// one, since an undo, a redo or a loaded state sets it too. Every note-on makes
// the picture wobble a little.
//
// The picture's angles live on the message thread only. The audio thread's
// note-ons hand over through atomics that a tick on the message thread picks
// up (a pending wobble with the Instability it saw).
class ButtonRandomize : public CommonButton,
                        private juce::Timer
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual float getRandomizeAmount() = 0;
        virtual void randomizeTriggered() = 0;
    };

    ButtonRandomize (juce::RangedAudioParameter* parameter, Listener* listener);
    ~ButtonRandomize() override;

    void buttonPressed() override;
    void buttonReleased() override;
    void paint (juce::Graphics&) override;

    // Any thread, the audio thread included: only stores atomics. instability is
    // the normalised "Instability" (0..1) at the note-on.
    void queueWobble (float instability) noexcept;

    // Message thread: the spin (which tells the listener), the wobble, and one animation tick.
    void spin();
    void wobble (float instability);
    void animationStep();

    // Seeds the button's own random generator (tests).
    void setRandomSeed (juce::int64 seed) { random.setSeed (seed); }

    static constexpr int numImages = 4;

    Listener* listener;
    float angle = 12.5f;
    float startAngle = 12.5f;
    float targetAngle = 12.5f;
    float angleStep = 1.0f;
    float restAngle = 12.5f;
    Animator animator;
    int currentImage = 0;
    std::array<juce::Image, numImages> images;
    juce::Random random;
    juce::RangedAudioParameter* parameter;

private:
    void timerCallback() override;
    void startAnimator();

    std::atomic<int> pendingWobbles { 0 };
    std::atomic<float> wobbleInstability { 0.0f };
};

// An override switch: its idle look is part of the background; it shows its
// pressed picture while held and a white centre while toggled.
class ButtonLed : public CommonButton
{
public:
    ButtonLed();
    void paint (juce::Graphics&) override;

    juce::Image downImage;
};

// Undo or redo: only its pressed picture is drawn, over the background's icon.
class ButtonUndoRedo : public CommonButton
{
public:
    explicit ButtonUndoRedo (bool redo);
    void paint (juce::Graphics&) override;

    juce::Image downImage;
};
