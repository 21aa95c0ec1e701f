// Time from process start to the first painted main window, on the X display
// the program runs on (under Xvfb: xvfb-run -a build/release/tests/StartupBenchmark).
// Each round starts a bare framework window ("BareWindow", the same size and
// kind of window, started the same way) and then the application, each with a
// fresh home folder, and watches the display from outside until the window
// shows painted pixels. Counters: app_ms and bare_ms (means) and their ratio.

#include "support/RunningApplication.h"
#include "support/XServerConnection.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

std::optional<double>
millisecondsToFirstPaint (const XServerConnection& x, const juce::String& program, const juce::String& title)
{
    const juce::TemporaryFile homeName{ "startup-home" };
    const auto home = homeName.getFile();
    home.createDirectory();

    std::optional<double> result;

    {
        const auto start = Clock::now();
        RunningApplication process (home, home.getChildFile ("output.log"), program);

        while (Clock::now() - start < std::chrono::seconds (30))
        {
            const auto windows = x.findWindows (process.getPid(), title);

            if (! windows.empty() && x.showsPainting (windows.front()))
            {
                result = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
                break;
            }

            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    home.deleteRecursively();
    return result;
}

void StartUpToFirstPaint (benchmark::State& state)
{
    const XServerConnection x;

    if (! x.isOpen())
    {
        state.SkipWithError ("no X display");
        return;
    }

    double appTotal = 0.0, bareTotal = 0.0;
    int rounds = 0;

    for (auto _ : state)
    {
        const auto bare = millisecondsToFirstPaint (x, QUORVEL_BARE_WINDOW_PATH, "Bare Window");
        const auto app = millisecondsToFirstPaint (x, QUORVEL_APP_PATH, "Quorvel One Console");

        if (! bare || ! app)
        {
            state.SkipWithError ("a window was not painted within 30 s");
            return;
        }

        state.SetIterationTime (*app / 1000.0);
        appTotal += *app;
        bareTotal += *bare;
        ++rounds;
    }

    state.counters["app_ms"] = appTotal / rounds;
    state.counters["bare_ms"] = bareTotal / rounds;
    state.counters["ratio"] = appTotal / bareTotal;
}
} // namespace

BENCHMARK (StartUpToFirstPaint)->UseManualTime()->Iterations (10)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
