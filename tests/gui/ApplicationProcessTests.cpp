// The built application run as a separate process, with its home folder pointed
// at a temporary folder, on the test's display.

#include "support/InstalledProgram.h"
#include "support/RunningApplication.h"
#include "support/XServerConnection.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

namespace
{
class ApplicationProcess : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (home.createDirectory()); }
    void TearDown() override { home.deleteRecursively(); }

    juce::File savedState() const { return home.getChildFile (".config/quorvelone/QuorvelOneConsole.savedstate"); }

    juce::File output (const char* name) const { return home.getChildFile (name); }

    bool
    waitFor (const std::function<bool()>& condition, int timeoutMilliseconds = 20000, int pollMilliseconds = 50) const
    {
        for (auto waited = 0; waited <= timeoutMilliseconds; waited += pollMilliseconds)
        {
            if (condition())
                return true;

            juce::Thread::sleep (pollMilliseconds);
        }

        return false;
    }

    // The first window of the process, whatever its title, as soon as it is on
    // the screen: looked for every millisecond, so that a request sent to it
    // comes at the earliest moment a user could send one.
    static std::optional<unsigned long> firstWindow (const XServerConnection& x, const RunningApplication& app)
    {
        std::optional<unsigned long> window;

        for (int tries = 0; tries < 60000 && ! window.has_value(); ++tries)
        {
            if (const auto windows = x.findWindows (app.getPid()); ! windows.empty())
                window = windows.front();
            else
                juce::Thread::sleep (1);
        }

        return window;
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
    ASSERT_TRUE (isInstalled ("xwininfo"));
    ASSERT_TRUE (isInstalled ("xprop"));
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

// The window a user sees first is the window the application keeps: a request
// sent to it the moment it shows is not lost with a window that goes away.
TEST_F (ApplicationProcess, TheWindowThatShowsFirstIsTheOneItKeeps)
{
    const XServerConnection x; // before the application starts, see its header
    ASSERT_TRUE (x.isOpen());

    RunningApplication app (home, output ("app.log"));
    const auto first = firstWindow (x, app);
    ASSERT_TRUE (first.has_value());

    // Started up and settled: the first periodic save has been written.
    ASSERT_TRUE (waitFor ([&] { return storedTree().isValid(); }));
    EXPECT_EQ (x.findWindows (app.getPid()), std::vector<unsigned long>{ *first });
    EXPECT_EQ (x.getTitle (*first), "Quorvel One Console");

    app.interrupt();
    EXPECT_EQ (app.waitForExit (20000), 0);
}

// The close button and Ctrl-C, each at the earliest moment: as soon as a window
// of the application is on the screen.
TEST_F (ApplicationProcess, CloseButtonAsSoonAsTheWindowShowsQuitsAndWritesTheWindowState)
{
    const XServerConnection x;
    ASSERT_TRUE (x.isOpen());

    RunningApplication app (home, output ("app.log"));
    const auto window = firstWindow (x, app);
    ASSERT_TRUE (window.has_value());

    ASSERT_TRUE (x.requestClose (*window));
    ASSERT_EQ (app.waitForExit (20000), 0) << output ("app.log").loadFileAsString();
    EXPECT_TRUE (storedTree().getChildWithName ("VIEWSTATE")["window"].toString().isNotEmpty());
}

TEST_F (ApplicationProcess, CtrlCAsSoonAsTheWindowShowsQuitsAndWritesTheWindowState)
{
    const XServerConnection x;
    ASSERT_TRUE (x.isOpen());

    RunningApplication app (home, output ("app.log"));
    ASSERT_TRUE (firstWindow (x, app).has_value());

    app.interrupt();
    ASSERT_EQ (app.waitForExit (20000), 0) << output ("app.log").loadFileAsString();
    EXPECT_TRUE (storedTree().getChildWithName ("VIEWSTATE")["window"].toString().isNotEmpty());
}

// Pressed as a user does, with xdotool, at the places the window shows them at
// its 800 x 640. The close button and Ctrl-C while the dialog is open are held
// off, not forgotten: the application quits once the dialog has closed.
TEST_F (ApplicationProcess, ThePortDialogHoldsOffQuittingUntilItIsClosed)
{
    ASSERT_TRUE (isInstalled ("xdotool"));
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

    // Escape ends the dialog as "Cancel" does; then the quit asked for before goes ahead.
    ASSERT_TRUE (run ("xdotool key Escape"));
    EXPECT_EQ (app.waitForExit (20000), 0) << output ("app.log").loadFileAsString();
    EXPECT_TRUE (storedTree().getChildWithName ("VIEWSTATE")["window"].toString().isNotEmpty());
}

// Without a display (no DISPLAY, as over ssh, or one that nobody serves) the
// application says so in one line and ends at once with status 1, before it
// touches anything: the saved-state file stays as it was, byte for byte (even
// one that a normal start would move aside), and the single-instance lock is
// free again for the next start.
TEST_F (ApplicationProcess, WithoutADisplayItSaysSoAndEndsLeavingTheSavedStateAlone)
{
    struct Case
    {
        const char* description;
        RunningApplication::Display display;
        const char* line; // what the line on standard error says
    };

    const Case cases[] = {
        { "DISPLAY unset",
          RunningApplication::Display::unset(),
          "Quorvel One Console cannot show its window: DISPLAY is not set" },
        { "a display nobody serves",
          RunningApplication::Display::named ("unix:65535"),
          "Quorvel One Console cannot show its window: the X display \"unix:65535\" cannot be opened" },
    };

    // Of a schema this version refuses: a start that got as far as reading it
    // would move it aside.
    const juce::String stored (
        "<?xml version=\"1.0\"?>\n<QUORVEL schemaVersion=\"999\"><VIEWSTATE window=\"x\"/></QUORVEL>");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        ASSERT_TRUE (savedState().getParentDirectory().createDirectory());
        ASSERT_TRUE (savedState().replaceWithText (stored));
        juce::MemoryBlock before;
        ASSERT_TRUE (savedState().loadFileAsData (before));
        const auto modified = savedState().getLastModificationTime();

        RunningApplication app (home, output ("app.log"), QUORVEL_APP_PATH, c.display);
        ASSERT_EQ (app.waitForExit (20000), 1);

        juce::StringArray lines;
        lines.addLines (output ("app.log").loadFileAsString());
        lines.removeEmptyStrings();
        lines.removeString (juce::SystemStats::getJUCEVersion()); // the framework's own line, in a debug build
        ASSERT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
        EXPECT_TRUE (lines[0].startsWith (c.line)) << lines[0];

        juce::MemoryBlock after;
        EXPECT_TRUE (savedState().loadFileAsData (after));
        EXPECT_EQ (after, before);
        EXPECT_EQ (savedState().getLastModificationTime(), modified);
        EXPECT_EQ (savedState().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }

    // The lock went with the process: the next start on a display comes up
    // (and moves the refused file aside, to write its own).
    RunningApplication next (home, output ("next.log"));
    ASSERT_TRUE (waitFor ([&] { return (int) storedTree()["schemaVersion"] == 256; }))
        << output ("next.log").loadFileAsString();
    next.interrupt();
    EXPECT_EQ (next.waitForExit (20000), 0);
}
