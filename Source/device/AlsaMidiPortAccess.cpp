#include "AlsaMidiPortAccess.h"

#include <alsa/asoundlib.h>

namespace
{
// An output straight on the ALSA sequencer, with a client and a port of its
// own subscribed to the device's port. The framework's output cannot carry a
// long SysEx: it hands the bytes to alsa-lib's MIDI encoder, which emits
// nothing for a first chunk until its F7 comes and turns the data bytes of a
// later chunk into channel messages; and it sends a whole message as one event,
// which the kernel's 4096-byte bridge to a USB port truncates. Here each call
// is one SysEx event carrying exactly the given bytes, which the kernel writes
// to the device's port unchanged.
//
// Each event goes to the device's port by its address, not to the port's
// subscribers: with the device gone there are no subscribers, and a send to
// none succeeds. By address, the sequencer refuses a port that is gone
// (-ENOENT), and one that came back under the same address after our
// subscription went with the old one (-ENODEV). The subscription stays all
// the same: the kernel opens a hardware port's raw MIDI output only while the
// port has a subscriber, and refuses events to it otherwise (-ENODEV).
class SequencerOutput : public MidiPortAccess::Output
{
public:
    explicit SequencerOutput (juce::MidiDeviceInfo destinationToUse) : destination (std::move (destinationToUse)) {}

    ~SequencerOutput() override
    {
        if (sequencer != nullptr)
            snd_seq_close (sequencer); // removes the port and its subscription
    }

    bool open()
    {
        const auto client = destination.identifier.upToFirstOccurrenceOf ("-", false, false);
        const auto port = destination.identifier.fromFirstOccurrenceOf ("-", false, false);

        if (! client.containsOnly ("0123456789") || ! port.containsOnly ("0123456789") || client.isEmpty()
            || port.isEmpty())
            return false;

        destinationClient = client.getIntValue();
        destinationPort = port.getIntValue();

        if (snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0)
        {
            sequencer = nullptr;
            return false;
        }

        snd_seq_set_client_name (sequencer, JUCE_APPLICATION_NAME_STRING);
        ownPort = snd_seq_create_simple_port (sequencer,
                                              destination.name.toRawUTF8(),
                                              SND_SEQ_PORT_CAP_READ,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);

        return ownPort >= 0 && snd_seq_connect_to (sequencer, ownPort, destinationClient, destinationPort) >= 0;
    }

    bool sendSysex (const juce::uint8* bytes, int numBytes) override
    {
        snd_seq_event_t event;
        snd_seq_ev_clear (&event);
        snd_seq_ev_set_source (&event, ownPort);
        snd_seq_ev_set_dest (&event, (unsigned char) destinationClient, (unsigned char) destinationPort);
        snd_seq_ev_set_direct (&event);
        snd_seq_ev_set_sysex (&event, (unsigned int) numBytes, const_cast<juce::uint8*> (bytes));
        return snd_seq_event_output_direct (sequencer, &event) >= 0;
    }

    juce::MidiDeviceInfo getDeviceInfo() const override { return destination; }

private:
    const juce::MidiDeviceInfo destination;
    snd_seq_t* sequencer = nullptr;
    int ownPort = -1;
    int destinationClient = -1, destinationPort = -1;

    JUCE_DECLARE_NON_COPYABLE (SequencerOutput)
};
} // namespace

juce::Array<juce::MidiDeviceInfo> AlsaMidiPortAccess::getAvailableInputs()
{
    return errorTrace.listPorts ([] { return juce::MidiInput::getAvailableDevices(); });
}

juce::Array<juce::MidiDeviceInfo> AlsaMidiPortAccess::getAvailableOutputs()
{
    return errorTrace.listPorts ([] { return juce::MidiOutput::getAvailableDevices(); });
}

std::unique_ptr<MidiPortAccess::Input> AlsaMidiPortAccess::openInput (const juce::String& identifier,
                                                                      InputCallback* callback)
{
    // Only the ports that the framework lists, under the name it gives them.
    for (const auto& device : getAvailableInputs())
    {
        if (device.identifier == identifier)
        {
            const std::lock_guard<std::mutex> guard (inputClientLock);
            auto client = inputClient.lock();

            if (client == nullptr)
                client = SequencerInputClient::create();

            if (client == nullptr)
                return nullptr;

            inputClient = client;
            return client->openInput (device, callback);
        }
    }

    return nullptr;
}

std::unique_ptr<MidiPortAccess::Output> AlsaMidiPortAccess::openOutput (const juce::String& identifier)
{
    // Only the ports that the framework lists, under the name it gives them.
    for (const auto& device : getAvailableOutputs())
    {
        if (device.identifier == identifier)
        {
            auto output = std::make_unique<SequencerOutput> (device);
            return output->open() ? std::move (output) : nullptr;
        }
    }

    return nullptr;
}
