#pragma once

// The built application run inside the test machine, with its own main, on the
// guest's virtual display, against the simulated controller on real USB, and
// looked at from outside the process as a user's session would: the saved-state
// file, the traces on standard error and pictures of the window (to the build's
// test-output folder as "application-*.png"). Tabs and buttons are pressed with
// xdotool at the places the window shows them.

#include "rig/SimulatedUsbController.h"
#include "rig/TestOutput.h"
#include "support/RunningApplication.h"
#include "support/XServerConnection.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <optional>

namespace ApplicationSession
{
using Mode = ControllerGadget::Mode;

constexpr const char* appTitle = "Quorvel One Console";

// Where the window shows what a user presses, at its 800 x 640.
struct Place
{
    int x, y;
};

constexpr Place configureButton{ 276, 51 }, updateButton{ 460, 51 }, loadPresetButton{ 732, 611 };

struct Tab
{
    const char* name;
    Place place;
};

constexpr Tab tabs[] = {
    { "logs", { 38, 98 } }, { "midi", { 99, 98 } }, { "preset", { 160, 98 } }, { "snapshots", { 230, 98 } }
};

// The framework's own file chooser (no desktop chooser in the machine): its
// file name box, at its 600 x 500.
constexpr Place chooserFileNameBox{ 300, 436 };

inline bool waitFor (const std::function<bool()>& condition, int timeoutMilliseconds = 30000)
{
    for (auto waited = 0; waited <= timeoutMilliseconds; waited += 100)
    {
        if (condition())
            return true;

        juce::Thread::sleep (100);
    }

    return false;
}

inline bool run (const juce::String& command)
{
    juce::ChildProcess process;
    return process.start (juce::StringArray ("sh", "-c", command)) && process.waitForProcessToFinish (30000)
        && process.getExitCode() == 0;
}

// Whether two window dumps are the same picture; an empty one (no dump) is
// like no other.
inline bool samePicture (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return ! a.isEmpty() && a.getSize() == b.getSize() && std::memcmp (a.getData(), b.getData(), a.getSize()) == 0;
}

// A line on the guest's output, so that a run cut short shows how far it came.
inline void step (const juce::String& what) { std::cerr << "step: " << what << std::endl; }

inline juce::String quoted (const juce::String& text) { return "'" + text.replace ("'", "'\\''") + "'"; }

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

    bool click (unsigned long window, Place place) const { return click (window, place.x, place.y); }

    // Chooses `file` in the file chooser that the press at `place` opens: its
    // path typed into the name box, then Return to take it and Return to open.
    bool choose (unsigned long window, Place place, const juce::String& chooserTitle, const juce::File& file) const
    {
        if (! click (window, place))
            return false;

        const auto chooser = waitForWindow (chooserTitle);

        if (! chooser.has_value())
            return false;

        // Typed again until the chooser takes it: on a slow machine the first
        // keys can come before the name box is ready for them.
        for (int attempt = 0; attempt < 5 && findWindow (chooserTitle).has_value(); ++attempt)
        {
            waitForNewPicture (*chooser, {});
            click (*chooser, chooserFileNameBox);
            run ("xdotool type --delay 5 " + quoted (file.getFullPathName()) + " && xdotool key Return");
            waitFor ([&] { return ! findWindow (chooserTitle).has_value(); }, 2000);

            if (findWindow (chooserTitle).has_value())
                run ("xdotool key Return");

            waitFor ([&] { return ! findWindow (chooserTitle).has_value(); }, 3000);
        }

        return ! findWindow (chooserTitle).has_value();
    }

    // What the window shows now, as the X server's dump of it.
    juce::MemoryBlock grab (unsigned long window) const
    {
        const auto dump = home.getChildFile ("window.xwd");
        juce::MemoryBlock bytes;

        if (run ("xwd -silent -id " + juce::String (window) + " >" + quoted (dump.getFullPathName())))
            dump.loadFileAsData (bytes);

        return bytes;
    }

    // Waits until the window shows something other than `before` and has
    // stopped changing (two looks in a row alike); returns what it shows. The
    // machine is slow: a press takes a while to be painted.
    juce::MemoryBlock waitForNewPicture (unsigned long window, const juce::MemoryBlock& before) const
    {
        juce::MemoryBlock last;

        for (int look = 0; look < 40; ++look)
        {
            juce::Thread::sleep (300);
            auto now = grab (window);

            if (samePicture (now, last) && ! samePicture (now, before))
                return now;

            last = std::move (now);
        }

        return last;
    }

    // The window as PNG in the test-output folder.
    bool capture (unsigned long window, const juce::String& name) const
    {
        const auto file = TestOutput::getFolder().getChildFile ("application-" + name + ".png");
        return run ("xwd -silent -id " + juce::String (window) + " | xwdtopnm 2>/dev/null | pnmtopng >"
                    + quoted (file.getFullPathName()));
    }

    // For a failure: what each of the process's threads is waiting in.
    juce::String describeThreads() const
    {
        juce::String text;

        for (const auto& task : juce::File ("/proc/" + juce::String (process->getPid()) + "/task")
                                    .findChildFiles (juce::File::findDirectories, false))
            text << task.getFileName() << " " << task.getChildFile ("comm").loadFileAsString().trim() << " "
                 << task.getChildFile ("wchan").loadFileAsString().trim() << "\n";

        return text;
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
} // namespace ApplicationSession

// The simulated controller, plugged in as its MIDI device before each test,
// with a preset and a few snapshots.
class ApplicationOnUsb : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        controller = std::make_unique<SimulatedUsbController>();
        ready = controller->setUp();
        // Between two applications nobody else may be connected to the display:
        // the server would reset and forget the atoms a close request needs.
        display = std::make_unique<XServerConnection>();
    }

    static void TearDownTestSuite()
    {
        controller.reset();
        display.reset();
    }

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
        ASSERT_TRUE (controller->getGadget().switchTo (ControllerGadget::Mode::midi));
    }

    static inline std::unique_ptr<SimulatedUsbController> controller;
    static inline bool ready = false;
    static inline std::unique_ptr<XServerConnection> display;
};
