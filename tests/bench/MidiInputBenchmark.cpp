// What the MIDI input thread costs per message: the SysEx assembly of the
// application's sequencer inputs, and the link's delivery of each whole message
// to the message thread (a comparison with the open inputs, a copy of the
// message and one post). The message thread's own work (recognition, the
// delegate) is not counted: it runs between the timed stretches.
//
// Counters: "messages" per second, whole messages handed on; "bytes" per second
// for the SysEx cases, as the sequencer delivered them.

#include "device/Midi.h"
#include "device/SysexAssembler.h"
#include "doubles/InMemoryMidiPorts.h"
#include "sim/SimulatedController.h"
#include "support/MessageLoop.h"
#include "support/RecordingMidiDelegate.h"

#include <benchmark/benchmark.h>

namespace
{
using Bytes = std::vector<juce::uint8>;

// The in-memory ports, with a note of the inputs that the link opens, so that
// the benchmark can deliver as an input thread does.
class NotedPorts : public MidiPortAccess
{
public:
    explicit NotedPorts (MidiPortAccess& portsToUse) : ports (portsToUse) {}

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override { return ports.getAvailableInputs(); }
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override { return ports.getAvailableOutputs(); }

    std::unique_ptr<Input> openInput (const juce::String& identifier, InputCallback* callback) override
    {
        auto input = ports.openInput (identifier, callback);
        inputs[identifier] = input.get();
        return input;
    }

    std::unique_ptr<Output> openOutput (const juce::String& identifier) override
    {
        return ports.openOutput (identifier);
    }

    std::map<juce::String, Input*> inputs;

private:
    MidiPortAccess& ports;
};

// A delegate that takes everything and keeps nothing.
struct Sink : Midi::Delegate
{
    void midiControllerDidReceiveAck (juce::uint32) override {}
    void midiControllerDidReceiveNack (juce::uint32) override {}
    void midiControllerDidReceivePresetChange (juce::uint32) override {}
    void midiControllerDidReceiveSnapshotChange (juce::uint32) override {}
    void midiControllerDidReceiveSnapshotBankChange (juce::uint32, int) override {}
    void midiControllerDidReceivePreset (juce::uint32, const juce::String&) override { ++messages; }
    void midiControllerDidReceiveSnapshotList (juce::uint32, const juce::String&) override {}
    void midiControllerDidReceiveDeviceInfo (juce::uint32, const juce::String&) override {}
    void midiControllerDidReceiveMemoryInfo (juce::uint32, const juce::String&) override {}
    void midiControllerDidReceiveSystemCall (juce::uint32, const juce::String&) override {}
    void
    midiControllerDidReceiveNonControlMessage (juce::uint32, const juce::String&, const juce::MidiMessage&) override
    {
        ++messages;
    }
    void midiControllerDidReceiveUnknownControlMessage (juce::uint32, const juce::MidiMessage&) override {}
    void midiControllerDidLoseControlMessage (juce::uint32) override {}

    juce::int64 messages = 0;
};

// The input thread's path: the assembler, then the link, for the controller's
// three inputs (port 0 and 1 the monitors, 2 the control input).
class InputPath : private SysexAssembler::Delegate
{
public:
    InputPath() : noted (ports), use (noted), controller (ports)
    {
        controller.plug();
        midi.setDelegate (&sink);
        opened = midi.open (controller.getPortsDescriptor());
        inputs[0] = noted.inputs[controller.getMonitorIdentifier (1)];
        inputs[1] = noted.inputs[controller.getMonitorIdentifier (2)];
        inputs[2] = noted.inputs[controller.getControlIdentifier()];
    }

    ~InputPath() override
    {
        midi.close();
        MessageLoop::runPosted();
    }

    bool opened = false;
    SysexAssembler assembler{ *this };
    Sink sink;
    juce::int64 delivered = 0;

    // What the message thread would do meanwhile: take the posted messages.
    void runMessageThread() { MessageLoop::runPosted (60000); }

private:
    void sysexAssemblerDidAssemble (int port, const juce::MidiMessage& message) override
    {
        midi.handleIncomingMidiMessage (inputs[port], message);
        ++delivered;
    }

    void sysexAssemblerDidDrop (int, SysexAssembler::DropReason, size_t) override {}

    InMemoryMidiPorts ports;
    NotedPorts noted;
    const MidiPortAccess::ScopedUse use;
    SimulatedController controller;
    Midi midi;
    MidiPortAccess::Input* inputs[3] = {};
};

// A SysEx of `size` bytes from the controller (a preset answer) or another maker.
Bytes sysexOf (size_t size, bool fromController)
{
    Bytes bytes (size, 0x41);
    bytes[0] = 0xF0;

    if (fromController && size > 6)
    {
        const juce::uint8 header[] = { 0x00, 0x21, 0x45, 0x01, 0x01 };
        std::copy (std::begin (header), std::end (header), bytes.begin() + 1);
    }
    else if (size > 2)
    {
        bytes[1] = 0x7D;
    }

    bytes.back() = 0xF7;
    return bytes;
}

constexpr size_t pieceSize = 256;

// Hands `bytes` to the assembler in the sequencer's pieces.
void addInPieces (SysexAssembler& assembler, int port, const Bytes& bytes, size_t from, size_t to)
{
    for (size_t offset = from; offset < to; offset += pieceSize)
        assembler.addSysexPiece (port, bytes.data() + offset, juce::jmin (pieceSize, to - offset), 0.0);
}

void channelMessages (benchmark::State& state)
{
    InputPath path;

    if (! path.opened)
    {
        state.SkipWithError ("the ports did not open");
        return;
    }

    const juce::uint8 noteOn[] = { 0x90, 0x3C, 0x64 };
    juce::int64 sinceDrain = 0;

    for (auto _ : state)
    {
        path.assembler.addMessage (0, noteOn, 3, 0.0);

        if (++sinceDrain == 10000)
        {
            state.PauseTiming();
            path.runMessageThread();
            sinceDrain = 0;
            state.ResumeTiming();
        }
    }

    state.counters["messages"] = benchmark::Counter ((double) path.delivered, benchmark::Counter::kIsRate);
}

void sysexInPieces (benchmark::State& state)
{
    InputPath path;

    if (! path.opened)
    {
        state.SkipWithError ("the ports did not open");
        return;
    }

    const auto sysex = sysexOf ((size_t) state.range (0), false);

    for (auto _ : state)
    {
        addInPieces (path.assembler, 0, sysex, 0, sysex.size());

        state.PauseTiming();
        path.runMessageThread();
        state.ResumeTiming();
    }

    state.counters["messages"] = benchmark::Counter ((double) path.delivered, benchmark::Counter::kIsRate);
    state.SetBytesProcessed (state.iterations() * (juce::int64) sysex.size());
}

// The controller's 146 kB preset answer on the control input while the first
// monitor input carries a 6 kB dump, in alternating pieces.
void presetAnswerInterleavedWithAMonitorDump (benchmark::State& state)
{
    InputPath path;

    if (! path.opened)
    {
        state.SkipWithError ("the ports did not open");
        return;
    }

    const auto answer = sysexOf (146000, true);
    const auto dump = sysexOf (6000, false);

    for (auto _ : state)
    {
        for (size_t offset = 0; offset < answer.size(); offset += pieceSize)
        {
            addInPieces (path.assembler, 2, answer, offset, juce::jmin (answer.size(), offset + pieceSize));

            if (offset < dump.size())
                addInPieces (path.assembler, 0, dump, offset, juce::jmin (dump.size(), offset + pieceSize));
        }

        state.PauseTiming();
        path.runMessageThread();
        state.ResumeTiming();
    }

    if (path.sink.messages != path.delivered)
        state.SkipWithError ("not every message reached the delegate");

    state.counters["messages"] = benchmark::Counter ((double) path.delivered, benchmark::Counter::kIsRate);
    state.SetBytesProcessed (state.iterations() * (juce::int64) (answer.size() + dump.size()));
}
} // namespace

BENCHMARK (channelMessages);
BENCHMARK (sysexInPieces)->Arg (6000)->Arg (146000)->Unit (benchmark::kMicrosecond);
BENCHMARK (presetAnswerInterleavedWithAMonitorDump)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    // The link delivers to the message thread: this one.
    const juce::ScopedJuceInitialiser_GUI framework;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
