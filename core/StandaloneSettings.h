#pragma once

#include "core/UntrustedInput.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

// The standalone program's own settings, as the framework's standalone window
// keeps them: the audio device set-up, the plug-in's state, the window's
// position. They live where, and in the form in which, the framework's own
// settings file keeps them ("~/.config/QUAVIR.settings" on Linux, a
// PROPERTIES document of VALUE elements), so that a file written by an
// earlier build keeps working.
//
// The framework would read that file with its own readers before the plug-in
// exists: a pipe there blocks its start, a deep document overflows its parser,
// a plug-in state whose base64 block declares a size of "-1." aborts it. Here
// the file goes through the guarded reader instead (core/UntrustedInput.h),
// and the window is handed this set, whose contents our reader produced:
// - each value is what the framework's own reader makes of it, but the audio
//   set-up, the one value the window parses again with the framework's own
//   parser: it is handed on only as the framework's writer writes the element
//   our reader checked, never as the outside text, and without the text
//   inside it, so that the framework can write it on one line again when it
//   hands it back; it is left out when it is no element;
// - every name the file brings, those of values held as XML included, counts
//   against the one limit of names;
// - the plug-in's state must decode within the state's limit.
// A file that fails any of this is refused whole: the program runs with
// defaults and never writes over the file, which may not be ours to replace
// (a pipe, a device, or a file someone else is writing). A missing file, or a
// regular one that is not a settings document at all, is written as the
// framework would: a few seconds after a change, and when the set goes.
//
// A value is written as an element only where the framework can write that
// element on one line, as its own reader of the file does; else as a string.
// What is written is checked by the very rules a load applies, and a file
// that a load would refuse is never written: values read from a file may
// grow in the writing (a quote becomes "&quot;", XML held as text becomes an
// element one level deeper). Then the values the window does not use are
// left out of the file, then the audio set-up, then the last state file's
// path; the set itself keeps them for the rest of the run.
class StandaloneSettings final : public juce::PropertySet,
                                 private juce::Timer
{
public:
    // Loads the file; an absent or refused one leaves the set empty.
    explicit StandaloneSettings (const juce::File& fileToUse);
    ~StandaloneSettings() override;

    // Where the framework's standalone program keeps the settings of the
    // application of that name.
    static juce::File defaultFile (const juce::String& applicationName);

    // Room for the plug-in's largest state in base64 beside the rest.
    static constexpr size_t maxFileBytes = 2 * 1024 * 1024;
    // PROPERTIES, VALUE, the audio set-up and its MIDI inputs, with room to spare.
    static constexpr int maxFileDepth = 8;
    // PROPERTIES, VALUE, name and val, and the audio set-up's sixteen or so.
    static constexpr int maxFileNames = untrusted::maxDistinctNames;

    const juce::File& getFile() const noexcept { return file; }

    // The framework's single-line writer writes an element that follows text
    // at the indentation of a multi-line text, and there writes the null it
    // holds for a line end: it crashes where that element writes one (its own
    // reader of settings files does, on such a file). This follows its steps
    // at the level each element is written at, -1 for none; for elements
    // nested no deeper than a settings file's limit.
    static bool singleLineWriterCrashesOn (const juce::XmlElement& element, int level = -1);

    // Why the file was refused, naming it; empty when it was not.
    const juce::String& getRefusal() const noexcept { return refusal; }
    bool wasRefused() const noexcept { return refusal.isNotEmpty(); }

    // Writes the values when one changed since the last write; a refused
    // file is never written. True when nothing is left to write.
    bool saveIfNeeded();

    // Writes the values as the framework's settings file does (XML, replacing
    // the file through a temporary one beside it), leaving out what a load
    // would refuse (above). False when the file was refused, when even the
    // window's values alone would not be taken, or when the write failed.
    bool save();

private:
    void propertyChanged() override;
    void timerCallback() override;
    // Why the file is refused, or nothing.
    juce::String load();

    const juce::File file;
    juce::String refusal;
    bool needsWriting = false;

    JUCE_DECLARE_NON_COPYABLE (StandaloneSettings)
};
