// The built application run as a separate process, with its home folder pointed
// at a temporary folder, on the test's display.

#include "support/RunningApplication.h"
#include "support/XServerConnection.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

namespace
{
class ApplicationProcess : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (home.createDirectory()); }
    void TearDown() override { home.deleteRecursively(); }

    juce::File savedState() const { return home.getChildFile (".config/quorvelone/QuorvelOneConsole.savedstate"); }

    juce::File output (const char* name) const { return home.getChildFile (name); }

    bool waitFor (const std::function<bool()>& condition, int timeoutMilliseconds = 20000) const
    {
        for (auto waited = 0; waited <= timeoutMilliseconds; waited += 50)
        {
            if (condition())
                return true;

            juce::Thread::sleep (50);
        }

        return false;
    }

    juce::ValueTree storedTree() const
    {
        if (auto xml = juce::parseXML (savedState()))
            return juce::ValueTree::fromXml (*xml);

        return {};
    }

    // Whether a window of that title belongs to the process: other test programs
    // show windows of the same title on the same display.
    static bool windowIsShown (const juce::String& title, pid_t pid)
    {
        juce::ChildProcess xwininfo;
        if (! xwininfo.start ("xwininfo -root -tree"))
            return false;

        juce::StringArray lines;
        lines.addLines (xwininfo.readAllProcessOutput());

        for (const auto& line : lines)
        {
            if (! line.contains ("\"" + title + "\""))
                continue;

            const auto window = line.trim().upToFirstOccurrenceOf (" ", false, false);
            juce::ChildProcess xprop;
            if (xprop.start (juce::StringArray ("xprop", "-id", window, "_NET_WM_PID"))
                && xprop.readAllProcessOutput().trim().endsWith ("= " + juce::String (pid)))
                return true;
        }

        return false;
    }

    juce::File home = juce::File::createTempFile ("apphome");
};
} // namespace

TEST_F (ApplicationProcess, StartsShowsItsWindowAndSavesItsStateWithinSeconds)
{
    RunningApplication app (home, output ("app.log"));

    ASSERT_TRUE (waitFor ([&] { return storedTree().isValid(); }));
    const auto tree = storedTree();
    EXPECT_EQ (tree.getType().toString(), "QUORVEL");
    EXPECT_EQ ((int) tree["schemaVersion"], 256);
    EXPECT_EQ ((int) tree["editorVersion"], 65536);
    EXPECT_TRUE (tree.getChildWithName ("VIEWSTATE")["window"].toString().isNotEmpty());
    EXPECT_TRUE (waitFor ([&] { return windowIsShown ("Quorvel One Console", app.getPid()); }));

    app.interrupt();
    EXPECT_EQ (app.waitForExit (20000), 0);
}

TEST_F (ApplicationProcess, QuitWritesTheWindowStateAndRestartDropsRunTimeDeviceValues)
{
    ASSERT_TRUE (savedState().getParentDirectory().createDirectory());
    ASSERT_TRUE (savedState().replaceWithText (
        "<QUORVEL schemaVersion=\"256\"><VIEWSTATE/>"
        "<DEVICE modelId=\"Quorvel One\" firmwareVersion=\"1.2\" connectionStatus=\"2\" ramAvailable=\"40\">"
        "<PORTS><INPUT type=\"0\" name=\"In\" identifier=\"20-2\"/></PORTS></DEVICE></QUORVEL>"));
    const auto before = savedState().getLastModificationTime();

    RunningApplication app (home, output ("app.log"));
    ASSERT_TRUE (waitFor ([&] { return savedState().getLastModificationTime() != before; }));

    const auto device = storedTree().getChildWithName ("DEVICE");
    EXPECT_EQ (device.getNumProperties(), 0);
    EXPECT_TRUE (device.getChildWithName ("PORTS").isValid());

    // Emptied, so that what is read after the quit was written by the application again.
    ASSERT_TRUE (savedState().replaceWithText (""));
    app.interrupt();
    ASSERT_EQ (app.waitForExit (20000), 0);
    EXPECT_TRUE (storedTree().getChildWithName ("VIEWSTATE")["window"].toString().endsWith ("800 640"));
}

TEST_F (ApplicationProcess, SecondLaunchExitsAtOnceAndLeavesTheSavedStateAlone)
{
    RunningApplication first (home, output ("first.log"));
    ASSERT_TRUE (waitFor ([&] { return storedTree().isValid(); }));
    const auto saved = savedState().loadFileAsString();

    RunningApplication second (home, output ("second.log"));
    EXPECT_TRUE (second.waitForExit (20000).has_value());

    EXPECT_EQ (savedState().loadFileAsString(), saved);
    EXPECT_FALSE (first.waitForExit (0).has_value()); // the first one runs on

    first.interrupt();
    EXPECT_EQ (first.waitForExit (20000), 0);
    EXPECT_EQ (savedState().loadFileAsString(), saved);
}

TEST_F (ApplicationProcess, CloseButtonQuitsAndWritesTheWindowState)
{
    const XServerConnection x; // before the application starts, see its header
    ASSERT_TRUE (x.isOpen());

    RunningApplication app (home, output ("app.log"));
    std::vector<unsigned long> windows;
    ASSERT_TRUE (waitFor (
        [&]
        {
            windows = x.findWindows (app.getPid(), "Quorvel One Console");
            return ! windows.empty();
        }));

    ASSERT_TRUE (x.requestClose (windows.front()));
    ASSERT_EQ (app.waitForExit (20000), 0) << output ("app.log").loadFileAsString();
    EXPECT_TRUE (storedTree().getChildWithName ("VIEWSTATE")["window"].toString().isNotEmpty());
}

// Pressed as a user does, with xdotool, at the places the window shows them at
// its 800 x 640.
TEST_F (ApplicationProcess, ThePortDialogHoldsOffQuittingUntilItIsClosed)
{
    const XServerConnection x;
    ASSERT_TRUE (x.isOpen());

    RunningApplication app (home, output ("app.log"));
    // Started up and settled: the first periodic save has been written.
    ASSERT_TRUE (waitFor ([&] { return storedTree().isValid(); }));
    std::vector<unsigned long> windows;
    ASSERT_TRUE (waitFor (
        [&]
        {
            windows = x.findWindows (app.getPid(), "Quorvel One Console");
            return ! windows.empty();
        }));
    const auto mainWindow = windows.front();

    const auto run = [] (const juce::String& command)
    {
        juce::ChildProcess process;
        return process.start (juce::StringArray ("sh", "-c", command)) && process.waitForProcessToFinish (10000)
            && process.getExitCode() == 0;
    };

    // "Configure..." in the connection panel.
    ASSERT_TRUE (run ("xdotool mousemove --window " + juce::String (mainWindow) + " 276 51 click 1"));
    ASSERT_TRUE (waitFor ([&] { return ! x.findWindows (app.getPid(), "Port Configuration").empty(); }));

    app.interrupt();
    ASSERT_TRUE (x.requestClose (mainWindow));
    EXPECT_FALSE (app.waitForExit (1500).has_value()) << "quit while the port dialog was open";
    EXPECT_FALSE (x.findWindows (app.getPid(), "Port Configuration").empty());

    // Escape ends the dialog as "Cancel" does; then the close button quits.
    ASSERT_TRUE (run ("xdotool key Escape"));
    ASSERT_TRUE (waitFor ([&] { return x.findWindows (app.getPid(), "Port Configuration").empty(); }));
    ASSERT_TRUE (x.requestClose (mainWindow));
    EXPECT_EQ (app.waitForExit (20000), 0) << output ("app.log").loadFileAsString();
}
