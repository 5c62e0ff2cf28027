#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

// Waiting on the message thread for something to happen: a window to draw, a
// message from another thread to arrive, a file to appear. A loaded machine
// can stall any of these for far longer than a quiet one, so a wait never
// decides by how long it ran, only by whether what it waits for came, with a
// deadline that only a real fault reaches.
namespace quavirhost
{
// How long a wait may take before it counts as never: far beyond any delay a
// loaded machine brings, well inside a test's own time limit.
constexpr int waitDeadlineMs = 30000;

// Runs the message loop until `condition` holds (checked first, then between
// short turns of the loop) or `timeoutMs` have passed. True when it held.
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = waitDeadlineMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + (double) juce::jmax (0, timeoutMs);
    for (;;)
    {
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}

// Runs the message loop for this long, whatever happens meanwhile: for pacing
// (letting a producer run), never for deciding that something has happened.
inline void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + (double) juce::jmax (0, milliseconds);
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (
            juce::jlimit (1, 10, (int) (end - juce::Time::getMillisecondCounterHiRes())));
}

// Runs the message loop until every message posted before the call (async
// calls, async updates, deferred deletions, from any thread) has been
// delivered, and what those posted in turn, `rounds` deep. The queue delivers
// in order, so a marker posted now arrives after all of them. False when the
// deadline passed first.
inline bool deliverPostedMessages (int rounds = 2, int timeoutMs = waitDeadlineMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + (double) timeoutMs;
    for (int round = 0; round < rounds; ++round)
    {
        auto arrived = std::make_shared<std::atomic<bool>> (false);
        if (! juce::MessageManager::callAsync ([arrived] { arrived->store (true); }))
            return false;
        const auto left = (int) (end - juce::Time::getMillisecondCounterHiRes());
        if (! runMessageLoopUntil ([&arrived] { return arrived->load(); }, left))
            return false;
    }
    return true;
}

// Runs the message loop until the message thread has caught up with what other
// threads handed it before the call: posted messages delivered, then every
// timer with a period of up to `timerPeriodMs` fired at least once (the timers
// that poll atomics set by the audio or the host's thread), then what those
// posted delivered; and at least `atLeastMs` in all. Timers fire in the order
// they fall due, so a one-shot marker with the longest period fires after all
// of them. False when the deadline passed first.
inline bool settleMessageThread (int atLeastMs = 0, int timerPeriodMs = 50, int timeoutMs = waitDeadlineMs)
{
    struct Marker : juce::Timer
    {
        void timerCallback() override
        {
            stopTimer();
            fired = true;
        }
        bool fired = false;
    };

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto left = [&] { return timeoutMs - (int) (juce::Time::getMillisecondCounterHiRes() - start); };

    if (! deliverPostedMessages (2, left()))
        return false;
    Marker marker;
    marker.startTimer (juce::jmax (1, timerPeriodMs));
    if (! runMessageLoopUntil ([&marker] { return marker.fired; }, left()))
        return false;
    if (! deliverPostedMessages (2, left()))
        return false;
    runMessageLoop (atLeastMs - (int) (juce::Time::getMillisecondCounterHiRes() - start));
    return true;
}
} // namespace quavirhost
