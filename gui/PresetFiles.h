#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// Preset files: the instrument's state tree as XML text (the same text as the
// host's state chunk) in a ".preset" file.

inline const juce::String presetExtension { ".preset" };

// The state as the XML text of a preset file (declaration, CR LF line ends);
// an invalid tree gives empty text.
juce::String presetText (const juce::ValueTree& state);

// Writes the state over target in one step: the text goes into a hidden file
// beside the target (same folder, so the same file system), is flushed, and is
// then renamed over the target. Any failure leaves an existing preset as it
// was and removes the partial file. A target that is a folder is refused.
juce::Result savePresetFile (const juce::ValueTree& state, const juce::File& target);

// Reads a preset file as untrusted input, through the same guard as a host's
// state chunk (a regular file only, opened without blocking; the chunk's size
// and depth limits and refusals), and only a tree of the state's own type.
// Anything else gives an invalid tree.
juce::ValueTree loadTreeFromFile (const juce::File& file);

// A preset's shown name: its file name without the extension. A name whose only
// dot is its first character (".preset") is shown whole.
juce::String presetDisplayName (const juce::File& file);

// The name typed in the save window, checked before it becomes a file name.
struct PresetName
{
    juce::String name;     // trimmed
    juce::String problem;  // empty when the name can be used; else what the user is told
    bool isUsable() const { return problem.isEmpty(); }
};
PresetName checkPresetName (const juce::String& typed);
constexpr int maxPresetNameLength = 64;

// The file a checked name is saved to in folder; a non-existent File when the
// name would leave the folder.
juce::File presetFileFor (const juce::File& folder, const juce::String& checkedName);

// True for a file (never a folder) whose name ends with one of the extensions,
// compared case-sensitively; any file when the list is empty.
bool hasAllowedExtension (const juce::File& file, const std::vector<juce::String>& extensions);

// Whether two paths name the same entry, as the file system compares names: on
// Linux "Warm Pad.preset" and "warm pad.preset" are two presets.
bool isSameFile (const juce::File& a, const juce::File& b);

// Listing follows links to folders, so a collection linked into a preset
// folder can be reached. It is bounded, and a walk enters each real folder
// once and never one above where it started, so a link back up the tree
// cannot make it loop or run away. Dangling links are left out.
constexpr int maxListedEntries = 10000;
constexpr int maxListingDepth = 8;

// The folders and allowed files directly in folder, hidden ones included,
// sorted by full path without regard to case. A link that leads back to the
// folder itself, to a folder above it or to one on the path by which it was
// reached is left out: entering it would only show the same presets again
// under a longer path.
juce::Array<juce::File> listPresetFolder (const juce::File& folder, const std::vector<juce::String>& extensions);

// Every allowed file below root, at any depth up to the bound, sorted by full
// path without regard to case (so subfolders' files interleave by path). A
// folder reachable both directly and through a link is walked once, under its
// own path.
juce::Array<juce::File> findPresetFiles (const juce::File& root, const std::vector<juce::String>& extensions);

// Sorting by full path without regard to case, for display. Paths that differ
// only in case keep a fixed order (exact comparison breaks the tie), so both
// are listed and stepping visits each of them.
void sortByPath (juce::Array<juce::File>& files);
