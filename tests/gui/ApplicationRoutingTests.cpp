// The application object as the hub: what the device controller hands it goes
// to the window, what the window asks for goes to the controller, the port
// dialog and the transfer jobs. Started inside the test program on the
// in-memory ports with the simulated controller, its saved state in a
// temporary home folder.

#include "device/Midi.h"
#include "doubles/InMemoryMidiPorts.h"
#include "doubles/UsbBus.h"
#include "shell/FileChoice.h"
#include "shell/MainWindow.h"
#include "shell/QuorvelOne.h"
#include "shell/Tabs.h"
#include "sim/SimulatedController.h"
#include "support/Children.h"
#include "support/MessageLoop.h"
#include "support/MouseDriver.h"
#include "support/PortDelivery.h"
#include "support/StderrCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace
{
// Searches depth first, `root` itself before its children and the children in their stored order,
// and returns the first match or nullptr. For button kinds `text` is compared with the button's
// text, for every other kind with the component's name; an empty `text` matches any component of
// that kind.
template <typename Kind>
Kind* findComponent (juce::Component& root, const juce::String& text = {})
{
    if (auto* kind = dynamic_cast<Kind*> (&root))
    {
        // Being `if constexpr`, this branch is only compiled for kinds derived from
        // `juce::Button`, so `getButtonText` is never asked of a kind that lacks it.
        if constexpr (std::is_base_of_v<juce::Button, Kind>)
        {
            if (text.isEmpty() || kind->getButtonText() == text)
                return kind;
        }
        else if (text.isEmpty() || kind->getName() == text)
        {
            return kind;
        }
    }

    // The first hit in child order wins, so when two buttons carry the same text the one met
    // earlier in the tree is returned.
    for (auto* child : root.getChildren())
        if (auto* found = findComponent<Kind> (*child, text))
            return found;

    return nullptr;
}

// The top-level window of that kind (and title), if one is on the screen.
template <typename Kind>
Kind* findWindow (const juce::String& title = {})
{
    // Only the desktop's own components are scanned, so a dialog is found here while it is open
    // and no longer once it has been taken off the desktop.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* window = dynamic_cast<Kind*> (juce::Desktop::getInstance().getComponent (i)))
            if (title.isEmpty() || window->getName() == title)
                return window;

    return nullptr;
}

// The port dialog is known by its title alone; the tests poll this for nullptr to see that the
// dialog has closed.
juce::DialogWindow* portDialog() { return findWindow<juce::DialogWindow> ("Port Configuration"); }

// A quit counts as asked for once a stop message has gone to the message manager.
bool quitWasAskedFor() { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }

// Each test gets a new temporary home folder, in-memory ports and a plugged-in simulated
// controller; the application is built but not started until `start()` or `initialise` is called.
class ApplicationRouting : public ::testing::Test
{
protected:
    // `HOME` is redirected and `XDG_CONFIG_HOME` removed so that the saved-state file resolves
    // under the temporary folder, as the life-cycle fixture's path check shows.
    void SetUp() override
    {
        ASSERT_TRUE (home.createDirectory());
        previousHome = std::getenv ("HOME");
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
        // Clears USB bus state left by earlier tests, such as the transfers the firmware test
        // counts.
        UsbBus::reset();
        // Plugged in before `start()`, so the first supervision check already finds the
        // controller.
        controller.plug();
    }

    void TearDown() override
    {
        // `shutdown` runs only for an application that was initialised; tests that call
        // `initialise` themselves set `started` by hand.
        if (started)
            app.shutdown();

        // `HOME` is restored before the folder, and the saved state inside it, is deleted.
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    // An `ASSERT` here returns only from `start()`, not from the test that called it; a test that
    // goes on after a failed start reports further failures.
    void start()
    {
        app.initialise ({});
        started = true;
        // Startup counts as done once six ports are open; the controller's answers are then
        // delivered and whatever they post is run.
        ASSERT_TRUE (MessageLoop::runUntil ([this] { return ports.getNumOpenPorts() == 6; }));
        ASSERT_TRUE (deliverAndRunPosted (ports, 3));
    }

    // The parent folder is created first, so the file can be written before the application has
    // ever made it.
    static void writeSavedState (const juce::String& xml)
    {
        ASSERT_TRUE (QuorvelOne::getSavestateFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (QuorvelOne::getSavestateFile().replaceWithText (xml));
    }

    // Reads the file on disk rather than the application's memory, so it shows what has really
    // been written; it returns an invalid tree when the file is missing or holds no parseable XML.
    static juce::ValueTree savedDevice()
    {
        if (auto xml = juce::parseXML (QuorvelOne::getSavestateFile()))
            return juce::ValueTree::fromXml (*xml).getChildWithName ("DEVICE");

        return {};
    }

    static MainWindow& mainWindow()
    {
        auto* window = findWindow<MainWindow>();
        EXPECT_NE (window, nullptr);
        return *window;
    }

    // A page of the main window, shown or not.
    static juce::Component* page (int tabIndex)
    {
        // Tab contents exist whether or not their tab is the current one, so any page can be
        // checked without switching tabs.
        return findComponent<Tabs> (mainWindow())->getTabContentComponent (tabIndex);
    }

    // The log page's lines as "Copy to clipboard" gives them, after selecting all.
    static juce::String copiedLogLines()
    {
        // Every row is selected first so that the copy takes in every line; the result is read
        // back from the system clipboard, which the copy fills.
        auto* logView = dynamic_cast<LogView*> (page (Tabs::tabIndexLogs));
        auto* table = childOf<juce::TableListBox> (*logView);
        table->selectRangeOfRows (0, table->getNumRows());
        logView->copyButtonClicked();
        return juce::SystemClipboard::getTextFromClipboard();
    }

    static int midiRows()
    {
        auto* midiView = dynamic_cast<MidiView*> (page (Tabs::tabIndexMidi));
        // Counts the rows of the table's model, not the rows that happen to be visible.
        return childOf<juce::TableListBox> (*midiView)->getModel()->getNumRows();
    }

    // The last message the application sent on the controller's control port,
    // as two hexadecimal digits a byte.
    juce::String lastControlSend() const
    {
        // Looks only at the chunks sent to the controller's control port and returns an empty
        // string when nothing has been sent there. With a group size of 1, `toHexString` puts a
        // space between bytes.
        const auto chunks = ports.getSentChunks (controller.getControlIdentifier());
        return chunks.empty() ? juce::String()
                              : juce::String::toHexString (chunks.back().data(), (int) chunks.back().size(), 1);
    }

    // Runs `scenario` in a test process of its own, where it may end in a quit:
    // once asked to quit, the message loop of the whole test program stops for
    // good, so such a test must not share its process with the tests after it.
    // The scenario's own expectations are checked there; the process ends with
    // status 0 only when all of them held.
    static void expectInAProcessOfItsOwn (const std::function<void()>& scenario)
    {
        // In the threadsafe style the child re-runs the test program for this one test, fixture
        // included, instead of only forking the running process.
        GTEST_FLAG_SET (death_test_style, "threadsafe");
        // `std::_Exit` skips destructors and exit handlers, so the child never runs the
        // application's shutdown or `TearDown`. `stderr` is flushed first so its output reaches
        // the parent, and the empty pattern accepts any `stderr` text.
        EXPECT_EXIT (
            {
                scenario();
                std::fflush (stderr);
                std::_Exit (::testing::Test::HasFailure() ? 1 : 0);
            },
            ::testing::ExitedWithCode (0),
            "");
    }

    // `createTempFile` only picks an unused name; `SetUp` creates the folder.
    juce::File home = juce::File::createTempFile ("home");
    juce::String previousHome;
    InMemoryMidiPorts ports;
    // Declared before the controller and the application, so it is destroyed after both and port
    // access stays routed to the in-memory ports while they shut down.
    MidiPortAccess::ScopedUse use{ ports };
    SimulatedController controller{ ports };
    QuorvelOne app;
    bool started = false;
};
} // namespace

TEST (ApplicationLines, LogAndMonitorLinesAreTheTimeStampABlankAndTheRest)
{
    // Each line is the time stamp, one blank, then the text. An empty text leaves the blank at the
    // end, and 4294967295, the largest 32-bit unsigned value, is printed whole. A monitor line
    // puts the port text and a comma in front of the message description.
    const auto noteOn = juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100);

    EXPECT_EQ (QuorvelOne::makeLogLine (1234, "boot: ready"), "1234 boot: ready");
    EXPECT_EQ (QuorvelOne::makeLogLine (1234, ""), "1234 ");
    EXPECT_EQ (QuorvelOne::makeLogLine (4294967295u, "last"), "4294967295 last");
    EXPECT_EQ (QuorvelOne::makeMonitorLine (0, "2", noteOn), "0 2," + Midi::getMidiMessageDescription (noteOn));
}

TEST_F (ApplicationRouting, SystemCallsReachTheLogPageAsLogLines)
{
    start();
    // Called through the delegate interface, the way the device controller reaches the
    // application.
    DeviceController::Delegate& fromDevice = app;

    fromDevice.deviceControllerDidReceiveSystemCall (1234, "boot: firmware ready");
    fromDevice.deviceControllerDidReceiveSystemCall (1234, "");
    // The lines reach the log page through posted messages, so these are run before the page is
    // read.
    MessageLoop::runPosted();

    // The empty system call still makes a line of its own, the time stamp followed by a blank.
    EXPECT_EQ (copiedLogLines(), "```\n1234 boot: firmware ready\n1234 \n```\n");
}

TEST_F (ApplicationRouting, MonitorMessagesFromTheControllerReachTheMidiPage)
{
    start();
    ASSERT_EQ (midiRows(), 0);

    controller.sendNoteOn (2, 1, 60, 100);
    controller.sendController (1, 5, 7, 99);
    // Delivery hands the controller's two messages to the application; the posted work that
    // reaches the MIDI page runs in the same call.
    ASSERT_TRUE (deliverAndRunPosted (ports));

    EXPECT_EQ (midiRows(), 2);
}

TEST_F (ApplicationRouting, SnapshotRequestsReachTheControllersPortAsBytes)
{
    start();
    MainComponent::Delegate& fromWindow = app;

    struct Case
    {
        const char* what;
        std::function<void()> request;
        const char* bytes;
    };

    // The expected bytes are written in upper case for reading. The last two cases show that 256
    // gives the same last data byte as 0, and -1 is sent as FF.
    const Case cases[] = {
        { "swap (3, 5, 3, -1)",
          [&] { fromWindow.mainComponentDidSwapSnapshotSlots (3, 5, 3, -1); },
          "F0 00 21 45 06 06 03 05 03 FF F7" },
        { "bank switch 11", [&] { fromWindow.mainComponentDidSwitchSnapshotBank (11); }, "F0 00 21 45 7E 04 0B F7" },
        { "bank switch 256", [&] { fromWindow.mainComponentDidSwitchSnapshotBank (256); }, "F0 00 21 45 7E 04 00 F7" },
        { "remove (2, 35)", [&] { fromWindow.mainComponentDidDeleteSnapshot (2, 35); }, "F0 00 21 45 05 06 02 23 F7" },
        { "save (1, 4, {})",
          [&] { fromWindow.mainComponentDidSaveSnapshot (1, 4, "{}"); },
          "F0 00 21 45 04 06 01 04 7B 7D F7" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.request();
        // Only the last send is compared, so each request is checked against exactly the message
        // it caused.
        EXPECT_EQ (lastControlSend(), juce::String (c.bytes).toLowerCase());
    }
}

TEST_F (ApplicationRouting, UseAutodiscoveryRemovesTheStoredPortsAndWritesTheSavedStateAtOnce)
{
    // Stored ports that name other ports, under an accepted schema version, so that they are taken
    // at startup and can be seen to go.
    writeSavedState ("<QUORVEL schemaVersion=\"256\"><VIEWSTATE/><DEVICE><PORTS>"
                     "<INPUT type=\"0\" name=\"Other In\" identifier=\"90-0\"/>"
                     "<OUTPUT type=\"0\" name=\"Other Out\" identifier=\"90-0\"/>"
                     "</PORTS></DEVICE></QUORVEL>");
    // Started with `initialise` rather than `start()`, so nothing waits for the controller's six
    // ports to open.
    app.initialise ({});
    started = true;
    ASSERT_TRUE (savedDevice().getChildWithName ("PORTS").isValid());

    MainComponent::Delegate& fromWindow = app;
    fromWindow.mainComponentDidRequestConnectionConfiguration();
    ASSERT_NE (portDialog(), nullptr);

    auto* autodiscovery = findComponent<juce::TextButton> (*portDialog(), "Use Autodiscovery");
    ASSERT_NE (autodiscovery, nullptr);
    autodiscovery->triggerClick();

    // No turn of the three-second timer in between: written by the commit itself.
    ASSERT_TRUE (MessageLoop::runUntil ([] { return portDialog() == nullptr; }, 1000));
    // Only the `PORTS` child goes; the `DEVICE` node stays in the file.
    EXPECT_FALSE (savedDevice().getChildWithName ("PORTS").isValid());
    EXPECT_TRUE (savedDevice().isValid());
}

// The close button and Ctrl-C while the port dialog is open are held off, not
// forgotten: the application quits once the dialog has closed.
TEST_F (ApplicationRouting, ThePortDialogHoldsOffTheCloseButtonAndCtrlCUntilItHasClosed)
{
    expectInAProcessOfItsOwn (
        [this]
        {
            start();
            MainComponent::Delegate& fromWindow = app;
            fromWindow.mainComponentDidRequestConnectionConfiguration();
            ASSERT_NE (portDialog(), nullptr);

            // Both the close button and `SIGINT` arrive while the dialog is open; `raise` returns
            // 0 when the signal was sent.
            mainWindow().closeButtonPressed();
            ASSERT_EQ (raise (SIGINT), 0);
            // Gives any quit the chance to go through before the check that none did.
            MessageLoop::run (200);

            EXPECT_FALSE (quitWasAskedFor());
            ASSERT_NE (portDialog(), nullptr);

            // Cancelling closes the dialog, and only then is the held-off quit expected.
            findComponent<juce::TextButton> (*portDialog(), "Cancel")->triggerClick();
            EXPECT_TRUE (MessageLoop::runUntil ([] { return quitWasAskedFor(); }, 5000));
        });
}

TEST_F (ApplicationRouting, ThePortDialogClosedWithoutAQuitAskedForLeavesTheApplicationRunning)
{
    start();
    MainComponent::Delegate& fromWindow = app;
    fromWindow.mainComponentDidRequestConnectionConfiguration();
    ASSERT_NE (portDialog(), nullptr);

    findComponent<juce::TextButton> (*portDialog(), "Cancel")->triggerClick();
    EXPECT_TRUE (MessageLoop::runUntil ([] { return portDialog() == nullptr; }));
    // Runs the loop on after the dialog has gone, so that a deferred quit would have shown by the
    // check.
    MessageLoop::run (200);
    EXPECT_FALSE (quitWasAskedFor());
}

TEST_F (ApplicationRouting, TheCloseButtonAndCtrlCDuringAFirmwareUpdateQuitOnceTheFlashHasEnded)
{
    expectInAProcessOfItsOwn (
        [this]
        {
            start();
            UsbBus::plugBootloader();
            UsbBus::setDefaultReply (UsbBus::Reply::accept (20));

            const auto image = home.getChildFile ("image.img");
            // The image is 21760 bytes of 0x5A; 21 successful transfers are expected for it below.
            juce::MemoryBlock bytes (20 * 1088);
            bytes.fillWith (0x5A);
            ASSERT_TRUE (image.replaceWithData (bytes.getData(), bytes.getSize()));

            std::optional<bool> quitDuringTheJob;
            // This callback runs only if the message loop turns while the update request is being
            // handled. If it never runs, `quitDuringTheJob` stays empty and the check against
            // `false` fails too. The inner `callAsync` reads the quit state only after the close
            // and the signal have been handled.
            juce::MessageManager::callAsync (
                [&]
                {
                    mainWindow().closeButtonPressed();
                    raise (SIGINT);
                    juce::MessageManager::callAsync ([&] { quitDuringTheJob = quitWasAskedFor(); });
                });

            MainComponent::Delegate& fromWindow = app;
            // The checks that follow assume this call returns only once the flash has ended.
            fromWindow.mainComponentDidRequestFirmwareUpdate (image);

            EXPECT_EQ (quitDuringTheJob, std::optional<bool> (false));

            // The whole image went out, then the reboot report; then the quit.
            int written = 0;
            for (const auto& transfer : UsbBus::transfers())
                written += transfer.result >= 0 ? 1 : 0;
            EXPECT_EQ (written, 21);
            EXPECT_TRUE (quitWasAskedFor());
        });
}

// A quit asked for while a file chooser is open ("Update...", "Load preset",
// "Save log") waits until the chooser has closed, then goes ahead; a transfer
// job the chooser was for does not start, a log is still saved.
struct FileChooserCase
{
    const char* button;
    int tab;
    const char* chooserTitle;
};

// Runs the fixture once for each chooser case listed below.
class QuitWhileAFileChooserIsOpen : public ApplicationRouting, public ::testing::WithParamInterface<FileChooserCase>
{
};

TEST_P (QuitWhileAFileChooserIsOpen, WaitsUntilTheChooserHasClosed)
{
    expectInAProcessOfItsOwn (
        [this]
        {
            start();
            // Switching tabs puts the case's button on the visible page; the switch is let settle
            // before the click.
            findComponent<Tabs> (mainWindow())->setCurrentTabIndex (GetParam().tab);
            ASSERT_TRUE (MessageLoop::runPosted());

            const auto chosen = home.getChildFile ("chosen.file");
            ASSERT_TRUE (chosen.replaceWithText ("{\"name\":\"Chosen\"}"));
            juce::StringArray asked;
            std::optional<bool> quitWhileOpen;

            // For its lifetime the answer stands in for every file chooser. It records the title,
            // asks for a quit both ways while the chooser counts as open, notes whether the quit
            // went through, then picks `chosen`.
            const FileChoice::ScopedAnswer answer (
                [&] (const FileChoice::Request& request)
                {
                    asked.add (request.title);
                    mainWindow().closeButtonPressed();
                    raise (SIGINT);
                    MessageLoop::run (200);
                    quitWhileOpen = quitWasAskedFor();
                    return std::optional<juce::File> (chosen);
                });

            // Clearing the log means only traffic caused by the click is checked below.
            ports.clearLog();
            auto* button = findComponent<juce::TextButton> (mainWindow(), GetParam().button);
            ASSERT_NE (button, nullptr);
            // Clicked with mouse events on the window's content, not `triggerClick`.
            MouseDriver mouse (*mainWindow().getContentComponent());
            mouse.click (*button);
            // The wait's result is not asserted; the checks below report what happened.
            MessageLoop::runUntil ([&] { return quitWasAskedFor(); }, 5000);

            // Exactly one chooser was opened, and it was the case's own.
            EXPECT_EQ (asked, juce::StringArray (GetParam().chooserTitle));
            EXPECT_EQ (quitWhileOpen, std::optional<bool> (false));
            EXPECT_TRUE (quitWasAskedFor());
            // Nothing for a job went to the controller.
            EXPECT_TRUE (ports.getLog().isEmpty()) << ports.getLog().joinIntoString ("\n");
        });
}

INSTANTIATE_TEST_SUITE_P (
    Choosers,
    QuitWhileAFileChooserIsOpen,
    ::testing::Values (FileChooserCase{ "Update...", Tabs::tabIndexLogs, "Select firmware to upload..." },
                       FileChooserCase{ "Load preset", Tabs::tabIndexPreset, "Select preset to load..." },
                       FileChooserCase{ "Save log", Tabs::tabIndexLogs, "Save Log messages as..." }),
    [] (const auto& info)
    {
        // Test names keep only the letters of the button text: "Update..." gives Update, "Load
        // preset" gives Loadpreset, "Save log" gives Savelog.
        return juce::String (info.param.button)
            .retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
            .toStdString();
    });

TEST_F (ApplicationRouting, ThePresetFileIsReadAndSentOnTheMessageThread)
{
    start();
    const auto preset = home.getChildFile ("small.qpr");
    ASSERT_TRUE (preset.replaceWithText ("{\"name\":\"Small\"}"));

    // Atomic counters, because the observer may be called on whichever thread sends.
    std::atomic<int> sends{ 0 }, sendsOnTheMessageThread{ 0 };
    const auto observer = ports.addSendObserver (
        [&] (const juce::String&, const juce::uint8* bytes, int numBytes)
        {
            if (numBytes > 5 && bytes[4] == 0x01 && bytes[5] == 0x01) // the upload
            {
                ++sends;
                if (juce::MessageManager::existsAndIsCurrentThread())
                    ++sendsOnTheMessageThread;
            }
        });

    MainComponent::Delegate& fromWindow = app;
    fromWindow.mainComponentDidRequestPresetUpload (preset);
    // Removed before the counters it captures by reference go out of scope.
    ports.removeSendObserver (observer);

    EXPECT_EQ (sends.load(), 1);
    EXPECT_EQ (sendsOnTheMessageThread.load(), 1);
    // The simulated controller got the preset's JSON unchanged.
    EXPECT_EQ (controller.protocol().presetJson, "{\"name\":\"Small\"}");
}

TEST_F (ApplicationRouting, RequestsWithoutAFileNameStartNoJob)
{
    start();
    MainComponent::Delegate& fromWindow = app;
    ports.clearLog();
    StderrCapture traces;

    // Each request is given an empty file.
    fromWindow.mainComponentDidRequestPresetUpload (juce::File());
    fromWindow.mainComponentDidRequestFirmwareUpdate (juce::File());

    juce::StringArray lines;
    lines.addLines (traces.text());
    // Exactly one "File not specified" line for each of the two requests.
    EXPECT_EQ (std::count (lines.begin(), lines.end(), "File not specified"), 2);
    EXPECT_TRUE (ports.getLog().isEmpty()); // no upload, no request for update mode
    // No USB traffic either, so the firmware request never reached the bus.
    EXPECT_TRUE (UsbBus::transfers().empty());
}
