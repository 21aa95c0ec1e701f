// Runs inside the test machine: the built application itself, with its own
// main, on the guest's virtual display, against the simulated controller on
// real USB. Everything is checked from outside the process, as a user's
// session would see it: the saved-state file, the traces on standard error and
// pictures of the window, which go to the build's test-output folder
// ("application-*.png"). Tabs and buttons are pressed with xdotool.

#include "rig/SimulatedUsbController.h"
#include "rig/TestOutput.h"
#include "support/RunningApplication.h"
#include "support/XServerConnection.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <csignal>

namespace
{
using Mode = ControllerGadget::Mode;

constexpr const char* appTitle = "Quorvel One Console";

bool waitFor (const std::function<bool()>& condition, int timeoutMilliseconds = 30000)
{
    for (auto waited = 0; waited <= timeoutMilliseconds; waited += 100)
    {
        if (condition())
            return true;

        juce::Thread::sleep (100);
    }

    return false;
}

bool run (const juce::String& command)
{
    juce::ChildProcess process;
    return process.start (juce::StringArray ("sh", "-c", command)) && process.waitForProcessToFinish (30000)
        && process.getExitCode() == 0;
}

juce::String quoted (const juce::String& text) { return "'" + text.replace ("'", "'\\''") + "'"; }

//==============================================================================
// The application under test, in a home folder of its own.
class Application
{
public:
    Application() : home (makeHome()), process (std::make_unique<RunningApplication> (home, traceFile())) {}

    ~Application()
    {
        process = nullptr;
        home.deleteRecursively();
    }

    juce::File traceFile() const { return home.getChildFile ("traces.log"); }
    juce::String traces() const { return traceFile().loadFileAsString(); }

    juce::ValueTree savedDevice() const
    {
        if (auto xml = juce::parseXML (home.getChildFile (".config/quorvelone/QuorvelOneConsole.savedstate")))
            return juce::ValueTree::fromXml (*xml).getChildWithName ("DEVICE");

        return {};
    }

    bool savedStatusIs (int status) const
    {
        const auto device = savedDevice();
        return device.isValid() && (int) device.getProperty ("connectionStatus", 0) == status;
    }

    std::optional<unsigned long> findWindow (const juce::String& title) const
    {
        const auto windows = x.findWindows (process->getPid(), title);
        return windows.empty() ? std::nullopt : std::optional<unsigned long> (windows.front());
    }

    std::optional<unsigned long> waitForWindow (const juce::String& title) const
    {
        std::optional<unsigned long> window;
        waitFor ([&] { return (window = findWindow (title)).has_value(); });
        return window;
    }

    // A left click at a point of the window, in its own coordinates.
    bool click (unsigned long window, int x, int y) const
    {
        return run ("xdotool mousemove --window " + juce::String (window) + " " + juce::String (x) + " "
                    + juce::String (y) + " click 1");
    }

    bool typeIntoFocus (const juce::String& text) const
    {
        return run ("xdotool type --delay 10 " + quoted (text) + " && xdotool key Return");
    }

    // The window as PNG in the test-output folder.
    bool capture (unsigned long window, const juce::String& name) const
    {
        const auto file = TestOutput::getFolder().getChildFile ("application-" + name + ".png");
        return run ("xwd -silent -id " + juce::String (window) + " | xwdtopnm 2>/dev/null | pnmtopng >"
                    + quoted (file.getFullPathName()));
    }

    bool requestClose() const
    {
        const auto window = findWindow (appTitle);
        return window.has_value() && x.requestClose (*window);
    }

    void interrupt() const { process->interrupt(); }
    std::optional<int> waitForExit (int milliseconds) const { return process->waitForExit (milliseconds); }

private:
    static juce::File makeHome()
    {
        auto folder = juce::File::createTempFile ("apphome");
        folder.createDirectory();
        return folder;
    }

    const XServerConnection x; // before the application starts, see its header
    juce::File home;
    std::unique_ptr<RunningApplication> process;
};
} // namespace

//==============================================================================
class ApplicationOnUsb : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        controller = std::make_unique<SimulatedUsbController>();
        ready = controller->setUp();
    }

    static void TearDownTestSuite() { controller.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE (ready) << "the controller's gadgets could not be built";
        controller->resetProtocol();
        controller->withProtocol (
            [] (ControllerProtocol& p)
            {
                p.presetJson =
                    juce::File (QUORVEL_FIXTURES_DIR "/preset/two-pages.json").loadFileAsString().toStdString();
                p.snapshots = { { 0, 0, "Warm Pad", "F45C51" },
                                { 0, 7, "Bass", "529DEC" },
                                { 1, 3, "Lead", "03A598" } };
            });
        ASSERT_TRUE (controller->getGadget().switchTo (Mode::midi));
    }

    static inline std::unique_ptr<SimulatedUsbController> controller;
    static inline bool ready = false;
};

TEST_F (ApplicationOnUsb, FindsTheControllerShowsWhatItSendsAndFollowsTheUnplug)
{
    Application app;

    ASSERT_TRUE (waitFor ([&] { return app.savedStatusIs (2); })) << app.traces();
    EXPECT_EQ (app.savedDevice()["firmwareVersion"].toString(), "1.4.2");
    EXPECT_EQ (app.savedDevice()["serialNumber"].toString(), "QO1-000042");

    // The snapshot list is asked for after the controller's first change event.
    controller->withProtocol ([] (ControllerProtocol& p) { p.sendSnapshotChange(); });
    ASSERT_TRUE (waitFor (
        [&] {
            return controller->withProtocol ([] (ControllerProtocol& p) { return p.countRequests (0x02, 0x05); }) > 0;
        }));

    controller->withProtocol (
        [] (ControllerProtocol& p)
        {
            p.sendSystemCall ("boot: firmware 1.4.2 ready");
            p.sendSystemCall ("preset: Two Pages loaded");
        });
    ASSERT_TRUE (controller->getGadget().send (0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    ASSERT_TRUE (controller->getGadget().send (1, juce::MidiMessage::controllerEvent (2, 7, 99)));

    const auto traces = app.traces();
    for (const auto* line :
         { "requested device info", "requested memory info", "requested preset", "requested snapshots" })
        EXPECT_TRUE (traces.contains (line)) << line;

    const auto window = app.waitForWindow (appTitle);
    ASSERT_TRUE (window.has_value());
    juce::Thread::sleep (1000); // for the last messages to be painted: the pictures are for people

    EXPECT_TRUE (app.capture (*window, "connected"));

    ASSERT_TRUE (controller->getGadget().switchTo (Mode::unplugged));
    EXPECT_TRUE (waitFor ([&] { return app.savedStatusIs (0); })) << app.traces();
    juce::Thread::sleep (1000);
    EXPECT_TRUE (app.capture (*window, "unplugged"));

    ASSERT_TRUE (app.requestClose());
    EXPECT_EQ (app.waitForExit (20000), 0);
}
