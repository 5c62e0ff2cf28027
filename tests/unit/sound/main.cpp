#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <iostream>

// The plug-in bundle under test, from the command line.
juce::File soundPluginBundle;

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);

    if (argc < 2)
    {
        std::cerr << "usage: quavir_sound_tests PATH/TO/QUAVIR.vst3" << std::endl;
        return 2;
    }

    soundPluginBundle = juce::File (juce::String::fromUTF8 (argv[1]));
    return RUN_ALL_TESTS();
}
