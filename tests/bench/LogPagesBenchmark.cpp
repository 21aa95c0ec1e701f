// Monitor and log lines written into the "MIDI" and "Logs" pages while they are
// on screen (a desktop window) and already hold their 1999 lines, so that every
// line also drops the oldest. Each line arrives in a message of its own, as the
// MIDI link delivers them; after each burst the page is painted, as the window
// would be on its next repaint. The figure is lines per second
// ("items_per_second"); the counters give the memory before and after the timed
// lines ("rss_*_MiB") and the process's peak ("peak_rss_MiB"): with the line
// cap, writing more lines must not grow it.
//
// Run on a display: xvfb-run -a build/release-bench/tests/LogPagesBenchmark

#include "device/Midi.h"
#include "shell/LogView.h"
#include "shell/MidiView.h"
#include "support/MessageLoop.h"
#include "support/TestWindow.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace
{
// The process's resident memory ("VmRSS") or its peak ("VmHWM"), in MiB.
double memoryMiB (const std::string& field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind (field + ":", 0) == 0)
            return std::stod (line.substr (field.size() + 1)) / 1024.0;

    return 0.0;
}

// A thousand different monitor lines as the application builds them: time
// stamp, blank, monitor port, comma and the MIDI link's description.
juce::StringArray monitorLines()
{
    juce::StringArray lines;
    const juce::uint8 sysex[] = { 0x7e, 0x7f, 0x06, 0x01 };

    for (int i = 0; i < 1000; ++i)
    {
        const auto message = i % 4 == 0 ? juce::MidiMessage::noteOn (1 + i % 16, i % 128, (juce::uint8) 100)
            : i % 4 == 1                ? juce::MidiMessage::controllerEvent (1 + i % 16, 7, i % 128)
            : i % 4 == 2                ? juce::MidiMessage::createSysExMessage (sysex, sizeof (sysex))
                                        : juce::MidiMessage::midiClock();
        lines.add (juce::String (2147483000u + (juce::uint32) i * 3) + " " + juce::String (1 + i % 2) + ","
                   + Midi::getMidiMessageDescription (message));
    }

    return lines;
}

juce::StringArray systemCallLines()
{
    juce::StringArray lines;

    for (int i = 0; i < 1000; ++i)
        lines.add (juce::String (1000 + i * 7) + " system: message number " + juce::String (i)
                   + " from the controller");

    return lines;
}

// Dispatches messages one at a time until everything posted before this call
// has run. (The tests' message loop helper waits in steps of milliseconds,
// which would be the whole of the figure here.)
void dispatchPosted()
{
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });

    while (! reached)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
}

template <typename Page>
void writeLinesOnScreen (benchmark::State& state, const juce::StringArray& lines)
{
    const int burst = (int) state.range (0);

    Page page;
    page.setSize (800, 600);
    TestWindow window (page);

    for (int i = 0; i < 1999; ++i)
        page.write (lines[i % lines.size()]);

    MessageLoop::runPosted();

    auto* peer = page.getPeer();

    if (peer == nullptr)
    {
        state.SkipWithError ("the page is not on screen");
        return;
    }

    peer->performAnyPendingRepaintsNow();

    const auto rssBefore = memoryMiB ("VmRSS");
    int next = 0;

    for (auto _ : state)
    {
        for (int i = 0; i < burst; ++i)
        {
            const auto line = lines[next++ % lines.size()];
            juce::MessageManager::callAsync ([&page, line] { page.write (line); });
        }

        dispatchPosted();
        peer->performAnyPendingRepaintsNow();
    }

    const auto rssAfter = memoryMiB ("VmRSS");

    auto* model = dynamic_cast<juce::TableListBoxModel*> (&page);

    if (model == nullptr || model->getNumRows() != 1999)
        state.SkipWithError ("the page does not hold 1999 lines");

    state.SetItemsProcessed (state.iterations() * burst);
    state.counters["rss_before_MiB"] = rssBefore;
    state.counters["rss_after_MiB"] = rssAfter;
    state.counters["peak_rss_MiB"] = memoryMiB ("VmHWM");
}

void midiViewOnScreen (benchmark::State& state) { writeLinesOnScreen<MidiView> (state, monitorLines()); }
void logViewOnScreen (benchmark::State& state) { writeLinesOnScreen<LogView> (state, systemCallLines()); }
} // namespace

// Lines per burst: one (a quiet controller: every line refreshes and paints the
// table), a few, and many (a busy controller whose lines queue up).
BENCHMARK (midiViewOnScreen)->Arg (1)->Arg (16)->Arg (1000)->UseRealTime()->MinTime (2.0);
BENCHMARK (logViewOnScreen)->Arg (1)->Arg (16)->Arg (1000)->UseRealTime()->MinTime (2.0);

int main (int argc, char** argv)
{
    // The pages live on the message thread: this one. As in the test programs,
    // the process counts as a standalone application, so that the framework
    // handles the X errors of a display without a window manager itself.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI framework;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
