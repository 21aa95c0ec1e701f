#include "support/RunningApplication.h"

#include <gtest/gtest.h>

// The application runs on the system's MIDI ports. On a machine without a
// sequencer it must start, run its message loop (its three-second save writes
// the saved-state file) and keep running.
TEST (ApplicationWithoutSequencer, StartsAndRunsOnTheSystemPorts)
{
    const juce::TemporaryFile homeName{ "quorvel-home" };
    const auto home = homeName.getFile();
    ASSERT_TRUE (home.createDirectory());
    const auto savedState = home.getChildFile (".config/quorvelone/QuorvelOneConsole.savedstate");

    {
        RunningApplication app (home, home.getChildFile ("app.log"));

        for (int waited = 0; waited < 30000 && ! savedState.existsAsFile(); waited += 50)
            if (app.waitForExit (50).has_value())
                break;

        EXPECT_TRUE (savedState.existsAsFile());
        EXPECT_FALSE (app.waitForExit (0).has_value()) << "the application has quit";
    }

    home.deleteRecursively();
}
