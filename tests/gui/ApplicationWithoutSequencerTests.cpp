#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// The application runs on the system's MIDI ports. On a machine without a
// sequencer it must start, run its message loop (its three-second save writes
// the saved-state file) and keep running.
TEST (ApplicationWithoutSequencer, StartsAndRunsOnTheSystemPorts)
{
    const auto home =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("quorvel-home", {}, false);
    ASSERT_TRUE (home.createDirectory());
    const auto savedState = home.getChildFile (".config/quorvelone/QuorvelOneConsole.savedstate");

    const auto child = ::fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        ::execl (QUORVEL_APP_PATH, QUORVEL_APP_PATH, static_cast<char*> (nullptr));
        ::_exit (127);
    }

    int status = 0;
    bool exited = false;

    for (int waited = 0; waited < 30000 && !savedState.existsAsFile(); waited += 50)
    {
        if (::waitpid (child, &status, WNOHANG) == child)
        {
            exited = true;
            break;
        }

        juce::Thread::sleep (50);
    }

    EXPECT_FALSE (exited) << "exit status " << status;
    EXPECT_TRUE (savedState.existsAsFile());

    if (!exited)
    {
        EXPECT_EQ (::waitpid (child, &status, WNOHANG), 0); // still running
        ::kill (child, SIGKILL);
        ::waitpid (child, &status, 0);
    }

    home.deleteRecursively();
}
