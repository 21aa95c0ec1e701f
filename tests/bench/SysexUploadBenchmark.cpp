// A 1 MB preset upload through the in-memory ports to the simulated controller,
// timed from the send until the link reports the message sent whole. Paced for
// the controller's USB MIDI port, the time is the pacing's: about the size
// divided by the pace (the counter "pace_floor_s"). Unpaced, the same path
// shows what the code itself costs.

#include "device/Midi.h"
#include "device/QuorvelCommand.h"
#include "doubles/InMemoryMidiPorts.h"
#include "sim/SimulatedController.h"
#include "support/MessageLoop.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int uploadBytes = 1024 * 1024;

juce::String presetOfOneMegabyte()
{
    const juce::String head ("{\"name\":\""), tail ("\"}");
    return head + juce::String::repeatedString ("x", uploadBytes - head.length() - tail.length()) + tail;
}

void uploadOneMegabyte (benchmark::State& state, SysexWriter::Pacing pacing)
{
    InMemoryMidiPorts ports;
    const MidiPortAccess::ScopedUse use (ports);
    SimulatedController controller (ports);
    controller.plug();

    Midi midi;
    midi.setSysexPacing (pacing);

    if (! midi.open (controller.getPortsDescriptor()))
    {
        state.SkipWithError ("the control ports did not open");
        return;
    }

    const auto header =
        QuorvelCommand::composeMessage (QuorvelCommand::Type::FileUpload, QuorvelCommand::Object::FilePreset);
    const auto text = presetOfOneMegabyte();

    for (auto _ : state)
    {
        controller.protocol().clearReceivedFrames();
        std::optional<bool> sentWhole;
        midi.sendJsonSysex (header, text, [&sentWhole] (bool whole) { sentWhole = whole; });

        if (! MessageLoop::runUntil ([&sentWhole] { return sentWhole.has_value(); }, 10 * 60 * 1000))
        {
            state.SkipWithError ("the upload did not finish");
            break;
        }

        if (! *sentWhole || controller.protocol().presetJson != text.toStdString())
        {
            state.SkipWithError ("the controller did not get the upload whole");
            break;
        }
    }

    midi.close();
    ports.waitUntilDelivered();
    MessageLoop::run (10);

    state.SetBytesProcessed (state.iterations() * uploadBytes);

    if (pacing.bytesPerSecond > 0.0)
        state.counters["pace_floor_s"] = (uploadBytes - pacing.burstSize) / pacing.bytesPerSecond;
}
} // namespace

BENCHMARK_CAPTURE (uploadOneMegabyte, paced_for_usb_midi, SysexWriter::Pacing::forUsbMidi())
    ->Unit (benchmark::kSecond)
    ->Iterations (1)
    ->UseRealTime();

BENCHMARK_CAPTURE (uploadOneMegabyte, unpaced, SysexWriter::Pacing{ 512, 1024, 0.0 })
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();

int main (int argc, char** argv)
{
    // The link works on the message thread: this one.
    const juce::ScopedJuceInitialiser_GUI framework;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
