#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace guitest
{
void installForgivingXErrorHandler();
void keepOpenGLDriverResident();
}

int main (int argc, char** argv)
{
    guitest::installForgivingXErrorHandler();
    guitest::keepOpenGLDriverResident();
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Let deferred deletions run before JUCE shuts down.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return result;
}
