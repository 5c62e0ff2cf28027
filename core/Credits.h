#pragma once

#include <juce_core/juce_core.h>

// The people and organisations the credits window thanks, separated by commas.
inline const juce::String creditsText { "The JUCE team, The Eigen developers, The GoogleTest and Google Benchmark authors, "
                                        "The Debian project, Everyone who played the early builds" };
