// The application object started and stopped inside the test program, with its
// saved-state folder redirected to a temporary home folder.

#include "doubles/InMemoryMidiPorts.h"
#include "doubles/UsbBus.h"
#include "shell/Helpers.h"
#include "shell/MainComponent.h"
#include "shell/MainWindow.h"
#include "shell/QuorvelOne.h"
#include "sim/SimulatedController.h"
#include "support/MessageLoop.h"
#include "support/PortDelivery.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// The test program's own rename() and remove(): the framework's file moves are
// compiled into this program, so they come here. A test can make the move of the
// saved-state file aside fail, as it would in a read-only folder (the framework
// tries a rename, then a copy and a removal of the original).
static std::atomic<bool> failMovesOfTheSavedState{ false };

// Only paths ending in the saved-state file's name fail, and only while the flag is set; every
// other file moves as usual.
static bool isTheSavedStateFile (const char* path)
{
    return failMovesOfTheSavedState && juce::String (path).endsWith ("QuorvelOneConsole.savedstate");
}

// Other paths go straight to the kernel; `renameat2` with flags 0 acts as a plain rename and does
// not call back into this function.
extern "C" int rename (const char* from, const char* to)
{
    if (isTheSavedStateFile (from))
    {
        errno = EACCES;
        return -1;
    }

    // `syscall` gives -1 with `errno` set on failure, which matches what `rename` returns.
    return (int) syscall (SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0);
}

extern "C" int remove (const char* path)
{
    if (isTheSavedStateFile (path))
    {
        errno = EACCES;
        return -1;
    }

    if (syscall (SYS_unlinkat, AT_FDCWD, path, 0) == 0)
        return 0;

    // An unlink of a directory fails with `EISDIR`, and the retry with `AT_REMOVEDIR` removes it
    // instead, the way `remove` removes empty directories.
    return errno == EISDIR ? (int) syscall (SYS_unlinkat, AT_FDCWD, path, AT_REMOVEDIR) : -1;
}

namespace
{
// Each test starts and stops its own application, while the saved-state folder lives under a
// temporary home folder.
class ApplicationLifeCycle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (home.createDirectory());
        previousHome = std::getenv ("HOME");
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
        // Stops the test at once if the saved state would not land under the temporary home
        // folder.
        ASSERT_EQ (QuorvelOne::getSavestateFile().getFullPathName(),
                   home.getFullPathName() + "/.config/quorvelone/QuorvelOneConsole.savedstate");
    }

    void TearDown() override
    {
        // Reset here as well, so a test that fails while the moves are failing does not pass that
        // on to the next test.
        failMovesOfTheSavedState = false;
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    static juce::File savedState() { return QuorvelOne::getSavestateFile(); }
    static juce::File folder() { return savedState().getParentDirectory(); }

    static void writeSavedState (const juce::String& xml)
    {
        ASSERT_TRUE (folder().createDirectory());
        ASSERT_TRUE (savedState().replaceWithText (xml));
    }

    static void writeSavedState (const juce::MemoryBlock& bytes)
    {
        ASSERT_TRUE (folder().createDirectory());
        ASSERT_TRUE (savedState().replaceWithData (bytes.getData(), bytes.getSize()));
    }

    static juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (file.loadFileAsData (bytes));
        return bytes;
    }

    // A numbered sibling next to the saved state; for example, 2 gives
    // "QuorvelOneConsole(2).savedstate".
    static juce::File storedSibling (int number)
    {
        return folder().getChildFile ("QuorvelOneConsole(" + juce::String (number) + ").savedstate");
    }

    static juce::String storedFile (int number)
    {
        return folder().getChildFile ("QuorvelOneConsole(" + juce::String (number) + ").savedstate").loadFileAsString();
    }

    // Runs the whole life cycle, then reads back the file as shutdown left it.
    static juce::ValueTree startAndStop()
    {
        QuorvelOne app;
        app.initialise ({});
        app.shutdown();
        return Helpers::loadValueTree (savedState());
    }

    juce::File home = juce::File::createTempFile ("home");
    juce::String previousHome;
};

// A saved state that a run of 0xFF bytes has cut short inside its port choice:
// no UTF-8 text, so no XML (the framework's reader would read past its end),
// and no tree in the compact stream form either.
juce::MemoryBlock damagedSavedState()
{
    // The XML opening is followed by nine 0xFF bytes.
    const juce::String start ("<QUORVEL schemaVersion=\"256\"><DEVICE><PORTS>");
    juce::MemoryBlock bytes (start.toRawUTF8(), (size_t) start.getNumBytesAsUTF8());
    bytes.append ("\xff\xff\xff\xff\xff\xff\xff\xff\xff", 9);
    return bytes;
}

// Besides the port, the device node carries three properties, and the window is given as 810 by
// 650.
juce::String storedWithPorts (const char* schemaVersion)
{
    return juce::String ("<QUORVEL schemaVersion=\"") + schemaVersion
        + "\" editorVersion=\"1\"><VIEWSTATE window=\"100 120 810 650\"/>"
          "<DEVICE modelId=\"Quorvel One\" connectionStatus=\"2\" serialNumber=\"S1\">"
          "<PORTS><INPUT type=\"0\" name=\"c\" identifier=\"20-2\"/></PORTS></DEVICE></QUORVEL>";
}
} // namespace

TEST_F (ApplicationLifeCycle, FirstStartWritesAFreshStampedTree)
{
    const auto tree = startAndStop();

    ASSERT_TRUE (tree.hasType ("QUORVEL"));
    EXPECT_EQ ((int) tree["schemaVersion"], 256);
    EXPECT_EQ ((int) tree["editorVersion"], 65536);
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_TRUE (tree.getChild (0).hasType ("VIEWSTATE"));
    EXPECT_TRUE (tree.getChild (1).hasType ("DEVICE"));
    // The fresh `DEVICE` node has no properties, and the window ends in 800 640, the size the
    // content gets at startup.
    EXPECT_EQ (tree.getChild (1).getNumProperties(), 0);
    EXPECT_TRUE (tree.getChild (0)["window"].toString().endsWith ("800 640"));
}

TEST_F (ApplicationLifeCycle, RunTimeDevicePropertiesAreDroppedAndPortsKept)
{
    writeSavedState (storedWithPorts ("256"));

    const auto tree = startAndStop();
    const auto device = tree.getChildWithName ("DEVICE");

    // The device's properties are gone at the next save, while the port choice and the window
    // stay.
    EXPECT_EQ (device.getNumProperties(), 0);
    EXPECT_TRUE (device.getChildWithName ("PORTS").isValid());
    EXPECT_EQ ((int) tree["editorVersion"], 65536);
    EXPECT_EQ (tree.getChildWithName ("VIEWSTATE")["window"].toString(), "100 120 810 650");
}

TEST_F (ApplicationLifeCycle, SchemaVersionDecidesWhetherTheFileIsTaken)
{
    struct Case
    {
        const char* schemaVersion;
        bool accepted;
    };

    // The cases pin down which versions are taken; the text "abc" is refused with the rest.
    const Case cases[] = { { "256", true },  { "1", true },     { "259", true }, { "1024", true }, { "1283", true },
                           { "260", false }, { "1023", false }, { "0", false },  { "-1", false },  { "abc", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.schemaVersion);
        // Cleared between cases, so that each refused file lands in sibling 2 again.
        folder().deleteRecursively();
        writeSavedState (storedWithPorts (c.schemaVersion));

        const auto tree = startAndStop();
        const auto keptPorts = tree.getChildWithName ("DEVICE").getChildWithName ("PORTS").isValid();

        EXPECT_EQ (keptPorts, c.accepted);
        // A refused file is moved to sibling 2; an accepted one leaves no sibling.
        EXPECT_EQ (storedFile (2).isNotEmpty(), ! c.accepted);
        EXPECT_EQ ((int) tree["schemaVersion"], 256);
    }
}

TEST_F (ApplicationLifeCycle, AbsentSchemaVersionIsRefused)
{
    writeSavedState ("<QUORVEL><DEVICE><PORTS/></DEVICE></QUORVEL>");
    StderrCapture traces;

    const auto tree = startAndStop();

    EXPECT_FALSE (tree.getChildWithName ("DEVICE").getChildWithName ("PORTS").isValid());
    // The refused file is moved byte for byte, and the trace names where it went.
    EXPECT_EQ (storedFile (2), "<QUORVEL><DEVICE><PORTS/></DEVICE></QUORVEL>");
    EXPECT_TRUE (traces.text().contains ("Created savedstate file backup to " + folder().getFullPathName()
                                         + "/QuorvelOneConsole(2).savedstate"));
}

TEST_F (ApplicationLifeCycle, RefusedFilesGoToSuccessiveNumberedSiblings)
{
    writeSavedState (storedWithPorts ("300"));
    startAndStop();
    writeSavedState (storedWithPorts ("301"));
    // The second refusal goes to sibling 3, since sibling 2 is already taken.
    startAndStop();

    EXPECT_TRUE (storedFile (2).contains ("schemaVersion=\"300\""));
    EXPECT_TRUE (storedFile (3).contains ("schemaVersion=\"301\""));
}

TEST_F (ApplicationLifeCycle, AnyRootTypeWithAnAcceptedVersionIsTaken)
{
    writeSavedState ("<OTHER schemaVersion=\"256\"/>");
    // The root's type is not checked; only the version decides.
    EXPECT_TRUE (startAndStop().hasType ("OTHER"));
}

TEST_F (ApplicationLifeCycle, CompactStreamFormIsReadAndWrittenBackAsXml)
{
    juce::ValueTree stored ("QUORVEL");
    stored.setProperty ("schemaVersion", 256, nullptr);
    stored.appendChild (juce::ValueTree ("DEVICE").getOrCreateChildWithName ("PORTS", nullptr).getParent(), nullptr);
    ASSERT_TRUE (folder().createDirectory());
    // Stored with `false` as the last argument; afterwards the file must start with an XML
    // declaration.
    ASSERT_TRUE (Helpers::saveValueTree (stored, savedState(), false));

    const auto tree = startAndStop();

    EXPECT_TRUE (savedState().loadFileAsString().startsWith ("<?xml"));
    EXPECT_TRUE (tree.getChildWithName ("DEVICE").getChildWithName ("PORTS").isValid());
}

TEST_F (ApplicationLifeCycle, FileThatHoldsNoReadableTreeIsMovedAsideUnchanged)
{
    const auto damaged = damagedSavedState();
    writeSavedState (damaged);
    StderrCapture traces;

    const auto tree = startAndStop();

    // The damaged bytes are moved aside unchanged, and a fresh tree with no ports takes their
    // place.
    EXPECT_EQ (bytesOf (storedSibling (2)), damaged);
    EXPECT_TRUE (traces.text().contains ("Created savedstate file backup to " + storedSibling (2).getFullPathName()));
    EXPECT_EQ ((int) tree["schemaVersion"], 256); // a fresh tree, saved in its place
    EXPECT_FALSE (tree.getChildWithName ("DEVICE").getChildWithName ("PORTS").isValid());
}

TEST_F (ApplicationLifeCycle, RefusedFileThatCannotBeMovedIsNeverOverwritten)
{
    struct Case
    {
        const char* label;
        juce::MemoryBlock stored;
    };

    const auto otherSchema = storedWithPorts ("999");
    const Case cases[] = { { "another schema", juce::MemoryBlock (otherSchema.toRawUTF8(), otherSchema.length()) },
                           { "no readable tree", damagedSavedState() } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        folder().deleteRecursively();
        writeSavedState (c.stored);
        // From here on every rename and removal of the saved state fails, so it cannot be moved
        // aside.
        failMovesOfTheSavedState = true;
        StderrCapture traces;

        {
            QuorvelOne app;
            app.initialise ({});
            // Runs long enough for one periodic save, so the test also covers a save made after
            // the failed backup.
            MessageLoop::run (3500); // one periodic save
            app.shutdown();
        }

        failMovesOfTheSavedState = false;
        // The file still holds exactly the bytes it started with.
        EXPECT_EQ (bytesOf (savedState()), c.stored);
        // The first and last positions are equal only when the error appears at most once; with
        // the check below, it appears exactly once.
        EXPECT_EQ (traces.text().indexOf ("ERROR: failed to backup savedstate file"),
                   traces.text().lastIndexOf ("ERROR: failed to backup savedstate file"));
        EXPECT_TRUE (traces.text().contains ("ERROR: failed to backup savedstate file"));
        EXPECT_FALSE (traces.text().contains ("ERROR: Failed to save state"));
    }
}

TEST_F (ApplicationLifeCycle, EmptyFileStaysUntilTheFirstSaveFillsIt)
{
    writeSavedState (juce::String());
    StderrCapture traces;

    // Calls the restore step alone, without starting the application.
    const auto restored = QuorvelOne::restoreSavedState (savedState());

    // An empty file yields no tree and is not counted as a failed backup. It is neither moved nor
    // traced, and the first start later fills it.
    EXPECT_FALSE (restored.tree.isValid());
    EXPECT_FALSE (restored.backupFailed);
    EXPECT_TRUE (savedState().existsAsFile());
    EXPECT_EQ (savedState().getSize(), 0);
    EXPECT_FALSE (storedSibling (2).exists());
    EXPECT_TRUE (traces.text().isEmpty());

    EXPECT_EQ ((int) startAndStop()["schemaVersion"], 256);
}

TEST_F (ApplicationLifeCycle, ShutdownWithoutStartUpTouchesNothing)
{
    const auto stored = storedWithPorts ("256");
    writeSavedState (stored);

    {
        QuorvelOne app;
        // Without `initialise`, shutdown must leave the file as it was.
        app.shutdown(); // what the framework does after refusing a second launch
    }

    EXPECT_EQ (savedState().loadFileAsString(), stored);
}

TEST_F (ApplicationLifeCycle, AnswersTheFrameworksQuestions)
{
    QuorvelOne app;
    EXPECT_EQ (app.getApplicationName(), "Quorvel One Console");
    EXPECT_EQ (app.getApplicationVersion(), "1.0.0");
    EXPECT_FALSE (app.moreThanOneInstanceAllowed());
}

TEST_F (ApplicationLifeCycle, DeviceControllerSupervisesFromStartUpAndIsClosedAtShutdown)
{
    InMemoryMidiPorts ports;
    const MidiPortAccess::ScopedUse use (ports);
    SimulatedController controller (ports);
    controller.plug();
    UsbBus::reset();

    {
        QuorvelOne app;
        app.initialise ({});

        // The first once-a-second check opens the controller's ports and asks for its identity.
        EXPECT_TRUE (MessageLoop::runUntil ([&] { return controller.protocol().countRequests (0x02, 0x7F) == 1; }));
        // Its answers, and what they have the application ask in turn, handled.
        ASSERT_TRUE (deliverAndRunPosted (ports, 3));
        // Six ports are open once the answers have been handled.
        EXPECT_EQ (ports.getNumOpenPorts(), 6);

        app.shutdown();
        // Shutdown closes every one of them.
        EXPECT_EQ (ports.getNumOpenPorts(), 0);
    }

    const auto device = Helpers::loadValueTree (savedState()).getChildWithName ("DEVICE");
    // These run-time properties are in the file written at shutdown; the next start drops them
    // again.
    EXPECT_EQ (device["serialNumber"].toString(), "QO1-000042");
    EXPECT_EQ ((int) device["connectionStatus"], 2);
}

namespace
{
juce::Array<MainWindow*> mainWindows()
{
    juce::Array<MainWindow*> windows;

    // Collects every top-level window that is a `MainWindow`, so the tests can see how many there
    // are.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<MainWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            windows.add (window);

    return windows;
}
} // namespace

TEST_F (ApplicationLifeCycle, StartUpMakesTheMainComponentTheWindowsContentAndShutdownRemovesBoth)
{
    QuorvelOne app;
    app.initialise ({});

    const auto windows = mainWindows();
    ASSERT_EQ (windows.size(), 1);
    auto* window = windows[0];
    EXPECT_EQ (window->getName(), "Quorvel One Console");
    EXPECT_TRUE (window->isVisible());

    auto* content = dynamic_cast<MainComponent*> (window->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getWidth(), 800);
    EXPECT_EQ (content->getHeight(), 640);

    // It shows the device the application holds: reset at start, so not connected.
    ASSERT_TRUE (MessageLoop::runPosted());
    bool statusShown = false;

    // Only labels two levels below the content are searched.
    for (auto* panel : content->getChildren())
        for (auto* child : panel->getChildren())
            if (auto* text = dynamic_cast<juce::Label*> (child))
                statusShown = statusShown || text->getText() == "Not connected";

    EXPECT_TRUE (statusShown);

    app.shutdown();
    // Shutdown leaves no main window behind.
    EXPECT_TRUE (mainWindows().isEmpty());
}
