// Monitor messages through the whole application: the in-memory input's
// delivery thread, the MIDI link, the device controller, the application's
// handler and the MIDI monitor, shown in the main window with its 1999 lines
// full, so that every message also pushes the oldest line out. Each round
// injects a batch of messages on the two monitor inputs and turns the message
// loop until all of them have been written to the monitor (window repaints
// included). Counters: items_per_second (messages), peak_rss_mb (the process's
// peak resident memory) and rss_growth_mb (resident memory at the end minus
// at the start of the timed rounds: flat means about 0). Rates are per second
// of wall-clock time.

#include "doubles/InMemoryMidiPorts.h"
#include "doubles/UsbBus.h"
#include "shell/QuorvelOne.h"
#include "shell/Tabs.h"
#include "sim/SimulatedController.h"
#include "support/MessageLoop.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
constexpr int batchSize = 10000;

// A line of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double statusMegabytes (const std::string& key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (key + ":", 0) == 0)
            return std::stod (line.substr (key.size() + 1)) / 1024.0;

    return 0.0;
}

Tabs* findTabs (juce::Component& component)
{
    if (auto* tabs = dynamic_cast<Tabs*> (&component))
        return tabs;

    for (auto* child : component.getChildren())
        if (auto* tabs = findTabs (*child))
            return tabs;

    return nullptr;
}

bool showMidiTab()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* tabs = findTabs (*juce::Desktop::getInstance().getComponent (i)))
        {
            tabs->setCurrentTabIndex (Tabs::tabIndexMidi);
            return true;
        }

    return false;
}

// Injects `count` messages, alternating between the two monitor inputs, and
// waits until the application has handled every one of them.
bool pushThrough (InMemoryMidiPorts& ports, SimulatedController& controller, int count)
{
    for (int i = 0; i < count; ++i)
        controller.sendNoteOn (1 + (i & 1), 1 + (i % 16), i % 128, (juce::uint8) (1 + i % 127));

    return MessageLoop::runUntil ([&ports] { return ports.waitUntilDelivered (0); }, 60000)
        && MessageLoop::runPosted (60000);
}

void MonitorMessagesThroughTheWholePath (benchmark::State& state)
{
    const juce::TemporaryFile homeName{ "benchmark-home" };
    homeName.getFile().createDirectory();
    setenv ("HOME", homeName.getFile().getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");

    InMemoryMidiPorts ports;
    const MidiPortAccess::ScopedUse use (ports);
    SimulatedController controller (ports);
    controller.plug();
    UsbBus::reset();

    {
        QuorvelOne app;
        app.initialise ({});

        if (! showMidiTab() || ! MessageLoop::runUntil ([&ports] { return ports.getNumOpenPorts() == 6; }, 10000))
        {
            state.SkipWithError ("the application did not open the controller's ports");
            app.shutdown();
            return;
        }

        // The monitor full, before the clock starts.
        pushThrough (ports, controller, 2000);
        MessageLoop::run (200);
        const auto rssAtStart = statusMegabytes ("VmRSS");

        for (auto _ : state)
        {
            if (! pushThrough (ports, controller, batchSize))
            {
                state.SkipWithError ("the messages were not all handled");
                break;
            }
        }

        state.SetItemsProcessed (state.iterations() * batchSize);
        state.counters["peak_rss_mb"] = statusMegabytes ("VmHWM");
        state.counters["rss_growth_mb"] = statusMegabytes ("VmRSS") - rssAtStart;

        app.shutdown();
    }

    homeName.getFile().deleteRecursively();
}
} // namespace

BENCHMARK (MonitorMessagesThroughTheWholePath)->Unit (benchmark::kMillisecond)->MinTime (5.0)->UseRealTime();

int main (int argc, char** argv)
{
    // The framework initialised, with this thread as the message thread, as in
    // the application; the application object is made by the benchmark.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI framework;

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
