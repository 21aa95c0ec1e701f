// The monitor inputs: any messages, arriving on the two monitor inputs of a
// connected device controller, reach its delegate unchanged with their source,
// and their description is one line of the three columns the MIDI monitor
// shows: kind, channel, data.
//
// The first byte picks how the rest becomes messages: even, cut as a port
// would cut a byte stream; odd, the rest is one message of whatever bytes.

#include "device/DeviceController.h"
#include "fuzz/support/DirectMidiPorts.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/MidiByteStream.h"

namespace
{
struct Monitor : DeviceController::Delegate
{
    void deviceControllerDidReceivePreset (juce::uint32, const juce::String&) override { FUZZ_CHECK (false); }
    void deviceControllerDidReceiveSnapshotList (juce::uint32, const juce::String&) override { FUZZ_CHECK (false); }
    void deviceControllerDidReceiveSystemCall (juce::uint32, const juce::String&) override { FUZZ_CHECK (false); }

    void deviceControllerDidReceiveNonControlMessage (juce::uint32,
                                                      const juce::String& source,
                                                      const juce::MidiMessage& message) override
    {
        received.push_back ({ source, message });
    }

    std::vector<std::pair<juce::String, juce::MidiMessage>> received;
};

bool sameBytes (const juce::MidiMessage& a, const juce::MidiMessage& b)
{
    return a.getRawDataSize() == b.getRawDataSize()
        && std::memcmp (a.getRawData(), b.getRawData(), (size_t) a.getRawDataSize()) == 0;
}

void checkDescription (const juce::MidiMessage& message)
{
    const auto description = Midi::getMidiMessageDescription (message);

    FUZZ_CHECK (! description.containsAnyOf ("\r\n"));

    const auto columns = juce::StringArray::fromTokens (description, ",", {});
    FUZZ_CHECK (columns.size() == 3);

    static const juce::StringArray kinds{ "Note On", "Note Off",     "Program Change", "SysEx",  "Start",
                                          "Stop",    "Tune Request", "Controller",     "Unknown" };
    FUZZ_CHECK (kinds.contains (columns[0]));

    const auto& channel = columns[1];
    FUZZ_CHECK (channel.isEmpty() || (channel.containsOnly ("0123456789") && channel.getIntValue() <= 16));

    // Hexadecimal data is the whole message, byte for byte.
    if (columns[0] == "SysEx" || columns[0] == "Unknown")
    {
        juce::MemoryBlock bytes;
        bytes.loadFromHexString (columns[2]);
        FUZZ_CHECK (bytes.getSize() == (size_t) message.getRawDataSize());
        FUZZ_CHECK (std::memcmp (bytes.getData(), message.getRawData(), bytes.getSize()) == 0);
    }
}

// One controller, connected once on ports of its own, for every input.
struct Connection
{
    Connection()
    {
        controller.timerCallback();
        FUZZ_CHECK (ports.getNumOpenPorts() == 6);
    }

    DirectMidiPorts ports;
    const MidiPortAccess::ScopedUse useOfPorts{ ports };
    juce::ValueTree state{ ID::QUORVEL };
    Device device{ state.getOrCreateChildWithName (ID::DEVICE, nullptr) };
    DeviceController controller{ device, DeviceController::Supervision::byCaller };
};

Connection& connection()
{
    // Kept to the end of the process, like the application's.
    static auto* const connected = new Connection();
    return *connected;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzFramework::initialise();
    connection();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    if (size < 2)
        return 0;

    FuzzFramework::initialise();

    std::vector<juce::MidiMessage> messages;

    if ((data[0] & 1) == 0)
        messages = cutIntoMidiMessages (data + 1, size - 1);
    else
        messages.emplace_back (data + 1, (int) size - 1);

    auto& link = connection();
    Monitor monitor;
    link.controller.setDelegate (&monitor);

    for (size_t i = 0; i < messages.size(); ++i)
        FUZZ_CHECK (link.ports.deliver (i % 2 == 0 ? DirectMidiPorts::monitor1Input : DirectMidiPorts::monitor2Input,
                                        messages[i]));

    FUZZ_CHECK (FuzzFramework::runPostedMessages());
    link.controller.setDelegate (nullptr);

    FUZZ_CHECK (monitor.received.size() == messages.size());

    for (size_t i = 0; i < messages.size(); ++i)
    {
        FUZZ_CHECK (monitor.received[i].first == (i % 2 == 0 ? "1" : "2"));
        FUZZ_CHECK (sameBytes (monitor.received[i].second, messages[i]));
        checkDescription (monitor.received[i].second);
    }

    return 0;
}
