#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Every test program runs with the framework initialised and this thread as its
// message thread, as the application's own main thread is.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
