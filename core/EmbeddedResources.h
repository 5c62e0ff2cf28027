#pragma once

#include <juce_core/juce_core.h>

// The data files that the module carries inside itself, found by name: a file
// "description.json" is the block "description_json". Every block is followed
// by a zero byte that the size does not count. A null or empty name, or a name
// not in the table, gives nullptr and size 0. Safe from any thread; allocates
// nothing.
const char* findEmbeddedResource (const char* resourceNameUTF8, int& dataSizeInBytes);

// The name hash the lookup matches on: h = h * 31 + c, wrapping, each byte taken
// as a signed char.
juce::uint32 embeddedResourceHash (const char* resourceNameUTF8) noexcept;

// Where user data lives. Each call creates the folder (with its parents) when
// nothing exists at the path yet, and returns the path whether or not that
// worked; something already at the path, even a file, is returned as it is.
juce::File getUserDataFolder();        // per-user application data / Orvelstrand / QUAVIR
juce::File getUserPresetsFolder();     // getUserDataFolder() / User Presets
juce::File getCommonDataFolder();      // common application data / Orvelstrand / QUAVIR
juce::File getFactoryPresetsFolder();  // getCommonDataFolder() / Factory Presets

// The seam that lets tests point the two system locations somewhere harmless.
// An empty File restores the system location.
void setDataFolderRootsForTesting (const juce::File& userApplicationData,
                                   const juce::File& commonApplicationData);

// The user's documents folder (the visualiser keeps its scene file below it),
// as it is: nothing is created. Tests point it elsewhere through its own seam;
// an empty File restores the system location.
juce::File getUserDocumentsFolder();
void setDocumentsFolderRootForTesting (const juce::File& documents);
