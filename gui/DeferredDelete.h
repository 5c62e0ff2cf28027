#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Takes a component out of sight now and deletes it once the message thread is
// back in its loop. For a component whose own click action asks for it to go:
// deleting it at once would free the action while it still runs.
template <typename ComponentType>
void deleteSoon (std::unique_ptr<ComponentType>& owned)
{
    if (owned == nullptr)
        return;

    std::shared_ptr<ComponentType> doomed (owned.release());
    doomed->setVisible (false);
    if (doomed->isOnDesktop())
        doomed->removeFromDesktop();
    if (auto* parent = doomed->getParentComponent())
        parent->removeChildComponent (doomed.get());

    // Without a message loop (shutting down) the call is refused and the last
    // reference goes here, which is as late as it can be.
    juce::MessageManager::callAsync ([doomed] {});
}
