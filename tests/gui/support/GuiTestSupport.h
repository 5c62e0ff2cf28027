#pragma once

// What the GUI tests share: real mouse events delivered through a component's
// window, a message loop pumped until deferred work has run, and pixel probes.

#include "MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace guitest
{
// Runs the message loop until the deferred work handed to the message thread
// so far has run: posted messages (async calls, deferred deletions) and what
// the widgets' polling timers pick up from other threads; at least
// `milliseconds` in all. Fails the test when the message thread never catches up.
inline void pump (int milliseconds = 20)
{
    EXPECT_TRUE (quavirhost::settleMessageThread (milliseconds))
        << "the message thread did not deliver what was posted to it within "
        << quavirhost::waitDeadlineMs / 1000 << " s";
}

// Runs the message loop until `condition` holds, at most `timeoutMs`; true when
// it held. Callers say what they waited for: ASSERT_TRUE (pumpUntil (...)) << "what".
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = quavirhost::waitDeadlineMs)
{
    return quavirhost::runMessageLoopUntil (condition, timeoutMs);
}

// Sends one mouse event through the top-level window of a component, as the
// window system would: hit testing, enter and exit and drag tracking all run.
inline void mouseEvent (juce::Component& target, juce::Point<int> local, juce::ModifierKeys mods)
{
    auto* top = target.getTopLevelComponent();
    auto* peer = top->getPeer();
    ASSERT_NE (peer, nullptr) << "the component must be on the desktop";
    const auto inTop = top->getLocalPoint (&target, local).toFloat();
    static juce::int64 time = 1000;
    time += 50;
    // The window system's own button handling records the buttons first. A
    // crossing event the display delivers late (the window mapped under its
    // pointer) is then taken for what it is while a button is held, not for a
    // release: on a loaded machine one can arrive after a press.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons()
                                               .withFlags (mods.withOnlyMouseButtons().getRawFlags());
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inTop, mods,
                            juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, time);
}

inline void moveTo (juce::Component& c, juce::Point<int> local) { mouseEvent (c, local, {}); }

inline void press (juce::Component& c, juce::Point<int> local)
{
    mouseEvent (c, local, {});
    mouseEvent (c, local, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
}

inline void release (juce::Component& c, juce::Point<int> local) { mouseEvent (c, local, {}); }

// A click in the middle of a component (or at a point of it).
inline void click (juce::Component& c) { press (c, c.getLocalBounds().getCentre()); release (c, c.getLocalBounds().getCentre()); }
inline void click (juce::Component& c, juce::Point<int> local) { press (c, local); release (c, local); }

inline juce::Colour pixel (juce::Component& c, int x, int y)
{
    auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    return image.getPixelAt (x, y);
}

// The windows' warning red (a problem line), told apart from the dark face
// and its white and grey text however the text is smoothed.
inline bool isWarningColour (juce::Colour c)
{
    return c.getRed() > 120 && c.getGreen() < 90 && c.getBlue() < 90;
}

inline int warningPixels (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += isWarningColour (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

// Puts a component on the desktop as a plain window, so it has a peer.
struct OnDesktop
{
    explicit OnDesktop (juce::Component& c, juce::Rectangle<int> bounds) : comp (c)
    {
        comp.setBounds (bounds);
        comp.addToDesktop (0);
        comp.setVisible (true);
    }
    ~OnDesktop() { comp.removeFromDesktop(); }
    juce::Component& comp;
};

// Where a test may keep a snapshot to look at.
inline void saveSnapshot (juce::Component& c, const juce::String& name)
{
    if (auto dir = juce::SystemStats::getEnvironmentVariable ("QUAVIR_SNAPSHOT_DIR", {}); dir.isNotEmpty())
    {
        auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        juce::File file = juce::File (dir).getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
} // namespace guitest
