#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace guitest
{
void installForgivingXErrorHandler();
void keepGraphicsDriverLoaded();
}

int main (int argc, char** argv)
{
    guitest::installForgivingXErrorHandler();
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    guitest::keepGraphicsDriverLoaded();
    const int result = RUN_ALL_TESTS();
    // Let deferred deletions run before JUCE shuts down.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return result;
}
