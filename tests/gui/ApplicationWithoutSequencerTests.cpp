#include "support/RunningApplication.h"

#include <gtest/gtest.h>

// The application runs on the system's MIDI ports. On a machine without a
// sequencer it must start, run its message loop (its three-second save writes
// the saved-state file) and its once-a-second supervision, which looks for the
// sequencer at every tick: it says once that the MIDI ports are unavailable,
// lets nothing of alsa-lib's own through (alsa-lib would print its failure at
// every look), and quits cleanly.
TEST (ApplicationWithoutSequencer, SaysOnceThatTheMidiPortsAreUnavailableAndQuitsCleanly)
{
    if (juce::File ("/dev/snd/seq").exists())
        GTEST_SKIP() << "this machine has a sequencer";

    const juce::TemporaryFile homeName{ "quorvel-home" };
    const auto home = homeName.getFile();
    ASSERT_TRUE (home.createDirectory());
    const auto savedState = home.getChildFile (".config/quorvelone/QuorvelOneConsole.savedstate");
    const auto log = home.getChildFile ("app.log");

    {
        RunningApplication app (home, log);

        const auto waitForSave = [&]
        {
            for (int waited = 0; waited < 30000; waited += 50)
                if (savedState.getSize() > 0 || app.waitForExit (50).has_value())
                    break;

            return savedState.getSize() > 0;
        };

        // Three saves three seconds apart: by the third, the supervision (once a
        // second from start-up on) has been looking for eight seconds.
        for (int save = 1; save <= 3; ++save)
        {
            ASSERT_TRUE (waitForSave()) << "save " << save;

            if (save < 3)
            {
                ASSERT_TRUE (savedState.replaceWithText (""));
            }
        }

        EXPECT_FALSE (app.waitForExit (0).has_value()) << "the application has quit";

        app.interrupt();
        EXPECT_EQ (app.waitForExit (20000), 0);
    }

    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    int unavailable = 0, fromAlsaLib = 0;

    for (const auto& line : lines)
    {
        unavailable += line.startsWith ("MIDI ports unavailable until the ALSA sequencer can be opened (") ? 1 : 0;
        fromAlsaLib += line.containsIgnoreCase ("ALSA lib") || line.startsWith ("alsa-lib:") ? 1 : 0;
    }

    EXPECT_EQ (unavailable, 1) << lines.joinIntoString ("\n");
    EXPECT_EQ (fromAlsaLib, 0) << lines.joinIntoString ("\n");

    home.deleteRecursively();
}
