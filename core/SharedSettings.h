#pragma once

#include "core/UntrustedInput.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

// The program-wide store of the settings that belong to neither a preset nor the
// host's state: one "SETTINGS" tree kept in "settings.xml" in the user data
// folder. Whoever needs it takes a holder (juce::SharedResourcePointer<SharedSettings>):
// the first holder loads the file, the last one lets the store go.
//
// The file is written when a setting changes, not whenever a holder goes: the
// visualiser keeps a holder for its whole life and must never touch the disk
// from its render thread. A store that found no usable file writes one when it
// goes, so the file exists after the first use.
class SharedSettings : private juce::ValueTree::Listener
{
public:
    SharedSettings();
    ~SharedSettings() override;

    // getUserDataFolder() / "settings.xml".
    static juce::File getFile();

    // A settings file is a few lines: one larger or deeper than this is refused.
    static constexpr size_t maxFileBytes = 64 * 1024;
    static constexpr int maxFileDepth = 8;
    // SETTINGS and showCrosshair, with room for many more.
    static constexpr int maxFileNames = untrusted::maxDistinctNames;

    // Writes the tree as XML beside the file first, then replaces it; failures
    // are silent. A text that a load would refuse is never written: whatever
    // else a loaded file carried may grow in the writing (a quote becomes
    // "&quot;"), and then the store's own content alone is written, the
    // defaults with each setting it knows.
    void save();

    // "showCrosshair", readable on any thread (the render thread reads it every frame).
    // A missing property reads false.
    bool getShowCrosshair() const noexcept { return showCrosshair.load (std::memory_order_relaxed); }

    // Message thread: sets "showCrosshair" and writes the file at once.
    void setShowCrosshair (bool shouldShow);

    // The tree itself. A store that could not load its file shares the
    // program-wide default tree rather than copying it. Change it on the
    // message thread only; every property change is written to the file.
    juce::ValueTree settings;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void mirror() noexcept;

    std::atomic<bool> showCrosshair { false };
    bool needsSave = false;

    JUCE_DECLARE_NON_COPYABLE (SharedSettings)
};
